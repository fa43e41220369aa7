// The file service touches only files that the user picked in a dialog of this run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fake_runtime.h"
#include "shell/services/services.h"

namespace {

using namespace shell_test;
namespace fs = std::filesystem;

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FileServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/j7-file-scope-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::shared_ptr<Outcome> call(shell::Service& service, std::string_view command, nlohmann::json args) {
    auto outcome = std::make_shared<Outcome>();
    auto cmd = shell_test::command(std::string(service.name == "fs" ? "plugin:fs|" : "plugin:dialog|") +
                                       std::string(command),
                                   std::move(args), outcome);
    EXPECT_TRUE(service.handle(app, command, cmd));
    return outcome;
  }

  std::shared_ptr<Outcome> save(std::optional<fs::path> answer) {
    runtime->dialogAnswers.push_back(answer ? std::optional(std::vector{*answer}) : std::nullopt);
    return call(dialogs, "save", {{"options", {{"defaultPath", "profile.json"},
                                               {"filters", {{{"name", "JSON 文件"}, {"extensions", {"json"}}}}}}}});
  }

  std::shared_ptr<Outcome> write(const fs::path& path, const std::string& text) {
    return call(files, "write_text_file", {{"path", path.string()}, {"data", text}});
  }

  fs::path dir;
  std::shared_ptr<FakeRuntime> runtime = std::make_shared<FakeRuntime>();
  shell::AppHandle app = makeApp(runtime);
  shell::Service dialogs = shell::dialogService();
  shell::Service files = shell::fileService();
};

TEST_F(FileServiceTest, WritesOnlyAfterTheSaveDialogPickedThePath) {
  fs::path target = dir / "profile.json";
  auto refused = write(target, "{}");
  EXPECT_FALSE(refused->ok);
  EXPECT_FALSE(fs::exists(target));

  auto picked = save(target);
  ASSERT_TRUE(picked->ok);
  EXPECT_EQ(picked->value, target.string());
  ASSERT_EQ(runtime->dialogRequests.size(), 1u);
  EXPECT_EQ(runtime->dialogRequests[0].filters.at(0).extensions, std::vector<std::string>{"json"});

  auto written = write(target, "{\n  \"deviceModel\": \"J7\"\n}");
  ASSERT_TRUE(written->ok) << written->value;
  EXPECT_TRUE(written->value.is_null());
  EXPECT_EQ(readText(target), "{\n  \"deviceModel\": \"J7\"\n}");
}

TEST_F(FileServiceTest, AnotherFileNextToThePickedOneStaysOutOfReach) {
  fs::path picked = dir / "a.json";
  ASSERT_TRUE(save(picked)->ok);
  for (const fs::path& other : {dir / "b.json", dir / "a.json.bak", dir, fs::path(dir.string() + "/"),
                                fs::path((dir / "a.json").string() + std::string("\0.bak", 5)),
                                fs::path("a.json"), fs::path("/etc/passwd")}) {
    auto outcome = write(other, "x");
    EXPECT_FALSE(outcome->ok) << other;
  }
  EXPECT_FALSE(fs::exists(dir / "b.json"));
  // The same file under another spelling is still the picked file.
  fs::create_directory(dir / "sub");
  EXPECT_TRUE(write(dir / "." / "sub" / ".." / "a.json", "same")->ok);
  EXPECT_EQ(readText(picked), "same");
}

TEST_F(FileServiceTest, ALinkToAnUnpickedFileIsNotThePickedPath) {
  fs::path secret = dir / "secret.txt";
  std::ofstream(secret) << "keep";
  fs::path link = dir / "link.json";
  fs::create_symlink(secret, link);
  ASSERT_TRUE(save(dir / "profile.json")->ok);
  EXPECT_FALSE(write(link, "overwritten")->ok);
  EXPECT_FALSE(call(files, "read_file", {{"path", link.string()}})->ok);
  EXPECT_EQ(readText(secret), "keep");
}

TEST_F(FileServiceTest, CancelledDialogAnswersNullAndAllowsNothing) {
  auto cancelled = save(std::nullopt);
  ASSERT_TRUE(cancelled->ok);
  EXPECT_TRUE(cancelled->value.is_null());
  EXPECT_FALSE(write(dir / "profile.json", "x")->ok);
}

TEST_F(FileServiceTest, ReadsAPickedFileAsBytes) {
  fs::path source = dir / "in.bin";
  std::ofstream(source, std::ios::binary).write("\x00\x01\xff", 3);
  runtime->dialogAnswers.push_back(std::vector{source});
  ASSERT_TRUE(call(dialogs, "open", {{"options", {{"multiple", false}}}})->ok);
  auto read = call(files, "read_file", {{"path", source.string()}});
  ASSERT_TRUE(read->ok) << read->value;
  EXPECT_EQ(read->value, nlohmann::json({0, 1, 255}));
}

TEST_F(FileServiceTest, OpenWithMultipleAnswersAListAndScopesEveryPath) {
  fs::path a = dir / "a.txt", b = dir / "b.txt";
  std::ofstream(a) << "A";
  std::ofstream(b) << "B";
  runtime->dialogAnswers.push_back(std::vector{a, b});
  auto picked = call(dialogs, "open", {{"options", {{"multiple", true}}}});
  ASSERT_TRUE(picked->ok);
  EXPECT_EQ(picked->value, nlohmann::json({a.string(), b.string()}));
  EXPECT_TRUE(call(files, "read_file", {{"path", b.string()}})->ok);
}

TEST_F(FileServiceTest, BadArgumentsAreRejectedNamingTheArgument) {
  auto noPath = call(files, "write_text_file", {{"data", "x"}});
  EXPECT_FALSE(noPath->ok);
  EXPECT_NE(noPath->value.get<std::string>().find("`path`"), std::string::npos);
  ASSERT_TRUE(save(dir / "p.json")->ok);
  auto noData = call(files, "write_text_file", {{"path", (dir / "p.json").string()}, {"data", 5}});
  EXPECT_FALSE(noData->ok);
  EXPECT_NE(noData->value.get<std::string>().find("`data`"), std::string::npos);
  auto badOptions = call(dialogs, "save", {{"options", {{"filters", "json"}}}});
  EXPECT_FALSE(badOptions->ok);
  EXPECT_TRUE(runtime->dialogAnswers.empty() || runtime->dialogRequests.size() == 1);
}

TEST_F(FileServiceTest, UnknownCommandOfTheServiceIsNotHandled) {
  auto outcome = std::make_shared<Outcome>();
  auto cmd = shell_test::command("plugin:fs|remove", {{"path", "/tmp/x"}}, outcome);
  EXPECT_FALSE(files.handle(app, "remove", cmd));
}

}  // namespace

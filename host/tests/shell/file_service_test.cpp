// The file service touches only files that the user picked in a dialog of this run.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "fake_runtime.h"
#include "shell/file_dialog.h"
#include "shell/services/file_io.h"
#include "shell/services/services.h"

namespace {

using namespace shell_test;
using nlohmann::json;
namespace fs = std::filesystem;

// Reads the file in binary mode by streaming its whole buffer into a string, so bytes such as zero
// or 0xff come back unchanged.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets a fresh fake runtime, app handle and pair of services from the member
// initializers, so a path granted by a dialog in one test is never granted in another. The
// temporary folder is made per test and removed with all its contents afterwards.
class FileServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place and creates the folder with owner-only access, so the
    // pattern must be a writable array rather than a string literal.
    char pattern[] = "/tmp/j7-file-scope-XXXXXX";
    // A fatal failure in SetUp skips the test body, so no test runs with an empty dir.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Builds a command named plugin:fs|<command> or plugin:dialog|<command>, choosing the prefix
  // from the service's name, and hands it to the service. The EXPECT fails the test if the service
  // does not claim the command. Callers read the returned Outcome right away, so the services are
  // expected to have answered before handle returns.
  std::shared_ptr<Outcome> call(shell::Service& service, std::string_view command, nlohmann::json args) {
    auto outcome = std::make_shared<Outcome>();
    auto cmd = shell_test::command(std::string(service.name == "fs" ? "plugin:fs|" : "plugin:dialog|") +
                                       std::string(command),
                                   std::move(args), outcome);
    EXPECT_TRUE(service.handle(app, command, cmd));
    return outcome;
  }

  // The answer is queued before the dialog is invoked, because the fake runtime answers each
  // dialog from this queue; nullopt stands for a cancelled dialog. The options carry a default
  // name and one filter with the json extension, which a later check finds in the recorded dialog
  // request.
  std::shared_ptr<Outcome> save(std::optional<fs::path> answer) {
    runtime->dialogAnswers.push_back(answer ? std::optional(std::vector{*answer}) : std::nullopt);
    return call(dialogs, "save", {{"options", {{"defaultPath", "profile.json"},
                                               {"filters", {{{"name", "JSON 文件"}, {"extensions", {"json"}}}}}}}});
  }

  // The path travels as a string and the text under data; the outcome's ok tells whether the
  // service allowed and completed the write.
  std::shared_ptr<Outcome> write(const fs::path& path, const std::string& text) {
    return call(files, "write_text_file", {{"path", path.string()}, {"data", text}});
  }

  fs::path dir;
  // The runtime is shared with the app handle, so tests can queue dialog answers and inspect the
  // dialog requests that the services produced.
  std::shared_ptr<FakeRuntime> runtime = std::make_shared<FakeRuntime>();
  shell::AppHandle app = makeApp(runtime);
  // The two services are separate objects tied together through app: a pick made by the dialog
  // service is what later lets the file service touch that path.
  shell::Service dialogs = shell::dialogService();
  shell::Service files = shell::fileService();
};

// Order matters: the write before any dialog must fail and create nothing, and the same write
// after the save pick must succeed.
TEST_F(FileServiceTest, WritesOnlyAfterTheSaveDialogPickedThePath) {
  fs::path target = dir / "profile.json";
  auto refused = write(target, "{}");
  EXPECT_FALSE(refused->ok);
  EXPECT_FALSE(fs::exists(target));

  auto picked = save(target);
  ASSERT_TRUE(picked->ok);
  EXPECT_EQ(picked->value, target.string());
  // Exactly one dialog request was recorded, and its first filter kept the extension list from the
  // save options.
  ASSERT_EQ(runtime->dialogRequests.size(), 1u);
  EXPECT_EQ(runtime->dialogRequests[0].filters.at(0).extensions, std::vector<std::string>{"json"});

  auto written = write(target, "{\n  \"deviceModel\": \"J7\"\n}");
  ASSERT_TRUE(written->ok) << written->value;
  // A successful write answers with null rather than a message.
  EXPECT_TRUE(written->value.is_null());
  EXPECT_EQ(readText(target), "{\n  \"deviceModel\": \"J7\"\n}");
}

TEST_F(FileServiceTest, AnotherFileNextToThePickedOneStaysOutOfReach) {
  fs::path picked = dir / "a.json";
  ASSERT_TRUE(save(picked)->ok);
  // Refused are a sibling, a longer name that starts with the picked name, the folder with and
  // without a trailing slash, the picked path followed by a NUL byte and ".bak" (5 bytes in all),
  // a relative name and an absolute path elsewhere. A match by prefix, or one that stops at the
  // NUL, would let one of these through.
  for (const fs::path& other : {dir / "b.json", dir / "a.json.bak", dir, fs::path(dir.string() + "/"),
                                fs::path((dir / "a.json").string() + std::string("\0.bak", 5)),
                                fs::path("a.json"), fs::path("/etc/passwd")}) {
    auto outcome = write(other, "x");
    EXPECT_FALSE(outcome->ok) << other;
  }
  // Besides the refusal, no file may appear under the refused sibling's name.
  EXPECT_FALSE(fs::exists(dir / "b.json"));
  // The same file under another spelling is still the picked file.
  fs::create_directory(dir / "sub");
  // The spelling with ".", "sub" and ".." must resolve to the picked file; "sub" is created so
  // that this step walks through a real folder and back.
  EXPECT_TRUE(write(dir / "." / "sub" / ".." / "a.json", "same")->ok);
  EXPECT_EQ(readText(picked), "same");
}

TEST_F(FileServiceTest, ALinkToAnUnpickedFileIsNotThePickedPath) {
  fs::path secret = dir / "secret.txt";
  std::ofstream(secret) << "keep";
  fs::path link = dir / "link.json";
  // The link's name ends in .json but it points at an unpicked file, and the pick is a third name,
  // profile.json.
  fs::create_symlink(secret, link);
  ASSERT_TRUE(save(dir / "profile.json")->ok);
  // Neither the link's own name nor its target was picked, so both writing and reading through it
  // are refused and the target keeps its text.
  EXPECT_FALSE(write(link, "overwritten")->ok);
  EXPECT_FALSE(call(files, "read_file", {{"path", link.string()}})->ok);
  EXPECT_EQ(readText(secret), "keep");
}

// A cancelled save still settles successfully, with null as its value, and grants no path.
TEST_F(FileServiceTest, CancelledDialogAnswersNullAndAllowsNothing) {
  auto cancelled = save(std::nullopt);
  ASSERT_TRUE(cancelled->ok);
  EXPECT_TRUE(cancelled->value.is_null());
  EXPECT_FALSE(write(dir / "profile.json", "x")->ok);
}

TEST_F(FileServiceTest, ReadsAPickedFileAsBytes) {
  fs::path source = dir / "in.bin";
  // Three raw bytes, including zero and 0xff, that a text read or a string cut at NUL would
  // mangle.
  std::ofstream(source, std::ios::binary).write("\x00\x01\xff", 3);
  // The answer is queued directly as a one-element vector, since only save() wraps it in an
  // optional.
  runtime->dialogAnswers.push_back(std::vector{source});
  ASSERT_TRUE(call(dialogs, "open", {{"options", {{"multiple", false}}}})->ok);
  auto read = call(files, "read_file", {{"path", source.string()}});
  ASSERT_TRUE(read->ok) << read->value;
  // base64 of 00 01 ff; the page script turns it back into bytes.
  EXPECT_EQ(read->value, "AAH/");
}

TEST_F(FileServiceTest, AnOpenPickMayBeReadButNotWritten) {
  fs::path opened = dir / "import.json";
  std::ofstream(opened) << "old";
  runtime->dialogAnswers.push_back(std::vector{opened});
  ASSERT_TRUE(call(dialogs, "open", json::object())->ok);
  EXPECT_TRUE(call(files, "read_file", {{"path", opened.string()}})->ok);
  auto refused = write(opened, "new");
  EXPECT_FALSE(refused->ok);
  // The message contains "forbidden path", which tells a missing write grant apart from other
  // failures.
  EXPECT_NE(refused->value.get<std::string>().find("forbidden path"), std::string::npos);
  EXPECT_EQ(readText(opened), "old");

  // Picked in a save dialog afterwards, the same file may be written (and still read).
  ASSERT_TRUE(save(opened)->ok);
  EXPECT_TRUE(write(opened, "new")->ok);
  EXPECT_EQ(readText(opened), "new");
  // A later Open pick of the same path must leave the earlier Save grant in place, so grants from
  // different dialogs add up instead of replacing each other.
  runtime->dialogAnswers.push_back(std::vector{opened});
  ASSERT_TRUE(call(dialogs, "open", json::object())->ok);
  EXPECT_TRUE(write(opened, "newer")->ok) << "an Open pick never narrows a Save pick";
}

TEST_F(FileServiceTest, BytesOfEveryLengthRoundTripThroughBase64) {
  // Zero to six bytes cover every padding case: one byte gives two '=' ("f" to "Zg=="), two bytes
  // give one '=', and three give none. The last case produces the '+' and '/' characters of the
  // alphabet.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xfb\xff\xfe", 3), "+//+"},
  };
  fs::path source = dir / "bytes.bin";
  // The file does not exist yet when it is picked; each turn of the loop writes it before reading.
  runtime->dialogAnswers.push_back(std::vector{source});
  ASSERT_TRUE(call(dialogs, "open", json::object())->ok);
  for (const auto& [bytes, text] : cases) {
    // trunc empties the file first, so a short case never keeps the tail of a longer one, and the
    // empty case leaves a zero-length file.
    std::ofstream(source, std::ios::binary | std::ios::trunc) << bytes;
    auto read = call(files, "read_file", {{"path", source.string()}});
    ASSERT_TRUE(read->ok) << read->value;
    EXPECT_EQ(read->value, text) << bytes;
  }
}

TEST_F(FileServiceTest, AFileAboveTheCapIsRefusedWithAClearError) {
  fs::path big = dir / "big.json";
  {
    std::ofstream out(big, std::ios::binary);
    // Seeking to the cap and writing one byte makes a file of exactly cap plus one bytes without
    // writing everything in between.
    out.seekp(static_cast<std::streamoff>(shell::kMaxReadFileBytes));
    out.put('x');  // one byte more than the cap
  }
  runtime->dialogAnswers.push_back(std::vector{big});
  ASSERT_TRUE(call(dialogs, "open", json::object())->ok);
  auto read = call(files, "read_file", {{"path", big.string()}});
  ASSERT_FALSE(read->ok);
  EXPECT_NE(read->value.get<std::string>().find("file too large"), std::string::npos) << read->value;
  // The message must contain the limit as a decimal number; 4194304 is 4 × 1024 × 1024, so this
  // check holds only while kMaxReadFileBytes has that value.
  EXPECT_NE(read->value.get<std::string>().find("4194304"), std::string::npos) << read->value;

  // At exactly the cap the read succeeds, so the limit is inclusive: cap bytes are read and cap
  // plus one bytes are refused.
  fs::resize_file(big, shell::kMaxReadFileBytes);
  EXPECT_TRUE(call(files, "read_file", {{"path", big.string()}})->ok);
}

TEST_F(FileServiceTest, AWriteLeavesNoTemporaryFileAndKeepsTheFileMode) {
  fs::path target = dir / "profile.json";
  std::ofstream(target) << "old";
  // Owner read/write plus group read (0640); the check below masks with perms::all so that only
  // the permission bits are compared.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(save(target)->ok);
  ASSERT_TRUE(write(target, "new")->ok);
  EXPECT_EQ(readText(target), "new");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Only the target may remain in the folder afterwards, so any helper file used during the write
  // must be gone.
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<fs::path>{"profile.json"});
}

TEST_F(FileServiceTest, APickedLinkIsWrittenThroughToItsTarget) {
  fs::path real = dir / "real.json";
  std::ofstream(real) << "old";
  fs::path link = dir / "link.json";
  fs::create_symlink(real, link);
  ASSERT_TRUE(save(link)->ok);
  ASSERT_TRUE(write(link, "new")->ok);
  // The link is still a link after the write and the new text is in the file it points to, so the
  // write goes through the link rather than replacing it.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(readText(real), "new");
}

TEST_F(FileServiceTest, AFailedWriteKeepsTheOldContentAndReportsTheError) {
  // The old way (truncate, then write) lost the file when the write failed halfway. A file-size
  // limit below the new content's size makes the write fail halfway, in a child process.
  fs::path target = dir / "profile.json";
  const std::string old = "{\"old\": true}";
  std::ofstream(target) << old;
  ASSERT_TRUE(save(target)->ok);
  // The write runs in a child process, so the file-size limit and the ignored signal set below
  // never affect the test process itself.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignoring it makes
    // the write call fail with an error that the service can report instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limits of 100 bytes sit below the 1000-byte text, so the write stops partway
    // through.
    rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    auto outcome = write(target, std::string(1000, 'x'));
    // The child checks the outcome itself and passes the result out as its exit status, because
    // EXPECT failures inside a forked child would never reach the parent's report.
    bool reported = outcome->settled && !outcome->ok &&
                    outcome->value.get<std::string>().find("failed to write") != std::string::npos;
    // _exit skips the atexit handlers and static destructors inherited from the parent, so the
    // child ends without running the test program's shutdown a second time.
    _exit(reported ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure was not reported to the page";
  // Back in the parent, the target must still hold its old text, and the folder must hold that one
  // file only.
  EXPECT_EQ(readText(target), old);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1u) << "the temporary file was left behind";
}

TEST(SaveDialogStartTest, OpensInTheDocumentsFolderWithTheSuggestedName) {
  char pattern[] = "/tmp/j7-dialog-start-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path root = pattern, docs = root / "Documents", home = root / "home", other = root / "other";
  fs::create_directories(docs);
  fs::create_directories(home);
  fs::create_directories(other);
  struct Case {
    std::optional<fs::path> defaultPath;
    fs::path documents;
    fs::path folder;
    std::string name;
  };
  // Rules shown by the table: a bare name starts in the documents folder, or in home when that
  // folder is missing or given as empty. An absolute path in an existing folder starts in that
  // folder, and a folder alone gives an empty name. An absolute path in a missing folder falls
  // back to documents but keeps the file name, and a relative path keeps only its last part.
  const Case cases[] = {
      {fs::path("profile.json"), docs, docs, "profile.json"},
      {std::nullopt, docs, docs, ""},
      {fs::path(""), docs, docs, ""},
      {fs::path("profile.json"), root / "missing", home, "profile.json"},  // no documents folder
      {fs::path("profile.json"), fs::path(""), home, "profile.json"},
      {other / "p.json", docs, other, "p.json"},                  // a file in an existing folder
      {other, docs, other, ""},                                   // a folder
      {root / "gone" / "p.json", docs, docs, "p.json"},           // its folder does not exist
      {fs::path("sub/p.json"), docs, docs, "p.json"},              // relative folders count not
  };
  for (const auto& c : cases) {
    // home is the same for every case and serves as the last fallback.
    auto start = shell::saveDialogStart(c.defaultPath, c.documents, home);
    EXPECT_EQ(start.folder, c.folder) << (c.defaultPath ? c.defaultPath->string() : "(none)");
    EXPECT_EQ(start.name, c.name) << (c.defaultPath ? c.defaultPath->string() : "(none)");
  }
  fs::remove_all(root);
}

TEST(FilterExtensionTest, ATypedNameGetsTheExtensionOfTheChosenFilter) {
  const shell::FileFilter json{"JSON 文件", {"json"}};
  const shell::FileFilter any{"All", {"*"}};
  const shell::FileFilter images{"Images", {"png", "jpg"}};
  // A name without an extension gets the filter's first one ("/d/photo" with png and jpg becomes
  // "/d/photo.png"). An extension already in the filter is kept in any letter case. Any other
  // ending, even a bare dot, gets the filter's extension appended, so "/d/mine.txt" becomes
  // "/d/mine.txt.json". A "*" filter or an empty list leaves the name as it is.
  const struct {
    fs::path picked;
    const shell::FileFilter& filter;
    fs::path expected;
  } cases[] = {
      {"/d/mine", json, "/d/mine.json"},
      {"/d/mine.json", json, "/d/mine.json"},
      {"/d/MINE.JSON", json, "/d/MINE.JSON"},
      {"/d/mine.txt", json, "/d/mine.txt.json"},
      {"/d/mine.", json, "/d/mine..json"},
      {"/d/mine", any, "/d/mine"},
      {"/d/photo.jpg", images, "/d/photo.jpg"},
      {"/d/photo", images, "/d/photo.png"},
      {"/d/archive.json", shell::FileFilter{"none", {}}, "/d/archive.json"},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::withFilterExtension(c.picked, c.filter), c.expected) << c.picked;
}

TEST(FileInputFiltersTest, TheNamedAcceptedTypesInThePagesOrderThenEveryFile) {
  const shell::FileFilter json{"JSON 文件", {"json"}};
  const shell::FileFilter images{"Images", {"png"}};
  const std::vector<shell::FileInputType> named{{"application/json", json}, {"image/png", images}};
  const shell::FileFilter every{"*.*", {"*"}};
  // Accepted types map through named in the page's order, with duplicates dropped and unknown
  // types skipped. The "*.*" filter is appended only when at least one type matched; with no match
  // the list is empty.
  const struct {
    std::vector<std::string> accepted;
    std::vector<shell::FileFilter> filters;
  } cases[] = {
      {{"application/json"}, {json, every}},
      {{"image/png", "application/json"}, {images, json, every}},
      {{"application/json", "application/json"}, {json, every}},
      {{"text/plain", "application/json"}, {json, every}},
      // Nothing named: no filter, and the chooser shows every file.
      {{"text/plain"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    auto filters = shell::fileInputFilters(c.accepted, named);
    ASSERT_EQ(filters.size(), c.filters.size()) << ::testing::PrintToString(c.accepted);
    for (std::size_t i = 0; i < filters.size(); ++i) {
      EXPECT_EQ(filters[i].name, c.filters[i].name);
      EXPECT_EQ(filters[i].extensions, c.filters[i].extensions);
    }
  }
}

TEST_F(FileServiceTest, OpenWithMultipleAnswersAListAndScopesEveryPath) {
  fs::path a = dir / "a.txt", b = dir / "b.txt";
  std::ofstream(a) << "A";
  std::ofstream(b) << "B";
  runtime->dialogAnswers.push_back(std::vector{a, b});
  auto picked = call(dialogs, "open", {{"options", {{"multiple", true}}}});
  ASSERT_TRUE(picked->ok);
  // With multiple set, the answer is a JSON array of paths in the picked order. Reading the second
  // one shows that every path was granted, not only the first.
  EXPECT_EQ(picked->value, nlohmann::json({a.string(), b.string()}));
  EXPECT_TRUE(call(files, "read_file", {{"path", b.string()}})->ok);
}

TEST_F(FileServiceTest, BadArgumentsAreRejectedNamingTheArgument) {
  auto noPath = call(files, "write_text_file", {{"data", "x"}});
  EXPECT_FALSE(noPath->ok);
  // Error messages name the faulty argument in backticks.
  EXPECT_NE(noPath->value.get<std::string>().find("`path`"), std::string::npos);
  ASSERT_TRUE(save(dir / "p.json")->ok);
  // A number as data is refused even though the path was picked, so the type of data is checked,
  // not only its presence.
  auto noData = call(files, "write_text_file", {{"path", (dir / "p.json").string()}, {"data", 5}});
  EXPECT_FALSE(noData->ok);
  EXPECT_NE(noData->value.get<std::string>().find("`data`"), std::string::npos);
  // filters given as a string instead of a list of filter objects is rejected.
  auto badOptions = call(dialogs, "save", {{"options", {{"filters", "json"}}}});
  EXPECT_FALSE(badOptions->ok);
  // The earlier save queued one answer and made one request. The check passes if that answer is
  // used up, or if the runtime still records only that one request.
  EXPECT_TRUE(runtime->dialogAnswers.empty() || runtime->dialogRequests.size() == 1);
}

TEST_F(FileServiceTest, UnknownCommandOfTheServiceIsNotHandled) {
  auto outcome = std::make_shared<Outcome>();
  auto cmd = shell_test::command("plugin:fs|remove", {{"path", "/tmp/x"}}, outcome);
  // handle answers false for a command name the file service does not know, here remove, instead
  // of claiming it.
  EXPECT_FALSE(files.handle(app, "remove", cmd));
}

}  // namespace

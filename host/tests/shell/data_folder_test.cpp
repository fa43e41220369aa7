#include "shell/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("j7-data-folder-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "run");
    dir = root / "home" / ".local" / "share" / "app.id";
  }
  void TearDown() override { fs::remove_all(root); }

  // A database file as the engine leaves it: the SQLite header, then pages.
  static void writeDatabase(const fs::path& file, const std::string& marker) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write("SQLite format 3\0", 16);
    out << marker << std::string(4000, '\0');
  }
  static std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path store() const { return dir / shell::kStoreFolder; }
  fs::path lastGood() const { return dir / shell::kLastGoodFolder; }
  shell::DataFolderPlan prepare(std::uint64_t minFree = 0) {
    return shell::prepareDataFolder(dir, root / "run", "app.id", minFree);
  }

  fs::path root, dir;
};

TEST_F(DataFolderTest, AMissingFolderIsMadeWithItsParentsForThisUserAlone) {
  auto plan = prepare();
  EXPECT_EQ(plan.problem, "");
  EXPECT_FALSE(plan.apart);
  EXPECT_EQ(plan.dir, dir);
  for (const fs::path& path : {root / "home" / ".local", root / "home" / ".local" / "share", dir}) {
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << path;
  }
}

TEST_F(DataFolderTest, AGoodStoreIsCopiedAsTheLastGoodOne) {
  writeDatabase(store() / "app_localhost_0.localstorage", "first");
  std::ofstream(store() / "app_localhost_0.localstorage-wal") << "journal";
  std::ofstream(store() / "app_localhost_0.localstorage-shm") << "index";
  EXPECT_EQ(prepare().restored, "");
  EXPECT_EQ(contentOf(lastGood() / "app_localhost_0.localstorage"), contentOf(store() / "app_localhost_0.localstorage"));
  EXPECT_EQ(contentOf(lastGood() / "app_localhost_0.localstorage-wal"), "journal");
  EXPECT_FALSE(fs::exists(lastGood() / "app_localhost_0.localstorage-shm"));  // rebuilt by the database
}

TEST_F(DataFolderTest, AnEmptiedOrDamagedStoreGetsItsLastGoodCopyBack) {
  const struct {
    const char* what;
    void (*damage)(const fs::path& store);
    bool keptAside;
  } cases[] = {
      {"folder gone", [](const fs::path& s) { fs::remove_all(s); }, false},
      {"files gone", [](const fs::path& s) { for (auto& e : fs::directory_iterator(s)) fs::remove(e.path()); }, false},
      {"emptied to zero bytes", [](const fs::path& s) { std::ofstream(s / "app_localhost_0.localstorage", std::ios::trunc); }, false},
      {"not a database", [](const fs::path& s) { std::ofstream(s / "app_localhost_0.localstorage") << "garbage"; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    writeDatabase(store() / "app_localhost_0.localstorage", "profiles");
    ASSERT_EQ(prepare().problem, "");  // keeps the last good copy
    c.damage(store());
    auto plan = prepare();
    EXPECT_NE(plan.restored.find("was put back"), std::string::npos);
    EXPECT_NE(contentOf(store() / "app_localhost_0.localstorage").find("profiles"), std::string::npos);
    bool aside = false;
    for (auto& e : fs::directory_iterator(dir)) aside |= e.path().filename().string().starts_with("localstorage.damaged-");
    EXPECT_EQ(aside, c.keptAside);
  }
}

TEST_F(DataFolderTest, AFreshDatabaseWithItsPagesInTheJournalAloneIsNotEmpty) {
  writeDatabase(lastGood() / "app_localhost_0.localstorage", "old");
  fs::create_directories(store());
  std::ofstream(store() / "app_localhost_0.localstorage");  // 0 bytes, pages still in the journal
  std::ofstream(store() / "app_localhost_0.localstorage-wal") << "new pages";
  EXPECT_EQ(prepare().restored, "");
  EXPECT_EQ(contentOf(store() / "app_localhost_0.localstorage-wal"), "new pages");
}

TEST_F(DataFolderTest, TooLittleFreeSpaceRunsOnAPrivateCopyAndLeavesTheStore) {
  writeDatabase(store() / "app_localhost_0.localstorage", "profiles");
  std::ofstream(dir / "hid-grants.json") << "{}";
  auto plan = prepare(std::uint64_t(1) << 62);
  EXPECT_TRUE(plan.apart);
  EXPECT_EQ(plan.dir.parent_path(), root / "run");
  EXPECT_NE(plan.problem.find("is full"), std::string::npos) << plan.problem;
  EXPECT_NE(plan.problem.find("freeing space"), std::string::npos) << plan.problem;
  EXPECT_EQ(contentOf(plan.dir / shell::kStoreFolder / "app_localhost_0.localstorage"),
            contentOf(store() / "app_localhost_0.localstorage"));
  EXPECT_EQ(contentOf(plan.dir / "hid-grants.json"), "{}");
  EXPECT_FALSE(fs::exists(lastGood()));  // nothing written to the full disk
}

TEST_F(DataFolderTest, AFolderOfAnotherUserIsRefusedAndNothingOfItIsRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  writeDatabase(store() / "app_localhost_0.localstorage", "planted");
  std::ofstream(dir / "hid-grants.json") << "{}";
  ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  auto plan = prepare();
  EXPECT_TRUE(plan.apart);
  EXPECT_NE(plan.problem.find("belongs to"), std::string::npos) << plan.problem;
  EXPECT_NE(plan.problem.find("sudo chown -R"), std::string::npos) << plan.problem;
  EXPECT_FALSE(fs::exists(plan.dir / shell::kStoreFolder));
  EXPECT_FALSE(fs::exists(plan.dir / "hid-grants.json"));
}

TEST_F(DataFolderTest, AStoreFileOfAnotherUserIsNamedWithTheMend) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  writeDatabase(store() / "app_localhost_0.localstorage", "profiles");
  ASSERT_EQ(::chown((store() / "app_localhost_0.localstorage").c_str(), 65534, 65534), 0);
  auto plan = prepare();
  EXPECT_TRUE(plan.apart);
  EXPECT_NE(plan.problem.find("app_localhost_0.localstorage\" belongs to"), std::string::npos) << plan.problem;
  EXPECT_NE(plan.problem.find("sudo chown -R"), std::string::npos) << plan.problem;
}

TEST_F(DataFolderTest, NoHomeAtAllIsAProblemNotAFolderInTmp) {
  auto plan = shell::prepareDataFolder({}, root / "run", "app.id", 0);
  EXPECT_TRUE(plan.apart);
  EXPECT_NE(plan.problem.find("no home folder"), std::string::npos);
  EXPECT_EQ(plan.dir.parent_path(), root / "run");
}

TEST(HomeDir, ComesFromTheUserDatabaseWithoutHome) {
  const char* saved = std::getenv("HOME");
  std::string keep = saved ? saved : "";
  ::unsetenv("HOME");
  fs::path home = shell::homeDir();
  if (saved) ::setenv("HOME", keep.c_str(), 1);
  EXPECT_FALSE(home.empty());
  EXPECT_TRUE(home.is_absolute());
  EXPECT_NE(home, fs::path("/tmp"));
}

}  // namespace

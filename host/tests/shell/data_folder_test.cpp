/*
 * Tests shell::prepareDataFolder, which readies the per-user data folder before a start. It makes
 * the folder and keeps rotated good copies of the local storage store. It puts a copy back when
 * the store is found emptied, damaged or missing items, and sets the bad store aside. When the
 * disk is full, or the folder is unusable or has no home, it runs "apart" on a private copy under
 * the run folder. Each test calls prepare repeatedly, as successive starts do, so an earlier call
 * leaves the good copy a later call restores. It also covers readStore's judgement of a store, the
 * notice language and homeDir.
 */
#include "shell/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_store.h"
#include "shell/store_reading.h"

namespace {

namespace fs = std::filesystem;

// Each test works inside its own temporary root. The data folder sits at
// root/home/.local/share/app.id, and root/run serves as the scratch and private-copy folder, so no
// real home is touched.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and the test name make the root unique across parallel test processes and across
    // tests, e.g. "j7-data-folder-4242-AGoodStoreIsCopiedAsTheLastGoodOne".
    root = fs::temp_directory_path() / ("j7-data-folder-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // This clears leftovers of an earlier run that had the same pid and test name.
    fs::remove_all(root);
    // Only run is created. The data folder stays missing, so a test can check that
    // prepareDataFolder makes it.
    fs::create_directories(root / "run");
    dir = root / "home" / ".local" / "share" / "app.id";
  }
  void TearDown() override { fs::remove_all(root); }

  // A database file as the engine leaves it, holding one item: key marker.
  static void writeDatabase(const fs::path& file, const std::string& marker) {
    // Storing "value of <marker>" lets read(...).text(marker) show which copy ended up in the
    // store.
    engine_store::write(file, {{marker, "value of " + marker}});
  }
  static std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // This reads the whole file as bytes. A file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path store() const { return dir / shell::kStoreFolder; }
  fs::path lastGood() const { return dir / shell::kLastGoodFolder; }
  fs::path database() const { return store() / "app_localhost_0.localstorage"; }
  // What a folder of the store holds, read as the program reads it.
  shell::StoreReading read(const fs::path& folder) const { return shell::readStore(folder, root / "run"); }
  // The names of set-aside folders carry a varying suffix after "localstorage.damaged-" or
  // "localstorage.incomplete-", so tests find them by prefix among the direct entries of dir.
  std::vector<std::string> namesStartingWith(const std::string& prefix) const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename().string().starts_with(prefix)) names.push_back(e.path().filename().string());
    }
    return names;
  }
  // A minFree of 0 means the space check always passes. Tests pass 1 << 62 bytes, which no disk
  // has free, to force the full-disk path.
  shell::DataFolderPlan prepare(std::uint64_t minFree = 0) {
    return shell::prepareDataFolder(dir, root / "run", "app.id", minFree);
  }

  fs::path root, dir;
};

TEST_F(DataFolderTest, AMissingFolderIsMadeWithItsParentsForThisUserAlone) {
  auto plan = prepare();
  EXPECT_EQ(plan.problem.english, "");
  EXPECT_FALSE(plan.apart);
  EXPECT_EQ(plan.dir, dir);
  // Every level made under root/home must get exactly 0700, not only the leaf folder.
  for (const fs::path& path : {root / "home" / ".local", root / "home" / ".local" / "share", dir}) {
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    // The mask drops the file-type bits and compares only the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << path;
  }
}

TEST_F(DataFolderTest, AGoodStoreIsCopiedAsTheLastGoodOne) {
  writeDatabase(store() / "app_localhost_0.localstorage", "first");
  // The journal and the index are plain text here, because only what gets copied is checked, not
  // whether they are valid.
  std::ofstream(store() / "app_localhost_0.localstorage-wal") << "journal";
  std::ofstream(store() / "app_localhost_0.localstorage-shm") << "index";
  EXPECT_EQ(prepare().restored.english, "");
  EXPECT_EQ(contentOf(lastGood() / "app_localhost_0.localstorage"), contentOf(store() / "app_localhost_0.localstorage"));
  EXPECT_EQ(contentOf(lastGood() / "app_localhost_0.localstorage-wal"), "journal");
  EXPECT_FALSE(fs::exists(lastGood() / "app_localhost_0.localstorage-shm"));  // rebuilt by the database
}

// The first three cases leave nothing worth keeping, so nothing is set aside. The last two leave
// something that is not a usable store, which is kept aside as damaged.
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
      // The engine cannot make its folder there: every item would be missing, and every write lost.
      {"a file in place of the folder",
       [](const fs::path& s) {
         // The store folder is replaced by a regular file of the same name.
         fs::remove_all(s);
         std::ofstream(s) << "x";
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from nothing, so copies made in earlier cases cannot take part.
    fs::remove_all(dir);
    writeDatabase(store() / "app_localhost_0.localstorage", "profiles");
    // The first prepare, on a good store, makes the last good copy that the prepare after the
    // damage restores.
    ASSERT_EQ(prepare().problem.english, "");  // keeps the last good copy
    c.damage(store());
    auto plan = prepare();
    EXPECT_NE(plan.restored.english.find("was put back"), std::string::npos);
    EXPECT_EQ(read(store()).text("profiles"), "value of profiles");
    // A non-empty list converts to true, which is compared with keptAside.
    EXPECT_EQ(!namesStartingWith("localstorage.damaged-").empty(), c.keptAside);
  }
}

// Only the first page is in the database file and the items are in the journal. The store must
// still read as good, so nothing is restored and the journal stays byte for byte as it was.
TEST_F(DataFolderTest, AFreshDatabaseWithItsPagesInTheJournalAloneIsNotEmpty) {
  writeDatabase(lastGood() / "app_localhost_0.localstorage", "old");
  // The database file holds its first page, the items are still in the journal.
  engine_store::writeWithItemsInJournal(database(), {{"old", "again"}, {"new", "pages"}});
  // The journal is captured before prepare, to show that prepare neither folds it in nor changes
  // it.
  const std::string journal = contentOf(database().string() + "-wal");
  EXPECT_EQ(prepare().restored.english, "");
  EXPECT_EQ(contentOf(database().string() + "-wal"), journal);
  EXPECT_EQ(read(store()).text("new"), "pages");
}

TEST_F(DataFolderTest, TooLittleFreeSpaceRunsOnAPrivateCopyAndLeavesTheStore) {
  writeDatabase(store() / "app_localhost_0.localstorage", "profiles");
  std::ofstream(dir / "hid-grants.json") << "{}";
  // No disk can have this much free space, so the plan goes apart. The store and hid-grants.json
  // are copied into a private folder and nothing is written to dir.
  auto plan = prepare(std::uint64_t(1) << 62);
  EXPECT_TRUE(plan.apart);
  // The private copy is a direct child of the run folder.
  EXPECT_EQ(plan.dir.parent_path(), root / "run");
  EXPECT_NE(plan.problem.english.find("is full"), std::string::npos) << plan.problem.english;
  EXPECT_NE(plan.problem.english.find("freeing space"), std::string::npos) << plan.problem.english;
  EXPECT_EQ(contentOf(plan.dir / shell::kStoreFolder / "app_localhost_0.localstorage"),
            contentOf(store() / "app_localhost_0.localstorage"));
  EXPECT_EQ(contentOf(plan.dir / "hid-grants.json"), "{}");
  // Not even a last good copy is taken on the full disk.
  EXPECT_FALSE(fs::exists(lastGood()));  // nothing written to the full disk
}

TEST_F(DataFolderTest, AFolderOfAnotherUserIsRefusedAndNothingOfItIsRead) {
  // Giving a file to another owner needs root, so the test is skipped for other users.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  writeDatabase(store() / "app_localhost_0.localstorage", "planted");
  std::ofstream(dir / "hid-grants.json") << "{}";
  // uid and gid 65534 serve here only as an owner other than the root user running the test.
  ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  auto plan = prepare();
  EXPECT_TRUE(plan.apart);
  EXPECT_NE(plan.problem.english.find("belongs to"), std::string::npos) << plan.problem.english;
  EXPECT_NE(plan.problem.english.find("sudo chown -R"), std::string::npos) << plan.problem.english;
  // The private folder gets nothing from the refused folder: no store and no hid-grants.json.
  EXPECT_FALSE(fs::exists(plan.dir / shell::kStoreFolder));
  EXPECT_FALSE(fs::exists(plan.dir / "hid-grants.json"));
}

TEST_F(DataFolderTest, AStoreFileOfAnotherUserIsNamedWithTheMend) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  writeDatabase(store() / "app_localhost_0.localstorage", "profiles");
  ASSERT_EQ(::chown((store() / "app_localhost_0.localstorage").c_str(), 65534, 65534), 0);
  auto plan = prepare();
  EXPECT_TRUE(plan.apart);
  // The message quotes the path of the offending file, ending in its name, before "belongs to".
  EXPECT_NE(plan.problem.english.find("app_localhost_0.localstorage\" belongs to"), std::string::npos) << plan.problem.english;
  EXPECT_NE(plan.problem.english.find("sudo chown -R"), std::string::npos) << plan.problem.english;
}

// The store moved to another disk and linked back, with that disk not mounted: the link is named,
// not an owner or a mode it does not have.
TEST_F(DataFolderTest, AStoreLinkedToAPlaceThatIsGoneIsNamedAsSuch) {
  writeDatabase(lastGood() / "app_localhost_0.localstorage", "profiles");
  // The store becomes a link to a place under root/unmounted that does not exist.
  fs::create_symlink(root / "unmounted" / "localstorage", store());
  const std::string kept = contentOf(lastGood() / "app_localhost_0.localstorage");
  auto plan = prepare();
  EXPECT_TRUE(plan.apart);
  // Both languages must name the link's target and must not suggest chown.
  for (const std::string& text : {plan.problem.english, plan.problem.chinese}) {
    EXPECT_NE(text.find((root / "unmounted" / "localstorage").string()), std::string::npos) << text;
    EXPECT_EQ(text.find("chown"), std::string::npos) << text;
  }
  EXPECT_NE(plan.problem.english.find("is a link to"), std::string::npos) << plan.problem.english;
  // The last good copy stays as it was: it is neither overwritten nor put back through the link.
  EXPECT_EQ(contentOf(lastGood() / "app_localhost_0.localstorage"), kept);
  EXPECT_TRUE(fs::is_symlink(store()));
}

TEST_F(DataFolderTest, NoHomeAtAllIsAProblemNotAFolderInTmp) {
  // An empty home path must lead to an apart plan in the run folder, never to a folder made
  // elsewhere.
  auto plan = shell::prepareDataFolder({}, root / "run", "app.id", 0);
  EXPECT_TRUE(plan.apart);
  EXPECT_NE(plan.problem.english.find("no home folder"), std::string::npos);
  EXPECT_EQ(plan.dir.parent_path(), root / "run");
}

// The user's items as a store holds them: large enough to fill several pages.
const engine_store::Items kUserItems = {
    {"mouse_profiles", "[{\"name\":\"mine\",\"active\":true}]"},
    {"macro_J7", std::string(30000, 'm')},
    {"language", "en_US"},
};

// Each case damages the database after a good copy exists. The damaged bytes must go aside whole,
// the good copy must come back, and the next start must find everything good.
TEST_F(DataFolderTest, AStoreDamagedInsideIsKeptAsideAndItsLastGoodCopyPutBackAtBothStarts) {
  const struct {
    const char* what;
    void (*damage)(const fs::path& database);
  } cases[] = {
      {"header intact, later pages damaged",
       [](const fs::path& db) { engine_store::damagePages(db, 3, engine_store::pageCount(db)); }},
      {"only the second page damaged", [](const fs::path& db) { engine_store::damagePages(db, 2, 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    engine_store::write(database(), kUserItems);
    // The 30000-character macro becomes 60000 bytes in UTF-16, more than 14 pages of 4096 bytes.
    // So page 2, or pages 3 onwards, always hold item data.
    ASSERT_GE(engine_store::pageCount(database()), 4);
    ASSERT_EQ(prepare().restored.english, "");  // keeps the last good copy
    c.damage(database());
    // The damaged bytes are kept, to compare them with the copy set aside.
    const std::string damaged = contentOf(database());

    auto plan = prepare();
    // The message carries the fault as SQLite reports it, on one line and prefixed with the
    // database file name.
    EXPECT_NE(plan.restored.english.find("was found damaged (SQLite: app_localhost_0.localstorage: "), std::string::npos)
        << plan.restored.english;
    EXPECT_NE(plan.restored.english.find("was put back"), std::string::npos) << plan.restored.english;
    EXPECT_EQ(read(store()).items, read(lastGood()).items);
    EXPECT_EQ(read(store()).text("macro_J7"), kUserItems.at("macro_J7"));
    const auto aside = namesStartingWith("localstorage.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(contentOf(dir / aside[0] / "app_localhost_0.localstorage"), damaged);
    // The restore message names the set-aside folder, so the user can find it.
    EXPECT_NE(plan.restored.english.find(aside[0]), std::string::npos);

    // The next start finds the store good and as it was.
    EXPECT_EQ(prepare().restored.english, "");
    EXPECT_EQ(read(store()).text("mouse_profiles"), kUserItems.at("mouse_profiles"));
    EXPECT_EQ(read(lastGood()).text("macro_J7"), kUserItems.at("macro_J7"));
  }
}

// The store still opens, but the keys it held are gone. It is judged incomplete against the last
// good copy, set aside as "incomplete-", and the copy is put back.
TEST_F(DataFolderTest, AStoreThatLostItemsDuringARunGetsItsLastGoodCopyBackAndIsKeptAside) {
  engine_store::write(database(), kUserItems);
  ASSERT_EQ(prepare().restored.english, "");
  // The engine threw the database away and started an empty one; the page stored its language.
  engine_store::write(database(), {{"language", "en_US"}});

  auto plan = prepare();
  EXPECT_NE(plan.restored.english.find("found emptied or unreadable; its last good copy"), std::string::npos)
      << plan.restored.english;
  EXPECT_EQ(read(store()).items, read(lastGood()).items);
  EXPECT_EQ(read(store()).text("mouse_profiles"), kUserItems.at("mouse_profiles"));
  const auto aside = namesStartingWith("localstorage.incomplete-");
  ASSERT_EQ(aside.size(), 1u);
  // A reading groups items by database file name, so the set-aside folder's single file holds only
  // the language item.
  EXPECT_EQ(read(dir / aside[0]).items.at("app_localhost_0.localstorage"), (engine_store::Items{{"language", "en_US"}}));

  EXPECT_EQ(prepare().restored.english, "");
  EXPECT_EQ(read(store()).text("macro_J7"), kUserItems.at("macro_J7"));
}

// Four distinct generations are prepared twice each. After the fourth, the last good copy holds
// "four", .1 holds "three" and .2 holds "two". "one" has been dropped, so .3 never exists.
TEST_F(DataFolderTest, TheLastThreeDistinctGoodStoresAreKeptNewestFirst) {
  for (const char* generation : {"one", "two", "three", "four"}) {
    engine_store::write(database(), {{"language", "en_US"}, {"profiles", generation}});
    ASSERT_EQ(prepare().restored.english, "");
    ASSERT_EQ(prepare().restored.english, "");  // an unchanged store makes no new copy
  }
  EXPECT_EQ(read(lastGood()).text("profiles"), "four");
  EXPECT_EQ(read(dir / shell::goodCopyFolder(1)).text("profiles"), "three");
  EXPECT_EQ(read(dir / shell::goodCopyFolder(2)).text("profiles"), "two");
  EXPECT_FALSE(fs::exists(dir / shell::goodCopyFolder(3)));
  EXPECT_EQ(shell::goodCopyFolder(1), "localstorage.last-good.1");
}

// A value changed under the same key is not a loss. The store becomes the newest good copy, and
// the previous copy moves to .1.
TEST_F(DataFolderTest, ValuesTheUserEmptiedOnPurposeBecomeTheNewestGoodCopyWithTheOlderKept) {
  engine_store::write(database(), kUserItems);
  ASSERT_EQ(prepare().restored.english, "");
  // Every macro deleted: the page stores the emptied list under the same key.
  engine_store::Items emptied = kUserItems;
  emptied["macro_J7"] = "[]";
  engine_store::write(database(), emptied);

  EXPECT_EQ(prepare().restored.english, "");
  EXPECT_EQ(read(store()).text("macro_J7"), "[]");
  EXPECT_EQ(read(lastGood()).text("macro_J7"), "[]");
  EXPECT_EQ(read(dir / shell::goodCopyFolder(1)).text("macro_J7"), kUserItems.at("macro_J7"));
}

TEST_F(DataFolderTest, TheNewestCopyThatStillReadsGoodIsPutBack) {
  // The last good copy is damaged at page 2 while .1 is intact. The restore must skip the damaged
  // newest copy and take .1, naming it in its message.
  engine_store::write(dir / shell::goodCopyFolder(1) / "app_localhost_0.localstorage", kUserItems);
  // A last good copy that an older program took of a damaged store.
  engine_store::write(lastGood() / "app_localhost_0.localstorage", kUserItems);
  engine_store::damagePages(lastGood() / "app_localhost_0.localstorage", 2, 2);
  // An empty store folder counts as emptied, which triggers a restore.
  fs::create_directories(store());  // emptied

  auto plan = prepare();
  EXPECT_NE(plan.restored.english.find(shell::goodCopyFolder(1)), std::string::npos) << plan.restored.english;
  EXPECT_EQ(read(store()).text("macro_J7"), kUserItems.at("macro_J7"));
}

// With no good copy at all, the damaged store is only set aside. The store is removed, and
// dataFolderNotice still yields a notice for the user.
TEST_F(DataFolderTest, ADamagedStoreWithoutAGoodCopyIsKeptAsideAndTheUserTold) {
  engine_store::write(database(), kUserItems);
  engine_store::damagePages(database(), 2, 2);

  auto plan = prepare();
  EXPECT_NE(plan.restored.english.find("has no good copy to put back"), std::string::npos) << plan.restored.english;
  EXPECT_FALSE(fs::exists(store()));  // the engine starts an empty one
  EXPECT_EQ(namesStartingWith("localstorage.damaged-").size(), 1u);
  auto notice = shell::dataFolderNotice(plan);
  ASSERT_TRUE(notice);
  // 22 is the length of the prefix "The local storage in \"" checked at the start of the text.
  EXPECT_EQ(notice->text.english.substr(0, 22), "The local storage in \"");
  EXPECT_NE(notice->text.chinese.find("已损坏"), std::string::npos);
}

// The store's items are in its journal alone. Reading must see them, leave every file of the store
// with the same names and bytes, and leave the run folder empty.
TEST_F(DataFolderTest, StoresAreReadFromCopiesAndNothingIsWrittenBesideThem) {
  engine_store::writeWithItemsInJournal(database(), kUserItems);
  // Maps each file name in the store to its content, so two listings compare names and bytes
  // together.
  auto listing = [&] {
    std::map<std::string, std::string> files;
    for (auto& e : fs::directory_iterator(store())) files[e.path().filename().string()] = contentOf(e.path());
    return files;
  };
  const auto before = listing();
  const auto reading = read(store());
  EXPECT_EQ(reading.health, shell::StoreHealth::Good);
  EXPECT_EQ(reading.text("language"), "en_US");
  EXPECT_EQ(listing(), before);
  EXPECT_TRUE(fs::is_empty(root / "run"));  // the scratch copies are gone
}

// Health comes from opening the database, not from its header. A fault text is present only for
// Damaged, and it is always one line.
TEST_F(DataFolderTest, TheStoreIsJudgedBySQLiteNotByItsHeader) {
  const struct {
    const char* what;
    void (*make)(const fs::path& database);
    shell::StoreHealth health;
  } cases[] = {
      {"good", [](const fs::path& db) { engine_store::write(db, kUserItems); }, shell::StoreHealth::Good},
      {"items in the journal alone", [](const fs::path& db) { engine_store::writeWithItemsInJournal(db, kUserItems); },
       shell::StoreHealth::Good},
      {"later pages damaged",
       [](const fs::path& db) {
         engine_store::write(db, kUserItems);
         engine_store::damagePages(db, 3, engine_store::pageCount(db));
       },
       shell::StoreHealth::Damaged},
      {"second page damaged",
       [](const fs::path& db) {
         engine_store::write(db, kUserItems);
         engine_store::damagePages(db, 2, 2);
       },
       shell::StoreHealth::Damaged},
      {"not a database", [](const fs::path& db) { std::ofstream(db) << "garbage"; }, shell::StoreHealth::Damaged},
      {"zero bytes", [](const fs::path& db) { std::ofstream{db}; }, shell::StoreHealth::Empty},
      {"no items", [](const fs::path& db) { engine_store::write(db, {}); }, shell::StoreHealth::Empty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(store());
    fs::create_directories(store());
    c.make(database());
    const auto reading = read(store());
    EXPECT_EQ(reading.health, c.health) << reading.fault;
    EXPECT_EQ(reading.fault.empty(), c.health != shell::StoreHealth::Damaged) << reading.fault;
    EXPECT_EQ(reading.fault.find('\n'), std::string::npos) << reading.fault;  // one line, for the notice
  }
  // A folder that does not exist reads as Empty, not Damaged.
  EXPECT_EQ(read(root / "nowhere").health, shell::StoreHealth::Empty);
}

// The stored page language wins over LANG. Without a store, the Chinese LANG gives Chinese and "C"
// gives English. Title, text and button must all follow the chosen language.
TEST_F(DataFolderTest, TheNoticesSpeakThePagesStoredLanguageElseTheSystemLocale) {
  const struct {
    const char* stored;  // nullptr: no store
    const char* lang;
    shell::UserLanguage expected;
  } cases[] = {
      {"zh_CN", "C", shell::UserLanguage::Chinese},
      {"en_US", "zh_CN.UTF-8", shell::UserLanguage::English},
      {nullptr, "zh_CN.UTF-8", shell::UserLanguage::Chinese},
      {nullptr, "C", shell::UserLanguage::English},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored ? c.stored : "nothing stored") + ", LANG=" + c.lang);
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (c.stored) engine_store::write(database(), {{"language", c.stored}});
    auto plan = prepare(std::uint64_t(1) << 62);  // a full disk: the folder may be read, not written
    // The lookup stands in for the environment and answers only LANG.
    const auto language = shell::chooseUserLanguage(plan.pageLanguage, [&](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "LANG") return c.lang;
      return std::nullopt;
    });
    EXPECT_EQ(language, c.expected);
    auto notice = shell::dataFolderNotice(plan);
    ASSERT_TRUE(notice);
    const bool chinese = language == shell::UserLanguage::Chinese;
    EXPECT_EQ(notice->title.in(language), chinese ? "您的更改无法保存" : "Your changes cannot be saved");
    EXPECT_NE(notice->text.in(language).find(chinese ? "磁盘已满" : "is full"), std::string::npos);
    EXPECT_EQ(shell::kNoticeButton.in(language), chinese ? "确定" : "OK");
  }
}

TEST(UserLanguage, FollowsTheStoredLanguageThenLcAllLcMessagesAndLang) {
  using Env = std::map<std::string, std::string>;
  const struct {
    // nullopt means the store holds no language.
    std::optional<std::string> stored;
    Env env;
    shell::UserLanguage expected;
  } cases[] = {
      {"zh", {{"LANG", "en_US.UTF-8"}}, shell::UserLanguage::Chinese},
      {"en", {{"LANG", "zh_CN.UTF-8"}}, shell::UserLanguage::English},
      {"de_DE", {{"LANG", "zh_TW.UTF-8"}}, shell::UserLanguage::Chinese},  // not a language of the page
      {std::nullopt, {{"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, shell::UserLanguage::English},
      {std::nullopt, {{"LC_ALL", ""}, {"LC_MESSAGES", "zh_CN.UTF-8"}, {"LANG", "C"}}, shell::UserLanguage::Chinese},
      {std::nullopt, {{"LANG", "POSIX"}}, shell::UserLanguage::English},
      {std::nullopt, {}, shell::UserLanguage::English},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("nothing stored"));
    auto lookup = [&](const char* name) -> std::optional<std::string> {
      auto found = c.env.find(name);
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(shell::chooseUserLanguage(c.stored, lookup), c.expected);
  }
}

TEST(HomeDir, ComesFromTheUserDatabaseWithoutHome) {
  // The value is copied before unsetenv, which may invalidate the pointer getenv returned.
  const char* saved = std::getenv("HOME");
  std::string keep = saved ? saved : "";
  ::unsetenv("HOME");
  fs::path home = shell::homeDir();
  // HOME is restored right after the call. If HOME was unset at the start, it stays unset.
  if (saved) ::setenv("HOME", keep.c_str(), 1);
  EXPECT_FALSE(home.empty());
  EXPECT_TRUE(home.is_absolute());
  // Without HOME, the home folder must come from the user database as an absolute path, not a
  // fallback to /tmp.
  EXPECT_NE(home, fs::path("/tmp"));
}

}  // namespace

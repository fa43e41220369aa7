/*
 * Tests GrantStore, which keeps device grants in a JSON file. Each test gets its own folder under
 * the temporary directory, named after the process and the test. The file sits one folder below
 * that, so the store must create the folder itself. Most tests change grants in one store, let it
 * go out of scope, then open a second store on the same file to see what it kept. Others plant
 * damaged, oversized, unreadable or partly bad files and check loadError, saveError and the
 * set-aside copy left beside the file.
 */
#include "webhid/grant_store.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace webhid {
namespace {

class GrantStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id plus the test name keep parallel runs and separate tests apart. remove_all
    // first clears anything left by an earlier run that crashed.
    dir_ = std::filesystem::temp_directory_path() /
           ("webhid-grants-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    // The data folder is not created here, so the first successful grant also shows that the store
    // creates missing folders.
    file_ = dir_ / "data" / "hid-grants.json";
  }
  // Runs after every test, also one that failed, so no folder is left behind.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_, file_;
};

// kCable has no serial number and kDongle has one. In decimal, kCable's ids are 43172 and 20481,
// the numbers the JSON texts below write for it.
const GrantKey kCable{0xA8A4, 0x5001, "KORVELINE J7", ""};
const GrantKey kDongle{0xA8A5, 0x5002, "KORVELINE USB DONGLE", "SN123"};

TEST_F(GrantStoreTest, GrantSurvivesARestartAndCreatesTheFolder) {
  {
    GrantStore store(file_);
    EXPECT_FALSE(store.isGranted(kCable));
    EXPECT_TRUE(store.grant(kCable));
    EXPECT_TRUE(store.grant(kDongle));
    EXPECT_TRUE(store.grant(kCable));  // twice is once
  }
  // A second store on the same file sees both grants without a load error. The repeated grant of
  // kCable did not add a third entry.
  GrantStore again(file_);
  EXPECT_TRUE(again.loadError().empty());
  EXPECT_TRUE(again.isGranted(kCable));
  EXPECT_TRUE(again.isGranted(kDongle));
  EXPECT_EQ(again.grants().size(), 2u);
}

TEST_F(GrantStoreTest, KeyIsIdsNameAndSerial) {
  GrantStore store(file_);
  ASSERT_TRUE(store.grant(kDongle));
  // Changing one field at a time (serial, then name, then product id) each time gives a key that
  // is not granted.
  auto other = kDongle;
  other.serialNumber = "SN124";
  EXPECT_FALSE(store.isGranted(other));  // another unit of the same model
  other = kDongle;
  other.productName = "SOMETHING ELSE";
  EXPECT_FALSE(store.isGranted(other));
  other = kDongle;
  other.productId = 0x5003;
  EXPECT_FALSE(store.isGranted(other));
  // A key built afresh with equal fields matches, so keys are compared by value.
  EXPECT_TRUE(store.isGranted(GrantKey{0xA8A5, 0x5002, "KORVELINE USB DONGLE", "SN123"}));
}

TEST_F(GrantStoreTest, RevokePersists) {
  {
    GrantStore store(file_);
    ASSERT_TRUE(store.grant(kCable));
    ASSERT_TRUE(store.grant(kDongle));
    // Revoking one key leaves the other one in the file.
    ASSERT_TRUE(store.revoke(kCable));
  }
  GrantStore again(file_);
  EXPECT_FALSE(again.isGranted(kCable));
  EXPECT_TRUE(again.isGranted(kDongle));
}

TEST_F(GrantStoreTest, DamagedFileMeansNoGrantsAndIsReplaced) {
  std::filesystem::create_directories(file_.parent_path());
  // A truncated JSON document: the store must start empty and say why, and the next grant must
  // write a file that loads cleanly.
  std::ofstream(file_) << "{\"devices\": [ {\"vendorId\": 43172,";
  {
    GrantStore store(file_);
    EXPECT_FALSE(store.loadError().empty());
    EXPECT_TRUE(store.grants().empty());
    EXPECT_TRUE(store.grant(kCable));
  }
  GrantStore again(file_);
  EXPECT_TRUE(again.loadError().empty());
  EXPECT_TRUE(again.isGranted(kCable));
}

TEST_F(GrantStoreTest, BadEntriesAreSkippedGoodOnesKept) {
  std::filesystem::create_directories(file_.parent_path());
  // Three entries: vendorId given as a string, vendorId 70000 (above 65535), and one valid entry
  // that matches kCable. Only the last one must survive.
  std::ofstream(file_) << R"({"version": 1, "devices": [
      {"vendorId": "43172", "productId": 1},
      {"vendorId": 70000, "productId": 1},
      {"vendorId": 43172, "productId": 20481, "productName": "KORVELINE J7"}]})";
  GrantStore store(file_);
  EXPECT_EQ(store.grants().size(), 1u);
  EXPECT_TRUE(store.isGranted(kCable));
}

TEST_F(GrantStoreTest, UnwritableFileKeepsTheGrantForThisRun) {
  // A directory where the file should be makes the rename fail.
  std::filesystem::create_directories(file_);
  GrantStore store(file_);
  EXPECT_FALSE(store.grant(kCable));
  EXPECT_FALSE(store.saveError().empty());
  EXPECT_TRUE(store.isGranted(kCable));
}

// Files the store cannot use: each is named for its actual fault, set aside beside it (kept for
// the user, never overwritten) and the store starts empty and writes a fresh file.
TEST_F(GrantStoreTest, UnusableFilesAreSetAsideWithTheirFaultNamed) {
  struct Case {
    const char* what;
    std::string content;
    const char* fault;
  };
  // content is the bytes written and fault is the part of loadError that names the problem. The
  // too-large case is 300 KiB of spaces plus {}, which is over the 262144 bytes the message
  // quotes. The nested case opens 100000 brackets.
  const Case cases[] = {
      {"too large", std::string(300 * 1024, ' ') + "{}", "bytes, more than the 262144 bytes"},
      {"nested too deep", std::string(100000, '[') + std::string(100000, ']'), "nests brackets deeper than 16 levels"},
      {"not JSON", "{\"devices\": [ {\"vendorId\": 43172,", "is not valid JSON"},
      {"empty", "", "is empty"},
      {"not an object", "[1, 2]", "is not a JSON object"},
      {"no device list", R"({"version": 1, "devices": {}})", "has no \"devices\" list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty folder, so the set-aside copy is always .set-aside-1 and
    // never a later number.
    std::filesystem::remove_all(file_.parent_path());
    std::filesystem::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary) << c.content;
    GrantStore store(file_);
    EXPECT_NE(store.loadError().find(c.fault), std::string::npos) << store.loadError();
    EXPECT_NE(store.loadError().find("set aside as " + file_.string() + ".set-aside-1"), std::string::npos)
        << store.loadError();
    EXPECT_TRUE(store.grants().empty());
    std::ifstream aside(file_.string() + ".set-aside-1", std::ios::binary);
    // The set-aside copy must hold the original bytes unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.content);
    EXPECT_TRUE(store.grant(kCable));
    // A new store on the same path finds the fresh file that the grant wrote.
    EXPECT_TRUE(GrantStore(file_).isGranted(kCable));
  }
}

TEST_F(GrantStoreTest, AFileThatCannotBeReadIsNamedSoAndKept) {
  // Root ignores file permissions, so the unreadable case cannot be set up for it.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  std::filesystem::create_directories(file_.parent_path());
  std::ofstream(file_) << R"({"devices": [{"vendorId": 43172, "productId": 20481}]})";
  ::chmod(file_.c_str(), 0);
  GrantStore store(file_);
  EXPECT_NE(store.loadError().find("cannot be read: Permission denied"), std::string::npos) << store.loadError();
  // Even though its content was never read, the file is moved aside rather than left in place.
  EXPECT_FALSE(std::filesystem::exists(file_));
  EXPECT_TRUE(std::filesystem::exists(file_.string() + ".set-aside-1"));
}

TEST_F(GrantStoreTest, EachSkippedEntryIsNamed) {
  std::filesystem::create_directories(file_.parent_path());
  // Entry 1 is valid, entry 2 is a string, entry 3 has vendorId 70000 and entry 4 has productId
  // -1. Messages count entries from 1.
  std::ofstream(file_) << R"({"version": 1, "devices": [
      {"vendorId": 43172, "productId": 20481, "productName": "KORVELINE J7"},
      "a text",
      {"vendorId": 70000, "productId": 1},
      {"vendorId": 43172, "productId": -1}]})";
  GrantStore store(file_);
  EXPECT_TRUE(store.isGranted(kCable));
  const std::string error = store.loadError();
  EXPECT_NE(error.find("entry 2 of \"devices\" is not an object and was skipped"), std::string::npos) << error;
  EXPECT_NE(error.find("entry 3 of \"devices\" has no vendorId from 0 to 65535"), std::string::npos) << error;
  EXPECT_NE(error.find("entry 4 of \"devices\" has no productId from 0 to 65535"), std::string::npos) << error;
  // The valid first entry produces no message at all.
  EXPECT_EQ(error.find("entry 1"), std::string::npos) << error;
  // Skipping entries writes messages but does not set the file aside.
  EXPECT_TRUE(std::filesystem::exists(file_));  // a readable file is not set aside
}

}  // namespace
}  // namespace webhid

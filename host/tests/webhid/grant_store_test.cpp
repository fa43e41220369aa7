#include "webhid/grant_store.h"

#include <gtest/gtest.h>

#include <fstream>

namespace webhid {
namespace {

class GrantStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("webhid-grants-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    file_ = dir_ / "data" / "hid-grants.json";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_, file_;
};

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
  GrantStore again(file_);
  EXPECT_TRUE(again.loadError().empty());
  EXPECT_TRUE(again.isGranted(kCable));
  EXPECT_TRUE(again.isGranted(kDongle));
  EXPECT_EQ(again.grants().size(), 2u);
}

TEST_F(GrantStoreTest, KeyIsIdsNameAndSerial) {
  GrantStore store(file_);
  ASSERT_TRUE(store.grant(kDongle));
  auto other = kDongle;
  other.serialNumber = "SN124";
  EXPECT_FALSE(store.isGranted(other));  // another unit of the same model
  other = kDongle;
  other.productName = "SOMETHING ELSE";
  EXPECT_FALSE(store.isGranted(other));
  other = kDongle;
  other.productId = 0x5003;
  EXPECT_FALSE(store.isGranted(other));
  EXPECT_TRUE(store.isGranted(GrantKey{0xA8A5, 0x5002, "KORVELINE USB DONGLE", "SN123"}));
}

TEST_F(GrantStoreTest, RevokePersists) {
  {
    GrantStore store(file_);
    ASSERT_TRUE(store.grant(kCable));
    ASSERT_TRUE(store.grant(kDongle));
    ASSERT_TRUE(store.revoke(kCable));
  }
  GrantStore again(file_);
  EXPECT_FALSE(again.isGranted(kCable));
  EXPECT_TRUE(again.isGranted(kDongle));
}

TEST_F(GrantStoreTest, DamagedFileMeansNoGrantsAndIsReplaced) {
  std::filesystem::create_directories(file_.parent_path());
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

}  // namespace
}  // namespace webhid

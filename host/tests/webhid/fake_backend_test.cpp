/*
 * Tests the scripted fake HID backend and the parts of the hidraw backend that run without
 * hardware. A parameter table feeds FakeBackend::fromJson scripts it must refuse, and each refusal
 * must name its reason in the error text. Further tests drive timed unplug and plug steps through
 * startMonitoring, and check that a connection dies with its unplug and is not revived by a
 * replug. The last two check the path filter hidrawSysName and run a hidraw connection over a
 * socket pair, to tell a refused call apart from a device that has gone.
 */
#include "webhid/backend/fake_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "webhid/backend/hidraw_backend.h"

#include <sys/socket.h>
#include <unistd.h>

namespace webhid {
namespace {

using nlohmann::json;

// Report descriptor text shared by every scripted device in this file. device() puts it in the
// reportDescriptor field, and the BadHex case replaces it with a truncated string.
const char* kConfig = "06 01 FF 09 10 A1 01 85 F0 15 00 26 FF 00 75 08 95 3F 09 01 81 02 09 01 91 02 C0";

// Builds one valid device entry at path fake:a and lets extra override or add keys, so each bad
// script differs from a good one in a single field. For example, device({{"vendorId", 70000}})
// keeps the path and descriptor and changes only vendorId.
json device(json extra = json::object()) {
  json d = {{"path", "fake:a"}, {"vendorId", 43172}, {"productId", 1}, {"reportDescriptor", kConfig}};
  for (auto& [k, v] : extra.items()) d[k] = v;
  return d;
}

// One refused script. name becomes the test's suffix, and messagePart must appear somewhere in the
// error that fromJson writes.
struct BadScript {
  const char* name;
  json script;
  const char* messagePart;
};

class FakeScriptRejects : public ::testing::TestWithParam<BadScript> {};

TEST_P(FakeScriptRejects, WithAReason) {
  std::string error;
  EXPECT_FALSE(FakeBackend::fromJson(GetParam().script, error));
  // Only a substring is checked, so the wording around the quoted key or phrase may change. The
  // full error is streamed so a failure shows it.
  EXPECT_NE(error.find(GetParam().messagePart), std::string::npos) << error;
}

// The cases are: no devices list, a device without path, the same path twice, vendorId 70000
// (above 65535), a descriptor whose last byte is half written, a feature report keyed 300 (more
// than one byte can hold), and a step naming fake:b, which no device declares.
INSTANTIATE_TEST_SUITE_P(
    Table, FakeScriptRejects,
    ::testing::Values(
        BadScript{"NoDevices", json::object(), "\"devices\""},
        BadScript{"NoPath", {{"devices", {{{"vendorId", 1}}}}}, "\"path\""},
        BadScript{"DuplicatePath", {{"devices", {device(), device()}}}, "appears twice"},
        BadScript{"VendorOutOfRange", {{"devices", {device({{"vendorId", 70000}})}}}, "\"vendorId\""},
        BadScript{"BadHex", {{"devices", {device({{"reportDescriptor", "06 0"}})}}}, "not valid hex"},
        BadScript{"BadFeatureId", {{"devices", {device({{"featureReports", {{"300", "01"}}}})}}}, "feature report"},
        BadScript{"StepForUnknownDevice",
                  {{"devices", {device()}}, {"steps", {{{"afterMs", 1}, {"unplug", "fake:b"}}}}},
                  "unknown device"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FakeBackend, TimedStepsUnplugAndReplugInOrder) {
  std::string error;
  auto fake = FakeBackend::fromJson(
      {{"devices", {device()}},
       {"steps", {{{"afterMs", 10}, {"unplug", "fake:a"}}, {{"afterMs", 20}, {"plug", "fake:a"}}}}},
      error);
  ASSERT_TRUE(fake) << error;
  std::mutex m;
  std::condition_variable cv;
  std::vector<HotplugEvent> seen;
  // The callback may run on a thread of the backend's own, so seen is only touched under m, and
  // the waiter is woken after each push.
  fake->startMonitoring([&](HotplugEvent e) {
    std::lock_guard lock(m);
    seen.push_back(e);
    cv.notify_all();
  });
  std::unique_lock lock(m);
  // The steps fire at 10 and 20 ms, but the wait allows 20 s so a slow machine does not fail it.
  // The predicate is checked again under the lock after each wake-up.
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[0].kind, HotplugEvent::Kind::Removed);
  EXPECT_EQ(seen[1].kind, HotplugEvent::Kind::Added);
  EXPECT_EQ(seen[1].path, "fake:a");
  lock.unlock();
  // The lock is released first so the callback is never blocked. After the replug step, the one
  // scripted device is listed again.
  EXPECT_EQ(fake->enumerate().size(), 1u);
}

TEST(FakeBackend, AConnectionEndsWithItsUnplugAndAReplugNeedsANewOne) {
  std::string error;
  // An answer with echo set makes the fake send each written report back as input, report id
  // included.
  auto fake = FakeBackend::fromJson({{"devices", {device({{"answers", {{{"echo", true}}}}})}}}, error);
  ASSERT_TRUE(fake) << error;
  auto first = fake->open("fake:a");
  ASSERT_TRUE(first.connection);
  std::vector<std::uint8_t> report = {0xF0, 1, 2, 3};
  ASSERT_TRUE(first.connection->write(report).ok());
  std::vector<std::uint8_t> buffer(64);
  ASSERT_EQ(first.connection->read(buffer, 1000), 4);  // echoed with its report id
  EXPECT_EQ(buffer[0], 0xF0);
  EXPECT_EQ(first.connection->read(buffer, 10), 0);   // time-out, nothing more

  // Unplugging ends the open connection. Reads return -1 rather than the 0 of a time-out, writes
  // fail, and the path neither opens nor enumerates until it is plugged again.
  ASSERT_TRUE(fake->unplug("fake:a").ok());
  EXPECT_EQ(first.connection->read(buffer, 1000), -1);
  EXPECT_FALSE(first.connection->write(report).ok());
  EXPECT_FALSE(fake->open("fake:a").connection);
  EXPECT_TRUE(fake->enumerate().empty());

  ASSERT_TRUE(fake->plug("fake:a").ok());
  EXPECT_EQ(first.connection->read(buffer, 10), -1);  // the old connection stays dead
  // Only a fresh open after the replug gets a working connection.
  EXPECT_TRUE(fake->open("fake:a").connection);
}

// Per these cases, hidrawSysName returns the last component only for /dev/hidraw plus a number. A
// bare prefix, a path that climbs out with .., another device node and a relative name all give an
// empty string.
TEST(HidrawBackend, OnlyHidrawNodesNameASysfsEntry) {
  EXPECT_EQ(hidrawSysName("/dev/hidraw0"), "hidraw0");
  EXPECT_EQ(hidrawSysName("/dev/hidraw17"), "hidraw17");
  EXPECT_EQ(hidrawSysName("/dev/hidraw"), "");
  EXPECT_EQ(hidrawSysName("/dev/hidraw1/../../etc"), "");
  EXPECT_EQ(hidrawSysName("/dev/sda"), "");
  EXPECT_EQ(hidrawSysName("hidraw1"), "");
}

TEST(HidrawBackend, ListsWatchesAndStopsWithoutDevicesPresent) {
  // Build machines have no hidraw nodes; the backend must still come up and go down cleanly.
  HidrawBackend backend;
  backend.startMonitoring([](HotplugEvent) {});
  // On a machine that does have devices, each one listed must still carry a hidraw path.
  for (const auto& info : backend.enumerate()) EXPECT_FALSE(hidrawSysName(info.path).empty()) << info.path;
  // reportDescriptor gives nothing both for a node that does not exist and for a path outside
  // /dev/hidraw.
  EXPECT_FALSE(backend.reportDescriptor("/dev/hidraw999999"));
  EXPECT_FALSE(backend.reportDescriptor("/etc/passwd"));
  auto missing = backend.open("/dev/hidraw999999");
  EXPECT_FALSE(missing.connection);
  // A missing node must be reported as NotFound specifically, not just as some failure.
  EXPECT_EQ(missing.failure, OpenFailure::NotFound);
  EXPECT_FALSE(backend.open("/etc/passwd").connection);
  backend.stopMonitoring();
}

TEST(HidrawConnection, ReadsWritesAndSeesTheOtherEndGo) {
  // A datagram socket pair keeps report boundaries, as a hidraw node does.
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  // hidrawConnectionOnFd wraps a raw descriptor. fds[0] stands for an opened node and fds[1] plays
  // the device side.
  auto connection = hidrawConnectionOnFd(fds[0]);
  std::vector<std::uint8_t> buffer(65);
  EXPECT_EQ(connection->read(buffer, 10), 0);  // time-out

  const std::uint8_t report[] = {0xF0, 0x01, 0x02};
  ASSERT_EQ(::write(fds[1], report, sizeof report), 3);
  ASSERT_EQ(connection->read(buffer, 1000), 3);
  EXPECT_EQ(buffer[0], 0xF0);

  // The report goes out as given: the peer receives exactly the three bytes.
  ASSERT_TRUE(connection->write(report).ok());
  std::uint8_t got[8];
  EXPECT_EQ(::read(fds[1], got, sizeof got), 3);

  // Refusals of a node that is still there are no removal.
  Status failure;
  EXPECT_EQ(connection->getFeatureReport(buffer, failure), -1);  // not a hidraw node
  EXPECT_FALSE(failure.ok());
  EXPECT_FALSE(failure.gone);
  // A write of 1 << 24 bytes (16 MiB) is refused while the peer is still there, so gone must stay
  // false.
  const Status tooLarge = connection->write(std::vector<std::uint8_t>(1 << 24));
  EXPECT_FALSE(tooLarge.ok());
  EXPECT_FALSE(tooLarge.gone) << tooLarge.error;

  // Once the other end is gone, so is the device, whatever the error number says.
  ::close(fds[1]);
  EXPECT_EQ(connection->read(buffer, 1000), -1);  // unplugged
  const Status written = connection->write(report);
  EXPECT_FALSE(written.ok());
  // Once the peer has closed, both writes and feature sends come back with gone set.
  EXPECT_TRUE(written.gone) << written.error;
  EXPECT_TRUE(connection->sendFeatureReport(report).gone);
}

}  // namespace
}  // namespace webhid

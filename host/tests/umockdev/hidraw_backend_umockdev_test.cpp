// The hidraw backend and the HID service in-process against the emulated J7 of j7_testbed.py:
// hidapi's enumeration over the emulated udev and sysfs, open() of the node, one report per
// read, and the udev monitor's plug and unplug. Runs under umockdev's preload (see CMakeLists).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "../webhid/test_loop.h"
#include "webhid/backend/hidraw_backend.h"
#include "webhid/bytes_text.h"
#include "webhid/grant_store.h"
#include "webhid/hid_service.h"

namespace webhid {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// The testbed process: commands on its stdin, events on its stdout, one JSON object a line.
class Testbed {
 public:
  Testbed() {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::execlp("umockdev-wrapper", "umockdev-wrapper", "/usr/bin/python3", J7_TESTBED_SCRIPT, nullptr);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    toBed_ = ::fdopen(in[1], "w");
    fromBed_ = out[0];
    reader_ = std::thread([this] { readLoop(); });
    const json ready = next("ready");
    dir_ = ready.value("dir", "");
    // The preload reads the testbed's place at each call: from here on this process sees it.
    if (!dir_.empty()) ::setenv("UMOCKDEV_DIR", dir_.c_str(), 1);
  }

  ~Testbed() {
    if (toBed_) {
      send({{"cmd", "quit"}});
      std::fclose(toBed_);
    }
    if (reader_.joinable()) reader_.join();
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    ::unsetenv("UMOCKDEV_DIR");
  }

  bool ready() const { return !dir_.empty(); }

  void send(const json& command) {
    std::fputs((command.dump() + "\n").c_str(), toBed_);
    std::fflush(toBed_);
  }

  // The next event of this kind (others stay queued); null after the time-out.
  json next(const std::string& event, std::chrono::milliseconds timeout = 20s) {
    std::unique_lock lock(mutex_);
    json found;
    changed_.wait_for(lock, timeout, [&] {
      for (auto it = events_.begin(); it != events_.end(); ++it) {
        if ((*it)["event"] == event) {
          found = *it;
          events_.erase(it);
          return true;
        }
      }
      return done_;
    });
    return found;
  }

  json plugCable(const std::string& port = "1-1", const std::string& id = "cable") {
    send({{"cmd", "plug"}, {"id", id}, {"vendorId", 0xA8A4}, {"productId", 0x4001},
          {"product", "KORVELINE J7"}, {"port", port}});
    return next("plugged")["nodes"];
  }

 private:
  void readLoop() {
    std::string pending;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fromBed_, buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        json message = json::parse(pending.substr(0, nl), nullptr, false);
        pending.erase(0, nl + 1);
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(message));
        changed_.notify_all();
      }
    }
    std::lock_guard lock(mutex_);
    done_ = true;
    changed_.notify_all();
  }

  pid_t pid_ = -1;
  FILE* toBed_ = nullptr;
  int fromBed_ = -1;
  std::string dir_;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<json> events_;
  bool done_ = false;
};

std::vector<std::uint8_t> frame(std::uint8_t reportId, std::size_t dataBytes, std::uint8_t first) {
  std::vector<std::uint8_t> bytes(dataBytes + 1, 0);
  bytes[0] = reportId;
  for (std::size_t i = 1; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(first + i - 1);
  return bytes;
}

std::string hexOf(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  char b[4];
  for (auto v : bytes) {
    std::snprintf(b, sizeof b, out.empty() ? "%02x" : " %02x", v);
    out += b;
  }
  return out;
}

class HidrawUnderUmockdev : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bed_.ready()) << "the umockdev testbed did not start"; }

  // Plugs the cable in and opens its configuration node through the backend; null on failure.
  std::unique_ptr<HidConnection> openCableConfig(HidrawBackend& backend) {
    cableNodes_ = bed_.plugCable();
    auto opened = backend.open(cableNodes_["config"]);
    EXPECT_TRUE(opened.connection) << opened.error;
    return std::move(opened.connection);
  }

  Testbed bed_;
  json cableNodes_;
};

TEST_F(HidrawUnderUmockdev, ListsBothInterfacesUnderOnePhysicalDevice) {
  const json cable = bed_.plugCable("1-1");
  const json other = bed_.plugCable("1-2", "second");
  HidrawBackend backend;
  const auto devices = backend.enumerate();
  ASSERT_EQ(devices.size(), 4u);
  std::map<std::string, HidDeviceInfo> byPath;
  for (const auto& d : devices) byPath[d.path] = d;
  const auto& config = byPath.at(cable["config"]);
  const auto& update = byPath.at(cable["update"]);
  EXPECT_EQ(config.vendorId, 0xA8A4);
  EXPECT_EQ(config.productId, 0x4001);
  EXPECT_EQ(config.productName, "KORVELINE J7");
  EXPECT_EQ(config.interfaceNumber, 0);
  EXPECT_EQ(update.interfaceNumber, 1);
  EXPECT_EQ(config.usages, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0xFF01, 0x10}}));
  EXPECT_EQ(update.usages, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0xFFAB, 0x01}}));
  EXPECT_EQ(config.physicalId, update.physicalId);
  EXPECT_NE(config.physicalId, byPath.at(other["config"]).physicalId);
  EXPECT_EQ(byPath.at(other["config"]).physicalId, byPath.at(other["update"]).physicalId);
  // The report descriptor comes from sysfs, byte for byte.
  const auto descriptor = backend.reportDescriptor(cable["config"]);
  ASSERT_TRUE(descriptor);
  EXPECT_EQ(hexOf(*descriptor), "06 01 ff 09 10 a1 01 85 f0 15 00 26 ff 00 75 08 95 3f 09 01 81 02 09 01 91 02 c0");
}

TEST_F(HidrawUnderUmockdev, WritesWholeReportsAndReadsOneReportPerRead) {
  HidrawBackend backend;
  const auto opened = openCableConfig(backend);
  ASSERT_TRUE(opened);
  auto& connection = *opened;
  const json& nodes = cableNodes_;

  const auto command = frame(0xF0, 63, 0x01);
  ASSERT_TRUE(connection.write(command).ok());
  const json written = bed_.next("output");
  EXPECT_EQ(written["node"], nodes["config"]);
  EXPECT_EQ(written["data"], hexOf(command));

  // Three answers queued at once still come out one per read, in order.
  const std::vector<std::vector<std::uint8_t>> answers = {frame(0xF0, 63, 0x10), frame(0xF0, 63, 0x20), frame(0xF0, 63, 0x30)};
  for (const auto& a : answers) bed_.send({{"cmd", "input"}, {"node", nodes["config"]}, {"data", hexOf(a)}});
  for (const auto& a : answers) {
    std::vector<std::uint8_t> buffer(256);
    int n = 0;
    for (int tries = 0; tries < 50 && n == 0; ++tries) n = connection.read(buffer, 100);
    ASSERT_EQ(n, 64);
    buffer.resize(64);
    EXPECT_EQ(hexOf(buffer), hexOf(a));
  }
  std::vector<std::uint8_t> buffer(256);
  EXPECT_EQ(connection.read(buffer, 100), 0) << "nothing more was sent";

  // An unplug ends the connection: the next read reports the device gone.
  bed_.send({{"cmd", "unplug"}, {"id", "cable"}});
  ASSERT_FALSE(bed_.next("unplugged").is_null());
  int n = 0;
  for (int tries = 0; tries < 50 && n == 0; ++tries) n = connection.read(buffer, 100);
  EXPECT_EQ(n, -1);
}

// A mouse that dies without a word to udev: its node hangs up while udev and sysfs still list
// it. Reads and writes then fail as for a device that is gone, and say so.
TEST_F(HidrawUnderUmockdev, ANodeThatHangsUpFailsReadsAndWritesAsGone) {
  HidrawBackend backend;
  const auto opened = openCableConfig(backend);
  ASSERT_TRUE(opened);
  auto& connection = *opened;
  bed_.send({{"cmd", "hangup"}, {"id", "cable"}});
  ASSERT_FALSE(bed_.next("hung-up").is_null());

  std::vector<std::uint8_t> buffer(256);
  EXPECT_EQ(connection.read(buffer, 1000), -1);
  const Status written = connection.write(frame(0xF0, 63, 0x01));
  EXPECT_FALSE(written.ok());
  EXPECT_TRUE(written.gone) << written.error;
  Status feature;
  buffer[0] = 0xF0;
  EXPECT_EQ(connection.getFeatureReport(buffer, feature), -1);
  EXPECT_TRUE(feature.gone) << feature.error;
  EXPECT_TRUE(connection.sendFeatureReport(frame(0xF0, 8, 0x01)).gone);
  // Only the node knows: the listing still has both interfaces.
  EXPECT_EQ(backend.enumerate().size(), 2u);
}

TEST_F(HidrawUnderUmockdev, TheMonitorHearsPlugAndUnplugOfBothNodes) {
  HidrawBackend backend;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<HotplugEvent> events;
  backend.startMonitoring([&](HotplugEvent e) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(e));
    changed.notify_all();
  });
  auto waitForCount = [&](std::size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 20s, [&] { return events.size() >= n; });
  };
  const json nodes = bed_.plugCable();
  ASSERT_TRUE(waitForCount(2));
  bed_.send({{"cmd", "unplug"}, {"id", "cable"}});
  ASSERT_TRUE(waitForCount(4));
  ASSERT_FALSE(bed_.next("unplugged").is_null());
  backend.stopMonitoring();
  const std::set<std::string> paths = {nodes["config"], nodes["update"]};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(events[i].kind, i < 2 ? HotplugEvent::Kind::Added : HotplugEvent::Kind::Removed) << i;
    EXPECT_TRUE(paths.count(events[i].path)) << events[i].path;
  }
  // Gone from the listing too, and a replug takes the lowest free node names again.
  EXPECT_TRUE(backend.enumerate().empty());
  EXPECT_EQ(bed_.plugCable(), nodes);
}

// The HID service over the real backend, driven as the page drives it: one poll always
// outstanding, its events collected in order.
class PageOfService {
 public:
  PageOfService() {
    std::filesystem::remove_all(dir_);
    ServiceHooks hooks;
    hooks.runOnMainThread = [this](std::function<void()> fn) { loop.post(std::move(fn)); };
    hooks.runInBackground = [this](std::function<void()> fn) { loop.background(std::move(fn)); };
    hooks.chooseFromList = [this](shell::ListChooserTexts, std::vector<std::string> items,
                                  std::function<void(std::optional<std::size_t>)> done) {
      offered = items;
      loop.post([done] { done(0); });
    };
    hooks.log = [](const std::string&) {};
    service_ = HidService::create(std::make_shared<HidrawBackend>(),
                                  std::make_unique<GrantStore>(dir_ / "grants.json"), hooks, {});
    service_->start();
    document_ = call({{"op", "hello"}}).value["document"];
    poll();
  }

  ~PageOfService() {
    service_->shutdown();
    loop.joinBackground();
    loop.settle();
    std::filesystem::remove_all(dir_);
  }

  test::Outcome call(json body) {
    if (!body.contains("document") && body["op"] != "hello") body["document"] = document_;
    auto out = std::make_shared<test::Outcome>();
    service_->handleMessage(body, Responder{[out](json v) { out->settled = out->ok = true; out->value = std::move(v); },
                                            [out](std::string e) { out->settled = true; out->error = std::move(e); }});
    EXPECT_TRUE(loop.runUntil([&] { return out->settled; }));
    return *out;
  }

  // Grants the cable through the chooser and opens its configuration interface; its device id.
  std::uint64_t openConfig() {
    const auto granted = call({{"op", "requestDevice"}, {"filters", json::array({{{"usagePage", 0xFF01}, {"usage", 0x10}}})}});
    EXPECT_TRUE(granted.ok) << granted.error;
    std::uint64_t config = 0;
    for (const auto& d : call({{"op", "getDevices"}}).value) {
      if (d["collections"][0]["usagePage"] == 0xFF01) config = d["deviceId"];
    }
    EXPECT_NE(config, 0u);
    const auto opened = call({{"op", "open"}, {"deviceId", config}});
    EXPECT_TRUE(opened.ok) << opened.error;
    return config;
  }

  bool waitForEvents(std::size_t n) {
    return loop.runUntil([&] { return events.size() >= n; });
  }

  test::TestLoop loop;
  std::vector<json> events;
  std::vector<std::string> offered;

 private:
  void poll() {
    service_->handleMessage({{"op", "poll"}, {"document", document_}},
                            Responder{[this](json batch) {
                                        for (auto& e : batch) events.push_back(e);
                                        loop.post([this] { poll(); });
                                      },
                                      [](std::string) {}});
  }

  const std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("hidraw-umockdev-" + std::to_string(::getpid()));
  std::shared_ptr<HidService> service_;
  json document_;
};

// The chooser's grant covers both interfaces, a report goes out whole and its answer comes back
// as one event, and an unplug and a replug reach the page as disconnect and connect.
TEST_F(HidrawUnderUmockdev, TheServiceGrantsOpensExchangesAndHearsPlugs) {
  const json nodes = bed_.plugCable();
  PageOfService page;
  const auto config = page.openConfig();
  EXPECT_EQ(page.offered, (std::vector<std::string>{"KORVELINE J7 (a8a4:4001)"}));
  EXPECT_EQ(page.call({{"op", "getDevices"}}).value.size(), 2u);

  std::vector<std::uint8_t> command(63, 0);
  command[0] = 0x01;
  ASSERT_TRUE(page.call({{"op", "sendReport"}, {"deviceId", config}, {"reportId", 0xF0}, {"data", base64Encode(command)}}).ok);
  const json written = bed_.next("output");
  EXPECT_EQ(written["node"], nodes["config"]);
  EXPECT_EQ(written["data"], "f0 " + hexOf(command));
  const auto answer = frame(0xF0, 63, 0x40);
  bed_.send({{"cmd", "input"}, {"node", nodes["config"]}, {"data", hexOf(answer)}});
  ASSERT_TRUE(page.waitForEvents(1));
  auto& events = page.events;
  EXPECT_EQ(events[0]["type"], "inputreport");
  EXPECT_EQ(events[0]["deviceId"], config);
  EXPECT_EQ(events[0]["reportId"], 0xF0);
  EXPECT_EQ(base64Decode(events[0]["data"].get<std::string>()), std::vector<std::uint8_t>(answer.begin() + 1, answer.end()));

  bed_.send({{"cmd", "unplug"}, {"id", "cable"}});
  ASSERT_TRUE(page.waitForEvents(3));
  EXPECT_EQ(events[1]["type"], "disconnect");
  EXPECT_EQ(events[2]["type"], "disconnect");
  bed_.plugCable();
  ASSERT_TRUE(page.waitForEvents(5));
  EXPECT_EQ(events[3]["type"], "connect");
  EXPECT_EQ(events[4]["type"], "connect");
  EXPECT_EQ(events[3]["device"]["productName"], "KORVELINE J7");
  EXPECT_EQ(page.call({{"op", "getDevices"}}).value.size(), 2u);
}

// A node that hangs up with no remove event: the open interface is closed and the page hears
// its disconnect at once. The remove events that come late announce only the interface nobody
// had open, and a replug is a new device.
TEST_F(HidrawUnderUmockdev, TheServiceClosesANodeThatHangsUpAndTellsThePageOnce) {
  bed_.plugCable();
  PageOfService page;
  const auto config = page.openConfig();
  bed_.send({{"cmd", "hangup"}, {"id", "cable"}});
  ASSERT_FALSE(bed_.next("hung-up").is_null());
  ASSERT_TRUE(page.waitForEvents(1));
  auto& events = page.events;
  EXPECT_EQ(events[0]["type"], "disconnect");
  EXPECT_EQ(events[0]["device"]["deviceId"], config);
  const auto write = page.call({{"op", "sendReport"}, {"deviceId", config}, {"reportId", 0xF0}, {"data", base64Encode(std::vector<std::uint8_t>(63))}});
  EXPECT_NE(write.error.find("NotFoundError"), std::string::npos) << write.error;
  EXPECT_EQ(page.call({{"op", "getDevices"}}).value.size(), 1u);

  bed_.send({{"cmd", "unplug"}, {"id", "cable"}});
  ASSERT_FALSE(bed_.next("unplugged").is_null());
  ASSERT_TRUE(page.waitForEvents(2));
  page.loop.settle();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]["type"], "disconnect");
  EXPECT_NE(events[1]["device"]["deviceId"], config);

  bed_.plugCable();
  ASSERT_TRUE(page.waitForEvents(4));
  EXPECT_EQ(events[2]["type"], "connect");
  EXPECT_EQ(events[3]["type"], "connect");
  EXPECT_EQ(page.call({{"op", "getDevices"}}).value.size(), 2u);
}

}  // namespace
}  // namespace webhid

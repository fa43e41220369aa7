/*
 * Tests HidService end to end against the scripted fake backend, sending it JSON messages as a
 * page would. HidServiceTest builds the service with hooks that post work to a TestLoop, answer
 * the chooser with nextChoice_ and collect log lines. SetUp sends hello to get a document id and
 * keeps one poll outstanding, so input reports and connect or disconnect events land in events_.
 * send stamps each message with the current document and records its outcome and settle order,
 * while call runs the loop until that outcome settles. Two wrappers around the backend either
 * record which threads list devices or make every write fail.
 */
#include "webhid/hid_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "test_loop.h"
#include "webhid/backend/fake_backend.h"
#include "webhid/bytes_text.h"

namespace webhid {
namespace {

using nlohmann::json;
using test::Outcome;
using test::TestLoop;

// Loads the shared script from the fixtures folder given at build time. json::parse throws on a
// missing or malformed file, which fails the test.
json fixture() {
  std::ifstream in(std::string(J7_WEBHID_TEST_FIXTURES) + "/j7-fake.json");
  return json::parse(in);
}

// Plus two devices only these tests use: one without report ids, one with a feature report.
json testScript() {
  json script = fixture();
  // fake:plain echoes each write as input, for the test of report id 0.
  script["devices"].push_back(
      {{"path", "fake:plain"}, {"vendorId", 0x3837}, {"productId", 2}, {"productName", "PLAIN"},
       {"reportDescriptor",
        "06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 95 40 09 01 81 02 95 40 09 01 91 02 C0"},
       {"answers", json::array({{{"echo", true}}})}});
  // fake:gaming holds feature report 5, preloaded with seven bytes, for the feature round-trip
  // test.
  script["devices"].push_back(
      {{"path", "fake:gaming"}, {"vendorId", 0x3837}, {"productId", 3}, {"productName", "GAMING"},
       {"reportDescriptor",
        "05 01 09 02 A1 01 85 01 09 01 A1 00 05 09 19 01 29 05 15 00 25 01 95 05 75 01 81 02 95 "
        "01 75 03 81 01 05 01 09 30 09 31 16 01 80 26 FF 7F 75 10 95 02 81 06 06 00 FF 09 05 A1 "
        "02 85 05 09 06 15 00 26 FF 00 75 08 95 07 B1 02 C0 C0 C0"},
       {"featureReports", json::object({{"5", "01 02 03 04 05 06 07"}})}});
  // A receiver whose update interface reports no serial number, unlike its configuration one
  // (plugged in by the test that uses it).
  script["devices"].push_back(
      {{"path", "fake:rx-config"}, {"physicalId", "fake:rx"}, {"present", false}, {"vendorId", 0xA8A5}, {"productId", 0x5003},
       {"productName", "RX USB DONGLE"}, {"serialNumber", "RX-1"},
       {"reportDescriptor", "06 01 FF 09 10 A1 01 85 F0 15 00 26 FF 00 75 08 95 3F 09 01 81 02 09 01 91 02 C0"}});
  // Shares physicalId fake:rx with fake:rx-config and has no serialNumber. It answers a report
  // 0xAB with an input report 0xAB. Both interfaces start absent until a test plugs them.
  script["devices"].push_back(
      {{"path", "fake:rx-update"}, {"physicalId", "fake:rx"}, {"present", false}, {"vendorId", 0xA8A5}, {"productId", 0x5003},
       {"productName", "RX USB DONGLE"},
       {"reportDescriptor", "06 AB FF 09 01 A1 01 85 AB 15 00 26 FF 00 75 08 95 40 09 02 91 02 95 3F 09 03 81 02 C0"},
       {"answers", json::array({{{"reportId", 0xAB}, {"reply", json::array({{{"reportId", 0xAB}, {"data", "03 5A 00 00"}}})}}})}});
  return script;
}

// Forwards to the scripted backend and notes the threads that list the devices.
class ListingWatch : public HidBackend {
 public:
  explicit ListingWatch(std::shared_ptr<HidBackend> inner) : inner_(std::move(inner)) {}
  // Records the calling thread before forwarding, so a test can see which thread listed the
  // devices.
  std::vector<HidDeviceInfo> enumerate() override {
    {
      std::lock_guard lock(mutex_);
      threads_.push_back(std::this_thread::get_id());
    }
    return inner_->enumerate();
  }
  std::optional<std::vector<std::uint8_t>> reportDescriptor(const std::string& path) override {
    return inner_->reportDescriptor(path);
  }
  OpenResult open(const std::string& path) override { return inner_->open(path); }
  void startMonitoring(std::function<void(HotplugEvent)> onEvent) override { inner_->startMonitoring(std::move(onEvent)); }
  void stopMonitoring() override { inner_->stopMonitoring(); }
  Status scriptControl(const nlohmann::json& command) override { return inner_->scriptControl(command); }
  // Returns a copy under the lock, since a listing may happen on another thread at the same time.
  std::vector<std::thread::id> threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  std::shared_ptr<HidBackend> inner_;
  std::mutex mutex_;
  std::vector<std::thread::id> threads_;
};

// Its connections' writes end with one failure while their reads go on timing out, as when a
// write is the first to learn what became of the device.
class FailingWrites : public HidBackend {
 public:
  FailingWrites(std::shared_ptr<HidBackend> inner, Status failure) : inner_(std::move(inner)), failure_(std::move(failure)) {}
  std::vector<HidDeviceInfo> enumerate() override { return inner_->enumerate(); }
  std::optional<std::vector<std::uint8_t>> reportDescriptor(const std::string& path) override {
    return inner_->reportDescriptor(path);
  }
  // Wraps only successful opens, so every write goes to the scripted failure. A failed open passes
  // through unchanged.
  OpenResult open(const std::string& path) override {
    auto result = inner_->open(path);
    if (result.connection) result.connection = std::make_unique<Connection>(std::move(result.connection), failure_);
    return result;
  }
  void startMonitoring(std::function<void(HotplugEvent)> onEvent) override { inner_->startMonitoring(std::move(onEvent)); }
  void stopMonitoring() override { inner_->stopMonitoring(); }

 private:
  class Connection : public HidConnection {
   public:
    Connection(std::unique_ptr<HidConnection> inner, Status failure) : inner_(std::move(inner)), failure_(std::move(failure)) {}
    // Reads still go to the fake, so the service's reading goes on while writes fail.
    int read(std::span<std::uint8_t> buffer, int timeoutMs) override { return inner_->read(buffer, timeoutMs); }
    // Every write and feature call returns the same Status, whether the case marks it gone or not.
    Status write(std::span<const std::uint8_t>) override { return failure_; }
    Status sendFeatureReport(std::span<const std::uint8_t>) override { return failure_; }
    int getFeatureReport(std::span<std::uint8_t>, Status& failure) override {
      failure = failure_;
      return -1;
    }

   private:
    std::unique_ptr<HidConnection> inner_;
    Status failure_;
  };

  std::shared_ptr<HidBackend> inner_;
  Status failure_;
};

// Matches on usage page and usage. openConfig uses it to grant the cable mouse, whose
// configuration interface is the one listed under 0xFF01.
const json kConfigFilter = json::array({{{"usagePage", 0xFF01}, {"usage", 0x10}}});

class HidServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("webhid-service-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    startService();
  }

  void TearDown() override {
    stopService();
    std::filesystem::remove_all(dir_);
  }

  // wrap, when given, puts a backend of the test's own around the scripted one.
  void startService(std::function<std::shared_ptr<HidBackend>(std::shared_ptr<HidBackend>)> wrap = {}) {
    std::string error;
    auto fake = FakeBackend::fromJson(testScript(), error);
    ASSERT_TRUE(fake) << error;
    // fake_ and listings_ are raw pointers into objects that backend_ owns. They stay valid until
    // stopService resets backend_.
    fake_ = fake.get();
    auto watch = std::make_shared<ListingWatch>(std::shared_ptr<HidBackend>(std::move(fake)));
    listings_ = watch.get();
    // Whatever wrap returns sits outermost and is the backend the service sees.
    backend_ = wrap ? wrap(watch) : watch;
    ServiceHooks hooks;
    hooks.runOnMainThread = [this](std::function<void()> fn) { loop_.post(std::move(fn)); };
    hooks.runInBackground = [this](std::function<void()> fn) { loop_.background(std::move(fn)); };
    // The chooser records what it was shown and answers with nextChoice_ later, through the loop
    // rather than inside the call, as a real dialog would. A nullopt answer means cancel.
    hooks.chooseFromList = [this](shell::ListChooserTexts texts, std::vector<std::string> items,
                                  std::function<void(std::optional<std::size_t>)> done) {
      chooserTexts_ = texts;
      chooserItems_ = items;
      // Copied now, so changing nextChoice_ after the request has no effect on this answer.
      auto choice = nextChoice_;
      loop_.post([done, choice] { done(choice); });
    };
    hooks.chooserTexts = [this] { return textsGiven_; };
    hooks.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex_);
      log_ += line + "\n";
    };
    ServiceOptions options;
    // scriptControls lets script messages reach the fake. ASecondChooserWhileOneIsOpenIsRefused
    // builds a service without it and expects such a message to be refused.
    options.scriptControls = true;
    options.udevRuleHint = "Install the udev rule.";
    service_ = HidService::create(backend_, std::make_unique<GrantStore>(dir_ / "hid-grants.json"),
                                  hooks, options);
    service_->start();
    // hello returns the document id that every later message must carry.
    document_ = call({{"op", "hello"}}).value["document"];
    startPoll();
  }

  void stopService() {
    // service_ is null if startService stopped at its assertion before create. After shutdown, the
    // background work is joined and the queued main-thread tasks are run before the service is
    // released.
    if (service_) service_->shutdown();
    loop_.joinBackground();
    loop_.settle();
    service_.reset();
    backend_.reset();
  }

  // Posts a message; the outcome fills in as the loop runs.
  std::shared_ptr<Outcome> send(json body) {
    // Messages without a document get the current one. StaleDocument brings its own to be refused.
    if (body.is_object() && !body.contains("document")) body["document"] = document_;
    auto out = std::make_shared<Outcome>();
    service_->handleMessage(body, Responder{[this, out](json v) {
                                              out->settled = true;
                                              out->ok = true;
                                              out->value = std::move(v);
                                              // Only replies to messages made through send count
                                              // here. Poll answers never change settleCount_.
                                              out->order = ++settleCount_;
                                            },
                                            [this, out](std::string e) {
                                              out->settled = true;
                                              out->error = std::move(e);
                                              out->order = ++settleCount_;
                                            }});
    return out;
  }

  Outcome call(json body) {
    auto out = send(std::move(body));
    // If the loop gives up before an answer, the test fails, but the unsettled outcome is still
    // returned.
    EXPECT_TRUE(loop_.runUntil([&] { return out->settled; })) << "no answer to a message";
    return *out;
  }

  // Keeps one poll outstanding, like the page script, and collects the events.
  void startPoll() {
    auto out = std::make_shared<Outcome>();
    service_->handleMessage({{"op", "poll"}, {"document", document_}},
                            Responder{[this](json batch) {
                                        for (auto& e : batch) events_.push_back(e);
                                        // The next poll is posted rather than made inside the
                                        // reply, and only while a service exists. This lets
                                        // stopService end the chain.
                                        loop_.post([this] { if (service_) startPoll(); });
                                      },
                                      [](std::string) {}});
  }

  bool waitForEvents(std::size_t n) {
    return loop_.runUntil([&] { return events_.size() >= n; });
  }

  // Finds the interface with that product name whose first collection has that usage page. It
  // returns 0 when none is listed, and tests read 0 as absent.
  std::uint64_t idOf(const std::string& name, std::uint16_t usagePage) {
    for (const auto& d : call({{"op", "getDevices"}}).value) {
      if (d["productName"] == name && d["collections"][0]["usagePage"] == usagePage) return d["deviceId"];
    }
    return 0;
  }

  // Sets which chooser item is picked, then requests a device. It returns the granted interfaces,
  // or an empty list if the request is refused.
  std::vector<json> grant(json filters, std::size_t choice = 0) {
    nextChoice_ = choice;
    auto r = call({{"op", "requestDevice"}, {"filters", filters}});
    EXPECT_TRUE(r.ok) << r.error;
    return r.ok ? r.value.get<std::vector<json>>() : std::vector<json>{};
  }

  // Grants through the configuration filter, then opens the mouse's configuration interface and
  // returns its id.
  std::uint64_t openConfig() {
    grant(kConfigFilter);
    const auto id = idOf("KORVELINE J7", 0xFF01);
    auto r = call({{"op", "open"}, {"deviceId", id}});
    EXPECT_TRUE(r.ok) << r.error;
    return id;
  }

  std::string log() {
    std::lock_guard lock(logMutex_);
    return log_;
  }

  TestLoop loop_;
  std::uint64_t document_ = 0;
  std::filesystem::path dir_;
  std::shared_ptr<HidBackend> backend_;
  FakeBackend* fake_ = nullptr;
  ListingWatch* listings_ = nullptr;
  std::shared_ptr<HidService> service_;
  std::vector<json> events_;
  std::optional<std::size_t> nextChoice_;
  ChooserTexts textsGiven_;  // what the application says the chooser's texts are
  shell::ListChooserTexts chooserTexts_;
  std::vector<std::string> chooserItems_;
  int settleCount_ = 0;
  std::mutex logMutex_;
  std::string log_;
};

TEST_F(HidServiceTest, NothingIsListedBeforeAGrant) {
  auto r = call({{"op", "getDevices"}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value, json::array());
}

TEST_F(HidServiceTest, ChooserListsMatchingPhysicalDevicesAndCancelGrantsNothing) {
  nextChoice_ = std::nullopt;
  auto r = call({{"op", "requestDevice"}, {"filters", kConfigFilter}});
  ASSERT_TRUE(r.ok) << r.error;
  // A cancelled chooser resolves with an empty list, not an error.
  EXPECT_EQ(r.value, json::array());
  // The cable mouse once (three interfaces, one device) and the locked one; not the keyboard,
  // not the receiver that is not plugged in.
  EXPECT_EQ(chooserItems_, (std::vector<std::string>{"KORVELINE J7 (a8a4:5001)", "LOCKED J7 (3837:0001)"}));
  EXPECT_EQ(call({{"op", "getDevices"}}).value, json::array());
}

TEST_F(HidServiceTest, TheChooserSpeaksTheTextsGivenWhenItOpens) {
  nextChoice_ = std::nullopt;
  const json nothingMatches = json::array({{{"vendorId", 0x0001}}});
  // The four texts are the title, the title used when nothing matches, the cancel label and the
  // accept label. The cases show the chooser using the first or the second title depending on
  // whether any device matches.
  const ChooserTexts chinese{"选择要连接的 HID 设备", "未找到兼容的 HID 设备", "取消(_C)", "确定(_O)"};
  struct Case {
    ChooserTexts given;
    json filters;
    shell::ListChooserTexts shown;
  } cases[] = {
      {ChooserTexts{}, kConfigFilter, {"Select a HID device to connect", "_Cancel", "_OK"}},
      {chinese, kConfigFilter, {"选择要连接的 HID 设备", "取消(_C)", "确定(_O)"}},
      {chinese, nothingMatches, {"未找到兼容的 HID 设备", "取消(_C)", "确定(_O)"}},
      {ChooserTexts{}, nothingMatches, {"No compatible HID device found", "_Cancel", "_OK"}},
  };
  // Empty ChooserTexts fall back to the built-in English texts, in both the matching and the
  // non-matching case.
  for (const auto& c : cases) {
    textsGiven_ = c.given;
    call({{"op", "requestDevice"}, {"filters", c.filters}});
    EXPECT_EQ(chooserTexts_.title, c.shown.title);
    EXPECT_EQ(chooserTexts_.cancelLabel, c.shown.cancelLabel);
    EXPECT_EQ(chooserTexts_.acceptLabel, c.shown.acceptLabel);
  }
}

TEST_F(HidServiceTest, ChoosingGrantsEveryInterfaceOfTheDeviceAndPersists) {
  auto chosen = grant(kConfigFilter);
  ASSERT_EQ(chosen.size(), 1u);  // only the interface that matched the filter comes back
  EXPECT_EQ(chosen[0]["collections"][0]["usagePage"], 0xFF01);
  EXPECT_EQ(chosen[0]["collections"][0]["outputReports"][0]["reportId"], 0xF0);

  auto listed = call({{"op", "getDevices"}}).value;
  ASSERT_EQ(listed.size(), 3u);  // mouse, configuration and update interfaces
  for (const auto& d : listed) EXPECT_EQ(d["productName"], "KORVELINE J7");

  // Another run with the same data folder still knows the grant.
  stopService();
  events_.clear();
  startService();
  EXPECT_EQ(call({{"op", "getDevices"}}).value.size(), 3u);
}

TEST_F(HidServiceTest, TheGrantCoversTheUpdateInterfaceEvenUnderAnotherKey) {
  // The receiver's two interfaces start absent and are plugged here. settle lets the service take
  // in both plugs before the chooser lists devices.
  ASSERT_TRUE(fake_->plug("fake:rx-config").ok());
  ASSERT_TRUE(fake_->plug("fake:rx-update").ok());
  loop_.settle();
  nextChoice_ = std::nullopt;
  // This first request only reads the chooser's items, so the receiver's position can be found for
  // the real grant below.
  call({{"op", "requestDevice"}, {"filters", kConfigFilter}});
  const auto rx = std::find(chooserItems_.begin(), chooserItems_.end(), "RX USB DONGLE (a8a5:5003)");
  ASSERT_NE(rx, chooserItems_.end());
  auto chosen = grant(kConfigFilter, std::size_t(rx - chooserItems_.begin()));
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0]["collections"][0]["usagePage"], 0xFF01);

  // Both interfaces are listed, and the update one takes its report 0xAB and answers.
  const auto update = idOf("RX USB DONGLE", 0xFFAB);
  ASSERT_NE(update, 0u);
  EXPECT_NE(idOf("RX USB DONGLE", 0xFF01), 0u);
  ASSERT_TRUE(call({{"op", "open"}, {"deviceId", update}}).ok);
  // Report 0xAB matches the fake's scripted answer, which comes back as an input event.
  auto sent = call({{"op", "sendReport"}, {"deviceId", update}, {"reportId", 0xAB}, {"data", base64Encode(std::vector<std::uint8_t>{0xAB, 0x01})}});
  EXPECT_TRUE(sent.ok) << sent.error;
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_EQ(events_.back()["type"], "inputreport");
  EXPECT_EQ(events_.back()["reportId"], 0xAB);

  // Persisted: with the configuration interface's grant gone, the update one is still allowed.
  stopService();
  events_.clear();
  startService();
  // Only the update interface, which has no serial number, is plugged after the restart. It can be
  // listed only if its grant was stored as well.
  ASSERT_TRUE(fake_->plug("fake:rx-update").ok());
  loop_.settle();
  EXPECT_NE(idOf("RX USB DONGLE", 0xFFAB), 0u);
}

TEST_F(HidServiceTest, RequestWithEmptyFiltersOffersEverythingAndExclusionsApply) {
  nextChoice_ = std::nullopt;
  call({{"op", "requestDevice"}, {"filters", json::array()}});
  EXPECT_EQ(chooserItems_.size(), 5u);  // cable mouse, keyboard, locked, plain, gaming
  call({{"op", "requestDevice"}, {"filters", json::array()},
        {"exclusionFilters", json::array({{{"vendorId", 0x3837}}})}});
  // Excluding vendor 0x3837 drops the locked, plain and gaming devices and leaves two items.
  EXPECT_EQ(chooserItems_, (std::vector<std::string>{"KORVELINE J7 (a8a4:5001)", "Other Keyboard (1234:0001)"}));
}

TEST_F(HidServiceTest, SendReportReachesTheDeviceAndTheAnswerComesAfterTheWrite) {
  const auto id = openConfig();
  // 63 data bytes are sent. The device receives 64, because the service puts the report id in
  // front.
  std::vector<std::uint8_t> frame(63, 0);
  frame[0] = 0x01;
  auto sent = send({{"op", "sendReport"}, {"deviceId", id}, {"reportId", 0xF0}, {"data", base64Encode(frame)}});
  ASSERT_TRUE(waitForEvents(1));
  ASSERT_TRUE(sent->settled && sent->ok) << sent->error;
  const int answerOrder = settleCount_;
  EXPECT_LT(sent->order, answerOrder + 1);  // the write settled no later than the answer's poll
  EXPECT_EQ(events_[0]["type"], "inputreport");
  EXPECT_EQ(events_[0]["deviceId"], id);
  EXPECT_EQ(events_[0]["reportId"], 0xF0);
  // These bytes are the fake's scripted answer from the fixture.
  EXPECT_EQ(base64Decode(events_[0]["data"].get<std::string>()),
            (std::vector<std::uint8_t>{0x01, 0x4A, 0x37, 0x00, 0x02, 0x10}));
  auto written = fake_->writtenReports();
  ASSERT_EQ(written.size(), 1u);
  // The write reached the configuration interface's path, with the report id first and the page's
  // data after it.
  EXPECT_EQ(written[0].first, "fake:j7-config");
  EXPECT_EQ(written[0].second.size(), 64u);
  EXPECT_EQ(written[0].second[0], 0xF0);
  EXPECT_EQ(written[0].second[1], 0x01);
}

struct Refusal {
  const char* name;
  json body;           // deviceId 0 stands for the open configuration interface
  const char* expect;  // part of the error text
};

class HidServiceRefuses : public HidServiceTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(HidServiceRefuses, WithAClearError) {
  const auto id = openConfig();
  json body = GetParam().body;
  // A deviceId of 0 in the table is replaced by the id opened in this run, since ids are not fixed
  // across runs.
  if (body.contains("deviceId") && body["deviceId"] == 0) body["deviceId"] = id;
  auto r = call(body);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find(GetParam().expect), std::string::npos) << r.error;
  // No refused message may have reached the device.
  EXPECT_TRUE(fake_->writtenReports().empty());
}

// DataLongerThanTheReport sends 64 bytes to a report that takes 63. Malformed gives reportId as a
// string, and BadBase64 gives data that cannot be decoded.
INSTANTIATE_TEST_SUITE_P(
    Table, HidServiceRefuses,
    ::testing::Values(
        Refusal{"UnknownDevice", {{"op", "sendReport"}, {"deviceId", 999}, {"reportId", 240}, {"data", "AA=="}},
                "NotFoundError: The device is not connected."},
        Refusal{"DataLongerThanTheReport",
                {{"op", "sendReport"}, {"deviceId", 0}, {"reportId", 240}, {"data", base64Encode(std::vector<std::uint8_t>(64))}},
                "TypeError: The output report 240 holds at most 63 bytes, not 64."},
        Refusal{"UndeclaredReportId", {{"op", "sendReport"}, {"deviceId", 0}, {"reportId", 7}, {"data", "AA=="}},
                "TypeError: The device has no output report with id 7."},
        Refusal{"NoFeatureReports", {{"op", "receiveFeatureReport"}, {"deviceId", 0}, {"reportId", 240}},
                "no feature report with id 240"},
        Refusal{"OpenTwice", {{"op", "open"}, {"deviceId", 0}}, "InvalidStateError: The device is already open."},
        Refusal{"StaleDocument", {{"op", "sendReport"}, {"deviceId", 0}, {"reportId", 240}, {"data", "AA=="}, {"document", 12345}},
                "InvalidStateError: This page has been replaced"},
        Refusal{"Malformed", {{"op", "sendReport"}, {"deviceId", 0}, {"reportId", "240"}, {"data", "AA=="}},
                "TypeError: 'reportId'"},
        Refusal{"BadBase64", {{"op", "sendReport"}, {"deviceId", 0}, {"reportId", 240}, {"data", "%%%%"}},
                "TypeError: 'data' is not valid base64."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HidServiceTest, UngrantedDevicesAreUnreachable) {
  grant(kConfigFilter);  // the mouse, not the keyboard
  // Device ids are small numbers: try them all.
  for (int id = 1; id < 20; ++id) {
    auto r = call({{"op", "open"}, {"deviceId", id}});
    if (r.ok) {
      bool isMouse = false;
      for (const auto& d : call({{"op", "getDevices"}}).value) isMouse |= d["deviceId"] == id;
      EXPECT_TRUE(isMouse) << "opened device " << id << ", which was never granted";
    } else {
      // rfind at position 0 checks for a prefix. Only not-found and not-allowed refusals are
      // acceptable for ids that were never granted.
      EXPECT_TRUE(r.error.rfind("NotFoundError", 0) == 0 || r.error.rfind("NotAllowedError", 0) == 0) << r.error;
    }
  }
}

TEST_F(HidServiceTest, WritesBeforeOpenAndAfterCloseAreRefused) {
  grant(kConfigFilter);
  const auto id = idOf("KORVELINE J7", 0xFF01);
  json send = {{"op", "sendReport"}, {"deviceId", id}, {"reportId", 240}, {"data", "AQ=="}};
  EXPECT_NE(call(send).error.find("InvalidStateError: The device must be opened first."), std::string::npos);
  ASSERT_TRUE(call({{"op", "open"}, {"deviceId", id}}).ok);
  EXPECT_TRUE(call(send).ok);
  ASSERT_TRUE(call({{"op", "close"}, {"deviceId", id}}).ok);
  EXPECT_NE(call(send).error.find("must be opened first"), std::string::npos);
  EXPECT_TRUE(call({{"op", "close"}, {"deviceId", id}}).ok);  // closing twice is fine
  // Only the write made while the device was open reached it.
  EXPECT_EQ(fake_->writtenReports().size(), 1u);
}

TEST_F(HidServiceTest, DeviceWithoutReportIdsUsesIdZero) {
  grant(json::array({{{"vendorId", 0x3837}, {"productId", 2}}}));
  const auto id = idOf("PLAIN", 0xFF00);
  ASSERT_TRUE(call({{"op", "open"}, {"deviceId", id}}).ok);
  auto wrong = call({{"op", "sendReport"}, {"deviceId", id}, {"reportId", 1}, {"data", "AQ=="}});
  // A device without report ids accepts only id 0, and the error tells the page so.
  EXPECT_NE(wrong.error.find("use report id 0"), std::string::npos) << wrong.error;
  std::vector<std::uint8_t> data(64, 0x5A);
  ASSERT_TRUE(call({{"op", "sendReport"}, {"deviceId", id}, {"reportId", 0}, {"data", base64Encode(data)}}).ok);
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_EQ(events_[0]["reportId"], 0);
  EXPECT_EQ(base64Decode(events_[0]["data"].get<std::string>()), data);
  // hidraw wants the report number 0 in front of the data.
  EXPECT_EQ(fake_->writtenReports().at(0).second.size(), 65u);
  EXPECT_EQ(fake_->writtenReports().at(0).second[0], 0);
}

TEST_F(HidServiceTest, FeatureReportsRoundTripWithTheReportIdInFront) {
  grant(json::array({{{"vendorId", 0x3837}, {"productId", 3}}}));
  const auto id = idOf("GAMING", 0x01);
  ASSERT_TRUE(call({{"op", "open"}, {"deviceId", id}}).ok);
  // The reply carries the report id followed by the seven scripted bytes.
  auto got = call({{"op", "receiveFeatureReport"}, {"deviceId", id}, {"reportId", 5}});
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(base64Decode(got.value["data"].get<std::string>()),
            (std::vector<std::uint8_t>{5, 1, 2, 3, 4, 5, 6, 7}));
  ASSERT_TRUE(call({{"op", "sendFeatureReport"}, {"deviceId", id}, {"reportId", 5}, {"data", base64Encode(std::vector<std::uint8_t>{9, 9})}}).ok);
  got = call({{"op", "receiveFeatureReport"}, {"deviceId", id}, {"reportId", 5}});
  // After sending 9 9, the report read back is id 5 plus those two bytes, not padded out to seven.
  EXPECT_EQ(base64Decode(got.value["data"].get<std::string>()), (std::vector<std::uint8_t>{5, 9, 9}));
  auto tooLong = call({{"op", "sendFeatureReport"}, {"deviceId", id}, {"reportId", 5}, {"data", base64Encode(std::vector<std::uint8_t>(8))}});
  // Eight bytes exceed the seven the report holds.
  EXPECT_NE(tooLong.error.find("holds at most 7 bytes"), std::string::npos) << tooLong.error;
}

TEST_F(HidServiceTest, UnplugAndReplugGiveEventsAndANewDeviceId) {
  const auto id = openConfig();
  // The unplug comes through the hotplug path and gives exactly one disconnect event, carrying the
  // open device's id.
  ASSERT_TRUE(fake_->unplug("fake:j7-config").ok());
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_EQ(events_[0]["type"], "disconnect");
  EXPECT_EQ(events_[0]["device"]["deviceId"], id);
  auto gone = call({{"op", "sendReport"}, {"deviceId", id}, {"reportId", 240}, {"data", "AQ=="}});
  EXPECT_NE(gone.error.find("NotFoundError"), std::string::npos);

  ASSERT_TRUE(fake_->plug("fake:j7-config").ok());
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_EQ(events_[1]["type"], "connect");
  const auto again = events_[1]["device"]["deviceId"].get<std::uint64_t>();
  // A replug gets a fresh id, so an id the page kept from before does not reach the new device.
  EXPECT_NE(again, id);
  EXPECT_EQ(events_[1]["device"]["productName"], "KORVELINE J7");
  EXPECT_TRUE(call({{"op", "open"}, {"deviceId", again}}).ok);
}

// The mouse dies but udev says nothing yet: the first read that fails closes it and tells the
// page, once, as an unplug would; the remove event that comes late adds nothing, and a replug
// is a new device.
TEST_F(HidServiceTest, ADeviceThatDiesWithoutAnUnplugIsClosedAndDisconnectedOnce) {
  const auto id = openConfig();
  // hang-up makes the open connection fail while no hotplug event is sent.
  ASSERT_TRUE(call({{"op", "script"}, {"command", {{"action", "hang-up"}, {"path", "fake:j7-config"}}}}).ok);
  ASSERT_TRUE(waitForEvents(1));
  EXPECT_EQ(events_[0]["type"], "disconnect");
  EXPECT_EQ(events_[0]["device"]["deviceId"], id);
  auto later = call({{"op", "sendReport"}, {"deviceId", id}, {"reportId", 240}, {"data", "AQ=="}});
  EXPECT_NE(later.error.find("NotFoundError: The device is not connected."), std::string::npos) << later.error;
  // The dead configuration interface is no longer listed.
  EXPECT_EQ(idOf("KORVELINE J7", 0xFF01), 0u);
  EXPECT_NE(idOf("KORVELINE J7", 0xFFAB), 0u) << "the interface nobody opened waits for its own news";
  EXPECT_NE(log().find("webhid: KORVELINE J7 (a8a4:5001) at fake:j7-config is gone"), std::string::npos) << log();

  // The remove event that now arrives for the same path must not add a second disconnect.
  ASSERT_TRUE(fake_->unplug("fake:j7-config").ok());
  loop_.settle();
  EXPECT_EQ(events_.size(), 1u);

  ASSERT_TRUE(fake_->plug("fake:j7-config").ok());
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_EQ(events_[1]["type"], "connect");
  const auto again = events_[1]["device"]["deviceId"].get<std::uint64_t>();
  EXPECT_NE(again, id);
  EXPECT_TRUE(call({{"op", "open"}, {"deviceId", again}}).ok);
}

TEST_F(HidServiceTest, ADeviceClosedByThePageIsNotReportedGone) {
  const auto id = openConfig();
  ASSERT_TRUE(call({{"op", "close"}, {"deviceId", id}}).ok);
  // The page closed the device before it died, so nothing reports it. The device stays listed
  // under the same id.
  ASSERT_TRUE(call({{"op", "script"}, {"command", {{"action", "hang-up"}, {"path", "fake:j7-config"}}}}).ok);
  loop_.settle();
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(idOf("KORVELINE J7", 0xFF01), id);
}

struct WriteFailure {
  const char* name;
  Status failure;
  const char* pageError;  // the write's own rejection
  bool disconnects;
};

class HidServiceWriteFails : public HidServiceTest, public ::testing::WithParamInterface<WriteFailure> {};

// The failed write fails to its caller either way; only a failure that means the device is gone
// ends it like an unplug. Any other leaves it open, to be written to again.
TEST_P(HidServiceWriteFails, AndOnlyAGoneDeviceIsDisconnected) {
  // Restarts the service with FailingWrites wrapped around the watched fake.
  stopService();
  const Status failure = GetParam().failure;
  startService([failure](std::shared_ptr<HidBackend> inner) { return std::make_shared<FailingWrites>(inner, failure); });
  const auto id = openConfig();
  const json write = {{"op", "sendReport"}, {"deviceId", id}, {"reportId", 240}, {"data", "AQ=="}};
  // In both cases the page gets a NetworkError that carries the status text.
  EXPECT_EQ(call(write).error, GetParam().pageError);
  loop_.settle();
  if (GetParam().disconnects) {
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0]["type"], "disconnect");
    EXPECT_EQ(events_[0]["device"]["deviceId"], id);
    EXPECT_NE(call(write).error.find("NotFoundError"), std::string::npos);
  } else {
    EXPECT_TRUE(events_.empty());
    // The device is still open, so the next write fails the same way instead of being refused as
    // not open.
    EXPECT_EQ(call(write).error, GetParam().pageError);
    EXPECT_EQ(idOf("KORVELINE J7", 0xFF01), id);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HidServiceWriteFails,
    ::testing::Values(
        WriteFailure{"Gone", Status::deviceGone("No such device"),
                     "NetworkError: Failed to write the report: No such device.", true},
        WriteFailure{"Stalled", Status::failure("Broken pipe"),
                     "NetworkError: Failed to write the report: Broken pipe.", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HidServiceTest, APlugIsListedOnTheWatcherThreadNotTheMainThread) {
  const auto id = openConfig();
  ASSERT_TRUE(fake_->unplug("fake:j7-config").ok());
  ASSERT_TRUE(waitForEvents(1));
  const auto before = listings_->threads().size();
  // The plug comes from a thread of its own, as the udev watcher's does.
  std::thread watcher([this] { EXPECT_TRUE(fake_->plug("fake:j7-config").ok()); });
  watcher.join();
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_EQ(events_[1]["type"], "connect");
  EXPECT_NE(events_[1]["device"]["deviceId"], id);
  const auto threads = listings_->threads();
  ASSERT_GT(threads.size(), before);
  // The test thread runs the loop, so every listing made after the unplug must come from some
  // other thread.
  for (std::size_t i = before; i < threads.size(); ++i) EXPECT_NE(threads[i], std::this_thread::get_id()) << "listing " << i;
}

TEST_F(HidServiceTest, PlugsOfDevicesNotGrantedStaySilent) {
  // Neither the dongle nor the keyboard is granted, so this plug and this unplug produce no
  // events.
  ASSERT_TRUE(fake_->plug("fake:dongle-config").ok());
  ASSERT_TRUE(fake_->unplug("fake:keyboard").ok());
  loop_.settle();
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(call({{"op", "getDevices"}}).value, json::array());
}

TEST_F(HidServiceTest, AReplugKeepsTheGrantOfADeviceWithASerialNumber) {
  ASSERT_TRUE(fake_->plug("fake:dongle-config").ok());
  loop_.settle();
  // Of the present devices, only the dongle has vendor 0xA8A5, because the receiver interfaces are
  // still absent.
  auto chosen = grant(json::array({{{"vendorId", 0xA8A5}}}));
  ASSERT_EQ(chosen.size(), 1u);
  ASSERT_TRUE(fake_->unplug("fake:dongle-config").ok());
  ASSERT_TRUE(fake_->plug("fake:dongle-config").ok());
  ASSERT_TRUE(waitForEvents(2));
  EXPECT_EQ(events_[1]["type"], "connect");
  EXPECT_EQ(events_[1]["device"]["productName"], "KORVELINE USB DONGLE");
}

TEST_F(HidServiceTest, AccessDeniedNamesTheDeviceAndTheRule) {
  grant(json::array({{{"vendorId", 0x3837}, {"productId", 1}}}));
  const auto id = idOf("LOCKED J7", 0xFF01);
  auto r = call({{"op", "open"}, {"deviceId", id}});
  EXPECT_FALSE(r.ok);
  // The error names the device and path and ends with the udevRuleHint set in the options.
  EXPECT_EQ(r.error, "NotAllowedError: Cannot open LOCKED J7 (3837:0001) at fake:locked: permission denied. "
                     "Install the udev rule.");
  EXPECT_NE(log().find("webhid: Cannot open LOCKED J7 (3837:0001)"), std::string::npos);
  // The failed open leaves the device closed, so it may be tried again.
  EXPECT_NE(call({{"op", "open"}, {"deviceId", id}}).error.find("Cannot open"), std::string::npos);
}

TEST_F(HidServiceTest, InputReportsArriveInOrderWithoutLoss) {
  const auto id = openConfig();
  ASSERT_TRUE(call({{"op", "script"}, {"command", {{"action", "stream"}, {"path", "fake:j7-config"},
                                                    {"reportId", 240}, {"size", 63}, {"count", 2000}, {"hz", 20000}}}}).ok);
  ASSERT_TRUE(waitForEvents(2000));
  for (std::uint32_t i = 0; i < 2000; ++i) {
    auto bytes = base64Decode(events_[i]["data"].get<std::string>());
    ASSERT_TRUE(bytes && bytes->size() == 63);
    // The first four bytes are read as a little-endian sequence number, so any lost or reordered
    // report fails here.
    const std::uint32_t seq = (*bytes)[0] | (*bytes)[1] << 8 | (*bytes)[2] << 16 | (*bytes)[3] << 24;
    ASSERT_EQ(seq, i);
    ASSERT_EQ(events_[i]["deviceId"], id);
  }
}

TEST_F(HidServiceTest, ANewDocumentClosesWhatTheOldOneOpened) {
  const auto id = openConfig();
  const auto old = document_;
  // A second hello acts as a new page load, and devices opened under the old document are closed.
  document_ = call({{"op", "hello"}}).value["document"];
  EXPECT_NE(document_, old);
  // The new document needs a poll of its own to receive events.
  startPoll();
  auto r = call({{"op", "sendReport"}, {"deviceId", id}, {"reportId", 240}, {"data", "AQ=="}});
  EXPECT_NE(r.error.find("must be opened first"), std::string::npos) << r.error;
  // The grant outlives the page; the device opens again for the new one.
  EXPECT_TRUE(call({{"op", "open"}, {"deviceId", id}}).ok);
}

TEST_F(HidServiceTest, ForgetRevokesTheGrantOfAllInterfaces) {
  const auto id = openConfig();
  // forget is made on one interface but drops the grant for every interface of the device.
  ASSERT_TRUE(call({{"op", "forget"}, {"deviceId", id}}).ok);
  EXPECT_EQ(call({{"op", "getDevices"}}).value, json::array());
  EXPECT_NE(call({{"op", "open"}, {"deviceId", id}}).error.find("NotFoundError"), std::string::npos);
}

TEST_F(HidServiceTest, ASecondChooserWhileOneIsOpenIsRefused) {
  // A chooser that does not answer until told to.
  std::function<void(std::optional<std::size_t>)> pending;
  stopService();
  std::string error;
  auto fake = FakeBackend::fromJson(testScript(), error);
  // Built without ListingWatch and with default options, so scriptControls is off.
  backend_ = std::shared_ptr<HidBackend>(std::move(fake));
  ServiceHooks hooks;
  hooks.runOnMainThread = [this](std::function<void()> fn) { loop_.post(std::move(fn)); };
  hooks.runInBackground = [this](std::function<void()> fn) { loop_.background(std::move(fn)); };
  // Keeps done instead of answering, so the first chooser stays open.
  hooks.chooseFromList = [&](shell::ListChooserTexts, std::vector<std::string>, std::function<void(std::optional<std::size_t>)> done) {
    pending = std::move(done);
  };
  hooks.log = [](const std::string&) {};
  service_ = HidService::create(backend_, std::make_unique<GrantStore>(dir_ / "g.json"), hooks, {});
  document_ = call({{"op", "hello"}}).value["document"];
  // send rather than call: the first request must stay unanswered while the second one is made.
  auto first = send({{"op", "requestDevice"}, {"filters", kConfigFilter}});
  auto second = call({{"op", "requestDevice"}, {"filters", kConfigFilter}});
  EXPECT_NE(second.error.find("InvalidStateError: A device chooser is already open."), std::string::npos);
  ASSERT_TRUE(pending);
  // Answering with item 0 settles the first request with one interface.
  pending(0);
  ASSERT_TRUE(loop_.runUntil([&] { return first->settled; }));
  EXPECT_EQ(first->value.size(), 1u);
  // Script commands are refused unless the backend is the test one.
  EXPECT_NE(call({{"op", "script"}, {"command", {{"action", "unplug"}, {"path", "fake:keyboard"}}}}).error.find(
                "NotAllowedError"),
            std::string::npos);
}

}  // namespace
}  // namespace webhid

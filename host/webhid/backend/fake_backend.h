#pragma once
// A scripted HID backend for tests (host flag --fake-hid=<file>). The JSON script lists devices
// with their report descriptors and canned answers, and optional timed plug/unplug steps:
//
// {
//   "devices": [{
//     "path": "fake:j7-config", "physicalId": "fake:j7", "vendorId": 43172, "productId": 20496,
//     "productName": "KORVELINE J7", "serialNumber": "", "interfaceNumber": 1,
//     "reportDescriptor": "06 01 FF 09 10 A1 01 ...",       (hex)
//     "present": true,                                     (plugged at start; default true)
//     "openError": "access-denied" | "not-found" | "io",   (open fails so)
//     "writeError": "text",                                (every write fails so)
//     "answers": [                                         (first match answers a write)
//       {"reportId": 240, "prefix": "F0 01", "reply": [{"reportId": 240, "data": "F0 01 02"}]},
//       {"echo": true}                                     (same report id and bytes back)
//     ],
//     "featureReports": {"5": "01 02 03"}                  (report id -> data)
//   }],
//   "steps": [{"afterMs": 500, "unplug": "fake:j7-config"}, {"afterMs": 900, "plug": "..."}]
// }
//
// scriptControl takes {"action": "plug"|"unplug"|"hang-up", "path": P} and
// {"action": "stream", "path": P, "reportId": N, "size": S, "count": C, "hz": H}: C input reports
// of S bytes whose first 4 data bytes count up (little endian) from 0, H per second. A hang-up
// is a device that dies without an unplug event: its open connections fail as for a device that
// is gone, it stays listed, and a later "unplug" still sends the event.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "hid_backend.h"

namespace webhid {

class FakeBackend : public HidBackend {
 public:
  // Nothing and a reason when the script is not valid.
  static std::unique_ptr<FakeBackend> fromJson(const nlohmann::json& script, std::string& error);
  static std::unique_ptr<FakeBackend> fromFile(const std::filesystem::path& file, std::string& error);
  ~FakeBackend() override;

  std::vector<HidDeviceInfo> enumerate() override;
  std::optional<std::vector<std::uint8_t>> reportDescriptor(const std::string& path) override;
  OpenResult open(const std::string& path) override;
  void startMonitoring(std::function<void(HotplugEvent)> onEvent) override;
  void stopMonitoring() override;
  Status scriptControl(const nlohmann::json& command) override;

  // For tests that drive the backend directly.
  Status plug(const std::string& path);
  Status unplug(const std::string& path);
  Status hangUp(const std::string& path);
  // Every report written so far, oldest first, as (path, report id + data).
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> writtenReports();

  struct Reply {
    std::uint8_t reportId = 0;
    std::vector<std::uint8_t> data;
  };
  struct Answer {
    std::optional<std::uint8_t> reportId;
    std::vector<std::uint8_t> prefix;
    bool echo = false;
    std::vector<Reply> replies;
  };
  // What one plugged-in appearance of a device shares with its connections; an unplug ends it.
  struct Presence {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<std::uint8_t>> inputs;  // raw reports as hidraw would give them
    bool gone = false;
    // Its connections fail from now on, and reads waiting on them wake.
    void end() {
      std::lock_guard lock(mutex);
      gone = true;
      changed.notify_all();
    }
  };
  struct Device {
    HidDeviceInfo info;
    std::vector<std::uint8_t> descriptor;
    bool usesReportIds = false;
    bool present = true;
    std::string openError, writeError;
    std::vector<Answer> answers;
    std::map<std::uint8_t, std::vector<std::uint8_t>> features;
    std::shared_ptr<Presence> presence;
  };

 private:
  FakeBackend() = default;
  void runSteps();
  void emit(HotplugEvent event);
  void recordWrite(const std::string& path, std::span<const std::uint8_t> report);
  friend class FakeConnection;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<std::string, Device> devices_;
  std::vector<std::string> order_;  // enumeration order
  struct Step {
    int afterMs;
    bool plug;
    std::string path;
  };
  std::vector<Step> steps_;
  std::function<void(HotplugEvent)> onEvent_;
  std::mutex eventMutex_;  // serialises hot-plug callbacks so they keep their order
  bool stopping_ = false;
  std::thread stepsThread_;
  std::vector<std::thread> streams_;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> written_;
};

}  // namespace webhid

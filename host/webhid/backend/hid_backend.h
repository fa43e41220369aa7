#pragma once
// The seam between the WebHID service and the operating system, shaped after hidapi: enumerate
// the HID interfaces, read an interface's report descriptor, open it for reports, and hear plugs.
// HidrawBackend talks to Linux (hidapi-hidraw + libudev); FakeBackend plays a script in tests.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace webhid {

// One HID interface (one hidraw node). hidapi lists an interface once per top-level collection;
// backends merge those rows into one record per path.
struct HidDeviceInfo {
  std::string path;        // unique among the present interfaces, e.g. "/dev/hidraw3"
  std::string physicalId;  // equal for the interfaces of one physical device
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string productName;
  std::string serialNumber;  // empty when the device has none
  int interfaceNumber = -1;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> usages;  // (usage page, usage) pairs
};

// The outcome of an I/O call: empty error text means success. `gone` marks a failure that means
// the device is no longer there (unplugged, its node hung up), which no retry can mend.
struct Status {
  std::string error;
  bool gone = false;
  bool ok() const { return error.empty(); }
  static Status success() { return {}; }
  static Status failure(std::string why) { return {why.empty() ? "unknown error" : std::move(why)}; }
  static Status deviceGone(std::string why) {
    Status status = failure(std::move(why));
    status.gone = true;
    return status;
  }
};

enum class OpenFailure { AccessDenied, NotFound, Other };

class HidConnection {
 public:
  virtual ~HidConnection() = default;
  // Waits up to timeoutMs for one input report. For a device with numbered reports byte 0 is the
  // report id. Returns the byte count, 0 on time-out or a passing interruption, -1 when the
  // device is gone (no read will ever succeed again).
  virtual int read(std::span<std::uint8_t> buffer, int timeoutMs) = 0;
  // Byte 0 is the report id (0 for a device without report ids), then the report's data.
  virtual Status write(std::span<const std::uint8_t> report) = 0;
  virtual Status sendFeatureReport(std::span<const std::uint8_t> report) = 0;
  // Fills buffer (buffer[0] = report id on entry); returns the byte count including the report
  // id byte, or -1 with the reason in `failure`.
  virtual int getFeatureReport(std::span<std::uint8_t> buffer, Status& failure) = 0;
};

struct OpenResult {
  std::unique_ptr<HidConnection> connection;  // null on failure
  OpenFailure failure = OpenFailure::Other;
  std::string error;
};

struct HotplugEvent {
  enum class Kind { Added, Removed } kind;
  std::string path;
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;
  virtual std::vector<HidDeviceInfo> enumerate() = 0;
  // The raw report descriptor of a present interface, nothing when it cannot be read.
  virtual std::optional<std::vector<std::uint8_t>> reportDescriptor(const std::string& path) = 0;
  // May block briefly; the service calls it off the main thread.
  virtual OpenResult open(const std::string& path) = 0;
  // Starts watching plugs and unplugs; onEvent runs on a thread of the backend. Once.
  virtual void startMonitoring(std::function<void(HotplugEvent)> onEvent) = 0;
  // Stops the watcher thread; no onEvent call runs after it returns.
  virtual void stopMonitoring() = 0;
  // Test-only remote control of a scripted backend; real backends refuse.
  virtual Status scriptControl(const nlohmann::json& command) {
    (void)command;
    return Status::failure("this HID backend takes no script commands");
  }
};

}  // namespace webhid

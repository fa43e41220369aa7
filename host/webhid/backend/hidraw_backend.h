#pragma once
// Real HID interfaces on Linux: hidapi-hidraw lists them, sysfs gives the report descriptor
// (hidapi 0.13 has no call for it), the hidraw node carries the reports and a libudev monitor
// on subsystem "hidraw" reports plugs.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "hid_backend.h"

namespace webhid {

class HidrawBackend : public HidBackend {
 public:
  HidrawBackend();
  ~HidrawBackend() override;

  std::vector<HidDeviceInfo> enumerate() override;
  std::optional<std::vector<std::uint8_t>> reportDescriptor(const std::string& path) override;
  OpenResult open(const std::string& path) override;
  void startMonitoring(std::function<void(HotplugEvent)> onEvent) override;
  void stopMonitoring() override;

 private:
  void monitorLoop(std::function<void(HotplugEvent)> onEvent);

  std::thread monitor_;
  int wakeFd_ = -1;  // eventfd that ends the monitor loop
  std::mutex mutex_;
};

// A connection over an open hidraw descriptor, which it owns (the backend's open() makes them;
// tests hand it a socket).
std::unique_ptr<HidConnection> hidrawConnectionOnFd(int fd);

// Where hot-plug messages come from: the udev monitor's netlink socket in the backend, a stand-in
// in tests.
class HotplugSource {
 public:
  virtual ~HotplugSource() = default;
  // The descriptor to wait on; -1 when the source could not be opened.
  virtual int fd() = 0;
  // Takes one message; nothing for a message that is no plug or unplug of a node.
  virtual std::optional<HotplugEvent> receive() = 0;
  // Drops the socket and opens a fresh one; false when that failed.
  virtual bool reopen() = 0;
};

// Waits for hot-plug messages and hands them to onEvent until wakeFd becomes readable.
void runHotplugLoop(HotplugSource& source, int wakeFd, const std::function<void(HotplugEvent)>& onEvent);

// "/dev/hidraw7" -> "hidraw7"; empty for anything that is not a hidraw node path.
std::string hidrawSysName(const std::string& devicePath);

}  // namespace webhid

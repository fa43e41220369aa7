#include "hidraw_backend.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <hidapi/hidapi.h>
#include <libudev.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <map>

#include "../report_descriptor.h"

namespace webhid {

namespace {

// wchar_t is UTF-32 on Linux; hidapi hands out its strings that way.
std::string toUtf8(const wchar_t* text) {
  std::string out;
  if (!text) return out;
  for (; *text; ++text) {
    auto c = static_cast<std::uint32_t>(*text);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The sysfs path of the USB device above a hidraw node, so the interfaces of one mouse group
// together; falls back to the HID device itself (Bluetooth, I2C) and then to the node.
std::string physicalIdOf(udev* u, const std::string& devicePath) {
  const std::string sysName = hidrawSysName(devicePath);
  if (!u || sysName.empty()) return devicePath;
  udev_device* dev = udev_device_new_from_subsystem_sysname(u, "hidraw", sysName.c_str());
  if (!dev) return devicePath;
  std::string id = devicePath;
  if (udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device")) {
    id = udev_device_get_syspath(usb);
  } else if (udev_device* hid = udev_device_get_parent_with_subsystem_devtype(dev, "hid", nullptr)) {
    if (udev_device* above = udev_device_get_parent(hid)) id = udev_device_get_syspath(above);
  }
  udev_device_unref(dev);
  return id;
}

// Reports go straight through the hidraw node. hidapi 0.13 keeps one error string per device
// and frees it in both hid_read_timeout and hid_write, so a reader thread and a writer thread
// on the same hid_device race on it; plain read/write/ioctl on the descriptor do not.
//
// A device that is gone shows on its node before udev says so, and udev may never say so: the
// kernel hangs the node up (poll gives POLLHUP and POLLERR, read EIO) and refuses writes and
// ioctls with ENODEV. Those are the failures that count as gone; a stalled or refused transfer
// (EPIPE, ETIMEDOUT, EINVAL) on a node that has not hung up is the device still being there.
class HidrawConnection : public HidConnection {
 public:
  explicit HidrawConnection(int fd) : fd_(fd) {}
  ~HidrawConnection() override { ::close(fd_); }

  int read(std::span<std::uint8_t> buffer, int timeoutMs) override {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready == 0 || (ready < 0 && errno == EINTR)) return 0;
    if (ready < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return -1;
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
    // A node that was ready and gives nothing is at its end: nothing will come from it again.
    if (n == 0) return -1;
    return static_cast<int>(n);
  }

  Status write(std::span<const std::uint8_t> report) override {
    const ssize_t n = ::write(fd_, report.data(), report.size());
    if (n < 0) return failureOf(errno);
    return Status::success();
  }

  Status sendFeatureReport(std::span<const std::uint8_t> report) override {
    if (::ioctl(fd_, HIDIOCSFEATURE(report.size()), report.data()) < 0) return failureOf(errno);
    return Status::success();
  }

  int getFeatureReport(std::span<std::uint8_t> buffer, Status& failure) override {
    const int n = ::ioctl(fd_, HIDIOCGFEATURE(buffer.size()), buffer.data());
    if (n < 0) failure = failureOf(errno);
    return n;
  }

 private:
  Status failureOf(int err) const {
    if (err == ENODEV || hungUp()) return Status::deviceGone(std::strerror(err));
    return Status::failure(std::strerror(err));
  }

  bool hungUp() const {
    pollfd p{fd_, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL));
  }

  int fd_;
};

}  // namespace

std::unique_ptr<HidConnection> hidrawConnectionOnFd(int fd) { return std::make_unique<HidrawConnection>(fd); }

std::string hidrawSysName(const std::string& devicePath) {
  static constexpr std::string_view kPrefix = "/dev/hidraw";
  if (devicePath.size() <= kPrefix.size() || devicePath.compare(0, kPrefix.size(), kPrefix) != 0) {
    return {};
  }
  for (std::size_t i = kPrefix.size(); i < devicePath.size(); ++i) {
    if (devicePath[i] < '0' || devicePath[i] > '9') return {};
  }
  return devicePath.substr(5);  // drop "/dev/"
}

HidrawBackend::HidrawBackend() { hid_init(); }

HidrawBackend::~HidrawBackend() {
  stopMonitoring();
  hid_exit();
}

std::vector<HidDeviceInfo> HidrawBackend::enumerate() {
  std::vector<HidDeviceInfo> out;
  std::map<std::string, std::size_t> byPath;
  udev* u = udev_new();
  hid_device_info* list = hid_enumerate(0, 0);
  for (hid_device_info* d = list; d; d = d->next) {
    if (!d->path) continue;
    const std::string path = d->path;
    auto [it, fresh] = byPath.try_emplace(path, out.size());
    if (fresh) {
      HidDeviceInfo info;
      info.path = path;
      info.physicalId = physicalIdOf(u, path);
      info.vendorId = d->vendor_id;
      info.productId = d->product_id;
      info.productName = toUtf8(d->product_string);
      info.serialNumber = toUtf8(d->serial_number);
      info.interfaceNumber = d->interface_number;
      out.push_back(std::move(info));
    }
    out[it->second].usages.emplace_back(d->usage_page, d->usage);
  }
  hid_free_enumeration(list);
  if (u) udev_unref(u);
  return out;
}

std::optional<std::vector<std::uint8_t>> HidrawBackend::reportDescriptor(const std::string& path) {
  const std::string sysName = hidrawSysName(path);
  if (sysName.empty()) return std::nullopt;
  std::ifstream in("/sys/class/hidraw/" + sysName + "/device/report_descriptor", std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(512);
  char c;
  // One byte over the limit is enough for the parser to refuse an oversized descriptor.
  while (bytes.size() <= kMaxDescriptorBytes && in.get(c)) bytes.push_back(static_cast<std::uint8_t>(c));
  return bytes;
}

OpenResult HidrawBackend::open(const std::string& path) {
  OpenResult result;
  if (hidrawSysName(path).empty()) {
    result.failure = OpenFailure::NotFound;
    result.error = "not a hidraw device";
    return result;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    result.connection = hidrawConnectionOnFd(fd);
    return result;
  }
  const int err = errno;
  if (err == EACCES || err == EPERM) {
    result.failure = OpenFailure::AccessDenied;
    result.error = "permission denied";
  } else if (err == ENOENT || err == ENODEV || err == ENXIO) {
    result.failure = OpenFailure::NotFound;
    result.error = "the device is gone";
  } else {
    result.failure = OpenFailure::Other;
    result.error = std::strerror(err);
  }
  return result;
}

void HidrawBackend::startMonitoring(std::function<void(HotplugEvent)> onEvent) {
  std::lock_guard lock(mutex_);
  if (monitor_.joinable()) return;
  wakeFd_ = eventfd(0, EFD_CLOEXEC);
  monitor_ = std::thread([this, onEvent = std::move(onEvent)] { monitorLoop(onEvent); });
}

void HidrawBackend::stopMonitoring() {
  std::lock_guard lock(mutex_);
  if (!monitor_.joinable()) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
  monitor_.join();
  ::close(wakeFd_);
  wakeFd_ = -1;
}

namespace {

// The udev monitor on subsystem "hidraw", with its own udev context: libudev objects are not
// shared between threads.
class UdevHotplugSource : public HotplugSource {
 public:
  UdevHotplugSource() { open(); }
  ~UdevHotplugSource() override { close(); }

  int fd() override { return monitor_ ? udev_monitor_get_fd(monitor_) : -1; }

  std::optional<HotplugEvent> receive() override {
    udev_device* dev = monitor_ ? udev_monitor_receive_device(monitor_) : nullptr;
    if (!dev) return std::nullopt;
    std::optional<HotplugEvent> event;
    const char* action = udev_device_get_action(dev);
    const char* node = udev_device_get_devnode(dev);
    if (action && node) {
      if (std::strcmp(action, "add") == 0) event = HotplugEvent{HotplugEvent::Kind::Added, node};
      if (std::strcmp(action, "remove") == 0) event = HotplugEvent{HotplugEvent::Kind::Removed, node};
    }
    udev_device_unref(dev);
    return event;
  }

  bool reopen() override {
    close();
    return open();
  }

 private:
  bool open() {
    udev_ = udev_new();
    monitor_ = udev_ ? udev_monitor_new_from_netlink(udev_, "udev") : nullptr;
    if (!monitor_) return false;
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr);
    return udev_monitor_enable_receiving(monitor_) >= 0;
  }
  void close() {
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
    monitor_ = nullptr;
    udev_ = nullptr;
  }

  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
};

// Waits until wakeFd is readable, for a source that cannot be had.
void waitForWake(int wakeFd) {
  pollfd wake{wakeFd, POLLIN, 0};
  while (::poll(&wake, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

void runHotplugLoop(HotplugSource& source, int wakeFd, const std::function<void(HotplugEvent)>& onEvent) {
  for (;;) {
    const int fd = source.fd();
    if (fd < 0) return waitForWake(wakeFd);
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return waitForWake(wakeFd);
    }
    if (fds[1].revents) return;
    if (fds[0].revents & POLLIN) {
      if (auto event = source.receive()) onEvent(std::move(*event));
    } else if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      // An error without data (the socket's buffer overflowed, ENOBUFS) stays raised until it is
      // taken, so polling again would return at once, for ever. A fresh socket starts clean; the
      // messages lost with the old one were lost either way.
      if (!source.reopen()) return waitForWake(wakeFd);
    }
  }
}

void HidrawBackend::monitorLoop(std::function<void(HotplugEvent)> onEvent) {
  UdevHotplugSource source;
  runHotplugLoop(source, wakeFd_, onEvent);
}

}  // namespace webhid

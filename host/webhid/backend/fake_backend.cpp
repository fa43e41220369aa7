/*
 * Simulates HID devices for tests from a JSON script. fromJson builds one Device record per path,
 * and open hands out FakeConnection objects. Timed steps, scriptControl commands, or direct plug,
 * unplug and hangUp calls change what enumerate and open see. Each device's Presence holds a queue
 * of input reports and a gone flag, and the backend, its connections and its stream threads all
 * share it. mutex_ guards backend state, and eventMutex_ guards the hotplug callback.
 */
#include "fake_backend.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include "../bytes_text.h"
#include "../device_filter.h"
#include "../report_descriptor.h"

namespace webhid {

using nlohmann::json;

// A connection to one fake device. Reads drain the shared Presence queue, writes are recorded and
// may queue scripted answers, and feature reports go to the backend's record for the path.
class FakeConnection : public HidConnection {
 public:
  FakeConnection(FakeBackend& backend, std::string path, const FakeBackend::Device& device)
      : backend_(backend),
        path_(std::move(path)),
        usesReportIds_(device.usesReportIds),
        writeError_(device.writeError),
        answers_(device.answers),
        presence_(device.presence) {}

  // Waits up to timeoutMs for an input or for the device to go. Returns -1 once gone, even if
  // inputs are queued; returns 0 on time-out. Otherwise returns the bytes copied, cutting a report
  // longer than the buffer.
  int read(std::span<std::uint8_t> buffer, int timeoutMs) override {
    std::unique_lock lock(presence_->mutex);
    presence_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return presence_->gone || !presence_->inputs.empty(); });
    if (presence_->gone) return -1;
    if (presence_->inputs.empty()) return 0;
    auto report = std::move(presence_->inputs.front());
    presence_->inputs.pop_front();
    const std::size_t n = std::min(report.size(), buffer.size());
    std::copy_n(report.begin(), n, buffer.begin());
    return static_cast<int>(n);
  }

  // Byte 0 is the report id and the rest is the data. The checks run in this order, so a gone
  // device reports deviceGone even when a writeError is scripted, and only accepted writes are
  // recorded.
  Status write(std::span<const std::uint8_t> report) override {
    if (report.empty()) return Status::failure("empty report");
    if (isGone()) return Status::deviceGone("the device is gone");
    if (!writeError_.empty()) return Status::failure(writeError_);
    backend_.recordWrite(path_, report);
    const std::uint8_t id = report[0];
    const auto data = report.subspan(1);
    // Only the first answer whose id, if set, matches and whose prefix starts the data is used.
    // For example, 02 AA BB matches reportId 2 with prefix AA. A write that matches no answer
    // still succeeds and queues nothing.
    for (const auto& a : answers_) {
      if (a.reportId && *a.reportId != id) continue;
      if (a.prefix.size() > data.size() || !std::equal(a.prefix.begin(), a.prefix.end(), data.begin())) {
        continue;
      }
      // echo sends the written data straight back under the same id; otherwise each scripted reply
      // is queued in order.
      if (a.echo) {
        queueInput(id, data);
      } else {
        for (const auto& r : a.replies) queueInput(r.reportId, r.data);
      }
      break;
    }
    return Status::success();
  }

  Status sendFeatureReport(std::span<const std::uint8_t> report) override {
    if (report.empty()) return Status::failure("empty report");
    if (isGone()) return Status::deviceGone("the device is gone");
    std::lock_guard lock(backend_.mutex_);
    auto it = backend_.devices_.find(path_);
    if (it == backend_.devices_.end() || !it->second.present) return Status::deviceGone("the device is gone");
    // Stored in the backend's device record rather than the connection, so any later
    // getFeatureReport for this path returns it without the id byte.
    it->second.features[report[0]].assign(report.begin() + 1, report.end());
    return Status::success();
  }

  // The caller puts the wanted id in buffer[0]. A 10-byte stored report read into an 8-byte buffer
  // copies 7 data bytes and returns 8.
  int getFeatureReport(std::span<std::uint8_t> buffer, Status& failure) override {
    if (buffer.empty()) {
      failure = Status::failure("empty buffer");
      return -1;
    }
    if (isGone()) {
      failure = Status::deviceGone("the device is gone");
      return -1;
    }
    std::lock_guard lock(backend_.mutex_);
    auto it = backend_.devices_.find(path_);
    if (it == backend_.devices_.end() || !it->second.present) {
      failure = Status::deviceGone("the device is gone");
      return -1;
    }
    auto f = it->second.features.find(buffer[0]);
    if (f == it->second.features.end()) {
      failure = Status::failure("the device answered no feature report with that id");
      return -1;
    }
    // Like hidraw: the report id comes back in byte 0, then the data.
    const std::size_t n = std::min(f->second.size(), buffer.size() - 1);
    std::copy_n(f->second.begin(), n, buffer.begin() + 1);
    return static_cast<int>(n + 1);
  }

 private:
  bool isGone() {
    std::lock_guard lock(presence_->mutex);
    return presence_->gone;
  }

  // The id byte is added only when the device's descriptor uses report ids; otherwise a read
  // returns bare data.
  void queueInput(std::uint8_t reportId, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> raw;
    if (usesReportIds_) raw.push_back(reportId);
    raw.insert(raw.end(), data.begin(), data.end());
    std::lock_guard lock(presence_->mutex);
    presence_->inputs.push_back(std::move(raw));
    presence_->changed.notify_all();
  }

  FakeBackend& backend_;
  std::string path_;
  bool usesReportIds_;
  std::string writeError_;
  std::vector<FakeBackend::Answer> answers_;
  std::shared_ptr<FakeBackend::Presence> presence_;
};

namespace {

// A missing key yields an empty vector rather than an error. A non-string or unparsable value sets
// error and yields nullopt.
std::optional<std::vector<std::uint8_t>> hexField(const json& obj, const char* key, std::string& error,
                                                  const std::string& where) {
  if (!obj.contains(key)) return std::vector<std::uint8_t>{};
  if (!obj[key].is_string()) {
    error = where + ": \"" + key + "\" must be a hex string";
    return std::nullopt;
  }
  auto bytes = parseHex(obj[key].get<std::string>());
  if (!bytes) error = where + ": \"" + key + "\" is not valid hex";
  return bytes;
}

// A missing key succeeds and leaves out untouched, so the caller's default stands. A value that
// wholeNumber rejects against max sets error.
template <class T>
bool uintField(const json& obj, const char* key, T max, T& out, std::string& error,
               const std::string& where) {
  if (!obj.contains(key)) return true;
  auto v = wholeNumber(obj[key], max);
  if (!v) {
    error = where + ": \"" + key + "\" must be an integer 0.." + std::to_string(max);
    return false;
  }
  out = static_cast<T>(*v);
  return true;
}

}  // namespace

// Parsing with exceptions off turns malformed JSON into a discarded value, which is reported
// through error instead of a throw.
std::unique_ptr<FakeBackend> FakeBackend::fromFile(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  std::ifstream in(file, std::ios::binary);
  if (!std::filesystem::is_regular_file(file, ec) || !in) {
    error = "cannot read " + file.string();
    return nullptr;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  json script = json::parse(text, nullptr, false);
  if (script.is_discarded()) {
    error = file.string() + " is not valid JSON";
    return nullptr;
  }
  return fromJson(script, error);
}

// Validates the whole script and returns nullptr with the first problem in error, so no partly
// loaded backend escapes.
std::unique_ptr<FakeBackend> FakeBackend::fromJson(const json& script, std::string& error) {
  std::unique_ptr<FakeBackend> backend(new FakeBackend());
  if (!script.is_object() || !script.contains("devices") || !script["devices"].is_array()) {
    error = "the script needs a \"devices\" list";
    return nullptr;
  }
  for (const auto& d : script["devices"]) {
    const std::string where = "device " + std::to_string(backend->order_.size());
    if (!d.is_object() || !d.contains("path") || !d["path"].is_string() ||
        d["path"].get<std::string>().empty()) {
      error = where + ": needs a \"path\"";
      return nullptr;
    }
    Device dev;
    dev.info.path = d["path"].get<std::string>();
    if (backend->devices_.count(dev.info.path)) {
      error = where + ": path " + dev.info.path + " appears twice";
      return nullptr;
    }
    dev.info.physicalId = d.value("physicalId", dev.info.path);
    dev.info.productName = d.value("productName", "");
    dev.info.serialNumber = d.value("serialNumber", "");
    dev.info.interfaceNumber = d.value("interfaceNumber", -1);
    if (!uintField<std::uint16_t>(d, "vendorId", 0xFFFF, dev.info.vendorId, error, where) ||
        !uintField<std::uint16_t>(d, "productId", 0xFFFF, dev.info.productId, error, where)) {
      return nullptr;
    }
    auto descriptor = hexField(d, "reportDescriptor", error, where);
    if (!descriptor) return nullptr;
    dev.descriptor = *descriptor;
    // A descriptor that does not parse is kept as given, but report-id use and the collection
    // usages keep their defaults.
    auto parsed = parseReportDescriptor(dev.descriptor);
    if (auto* ok = std::get_if<ReportDescriptor>(&parsed)) {
      dev.usesReportIds = ok->usesReportIds;
      for (const auto& c : ok->collections) dev.info.usages.emplace_back(c.usagePage, c.usage);
    }
    dev.present = d.value("present", true);
    dev.openError = d.value("openError", "");
    dev.writeError = d.value("writeError", "");
    for (const auto& a : d.value("answers", json::array())) {
      Answer answer;
      if (a.contains("reportId")) {
        std::uint8_t id = 0;
        if (!uintField<std::uint8_t>(a, "reportId", 255, id, error, where)) return nullptr;
        answer.reportId = id;
      }
      auto prefix = hexField(a, "prefix", error, where);
      if (!prefix) return nullptr;
      answer.prefix = *prefix;
      answer.echo = a.value("echo", false);
      for (const auto& r : a.value("reply", json::array())) {
        Reply reply;
        if (!uintField<std::uint8_t>(r, "reportId", 255, reply.reportId, error, where)) return nullptr;
        auto data = hexField(r, "data", error, where);
        if (!data) return nullptr;
        reply.data = *data;
        answer.replies.push_back(std::move(reply));
      }
      dev.answers.push_back(std::move(answer));
    }
    const json features = d.value("featureReports", json::object());
    // Keys are decimal report ids, such as "3". A key that stoi cannot read leaves n at -1 and
    // fails the range check.
    for (const auto& [id, text] : features.items()) {
      int n = -1;
      try {
        n = std::stoi(id);
      } catch (...) {
      }
      auto data = text.is_string() ? parseHex(text.get<std::string>()) : std::nullopt;
      if (n < 0 || n > 255 || !data) {
        error = where + ": bad feature report " + id;
        return nullptr;
      }
      dev.features[static_cast<std::uint8_t>(n)] = *data;
    }
    dev.presence = std::make_shared<Presence>();
    backend->order_.push_back(dev.info.path);
    backend->devices_.emplace(dev.info.path, std::move(dev));
  }
  for (const auto& s : script.value("steps", json::array())) {
    // Whether a "plug" key is present picks both the kind of step and the field holding its path.
    // For example, {"afterMs":500,"unplug":"/x"} unplugs /x at 500 ms.
    Step step{s.value("afterMs", 0), s.contains("plug"), s.value(s.contains("plug") ? "plug" : "unplug", "")};
    if (!backend->devices_.count(step.path)) {
      error = "step names an unknown device: " + step.path;
      return nullptr;
    }
    backend->steps_.push_back(step);
  }
  return backend;
}

// Steps stop first. Then stopping_ and wake_ release each stream thread waiting for its next tick,
// so the joins below can finish.
FakeBackend::~FakeBackend() {
  stopMonitoring();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& [path, dev] : devices_) {
      std::lock_guard p(dev.presence->mutex);
      dev.presence->changed.notify_all();
    }
  }
  wake_.notify_all();
  for (auto& t : streams_) t.join();
}

std::vector<HidDeviceInfo> FakeBackend::enumerate() {
  std::lock_guard lock(mutex_);
  std::vector<HidDeviceInfo> out;
  // order_ keeps the script's device order; unplugged devices are left out.
  for (const auto& path : order_) {
    const auto& dev = devices_.at(path);
    if (dev.present) out.push_back(dev.info);
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> FakeBackend::reportDescriptor(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(path);
  if (it == devices_.end() || !it->second.present || it->second.descriptor.empty()) return std::nullopt;
  return it->second.descriptor;
}

OpenResult FakeBackend::open(const std::string& path) {
  std::lock_guard lock(mutex_);
  OpenResult result;
  auto it = devices_.find(path);
  if (it == devices_.end() || !it->second.present) {
    result.failure = OpenFailure::NotFound;
    result.error = "the device is gone";
    return result;
  }
  const auto& dev = it->second;
  // "access-denied" and "not-found" map to their failure kinds; any other non-empty openError is
  // passed through as Other.
  if (dev.openError == "access-denied") {
    result.failure = OpenFailure::AccessDenied;
    result.error = "permission denied";
  } else if (dev.openError == "not-found") {
    result.failure = OpenFailure::NotFound;
    result.error = "the device is gone";
  } else if (!dev.openError.empty()) {
    result.failure = OpenFailure::Other;
    result.error = dev.openError;
  } else {
    result.connection = std::make_unique<FakeConnection>(*this, path, dev);
  }
  return result;
}

void FakeBackend::startMonitoring(std::function<void(HotplugEvent)> onEvent) {
  {
    std::lock_guard lock(eventMutex_);
    onEvent_ = std::move(onEvent);
  }
  std::lock_guard lock(mutex_);
  if (!stepsThread_.joinable() && !steps_.empty()) stepsThread_ = std::thread([this] { runSteps(); });
}

// Joins the steps thread before clearing the callback, so no step emits after this returns.
// stopping_ stays set, and stream threads see it at their next tick.
void FakeBackend::stopMonitoring() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (stepsThread_.joinable()) stepsThread_.join();
  std::lock_guard lock(eventMutex_);
  onEvent_ = nullptr;
}

// afterMs counts from when this thread started, not from the previous step. Steps at 100 and then
// 50 both run at about 100 ms, in the order listed.
void FakeBackend::runSteps() {
  const auto start = std::chrono::steady_clock::now();
  for (const auto& step : steps_) {
    {
      std::unique_lock lock(mutex_);
      if (wake_.wait_until(lock, start + std::chrono::milliseconds(step.afterMs),
                           [this] { return stopping_; })) {
        return;
      }
    }
    if (step.plug) {
      plug(step.path);
    } else {
      unplug(step.path);
    }
  }
}

// The callback runs under eventMutex_ only, so it may call back into the backend, and
// stopMonitoring waits for any call in progress.
void FakeBackend::emit(HotplugEvent event) {
  std::lock_guard lock(eventMutex_);
  if (onEvent_) onEvent_(std::move(event));
}

// Fails for an unknown or already present path. The fresh Presence leaves older connections and
// stream threads on the previous one.
Status FakeBackend::plug(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(path);
    if (it == devices_.end()) return Status::failure("no fake device " + path);
    if (it->second.present) return Status::failure(path + " is already plugged in");
    it->second.present = true;
    it->second.presence = std::make_shared<Presence>();
  }
  emit({HotplugEvent::Kind::Added, path});
  return Status::success();
}

// Marks the device absent so enumerate and open skip it, ends its Presence under mutex_, then
// emits Removed after releasing that lock.
Status FakeBackend::unplug(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    auto it = devices_.find(path);
    if (it == devices_.end()) return Status::failure("no fake device " + path);
    if (!it->second.present) return Status::failure(path + " is not plugged in");
    it->second.present = false;
    it->second.presence->end();
  }
  emit({HotplugEvent::Kind::Removed, path});
  return Status::success();
}

// Ends the current Presence as unplug does, but the device stays listed and no hotplug event is
// sent.
Status FakeBackend::hangUp(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = devices_.find(path);
  if (it == devices_.end()) return Status::failure("no fake device " + path);
  if (!it->second.present) return Status::failure(path + " is not plugged in");
  it->second.presence->end();
  return Status::success();
}

void FakeBackend::recordWrite(const std::string& path, std::span<const std::uint8_t> report) {
  std::lock_guard lock(mutex_);
  written_.emplace_back(path, std::vector<std::uint8_t>(report.begin(), report.end()));
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> FakeBackend::writtenReports() {
  std::lock_guard lock(mutex_);
  return written_;
}

// Handles one test command. plug, unplug and hang-up delegate to the methods above; stream starts
// a thread that queues numbered input reports.
Status FakeBackend::scriptControl(const json& command) {
  if (!command.is_object() || !command.contains("action") || !command["action"].is_string() ||
      !command.contains("path") || !command["path"].is_string()) {
    return Status::failure("a script command needs \"action\" and \"path\"");
  }
  const auto action = command["action"].get<std::string>();
  const auto path = command["path"].get<std::string>();
  if (action == "plug") return plug(path);
  if (action == "unplug") return unplug(path);
  if (action == "hang-up") return hangUp(path);
  if (action != "stream") return Status::failure("unknown script action " + action);

  std::uint8_t reportId = 0;
  std::uint32_t size = 64, count = 1000, hz = 1000;
  std::string error;
  if (!uintField<std::uint8_t>(command, "reportId", 255, reportId, error, "stream") ||
      !uintField<std::uint32_t>(command, "size", 4096, size, error, "stream") ||
      !uintField<std::uint32_t>(command, "count", 10'000'000, count, error, "stream") ||
      !uintField<std::uint32_t>(command, "hz", 100'000, hz, error, "stream")) {
    return Status::failure(error);
  }
  if (size < 4 || hz == 0) return Status::failure("stream: size must be >= 4 and hz > 0");
  std::lock_guard lock(mutex_);
  auto it = devices_.find(path);
  if (it == devices_.end() || !it->second.present) return Status::failure(path + " is not plugged in");
  // The thread keeps this Presence, so a re-plug's new Presence never receives its reports, and
  // the thread stops once this one is gone.
  auto presence = it->second.presence;
  const bool ids = it->second.usesReportIds;
  streams_.emplace_back([this, presence, ids, reportId, size, count, hz] {
    // Report i is due at start plus i periods. At 1000 hz each period is 1 ms, so report 250 is
    // due at 250 ms, however late earlier ones ran.
    const auto period = std::chrono::nanoseconds(1'000'000'000LL / hz);
    const auto start = std::chrono::steady_clock::now();
    for (std::uint32_t i = 0; i < count; ++i) {
      {
        std::unique_lock l(mutex_);
        if (wake_.wait_until(l, start + period * i, [this] { return stopping_; })) return;
      }
      std::vector<std::uint8_t> raw;
      if (ids) raw.push_back(reportId);
      // The counter goes into the first four data bytes, low byte first: i = 258 gives 02 01 00
      // 00. The rest up to size is zeros.
      for (int b = 0; b < 4; ++b) raw.push_back(static_cast<std::uint8_t>(i >> (8 * b)));
      raw.resize(raw.size() + size - 4, 0);
      std::lock_guard p(presence->mutex);
      if (presence->gone) return;
      presence->inputs.push_back(std::move(raw));
      presence->changed.notify_all();
    }
  });
  return Status::success();
}

}  // namespace webhid

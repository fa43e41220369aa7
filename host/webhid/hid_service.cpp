/*
 * Answers the page's WebHID messages and keeps a map of present devices keyed by a per-run id.
 * Each device holds its grant key, filter subject, collections JSON, open state and a ticket.
 * Blocking work runs off the calling thread: enumeration on hotplug runs on the backend's watcher
 * thread, and opening or stopping a connection runs through hooks_.runInBackground. Its result
 * comes back as an action on the OutboundQueue, whose drain, built with hooks_.runOnMainThread,
 * runs actions only after the events queued before them. Events wait in events_ until the single
 * pending poll takes them. document_ counts hellos, so requests and events from an older document
 * are refused or dropped. Tickets let late completions see that the device was closed, reopened or
 * handed to a new document since.
 */
#include "hid_service.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "bytes_text.h"
#include "device_json.h"
#include "open_device.h"

namespace webhid {

using nlohmann::json;

namespace {

constexpr std::size_t kMaxBufferedEvents = 100000;  // ~100 s of a 1 kHz stream
// One poll reply carries at most 4096 events; with 10000 queued, three polls take 4096, 4096 and
// 1808.
constexpr std::size_t kMaxEventsPerPoll = 4096;

// Zero-pads to four lowercase hex digits, so 0xab becomes "00ab"; a uint16_t never needs more than
// four, and the fifth byte holds the terminator.
std::string hex4(std::uint16_t v) {
  char buf[5];
  std::snprintf(buf, sizeof buf, "%04x", v);
  return buf;
}

}  // namespace

// Error texts are "Name: message", for example "NotFoundError: The device is not connected.".
std::string pageErrorText(const std::string& name, const std::string& message) {
  return name + ": " + message;
}

std::shared_ptr<HidService> HidService::create(std::shared_ptr<HidBackend> backend,
                                               std::unique_ptr<GrantStore> grants,
                                               ServiceHooks hooks, ServiceOptions options) {
  // outbound_ is built only once the shared_ptr exists, so its drain callback can hold a weak
  // pointer; batches arriving after the service is destroyed are dropped without touching it.
  std::shared_ptr<HidService> service(
      new HidService(std::move(backend), std::move(grants), std::move(hooks), std::move(options)));
  std::weak_ptr<HidService> weak = service;
  service->outbound_ = std::make_shared<OutboundQueue>(
      service->hooks_.runOnMainThread, [weak](std::vector<OutboundEntry>& batch) {
        if (auto self = weak.lock()) self->drain(batch);
      });
  return service;
}

HidService::HidService(std::shared_ptr<HidBackend> backend, std::unique_ptr<GrantStore> grants,
                       ServiceHooks hooks, ServiceOptions options)
    : backend_(std::move(backend)),
      grants_(std::move(grants)),
      hooks_(std::move(hooks)),
      options_(std::move(options)) {
  // With a default logger installed, every later hooks_.log call can skip a null check.
  if (!hooks_.log) hooks_.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

// shutdown is guarded by stopped_, so an explicit shutdown before destruction makes this call a
// no-op.
HidService::~HidService() { shutdown(); }

// Called lazily by handleMessage on the first accepted message; started_ makes a repeated call do
// nothing.
void HidService::start() {
  if (started_) return;
  started_ = true;
  if (!grants_->loadError().empty()) hooks_.log("webhid: " + grants_->loadError());
  // Watch first, then list: a device plugged in between shows up twice at worst, never not at all.
  std::weak_ptr<HidService> weak = weak_from_this();
  auto outbound = outbound_;
  // The listing that an arrival needs runs here, on the backend's watcher thread: a full
  // enumeration takes milliseconds, and on the main thread every plug would stall the window.
  // The backend outlives its watcher (stopMonitoring joins it), so the plain pointer is safe.
  HidBackend* backend = backend_.get();
  backend_->startMonitoring([weak, outbound, backend](HotplugEvent event) {
    // arrived stays empty when the listing no longer shows the path, for example after a quick
    // unplug; onHotplug then only removes. If the path is listed twice, the last match wins.
    std::optional<HidDeviceInfo> arrived;
    if (event.kind == HotplugEvent::Kind::Added) {
      for (auto& info : backend->enumerate()) {
        if (info.path == event.path) arrived = std::move(info);
      }
    }
    // The event and the listing are copied into the action, so the main thread works on its own
    // copies.
    outbound->pushAction([weak, event, arrived] {
      if (auto self = weak.lock()) self->onHotplug(event, arrived);
    });
  });
  // Devices present at start are added without connect events; the page learns of them through
  // getDevices.
  for (const auto& info : backend_->enumerate()) addDevice(info, false);
}

void HidService::shutdown() {
  if (stopped_) return;
  stopped_ = true;
  // Monitoring is stopped first, so no new hotplug action can arrive while open devices are being
  // stopped.
  if (started_) backend_->stopMonitoring();
  for (auto& [id, d] : devices_) {
    // Unlike other paths, open devices are stopped synchronously on this thread.
    if (d.open) d.open->stop();
    d.open.reset();
  }
  if (poll_) {
    // A waiting poll is answered with an empty array rather than left hanging.
    poll_->resolve(json::array());
    poll_.reset();
  }
}

// ---- events -------------------------------------------------------------------------------

void HidService::drain(std::vector<OutboundEntry>& batch) {
  for (auto& entry : batch) {
    if (entry.event) {
      // Events tagged with an older document number are dropped here, even though they were queued
      // before the hello.
      if (entry.document == document_) pushEvent(std::move(*entry.event));
    } else if (entry.action) {
      // A completion must not overtake the events queued before it.
      deliverEvents();
      entry.action();
    }
  }
  // Events queued after the last action in the batch are delivered too.
  deliverEvents();
}

void HidService::pushEvent(json event) {
  // When the buffer is full, only the single oldest event is dropped. The warning is logged once
  // per document, because hello resets droppedWarning_.
  if (events_.size() >= kMaxBufferedEvents) {
    events_.pop_front();
    if (!droppedWarning_) {
      droppedWarning_ = true;
      hooks_.log("webhid: the page is not taking its HID events; dropping the oldest");
    }
  }
  events_.push_back(std::move(event));
}

void HidService::deliverEvents() {
  // With no waiting poll, events stay buffered; the next poll call delivers them.
  if (!poll_ || events_.empty()) return;
  json batch = json::array();
  const std::size_t n = std::min(events_.size(), kMaxEventsPerPoll);
  for (std::size_t i = 0; i < n; ++i) {
    batch.push_back(std::move(events_.front()));
    events_.pop_front();
  }
  auto reply = std::move(*poll_);
  // poll_ is cleared before resolving, so a poll arriving afterwards is stored rather than
  // answering the one already used.
  poll_.reset();
  reply.resolve(std::move(batch));
}

// ---- presence -----------------------------------------------------------------------------

void HidService::onHotplug(const HotplugEvent& event, const std::optional<HidDeviceInfo>& arrived) {
  // Hotplug actions that were still queued when the service stopped are ignored.
  if (stopped_) return;
  // A path seen again means the old appearance is over, whatever the order of the events.
  for (auto it = devices_.begin(); it != devices_.end(); ++it) {
    // Any device at this path is removed, with a disconnect event if it is granted. A re-plug is
    // then added under a fresh id, so the page sees a disconnect followed by a connect.
    if (it->second.info.path == event.path) {
      removeDevice(it, true);
      break;
    }
  }
  // An Added event whose path was missing from the listing ends with the removal alone.
  if (event.kind == HotplugEvent::Kind::Added && arrived) addDevice(*arrived, true);
}

void HidService::addDevice(const HidDeviceInfo& info, bool announce) {
  PresentDevice d;
  // Ids only grow within a run, so a re-plugged device never takes an old id.
  d.id = nextId_++;
  d.info = info;
  d.key = GrantKey{info.vendorId, info.productId, info.productName, info.serialNumber};
  d.subject.vendorId = info.vendorId;
  d.subject.productId = info.productId;

  // A missing or malformed descriptor is only logged; the device is still added, using the
  // fallback below.
  auto bytes = backend_->reportDescriptor(info.path);
  if (!bytes) {
    hooks_.log("webhid: cannot read the report descriptor of " + info.path);
  } else {
    auto parsed = parseReportDescriptor(*bytes);
    if (auto* ok = std::get_if<ReportDescriptor>(&parsed)) {
      d.descriptor = std::move(*ok);
    } else {
      const auto& e = std::get<DescriptorError>(parsed);
      hooks_.log("webhid: the report descriptor of " + info.path + " is malformed (" + e.message +
                 " at byte " + std::to_string(e.offset) + ")");
    }
  }
  if (d.descriptor) {
    d.collections = collectionsJson(d.descriptor->collections);
    // Only top-level collections go into the filter subject; children are not matched.
    for (const auto& c : d.descriptor->collections) d.subject.collections.emplace_back(c.usagePage, c.usage);
  } else {
    // Without a descriptor the usages hidapi found still let filters and the page see the
    // interface; its reports stay unknown, so it cannot be written to.
    d.collections = json::array();
    for (const auto& [page, usage] : info.usages) {
      d.subject.collections.emplace_back(page, usage);
      d.collections.push_back({{"usagePage", page}, {"usage", usage}, {"type", 1},
                               {"children", json::array()}, {"inputReports", json::array()},
                               {"outputReports", json::array()}, {"featureReports", json::array()}});
    }
  }
  // The grant is looked up before d is moved into the map.
  const bool granted = grants_->isGranted(d.key);
  const auto id = d.id;
  devices_.emplace(id, std::move(d));
  // d was moved from, so the announced JSON is built from the copy stored in devices_.
  if (announce && granted) pushEvent({{"type", "connect"}, {"device", deviceJson(devices_.at(id))}});
}

void HidService::removeDevice(std::map<std::uint64_t, PresentDevice>::iterator it, bool announce) {
  PresentDevice& d = it->second;
  // The connection is stopped off this thread with no completion, because the device entry is
  // erased right after.
  if (d.open) stopInBackground(std::move(d.open), nullptr);
  if (announce && grants_->isGranted(d.key)) {
    // The disconnect JSON is built before erase, since deviceJson reads from d.
    pushEvent({{"type", "disconnect"}, {"device", deviceJson(d)}});
  }
  devices_.erase(it);
}

void HidService::onDeviceGone(std::uint64_t id, std::uint64_t ticket) {
  if (stopped_) return;
  auto it = devices_.find(id);
  // Gone already (its unplug came first), or closed or opened again since: nothing to tell.
  if (it == devices_.end() || it->second.ticket != ticket || it->second.state != State::Open) return;
  // The same end as an unplug: the remove event that may follow finds nothing left, and a later
  // plug of the same node is a new device.
  removeDevice(it, true);
}

// The lambda owns the connection, so stop and destruction happen on the background thread. then is
// queued back through outbound_, so it runs in drain after events already queued.
void HidService::stopInBackground(std::shared_ptr<OpenDevice> device, std::function<void()> then) {
  auto outbound = outbound_;
  hooks_.runInBackground([device = std::move(device), then = std::move(then), outbound]() mutable {
    device->stop();
    device.reset();
    if (then) outbound->pushAction(std::move(then));
  });
}

// Devices without a grant look absent to the page, and its requests get the same NotFoundError as
// for an unplugged device.
HidService::PresentDevice* HidService::grantedDevice(std::uint64_t id) {
  auto it = devices_.find(id);
  if (it == devices_.end() || !grants_->isGranted(it->second.key)) return nullptr;
  return &it->second;
}

json HidService::deviceJson(const PresentDevice& d) const {
  return {{"deviceId", d.id},
          {"vendorId", d.info.vendorId},
          {"productId", d.info.productId},
          {"productName", d.info.productName},
          {"collections", d.collections}};
}

// Formats a label such as "Unknown HID device (1234:00ab)" when the device reports no product
// name.
std::string HidService::deviceLabel(const PresentDevice& d) const {
  const std::string name = d.info.productName.empty() ? "Unknown HID device" : d.info.productName;
  return name + " (" + hex4(d.info.vendorId) + ":" + hex4(d.info.productId) + ")";
}

// ---- page messages ------------------------------------------------------------------------

void HidService::handleMessage(const json& body, Responder reply) {
  auto parsed = parsePageRequest(body);
  if (auto* e = std::get_if<PageError>(&parsed)) {
    // Malformed messages are rejected before the stopped check, so they always get their parse
    // error.
    reply.reject(e->text());
    return;
  }
  if (stopped_) {
    reply.reject(pageErrorText("InvalidStateError", "The HID service has stopped."));
    return;
  }
  // The first accepted message starts the watcher and the initial listing.
  if (!started_) start();
  auto& req = std::get<PageRequest>(parsed);
  // A document that was replaced (navigation, reload) may still be running for a moment; it
  // must neither take the new document's events nor use its devices.
  if (req.op != PageOp::Hello && req.document != document_) {
    reply.reject(pageErrorText("InvalidStateError", "This page has been replaced by a newer one."));
    return;
  }
  switch (req.op) {
    case PageOp::Hello: hello(reply); break;
    case PageOp::Poll: poll(std::move(reply)); break;
    case PageOp::GetDevices: getDevices(reply); break;
    case PageOp::RequestDevice: requestDevice(req, std::move(reply)); break;
    case PageOp::Open: open(req.deviceId, std::move(reply)); break;
    case PageOp::Close: close(req.deviceId, std::move(reply)); break;
    case PageOp::Forget: forget(req.deviceId, std::move(reply)); break;
    case PageOp::SendReport:
    case PageOp::SendFeatureReport:
    case PageOp::ReceiveFeatureReport: transfer(req, std::move(reply)); break;
    case PageOp::Script: {
      // Script commands work only when options_.scriptControls is set; otherwise the backend is
      // never asked.
      if (!options_.scriptControls) {
        reply.reject(pageErrorText("NotAllowedError", "Script commands are for the test backend only."));
        break;
      }
      auto status = backend_->scriptControl(req.script);
      if (status.ok()) {
        reply.resolve(nullptr);
      } else {
        reply.reject(pageErrorText("NotAllowedError", status.error));
      }
      break;
    }
  }
}

void HidService::hello(Responder& reply) {
  // A new document: what the previous one opened is closed, its events are dropped.
  ++document_;
  events_.clear();
  droppedWarning_ = false;
  if (poll_) {
    poll_->resolve(json::array());
    poll_.reset();
  }
  for (auto& [id, d] : devices_) {
    if (d.open) stopInBackground(std::move(d.open), nullptr);
    d.state = State::Closed;
    // Bumping the ticket makes pending open completions of the old document fail their ticket
    // check.
    ++d.ticket;
  }
  // The page must send this document number with every later request.
  reply.resolve({{"document", document_}, {"scriptControls", options_.scriptControls}});
}

void HidService::poll(Responder reply) {
  // A poll already waiting is answered with an empty array before the new one replaces it.
  if (poll_) poll_->resolve(json::array());  // only the newest poll waits
  poll_ = std::move(reply);
  // Events already buffered go out at once instead of waiting for the next event.
  deliverEvents();
}

void HidService::getDevices(Responder& reply) {
  json list = json::array();
  for (const auto& [id, d] : devices_) {
    if (grants_->isGranted(d.key)) list.push_back(deviceJson(d));
  }
  reply.resolve(std::move(list));
}

void HidService::requestDevice(PageRequest& req, Responder reply) {
  // Only one chooser may be open; finishChoice clears the flag when the dialog answers.
  if (chooserOpen_) {
    reply.reject(pageErrorText("InvalidStateError", "A device chooser is already open."));
    return;
  }
  // One line per physical device, as a user thinks of it, even if it has several interfaces.
  std::vector<std::string> physicalIds, labels;
  for (const auto& [id, d] : devices_) {
    if (!matchesRequest(d.subject, req.filters, req.exclusionFilters)) continue;
    // Interfaces sharing a physicalId collapse into one line, labelled by the first match in id
    // order.
    if (std::find(physicalIds.begin(), physicalIds.end(), d.info.physicalId) != physicalIds.end()) continue;
    physicalIds.push_back(d.info.physicalId);
    labels.push_back(deviceLabel(d));
  }
  chooserOpen_ = true;
  const ChooserTexts texts = hooks_.chooserTexts ? hooks_.chooserTexts() : ChooserTexts{};
  // The title depends on whether any device matched; the dialog is shown even when the list is
  // empty.
  shell::ListChooserTexts dialog{labels.empty() ? texts.noneTitle : texts.selectTitle, texts.cancelLabel,
                                 texts.acceptLabel};
  std::weak_ptr<HidService> weak = weak_from_this();
  hooks_.chooseFromList(
      std::move(dialog), labels,
      [weak, physicalIds, filters = req.filters, exclusions = req.exclusionFilters,
       reply](std::optional<std::size_t> choice) {
        auto self = weak.lock();
        if (!self) {
          // If the service is gone when the dialog answers, the page gets an empty selection.
          reply.resolve(json::array());
          return;
        }
        self->finishChoice(physicalIds, filters, exclusions, choice, reply);
      });
}

void HidService::finishChoice(std::vector<std::string> physicalIds, std::vector<DeviceFilter> filters,
                              std::vector<DeviceFilter> exclusions, std::optional<std::size_t> choice,
                              Responder reply) {
  chooserOpen_ = false;
  json chosen = json::array();
  // A cancelled dialog or an index past the list grants nothing and answers with an empty array.
  if (!choice || *choice >= physicalIds.size()) {
    reply.resolve(std::move(chosen));
    return;
  }
  // The device may have gone while the dialog was open; then nothing is granted. The user chose
  // a device, so the grant covers all its interfaces (the mouse's firmware-update interface
  // with its configuration one); the answer lists those the request asked for.
  const std::string& physicalId = physicalIds[*choice];
  // Only devices still present are granted, so if the chosen device was unplugged the answer is
  // empty.
  for (const auto& [id, d] : devices_) {
    if (d.info.physicalId != physicalId) continue;
    if (!grants_->grant(d.key)) {
      hooks_.log("webhid: the permission for " + deviceLabel(d) + " holds for this run only: " +
                 grants_->saveError());
    }
    // For a device with interface A matching the filters and interface B not matching, both are
    // granted but only A is returned.
    if (matchesRequest(d.subject, filters, exclusions)) chosen.push_back(deviceJson(d));
  }
  reply.resolve(std::move(chosen));
}

void HidService::open(std::uint64_t id, Responder reply) {
  PresentDevice* d = grantedDevice(id);
  if (!d) {
    reply.reject(pageErrorText("NotFoundError", "The device is not connected."));
    return;
  }
  if (d->state == State::Open) {
    reply.reject(pageErrorText("InvalidStateError", "The device is already open."));
    return;
  }
  if (d->state != State::Closed) {
    reply.reject(pageErrorText("InvalidStateError",
                               "An operation that changes the device state is in progress."));
    return;
  }
  // Opening blocks any further open or close until finishOpen sets the state to Open or back to
  // Closed.
  d->state = State::Opening;
  const auto ticket = ++d->ticket;
  std::weak_ptr<HidService> weak = weak_from_this();
  auto backend = backend_;
  auto outbound = outbound_;
  // The path is copied because d may be erased before the background task runs.
  const std::string path = d->info.path;
  hooks_.runInBackground([weak, backend, outbound, path, id, ticket, reply] {
    // The result is kept in a shared_ptr so the copyable action lambda can carry it to the main
    // thread.
    auto result = std::make_shared<OpenResult>(backend->open(path));
    outbound->pushAction([weak, id, ticket, result, reply] {
      if (auto self = weak.lock()) {
        self->finishOpen(id, ticket, std::move(*result), reply);
      } else {
        reply.reject(pageErrorText("InvalidStateError", "The HID service has stopped."));
      }
    });
  });
}

void HidService::finishOpen(std::uint64_t id, std::uint64_t ticket, OpenResult result, Responder reply) {
  auto it = devices_.find(id);
  if (it == devices_.end() || stopped_) {
    reply.reject(pageErrorText("NotFoundError", "The device was disconnected."));
    return;  // result.connection closes here
  }
  PresentDevice& d = it->second;
  // A changed ticket means a hello, forget or removal happened after the open began; the new
  // connection is dropped.
  if (d.ticket != ticket || d.state != State::Opening) {
    reply.reject(pageErrorText("InvalidStateError", "The page that opened the device went away."));
    return;
  }
  if (!result.connection) {
    d.state = State::Closed;
    std::string message = "Cannot open " + deviceLabel(d) + " at " + d.info.path + ": " + result.error + ".";
    // The udev hint is added only for access-denied failures, and only when the option holds one.
    if (result.failure == OpenFailure::AccessDenied && !options_.udevRuleHint.empty()) {
      message += " " + options_.udevRuleHint;
    }
    hooks_.log("webhid: " + message);
    // Only NotFound becomes NotFoundError; every other failure becomes NotAllowedError.
    reply.reject(pageErrorText(result.failure == OpenFailure::NotFound ? "NotFoundError" : "NotAllowedError",
                               message));
    return;
  }
  OpenDevice::Params params;
  params.deviceId = d.id;
  params.document = document_;
  params.usesReportIds = d.descriptor && d.descriptor->usesReportIds;
  // Without a descriptor, reports are taken as unnumbered and input reports get a 4096-byte limit.
  params.maxInputBytes = d.descriptor ? d.descriptor->maxReportSize(ReportKind::Input) : 4096;
  params.label = deviceLabel(d) + " at " + d.info.path;
  std::weak_ptr<HidService> weak = weak_from_this();
  // The callback carries this open's ticket, so a disconnect reported by an older connection is
  // ignored by onDeviceGone.
  params.onGone = [weak, id, ticket] {
    if (auto self = weak.lock()) self->onDeviceGone(id, ticket);
  };
  d.open = std::make_shared<OpenDevice>(std::move(result.connection), params, outbound_, hooks_.log);
  d.open->start();
  d.state = State::Open;
  reply.resolve(nullptr);
}

void HidService::close(std::uint64_t id, Responder reply) {
  PresentDevice* d = grantedDevice(id);
  if (!d) {
    reply.reject(pageErrorText("NotFoundError", "The device is not connected."));
    return;
  }
  // Closing a device that is already closed succeeds without any work.
  if (d->state == State::Closed) {
    reply.resolve(nullptr);
    return;
  }
  if (d->state != State::Open) {
    reply.reject(pageErrorText("InvalidStateError",
                               "An operation that changes the device state is in progress."));
    return;
  }
  d->state = State::Closing;
  const auto ticket = ++d->ticket;
  std::weak_ptr<HidService> weak = weak_from_this();
  // The completion sets Closed only if the ticket is unchanged; a hello or forget that bumped it
  // has already set Closed. The reply resolves either way.
  stopInBackground(std::move(d->open), [weak, id, ticket, reply] {
    if (auto self = weak.lock()) {
      auto it = self->devices_.find(id);
      if (it != self->devices_.end() && it->second.ticket == ticket) it->second.state = State::Closed;
    }
    reply.resolve(nullptr);
  });
}

void HidService::forget(std::uint64_t id, Responder reply) {
  PresentDevice* d = grantedDevice(id);
  if (!d) {
    // Asking to forget an unknown or ungranted device resolves quietly.
    reply.resolve(nullptr);  // nothing to forget
    return;
  }
  const GrantKey key = d->key;
  // The grant stays revoked for this run even when the file cannot be rewritten.
  if (!grants_->revoke(key)) hooks_.log("webhid: " + grants_->saveError());
  // Every interface under the same grant is closed with it.
  for (auto& [otherId, other] : devices_) {
    if (other.key != key) continue;
    if (other.open) stopInBackground(std::move(other.open), nullptr);
    other.state = State::Closed;
    // The ticket bump makes a pending open completion for these interfaces fail its check, so none
    // of them can reopen through a late completion.
    ++other.ticket;
  }
  reply.resolve(nullptr);
}

void HidService::transfer(PageRequest& req, Responder reply) {
  PresentDevice* d = grantedDevice(req.deviceId);
  if (!d) {
    reply.reject(pageErrorText("NotFoundError", "The device is not connected."));
    return;
  }
  // Both are checked: the state must be Open and the connection must still be held.
  if (d->state != State::Open || !d->open) {
    reply.reject(pageErrorText("InvalidStateError", "The device must be opened first."));
    return;
  }
  // Without a descriptor, report sizes are unknown, so no transfer is allowed.
  if (!d->descriptor) {
    reply.reject(pageErrorText("NotAllowedError",
                               "The device's report descriptor could not be read, so its reports are unknown."));
    return;
  }
  const ReportKind kind = req.op == PageOp::SendReport ? ReportKind::Output : ReportKind::Feature;
  const char* what = kind == ReportKind::Output ? "output" : "feature";
  const auto size = d->descriptor->reportSize(kind, req.reportId);
  if (!size) {
    std::string message = "The device has no " + std::string(what) + " report with id " +
                          std::to_string(req.reportId) + ".";
    // Devices without numbered reports accept only report id 0, so a non-zero id gets a hint in
    // the error.
    if (!d->descriptor->usesReportIds && req.reportId != 0) {
      message += " It does not number its reports: use report id 0.";
    }
    reply.reject(pageErrorText("TypeError", message));
    return;
  }
  // Shorter data is allowed. If the report holds 8 bytes, 9 bytes are rejected with "holds at most
  // 8 bytes, not 9".
  if (req.data.size() > *size) {
    reply.reject(pageErrorText("TypeError", "The " + std::string(what) + " report " +
                                                std::to_string(req.reportId) + " holds at most " +
                                                std::to_string(*size) + " bytes, not " +
                                                std::to_string(req.data.size()) + "."));
    return;
  }

  OpenDevice::Job job;
  job.reportId = req.reportId;
  if (req.op == PageOp::SendReport) {
    job.kind = OpenDevice::Job::Kind::Output;
    job.data = std::move(req.data);
    job.done = [reply](Status status, std::vector<std::uint8_t>) {
      if (status.ok()) {
        reply.resolve(nullptr);
      } else {
        reply.reject(pageErrorText("NetworkError", "Failed to write the report: " + status.error + "."));
      }
    };
  } else if (req.op == PageOp::SendFeatureReport) {
    job.kind = OpenDevice::Job::Kind::SendFeature;
    job.data = std::move(req.data);
    job.done = [reply](Status status, std::vector<std::uint8_t>) {
      if (status.ok()) {
        reply.resolve(nullptr);
      } else {
        reply.reject(pageErrorText("NetworkError", "Failed to write the feature report: " + status.error + "."));
      }
    };
  } else {
    job.kind = OpenDevice::Job::Kind::ReceiveFeature;
    // A feature read asks for the full size the descriptor gives for this report.
    job.featureBytes = *size;
    job.done = [reply](Status status, std::vector<std::uint8_t> bytes) {
      if (status.ok()) {
        // Bytes received are sent to the page base64-encoded under "data".
        reply.resolve({{"data", base64Encode(bytes)}});
      } else {
        reply.reject(pageErrorText("NetworkError", "Failed to receive the feature report: " + status.error + "."));
      }
    };
  }
  // The reply travels with the job; done resolves or rejects it once OpenDevice finishes the
  // transfer.
  d->open->submit(std::move(job));
}

}  // namespace webhid

#pragma once
// The native half of navigator.hid: which HID interfaces are present, which of them the user
// allowed, and what the page asks of them. The page's messages arrive here already passed by the
// shell (local page of window "main" only); this class checks them once more in full.
//
// Threads: every public method runs on the main thread. Device I/O runs on each open device's
// reader and writer threads; opening and closing run on background tasks; plugs arrive on the
// backend's monitor thread. All of them come back to the main thread through one ordered queue.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/hid_backend.h"
#include "device_filter.h"
#include "grant_store.h"
#include "outbound_queue.h"
#include "page_request.h"
#include "report_descriptor.h"
#include "shell/chooser.h"

namespace webhid {

class OpenDevice;

// The device chooser's own texts. The application gives them in the language of its page; these
// are the English ones.
struct ChooserTexts {
  std::string selectTitle = "Select a HID device to connect";  // devices to choose from
  std::string noneTitle = "No compatible HID device found";    // none matches the request
  std::string cancelLabel = "_Cancel";
  std::string acceptLabel = "_OK";
};

struct ServiceHooks {
  std::function<void(std::function<void()>)> runOnMainThread;  // from any thread
  std::function<void(std::function<void()>)> runInBackground;  // may block
  // A modal list; done runs on the main thread with the index, or nothing when cancelled.
  std::function<void(shell::ListChooserTexts texts, std::vector<std::string> items,
                     std::function<void(std::optional<std::size_t>)> done)>
      chooseFromList;
  // The chooser's texts as they are when it opens (the page's language may have changed since
  // the last time); unset: the English ones.
  std::function<ChooserTexts()> chooserTexts;
  std::function<void(const std::string&)> log;  // one line for standard error
};

// How the page's promise gets settled; either may be called once.
struct Responder {
  std::function<void(nlohmann::json)> resolve;
  std::function<void(std::string)> reject;
};

struct ServiceOptions {
  bool scriptControls = false;  // accept the test-only "script" operation
  std::string udevRuleHint;     // what to tell a user whose device cannot be opened
};

class HidService : public std::enable_shared_from_this<HidService> {
 public:
  static std::shared_ptr<HidService> create(std::shared_ptr<HidBackend> backend,
                                            std::unique_ptr<GrantStore> grants, ServiceHooks hooks,
                                            ServiceOptions options);
  ~HidService();

  // Starts the hot-plug watch and takes the first inventory.
  void start();
  void handleMessage(const nlohmann::json& body, Responder reply);
  // Closes every device and stops the watcher; blocks until their threads ended.
  void shutdown();

  // Events held for the next poll (tests look at this).
  std::size_t bufferedEventCount() const { return events_.size(); }

 private:
  enum class State { Closed, Opening, Open, Closing };
  struct PresentDevice {
    std::uint64_t id = 0;
    HidDeviceInfo info;
    std::optional<ReportDescriptor> descriptor;
    nlohmann::json collections;
    FilterSubject subject;
    GrantKey key;
    State state = State::Closed;
    std::uint64_t ticket = 0;  // changes with every open or close started
    std::shared_ptr<OpenDevice> open;
  };

  HidService(std::shared_ptr<HidBackend> backend, std::unique_ptr<GrantStore> grants,
             ServiceHooks hooks, ServiceOptions options);

  void drain(std::vector<OutboundEntry>& batch);
  void deliverEvents();
  void pushEvent(nlohmann::json event);

  // arrived: the listing of the added path, made on the watcher thread (nothing for a removal).
  void onHotplug(const HotplugEvent& event, const std::optional<HidDeviceInfo>& arrived);
  void addDevice(const HidDeviceInfo& info, bool announce);
  void removeDevice(std::map<std::uint64_t, PresentDevice>::iterator it, bool announce);
  // A read or write of the open device found it gone, with or without a remove event to come.
  void onDeviceGone(std::uint64_t id, std::uint64_t ticket);
  void stopInBackground(std::shared_ptr<OpenDevice> device, std::function<void()> then);

  PresentDevice* grantedDevice(std::uint64_t id);
  nlohmann::json deviceJson(const PresentDevice& d) const;
  std::string deviceLabel(const PresentDevice& d) const;

  void hello(Responder& reply);
  void poll(Responder reply);
  void getDevices(Responder& reply);
  void requestDevice(PageRequest& req, Responder reply);
  void finishChoice(std::vector<std::string> physicalIds, std::vector<DeviceFilter> filters,
                    std::vector<DeviceFilter> exclusions, std::optional<std::size_t> choice,
                    Responder reply);
  void open(std::uint64_t id, Responder reply);
  void finishOpen(std::uint64_t id, std::uint64_t ticket, OpenResult result, Responder reply);
  void close(std::uint64_t id, Responder reply);
  void forget(std::uint64_t id, Responder reply);
  void transfer(PageRequest& req, Responder reply);

  std::shared_ptr<HidBackend> backend_;
  std::unique_ptr<GrantStore> grants_;
  ServiceHooks hooks_;
  ServiceOptions options_;
  std::shared_ptr<OutboundQueue> outbound_;

  std::map<std::uint64_t, PresentDevice> devices_;  // by id; ids only grow
  std::uint64_t nextId_ = 1;
  std::uint64_t document_ = 1;
  std::optional<Responder> poll_;
  std::deque<nlohmann::json> events_;
  bool droppedWarning_ = false;
  bool chooserOpen_ = false;
  bool started_ = false, stopped_ = false;
};

// The page-facing reject text, "<ErrorName>: <message>".
std::string pageErrorText(const std::string& name, const std::string& message);

}  // namespace webhid

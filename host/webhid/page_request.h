#pragma once
// The messages the page script posts, checked before anything acts on them. Every field has a
// type and a range; anything else is refused with an error the page turns into an exception.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "device_filter.h"

namespace webhid {

// Data of one report from the page; the device's own report size is checked later.
inline constexpr std::size_t kMaxPageReportBytes = 16384;
// Device ids are JavaScript numbers: keep them exact.
inline constexpr std::uint64_t kMaxDeviceId = (1ULL << 53) - 1;

enum class PageOp {
  Hello,                // a new document: forget the previous one's open devices and events
  Poll,                 // wait for the next batch of events
  GetDevices,
  RequestDevice,
  Open,
  Close,
  Forget,
  SendReport,
  SendFeatureReport,
  ReceiveFeatureReport,
  Script,               // test-only remote control of a scripted backend
};

struct PageRequest {
  PageOp op = PageOp::Hello;
  std::uint64_t document = 0;  // the page document, as "hello" named it (0 before)
  std::uint64_t deviceId = 0;
  std::uint8_t reportId = 0;
  std::vector<std::uint8_t> data;
  std::vector<DeviceFilter> filters, exclusionFilters;
  nlohmann::json script;
};

// name is the exception's name on the page: TypeError, NotFoundError, InvalidStateError,
// NotAllowedError or NetworkError.
struct PageError {
  std::string name;
  std::string message;
  std::string text() const { return name + ": " + message; }
};

using PageRequestResult = std::variant<PageRequest, PageError>;
PageRequestResult parsePageRequest(const nlohmann::json& body);

}  // namespace webhid

/*
 * Turns a page message into a PageRequest, or into a TypeError PageError at the first bad field.
 * The operation table says which of deviceId, reportId and data each operation requires.
 * requestDevice and script then read their own fields.
 */
#include "page_request.h"

#include <map>

#include "bytes_text.h"

namespace webhid {

namespace {

PageError typeError(std::string message) { return PageError{"TypeError", std::move(message)}; }

struct OpInfo {
  PageOp op;
  bool device, reportId, data;
};

// Built once, on first use; a lookup that misses means an unknown operation.
const std::map<std::string, OpInfo>& ops() {
  static const std::map<std::string, OpInfo> table = {
      {"hello", {PageOp::Hello, false, false, false}},
      {"poll", {PageOp::Poll, false, false, false}},
      {"getDevices", {PageOp::GetDevices, false, false, false}},
      {"requestDevice", {PageOp::RequestDevice, false, false, false}},
      {"open", {PageOp::Open, true, false, false}},
      {"close", {PageOp::Close, true, false, false}},
      {"forget", {PageOp::Forget, true, false, false}},
      {"sendReport", {PageOp::SendReport, true, true, true}},
      {"sendFeatureReport", {PageOp::SendFeatureReport, true, true, true}},
      {"receiveFeatureReport", {PageOp::ReceiveFeatureReport, true, true, false}},
      {"script", {PageOp::Script, false, false, false}},
  };
  return table;
}

}  // namespace

PageRequestResult parsePageRequest(const nlohmann::json& body) {
  if (!body.is_object()) return typeError("A HID message must be an object.");
  auto opIt = body.find("op");
  if (opIt == body.end() || !opIt->is_string()) return typeError("A HID message needs an 'op' text.");
  auto info = ops().find(opIt->get<std::string>());
  if (info == ops().end()) return typeError("Unknown HID operation '" + opIt->get<std::string>() + "'.");

  PageRequest req;
  req.op = info->second.op;
  // 'document' is optional and stays 0 when absent; when present it must be a whole number no
  // larger than kMaxDeviceId.
  if (auto d = body.find("document"); d != body.end()) {
    auto doc = wholeNumber(*d, kMaxDeviceId);
    if (!doc) return typeError("'document' must be a whole number.");
    req.document = *doc;
  }
  if (info->second.device) {
    auto it = body.find("deviceId");
    auto id = it == body.end() ? std::nullopt : wholeNumber(*it, kMaxDeviceId);
    // A missing, non-integer, too large or zero id all give the same error.
    if (!id || *id == 0) return typeError("'deviceId' must be a positive integer.");
    req.deviceId = *id;
  }
  if (info->second.reportId) {
    auto it = body.find("reportId");
    // Any value from 0 to 255 passes, 0 included.
    auto id = it == body.end() ? std::nullopt : wholeNumber(*it, 255);
    if (!id) return typeError("'reportId' must be an integer between 0 and 255.");
    req.reportId = static_cast<std::uint8_t>(*id);
  }
  if (info->second.data) {
    auto it = body.find("data");
    if (it == body.end() || !it->is_string()) return typeError("'data' must be base64 text.");
    const auto& text = it->get_ref<const std::string&>();
    // Refuses oversized text before decoding it: base64 of 16384 bytes takes at most (16384 + 2) /
    // 3 * 4 = 21848 characters.
    if (text.size() > (kMaxPageReportBytes + 2) / 3 * 4) {
      return typeError("The report is longer than " + std::to_string(kMaxPageReportBytes) + " bytes.");
    }
    auto bytes = base64Decode(text);
    if (!bytes) return typeError("'data' is not valid base64.");
    // Still needed after the length check, because 21848 characters can decode to as many as 16386
    // bytes.
    if (bytes->size() > kMaxPageReportBytes) {
      return typeError("The report is longer than " + std::to_string(kMaxPageReportBytes) + " bytes.");
    }
    req.data = std::move(*bytes);
  }
  if (req.op == PageOp::RequestDevice) {
    auto f = body.find("filters");
    // 'filters' must be present; parseFilterList checks what it contains.
    if (f == body.end()) return typeError("requestDevice needs 'filters'.");
    auto filters = parseFilterList(*f, "filters");
    if (auto* e = std::get_if<std::string>(&filters)) return typeError(*e);
    req.filters = std::get<std::vector<DeviceFilter>>(std::move(filters));
    auto x = body.find("exclusionFilters");
    // An absent or null exclusionFilters leaves the list empty; a list that is given must hold at
    // least one filter.
    if (x != body.end() && !x->is_null()) {
      auto exclusions = parseFilterList(*x, "exclusionFilters");
      if (auto* e = std::get_if<std::string>(&exclusions)) return typeError(*e);
      req.exclusionFilters = std::get<std::vector<DeviceFilter>>(std::move(exclusions));
      if (req.exclusionFilters.empty()) return typeError("'exclusionFilters' must not be empty.");
    }
  }
  // Only the command's shape is checked here; the object is kept whole.
  if (req.op == PageOp::Script) {
    auto s = body.find("command");
    if (s == body.end() || !s->is_object()) return typeError("'command' must be an object.");
    req.script = *s;
  }
  return req;
}

}  // namespace webhid

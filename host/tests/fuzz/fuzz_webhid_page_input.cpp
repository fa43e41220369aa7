// libFuzzer target: the report descriptor parser and the page-message checks get arbitrary
// bytes; they must answer with a result or an error, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "webhid/bytes_text.h"
#include "webhid/device_json.h"
#include "webhid/page_request.h"
#include "webhid/report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto parsed = webhid::parseReportDescriptor(bytes);
  if (auto* d = std::get_if<webhid::ReportDescriptor>(&parsed)) {
    (void)webhid::collectionsJson(d->collections).dump();
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto body = nlohmann::json::parse(text, nullptr, false);
  if (!body.is_discarded()) (void)webhid::parsePageRequest(body);
  (void)webhid::base64Decode(text);
  (void)webhid::parseHex(text);
  return 0;
}

#pragma once
// WebHID device filters (requestDevice's "filters" and "exclusionFilters"): checking what the page
// passed, and matching a device against them as the WebHID standard describes.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace webhid {

struct DeviceFilter {
  std::optional<std::uint32_t> vendorId;  // unsigned long in the standard's IDL
  std::optional<std::uint16_t> productId;
  std::optional<std::uint16_t> usagePage;
  std::optional<std::uint16_t> usage;
};

// What matching needs to know of a device: its ids and its top-level collections.
struct FilterSubject {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> collections;  // (usage page, usage)
};

bool matchesFilter(const FilterSubject& device, const DeviceFilter& filter);
// An empty filter list lets every device through; exclusions then take devices out again.
bool matchesRequest(const FilterSubject& device, const std::vector<DeviceFilter>& filters,
                    const std::vector<DeviceFilter>& exclusionFilters);

// Checks one list from the page. On failure the text is the TypeError's message.
using FilterListResult = std::variant<std::vector<DeviceFilter>, std::string>;
FilterListResult parseFilterList(const nlohmann::json& list, const char* name);

// A JSON number that holds a whole value within 0..max (the page's numbers may arrive as doubles).
std::optional<std::uint64_t> wholeNumber(const nlohmann::json& value, std::uint64_t max);

}  // namespace webhid

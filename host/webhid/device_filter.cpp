/*
 * Decides whether a HID device answers a request's filters, and reads filter lists from JSON.
 * parseFilterList checks each filter object and builds a DeviceFilter, stopping at the first bad
 * entry with a message; matchesRequest then tests a device's ids and collection usages against the
 * wanted and excluded lists. wholeNumber accepts a JSON number only when it is a non-negative
 * whole value within a bound.
 */
#include "device_filter.h"

#include <algorithm>
#include <cmath>

namespace webhid {

bool matchesFilter(const FilterSubject& device, const DeviceFilter& filter) {
  if (filter.vendorId && *filter.vendorId != device.vendorId) return false;
  if (filter.productId && *filter.productId != device.productId) return false;
  // Without a usage page the ids alone decide; with one, some collection must have that page, and
  // that usage too when the filter gives one.
  if (!filter.usagePage) return true;
  return std::any_of(device.collections.begin(), device.collections.end(), [&](const auto& c) {
    return c.first == *filter.usagePage && (!filter.usage || c.second == *filter.usage);
  });
}

bool matchesRequest(const FilterSubject& device, const std::vector<DeviceFilter>& filters,
                    const std::vector<DeviceFilter>& exclusionFilters) {
  const auto matches = [&](const DeviceFilter& f) { return matchesFilter(device, f); };
  // An empty filter list admits every device; otherwise at least one filter must match. Any
  // matching exclusion filter rejects the device.
  if (!filters.empty() && std::none_of(filters.begin(), filters.end(), matches)) return false;
  return std::none_of(exclusionFilters.begin(), exclusionFilters.end(), matches);
}

std::optional<std::uint64_t> wholeNumber(const nlohmann::json& value, std::uint64_t max) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    return v <= max ? std::optional(v) : std::nullopt;
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    return v >= 0 && static_cast<std::uint64_t>(v) <= max ? std::optional<std::uint64_t>(v) : std::nullopt;
  }
  // A float counts when it is a whole number: 5.0 gives 5, while 5.5, NaN and infinity are
  // refused.
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d) || d < 0 || d != std::floor(d) || d > static_cast<double>(max)) return std::nullopt;
    return static_cast<std::uint64_t>(d);
  }
  return std::nullopt;
}

FilterListResult parseFilterList(const nlohmann::json& list, const char* name) {
  const std::string where = std::string("'") + name + "'";
  if (!list.is_array()) return where + " must be a list of filters.";
  std::vector<DeviceFilter> out;
  for (const auto& f : list) {
    if (!f.is_object()) return "Every entry of " + where + " must be an object.";
    DeviceFilter filter;
    struct Field {
      const char* key;
      std::uint64_t max;
    };
    // Missing or null keys are skipped. vendorId is bounded by 0xFFFFFFFF, the others by 0xFFFF.
    for (const Field field : {Field{"vendorId", 0xFFFFFFFF}, Field{"productId", 0xFFFF},
                              Field{"usagePage", 0xFFFF}, Field{"usage", 0xFFFF}}) {
      if (!f.contains(field.key) || f[field.key].is_null()) continue;
      auto v = wholeNumber(f[field.key], field.max);
      if (!v) {
        return std::string("A filter's '") + field.key + "' must be an integer between 0 and " +
               std::to_string(field.max) + ".";
      }
      const std::string key = field.key;
      if (key == "vendorId") filter.vendorId = static_cast<std::uint32_t>(*v);
      if (key == "productId") filter.productId = static_cast<std::uint16_t>(*v);
      if (key == "usagePage") filter.usagePage = static_cast<std::uint16_t>(*v);
      if (key == "usage") filter.usage = static_cast<std::uint16_t>(*v);
    }
    // A filter must name at least one property, and productId and usage each need the field they
    // refine.
    if (!filter.vendorId && !filter.productId && !filter.usagePage && !filter.usage) {
      return "A filter must provide a property to filter by.";
    }
    if (filter.productId && !filter.vendorId) {
      return "A filter containing a productId must also contain a vendorId.";
    }
    if (filter.usage && !filter.usagePage) {
      return "A filter containing a usage must also contain a usagePage.";
    }
    out.push_back(filter);
  }
  return out;
}

}  // namespace webhid

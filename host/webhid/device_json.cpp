/*
 * Turns parsed report-descriptor collections into JSON dictionaries for the page. collectionsJson
 * walks the collection tree, recursing into children, and passes each collection's input, output
 * and feature report lists to reportsJson, which renders every item through itemJson. itemJson
 * splits the packed HID unit value: its low nibble picks a unit-system name, and nibbles 1 to 6
 * become signed exponents.
 */
#include "device_json.h"

namespace webhid {

namespace {

using nlohmann::json;

// A 4-bit two's-complement nibble of the HID unit value.
int nibble(std::uint32_t unit, int index) {
  // Shifts the wanted nibble down and masks it; values 8 to 15 wrap to -8 to -1. For unit 0xE121,
  // index 1 gives 2, index 2 gives 1 and index 3 gives 0xE, which is 14 and so -2.
  const int v = static_cast<int>((unit >> (4 * index)) & 0xF);
  return v >= 8 ? v - 16 : v;
}

const char* unitSystem(std::uint32_t unit) {
  switch (unit & 0xF) {
    case 0: return "none";
    case 1: return "si-linear";
    case 2: return "si-rotation";
    case 3: return "english-linear";
    case 4: return "english-rotation";
    // Values 5 to 14 all fall to "reserved".
    case 0xF: return "vendor-defined";
    default: return "reserved";
  }
}

json itemJson(const ReportItem& item) {
  json j = {
      {"isAbsolute", item.isAbsolute}, {"isArray", item.isArray},
      {"isBufferedBytes", item.isBufferedBytes}, {"isConstant", item.isConstant},
      {"isLinear", item.isLinear}, {"isRange", item.isRange}, {"isVolatile", item.isVolatile},
      {"hasNull", item.hasNull}, {"hasPreferredState", item.hasPreferredState}, {"wrap", item.wrap},
      {"usages", item.usages}, {"reportSize", item.reportSize}, {"reportCount", item.reportCount},
      {"unitExponent", item.unitExponent}, {"unitSystem", unitSystem(item.unit)},
      {"unitFactorLengthExponent", nibble(item.unit, 1)},
      {"unitFactorMassExponent", nibble(item.unit, 2)},
      {"unitFactorTimeExponent", nibble(item.unit, 3)},
      {"unitFactorTemperatureExponent", nibble(item.unit, 4)},
      {"unitFactorCurrentExponent", nibble(item.unit, 5)},
      {"unitFactorLuminousIntensityExponent", nibble(item.unit, 6)},
      {"logicalMinimum", item.logicalMinimum}, {"logicalMaximum", item.logicalMaximum},
      {"physicalMinimum", item.physicalMinimum}, {"physicalMaximum", item.physicalMaximum},
      {"strings", json::array()}};
  // Only range items carry usageMinimum and usageMaximum; other items leave both keys out instead
  // of sending zeros.
  if (item.isRange) {
    j["usageMinimum"] = item.usageMinimum;
    j["usageMaximum"] = item.usageMaximum;
  }
  return j;
}

json reportsJson(const std::vector<ReportInfo>& reports) {
  json out = json::array();
  for (const auto& r : reports) {
    json items = json::array();
    for (const auto& i : r.items) items.push_back(itemJson(i));
    out.push_back({{"reportId", r.reportId}, {"items", std::move(items)}});
  }
  return out;
}

}  // namespace

json collectionsJson(const std::vector<Collection>& collections) {
  json out = json::array();
  for (const auto& c : collections) {
    // Children go through the same function, so the output nests as deeply as the descriptor's
    // collections do.
    out.push_back({{"usagePage", c.usagePage},
                   {"usage", c.usage},
                   {"type", c.type},
                   {"children", collectionsJson(c.children)},
                   {"inputReports", reportsJson(c.inputReports)},
                   {"outputReports", reportsJson(c.outputReports)},
                   {"featureReports", reportsJson(c.featureReports)}});
  }
  return out;
}

}  // namespace webhid

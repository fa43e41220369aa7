#pragma once
// Collections in the shape of WebHID's HIDCollectionInfo / HIDReportInfo / HIDReportItem.

#include <nlohmann/json.hpp>

#include "report_descriptor.h"

namespace webhid {

nlohmann::json collectionsJson(const std::vector<Collection>& collections);

}  // namespace webhid

#pragma once
// A HID report descriptor, parsed into the collection tree that WebHID exposes and the byte size
// of every report. The parser is strict: it never reads past its input and refuses descriptors
// that the kernel's own parser would refuse (unbalanced collections, report id 0, absurd sizes).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace webhid {

enum class ReportKind { Input, Output, Feature };

// One Input, Output or Feature main item, with the global and local state it was declared with.
struct ReportItem {
  bool isConstant = false, isArray = false, isAbsolute = true, wrap = false, isLinear = true,
       hasPreferredState = true, hasNull = false, isVolatile = false, isBufferedBytes = false;
  bool isRange = false;
  std::vector<std::uint32_t> usages;  // extended usages: page << 16 | id
  std::uint32_t usageMinimum = 0, usageMaximum = 0;
  std::uint32_t reportSize = 0, reportCount = 0;  // bits per field, number of fields
  std::int32_t unitExponent = 0;
  std::uint32_t unit = 0;
  std::int32_t logicalMinimum = 0, logicalMaximum = 0, physicalMinimum = 0, physicalMaximum = 0;
};

struct ReportInfo {
  std::uint8_t reportId = 0;  // 0 when the descriptor uses no report ids
  std::vector<ReportItem> items;
};

struct Collection {
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::uint8_t type = 0;  // 0 physical, 1 application, 2 logical, 3 report, ...
  std::vector<Collection> children;
  std::vector<ReportInfo> inputReports, outputReports, featureReports;

  // The report ids of this collection and all collections nested in it, ascending.
  std::vector<std::uint8_t> reportIds(ReportKind kind) const;
};

struct ReportDescriptor {
  std::vector<Collection> collections;  // the top-level collections, in descriptor order
  bool usesReportIds = false;
  // Data bytes (without the report id byte) of every declared report.
  std::map<std::pair<ReportKind, std::uint8_t>, std::size_t> reportSizes;

  std::optional<std::size_t> reportSize(ReportKind kind, std::uint8_t reportId) const;
  // The largest report of that kind, 0 when there is none.
  std::size_t maxReportSize(ReportKind kind) const;
};

struct DescriptorError {
  std::string message;
  std::size_t offset = 0;  // byte offset of the offending item
};

// Limits of the Linux HID core, so that we accept what the kernel accepts and nothing larger.
inline constexpr std::size_t kMaxDescriptorBytes = 4096;
inline constexpr std::size_t kMaxReportBytes = 16384;
inline constexpr std::uint32_t kMaxReportSizeBits = 256;
inline constexpr std::uint32_t kMaxReportCount = 12288;
inline constexpr std::size_t kMaxUsagesPerItem = 12288;
inline constexpr std::size_t kMaxCollectionDepth = 64;
inline constexpr std::size_t kMaxGlobalStack = 16;

using ParseResult = std::variant<ReportDescriptor, DescriptorError>;

ParseResult parseReportDescriptor(std::span<const std::uint8_t> bytes);

}  // namespace webhid

/*
 * Parses a HID report descriptor into its top-level collections, each with nested children and
 * their input, output and feature reports, plus the byte size of every report. Parser walks the
 * items once. Global items set state that lasts until changed, with push and pop. Local items
 * gather usages for the next main item only. Main items open and close collections or add report
 * items to the innermost open collection. Any limit exceeded or malformed item ends the parse with
 * a DescriptorError giving the item's starting offset. Report sizes are summed in bits per kind
 * and report id, then rounded up to bytes at the end.
 */
#include "report_descriptor.h"

#include <algorithm>
#include <set>

namespace webhid {

namespace {

// Item types and tags from the HID 1.11 class definition, section 6.2.2.
enum ItemType : std::uint8_t { kMain = 0, kGlobal = 1, kLocal = 2, kReserved = 3 };

enum MainTag : std::uint8_t {
  kInput = 0x8, kOutput = 0x9, kCollection = 0xA, kFeature = 0xB, kEndCollection = 0xC
};
enum GlobalTag : std::uint8_t {
  kUsagePage = 0x0, kLogicalMinimum = 0x1, kLogicalMaximum = 0x2, kPhysicalMinimum = 0x3,
  kPhysicalMaximum = 0x4, kUnitExponent = 0x5, kUnit = 0x6, kReportSize = 0x7, kReportId = 0x8,
  kReportCount = 0x9, kPush = 0xA, kPop = 0xB
};
enum LocalTag : std::uint8_t { kUsage = 0x0, kUsageMinimum = 0x1, kUsageMaximum = 0x2 };

constexpr std::uint8_t kLongItemPrefix = 0xFE;

// Global item state; each report item copies it, and it lasts until changed or popped.
struct GlobalState {
  std::uint16_t usagePage = 0;
  std::int32_t logicalMinimum = 0, logicalMaximum = 0, physicalMinimum = 0, physicalMaximum = 0;
  std::int32_t unitExponent = 0;
  std::uint32_t unit = 0;
  std::uint32_t reportSize = 0, reportCount = 0;
  std::uint8_t reportId = 0;
};

// Local item state, cleared after every main item.
struct LocalState {
  std::vector<std::uint32_t> usages;
  std::optional<std::uint32_t> usageMinimum, usageMaximum;
  void clear() { *this = LocalState{}; }
};

// Little-endian over 0 to 4 bytes; example: bytes 0x34 0x12 give 0x1234, and no data gives 0.
std::uint32_t unsignedValue(std::span<const std::uint8_t> data) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < data.size(); ++i) v |= std::uint32_t{data[i]} << (8 * i);
  return v;
}

// Sign-extends from the item's size; example: a 1-byte 0xFF gives -1 but a 2-byte 0x00FF gives
// 255, and a zero-byte item gives 0.
std::int32_t signedValue(std::span<const std::uint8_t> data) {
  const std::uint32_t v = unsignedValue(data);
  switch (data.size()) {
    case 1: return static_cast<std::int8_t>(v);
    case 2: return static_cast<std::int16_t>(v);
    case 4: return static_cast<std::int32_t>(v);
    default: return 0;
  }
}

// A 16-bit usage takes the usage page in effect; a 32-bit one carries its own.
std::uint32_t extendedUsage(std::span<const std::uint8_t> data, std::uint16_t usagePage) {
  const std::uint32_t v = unsignedValue(data);
  if (data.size() == 4) return v;
  // Example: usage page 0x0001 and usage 0x02 give 0x00010002.
  return (std::uint32_t{usagePage} << 16) | (v & 0xFFFF);
}

// Returns the entry for the id, appending an empty one the first time, so entries keep the order
// in which ids first appear.
ReportInfo& reportIn(std::vector<ReportInfo>& reports, std::uint8_t id) {
  auto it = std::find_if(reports.begin(), reports.end(),
                         [id](const ReportInfo& r) { return r.reportId == id; });
  if (it != reports.end()) return *it;
  reports.push_back(ReportInfo{id, {}});
  return reports.back();
}

// Walks the collection and all its descendants, taking the report list of the given kind from
// each.
void collectIds(const Collection& c, ReportKind kind, std::set<std::uint8_t>& out) {
  const auto& reports = kind == ReportKind::Input    ? c.inputReports
                        : kind == ReportKind::Output ? c.outputReports
                                                     : c.featureReports;
  for (const auto& r : reports) out.insert(r.reportId);
  for (const auto& child : c.children) collectIds(child, kind, out);
}

class Parser {
 public:
  explicit Parser(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  ParseResult run() {
    if (bytes_.empty()) return fail("empty report descriptor", 0);
    if (bytes_.size() > kMaxDescriptorBytes) return fail("report descriptor larger than 4096 bytes", 0);

    std::size_t pos = 0;
    // Each pass reads one item beginning at start, the offset that any error reports.
    while (pos < bytes_.size()) {
      const std::size_t start = pos;
      const std::uint8_t prefix = bytes_[pos++];
      if (prefix == kLongItemPrefix) {
        // Long items carry no meaning for any known usage; skip them, but only if complete.
        if (bytes_.size() - pos < 2) return fail("truncated long item", start);
        // A long item is a size byte, a tag byte, then size data bytes; pos skips the two header
        // bytes.
        const std::size_t size = bytes_[pos];
        pos += 2;
        if (bytes_.size() - pos < size) return fail("truncated long item", start);
        pos += size;
        continue;
      }
      static constexpr std::size_t kSizes[4] = {0, 1, 2, 4};
      // Prefix bits 0-1 give the data size (3 means 4 bytes), bits 2-3 the type, bits 4-7 the tag;
      // example: 0x75 is a global Report Size with one data byte.
      const std::size_t size = kSizes[prefix & 0x3];
      const auto type = static_cast<ItemType>((prefix >> 2) & 0x3);
      const std::uint8_t tag = prefix >> 4;
      // pos never passes bytes_.size(), so this subtraction cannot wrap.
      if (bytes_.size() - pos < size) return fail("truncated item", start);
      const auto data = bytes_.subspan(pos, size);
      pos += size;

      std::optional<DescriptorError> err;
      switch (type) {
        case kMain: err = mainItem(tag, data, start); break;
        case kGlobal: err = globalItem(tag, data, start); break;
        case kLocal: err = localItem(tag, data, start); break;
        // Prefixes of type 3 other than 0xFE, which was handled above, are refused.
        case kReserved: err = DescriptorError{"item of reserved type", start}; break;
      }
      if (err) return *err;
    }
    // An unclosed collection is reported at the end offset, since no single item is to blame.
    if (!open_.empty()) return fail("collection not closed at end of descriptor", bytes_.size());
    if (result_.collections.empty()) return fail("report descriptor declares no collection", 0);

    for (const auto& [key, bits] : bits_) {
      // Rounds up to whole bytes; example: Size 8 × Count 3 plus Size 1 × Count 2 gives 26 bits,
      // stored as 4 bytes.
      result_.reportSizes[key] = static_cast<std::size_t>((bits + 7) / 8);
    }
    return std::move(result_);
  }

 private:
  static DescriptorError fail(std::string message, std::size_t offset) {
    return DescriptorError{std::move(message), offset};
  }

  std::optional<DescriptorError> mainItem(std::uint8_t tag, std::span<const std::uint8_t> data,
                                          std::size_t at) {
    std::optional<DescriptorError> err;
    switch (tag) {
      case kCollection: err = beginCollection(data, at); break;
      case kEndCollection: err = endCollection(at); break;
      case kInput: err = reportItem(ReportKind::Input, data, at); break;
      case kOutput: err = reportItem(ReportKind::Output, data, at); break;
      case kFeature: err = reportItem(ReportKind::Feature, data, at); break;
      default: break;  // reserved main tags are ignored, as the kernel does
    }
    // Local items apply to one main item only; they are cleared after every main item, ignored
    // tags and errors included.
    local_.clear();
    return err;
  }

  std::optional<DescriptorError> beginCollection(std::span<const std::uint8_t> data, std::size_t at) {
    if (open_.size() >= kMaxCollectionDepth) return fail("collections nested too deeply", at);
    Collection c;
    // The collection's usage is its first usage, else the usage minimum, else the current page
    // with usage 0.
    const std::uint32_t usage = local_.usages.empty()
                                    ? (local_.usageMinimum ? *local_.usageMinimum
                                                           : std::uint32_t{global_.usagePage} << 16)
                                    : local_.usages.front();
    c.usagePage = static_cast<std::uint16_t>(usage >> 16);
    c.usage = static_cast<std::uint16_t>(usage & 0xFFFF);
    // The data byte is the collection type; empty data gives 0.
    c.type = static_cast<std::uint8_t>(unsignedValue(data));
    open_.push_back(std::move(c));
    return std::nullopt;
  }

  std::optional<DescriptorError> endCollection(std::size_t at) {
    if (open_.empty()) return fail("end of collection without a collection", at);
    Collection done = std::move(open_.back());
    open_.pop_back();
    // A collection closed at depth zero is top-level; otherwise it becomes a child of the
    // collection still open.
    if (open_.empty()) {
      result_.collections.push_back(std::move(done));
    } else {
      open_.back().children.push_back(std::move(done));
    }
    return std::nullopt;
  }

  std::optional<DescriptorError> reportItem(ReportKind kind, std::span<const std::uint8_t> data,
                                            std::size_t at) {
    if (global_.reportSize > kMaxReportSizeBits) return fail("report size larger than 256 bits", at);
    if (global_.reportCount > kMaxReportCount) return fail("report count larger than 12288", at);
    const std::uint32_t flags = unsignedValue(data);

    // Bits add up per kind and report id across all items, so the limit applies to the whole
    // report; example: Size 8 × Count 64 adds 512 bits.
    auto& bits = bits_[{kind, global_.reportId}];
    bits += std::uint64_t{global_.reportSize} * global_.reportCount;
    if (bits > std::uint64_t{kMaxReportBytes} * 8) return fail("report larger than 16384 bytes", at);

    ReportItem item;
    item.isConstant = flags & 0x01;
    // Several flags mean their name when the bit is clear: bit 1 clear means array, bit 2
    // absolute, bit 4 linear, bit 5 a preferred state.
    item.isArray = !(flags & 0x02);
    item.isAbsolute = !(flags & 0x04);
    item.wrap = flags & 0x08;
    item.isLinear = !(flags & 0x10);
    item.hasPreferredState = !(flags & 0x20);
    item.hasNull = flags & 0x40;
    // Bit 7 counts only for output and feature items.
    item.isVolatile = kind != ReportKind::Input && (flags & 0x80);
    item.isBufferedBytes = flags & 0x100;
    // Single usages and a range are both kept; isRange needs both a minimum and a maximum.
    item.usages = local_.usages;
    if (local_.usageMinimum && local_.usageMaximum) {
      item.isRange = true;
      item.usageMinimum = *local_.usageMinimum;
      item.usageMaximum = *local_.usageMaximum;
    }
    item.reportSize = global_.reportSize;
    item.reportCount = global_.reportCount;
    item.unitExponent = global_.unitExponent;
    item.unit = global_.unit;
    item.logicalMinimum = global_.logicalMinimum;
    item.logicalMaximum = global_.logicalMaximum;
    item.physicalMinimum = global_.physicalMinimum;
    item.physicalMaximum = global_.physicalMaximum;

    // An item outside every collection still counts for the report's size but belongs to no
    // collection the page can see.
    if (!open_.empty()) {
      Collection& c = open_.back();
      auto& reports = kind == ReportKind::Input    ? c.inputReports
                      : kind == ReportKind::Output ? c.outputReports
                                                   : c.featureReports;
      reportIn(reports, global_.reportId).items.push_back(std::move(item));
    }
    return std::nullopt;
  }

  std::optional<DescriptorError> globalItem(std::uint8_t tag, std::span<const std::uint8_t> data,
                                            std::size_t at) {
    switch (tag) {
      case kUsagePage: global_.usagePage = static_cast<std::uint16_t>(unsignedValue(data)); break;
      case kLogicalMinimum: global_.logicalMinimum = signedValue(data); break;
      case kLogicalMaximum: global_.logicalMaximum = signedValue(data); break;
      case kPhysicalMinimum: global_.physicalMinimum = signedValue(data); break;
      case kPhysicalMaximum: global_.physicalMaximum = signedValue(data); break;
      case kUnitExponent: {
        // Devices write the exponent as a 4-bit two's-complement nibble.
        const std::uint32_t v = unsignedValue(data);
        // Example: 0x0E is 14, which is at least 8, so the exponent is -2; a 2-byte 0xFFFE is not
        // a nibble and also gives -2, by sign extension.
        global_.unitExponent = v <= 0xF ? static_cast<std::int32_t>(v >= 8 ? v - 16 : v)
                                        : signedValue(data);
        break;
      }
      case kUnit: global_.unit = unsignedValue(data); break;
      case kReportSize: global_.reportSize = unsignedValue(data); break;
      case kReportCount: global_.reportCount = unsignedValue(data); break;
      case kReportId: {
        const std::uint32_t id = unsignedValue(data);
        // Id 0 is refused. A report id item turns on usesReportIds for the whole descriptor, while
        // items before it keep id 0.
        if (id == 0 || id > 255) return fail("report id outside 1..255", at);
        global_.reportId = static_cast<std::uint8_t>(id);
        result_.usesReportIds = true;
        break;
      }
      case kPush:
        if (stack_.size() >= kMaxGlobalStack) return fail("global stack overflow (push)", at);
        // Push copies the whole global state, report id included, and pop restores it.
        stack_.push_back(global_);
        break;
      case kPop:
        if (stack_.empty()) return fail("pop without push", at);
        global_ = stack_.back();
        stack_.pop_back();
        break;
      default: break;  // reserved global tags are ignored
    }
    return std::nullopt;
  }

  std::optional<DescriptorError> localItem(std::uint8_t tag, std::span<const std::uint8_t> data,
                                           std::size_t at) {
    switch (tag) {
      case kUsage:
        if (local_.usages.size() >= kMaxUsagesPerItem) return fail("too many usages", at);
        local_.usages.push_back(extendedUsage(data, global_.usagePage));
        break;
      // A later Usage Minimum or Maximum replaces the earlier one until the next main item.
      case kUsageMinimum: local_.usageMinimum = extendedUsage(data, global_.usagePage); break;
      case kUsageMaximum: local_.usageMaximum = extendedUsage(data, global_.usagePage); break;
      default: break;  // designators, strings and delimiters carry nothing WebHID shows
    }
    return std::nullopt;
  }

  std::span<const std::uint8_t> bytes_;
  ReportDescriptor result_;
  GlobalState global_;
  LocalState local_;
  std::vector<GlobalState> stack_;
  std::vector<Collection> open_;
  // Bit totals keyed by kind and report id, turned into byte sizes when the parse ends.
  std::map<std::pair<ReportKind, std::uint8_t>, std::uint64_t> bits_;
};

}  // namespace

// Ids from this collection and all below it, without duplicates, in ascending order.
std::vector<std::uint8_t> Collection::reportIds(ReportKind kind) const {
  std::set<std::uint8_t> ids;
  collectIds(*this, kind, ids);
  return {ids.begin(), ids.end()};
}

std::optional<std::size_t> ReportDescriptor::reportSize(ReportKind kind, std::uint8_t reportId) const {
  auto it = reportSizes.find({kind, reportId});
  // No entry means the descriptor declares no report of that kind and id.
  if (it == reportSizes.end()) return std::nullopt;
  return it->second;
}

std::size_t ReportDescriptor::maxReportSize(ReportKind kind) const {
  std::size_t best = 0;
  for (const auto& [key, size] : reportSizes) {
    if (key.first == kind) best = std::max(best, size);
  }
  // 0 when the descriptor declares no report of the kind.
  return best;
}

ParseResult parseReportDescriptor(std::span<const std::uint8_t> bytes) {
  return Parser(bytes).run();
}

}  // namespace webhid

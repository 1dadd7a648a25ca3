#include "platform/hid/HidP.h"

#include <algorithm>
#include <span>
#include <vector>

namespace hid {
namespace {

bool ValidType(ReportType type) {
  return Index(type) >= 0 && Index(type) < kReportTypeCount;
}

template <typename CapT>
Status GetSpecificCaps(std::span<const CapT> all, std::uint16_t usagePage,
                       std::uint16_t linkCollection, std::uint16_t usage, CapT* caps,
                       std::uint16_t* length) {
  if (length == nullptr) return Status::InternalError;
  const std::uint16_t room = caps ? *length : 0;
  std::uint16_t written = 0;
  std::uint32_t matches = 0;
  for (const CapT& c : all) {
    if (usagePage != 0 && c.usagePage != usagePage) continue;
    if (linkCollection != 0 && c.linkCollection != linkCollection) continue;
    if (usage != 0 && (usage < c.usageMin || usage > c.usageMax)) continue;
    ++matches;
    if (written < room) caps[written++] = c;
  }
  *length = written;
  if (matches == 0) return Status::UsageNotFound;
  return matches > written ? Status::BufferTooSmall : Status::Success;
}

// Checks shared by the data functions; on success `id` is the report's id byte.
Status CheckReport(ReportType type, const PreparsedData* pp, const std::uint8_t* report,
                   std::uint32_t reportLength) {
  if (pp == nullptr) return Status::InvalidPreparsedData;
  if (!ValidType(type)) return Status::InvalidReportType;
  const std::uint32_t expected = pp->ReportByteLength(type);
  if (report == nullptr || expected == 0 || reportLength != expected)
    return Status::InvalidReportLength;
  return Status::Success;
}

// The usage an array field value selects: the (v - LogicalMin)-th usage of the item's usage list.
// `starts` holds where each list entry begins when the list is long (binary search), else empty.
bool ArrayUsage(const MainItem& m, std::span<const std::uint32_t> starts, std::uint32_t index,
                std::uint16_t& page, std::uint16_t& usage) {
  std::size_t i = 0;
  if (!starts.empty()) {
    i = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), index) -
                                 starts.begin());
    if (i == 0) return false;
    --i;
    index -= starts[i];
  }
  for (; i < m.usages.size(); ++i) {
    const UsageEntry& e = m.usages[i];
    const std::uint32_t size = e.isRange ? e.Size() : 1;
    if (index < size) {
      page = e.page;
      usage = static_cast<std::uint16_t>(e.min + index);
      return true;
    }
    index -= size;
  }
  return false;
}

class UsageSink {
 public:
  UsageSink(std::uint16_t* list, std::uint32_t room) : list_(list), room_(room) {}
  void Add(std::uint16_t usage) {
    if (count_ < room_ && list_ != nullptr) list_[count_] = usage;
    ++count_;
  }
  std::uint32_t count() const { return count_; }

 private:
  std::uint16_t* list_;
  std::uint32_t room_;
  std::uint32_t count_ = 0;
};

void ArrayUsages(const MainItem& m, std::uint16_t usagePage, const std::uint8_t* report,
                 UsageSink& sink) {
  // Long usage lists are searched by halves: a field per entry would cost fields x entries.
  constexpr std::size_t kLinearEntries = 16;
  std::vector<std::uint32_t> starts;
  if (m.usages.size() > kLinearEntries) {
    starts.reserve(m.usages.size());
    std::uint32_t at = 0;
    for (const UsageEntry& e : m.usages) {
      starts.push_back(at);
      at += e.isRange ? e.Size() : 1;
    }
  }
  for (std::uint32_t f = 0; f < m.reportCount; ++f) {
    const std::uint32_t raw = ReadBits(report, m.bitOffset + f * m.reportSize, m.reportSize);
    const std::int64_t v = m.logicalMin < 0 ? SignExtendBits(raw, m.reportSize) : std::int64_t{raw};
    if (v < m.logicalMin || v > m.logicalMax) continue;  // outside the range: no usage
    std::uint16_t page = 0, usage = 0;
    if (!ArrayUsage(m, starts, static_cast<std::uint32_t>(v - m.logicalMin), page, usage)) continue;
    // Usage 0 means "no event" and would end a usage list: never reported.
    if (page == usagePage && usage != 0) sink.Add(usage);
  }
}

void VariableUsages(const MainItem& m, const ButtonCaps& c, const CapLayout& l,
                    const std::uint8_t* report, UsageSink& sink) {
  for (std::uint32_t j = 0; j < l.fieldCount; ++j) {
    const std::uint32_t field = l.firstField + j;
    if (ReadBits(report, m.bitOffset + field * m.reportSize, 1) == 0) continue;
    // Fields past the end of a range repeat its last usage.
    const std::uint32_t u =
        c.isRange ? std::min<std::uint32_t>(c.usageMin + j, c.usageMax) : c.usageMin;
    sink.Add(static_cast<std::uint16_t>(u));
  }
}

// Finds the value cap of a usage in the report; `index` is its position in valueCaps(type).
Status FindValue(ReportType type, std::uint16_t usagePage, std::uint16_t linkCollection,
                 std::uint16_t usage, const PreparsedData* pp, std::uint8_t reportId,
                 std::size_t& index) {
  const auto caps = pp->valueCaps(type);
  const auto layouts = pp->valueLayouts(type);
  bool elsewhere = false;
  for (std::size_t i = 0; i < caps.size(); ++i) {
    const ValueCaps& c = caps[i];
    if (c.usagePage != usagePage) continue;
    if (linkCollection != 0 && c.linkCollection != linkCollection) continue;
    if (usage < c.usageMin || usage > c.usageMax) continue;
    if (c.isRange && std::uint32_t{usage} - c.usageMin >= layouts[i].fieldCount) continue;
    if (c.reportId != reportId) {
      elsewhere = true;
      continue;
    }
    index = i;
    return Status::Success;
  }
  return elsewhere ? Status::IncompatibleReportId : Status::UsageNotFound;
}

// Raw bits of the usage and their number.
void ReadValue(const PreparsedData* pp, ReportType type, std::size_t index, std::uint16_t usage,
               const std::uint8_t* report, std::uint32_t& raw, std::uint32_t& bits) {
  const ValueCaps& c = pp->valueCaps(type)[index];
  const CapLayout& l = pp->valueLayouts(type)[index];
  const MainItem& m = pp->items(type)[l.item];
  std::uint32_t field = l.firstField;
  bits = m.reportSize;
  if (c.isRange) {
    field += usage - c.usageMin;
  } else if (l.fieldCount > 1) {
    bits = std::min<std::uint32_t>(32, m.reportSize * l.fieldCount);  // a value array, read whole
  }
  raw = ReadBits(report, m.bitOffset + field * m.reportSize, bits);
}

}  // namespace

Status GetCaps(const PreparsedData* preparsed, Caps* caps) {
  if (preparsed == nullptr) return Status::InvalidPreparsedData;
  if (caps) *caps = preparsed->caps();
  return Status::Success;
}

Status GetSpecificButtonCaps(ReportType type, std::uint16_t usagePage, std::uint16_t linkCollection,
                             std::uint16_t usage, ButtonCaps* caps, std::uint16_t* length,
                             const PreparsedData* preparsed) {
  if (preparsed == nullptr) return Status::InvalidPreparsedData;
  if (!ValidType(type)) return Status::InvalidReportType;
  return GetSpecificCaps(preparsed->buttonCaps(type), usagePage, linkCollection, usage, caps,
                         length);
}

Status GetSpecificValueCaps(ReportType type, std::uint16_t usagePage, std::uint16_t linkCollection,
                            std::uint16_t usage, ValueCaps* caps, std::uint16_t* length,
                            const PreparsedData* preparsed) {
  if (preparsed == nullptr) return Status::InvalidPreparsedData;
  if (!ValidType(type)) return Status::InvalidReportType;
  return GetSpecificCaps(preparsed->valueCaps(type), usagePage, linkCollection, usage, caps,
                         length);
}

std::uint32_t MaxUsageListLength(ReportType type, std::uint16_t usagePage,
                                 const PreparsedData* preparsed) {
  if (preparsed == nullptr || !ValidType(type)) return 0;
  std::uint32_t total = 0;
  for (const ButtonCaps& c : preparsed->buttonCaps(type))
    if (usagePage == 0 || c.usagePage == usagePage) total += c.reportCount;
  return total;
}

Status GetUsages(ReportType type, std::uint16_t usagePage, std::uint16_t linkCollection,
                 std::uint16_t* usageList, std::uint32_t* usageLength,
                 const PreparsedData* preparsed, const std::uint8_t* report,
                 std::uint32_t reportLength) {
  if (usageLength == nullptr) return Status::InternalError;
  const Status check = CheckReport(type, preparsed, report, reportLength);
  if (check != Status::Success) return check;
  const std::uint8_t id = report[0];
  const auto caps = preparsed->buttonCaps(type);
  const auto layouts = preparsed->buttonLayouts(type);
  const auto items = preparsed->items(type);
  UsageSink sink(usageList, *usageLength);
  bool onPage = false, inReport = false;
  std::uint32_t lastArrayItem = UINT32_MAX;
  for (std::size_t i = 0; i < caps.size(); ++i) {
    const ButtonCaps& c = caps[i];
    if (c.usagePage != usagePage) continue;
    if (linkCollection != 0 && c.linkCollection != linkCollection) continue;
    onPage = true;
    if (c.reportId != id) continue;
    inReport = true;
    const MainItem& m = items[layouts[i].item];
    if (m.IsVariable()) {
      VariableUsages(m, c, layouts[i], report, sink);
    } else if (layouts[i].item != lastArrayItem) {  // the caps of one array share its fields
      lastArrayItem = layouts[i].item;
      ArrayUsages(m, usagePage, report, sink);
    }
  }
  if (!onPage) {
    *usageLength = 0;
    return Status::UsageNotFound;
  }
  if (!inReport) {
    *usageLength = 0;
    return Status::IncompatibleReportId;
  }
  const bool tooSmall = sink.count() > *usageLength;
  *usageLength = sink.count();
  return tooSmall ? Status::BufferTooSmall : Status::Success;
}

Status GetUsageValue(ReportType type, std::uint16_t usagePage, std::uint16_t linkCollection,
                     std::uint16_t usage, std::uint32_t* value, const PreparsedData* preparsed,
                     const std::uint8_t* report, std::uint32_t reportLength) {
  const Status check = CheckReport(type, preparsed, report, reportLength);
  if (check != Status::Success) return check;
  if (value == nullptr) return Status::InternalError;
  std::size_t index = 0;
  const Status found =
      FindValue(type, usagePage, linkCollection, usage, preparsed, report[0], index);
  if (found != Status::Success) return found;
  std::uint32_t raw = 0, bits = 0;
  ReadValue(preparsed, type, index, usage, report, raw, bits);
  *value = raw;
  return Status::Success;
}

Status GetScaledUsageValue(ReportType type, std::uint16_t usagePage, std::uint16_t linkCollection,
                           std::uint16_t usage, std::int32_t* value, const PreparsedData* preparsed,
                           const std::uint8_t* report, std::uint32_t reportLength) {
  if (value == nullptr) return Status::InternalError;
  *value = 0;
  const Status check = CheckReport(type, preparsed, report, reportLength);
  if (check != Status::Success) return check;
  std::size_t index = 0;
  const Status found =
      FindValue(type, usagePage, linkCollection, usage, preparsed, report[0], index);
  if (found != Status::Success) return found;
  const ValueCaps& c = preparsed->valueCaps(type)[index];
  std::uint32_t raw = 0, bits = 0;
  ReadValue(preparsed, type, index, usage, report, raw, bits);
  const std::int64_t v = c.logicalMin < 0 ? SignExtendBits(raw, bits) : std::int64_t{raw};
  const bool physical = c.physicalMin != 0 || c.physicalMax != 0;
  if (c.logicalMin > c.logicalMax || (physical && c.physicalMin > c.physicalMax))
    return Status::BadLogPhyValues;
  if (v < c.logicalMin || v > c.logicalMax)
    return c.hasNull ? Status::Null : Status::ValueOutOfRange;
  if (!physical) {
    *value = static_cast<std::int32_t>(v);
    return Status::Success;
  }
  const std::int64_t logicalSpan = std::int64_t{c.logicalMax} - c.logicalMin;
  if (logicalSpan == 0) return Status::BadLogPhyValues;
  // Both spans reach 2^32: the product needs more than 64 bits.
  __extension__ typedef __int128 Wide;
  const Wide physicalSpan = Wide{c.physicalMax} - c.physicalMin;
  const Wide scaled = c.physicalMin + Wide{v - c.logicalMin} * physicalSpan / logicalSpan;
  *value = static_cast<std::int32_t>(scaled);
  return Status::Success;
}

}  // namespace hid

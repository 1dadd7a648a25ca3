#include "platform/hid/PreparsedData.h"

#include <algorithm>

namespace hid {

bool PreparsedData::HasReport(ReportType t, std::uint8_t id) const {
  const auto& ids = kinds_[Index(t)].reportIds;
  return std::binary_search(ids.begin(), ids.end(), id);
}

std::uint32_t PreparsedData::ReportLength(ReportType t, std::uint8_t id) const {
  const Kind& k = kinds_[Index(t)];
  const auto it = std::lower_bound(k.reportIds.begin(), k.reportIds.end(), id);
  if (it == k.reportIds.end() || *it != id) return 0;
  return (8 + k.reportBits[static_cast<std::size_t>(it - k.reportIds.begin())] + 7) / 8;
}

std::uint16_t PreparsedData::ReportByteLength(ReportType t) const {
  switch (t) {
    case ReportType::Input:
      return caps_.inputReportByteLength;
    case ReportType::Output:
      return caps_.outputReportByteLength;
    case ReportType::Feature:
      return caps_.featureReportByteLength;
  }
  return 0;
}

std::shared_ptr<const PreparsedData> PreparsedData::Build(const DescriptorItems& parsed,
                                                          std::size_t index,
                                                          std::span<const std::size_t> collections,
                                                          std::span<const std::size_t> items) {
  auto pp = std::shared_ptr<PreparsedData>(new PreparsedData());
  pp->index_ = index;
  pp->usesReportIds_ = parsed.usesReportIds;

  // Link collections of this top-level collection, numbered in order of appearance.
  pp->links_.resize(collections.size());
  for (std::size_t i = 0; i < collections.size(); ++i) {
    const CollectionInfo& c = parsed.collections[collections[i]];
    LinkCollectionNode& n = pp->links_[i];
    n.linkUsage = c.usage;
    n.linkUsagePage = c.usagePage;
    n.collectionType = c.type;
    if (c.parent >= 0)
      n.parent = parsed.collections[static_cast<std::size_t>(c.parent)].linkCollection;
  }
  for (std::size_t i = collections.size(); i-- > 1;) {  // children linked in order of appearance
    LinkCollectionNode& parent = pp->links_[pp->links_[i].parent];
    pp->links_[i].nextSibling = parent.firstChild;
    parent.firstChild = static_cast<std::uint16_t>(i);
    ++parent.numberOfChildren;
  }
  if (!collections.empty()) {
    pp->caps_.usagePage = parsed.collections[collections.front()].usagePage;
    pp->caps_.usage = parsed.collections[collections.front()].usage;
  }
  pp->caps_.numberLinkCollectionNodes = static_cast<std::uint16_t>(collections.size());

  for (std::size_t i : items) {
    const MainItem& m = parsed.items[i];
    pp->kinds_[Index(m.type)].items.push_back(m);
  }
  for (ReportType t : {ReportType::Input, ReportType::Output, ReportType::Feature})
    pp->BuildKind(t);

  Caps& c = pp->caps_;
  const Kind* k = pp->kinds_;
  c.numberInputButtonCaps = static_cast<std::uint16_t>(k[0].buttonCaps.size());
  c.numberInputValueCaps = static_cast<std::uint16_t>(k[0].valueCaps.size());
  c.numberInputDataIndices = k[0].dataIndices;
  c.numberOutputButtonCaps = static_cast<std::uint16_t>(k[1].buttonCaps.size());
  c.numberOutputValueCaps = static_cast<std::uint16_t>(k[1].valueCaps.size());
  c.numberOutputDataIndices = k[1].dataIndices;
  c.numberFeatureButtonCaps = static_cast<std::uint16_t>(k[2].buttonCaps.size());
  c.numberFeatureValueCaps = static_cast<std::uint16_t>(k[2].valueCaps.size());
  c.numberFeatureDataIndices = k[2].dataIndices;
  return pp;
}

void PreparsedData::BuildKind(ReportType type) {
  Kind& k = kinds_[Index(type)];
  // Report lengths: 8 bits for the id byte (also without ids) plus every field of that id,
  // constant padding included; the collection's length is the longest of its reports.
  for (const MainItem& m : k.items) k.reportIds.push_back(m.reportId);
  std::sort(k.reportIds.begin(), k.reportIds.end());
  k.reportIds.erase(std::unique(k.reportIds.begin(), k.reportIds.end()), k.reportIds.end());
  k.reportBits.assign(k.reportIds.size(), 0);
  for (const MainItem& m : k.items) {
    const auto at = std::lower_bound(k.reportIds.begin(), k.reportIds.end(), m.reportId);
    k.reportBits[static_cast<std::size_t>(at - k.reportIds.begin())] +=
        static_cast<std::uint32_t>(m.Bits());
  }
  std::uint32_t longest = 0;
  for (std::uint32_t bits : k.reportBits) longest = std::max(longest, (8 + bits + 7) / 8);
  const auto length = static_cast<std::uint16_t>(longest);
  switch (type) {
    case ReportType::Input:
      caps_.inputReportByteLength = length;
      break;
    case ReportType::Output:
      caps_.outputReportByteLength = length;
      break;
    case ReportType::Feature:
      caps_.featureReportByteLength = length;
      break;
  }
  for (std::uint32_t i = 0; i < k.items.size(); ++i) AddCaps(type, i);
}

// As Windows does. Arrays: one button cap per usage list entry, each covering every field.
// Variables: one cap per entry, a range taking one field per usage, the last entry taking the
// fields left.
void PreparsedData::AddCaps(ReportType type, std::uint32_t itemIndex) {
  Kind& k = kinds_[Index(type)];
  const MainItem& m = k.items[itemIndex];
  if (m.IsConstant()) return;  // padding: bits, no caps
  const LinkCollectionNode& link = links_[m.linkCollection];

  auto common = [&](CapsCommon& c, const UsageEntry& e, std::uint32_t fields) {
    c.usagePage = e.page;
    c.reportId = m.reportId;
    c.bitField = m.flags;
    c.linkCollection = m.linkCollection;
    c.linkUsage = link.linkUsage;
    c.linkUsagePage = link.linkUsagePage;
    c.isRange = e.isRange;
    c.isStringRange = m.isStringRange;
    c.isDesignatorRange = m.isDesignatorRange;
    c.isAbsolute = !m.IsRelative();
    c.reportCount = static_cast<std::uint16_t>(fields);
    c.bitSize = static_cast<std::uint16_t>(m.reportSize);
    c.usageMin = e.min;
    c.usageMax = e.max;
    c.stringMin = m.stringMin;
    c.stringMax = m.isStringRange ? m.stringMax : m.stringMin;
    c.designatorMin = m.designatorMin;
    c.designatorMax = m.isDesignatorRange ? m.designatorMax : m.designatorMin;
    c.logicalMin = m.logicalMin;
    c.logicalMax = m.logicalMax;
    const std::uint32_t span = c.isRange ? std::uint32_t{c.usageMax} - c.usageMin + 1 : 1;
    c.dataIndexMin = k.dataIndices;
    c.dataIndexMax = static_cast<std::uint16_t>(k.dataIndices + span - 1);
    k.dataIndices = static_cast<std::uint16_t>(k.dataIndices + span);
  };

  if (!m.IsVariable()) {
    for (const UsageEntry& e : m.usages) {
      ButtonCaps c;
      common(c, e, m.reportCount);
      k.buttonCaps.push_back(c);
      k.buttonLayouts.push_back({itemIndex, 0, m.reportCount});
    }
    return;
  }
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < m.usages.size() && next < m.reportCount; ++i) {
    UsageEntry e = m.usages[i];
    const std::uint32_t left = m.reportCount - next;
    const bool last = i + 1 == m.usages.size();
    const std::uint32_t fields = last ? left : std::min(e.Size(), left);
    // A range longer than the fields it covers is cut to those fields.
    if (e.isRange && fields < e.Size()) e.max = static_cast<std::uint16_t>(e.min + fields - 1);
    const CapLayout layout{itemIndex, next, fields};
    if (m.IsButton()) {
      ButtonCaps c;
      common(c, e, fields);
      k.buttonCaps.push_back(c);
      k.buttonLayouts.push_back(layout);
    } else {
      ValueCaps c;
      common(c, e, fields);
      c.hasNull = m.HasNullState();
      c.units = m.unit;
      c.unitsExp = m.unitExponent;
      c.physicalMin = m.physicalMin;
      c.physicalMax = m.physicalMax;
      k.valueCaps.push_back(c);
      k.valueLayouts.push_back(layout);
    }
    next += fields;
  }
}

std::shared_ptr<const ReportDescriptor> ParseReportDescriptor(std::span<const std::uint8_t> bytes,
                                                              std::string* error) {
  DescriptorItems items;
  std::string reason;
  if (!ParseDescriptorItems(bytes, items, reason)) {
    if (error) *error = reason;
    return nullptr;
  }
  auto d = std::make_shared<ReportDescriptor>();
  d->usesReportIds = items.usesReportIds;
  d->clamped = items.clamped;
  // One pass to sort collections and main items by top-level collection, so that building every
  // collection stays linear in the size of the descriptor.
  const std::size_t count = items.topCollectionCount;
  std::vector<std::vector<std::size_t>> collections(count), fields(count);
  for (std::size_t i = 0; i < items.collections.size(); ++i)
    collections[items.collections[i].topCollection].push_back(i);
  for (std::size_t i = 0; i < items.items.size(); ++i)
    fields[items.items[i].topCollection].push_back(i);
  d->collections.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    d->collections.push_back(PreparsedData::Build(items, i, collections[i], fields[i]));
    for (ReportType t : {ReportType::Input, ReportType::Output, ReportType::Feature}) {
      for (std::uint8_t id : d->collections.back()->reportIds(t)) {
        std::int32_t& owner = d->firstCollection_[Index(t)][id];
        if (owner < 0) owner = static_cast<std::int32_t>(i);
      }
    }
  }
  if (error) error->clear();
  return d;
}

}  // namespace hid

#include "platform/hid/DescriptorItems.h"

#include <algorithm>
#include <array>
#include <optional>

namespace hid {
namespace {

// Item prefixes with their size bits cleared (HID 1.11, 6.2.2.4 to 6.2.2.8).
enum : std::uint8_t {
  kInput = 0x80,
  kOutput = 0x90,
  kFeature = 0xB0,
  kCollection = 0xA0,
  kEndCollection = 0xC0,
  kUsagePage = 0x04,
  kLogicalMin = 0x14,
  kLogicalMax = 0x24,
  kPhysicalMin = 0x34,
  kPhysicalMax = 0x44,
  kUnitExponent = 0x54,
  kUnit = 0x64,
  kReportSize = 0x74,
  kReportId = 0x84,
  kReportCount = 0x94,
  kPush = 0xA4,
  kPop = 0xB4,
  kUsage = 0x08,
  kUsageMin = 0x18,
  kUsageMax = 0x28,
  kDesignatorIndex = 0x38,
  kDesignatorMin = 0x48,
  kDesignatorMax = 0x58,
  kStringIndex = 0x78,
  kStringMin = 0x88,
  kStringMax = 0x98,
  kDelimiter = 0xA8,
};
constexpr std::uint8_t kLongItem = 0xFE;

struct Globals {
  std::uint16_t usagePage = 0;
  std::int32_t logicalMin = 0, logicalMax = 0;
  std::int32_t physicalMin = 0, physicalMax = 0;
  std::uint32_t unitExponent = 0, unit = 0;
  std::uint32_t reportSize = 0, reportCount = 0;
  std::uint8_t reportId = 0;
};

// A usage as written: a 4-byte usage carries its page, a shorter one takes the page in effect at
// the main item.
struct PendingUsage {
  std::uint32_t min = 0, max = 0;
  bool explicitPage = false;  // the 4-byte form: page in bits 16-31
  bool isRange = false;
};

struct Locals {
  std::vector<PendingUsage> usages;
  std::optional<std::uint32_t> usageMin, usageMax;
  bool usageMinExplicit = false, usageMaxExplicit = false;
  std::uint16_t stringMin = 0, stringMax = 0, designatorMin = 0, designatorMax = 0;
  bool isStringRange = false, isDesignatorRange = false;
  int delimiterDepth = 0;
  bool delimiterTaken = false;  // inside a delimiter set only the first usage counts
};

struct Item {
  std::uint8_t tag = 0;  // prefix with the size bits cleared
  std::uint32_t value = 0;
  std::int32_t signedValue = 0;
  std::size_t size = 0;
};

class Parser {
 public:
  Parser(std::span<const std::uint8_t> d, DescriptorItems& out) : d_(d), out_(out) {}

  bool Run(std::string& error) {
    if (d_.size() > limits::kMaxDescriptorBytes)
      return Fail(error, "descriptor longer than 4096 bytes");
    std::size_t pos = 0;
    while (pos < d_.size()) {
      const std::uint8_t prefix = d_[pos];
      if (prefix == kLongItem) {
        // Long item: 0xFE, data size, tag, data. Nothing uses them; skip.
        if (pos + 3 > d_.size()) {
          offset_ = pos;
          return Fail(error, "truncated long item");
        }
        const std::size_t skip = 3 + std::size_t{d_[pos + 1]};
        if (pos + skip > d_.size()) {
          offset_ = pos;
          return Fail(error, "truncated long item");
        }
        pos += skip;
        continue;
      }
      static constexpr std::size_t kSizes[4] = {0, 1, 2, 4};
      Item item;
      item.size = kSizes[prefix & 0x03];
      item.tag = static_cast<std::uint8_t>(prefix & 0xFC);
      if (pos + 1 + item.size > d_.size()) {
        offset_ = pos;
        return Fail(error, "truncated item");
      }
      for (std::size_t i = 0; i < item.size; ++i)
        item.value |= std::uint32_t{d_[pos + 1 + i]} << (8 * i);
      item.signedValue = SignExtend(item.value, item.size);
      offset_ = pos;
      pos += 1 + item.size;
      bool ok = true;
      switch ((item.tag >> 2) & 0x03) {
        case 0:
          ok = Main(item, error);
          break;
        case 1:
          ok = Global(item, error);
          break;
        case 2:
          ok = Local(item, error);
          break;
        default:
          break;  // reserved item type: ignored
      }
      if (!ok) return false;
    }
    if (!stack_.empty()) {
      // Ended inside a collection: the data is complete, close what is open.
      out_.clamped = true;
      stack_.clear();
    }
    out_.usesReportIds = usesIds_;
    return true;
  }

 private:
  static std::int32_t SignExtend(std::uint32_t v, std::size_t size) {
    switch (size) {
      case 1:
        return static_cast<std::int8_t>(v);
      case 2:
        return static_cast<std::int16_t>(v);
      case 4:
        return static_cast<std::int32_t>(v);
      default:
        return 0;
    }
  }

  bool Fail(std::string& error, const std::string& reason) {
    error = reason + " (item at byte " + std::to_string(offset_) + ")";
    return false;
  }

  bool Global(const Item& item, std::string& error) {
    switch (item.tag) {
      case kUsagePage:
        g_.usagePage = static_cast<std::uint16_t>(item.value);
        break;
      case kLogicalMin:
        g_.logicalMin = item.signedValue;
        break;
      case kLogicalMax:
        g_.logicalMax = item.signedValue;
        break;
      case kPhysicalMin:
        g_.physicalMin = item.signedValue;
        break;
      case kPhysicalMax:
        g_.physicalMax = item.signedValue;
        break;
      case kUnitExponent:
        g_.unitExponent = item.value;
        break;
      case kUnit:
        g_.unit = item.value;
        break;
      case kReportSize:
        g_.reportSize = item.value;
        break;
      case kReportCount:
        g_.reportCount = item.value;
        break;
      case kReportId:
        if (item.value == 0 || item.value > 255) return Fail(error, "report id outside 1-255");
        g_.reportId = static_cast<std::uint8_t>(item.value);
        usesIds_ = true;
        break;
      case kPush:
        if (pushed_.size() >= static_cast<std::size_t>(limits::kMaxPushDepth))
          return Fail(error, "push stack deeper than 16");
        pushed_.push_back(g_);
        break;
      case kPop:
        if (pushed_.empty()) return Fail(error, "pop on an empty stack");
        g_ = pushed_.back();
        pushed_.pop_back();
        break;
      default:
        break;  // reserved global tags: ignored
    }
    return true;
  }

  bool Local(const Item& item, std::string& error) {
    const bool explicitPage = item.size == 4;
    switch (item.tag) {
      case kUsage:
        AddUsage({item.value, item.value, explicitPage, false});
        break;
      case kUsageMin:
        l_.usageMin = item.value;
        l_.usageMinExplicit = explicitPage;
        CompleteRange();
        break;
      case kUsageMax:
        l_.usageMax = item.value;
        l_.usageMaxExplicit = explicitPage;
        CompleteRange();
        break;
      case kDesignatorIndex:
        l_.designatorMin = l_.designatorMax = Low16(item.value);
        break;
      case kDesignatorMin:
        l_.designatorMin = Low16(item.value);
        l_.isDesignatorRange = true;
        break;
      case kDesignatorMax:
        l_.designatorMax = Low16(item.value);
        l_.isDesignatorRange = true;
        break;
      case kStringIndex:
        l_.stringMin = l_.stringMax = Low16(item.value);
        break;
      case kStringMin:
        l_.stringMin = Low16(item.value);
        l_.isStringRange = true;
        break;
      case kStringMax:
        l_.stringMax = Low16(item.value);
        l_.isStringRange = true;
        break;
      case kDelimiter:
        if (item.value == 1) {
          if (l_.delimiterDepth > 0) return Fail(error, "nested delimiter");
          l_.delimiterDepth = 1;
          l_.delimiterTaken = false;
        } else if (item.value == 0) {
          if (l_.delimiterDepth == 0) return Fail(error, "delimiter close without open");
          l_.delimiterDepth = 0;
        }
        break;
      default:
        break;  // reserved local tags: ignored
    }
    return true;
  }

  static std::uint16_t Low16(std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }

  void CompleteRange() {
    if (!l_.usageMin || !l_.usageMax) return;
    const PendingUsage range{*l_.usageMin, *l_.usageMax, l_.usageMinExplicit || l_.usageMaxExplicit,
                             true};
    l_.usageMin.reset();
    l_.usageMax.reset();
    AddUsage(range);
  }

  void AddUsage(PendingUsage usage) {
    if (l_.delimiterDepth > 0) {
      if (l_.delimiterTaken) return;  // alternative usages of a delimiter set: first one wins
      l_.delimiterTaken = true;
    }
    l_.usages.push_back(usage);
  }

  std::vector<UsageEntry> ResolveUsages() const {
    std::vector<UsageEntry> entries;
    entries.reserve(l_.usages.size());
    for (const PendingUsage& u : l_.usages) {
      UsageEntry e;
      const std::uint32_t pageBits =
          u.explicitPage ? ((u.min >> 16) ? u.min >> 16 : u.max >> 16) : 0;
      e.page = u.explicitPage ? static_cast<std::uint16_t>(pageBits) : g_.usagePage;
      e.min = Low16(u.min);
      e.max = Low16(u.max);
      e.isRange = u.isRange;
      // Maximum below minimum, or bounds on two pages: the kernel counts upward from the minimum
      // until its usage limit. Keep that, on the minimum's page.
      const bool twoPages = u.explicitPage && (u.min >> 16) != 0 && (u.max >> 16) != 0 &&
                            (u.min >> 16) != (u.max >> 16);
      if (u.isRange && (e.max < e.min || twoPages))
        e.max = static_cast<std::uint16_t>(
            std::min<std::uint32_t>(0xFFFF, e.min + limits::kMaxRunawayRangeUsages - 1));
      entries.push_back(e);
    }
    return entries;
  }

  bool Main(const Item& item, std::string& error) {
    bool ok = true;
    switch (item.tag) {
      case kInput:
        ok = Field(ReportType::Input, item, error);
        break;
      case kOutput:
        ok = Field(ReportType::Output, item, error);
        break;
      case kFeature:
        ok = Field(ReportType::Feature, item, error);
        break;
      case kCollection:
        ok = OpenCollection(item, error);
        break;
      case kEndCollection:
        if (stack_.empty()) return Fail(error, "end collection without an open collection");
        stack_.pop_back();
        break;
      default:
        break;  // reserved main tags: ignored
    }
    l_ = Locals{};  // locals end with every main item
    return ok;
  }

  bool OpenCollection(const Item& item, std::string& error) {
    if (stack_.size() >= static_cast<std::size_t>(limits::kMaxCollectionDepth))
      return Fail(error, "collections nested deeper than 32");
    CollectionInfo c;
    const std::vector<UsageEntry> usages = ResolveUsages();
    if (!usages.empty()) {
      c.usagePage = usages.front().page;
      c.usage = usages.front().min;
    }
    c.type = static_cast<std::uint8_t>(item.value);
    if (stack_.empty()) {
      c.topCollection = static_cast<std::uint16_t>(out_.topCollectionCount++);
      c.linkCollection = 0;
      linkCount_ = 1;
      // Each top-level collection lays out its own reports, as Windows does: a report id that an
      // earlier collection used starts again after the id byte.
      bitsUsed_ = {};
    } else {
      const CollectionInfo& parent = out_.collections[stack_.back()];
      c.parent = static_cast<std::int32_t>(stack_.back());
      c.topCollection = parent.topCollection;
      c.linkCollection = static_cast<std::uint16_t>(linkCount_++);
    }
    stack_.push_back(out_.collections.size());
    out_.collections.push_back(c);
    return true;
  }

  bool Field(ReportType type, const Item& item, std::string& error) {
    if (stack_.empty()) return Fail(error, "main item outside a collection");
    MainItem m;
    m.type = type;
    m.reportId = g_.reportId;
    m.flags = static_cast<std::uint16_t>(item.value & 0x1FF);
    m.reportSize = g_.reportSize;
    m.reportCount = g_.reportCount;
    if (!m.IsConstant() && m.reportSize > limits::kMaxFieldBits)
      return Fail(error, "data field wider than 32 bits");
    const std::uint64_t bits = m.Bits();
    std::uint32_t& used = bitsUsed_[Index(type)][m.reportId];
    if (bits > (limits::kMaxReportBytes - 1) * 8ull - used)
      return Fail(error, "report longer than 4096 bytes");
    if (bits == 0) return true;  // Report Count 0 or Report Size 0: no field, no bits
    const CollectionInfo& owner = out_.collections[stack_.back()];
    m.topCollection = owner.topCollection;
    m.linkCollection = owner.linkCollection;
    m.bitOffset = 8 + used;
    used += static_cast<std::uint32_t>(bits);
    m.logicalMin = g_.logicalMin;
    m.logicalMax = g_.logicalMax;
    m.physicalMin = g_.physicalMin;
    m.physicalMax = g_.physicalMax;
    m.unit = g_.unit;
    m.unitExponent = g_.unitExponent;
    m.usages = ResolveUsages();
    if (m.usages.empty()) m.usages.push_back({g_.usagePage, 0, 0, false});  // a field without usage
    m.stringMin = l_.stringMin;
    m.stringMax = l_.stringMax;
    m.designatorMin = l_.designatorMin;
    m.designatorMax = l_.designatorMax;
    m.isStringRange = l_.isStringRange;
    m.isDesignatorRange = l_.isDesignatorRange;
    out_.items.push_back(std::move(m));
    return true;
  }

  std::span<const std::uint8_t> d_;
  DescriptorItems& out_;
  Globals g_;
  Locals l_;
  std::vector<Globals> pushed_;
  std::vector<std::size_t> stack_;  // open collections, indexes into out_.collections
  std::size_t linkCount_ = 0;
  std::size_t offset_ = 0;
  bool usesIds_ = false;
  // Bits of each report so far, in the open top-level collection.
  std::array<std::array<std::uint32_t, 256>, kReportTypeCount> bitsUsed_{};
};

}  // namespace

bool ParseDescriptorItems(std::span<const std::uint8_t> descriptor, DescriptorItems& out,
                          std::string& error) {
  out = DescriptorItems{};
  error.clear();
  Parser parser(descriptor, out);
  if (parser.Run(error)) return true;
  out = DescriptorItems{};
  return false;
}

}  // namespace hid

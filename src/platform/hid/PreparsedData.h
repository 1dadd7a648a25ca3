#pragma once
// The parsed form of one top-level collection (what HidD_GetPreparsedData hands out on Windows),
// and the parse of a whole interface's report descriptor into its top-level collections.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/hid/DescriptorItems.h"
#include "platform/hid/Types.h"

namespace hid {

// Where the fields of one cap live: a slice of one main item.
struct CapLayout {
  std::uint32_t item = 0;        // index into PreparsedData::items(type)
  std::uint32_t firstField = 0;  // first field of the main item this cap covers
  std::uint32_t fieldCount = 0;  // = the cap's report count
};

class PreparsedData {
 public:
  const Caps& caps() const { return caps_; }
  bool usesReportIds() const { return usesReportIds_; }
  std::size_t collectionIndex() const { return index_; }  // 0-based within the interface

  std::span<const ButtonCaps> buttonCaps(ReportType t) const { return kinds_[Index(t)].buttonCaps; }
  std::span<const ValueCaps> valueCaps(ReportType t) const { return kinds_[Index(t)].valueCaps; }
  std::span<const CapLayout> buttonLayouts(ReportType t) const {
    return kinds_[Index(t)].buttonLayouts;
  }
  std::span<const CapLayout> valueLayouts(ReportType t) const {
    return kinds_[Index(t)].valueLayouts;
  }
  std::span<const MainItem> items(ReportType t) const { return kinds_[Index(t)].items; }
  std::span<const LinkCollectionNode> linkCollections() const { return links_; }

  // Report ids of this collection with reports of the kind, ascending (0 on interfaces without
  // ids).
  std::span<const std::uint8_t> reportIds(ReportType t) const { return kinds_[Index(t)].reportIds; }
  bool HasReport(ReportType t, std::uint8_t id) const;
  // Byte length of one report of the kind and id, id byte included; 0 when there is none.
  std::uint32_t ReportLength(ReportType t, std::uint8_t id) const;
  std::uint16_t ReportByteLength(ReportType t) const;

  // Builds the collection `index` of a parsed interface from its collections (in descriptor
  // order, the top-level one first) and its main items.
  static std::shared_ptr<const PreparsedData> Build(const DescriptorItems& parsed,
                                                    std::size_t index,
                                                    std::span<const std::size_t> collections,
                                                    std::span<const std::size_t> items);

 private:
  struct Kind {
    std::vector<MainItem> items;
    std::vector<ButtonCaps> buttonCaps;
    std::vector<CapLayout> buttonLayouts;
    std::vector<ValueCaps> valueCaps;
    std::vector<CapLayout> valueLayouts;
    std::vector<std::uint8_t> reportIds;
    std::vector<std::uint32_t> reportBits;  // parallel to reportIds, id byte excluded
    std::uint16_t dataIndices = 0;
  };
  void BuildKind(ReportType type);
  void AddCaps(ReportType type, std::uint32_t itemIndex);

  Caps caps_;
  bool usesReportIds_ = false;
  std::size_t index_ = 0;
  Kind kinds_[kReportTypeCount];
  std::vector<LinkCollectionNode> links_;
};

// A whole interface: its top-level collections in descriptor order.
struct ReportDescriptor {
  std::vector<std::shared_ptr<const PreparsedData>> collections;
  bool usesReportIds = false;
  bool clamped = false;  // the descriptor needed repair (a collection left open at its end)

  // The collection an input report goes to, by its first byte (the report id, 0 on interfaces
  // without ids): the first collection in descriptor order that declares an input report with
  // that id, since several may; -1 when none does.
  int CollectionOfInputReport(std::uint8_t reportId) const {
    return CollectionOf(ReportType::Input, reportId);
  }
  // The same for any kind of report.
  int CollectionOf(ReportType type, std::uint8_t reportId) const {
    return firstCollection_[Index(type)][reportId];
  }

 private:
  friend std::shared_ptr<const ReportDescriptor> ParseReportDescriptor(
      std::span<const std::uint8_t>, std::string*);
  using Owners = std::array<std::array<std::int32_t, 256>, kReportTypeCount>;
  static constexpr Owners NoOwners() {
    Owners none{};
    for (auto& kind : none) kind.fill(-1);
    return none;
  }
  Owners firstCollection_ = NoOwners();
};

// Parses a report descriptor. Returns nullptr with a reason when it is rejected.
std::shared_ptr<const ReportDescriptor> ParseReportDescriptor(std::span<const std::uint8_t> bytes,
                                                              std::string* error = nullptr);

}  // namespace hid

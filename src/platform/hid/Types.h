#pragma once
// Records and status codes of the HID access layer. They carry the information of the Windows
// HID records (HIDD_ATTRIBUTES, HIDP_CAPS, HIDP_BUTTON_CAPS, HIDP_VALUE_CAPS,
// HIDP_LINK_COLLECTION_NODE) under our own names; the Range/NotRange unions are flattened (a cap
// that is not a range has usageMin == usageMax == its usage).
#include <cstdint>

namespace hid {

// The NTSTATUS values of HID.DLL's HidP_ functions (the codes the transport's callers can see).
enum class Status : std::uint32_t {
  Success = 0x00110000,
  Null = 0x80110001,  // the field holds its null state (outside the logical range, HasNull)
  InvalidPreparsedData = 0xC0110001,
  InvalidReportType = 0xC0110002,
  InvalidReportLength = 0xC0110003,
  UsageNotFound = 0xC0110004,
  ValueOutOfRange = 0xC0110005,
  BadLogPhyValues = 0xC0110006,
  BufferTooSmall = 0xC0110007,
  InternalError = 0xC0110008,
  IncompatibleReportId = 0xC011000A,
  NotValueArray = 0xC011000B,
  IsValueArray = 0xC011000C,
  ReportDoesNotExist = 0xC0110010,
  NotImplemented = 0xC0110020,
};

// HidP_Input 0, HidP_Output 1, HidP_Feature 2.
enum class ReportType : std::uint8_t { Input = 0, Output = 1, Feature = 2 };
inline constexpr int kReportTypeCount = 3;
inline constexpr int Index(ReportType type) {
  return static_cast<int>(type);
}

// A timeout in milliseconds; all bits set waits without end (Windows INFINITE).
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

struct Attributes {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t versionNumber = 0;
};

struct Caps {
  std::uint16_t usage = 0;
  std::uint16_t usagePage = 0;
  // Longest report of the kind in the collection plus one byte for the report id (also when the
  // device uses no ids); 0 when the collection has no report of the kind.
  std::uint16_t inputReportByteLength = 0;
  std::uint16_t outputReportByteLength = 0;
  std::uint16_t featureReportByteLength = 0;
  std::uint16_t numberLinkCollectionNodes = 0;
  std::uint16_t numberInputButtonCaps = 0;
  std::uint16_t numberInputValueCaps = 0;
  std::uint16_t numberInputDataIndices = 0;
  std::uint16_t numberOutputButtonCaps = 0;
  std::uint16_t numberOutputValueCaps = 0;
  std::uint16_t numberOutputDataIndices = 0;
  std::uint16_t numberFeatureButtonCaps = 0;
  std::uint16_t numberFeatureValueCaps = 0;
  std::uint16_t numberFeatureDataIndices = 0;
};

// Fields shared by button and value caps.
struct CapsCommon {
  std::uint16_t usagePage = 0;
  std::uint8_t reportId = 0;
  bool isAlias = false;
  std::uint16_t bitField = 0;        // the main item's data bits
  std::uint16_t linkCollection = 0;  // 0: the top-level collection itself
  std::uint16_t linkUsage = 0;
  std::uint16_t linkUsagePage = 0;
  bool isRange = false;
  bool isStringRange = false;
  bool isDesignatorRange = false;
  bool isAbsolute = true;
  std::uint16_t reportCount = 0;  // fields of the main item this cap covers
  std::uint16_t bitSize = 0;      // Report Size of the main item
  std::uint16_t usageMin = 0;     // the usage, twice when not a range
  std::uint16_t usageMax = 0;
  std::uint16_t stringMin = 0, stringMax = 0;
  std::uint16_t designatorMin = 0, designatorMax = 0;
  std::uint16_t dataIndexMin = 0, dataIndexMax = 0;
  std::int32_t logicalMin = 0;  // sign-extended by the item's byte size, as Windows does
  std::int32_t logicalMax = 0;
};

// A button cap: an Array field, or a Variable field of Report Size 1.
struct ButtonCaps : CapsCommon {};

// A value cap: any other data field.
struct ValueCaps : CapsCommon {
  bool hasNull = false;
  std::uint32_t unitsExp = 0;
  std::uint32_t units = 0;
  std::int32_t physicalMin = 0;
  std::int32_t physicalMax = 0;
};

struct LinkCollectionNode {
  std::uint16_t linkUsage = 0;
  std::uint16_t linkUsagePage = 0;
  std::uint16_t parent = 0;
  std::uint16_t numberOfChildren = 0;
  std::uint16_t nextSibling = 0;
  std::uint16_t firstChild = 0;
  std::uint8_t collectionType = 0;
  bool isAlias = false;
};

}  // namespace hid

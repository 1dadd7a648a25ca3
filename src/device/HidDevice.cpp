#include "device/HidDevice.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <span>

#include "platform/hid/InterfacePath.h"

namespace {
constexpr std::int32_t kInitialPathCapacity = 8;
// Usage room a button record gets when the interface opens; real devices list fewer usages.
constexpr std::uint32_t kUsageRoomAtOpen = 256;

// The usages of one page that are on in the report being unpacked, and the status of that call.
struct PageUsages {
  std::uint16_t page = 0;
  hid::Status status = hid::Status::Success;
  std::vector<std::uint16_t> usages;  // in cap and field order
  // Long lists read by several records: positions in `usages` by usage, then position, so that
  // each record finds the usages of its range without reading the whole list (records times list
  // length would not do).
  std::vector<std::uint32_t> byUsage;
  std::uint32_t readers = 0;
};
constexpr std::size_t kIndexedListLength = 64;

// HidP_GetUsages for the page, into a list as long as the answer.
PageUsages ListPage(hid::ReportType kind, std::uint16_t page, const hid::PreparsedData* preparsed,
                    const std::uint8_t* report, std::uint32_t reportLength) {
  PageUsages p;
  p.page = page;
  p.usages.resize(kIndexedListLength);
  for (;;) {
    auto count = static_cast<std::uint32_t>(p.usages.size());
    p.status =
        hid::GetUsages(kind, page, 0, p.usages.data(), &count, preparsed, report, reportLength);
    if (p.status == hid::Status::BufferTooSmall && count > p.usages.size()) {
      p.usages.resize(count);
      continue;
    }
    p.usages.resize(p.status == hid::Status::Success ? count : 0);
    return p;
  }
}

// The listed usages within min..max, in list order, at most `most` of them.
void UsagesInRange(PageUsages& p, std::uint32_t min, std::uint32_t max, std::uint32_t most,
                   std::vector<std::uint16_t>& out) {
  out.clear();
  if (p.readers++ == 1 && p.usages.size() > kIndexedListLength) {  // a second reader: index it
    p.byUsage.resize(p.usages.size());
    std::iota(p.byUsage.begin(), p.byUsage.end(), 0u);
    std::stable_sort(p.byUsage.begin(), p.byUsage.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return p.usages[a] < p.usages[b]; });
  }
  if (p.byUsage.empty()) {
    for (const std::uint16_t u : p.usages) {
      if (out.size() == most) break;
      if (u >= min && u <= max) out.push_back(u);
    }
    return;
  }
  const auto lo =
      std::lower_bound(p.byUsage.begin(), p.byUsage.end(), min,
                       [&](std::uint32_t at, std::uint32_t v) { return p.usages[at] < v; });
  const auto hi =
      std::upper_bound(lo, p.byUsage.end(), max,
                       [&](std::uint32_t v, std::uint32_t at) { return v < p.usages[at]; });
  std::vector<std::uint32_t> at(lo, hi);
  const std::size_t n = std::min<std::size_t>(at.size(), most);
  std::partial_sort(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(n), at.end());
  for (std::size_t j = 0; j < n; ++j) out.push_back(p.usages[at[j]]);
}
}  // namespace

HidDevice::HidDevice() = default;

HidDevice::~HidDevice() {
  CloseHidDevice();
  FreeHidPaths();
}

// ---- path list ----

bool HidDevice::EnumerateHidPaths() {
  pathList_.reset();
  pathCapacity_ = 0;
  pathCount_ = 0;
  pathCursor_ = 0;
  std::vector<hid::InterfaceInfo> found;
  // a failed pass is an ordinary failure; the caller retries on its next scan.
  if (!hid::EnumerateInterfaces(found)) return false;
  try {
    pathList_ = std::make_unique<std::string[]>(kInitialPathCapacity);
    pathCapacity_ = kInitialPathCapacity;
    // only interfaces that were listed successfully get an entry; the list is finite.
    for (const hid::InterfaceInfo& info : found) {
      if (pathCount_ == pathCapacity_) {
        auto bigger = std::make_unique<std::string[]>(static_cast<std::size_t>(pathCapacity_) * 2);
        std::move(pathList_.get(), pathList_.get() + pathCount_, bigger.get());
        pathList_ = std::move(bigger);
        pathCapacity_ *= 2;
      }
      pathList_[static_cast<std::size_t>(pathCount_++)] = info.path;
    }
  } catch (const std::bad_alloc&) {
    pathList_.reset();
    pathCapacity_ = 0;
    pathCount_ = 0;
    return false;
  }
  return true;
}

const std::string* HidDevice::NextHidPath() {
  if (!pathList_ || pathCursor_ >= static_cast<std::uint32_t>(pathCount_)) return nullptr;
  return &pathList_[pathCursor_++];
}

void HidDevice::FreeHidPaths() {
  pathList_.reset();  // the count is left as it was; the list is empty
  pathCapacity_ = 0;
}

// ---- open and close ----

bool HidDevice::OpenHidDevice(std::string_view path, const OpenOptions& options) {
  wantRead_ = options.read;
  wantWrite_ = options.write;
  overlapped_ = options.overlapped;
  exclusive_ = options.exclusive;
  devicePath_.assign(path.substr(0, kMaxDevicePath));
  return ReopenHidDevice();
}

bool HidDevice::ReopenHidDevice() {
  CloseHidDevice();
  // CreateFileW: GENERIC_READ when want read, plus GENERIC_WRITE when want write; share read only
  // when exclusive, else read and write. `overlapped` changes nothing here: every transfer is
  // timed and abortable.
  const unsigned access =
      (wantRead_ ? hid::kAccessRead : 0u) | (wantWrite_ ? hid::kAccessWrite : 0u);
  const unsigned share = exclusive_ ? hid::kShareRead : (hid::kShareRead | hid::kShareWrite);
  hid::OpenError error = hid::OpenError::None;
  std::unique_ptr<hid::Handle> opened = hid::Open(devicePath_, access, share, &error);
  std::lock_guard lock(mutex_);
  lastOpenError_ = error;
  if (!opened) return false;
  handle_ = std::move(opened);
  if (LoadCapabilities()) return true;
  // release everything acquired so far.
  handle_.reset();
  ReleaseReportBuffers();
  lastOpenError_ = hid::OpenError::BadDescriptor;
  return false;
}

void HidDevice::CloseHidDevice() {
  std::unique_lock lock(mutex_);
  if (handle_) {
    if (readPending_ > 0 || writePending_ > 0) abortEvent_.Set();
    handle_->Cancel();  // every waiting transfer of this handle returns at once
    idle_.wait(lock, [this] { return readPending_ == 0 && writePending_ == 0; });
    handle_.reset();  // closes the interface; only now may the buffers go
  }
  ReleaseReportBuffers();
  abortEvent_.Reset();  // an abort that no transfer consumed must not end the next one
}

void HidDevice::CancelTransfers() {
  std::lock_guard lock(mutex_);
  if (!handle_) return;
  if (readPending_ > 0 || writePending_ > 0) abortEvent_.Set();
  handle_->Cancel();
}

bool HidDevice::isOpen() const {
  std::lock_guard lock(mutex_);
  return handle_ != nullptr;
}

bool HidDevice::readPending() const {
  std::lock_guard lock(mutex_);
  return readPending_ > 0;
}

bool HidDevice::writePending() const {
  std::lock_guard lock(mutex_);
  return writePending_ > 0;
}

// ---- capabilities ----

bool HidDevice::LoadCapabilities() {
  // HidD_GetPreparsedData, HidD_GetAttributes, HidP_GetCaps.
  preparsed_ = handle_->preparsedData();
  if (!preparsed_) return false;
  attributes_ = handle_->attributes();
  if (hid::GetCaps(preparsed_.get(), &caps_) != hid::Status::Success) return false;
  try {
    if (!LoadKind(hid::ReportType::Input, input_) || !LoadKind(hid::ReportType::Output, output_) ||
        !LoadKind(hid::ReportType::Feature, feature_))
      return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  interfaceNumber_ = hid::HexAfter(devicePath_, "&mi_");
  collectionNumber_ = hid::HexAfter(devicePath_, "&col");
  return true;
}

bool HidDevice::LoadKind(hid::ReportType type, Kind& kind) {
  const hid::PreparsedData* pp = preparsed_.get();
  const std::uint16_t reportLength = type == hid::ReportType::Input ? caps_.inputReportByteLength
                                     : type == hid::ReportType::Output
                                         ? caps_.outputReportByteLength
                                         : caps_.featureReportByteLength;
  const std::uint16_t buttons = type == hid::ReportType::Input    ? caps_.numberInputButtonCaps
                                : type == hid::ReportType::Output ? caps_.numberOutputButtonCaps
                                                                  : caps_.numberFeatureButtonCaps;
  const std::uint16_t values = type == hid::ReportType::Input    ? caps_.numberInputValueCaps
                               : type == hid::ReportType::Output ? caps_.numberOutputValueCaps
                                                                 : caps_.numberFeatureValueCaps;
  kind.reportBuffer.assign(reportLength, 0);
  kind.buttonCaps.assign(buttons, {});
  kind.valueCaps.assign(values, {});
  if (buttons > 0) {
    std::uint16_t n = buttons;
    if (hid::GetSpecificButtonCaps(type, 0, 0, 0, kind.buttonCaps.data(), &n, pp) !=
        hid::Status::Success)
      return false;
    kind.buttonCaps.resize(n);
  }
  if (values > 0) {
    std::uint16_t n = values;
    if (hid::GetSpecificValueCaps(type, 0, 0, 0, kind.valueCaps.data(), &n, pp) !=
        hid::Status::Success)
      return false;
    kind.valueCaps.resize(n);
  }
  // Records are built for input only: nothing unpacks output or feature reports, and their
  // records would triple what a hostile descriptor can make us allocate.
  if (type != hid::ReportType::Input) return true;

  // One record per value usage: a range counts UsageMax - UsageMin + 1 (16-bit arithmetic).
  std::uint16_t valueCount = 0;
  for (const hid::ValueCaps& v : kind.valueCaps)
    valueCount = static_cast<std::uint16_t>(
        valueCount + (v.isRange ? static_cast<std::uint16_t>(v.usageMax - v.usageMin + 1) : 1));
  const std::size_t length = kind.buttonCaps.size() + valueCount;
  kind.data.clear();
  kind.data.resize(length);

  std::size_t at = 0;
  for (const hid::ButtonCaps& b : kind.buttonCaps) {
    if (at >= length) break;  // full: filling stops early, without error
    HidData& d = kind.data[at++];
    d.isButton = 1;
    d.status = hid::Status::Success;
    d.usagePage = b.usagePage;
    d.button.usageMin = b.usageMin;
    d.button.usageMax = b.usageMax;
    // The cap's own bound, not the page's: the record keeps only the usages of its range, so it
    // never holds more than one per field or one per usage of the range. Sizing every record by
    // its page made memory grow with the square of the caps.
    const std::uint32_t usages = b.isRange ? std::uint32_t{b.usageMax} - b.usageMin + 1 : 1;
    d.button.maxUsageCount = std::min<std::uint32_t>(b.reportCount, usages);
    // Room for a real device's whole list now; a longer list gets its room when it comes.
    d.button.usages.assign(std::min(d.button.maxUsageCount, kUsageRoomAtOpen), 0);
    d.reportId = b.reportId;
  }
  for (const hid::ValueCaps& v : kind.valueCaps) {
    const std::uint32_t last = v.isRange ? v.usageMax : v.usageMin;
    for (std::uint32_t usage = v.usageMin; usage <= last && at < length; ++usage) {
      HidData& d = kind.data[at++];
      d.isButton = 0;
      d.status = hid::Status::Success;
      d.usagePage = v.usagePage;
      d.value.usage = static_cast<std::uint16_t>(usage);
      d.reportId = v.reportId;
    }
  }
  return true;
}

void HidDevice::ReleaseReportBuffers() {
  input_ = Kind{};
  output_ = Kind{};
  feature_ = Kind{};
  preparsed_.reset();  // HidD_FreePreparsedData
  caps_ = {};
  attributes_ = {};
}

// ---- transfers ----

std::shared_ptr<hid::Handle> HidDevice::BeginTransfer(int& pending) {
  std::lock_guard lock(mutex_);
  if (!handle_) return nullptr;
  ++pending;
  return handle_;
}

void HidDevice::EndTransfer(int& pending) {
  // Notify under the lock: once it is released the record may be closed and destroyed, so the
  // transfer must not touch it again.
  std::lock_guard lock(mutex_);
  --pending;
  idle_.notify_all();
}

int HidDevice::Finish(const hid::TransferResult& r, std::uint32_t* transferred) {
  if (!r.ok()) return 0;
  if (transferred) *transferred = r.bytes;
  return 1;
}

int HidDevice::ReadReport(std::uint8_t* buffer, std::uint32_t length, std::uint32_t* transferred,
                          std::uint32_t timeoutMs) {
  if (transferred) *transferred = 0;
  if (buffer == nullptr) return 0;
  auto handle = BeginTransfer(readPending_);
  if (!handle) return 0;
  abortEvent_.Reset();  // only an abort set while this read waits ends it
  const hid::TransferResult r = handle->Read({buffer, length}, timeoutMs, &abortEvent_);
  handle.reset();  // the last reference may now be the record's: its close releases the interface
  lastReadStatus_ = r.status;
  EndTransfer(readPending_);
  return Finish(r, transferred);
}

int HidDevice::ReadInputReport(std::uint32_t* transferred, std::uint32_t timeoutMs) {
  if (transferred) *transferred = 0;
  std::shared_ptr<hid::Handle> handle;
  std::span<std::uint8_t> buffer;
  {
    std::lock_guard lock(mutex_);
    if (!handle_ || input_.reportBuffer.empty()) return 0;
    ++readPending_;  // the buffer stays until this read has ended (CloseHidDevice waits)
    handle = handle_;
    buffer = input_.reportBuffer;
  }
  abortEvent_.Reset();
  const hid::TransferResult r = handle->Read(buffer, timeoutMs, &abortEvent_);
  handle.reset();
  EndTransfer(readPending_);
  return Finish(r, transferred);
}

int HidDevice::WriteReport(const std::uint8_t* buffer, std::uint32_t length,
                           std::uint32_t* transferred, std::uint32_t timeoutMs) {
  if (transferred) *transferred = 0;
  if (buffer == nullptr) return 0;
  auto handle = BeginTransfer(writePending_);
  if (!handle) return 0;
  abortEvent_.Reset();
  const hid::TransferResult r = handle->Write({buffer, length}, timeoutMs, &abortEvent_);
  handle.reset();
  lastWriteStatus_ = r.status;
  EndTransfer(writePending_);
  return Finish(r, transferred);
}

int HidDevice::SetOutputReport(const std::uint8_t* buffer, std::uint32_t length) {
  if (buffer == nullptr) return 0;
  auto handle = BeginTransfer(writePending_);
  if (!handle) return 0;
  const hid::TransferResult r = handle->SetOutputReport({buffer, length});
  handle.reset();
  EndTransfer(writePending_);
  return r.ok() ? 1 : 0;
}

// ---- unpacking ----

bool HidDevice::UnpackInputReport(const std::uint8_t* report, std::uint32_t reportLength,
                                  hid::ReportType kind, HidData* data, std::uint32_t dataLength,
                                  const hid::PreparsedData* preparsed) {
  if (report == nullptr || reportLength == 0 || (data == nullptr && dataLength > 0)) return false;
  const std::uint8_t id = report[0];
  // HidP_GetUsages gives every record of a page the same answer: ask once per page, and let each
  // record take the usages of its own range from the list.
  std::vector<PageUsages> pages;
  std::vector<std::uint16_t> own;
  for (std::uint32_t i = 0; i < dataLength; ++i) {
    HidData& d = data[i];
    if ((d.reportId & 0xFF) != id) continue;
    if (d.isButton) {
      auto listed = std::find_if(pages.begin(), pages.end(),
                                 [&](const PageUsages& p) { return p.page == d.usagePage; });
      if (listed == pages.end())
        listed =
            pages.insert(pages.end(), ListPage(kind, d.usagePage, preparsed, report, reportLength));
      d.status = listed->status;
      // Keep the usages of this record's own range (its page may be shared with other caps).
      UsagesInRange(*listed, d.button.usageMin, d.button.usageMax, d.button.maxUsageCount, own);
      auto& usages = d.button.usages;
      if (own.size() > usages.size()) usages.resize(own.size());  // the room of a longer list
      std::copy(own.begin(), own.end(), usages.begin());
      if (own.size() < usages.size()) usages[own.size()] = 0;
    } else {
      d.status = hid::GetUsageValue(kind, d.usagePage, 0, d.value.usage, &d.value.value, preparsed,
                                    report, reportLength);
      if (d.status != hid::Status::Success) return false;
      d.status = hid::GetScaledUsageValue(kind, d.usagePage, 0, d.value.usage, &d.value.scaledValue,
                                          preparsed, report, reportLength);
    }
    d.isSet = 1;
  }
  return true;
}

bool HidDevice::UnpackInputReport(std::uint32_t reportLength) {
  std::lock_guard lock(mutex_);
  if (input_.reportBuffer.empty() || reportLength == 0 || reportLength > input_.reportBuffer.size())
    return false;
  // A read reports the bytes the device sent; the buffer behind them is zero-filled to the
  // collection's length, which is what the usage accessors take.
  return UnpackInputReport(
      input_.reportBuffer.data(), static_cast<std::uint32_t>(input_.reportBuffer.size()),
      hid::ReportType::Input, inputData(), inputDataLength(), preparsed_.get());
}

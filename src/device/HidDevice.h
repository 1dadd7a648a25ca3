#pragma once
// HidDevice: one opened HID interface with its capabilities, report buffers and timed transfers,
// and the list of interface paths found by the last enumeration. Built on src/platform/hid only.
//
// Where it differs from the Windows record it stands in for, and why:
// - A transfer returns only when its I/O has ended (poll() on the descriptor with the abort
//   event and the handle's cancel event: nothing stays pending after a return). Closing signals the
//   abort, cancels the handle (which ends every waiting transfer at once, as closing a Windows
//   handle does), waits until no transfer is pending, closes the handle and only then frees the
//   buffers. The abort is cleared at the start of every transfer and after every close, so an abort
//   that no transfer consumed never ends the next one.
// - The path list holds only interfaces that were listed successfully; enumeration cannot
//   loop; a failed enumeration leaves an empty list and is an ordinary failure the caller retries.
// - Every failure path releases what it acquired (RAII throughout).
// - The read and write events of the record are not needed: poll() on the descriptor plays their
//   part. The abort event is kept.
// - Strings are UTF-8 std::string, not wide strings.
// - Closing also clears attributes and caps, so no identity outlives the open interface.
// - HidData records are built for input reports only (the optional output and feature records
//   are read by nobody), and a button record is sized by its own cap, not by its usage page.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hid/Hid.h"
#include "platform/hid/HidP.h"

// One record per button capability and one per value usage.
struct HidData {
  std::uint8_t isButton = 0;
  std::uint16_t usagePage = 0;
  hid::Status status = hid::Status::Success;  // of the last accessor that filled the record
  std::uint32_t reportId = 0;                 // only the low byte is meaningful
  std::uint32_t isSet = 0;                    // 1 once a report with this id was unpacked into it

  struct ButtonForm {
    std::uint32_t usageMin = 0;
    std::uint32_t usageMax = 0;
    // The most usages the record can list: its cap's report count, at most one per usage of
    // its range (not the page's HidP_MaxUsageListLength: that grew memory with caps squared).
    std::uint32_t maxUsageCount = 0;
    // Usages down, ended by a 0 when shorter than the array. At most maxUsageCount entries: up to
    // 256 from the open, more once a report brings more.
    std::vector<std::uint16_t> usages;
  } button;  // valid when isButton is 1
  struct ValueForm {
    std::uint16_t usage = 0;
    std::uint32_t value = 0;       // raw value from the last report
    std::int32_t scaledValue = 0;  // scaled value from the last report
  } value;                         // valid when isButton is 0
};

class HidDevice {
 public:
  HidDevice();
  ~HidDevice();
  HidDevice(const HidDevice&) = delete;
  HidDevice& operator=(const HidDevice&) = delete;

  // ---- path list ----
  bool EnumerateHidPaths();
  // The entry at the cursor, advancing it; null when the list is empty or the cursor reached the
  // count. The string stays owned by the record.
  const std::string* NextHidPath();
  void FreeHidPaths();

  // ---- open and close ----
  // How an interface is opened; a field left out is off.
  struct OpenOptions {
    bool read = false;
    bool write = false;
    bool overlapped = false;  // changes nothing here: every transfer is timed and abortable
    bool exclusive = false;   // others may read the interface, not write it
  };
  bool OpenHidDevice(std::string_view path, const OpenOptions& options);
  bool ReopenHidDevice();
  // Safe from any thread while a transfer waits: that transfer returns 0 at once.
  void CloseHidDevice();
  // Ends the transfers in progress at once and fails every later one until the record is closed
  // or reopened; it takes none of the owner's locks, so it reaches a transfer that holds them.
  void CancelTransfers();

  // ---- transfers: nonzero on success, 0 otherwise ----
  // `transferred` may be null; when given it is 0 until the transfer completed, then its byte
  // count. timeoutMs = hid::kInfinite waits until completion, abort or close.
  int ReadReport(std::uint8_t* buffer, std::uint32_t length, std::uint32_t* transferred,
                 std::uint32_t timeoutMs);
  int WriteReport(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t* transferred,
                  std::uint32_t timeoutMs);
  // HidD_SetOutputReport on the open interface (the headset's lighting reports go this way):
  // byte 0 an output report id of the collection; synchronous, bounded by the device's time-out.
  // It stands in for the call the headset page makes on the record's handle.
  int SetOutputReport(const std::uint8_t* buffer, std::uint32_t length);
  // ReadReport into the record's own input report buffer with its length. The buffer is looked up
  // while the record is locked, so a close or reopen on another thread cannot leave the read
  // writing into a freed buffer (listeners should prefer this to passing inputReportBuffer()).
  int ReadInputReport(std::uint32_t* transferred, std::uint32_t timeoutMs);

  // ---- unpacking ----
  static bool UnpackInputReport(const std::uint8_t* report, std::uint32_t reportLength,
                                hid::ReportType kind, HidData* data, std::uint32_t dataLength,
                                const hid::PreparsedData* preparsed);
  // The call the listeners make: the record's input report buffer, the byte count from the read,
  // kind input, its input data and preparsed data; under the record's lock.
  bool UnpackInputReport(std::uint32_t reportLength);

  // ---- read access for the owners ----
  bool isOpen() const;
  const hid::Attributes& attributes() const { return attributes_; }
  const hid::Caps& caps() const { return caps_; }
  const hid::PreparsedData* preparsedData() const { return preparsed_.get(); }
  std::uint8_t* inputReportBuffer() { return Data(input_.reportBuffer); }
  std::uint8_t* outputReportBuffer() { return Data(output_.reportBuffer); }
  std::uint8_t* featureReportBuffer() { return Data(feature_.reportBuffer); }
  HidData* inputData() { return input_.data.empty() ? nullptr : input_.data.data(); }
  std::uint32_t inputDataLength() const { return static_cast<std::uint32_t>(input_.data.size()); }
  HidData* outputData() { return output_.data.empty() ? nullptr : output_.data.data(); }
  std::uint32_t outputDataLength() const { return static_cast<std::uint32_t>(output_.data.size()); }
  HidData* featureData() { return feature_.data.empty() ? nullptr : feature_.data.data(); }
  std::uint32_t featureDataLength() const {
    return static_cast<std::uint32_t>(feature_.data.size());
  }
  const std::vector<hid::ButtonCaps>& inputButtonCaps() const { return input_.buttonCaps; }
  const std::vector<hid::ValueCaps>& inputValueCaps() const { return input_.valueCaps; }
  const std::vector<hid::ButtonCaps>& outputButtonCaps() const { return output_.buttonCaps; }
  const std::vector<hid::ValueCaps>& outputValueCaps() const { return output_.valueCaps; }
  const std::vector<hid::ButtonCaps>& featureButtonCaps() const { return feature_.buttonCaps; }
  const std::vector<hid::ValueCaps>& featureValueCaps() const { return feature_.valueCaps; }
  std::uint32_t interfaceNumber() const { return interfaceNumber_; }
  std::uint32_t collectionNumber() const { return collectionNumber_; }
  const std::string& devicePath() const { return devicePath_; }
  std::int32_t pathCount() const { return pathCount_; }
  std::uint32_t pathCursor() const { return pathCursor_; }
  std::int32_t pathCapacity() const { return pathCapacity_; }
  bool wantRead() const { return wantRead_; }
  bool wantWrite() const { return wantWrite_; }
  bool overlapped() const { return overlapped_; }
  bool exclusive() const { return exclusive_; }
  bool readPending() const;
  bool writePending() const;
  // Set by the owner to end a waiting read or write at once (one Set ends one transfer).
  hid::AbortEvent& abortEvent() { return abortEvent_; }
  // Why the last open failed (for the owner's trace; nothing is shown to the user here).
  hid::OpenError lastOpenError() const { return lastOpenError_; }
  // How the last read and the last write ended (for the owner's trace).
  hid::TransferStatus lastReadStatus() const { return lastReadStatus_; }
  hid::TransferStatus lastWriteStatus() const { return lastWriteStatus_; }

  static constexpr std::size_t kMaxDevicePath = 259;  // characters, the terminator not counted

 private:
  struct Kind {
    std::vector<std::uint8_t> reportBuffer;
    std::vector<HidData> data;
    std::vector<hid::ButtonCaps> buttonCaps;
    std::vector<hid::ValueCaps> valueCaps;
  };
  static std::uint8_t* Data(std::vector<std::uint8_t>& v) { return v.empty() ? nullptr : v.data(); }

  bool LoadCapabilities();
  bool LoadKind(hid::ReportType type, Kind& kind);
  void ReleaseReportBuffers();
  std::shared_ptr<hid::Handle> BeginTransfer(int& pending);
  void EndTransfer(int& pending);
  static int Finish(const hid::TransferResult& r, std::uint32_t* transferred);

  // Path list: capacity 8, doubling whenever the next index reaches it.
  std::unique_ptr<std::string[]> pathList_;
  std::int32_t pathCount_ = 0;
  std::uint32_t pathCursor_ = 0;
  std::int32_t pathCapacity_ = 0;

  bool wantRead_ = false;
  bool wantWrite_ = false;
  bool overlapped_ = false;
  bool exclusive_ = false;
  std::shared_ptr<hid::Handle> handle_;  // shared with the transfer in progress
  std::string devicePath_;
  std::shared_ptr<const hid::PreparsedData> preparsed_;
  hid::Caps caps_;
  hid::Attributes attributes_;
  Kind input_, output_, feature_;
  std::uint32_t interfaceNumber_ = 0;
  std::uint32_t collectionNumber_ = 0;
  hid::AbortEvent abortEvent_;
  int readPending_ = 0;  // transfers in progress, guarded by mutex_
  int writePending_ = 0;
  hid::OpenError lastOpenError_ = hid::OpenError::None;
  std::atomic<hid::TransferStatus> lastReadStatus_{hid::TransferStatus::Ok};
  std::atomic<hid::TransferStatus> lastWriteStatus_{hid::TransferStatus::Ok};

  mutable std::mutex mutex_;      // guards handle_, the buffers and the pending counts
  std::condition_variable idle_;  // signalled when a transfer ends
};

#pragma once
// An open HID interface: one top-level collection of a device, as a Windows HID handle is. The
// handles of one interface share its node (NodeReader): each reads its own queue of the reports of
// its collection, and writes go straight to the node.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/hid/NodeReader.h"
#include "platform/hid/PreparsedData.h"
#include "platform/hid/Transfer.h"
#include "platform/hid/Types.h"
#include "platform/hid/Wait.h"

namespace hid {

// CreateFileW's access and share modes, as bit sets.
enum Access : unsigned { kAccessNone = 0, kAccessRead = 1, kAccessWrite = 2 };
enum Share : unsigned { kShareNone = 0, kShareRead = 1, kShareWrite = 2 };

enum class OpenError {
  None,
  NotFound,          // no such interface (never was, or removed)
  AccessDenied,      // EACCES on the hidraw node: see the udev rule in udev/70-halvex.rules
  SharingViolation,  // another handle of this process holds a conflicting share mode
  BadDescriptor,     // the report descriptor was rejected
  Failed,            // any other error
};
const char* Describe(OpenError error);

class ShareTicket;

class Handle {
 public:
  // `node` is null for handles opened without access.
  Handle(std::string path, unsigned access, Attributes attributes,
         std::shared_ptr<const PreparsedData> preparsed, std::shared_ptr<NodeReader> node,
         std::unique_ptr<ShareTicket> ticket);
  ~Handle();
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  const std::string& path() const { return path_; }
  unsigned access() const { return access_; }
  const Attributes& attributes() const { return attributes_; }  // HidD_GetAttributes
  const std::shared_ptr<const PreparsedData>& preparsedData() const {
    return preparsed_;
  }  // HidD_GetPreparsedData
  // False when its events could not be created (out of descriptors): the open fails.
  bool usable() const;

  // ReadFile: the next input report of this collection (reports of other collections go to their
  // own handles). The buffer must hold the collection's input report length; the report is copied
  // to its front and zero-filled to that length (a long one is cut to it); the byte count is the
  // report's own length, so a short report shows as short. Waits up to `timeoutMs` (kInfinite: no
  // limit), until `abort` is set (may be null) or the handle is cancelled. When it returns, no I/O
  // of it is pending: a timed-out or aborted read leaves the handle usable.
  TransferResult Read(std::span<std::uint8_t> buffer, std::uint32_t timeoutMs, AbortEvent* abort);
  // WriteFile: one output report, exactly the collection's output report length, byte 0 an id of
  // this collection's output reports (0 without ids). Same waiting rules as Read. A hidraw write
  // that the kernel has accepted cannot be interrupted; it ends within the USB time-out (~5 s).
  TransferResult Write(std::span<const std::uint8_t> report, std::uint32_t timeoutMs,
                       AbortEvent* abort);
  // HidD_SetOutputReport: byte 0 an output report id of this collection; at least that report's
  // length and at most the collection's output length.
  TransferResult SetOutputReport(std::span<const std::uint8_t> report);

  // Ends every transfer of this handle at once and makes later ones fail with Cancelled (what
  // closing a Windows handle does to its pending I/O). Safe from any thread.
  void Cancel() { cancel_.Set(); }

 private:
  const std::string path_;
  const unsigned access_;
  const Attributes attributes_;
  const std::shared_ptr<const PreparsedData> preparsed_;
  const std::shared_ptr<NodeReader> node_;    // null for handles opened without access
  std::unique_ptr<NodeReader::Queue> queue_;  // handles opened for reading
  const std::unique_ptr<ShareTicket> ticket_;
  EventFd cancel_;
};

// Share-mode bookkeeping of CreateFileW, within this process: a new open succeeds only when its
// access is allowed by every open handle's share mode and its share mode allows their access.
class ShareTicket {
 public:
  static std::unique_ptr<ShareTicket> Acquire(const std::string& path, unsigned access,
                                              unsigned share);
  ~ShareTicket();
  ShareTicket(const ShareTicket&) = delete;
  ShareTicket& operator=(const ShareTicket&) = delete;

 private:
  ShareTicket(std::string key, std::uint64_t id) : key_(std::move(key)), id_(id) {}
  std::string key_;
  std::uint64_t id_;
};

}  // namespace hid

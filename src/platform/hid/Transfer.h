#pragma once
// What a read or write on a collection handle ends with.
#include <cstdint>

#include "platform/hid/Wait.h"

namespace hid {

enum class TransferStatus {
  Ok,
  TimedOut,
  Aborted,          // the abort event ended the wait
  Cancelled,        // the handle is being closed
  Gone,             // the device was removed
  InvalidBuffer,    // shorter than the collection's report length (read), or not exactly it (write)
  InvalidReportId,  // the report id of a write is not one of this collection's output reports
  AccessDenied,     // the handle was not opened for this direction
  Failed,           // I/O error
};
const char* Describe(TransferStatus status);

struct TransferResult {
  TransferStatus status = TransferStatus::Failed;
  std::uint32_t bytes = 0;
  bool ok() const { return status == TransferStatus::Ok; }
};

// How a wait that did not end Ready ends the transfer.
TransferResult WaitResultToTransfer(WaitResult r);

}  // namespace hid

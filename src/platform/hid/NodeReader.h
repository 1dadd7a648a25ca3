#pragma once
// One reader per interface node. A hidraw node carries every collection of its interface, and each
// open descriptor of it gets every report in its own 64-report kernel queue, which drops new
// reports when full. So the collection handles of one node share one descriptor: whoever reads
// drains it, and each report goes by its id (byte 0) to the queues of the handles of the collection
// that owns the id (32 reports per handle, the oldest dropped when full, as a Windows handle keeps
// them). Reports of an id no collection owns are dropped.
//
// No thread of its own: a waiting reader waits on the node's descriptor and on its own queue's
// wake-up, so a report that another reader drained for it still ends its wait. A write drains the
// node first, so that reports nobody read cannot fill the node's queue and push out the answer.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/hid/Port.h"
#include "platform/hid/PreparsedData.h"
#include "platform/hid/Transfer.h"
#include "platform/hid/Wait.h"

namespace hid {

class NodeReader {
 public:
  static constexpr std::size_t kQueueLength = 32;  // a Windows HID handle's default input buffers

  // The input queue of one collection handle.
  class Queue {
   public:
    explicit Queue(std::size_t collection) : collection_(collection) {}
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;
    bool valid() const { return wake_.valid(); }

   private:
    friend class NodeReader;
    const std::size_t collection_;
    std::deque<std::vector<std::uint8_t>> reports_;  // guarded by the node's mutex
    EventFd wake_;  // set when a report is handed to an empty queue
  };

  // `readable`: the port was opened for reading (a write-only port is never drained).
  NodeReader(std::unique_ptr<Port> port, std::shared_ptr<const ReportDescriptor> descriptor,
             bool readable = true);
  ~NodeReader();
  NodeReader(const NodeReader&) = delete;
  NodeReader& operator=(const NodeReader&) = delete;

  // A handle's queue gets the reports of its collection from Attach until Detach.
  void Attach(Queue& queue);
  void Detach(Queue& queue);

  // The next report of the queue, copied to the front of `buffer`, zero-filled up to `length` (the
  // collection's input length; a longer report is cut to it); the byte count is the report's own
  // length. Waits until the deadline, the abort event (consumed) or the cancel event. Once the
  // device is gone every read fails with Gone.
  TransferResult Read(Queue& queue, std::span<std::uint8_t> buffer, std::uint32_t length,
                      const Deadline& deadline, AbortEvent* abort, const EventFd& cancel);
  // Moves what the node holds into the handles' queues (before a write: room for the answer).
  void Drain();

  Port& port() { return *port_; }
  bool readable() const { return readable_; }
  // Known to be removed, or its port says so.
  bool Gone();

 private:
  PortStatus DrainLocked(const Queue* self);
  void RouteLocked(const Queue* self);
  void MarkGoneLocked();

  const std::unique_ptr<Port> port_;
  const std::shared_ptr<const ReportDescriptor> descriptor_;
  const bool readable_;
  std::array<std::int16_t, 256> owner_{};  // report id -> collection index, -1 none
  std::mutex mutex_;
  std::vector<Queue*> queues_;
  std::vector<std::uint8_t> scratch_;
  bool gone_ = false;
};

}  // namespace hid

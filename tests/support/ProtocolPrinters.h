#pragma once
// Decoded failure messages for the command packets of the program and the emulator's records (see
// ReportPrinters.h for the layout).
#include <ostream>

#include "device/CommandPacket.h"
#include "emulator/Firmware.h"
#include "support/ReportPrinters.h"

namespace device {

inline void PrintTo(const CommandPacket& packet, std::ostream* os) {
  *os << testsupport::DescribeReport(packet.bytes);
}

}  // namespace device

namespace emu {

inline void PrintTo(const TrafficRecord& record, std::ostream* os) {
  *os << "#" << record.sequence << (record.request ? " request " : " reply ")
      << testsupport::DescribeReport(record.bytes);
}

inline void PrintTo(const Response& response, std::ostream* os) {
  if (response.reply)
    *os << "reply " << testsupport::DescribeReport(*response.reply);
  else
    *os << "no reply";
  if (response.delay.count() != 0) *os << " after " << response.delay.count() << " ms";
  if (response.unplug) *os << ", then unplugged";
}

}  // namespace emu

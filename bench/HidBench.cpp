// Cost of parsing report descriptors and of unpacking input reports (goal: below 1 microsecond
// per 64-byte report unpack), and of one write/read round trip on the virtual backend.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "device/HidDevice.h"
#include "platform/hid/HexText.h"
#include "platform/hid/Virtual.h"

namespace {

std::vector<std::uint8_t> Fixture(const char* name) {
  std::ifstream in(std::string(HALVEX_HID_FIXTURES) + "/" + name + ".hex");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<std::uint8_t> bytes;
  hid::ParseHexText(text.str(), bytes);
  return bytes;
}

std::vector<std::uint8_t> Hex(const char* text) {
  std::vector<std::uint8_t> bytes;
  hid::ParseHexText(text, bytes);
  return bytes;
}

// The 64-byte command interface: FF1C:92, report id 4 with 63 bytes both ways.
const char* kCommandInterface =
    "06 1c ff 09 92 a1 01 85 04 15 00 26 ff 00 75 08 95 3f 09 01 81 00 09 01 91 00 c0";

class Echo : public hid::virt::Device {
 public:
  hid::virt::OutputAnswer OnOutputReport(hid::virt::Interface& iface,
                                         std::span<const std::uint8_t> report, bool) override {
    iface.SendInput(report);
    return hid::virt::OutputAnswer::Accept;
  }
};

// An open HidDevice on a virtual interface with the given descriptor.
struct Opened {
  explicit Opened(const std::vector<std::uint8_t>& descriptor, std::size_t collection = 0) {
    hid::UseVirtualBackend();
    hid::virt::DeviceDescription d;
    d.vendorId = 0x320F;
    d.productId = 0x5055;
    d.interfaceNumber = 1;
    d.reportDescriptor = descriptor;
    iface = hid::virt::Bus::Instance().Plug(d, std::make_shared<Echo>());
    device.OpenHidDevice(iface->paths()[collection],
                         {.read = true, .write = true, .overlapped = true});
  }
  ~Opened() {
    device.CloseHidDevice();
    hid::virt::Bus::Instance().Remove(iface);
  }
  std::shared_ptr<hid::virt::Interface> iface;
  HidDevice device;
};

void BM_ParseDescriptor(benchmark::State& state, const char* name) {
  const auto bytes = Fixture(name);
  for (auto _ : state) benchmark::DoNotOptimize(hid::ParseReportDescriptor(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK_CAPTURE(BM_ParseDescriptor, gaming_keyboard_5_collections, "a_gaming_keyboard_if1");
BENCHMARK_CAPTURE(BM_ParseDescriptor, plain_keyboard, "d_plain_keyboard");

// Opening an interface with a hostile descriptor: parse, preparsed data, capabilities and HidData
// records of its first collection (goal: below 50 ms each, in below 10 MB).
void BM_OpenHostileDescriptor(benchmark::State& state, const char* name) {
  const auto bytes = Fixture(name);
  for (auto _ : state) {
    Opened o(bytes);
    benchmark::DoNotOptimize(o.device.inputDataLength());
  }
}
BENCHMARK_CAPTURE(BM_OpenHostileDescriptor, array_usages_400, "k_hostile_array_usages")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenHostileDescriptor, button_bitmaps_255, "l_hostile_button_bitmaps")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenHostileDescriptor, value_usages_65520, "m_hostile_value_usages")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenHostileDescriptor, collections_300, "j_300_collections")
    ->Unit(benchmark::kMillisecond);

void Unpack(benchmark::State& state, HidDevice& dev, const std::vector<std::uint8_t>& report) {
  for (auto _ : state) {
    const bool ok = HidDevice::UnpackInputReport(
        report.data(), static_cast<std::uint32_t>(report.size()), hid::ReportType::Input,
        dev.inputData(), dev.inputDataLength(), dev.preparsedData());
    benchmark::DoNotOptimize(ok);
  }
}

// The 64-byte command reply: one array cap of 63 byte fields.
void BM_UnpackCommandReport64(benchmark::State& state) {
  Opened o(Hex(kCommandInterface));
  std::vector<std::uint8_t> report(64);
  for (std::size_t i = 0; i < report.size(); ++i) report[i] = static_cast<std::uint8_t>(i * 7);
  report[0] = 0x04;
  Unpack(state, o.device, report);
}
BENCHMARK(BM_UnpackCommandReport64);

// A 64-byte vendor report of fixture A (id 0x12).
void BM_UnpackVendorReport64(benchmark::State& state) {
  Opened o(Fixture("a_gaming_keyboard_if1"), 4);
  std::vector<std::uint8_t> report(64, 0x5A);
  report[0] = 0x12;
  Unpack(state, o.device, report);
}
BENCHMARK(BM_UnpackVendorReport64);

// Mouse report: 16 buttons, X, Y, wheel, AC pan (one button and four value records).
void BM_UnpackMouseReport(benchmark::State& state) {
  Opened o(Fixture("a_gaming_keyboard_if1"), 1);
  Unpack(state, o.device, Hex("02 05 00 fb ff 07 00 ff 02"));
}
BENCHMARK(BM_UnpackMouseReport);

// Keyboard without ids: modifiers plus a 6-key array on one usage page.
void BM_UnpackKeyboardReport(benchmark::State& state) {
  Opened o(Fixture("d_plain_keyboard"));
  Unpack(state, o.device, Hex("00 02 00 04 05 06 00 00 00"));
}
BENCHMARK(BM_UnpackKeyboardReport);

// WriteReport + ReadReport of one 64-byte command on the virtual backend.
void BM_VirtualRoundTrip64(benchmark::State& state) {
  Opened o(Hex(kCommandInterface));
  std::uint8_t request[64] = {0x04, 0x10};
  std::uint8_t reply[64];
  for (auto _ : state) {
    o.device.WriteReport(request, 64, nullptr, 1000);
    benchmark::DoNotOptimize(o.device.ReadReport(reply, 64, nullptr, 1000));
  }
}
BENCHMARK(BM_VirtualRoundTrip64);

}  // namespace

BENCHMARK_MAIN();

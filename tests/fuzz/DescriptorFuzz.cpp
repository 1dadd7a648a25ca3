// libFuzzer target: a report descriptor is device input. Open its collections the way the program
// does (a virtual interface, HidDevice::OpenHidDevice: parse, preparsed data, capabilities and
// HidData records) and unpack reports made of the same bytes; when it is accepted, run every
// HidP_ function on such reports too. No crash, no sanitizer report, bounded work, and opening
// costs at most kOpenBudgetBytes: every allocation is counted, and an input above it aborts.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "device/HidDevice.h"
#include "platform/hid/HexText.h"
#include "platform/hid/HidP.h"
#include "platform/hid/InterfacePath.h"
#include "platform/hid/PreparsedData.h"
#include "platform/hid/Virtual.h"

// ---- counting allocator: live bytes and their peak, for the whole process ----

namespace {
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* Counted(void* p) {
  if (p == nullptr) return nullptr;
  const std::size_t now = g_live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  std::size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void Uncounted(void* p) {
  if (p == nullptr) return;
  g_live.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = Counted(std::malloc(n ? n : 1))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return Counted(std::malloc(n ? n : 1));
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return Counted(std::malloc(n ? n : 1));
}
void operator delete(void* p) noexcept {
  Uncounted(p);
}
void operator delete[](void* p) noexcept {
  Uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Uncounted(p);
}

namespace {

// Opening one collection of any descriptor up to 4096 bytes stays below this.
constexpr std::size_t kOpenBudgetBytes = 10u << 20;
// Collections opened per input: the first and those with the most input data (the costly ones).
constexpr std::size_t kCollectionsOpened = 8;

void Exercise(const hid::PreparsedData& pp, std::span<const std::uint8_t> seed) {
  hid::Caps caps;
  hid::GetCaps(&pp, &caps);
  for (hid::ReportType type :
       {hid::ReportType::Input, hid::ReportType::Output, hid::ReportType::Feature}) {
    std::vector<hid::ButtonCaps> buttons(pp.buttonCaps(type).size() + 1);
    std::vector<hid::ValueCaps> values(pp.valueCaps(type).size() + 1);
    auto nb = static_cast<std::uint16_t>(buttons.size());
    auto nv = static_cast<std::uint16_t>(values.size());
    hid::GetSpecificButtonCaps(type, 0, 0, 0, buttons.data(), &nb, &pp);
    hid::GetSpecificValueCaps(type, 0, 0, 0, values.data(), &nv, &pp);
    buttons.resize(nb);
    values.resize(nv);
    const std::uint32_t length = pp.ReportByteLength(type);
    if (length == 0) continue;
    std::vector<std::uint8_t> report(length);
    for (std::size_t i = 0; i < length; ++i)
      report[i] = seed.empty() ? 0xFF : seed[i % seed.size()];
    std::set<std::uint16_t> pages;
    for (const auto& b : buttons) pages.insert(b.usagePage);
    const auto ids = pp.reportIds(type);
    for (std::size_t k = 0; k < ids.size() && k < 8; ++k) {
      report[0] = ids[k];
      for (std::uint16_t page : pages) {
        // Half the room the page may need, so that BUFFER_TOO_SMALL is exercised too.
        const std::uint32_t room =
            std::min<std::uint32_t>(hid::MaxUsageListLength(type, page, &pp) / 2 + 1, 4096);
        std::vector<std::uint16_t> usages(room);
        auto n = static_cast<std::uint32_t>(usages.size());
        hid::GetUsages(type, page, 0, usages.data(), &n, &pp, report.data(), length);
      }
      for (const auto& v : values) {
        const std::uint32_t last = std::min<std::uint32_t>(v.usageMax, v.usageMin + 16u);
        for (std::uint32_t u = v.usageMin; u <= last; ++u) {
          std::uint32_t raw = 0;
          std::int32_t scaled = 0;
          hid::GetUsageValue(type, v.usagePage, v.linkCollection, static_cast<std::uint16_t>(u),
                             &raw, &pp, report.data(), length);
          hid::GetScaledUsageValue(type, v.usagePage, 0, static_cast<std::uint16_t>(u), &scaled,
                                   &pp, report.data(), length);
        }
      }
      // Wrong lengths must be refused, never read.
      std::uint32_t n = 0;
      hid::GetUsages(type, 0x09, 0, nullptr, &n, &pp, report.data(), length - 1);
    }
  }
}

class Silent : public hid::virt::Device {
 public:
  hid::virt::OutputAnswer OnOutputReport(hid::virt::Interface&, std::span<const std::uint8_t>,
                                         bool) override {
    return hid::virt::OutputAnswer::Accept;
  }
};

// Unpacks input reports made of the descriptor's bytes into the open device's records, one per
// input report id (at most 8). Devices with tens of thousands of value records are left out: their
// unpack is long but plain, and it would slow the fuzzer down for every input near them.
void Unpack(HidDevice& device, std::span<const std::uint8_t> seed) {
  constexpr std::uint32_t kMostRecords = 4096;
  const hid::PreparsedData* pp = device.preparsedData();
  const std::uint32_t length = device.caps().inputReportByteLength;
  if (pp == nullptr || length == 0 || device.inputDataLength() > kMostRecords) return;
  std::vector<std::uint8_t> report(length);
  for (std::size_t i = 0; i < length; ++i) report[i] = seed.empty() ? 0 : seed[i % seed.size()];
  const auto ids = pp->reportIds(hid::ReportType::Input);
  for (std::size_t k = 0; k < ids.size() && k < 8; ++k) {
    report[0] = ids[k];
    HidDevice::UnpackInputReport(report.data(), length, hid::ReportType::Input, device.inputData(),
                                 device.inputDataLength(), pp);
  }
}

// What a collection can make the open allocate grows with its input fields and caps.
std::uint64_t InputWeight(const hid::PreparsedData& pp) {
  std::uint64_t weight =
      pp.buttonCaps(hid::ReportType::Input).size() + pp.valueCaps(hid::ReportType::Input).size();
  for (const hid::MainItem& m : pp.items(hid::ReportType::Input)) weight += m.reportCount;
  return weight;
}

// Plugs the descriptor in as a virtual interface (which parses it) and opens its costliest
// collections one at a time, as the device scan does; aborts when the parse and one open together
// exceed the budget. Then runs the HidP_ functions on every collection.
void Run(std::span<const std::uint8_t> bytes) {
  static const bool selected = [] {
    hid::UseVirtualBackend();
    return true;
  }();
  (void)selected;
  const std::size_t base = g_live.load();
  g_peak.store(base);
  hid::virt::DeviceDescription d;
  d.vendorId = 0x320F;
  d.productId = 0x5055;
  d.interfaceNumber = 1;
  d.reportDescriptor.assign(bytes.begin(), bytes.end());
  auto iface = hid::virt::Bus::Instance().Plug(d, std::make_shared<Silent>());
  if (!iface) return;
  const auto& collections = iface->descriptor().collections;
  std::vector<std::size_t> order(collections.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return InputWeight(*collections[a]) > InputWeight(*collections[b]);
  });
  if (order.size() > kCollectionsOpened) order.resize(kCollectionsOpened);
  if (!collections.empty() && std::find(order.begin(), order.end(), 0u) == order.end())
    order.push_back(0);
  const std::vector<std::string> paths = iface->paths();
  for (std::size_t c : order) {
    HidDevice device;
    if (!device.OpenHidDevice(paths[c], {.read = true, .overlapped = true})) {
      std::fprintf(stderr, "fuzz: collection %zu of an accepted descriptor did not open\n", c + 1);
      std::abort();
    }
    const std::size_t used = g_peak.load() - base;
    if (used > kOpenBudgetBytes) {
      std::fprintf(stderr, "fuzz: opening collection %zu took %zu bytes (bound %zu)\n", c + 1, used,
                   kOpenBudgetBytes);
      std::abort();
    }
    Unpack(device, bytes);
    device.CloseHidDevice();
    g_peak.store(g_live.load());  // what unpacking added is not the next open's
  }
  for (const auto& pp : collections) Exercise(*pp, bytes);
  hid::virt::Bus::Instance().Remove(iface);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  Run(bytes);
  // The other text parsers of the layer take outside input too.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::uint8_t> hex;
  hid::ParseHexText(text, hex);
  hid::ParseInterfacePath(text);
  hid::HexAfter(text, "&col");
  return 0;
}

// libFuzzer target: a report descriptor is device input. Parse it; when it is accepted, run every
// HidP_ function on reports made of the same bytes. No crash, no sanitizer report, bounded work.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "platform/hid/HexText.h"
#include "platform/hid/HidP.h"
#include "platform/hid/InterfacePath.h"
#include "platform/hid/PreparsedData.h"

namespace {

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
        std::vector<std::uint16_t> usages(hid::MaxUsageListLength(type, page, &pp) / 2 + 1);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto d = hid::ParseReportDescriptor(bytes)) {
    for (const auto& pp : d->collections) Exercise(*pp, bytes);
  }
  // The other text parsers of the layer take outside input too.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::uint8_t> hex;
  hid::ParseHexText(text, hex);
  hid::ParseInterfacePath(text);
  hid::HexAfter(text, "&col");
  return 0;
}

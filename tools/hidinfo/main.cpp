// halvex-hidinfo: prints what the HID layer makes of the present HID interfaces, or of a report
// descriptor given as a file: the interface paths, and per top-level collection its usage, report
// ids, report lengths and button and value caps. Users attach its output to bug reports.
#include <json/json.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "platform/hid/HexText.h"
#include "platform/hid/Hid.h"
#include "platform/hid/InterfacePath.h"

namespace {

const char* kUsage =
    "usage: halvex-hidinfo [--json] [--hex] [--vid HEX] [--pid HEX] [--mi HEX] [FILE]\n"
    "  Without FILE: every present HID interface (hidraw).\n"
    "  FILE: a report descriptor, raw bytes (or hex text with --hex; '-' reads standard input).\n"
    "  --json        print a JSON array of collections\n"
    "  --vid/--pid/--mi  ids used to build the paths of a descriptor file\n";

struct Options {
  bool json = false;
  bool hex = false;
  std::string file;
  hid::InterfacePathParts ids;
};

const char* TypeName(hid::ReportType t) {
  switch (t) {
    case hid::ReportType::Input:
      return "input";
    case hid::ReportType::Output:
      return "output";
    case hid::ReportType::Feature:
      return "feature";
  }
  return "?";
}

constexpr hid::ReportType kTypes[] = {hid::ReportType::Input, hid::ReportType::Output,
                                      hid::ReportType::Feature};

std::vector<int> ReportIds(const hid::PreparsedData& pp) {
  std::set<int> ids;
  for (hid::ReportType t : kTypes)
    for (std::uint8_t id : pp.reportIds(t)) ids.insert(id);
  return {ids.begin(), ids.end()};
}

Json::Value CapJson(hid::ReportType t, const hid::CapsCommon& c) {
  Json::Value v;
  v["report_type"] = TypeName(t);
  v["usage_page"] = c.usagePage;
  v["usage_min"] = c.usageMin;
  v["usage_max"] = c.usageMax;
  v["report_id"] = c.reportId;
  v["report_count"] = c.reportCount;
  v["bit_size"] = c.bitSize;
  return v;
}

Json::Value CollectionJson(const hid::PreparsedData& pp, const std::string& path) {
  const hid::Caps& c = pp.caps();
  Json::Value v;
  v["collection"] = static_cast<Json::UInt>(pp.collectionIndex() + 1);
  v["path"] = path;
  v["usage_page"] = c.usagePage;
  v["usage"] = c.usage;
  v["report_ids"] = Json::arrayValue;
  for (int id : ReportIds(pp)) v["report_ids"].append(id);
  v["input_length"] = c.inputReportByteLength;
  v["output_length"] = c.outputReportByteLength;
  v["feature_length"] = c.featureReportByteLength;
  v["button_caps"] = Json::arrayValue;
  v["value_caps"] = Json::arrayValue;
  for (hid::ReportType t : kTypes) {
    for (const hid::ButtonCaps& b : pp.buttonCaps(t)) v["button_caps"].append(CapJson(t, b));
    for (const hid::ValueCaps& val : pp.valueCaps(t)) {
      Json::Value cap = CapJson(t, val);
      cap["logical_min"] = val.logicalMin;
      cap["logical_max"] = val.logicalMax;
      cap["physical_min"] = val.physicalMin;
      cap["physical_max"] = val.physicalMax;
      v["value_caps"].append(cap);
    }
  }
  return v;
}

void PrintCap(const char* kind, hid::ReportType t, const hid::CapsCommon& c) {
  std::printf("    %s cap: %-7s page 0x%04x usage 0x%04x", kind, TypeName(t), c.usagePage,
              c.usageMin);
  if (c.usageMax != c.usageMin) std::printf("-0x%04x", c.usageMax);
  std::printf(" id %u count %u size %u logical %d..%d", c.reportId, c.reportCount, c.bitSize,
              c.logicalMin, c.logicalMax);
}

void PrintCollection(const hid::PreparsedData& pp, const std::string& path) {
  const hid::Caps& c = pp.caps();
  std::printf("  collection %zu: usage page 0x%04x usage 0x%04x\n", pp.collectionIndex() + 1,
              c.usagePage, c.usage);
  std::printf("    path: %s\n", path.c_str());
  std::printf("    report ids:");
  for (int id : ReportIds(pp)) std::printf(" %d", id);
  std::printf("\n    lengths: input %u, output %u, feature %u\n", c.inputReportByteLength,
              c.outputReportByteLength, c.featureReportByteLength);
  for (hid::ReportType t : kTypes) {
    for (const hid::ButtonCaps& b : pp.buttonCaps(t)) {
      PrintCap("button", t, b);
      std::printf("\n");
    }
    for (const hid::ValueCaps& v : pp.valueCaps(t)) {
      PrintCap("value ", t, v);
      std::printf(" physical %d..%d%s\n", v.physicalMin, v.physicalMax, v.hasNull ? " null" : "");
    }
  }
}

void PrintJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  std::cout << Json::writeString(builder, value) << "\n";
}

// Reads a whole file (or standard input for "-"), at most 1 MiB: descriptors are small.
bool ReadAll(const std::string& file, std::string& data) {
  FILE* f = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
  if (f == nullptr) return false;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && data.size() < (1u << 20))
    data.append(buffer, n);
  const bool ok = !std::ferror(f);
  if (f != stdin) std::fclose(f);
  return ok;
}

bool ReadInput(const Options& o, std::vector<std::uint8_t>& bytes) {
  std::string data;
  if (!ReadAll(o.file, data)) {
    std::fprintf(stderr, "halvex-hidinfo: cannot read %s\n", o.file.c_str());
    return false;
  }
  if (!o.hex) {
    bytes.assign(data.begin(), data.end());
    return true;
  }
  std::string error;
  if (!hid::ParseHexText(data, bytes, &error)) {
    std::fprintf(stderr, "halvex-hidinfo: %s: %s\n", o.file.c_str(), error.c_str());
    return false;
  }
  return true;
}

int DescribeFile(const Options& o) {
  std::vector<std::uint8_t> bytes;
  if (!ReadInput(o, bytes)) return 1;
  std::string error;
  const auto d = hid::ParseReportDescriptor(bytes, &error);
  if (!d) {
    std::fprintf(stderr, "halvex-hidinfo: report descriptor rejected: %s\n", error.c_str());
    return 1;
  }
  Json::Value all = Json::arrayValue;
  if (!o.json)
    std::printf("descriptor %s: %zu bytes, %zu top-level collection(s), report ids %s%s\n",
                o.file.c_str(), bytes.size(), d->collections.size(),
                d->usesReportIds ? "used" : "not used",
                d->clamped ? ", a collection left open was closed" : "");
  for (const auto& pp : d->collections) {
    hid::InterfacePathParts p = o.ids;
    p.collection = d->collections.size() > 1 ? static_cast<int>(pp->collectionIndex() + 1) : 0;
    p.instance = "file";
    const std::string path = hid::FormatInterfacePath(p);
    if (o.json)
      all.append(CollectionJson(*pp, path));
    else
      PrintCollection(*pp, path);
  }
  if (o.json) PrintJson(all);
  return 0;
}

int DescribePresent(const Options& o) {
  std::vector<hid::InterfaceInfo> found;
  std::string error;
  if (!hid::EnumerateInterfaces(found, &error)) {
    std::fprintf(stderr, "halvex-hidinfo: cannot list HID interfaces: %s\n", error.c_str());
    return 1;
  }
  Json::Value all = Json::arrayValue;
  std::string lastNode;
  for (const hid::InterfaceInfo& i : found) {
    const auto& pp = *i.descriptor->collections[i.collection];
    if (o.json) {
      Json::Value v = CollectionJson(pp, i.path);
      v["node"] = i.node;
      v["name"] = i.name;
      v["vendor_id"] = i.attributes.vendorId;
      v["product_id"] = i.attributes.productId;
      v["version"] = i.attributes.versionNumber;
      v["interface_number"] = i.interfaceNumber;
      all.append(v);
      continue;
    }
    if (i.node != lastNode) {
      std::printf("%s: %s, vendor 0x%04x product 0x%04x version 0x%04x", i.node.c_str(),
                  i.name.empty() ? "(no name)" : i.name.c_str(), i.attributes.vendorId,
                  i.attributes.productId, i.attributes.versionNumber);
      if (i.interfaceNumber >= 0) std::printf(", USB interface %d", i.interfaceNumber);
      std::printf("\n");
      lastNode = i.node;
    }
    PrintCollection(pp, i.path);
  }
  if (o.json)
    PrintJson(all);
  else if (found.empty())
    std::printf("no HID interfaces\n");
  return 0;
}

bool ParseHexOption(const char* text, int& value) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 16);
  if (end == text || *end != '\0' || v > 0xFFFF) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    int value = 0;
    if (a == "--json") {
      o.json = true;
    } else if (a == "--hex") {
      o.hex = true;
    } else if ((a == "--vid" || a == "--pid" || a == "--mi") && i + 1 < argc &&
               ParseHexOption(argv[i + 1], value)) {
      ++i;
      if (a == "--vid") o.ids.vendorId = static_cast<std::uint16_t>(value);
      if (a == "--pid") o.ids.productId = static_cast<std::uint16_t>(value);
      if (a == "--mi") o.ids.interfaceNumber = value & 0xFF;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if ((a.empty() || a[0] != '-' || a == "-") && o.file.empty()) {
      o.file = a;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  return o.file.empty() ? DescribePresent(o) : DescribeFile(o);
}

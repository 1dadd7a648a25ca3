// halvex-hidinfo on the fixtures: the JSON it prints, its text form and its failures.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "HidTestSupport.h"

namespace {

struct ToolRun {
  int exitCode = -1;
  std::string out;
};

ToolRun Hidinfo(const std::string& args) {
  const std::string command = std::string(HALVEX_HIDINFO) + " " + args + " 2>/dev/null";
  ToolRun r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

Json::Value JsonOf(const std::string& fixture) {
  const ToolRun r = Hidinfo("--hex --json " + hidtest::FixturePath(fixture));
  EXPECT_EQ(r.exitCode, 0);
  Json::Value v;
  std::string errors;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  EXPECT_TRUE(reader->parse(r.out.data(), r.out.data() + r.out.size(), &v, &errors)) << errors;
  return v;
}

TEST(Hidinfo, JsonOfTheReceiverFixture) {
  const Json::Value v = JsonOf("c_receiver_if1");
  ASSERT_TRUE(v.isArray());
  ASSERT_EQ(v.size(), 5u);
  const int input[] = {8, 5, 2, 7, 20};
  const unsigned caps[] = {5, 1, 3, 1, 1};
  for (Json::ArrayIndex i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Json::Value& c = v[i];
    EXPECT_EQ(c["collection"].asUInt(), i + 1);
    EXPECT_EQ(c["input_length"].asInt(), input[i]);
    unsigned inputCaps = 0;
    for (const auto& b : c["button_caps"]) inputCaps += b["report_type"].asString() == "input";
    for (const auto& val : c["value_caps"]) inputCaps += val["report_type"].asString() == "input";
    EXPECT_EQ(inputCaps, caps[i]);
    for (const char* key : {"usage_page", "usage", "report_ids", "output_length", "feature_length"})
      EXPECT_TRUE(c.isMember(key)) << key;
  }
  EXPECT_EQ(v[0]["usage_page"].asInt(), 1);
  EXPECT_EQ(v[0]["usage"].asInt(), 2);
  EXPECT_EQ(v[0]["report_ids"][0].asInt(), 2);
  const Json::Value& x = v[0]["value_caps"][0];
  EXPECT_EQ(x["usage_min"].asInt(), 0x30);
  EXPECT_EQ(x["bit_size"].asInt(), 12);
  EXPECT_EQ(x["logical_min"].asInt(), -2047);
  EXPECT_EQ(x["logical_max"].asInt(), 2047);
  EXPECT_EQ(x["physical_min"].asInt(), 0);
  EXPECT_TRUE(x.isMember("physical_max"));
  EXPECT_EQ(v[4]["output_length"].asInt(), 20);
}

TEST(Hidinfo, EveryFixtureDescribes) {
  for (const char* f : {"a_gaming_keyboard_if1", "b_gaming_mouse_if2", "d_plain_keyboard",
                        "e_kernel_rewritten_keyboard"}) {
    SCOPED_TRACE(f);
    const Json::Value v = JsonOf(f);
    EXPECT_TRUE(v.isArray());
    EXPECT_GE(v.size(), 1u);
  }
}

TEST(Hidinfo, TextFormShowsPathsAndCaps) {
  const ToolRun r = Hidinfo("--hex --vid 320f --pid 5055 --mi 1 " +
                            hidtest::FixturePath("a_gaming_keyboard_if1"));
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("hid#vid_320f&pid_5055&mi_01&col05#file"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("lengths: input 64, output 64, feature 0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("value  cap: input   page 0x0001 usage 0x0030"), std::string::npos) << r.out;
}

TEST(Hidinfo, RawBytesAndFailures) {
  const auto bytes = hidtest::Fixture("d_plain_keyboard");
  const auto file = std::filesystem::temp_directory_path() / "halvex-hidinfo-test.bin";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  ToolRun r = Hidinfo("--json " + file.string());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("\"input_length\" : 9"), std::string::npos) << r.out;
  // Hex text read as raw bytes is not a descriptor.
  r = Hidinfo(hidtest::FixturePath("d_plain_keyboard"));
  EXPECT_EQ(r.exitCode, 1);
  r = Hidinfo("--hex /nonexistent/file.hex");
  EXPECT_EQ(r.exitCode, 1);
  r = Hidinfo("--bogus");
  EXPECT_EQ(r.exitCode, 2);
  std::filesystem::remove(file);
}

}  // namespace

#include "platform/os/BusFrame.h"

#include <algorithm>

namespace os::bus::wire {

Writer::Writer(Type type, std::uint32_t request) {
  U8(static_cast<std::uint8_t>(type));
  U32(request);
}

Writer& Writer::U8(std::uint8_t v) {
  payload_.push_back(v);
  return *this;
}
Writer& Writer::U16(std::uint16_t v) {
  for (int i = 0; i < 2; ++i) payload_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}
Writer& Writer::U32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) payload_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}
Writer& Writer::U64(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) payload_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}
Writer& Writer::Str(std::string_view text) {
  const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xFFFF));
  U16(n);
  payload_.insert(payload_.end(), text.begin(), text.begin() + n);
  return *this;
}
Writer& Writer::Bytes(std::span<const std::uint8_t> bytes) {
  U32(static_cast<std::uint32_t>(bytes.size()));
  payload_.insert(payload_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<std::uint8_t> Writer::Frame() const {
  std::vector<std::uint8_t> frame;
  frame.reserve(kHeaderBytes + payload_.size());
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put32(kMagic);
  put32(static_cast<std::uint32_t>(payload_.size()));
  frame.insert(frame.end(), payload_.begin(), payload_.end());
  return frame;
}

bool Reader::Take(std::size_t n, const std::uint8_t** out) {
  if (!ok_ || data_.size() - offset_ < n) {
    ok_ = false;
    return false;
  }
  *out = data_.data() + offset_;
  offset_ += n;
  return true;
}

namespace {
template <typename T>
T Little(const std::uint8_t* p) {
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    value |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
  return value;
}
}  // namespace

std::optional<std::uint8_t> Reader::U8() {
  const std::uint8_t* p;
  if (!Take(1, &p)) return std::nullopt;
  return *p;
}
std::optional<std::uint16_t> Reader::U16() {
  const std::uint8_t* p;
  if (!Take(2, &p)) return std::nullopt;
  return Little<std::uint16_t>(p);
}
std::optional<std::uint32_t> Reader::U32() {
  const std::uint8_t* p;
  if (!Take(4, &p)) return std::nullopt;
  return Little<std::uint32_t>(p);
}
std::optional<std::uint64_t> Reader::U64() {
  const std::uint8_t* p;
  if (!Take(8, &p)) return std::nullopt;
  return Little<std::uint64_t>(p);
}
std::optional<std::int64_t> Reader::I64() {
  const auto v = U64();
  if (!v) return std::nullopt;
  return static_cast<std::int64_t>(*v);
}
std::optional<std::string> Reader::Str() {
  const auto n = U16();
  const std::uint8_t* p;
  if (!n || !Take(*n, &p)) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(p), *n);
}
std::optional<std::vector<std::uint8_t>> Reader::Bytes(std::size_t limit) {
  const auto n = U32();
  if (!n || *n > limit) {
    ok_ = false;
    return std::nullopt;
  }
  const std::uint8_t* p;
  if (!Take(*n, &p)) return std::nullopt;
  return std::vector<std::uint8_t>(p, p + *n);
}

std::optional<std::size_t> CompleteFrame(std::span<const std::uint8_t> buffer,
                                         std::size_t maxPayload, std::size_t* payloadLength) {
  if (buffer.size() < 4) return 0;
  if (Little<std::uint32_t>(buffer.data()) != kMagic) return std::nullopt;
  if (buffer.size() < kHeaderBytes) return 0;
  const std::size_t length = Little<std::uint32_t>(buffer.data() + 4);
  if (length > maxPayload) return std::nullopt;
  *payloadLength = length;
  return buffer.size() - kHeaderBytes >= length ? kHeaderBytes + length : 0;
}

}  // namespace os::bus::wire

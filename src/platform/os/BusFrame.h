#pragma once
// Wire format of the bus. Every frame: u32 magic, u32 payload length, payload. Little endian.
// Payload: u8 type, u32 request id, then by type:
//   Query     -                         -> List
//   Post      u32 target (0 = all), str name, i64 wParam, i64 lParam
//   Send      as Post                   -> Reply
//   CopyData  u32 target, u32 sender window, u64 id, bytes   -> Reply
//   Reply     u8 delivered, i64 result
//   List      u32 count, count x (u32 window, str class, str title)
// str = u16 length + bytes; bytes = u32 length + bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace os::bus::wire {

inline constexpr std::uint32_t kMagic = 0x31425848;  // "HXB1"
inline constexpr std::size_t kHeaderBytes = 8;

enum class Type : std::uint8_t {
  Query = 1,
  Post = 2,
  Send = 3,
  CopyData = 4,
  Reply = 0x80,
  List = 0x81
};

class Writer {
 public:
  explicit Writer(Type type, std::uint32_t request);
  Writer& U8(std::uint8_t v);
  Writer& U16(std::uint16_t v);
  Writer& U32(std::uint32_t v);
  Writer& U64(std::uint64_t v);
  Writer& I64(std::int64_t v) { return U64(static_cast<std::uint64_t>(v)); }
  Writer& Str(std::string_view text);  // cut at 65535 bytes
  Writer& Bytes(std::span<const std::uint8_t> bytes);
  // The complete frame, header included.
  std::vector<std::uint8_t> Frame() const;

 private:
  std::vector<std::uint8_t> payload_;
};

// Reads a payload; every read checks the remaining length and fails once for good.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> payload) : data_(payload) {}
  std::optional<std::uint8_t> U8();
  std::optional<std::uint16_t> U16();
  std::optional<std::uint32_t> U32();
  std::optional<std::uint64_t> U64();
  std::optional<std::int64_t> I64();
  std::optional<std::string> Str();
  std::optional<std::vector<std::uint8_t>> Bytes(std::size_t limit);
  bool AtEnd() const { return ok_ && offset_ == data_.size(); }

 private:
  bool Take(std::size_t n, const std::uint8_t** out);
  std::span<const std::uint8_t> data_;
  std::size_t offset_ = 0;
  bool ok_ = true;
};

// Splits a frame off the front of a receive buffer. Returns the payload length of a complete frame,
// 0 when more bytes are needed, or nothing when the stream is broken (bad magic or oversized).
std::optional<std::size_t> CompleteFrame(std::span<const std::uint8_t> buffer,
                                         std::size_t maxPayload, std::size_t* payloadLength);

}  // namespace os::bus::wire

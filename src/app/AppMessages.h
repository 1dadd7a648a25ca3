#pragma once
// The program's registered window messages: the same name gives the same id in every module.
#include <array>
#include <cstdint>

namespace app {

inline constexpr const char* kProductName = "Halvex R40 GamingDevice";
inline constexpr const char* kMainWindowTitle = "Halvex Keyboard Device";
inline constexpr const char* kSettingsKey = "SOFTWARE\\Halvex R40 GamingDevice";

struct RegisteredMessages {
  std::uint32_t product = 0;              // "Halvex R40 GamingDevice"
  std::uint32_t updateProgress = 0;       // ...BF15
  std::uint32_t lightControlState = 0;    // ...BF16
  std::uint32_t lightControlRequest = 0;  // ...BF17
  std::uint32_t deviceTableRequest = 0;   // ...BF18
  std::uint32_t audioCapture = 0;         // ...BE19
  std::array<std::uint32_t, 14> hook{};
  std::array<std::uint32_t, 6> mouse{};
  std::array<std::uint32_t, 4> game{};  // Game_Start, Game_End, Game_Kill, Game_Death
};

// Registers every name (once) and returns the ids.
const RegisteredMessages& Messages();

// The names other processes may send: the companions' messages only. Hook messages and the
// internal numeric messages never come from outside.
void AcceptCompanionMessages();

}  // namespace app

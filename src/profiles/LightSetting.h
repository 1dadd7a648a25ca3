#pragma once
// The lighting records that pages, panels and profiles hand each other by value. Each field is
// one byte; the comments give the profile file's key for it.
#include <cstdint>

struct LightSetting {
  std::uint8_t mode = 0;         // "SelectItem": the page's light mode number
  std::uint8_t brightness = 0;   // "Light"
  std::uint8_t speed = 0;        // "Speed"
  std::uint8_t direction = 0;    // "Fx"
  std::uint8_t multiColour = 0;  // "MultiColor", 0 or 1
  std::uint8_t red = 0;          // "Red"
  std::uint8_t green = 0;        // "Green"
  std::uint8_t blue = 0;         // "Blue"
  std::uint8_t unused[2] = {};   // not stored, always 0
  std::uint8_t present = 0;      // 1 for an element read from "LightList"; not stored
  std::uint8_t zzccLedMode = 0;  // "ZZCCLedMode": the mode chosen in the second mode list
  std::uint8_t customGroup = 0;  // "CustomGroup": the custom per-key colour group
  std::uint8_t oldLedMode = 0;   // "OldLedmode"

  friend bool operator==(const LightSetting&, const LightSetting&) = default;
};
static_assert(sizeof(LightSetting) == 14);

struct AudioLightSetting {
  std::uint8_t audioMode = 0;    // "AudioMode"
  std::uint8_t bkRed = 0;        // "BkColorR": background colour
  std::uint8_t bkGreen = 0;      // "BkColorG"
  std::uint8_t bkBlue = 0;       // "BkColorB"
  std::uint8_t fgRed = 0;        // "FgColorR": foreground colour
  std::uint8_t fgGreen = 0;      // "FgColorG"
  std::uint8_t fgBlue = 0;       // "FgColorB"
  std::uint8_t sevenColour = 0;  // "7ColorFlags", 0 or 1
  std::uint8_t colourType = 0;   // "ColorTypeFlags": colour edits go to the foreground when nonzero

  friend bool operator==(const AudioLightSetting&, const AudioLightSetting&) = default;
};
static_assert(sizeof(AudioLightSetting) == 9);

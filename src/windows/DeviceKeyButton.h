#pragma once
// A key or a key's light in the picture of a device: the key's function image, its light tinted
// in the live colour, and whether the last drag selection covered it.
#include <cstdint>
#include <string>

#include "platform/dui/UIlib.h"

class CDeviceKeyButtonUI : public DuiLib::CButtonUI {
 public:
  DECLARE_DUICONTROL(CDeviceKeyButtonUI)
  std::string_view GetClass() const override;
  void* GetInterface(std::string_view name) override;

  // "lightimage" and "keysetimage" are image descriptions; the rest is the button's.
  void SetAttribute(std::string_view name, std::string_view value) override;
  const std::string& GetLightImage() const { return lightImage_; }
  const std::string& GetKeySetImage() const { return keySetImage_; }

  // colour: red in the low byte, then green, then blue (the device's order); level 0-255.
  // True when the light changed. Without invalidate the caller repaints it (many lights at once
  // repaint as one area).
  bool SetLightColour(DuiLib::DWORD colour, DuiLib::BYTE level, bool shown, bool invalidate = true);
  DuiLib::DWORD GetLightColour() const { return lightColour_; }
  DuiLib::BYTE GetLightLevel() const { return lightLevel_; }
  bool IsLightShown() const { return lightShown_; }
  // Times the light was painted (what repainting unchanged lights would cost shows here).
  std::uint64_t LightPaints() const { return lightPaints_; }

  void SetSelected(bool selected);
  bool IsSelected() const { return selected_; }

  // A second, small line under the legend: what a remapped key does now. A language text key,
  // looked up when painted so a change of language shows at once; empty for none.
  void SetSubText(std::string_view textKey);
  const std::string& GetSubText() const { return subText_; }

  void SetKeySetImageHidden(bool hidden);
  bool IsKeySetImageHidden() const { return keySetImageHidden_; }

  // The light as an ARGB tint: the colour scaled by the level, opaque.
  DuiLib::DWORD LightTint() const;

  void PaintStatusImage(DuiLib::HDC hDC) override;
  void PaintText(DuiLib::HDC hDC) override;
  // A key without a light is drawn from a picture while nothing about it changes: the lights
  // around it animate many times a second.
  bool DoPaint(DuiLib::HDC hDC, const DuiLib::RECT& rcPaint,
               DuiLib::CControlUI* pStopControl) override;
  void Invalidate() override;
  void SetPos(DuiLib::RECT rc,
              bool bNeedInvalidate = true) override;  // a layout may bring new fonts
  bool IsPictureCached() const { return cache_.IsValid(); }
  void DoEvent(DuiLib::TEventUI& event) override;

 private:
  std::string lightImage_;
  std::string keySetImage_;
  std::string subText_;
  bool lightShown_ = false;
  DuiLib::DWORD lightColour_ = 0;
  DuiLib::BYTE lightLevel_ = 0;
  std::uint64_t lightPaints_ = 0;
  bool keySetImageHidden_ = true;
  bool selected_ = false;
  DuiLib::CPaintCache cache_;
};

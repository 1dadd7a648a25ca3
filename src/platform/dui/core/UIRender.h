#pragma once
// CRenderEngine: the drawing primitives controls paint with, and image description strings.
//
// An image description is either a plain file name or key='value' pairs separated by blanks:
//   file (or res)  image name: a resource id or a path under the resource path
//   source         l,t,r,b  part of the image, in image pixels (default: all of it)
//   dest           l,t,r,b  coordinates relative to the control's top-left (all zeros = whole)
//   corner         l,t,r,b  thicknesses of the borders kept unscaled (nine-slice)
//   hole           'true'   leaves the middle of a nine-slice image out
//   xtiled/ytiled  'true'   tiles instead of stretching
//   mask           ARGB     pixels of exactly this value (alpha included) become transparent
//   fade           0-255    opacity
// Parsing stops at the first malformed pair; what came before it applies.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dui/core/UIDefs.h"

namespace DuiLib {

class CDPI;

struct TDrawInfo {
  std::string sImageName;
  RECT rcDest;  // relative to the control, 96-DPI units (pixels with bDestPixels)
  bool bDest = false;
  bool bDestPixels = false;
  RECT rcSource;
  bool bSource = false;
  RECT rcCorner;
  DWORD dwMask = 0;
  BYTE uFade = 255;
  bool bHole = false;
  bool bTiledX = false;
  bool bTiledY = false;
  bool bMalformed = false;  // parsing stopped early

  static TDrawInfo Parse(std::string_view image, std::string_view modify = {});
};

// Clips painting to a rectangle for its lifetime (on top of the clip already in place).
class CRenderClip {
 public:
  CRenderClip(HDC hDC, const RECT& rc);
  ~CRenderClip();
  CRenderClip(const CRenderClip&) = delete;
  CRenderClip& operator=(const CRenderClip&) = delete;

 private:
  HDC hDC_;
};

// A control's drawing kept as a picture, for controls drawn again and again unchanged (a key cap
// under a light that animates). The owner drops it whenever its look may have changed.
class CPaintCache {
 public:
  CPaintCache();
  ~CPaintCache();
  CPaintCache(const CPaintCache&) = delete;
  CPaintCache& operator=(const CPaintCache&) = delete;

  void Invalidate();
  bool IsValid() const;
  // Draws the picture of rc; draws it anew with paint (in rc's own coordinates) when it was
  // dropped or rc's size or the device's pixel ratio changed.
  void Paint(HDC hDC, const RECT& rc, const std::function<void(HDC)>& paint);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

enum { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2 };

class CRenderEngine {
 public:
  // Draws an image description into rcItem, clipped to rcPaint; pStrModify adds or overrides
  // pairs. With a tint the image's colour is multiplied by the tint's RGB and its opacity by the
  // tint's alpha. False when the image cannot be drawn (missing file, empty area).
  static bool DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem,
                              const RECT& rcPaint, std::string_view pStrImage,
                              std::string_view pStrModify = {},
                              std::optional<DWORD> tint = std::nullopt);
  static bool DrawImageInfo(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem,
                            const RECT& rcPaint, const TDrawInfo& info,
                            std::optional<DWORD> tint = std::nullopt);

  // Colours are ARGB; a colour with alpha 0 paints nothing.
  static void DrawColor(HDC hDC, const RECT& rc, DWORD color);
  // Several rectangles in one colour at the cost of about one.
  static void DrawColors(HDC hDC, const RECT* rects, int count, DWORD color);
  static void DrawGradient(HDC hDC, const RECT& rc, DWORD dwFirst, DWORD dwSecond, bool bVertical);
  static void DrawLine(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle = PS_SOLID);
  static void DrawRect(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor);
  static void DrawRoundRect(HDC hDC, const RECT& rc, int width, int height, int nSize,
                            DWORD dwPenColor);
  static void FillRoundRect(HDC hDC, const RECT& rc, int width, int height, DWORD color);
  static void DrawEllipse(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor);
  static void FillEllipse(HDC hDC, const RECT& rc, DWORD color);
  // Angles in degrees, counter-clockwise from three o'clock.
  static void DrawArc(HDC hDC, const RECT& rc, int startAngle, int spanAngle, int nSize,
                      DWORD dwPenColor);

  // Draws text with a font id of the manager; DT_CALCRECT measures instead and updates rc.
  static void DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, std::string_view pstrText,
                       DWORD dwTextColor, int iFont, UINT uStyle);
  static SIZE GetTextSize(HDC hDC, CPaintManagerUI* pManager, std::string_view pstrText, int iFont,
                          UINT uStyle);
};

}  // namespace DuiLib

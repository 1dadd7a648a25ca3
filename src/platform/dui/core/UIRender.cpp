#include "platform/dui/core/UIRender.h"

#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <climits>
#include <mutex>
#include <set>

#include "platform/dui/core/UIManagerImpl.h"
#include "platform/dui/utils/UIString.h"
#include "platform/os/Trace.h"

namespace DuiLib {
namespace {

QRect ToQRect(const RECT& rc) {
  return QRect(rc.left, rc.top, RectWidth(rc), RectHeight(rc));
}

QPainter* PainterOf(HDC hDC) {
  return hDC != nullptr ? hDC->painter : nullptr;
}

bool IsBlank(char c) {
  return c > '\0' && c <= ' ';
}

// strtoul(value, 16) as the image syntax reads masks: optional '#' or 0x, leading hex digits.
DWORD ReadHex(std::string_view value) {
  if (!value.empty() && value.front() == '#') value.remove_prefix(1);
  if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X'))
    value.remove_prefix(2);
  DWORD result = 0;
  for (const char c : value) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    result = (result << 4) | static_cast<DWORD>(digit);
  }
  return result;
}

void ApplyPair(TDrawInfo& info, std::string_view key, std::string_view value) {
  if (value.empty()) return;
  if (key == "file" || key == "res") {
    info.sImageName = std::string(value);
  } else if (key == "dest") {
    info.rcDest = ParseRect(value);
    info.bDest = true;
  } else if (key == "source") {
    info.rcSource = ParseRect(value);
    info.bSource = true;
  } else if (key == "corner") {
    info.rcCorner = ParseRect(value);
  } else if (key == "mask") {
    info.dwMask = ReadHex(value);
  } else if (key == "fade") {
    info.uFade = static_cast<BYTE>(std::clamp(ParseInt(value), 0, 255));
  } else if (key == "hole") {
    info.bHole = ParseBool(value);
  } else if (key == "xtiled") {
    info.bTiledX = ParseBool(value);
  } else if (key == "ytiled") {
    info.bTiledY = ParseBool(value);
  }
}

// Reads key='value' pairs; stops at the first malformed one. True when all of it was read.
bool ParsePairs(std::string_view text, TDrawInfo& info) {
  std::size_t pos = 0;
  const auto skipBlanks = [&] {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
  };
  while (true) {
    skipBlanks();
    if (pos >= text.size()) return true;
    const std::size_t keyStart = pos;
    while (pos < text.size() && text[pos] != '=' && !IsBlank(text[pos])) ++pos;
    const std::string_view key = text.substr(keyStart, pos - keyStart);
    skipBlanks();
    if (pos >= text.size() || text[pos] != '=') return false;
    ++pos;
    skipBlanks();
    if (pos >= text.size() || text[pos] != '\'') return false;
    const std::size_t valueStart = ++pos;
    while (pos < text.size() && text[pos] != '\'') ++pos;
    if (pos >= text.size()) return false;
    ApplyPair(info, key, text.substr(valueStart, pos - valueStart));
    ++pos;
    if (pos < text.size() && !IsBlank(text[pos])) return false;
  }
}

void TraceMalformedOnce(std::string_view image) {
  static std::set<std::string, std::less<>> seen;
  if (!os::TraceEnabled() || seen.count(image) != 0) return;
  seen.emplace(image);
  os::TraceF("dui: image description '%.*s' is malformed; read up to the fault",
             static_cast<int>(image.size()), image.data());
}

// Multiplies every pixel's colour by the tint (premultiplied data stays premultiplied).
QImage Tinted(const QImage& source, DWORD tint) {
  QImage out = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const unsigned tr = (tint >> 16) & 0xFF, tg = (tint >> 8) & 0xFF, tb = tint & 0xFF;
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = line[x];
      line[x] = qRgba(static_cast<int>(qRed(p) * tr / 255), static_cast<int>(qGreen(p) * tg / 255),
                      static_cast<int>(qBlue(p) * tb / 255), qAlpha(p));
    }
  }
  return out;
}

void DrawPart(QPainter& painter, const QImage& image, const RECT& dest, const RECT& source,
              bool tileX, bool tileY) {
  if (IsRectEmpty(dest) || IsRectEmpty(source)) return;
  if (!tileX && !tileY) {
    painter.drawImage(QRectF(ToQRect(dest)), image, QRectF(ToQRect(source)));
    return;
  }
  const int stepX = tileX ? RectWidth(source) : RectWidth(dest);
  const int stepY = tileY ? RectHeight(source) : RectHeight(dest);
  for (int y = dest.top; y < dest.bottom; y += stepY) {
    const int h = std::min(stepY, dest.bottom - y);
    for (int x = dest.left; x < dest.right; x += stepX) {
      const int w = std::min(stepX, dest.right - x);
      const int sw = tileX ? w : RectWidth(source);
      const int sh = tileY ? h : RectHeight(source);
      painter.drawImage(QRectF(x, y, w, h), image, QRectF(source.left, source.top, sw, sh));
    }
  }
}

void DrawNineSlice(QPainter& painter, const QImage& image, const RECT& dest, const RECT& source,
                   const RECT& srcCorner, const RECT& dstCorner, const TDrawInfo& info) {
  if (srcCorner == RECT{} && dstCorner == RECT{}) {
    DrawPart(painter, image, dest, source, info.bTiledX, info.bTiledY);
    return;
  }
  const int sx[4] = {source.left, source.left + srcCorner.left, source.right - srcCorner.right,
                     source.right};
  const int sy[4] = {source.top, source.top + srcCorner.top, source.bottom - srcCorner.bottom,
                     source.bottom};
  const int dx[4] = {dest.left, dest.left + dstCorner.left, dest.right - dstCorner.right,
                     dest.right};
  const int dy[4] = {dest.top, dest.top + dstCorner.top, dest.bottom - dstCorner.bottom,
                     dest.bottom};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const bool middle = row == 1 && col == 1;
      if (middle && info.bHole) continue;
      const RECT d{dx[col], dy[row], dx[col + 1], dy[row + 1]};
      const RECT s{sx[col], sy[row], sx[col + 1], sy[row + 1]};
      DrawPart(painter, image, d, s, middle && info.bTiledX, middle && info.bTiledY);
    }
  }
}

}  // namespace

TDrawInfo TDrawInfo::Parse(std::string_view image, std::string_view modify) {
  TDrawInfo info;
  info.sImageName = std::string(image);  // the plain form: all of it is the name
  if (!ParsePairs(image, info) && image.find('=') != std::string_view::npos) {
    info.bMalformed = true;
    TraceMalformedOnce(image);
  }
  if (!modify.empty() && !ParsePairs(modify, info)) {
    info.bMalformed = true;
    TraceMalformedOnce(modify);
  }
  return info;
}

CRenderClip::CRenderClip(HDC hDC, const RECT& rc) : hDC_(hDC) {
  if (QPainter* painter = PainterOf(hDC_)) {
    painter->save();
    painter->setClipRect(ToQRect(rc), Qt::IntersectClip);
  }
}

CRenderClip::~CRenderClip() {
  if (QPainter* painter = PainterOf(hDC_)) painter->restore();
}

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem,
                                    const RECT& rcPaint, std::string_view pStrImage,
                                    std::string_view pStrModify, std::optional<DWORD> tint) {
  if (pStrImage.empty()) return false;
  return DrawImageInfo(hDC, pManager, rcItem, rcPaint, TDrawInfo::Parse(pStrImage, pStrModify),
                       tint);
}

bool CRenderEngine::DrawImageInfo(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem,
                                  const RECT& rcPaint, const TDrawInfo& info,
                                  std::optional<DWORD> tint) {
  QPainter* painter = PainterOf(hDC);
  if (painter == nullptr || info.sImageName.empty()) return false;
  const TImageInfo* image = LookupImage(info.sImageName, info.dwMask);
  if (image == nullptr || !image->hBitmap) return false;
  const CDPI defaultDpi;
  const CDPI& dpi = pManager != nullptr ? *pManager->GetDPIObj() : defaultDpi;

  RECT dest = rcItem;
  if (info.bDest && !(info.rcDest == RECT{})) {
    const RECT d = info.bDestPixels ? info.rcDest : dpi.Scale(info.rcDest);
    dest = RECT{rcItem.left + d.left, rcItem.top + d.top, rcItem.left + d.right,
                rcItem.top + d.bottom};
    dest.right = std::min(dest.right, rcItem.right);
    dest.bottom = std::min(dest.bottom, rcItem.bottom);
  }
  if (IsRectEmpty(dest)) return false;
  RECT visible;
  if (!IntersectRect(&visible, dest, rcPaint)) return true;

  RECT source{0, 0, image->nX, image->nY};
  if (info.bSource && !(info.rcSource == RECT{})) {
    source = info.rcSource;
    source.left = std::clamp(source.left, 0, image->nX);
    source.right = std::clamp(source.right, 0, image->nX);
    source.top = std::clamp(source.top, 0, image->nY);
    source.bottom = std::clamp(source.bottom, 0, image->nY);
  }
  if (IsRectEmpty(source)) return false;

  const QImage* pixels = &image->hBitmap->image;
  QImage tinted;
  double opacity = info.uFade / 255.0;
  if (tint) {
    tinted = Tinted(*pixels, *tint);
    pixels = &tinted;
    opacity *= static_cast<double>(*tint >> 24) / 255.0;
  }
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter->setOpacity(painter->opacity() * opacity);
  DrawNineSlice(*painter, *pixels, dest, source, info.rcCorner, dpi.Scale(info.rcCorner), info);
  painter->restore();
  return true;
}

void CRenderEngine::DrawColors(HDC hDC, const RECT* rects, int count, DWORD color) {
  QPainter* painter = PainterOf(hDC);
  if (painter == nullptr || (color >> 24) == 0 || count <= 0) return;
  constexpr int kBatch = 16;
  QRect shapes[kBatch];
  const QPen pen = painter->pen();
  const QBrush brush = painter->brush();
  painter->setPen(Qt::NoPen);
  painter->setBrush(ToQColor(color));
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (!IsRectEmpty(rects[i])) shapes[n++] = ToQRect(rects[i]);
    if (n == kBatch || (i + 1 == count && n > 0)) {
      painter->drawRects(shapes, n);
      n = 0;
    }
  }
  painter->setPen(pen);
  painter->setBrush(brush);
}

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, DWORD color) {
  QPainter* painter = PainterOf(hDC);
  if (painter == nullptr || (color >> 24) == 0 || IsRectEmpty(rc)) return;
  painter->fillRect(ToQRect(rc), ToQColor(color));
}

void CRenderEngine::DrawGradient(HDC hDC, const RECT& rc, DWORD dwFirst, DWORD dwSecond,
                                 bool bVertical) {
  QPainter* painter = PainterOf(hDC);
  if (painter == nullptr || IsRectEmpty(rc)) return;
  QLinearGradient gradient(rc.left, rc.top, bVertical ? rc.left : rc.right,
                           bVertical ? rc.bottom : rc.top);
  gradient.setColorAt(0, ToQColor(dwFirst));
  gradient.setColorAt(1, ToQColor(dwSecond));
  painter->fillRect(ToQRect(rc), gradient);
}

void CRenderEngine::DrawLine(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle) {
  QPainter* painter = PainterOf(hDC);
  if (painter == nullptr || (dwPenColor >> 24) == 0 || nSize <= 0) return;
  QPen pen(ToQColor(dwPenColor), nSize);
  if (nStyle == PS_DASH)
    pen.setStyle(Qt::DashLine);
  else if (nStyle == PS_DOT)
    pen.setStyle(Qt::DotLine);
  painter->save();
  painter->setPen(pen);
  painter->drawLine(rc.left, rc.top, rc.right, rc.bottom);
  painter->restore();
}

void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor) {
  QPainter* painter = PainterOf(hDC);
  if (painter == nullptr || (dwPenColor >> 24) == 0 || nSize <= 0 || IsRectEmpty(rc)) return;
  // The border lies inside the rectangle, as a window border would.
  const QColor color = ToQColor(dwPenColor);
  const int w = RectWidth(rc), h = RectHeight(rc), n = std::min({nSize, w, h});
  painter->fillRect(rc.left, rc.top, w, n, color);
  painter->fillRect(rc.left, rc.bottom - n, w, n, color);
  painter->fillRect(rc.left, rc.top + n, n, h - 2 * n, color);
  painter->fillRect(rc.right - n, rc.top + n, n, h - 2 * n, color);
}

void CRenderEngine::DrawRoundRect(HDC hDC, const RECT& rc, int width, int height, int nSize,
                                  DWORD dwPenColor) {
  QPainter* painter = PainterOf(hDC);
  if (painter == nullptr || (dwPenColor >> 24) == 0 || nSize <= 0 || IsRectEmpty(rc)) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(QPen(ToQColor(dwPenColor), nSize));
  painter->setBrush(Qt::NoBrush);
  const double half = nSize / 2.0;
  painter->drawRoundedRect(QRectF(ToQRect(rc)).adjusted(half, half, -half, -half), width / 2.0,
                           height / 2.0);
  painter->restore();
}

void CRenderEngine::FillRoundRect(HDC hDC, const RECT& rc, int width, int height, DWORD color) {
  QPainter* painter = PainterOf(hDC);
  if (painter == nullptr || (color >> 24) == 0 || IsRectEmpty(rc)) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(Qt::NoPen);
  painter->setBrush(ToQColor(color));
  painter->drawRoundedRect(QRectF(ToQRect(rc)), width / 2.0, height / 2.0);
  painter->restore();
}

void CRenderEngine::DrawEllipse(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor) {
  QPainter* painter = PainterOf(hDC);
  if (painter == nullptr || (dwPenColor >> 24) == 0 || nSize <= 0 || IsRectEmpty(rc)) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(QPen(ToQColor(dwPenColor), nSize));
  painter->setBrush(Qt::NoBrush);
  const double half = nSize / 2.0;
  painter->drawEllipse(QRectF(ToQRect(rc)).adjusted(half, half, -half, -half));
  painter->restore();
}

void CRenderEngine::FillEllipse(HDC hDC, const RECT& rc, DWORD color) {
  QPainter* painter = PainterOf(hDC);
  if (painter == nullptr || (color >> 24) == 0 || IsRectEmpty(rc)) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(Qt::NoPen);
  painter->setBrush(ToQColor(color));
  painter->drawEllipse(QRectF(ToQRect(rc)));
  painter->restore();
}

void CRenderEngine::DrawArc(HDC hDC, const RECT& rc, int startAngle, int spanAngle, int nSize,
                            DWORD dwPenColor) {
  QPainter* painter = PainterOf(hDC);
  if (painter == nullptr || (dwPenColor >> 24) == 0 || nSize <= 0 || IsRectEmpty(rc)) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(QPen(ToQColor(dwPenColor), nSize, Qt::SolidLine, Qt::RoundCap));
  const double half = nSize / 2.0;
  painter->drawArc(QRectF(ToQRect(rc)).adjusted(half, half, -half, -half), startAngle * 16,
                   spanAngle * 16);
  painter->restore();
}

void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc,
                             std::string_view pstrText, DWORD dwTextColor, int iFont, UINT uStyle) {
  const QFont& font = FontOf(pManager, iFont);
  QString text = QString::fromUtf8(pstrText.data(), static_cast<qsizetype>(pstrText.size()));
  const bool wrap = (uStyle & DT_WORDBREAK) != 0 && (uStyle & DT_SINGLELINE) == 0;
  int flags = wrap ? Qt::TextWordWrap : Qt::TextSingleLine;
  if ((uStyle & DT_CENTER) != 0)
    flags |= Qt::AlignHCenter;
  else if ((uStyle & DT_RIGHT) != 0)
    flags |= Qt::AlignRight;
  else
    flags |= Qt::AlignLeft;
  if ((uStyle & DT_VCENTER) != 0)
    flags |= Qt::AlignVCenter;
  else if ((uStyle & DT_BOTTOM) != 0)
    flags |= Qt::AlignBottom;
  else
    flags |= Qt::AlignTop;

  if ((uStyle & DT_CALCRECT) != 0) {
    const QFontMetrics metrics(font);
    const int width = wrap ? std::max(1, RectWidth(rc)) : INT_MAX / 4;
    const QRect bounds = metrics.boundingRect(
        QRect(0, 0, width, INT_MAX / 4),
        (wrap ? Qt::TextWordWrap : Qt::TextSingleLine) | Qt::AlignLeft | Qt::AlignTop, text);
    rc.right = rc.left + bounds.width();
    rc.bottom = rc.top + (text.isEmpty() ? metrics.height() : bounds.height());
    return;
  }
  QPainter* painter = PainterOf(hDC);
  if (painter == nullptr || text.isEmpty() || IsRectEmpty(rc)) return;
  // Text ignores the alpha of its colour, as window text does.
  if ((dwTextColor >> 24) == 0) dwTextColor |= 0xFF000000;
  if ((uStyle & DT_END_ELLIPSIS) != 0 && !wrap)
    text = QFontMetrics(font).elidedText(text, Qt::ElideRight, RectWidth(rc));
  painter->save();
  painter->setFont(font);
  painter->setPen(ToQColor(dwTextColor));
  painter->drawText(ToQRect(rc), flags, text);
  painter->restore();
}

SIZE CRenderEngine::GetTextSize(HDC, CPaintManagerUI* pManager, std::string_view pstrText,
                                int iFont, UINT uStyle) {
  RECT rc{0, 0, 9999, 9999};
  DrawText(nullptr, pManager, rc, pstrText, 0, iFont,
           (uStyle & ~DT_WORDBREAK) | DT_SINGLELINE | DT_CALCRECT);
  return SIZE{RectWidth(rc), RectHeight(rc)};
}

}  // namespace DuiLib

namespace DuiLib {

struct CPaintCache::Impl {
  QImage picture;
  // When the picture covers whole rows (a key cap's middle), it goes out in three bands: the
  // covering rows as an opaque image, a plain copy, and the rows above and below them blended.
  QImage top;
  QImage opaqueRows;
  QImage bottom;
  QSize size;
  qreal ratio = 0;
  bool valid = false;

  void SplitOffOpaqueRows();
  // The picture in one piece again, from its bands (kept once asked for).
  const QImage& Whole();
};

const QImage& CPaintCache::Impl::Whole() {
  if (!picture.isNull() || opaqueRows.isNull()) return picture;
  picture = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(ratio);
  QPainter joiner(&picture);
  joiner.setCompositionMode(QPainter::CompositionMode_Source);
  int y = 0;
  for (const QImage* band : {&top, &opaqueRows, &bottom}) {
    if (band->isNull()) continue;
    joiner.drawImage(0, y, *band);
    y += band->height();
  }
  return picture;
}

void CPaintCache::Impl::SplitOffOpaqueRows() {
  top = opaqueRows = bottom = QImage();
  // Rows of device pixels map onto whole logical rows only at a ratio of 1.
  if (ratio != 1.0) return;
  const auto opaque = [&](int y) {
    const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    return std::all_of(row, row + picture.width(), [](QRgb p) { return qAlpha(p) == 0xFF; });
  };
  int first = 0;
  while (first < picture.height() && !opaque(first)) ++first;
  int end = first;
  while (end < picture.height() && opaque(end)) ++end;
  // A thin band saves less than the two extra draws cost.
  if (end - first < 4) return;
  const int width = picture.width();
  if (first > 0) top = picture.copy(0, 0, width, first);
  opaqueRows = picture.copy(0, first, width, end - first).convertToFormat(QImage::Format_RGB32);
  if (end < picture.height()) bottom = picture.copy(0, end, width, picture.height() - end);
  picture = QImage();  // the bands hold all of it
}

CPaintCache::CPaintCache() : d(std::make_unique<Impl>()) {}
CPaintCache::~CPaintCache() = default;

void CPaintCache::Invalidate() {
  d->valid = false;
}
bool CPaintCache::IsValid() const {
  return d->valid;
}

void CPaintCache::Paint(HDC hDC, const RECT& rc, const std::function<void(HDC)>& paint) {
  QPainter* painter = PainterOf(hDC);
  if (painter == nullptr || IsRectEmpty(rc)) return;
  const QSize size(RectWidth(rc), RectHeight(rc));
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  if (!d->valid || d->size != size || d->ratio != ratio) {
    d->picture = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
    d->picture.setDevicePixelRatio(ratio);
    d->picture.fill(Qt::transparent);
    {
      QPainter cachePainter(&d->picture);
      cachePainter.translate(-rc.left, -rc.top);
      UIPaintDC dc{&cachePainter};
      paint(&dc);
    }
    d->size = size;
    d->ratio = ratio;
    d->valid = true;
    d->SplitOffOpaqueRows();
  }
  QPoint at(rc.left, rc.top);
  // Unsplit, or scaled or see-through (bands would show their joins): the picture goes out whole.
  if (d->opaqueRows.isNull() || painter->transform().type() > QTransform::TxTranslate ||
      painter->opacity() != 1.0) {
    painter->drawImage(at, d->Whole());
    return;
  }
  for (const QImage* band : {&d->top, &d->opaqueRows, &d->bottom}) {
    if (band->isNull()) continue;
    painter->drawImage(at, *band);
    at.ry() += band->height();
  }
}

}  // namespace DuiLib

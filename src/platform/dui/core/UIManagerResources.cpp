// CPaintManagerUI: process-wide settings, DPI, fonts, images and default attribute lists.
#include <fontconfig/fontconfig.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "platform/dui/controls/UIFileDialog.h"
#include "platform/dui/core/UIControl.h"
#include "platform/dui/core/UIHost.h"
#include "platform/dui/core/UIManagerImpl.h"
#include "platform/dui/core/UIResourceManager.h"
#include "platform/dui/utils/UIImageFile.h"
#include "platform/dui/utils/UIString.h"
#include "platform/os/Folders.h"
#include "platform/os/Trace.h"
#include "platform/os/Window.h"

namespace DuiLib {
namespace {

constexpr int kDefaultFontSize = 14;

QString g_fallbackFamily;

// Characters the window draws that the layouts' face may lack: dashes, quotes, arrows, shapes and
// the symbols of the title bar and the device hint.
constexpr char32_t kSymbols[] = {0x2013, 0x2014, 0x201C, 0x201D, 0x2190, 0x2191, 0x2192,
                                 0x2193, 0x2261, 0x2301, 0x2328, 0x25A1, 0x25BE, 0x25C6,
                                 0x25D0, 0x2699, 0x2715, 0x2750, 0x1F5B1};
// A Han character: a face that has it would take the Chinese text from the fallback family.
constexpr char32_t kHan = 0x8BBE;

struct FcPatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, FcPatternFree>;

// A request for `family` with the system's substitutions applied, as a match or a sort takes it.
Pattern Request(const QString& family) {
  Pattern request(FcPatternCreate());
  const QByteArray name = family.toUtf8();
  FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  FcConfigSubstitute(nullptr, request.get(), FcMatchPattern);
  FcDefaultSubstitute(request.get());
  return request;
}

// The face fontconfig picks for `family`.
Pattern MatchFace(const QString& family) {
  FcResult result = FcResultNoMatch;
  return Pattern(FcFontMatch(nullptr, Request(family).get(), &result));
}

QString FamilyOf(const FcPattern* face) {
  FcChar8* family = nullptr;
  if (face == nullptr || FcPatternGetString(face, FC_FAMILY, 0, &family) != FcResultMatch)
    return {};
  return QString::fromUtf8(reinterpret_cast<const char*>(family));
}

bool HasChar(const FcPattern* face, char32_t c) {
  FcCharSet* chars = nullptr;
  return face != nullptr && FcPatternGetCharSet(face, FC_CHARSET, 0, &chars) == FcResultMatch &&
         FcCharSetHasChar(chars, c);
}

// A family that draws some of the symbols, and which of them.
struct SymbolFamily {
  QString family;
  std::vector<char32_t> symbols;
};

// The families the system draws the window's symbols with for a font named `name` whose face is
// `standIn`: for each symbol the face lacks, the first face in fontconfig's order of preference for
// `name` that has it, leaving out faces that draw Han. One sort of the faces in all: laying the
// symbols out instead made Qt match its fallback families one by one, dozens of matches for a
// symbol only a far one has.
std::vector<SymbolFamily> SymbolFamilies(const QString& name, const QString& standIn) {
  const Pattern standInFace = MatchFace(standIn);
  std::vector<char32_t> missing;
  for (const char32_t c : kSymbols)
    if (!HasChar(standInFace.get(), c)) missing.push_back(c);
  std::vector<SymbolFamily> families;
  if (missing.empty()) return families;
  const Pattern request = Request(name);
  FcResult result = FcResultNoMatch;
  // Untrimmed: a face whose symbols an earlier (Han) face also has must stay in the list.
  const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> sorted(
      FcFontSort(nullptr, request.get(), FcFalse, nullptr, &result), &FcFontSetDestroy);
  for (int i = 0; sorted && i < sorted->nfont && !missing.empty(); ++i) {
    const FcPattern* face = sorted->fonts[i];
    if (HasChar(face, kHan)) continue;
    const QString family = FamilyOf(face);
    if (family.isEmpty()) continue;
    std::vector<char32_t> drawn, left;
    for (const char32_t c : missing) (HasChar(face, c) ? drawn : left).push_back(c);
    if (drawn.empty()) continue;
    auto known = std::find_if(families.begin(), families.end(),
                              [&](const SymbolFamily& f) { return f.family == family; });
    if (known == families.end()) known = families.insert(families.end(), {family, {}});
    known->symbols.insert(known->symbols.end(), drawn.begin(), drawn.end());
    missing = std::move(left);
  }
  return families;
}

// The families a font named `name` asks for: the name, the family the system draws it with when no
// face has that name, the ones it draws symbols with, and the fallback family. Without the
// fallback, Qt picks a face per script from fontconfig: from one CJK collection, a Japanese face
// for Han and a Korean one for hangul, each mapping the collection again. A symbol face goes
// before the fallback when the fallback has one of its symbols too (drawn by the fallback they
// would come out full width), after it otherwise, so that Chinese text finds the fallback sooner.
QStringList Families(const QString& name) {
  QStringList families{name};
  if (g_fallbackFamily.isEmpty()) return families;
  struct Resolved {
    QString standIn;
    std::vector<SymbolFamily> symbols;
  };
  static std::map<QString, Resolved> resolved;  // the font table asks for one name many times
  auto it = resolved.find(name);
  if (it == resolved.end()) {
    const QString standIn = QFontInfo(QFont(name)).family();
    it = resolved.emplace(name, Resolved{standIn, SymbolFamilies(name, standIn)}).first;
  }
  static std::map<QString, Pattern> fallbackFaces;
  auto fallback = fallbackFaces.find(g_fallbackFamily);
  if (fallback == fallbackFaces.end())
    fallback = fallbackFaces.emplace(g_fallbackFamily, MatchFace(g_fallbackFamily)).first;
  const auto add = [&](const QString& family) {
    if (!family.isEmpty() && !families.contains(family)) families << family;
  };
  add(it->second.standIn);
  const auto sharesWithFallback = [&](const SymbolFamily& f) {
    return std::any_of(f.symbols.begin(), f.symbols.end(),
                       [&](char32_t c) { return HasChar(fallback->second.get(), c); });
  };
  for (const SymbolFamily& f : it->second.symbols)
    if (sharesWithFallback(f)) add(f.family);
  add(g_fallbackFamily);
  for (const SymbolFamily& f : it->second.symbols)
    if (!sharesWithFallback(f)) add(f.family);
  return families;
}

TFontInfo MakeFont(std::string_view name, int size, bool bold, bool underline, bool italic,
                   const CDPI& dpi) {
  TFontInfo info;
  info.sFontName = std::string(name);
  info.iSize = size;
  info.bBold = bold;
  info.bUnderline = underline;
  info.bItalic = italic;
  auto handle = std::make_shared<FontHandle>();
  if (!name.empty())
    handle->font.setFamilies(
        Families(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
  handle->font.setPixelSize(std::max(1, dpi.Scale(size)));
  handle->font.setBold(bold);
  handle->font.setUnderline(underline);
  handle->font.setItalic(italic);
  info.hFont = std::move(handle);
  return info;
}

void Rebuild(TFontInfo& info, const CDPI& dpi) {
  info = MakeFont(info.sFontName, info.iSize, info.bBold, info.bUnderline, info.bItalic, dpi);
}

std::string Slashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string ResolveImagePath(std::string_view bitmap) {
  std::string name = CResourceManager::GetInstance()->GetImagePath(bitmap);
  if (name.empty()) name = std::string(bitmap);
  name = Slashes(name);
  if (!name.empty() && name.front() == '/') return name;
  return CPaintManagerUI::GetResourcePath() + name;
}

std::unique_ptr<TImageInfo> LoadImageFile(const std::string& path, DWORD mask) {
  QString error;
  QImage image = ReadImageFile(path, &error);
  if (image.isNull()) {
    os::TraceF("dui: image %s: %s", path.c_str(), error.toUtf8().constData());
    return nullptr;
  }
  image = image.convertToFormat(QImage::Format_ARGB32);
  if (mask != 0) {
    // The mask names one exact ARGB value, alpha included.
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if (line[x] == mask) line[x] = 0;
    }
  }
  auto info = std::make_unique<TImageInfo>();
  info->nX = image.width();
  info->nY = image.height();
  info->bAlpha = image.hasAlphaChannel();
  info->dwMask = mask;
  info->hBitmap = std::make_shared<ImageHandle>();
  info->hBitmap->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return info;
}

}  // namespace

int TFontInfo::Height() const {
  if (!hFont) return 0;
  if (hFont->height < 0) hFont->height = QFontMetrics(hFont->font).height();
  return hFont->height;
}

SharedResources& Shared() {
  static SharedResources shared;
  return shared;
}

int CDPI::Scale(int value) const {
  if (dpi_ == 96) return value;
  const long long scaled = static_cast<long long>(value) * GetScale();
  return static_cast<int>(scaled >= 0 ? (scaled + 50) / 100 : (scaled - 50) / 100);
}

int CDPI::ScaleBack(int value) const {
  const int scale = GetScale();
  if (scale == 100 || scale == 0) return value;
  const long long back = static_cast<long long>(value) * 100;
  return static_cast<int>(back >= 0 ? (back + scale / 2) / scale : (back - scale / 2) / scale);
}

RECT CDPI::Scale(RECT rc) const {
  return RECT{Scale(rc.left), Scale(rc.top), Scale(rc.right), Scale(rc.bottom)};
}
SIZE CDPI::Scale(SIZE sz) const {
  return SIZE{Scale(sz.cx), Scale(sz.cy)};
}
POINT CDPI::Scale(POINT pt) const {
  return POINT{Scale(pt.x), Scale(pt.y)};
}

HINSTANCE CPaintManagerUI::GetInstance() {
  return Shared().instance;
}

void CPaintManagerUI::SetInstance(HINSTANCE hInst) {
  Shared().instance = hInst;
  // The program starts here: from now on it asks the user with the desktop's file dialogs.
  InstallQtFileDialogs();
}

std::string CPaintManagerUI::GetInstancePath() {
  std::string path = os::ProgramFolder().string();
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string CPaintManagerUI::GetCurrentPath() {
  std::error_code error;
  std::string path = std::filesystem::current_path(error).string();
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string CPaintManagerUI::GetResourcePath() {
  return Shared().resourcePath;
}

void CPaintManagerUI::SetResourcePath(std::string_view pStrPath) {
  std::string path = Slashes(pStrPath);
  if (!path.empty() && path.back() != '/') path += '/';
  Shared().resourcePath = path;
}

void CPaintManagerUI::SetResourceType(int nType) {
  if (nType != UILIB_FILE)
    os::TraceF("dui: resource type %d not supported; plain files are used", nType);
  Shared().resourceType = nType;
}

int CPaintManagerUI::GetResourceType() {
  return Shared().resourceType;
}

void CPaintManagerUI::MessageLoop() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::exec();
}

void PostQuitMessage(int nExitCode) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  std::lock_guard post(os::PostLock());
  QMetaObject::invokeMethod(
      app, [nExitCode] { QCoreApplication::exit(nExitCode); }, Qt::QueuedConnection);
}

void CPaintManagerUI::Term() {
  SharedResources& shared = Shared();
  shared.fonts.clear();
  shared.defaultFont.reset();
  shared.defaults.clear();
  shared.images.clear();
}

std::vector<CPaintManagerUI*> CPaintManagerUI::GetPaintManagers() {
  return Shared().managers;
}

const CDPI* CPaintManagerUI::GetDPIObj() const {
  return d->parentResource != nullptr ? d->parentResource->GetDPIObj() : &d->dpi;
}

void CPaintManagerUI::SetDPI(int iDPI) {
  const int before = d->dpi.GetScale();
  d->dpi.SetScale(iDPI);
  const int after = d->dpi.GetScale();
  ResetDPIAssets();
  if (QWidget* host = HostOf(this); host != nullptr && before != after && !host->isMaximized()) {
    host->resize(host->width() * after / before, host->height() * after / before);
  }
  if (d->root != nullptr) d->root->NeedUpdate();
  NeedUpdate();
  Invalidate();
}

void CPaintManagerUI::SetAllDPI(int iDPI) {
  for (CPaintManagerUI* pm : Shared().managers) pm->SetDPI(iDPI);
}

void CPaintManagerUI::ResetDPIAssets() {
  Shared().images.clear();
  const CDPI& dpi = *GetDPIObj();
  for (auto& [id, font] : d->fonts) Rebuild(font, dpi);
  if (d->defaultFont) Rebuild(*d->defaultFont, dpi);
  for (auto& [id, font] : Shared().fonts) Rebuild(font, dpi);
  if (Shared().defaultFont) Rebuild(*Shared().defaultFont, dpi);
}

DWORD CPaintManagerUI::GetDefaultDisabledColor() const {
  if (d->disabledColor) return *d->disabledColor;
  return d->parentResource ? d->parentResource->GetDefaultDisabledColor() : Shared().disabledColor;
}
void CPaintManagerUI::SetDefaultDisabledColor(DWORD dwColor, bool bShared) {
  if (bShared)
    Shared().disabledColor = dwColor;
  else
    d->disabledColor = dwColor;
}
DWORD CPaintManagerUI::GetDefaultFontColor() const {
  if (d->fontColor) return *d->fontColor;
  return d->parentResource ? d->parentResource->GetDefaultFontColor() : Shared().fontColor;
}
void CPaintManagerUI::SetDefaultFontColor(DWORD dwColor, bool bShared) {
  if (bShared)
    Shared().fontColor = dwColor;
  else
    d->fontColor = dwColor;
}
DWORD CPaintManagerUI::GetDefaultLinkFontColor() const {
  if (d->linkColor) return *d->linkColor;
  return d->parentResource ? d->parentResource->GetDefaultLinkFontColor() : Shared().linkColor;
}
void CPaintManagerUI::SetDefaultLinkFontColor(DWORD dwColor, bool bShared) {
  if (bShared)
    Shared().linkColor = dwColor;
  else
    d->linkColor = dwColor;
}
DWORD CPaintManagerUI::GetDefaultSelectedBkColor() const {
  if (d->selectedBkColor) return *d->selectedBkColor;
  return d->parentResource ? d->parentResource->GetDefaultSelectedBkColor()
                           : Shared().selectedBkColor;
}
void CPaintManagerUI::SetDefaultSelectedBkColor(DWORD dwColor, bool bShared) {
  if (bShared)
    Shared().selectedBkColor = dwColor;
  else
    d->selectedBkColor = dwColor;
}

TFontInfo* CPaintManagerUI::GetDefaultFontInfo() {
  if (d->defaultFont) return &*d->defaultFont;
  if (d->parentResource != nullptr) return d->parentResource->GetDefaultFontInfo();
  SharedResources& shared = Shared();
  if (!shared.defaultFont)
    shared.defaultFont = MakeFont({}, kDefaultFontSize, false, false, false, *GetDPIObj());
  return &*shared.defaultFont;
}

void CPaintManagerUI::SetDefaultFont(std::string_view pStrFontName, int nSize, bool bBold,
                                     bool bUnderline, bool bItalic, bool bShared) {
  TFontInfo font = MakeFont(pStrFontName, nSize, bBold, bUnderline, bItalic, *GetDPIObj());
  if (bShared)
    Shared().defaultFont = std::move(font);
  else
    d->defaultFont = std::move(font);
  if (d->root != nullptr) d->root->NeedUpdate();
  Invalidate();
}

int CPaintManagerUI::GetCustomFontCount(bool bShared) const {
  return static_cast<int>(bShared ? Shared().fonts.size() : d->fonts.size());
}

TFontInfo* CPaintManagerUI::AddFont(int id, std::string_view pStrFontName, int nSize, bool bBold,
                                    bool bUnderline, bool bItalic, bool bShared) {
  if (id < 0) return nullptr;
  auto& table = bShared ? Shared().fonts : d->fonts;
  TFontInfo& slot = table[id];
  slot = MakeFont(pStrFontName, nSize, bBold, bUnderline, bItalic, *GetDPIObj());
  if (d->root != nullptr) d->root->NeedUpdate();
  Invalidate();
  return &slot;
}

TFontInfo* CPaintManagerUI::GetFontInfo(int id) {
  if (id < 0) return GetDefaultFontInfo();
  if (const auto it = d->fonts.find(id); it != d->fonts.end()) return &it->second;
  if (d->parentResource != nullptr) {
    if (TFontInfo* font = d->parentResource->GetFontInfo(id);
        font != d->parentResource->GetDefaultFontInfo())
      return font;
  }
  if (const auto it = Shared().fonts.find(id); it != Shared().fonts.end()) return &it->second;
  return GetDefaultFontInfo();
}

bool CPaintManagerUI::RemoveFont(int id, bool bShared) {
  auto& table = bShared ? Shared().fonts : d->fonts;
  return table.erase(id) > 0;
}

void CPaintManagerUI::RemoveAllFonts(bool bShared) {
  if (bShared)
    Shared().fonts.clear();
  else
    d->fonts.clear();
}

void CPaintManagerUI::SetFallbackFontFamily(std::string_view family) {
  g_fallbackFamily = QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size()));
}

const QFont& FontOf(CPaintManagerUI* pm, int id) {
  static const QFont fallback;
  if (pm == nullptr) {
    static TFontInfo standalone = MakeFont({}, kDefaultFontSize, false, false, false, CDPI());
    return standalone.hFont->font;
  }
  const TFontInfo* info = pm->GetFontInfo(id);
  return (info != nullptr && info->hFont) ? info->hFont->font : fallback;
}

QColor ToQColor(DWORD argb) {
  return QColor(static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
                static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24));
}

const TImageInfo* CPaintManagerUI::GetImage(std::string_view bitmap) {
  return GetImageEx(bitmap);
}

const TImageInfo* LookupImage(std::string_view bitmap, DWORD mask) {
  if (bitmap.empty()) return nullptr;
  const std::string path = ResolveImagePath(bitmap);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "#%08X", mask);
  const std::string key = path + suffix;
  auto& images = Shared().images;
  if (const auto it = images.find(key); it != images.end()) return it->second.get();
  auto loaded = LoadImageFile(path, mask);
  const TImageInfo* result = loaded.get();
  images.emplace(key, std::move(loaded));  // a failure is remembered until the cache is dropped
  return result;
}

const TImageInfo* CPaintManagerUI::GetImageEx(std::string_view bitmap, std::string_view,
                                              DWORD mask) {
  return LookupImage(bitmap, mask);
}

const TImageInfo* CPaintManagerUI::AddImage(std::string_view bitmap, std::string_view type,
                                            DWORD mask, bool) {
  return GetImageEx(bitmap, type, mask);
}

bool CPaintManagerUI::RemoveImage(std::string_view bitmap) {
  const std::string prefix = ResolveImagePath(bitmap) + "#";
  auto& images = Shared().images;
  bool removed = false;
  for (auto it = images.begin(); it != images.end();) {
    if (it->first.compare(0, prefix.size(), prefix) == 0) {
      it = images.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  return removed;
}

void CPaintManagerUI::RemoveAllImages() {
  Shared().images.clear();
}

void CPaintManagerUI::ReloadImages() {
  Shared().images.clear();
  Invalidate();
}

void CPaintManagerUI::AddDefaultAttributeList(std::string_view pStrControlName,
                                              std::string_view pStrControlAttrList, bool bShared) {
  auto& table = bShared ? Shared().defaults : d->defaults;
  table[ToLowerAscii(pStrControlName)] = std::string(pStrControlAttrList);
}

std::string CPaintManagerUI::GetDefaultAttributeList(std::string_view pStrControlName) const {
  const std::string key = ToLowerAscii(pStrControlName);
  if (const auto it = d->defaults.find(key); it != d->defaults.end()) return it->second;
  if (d->parentResource != nullptr) {
    std::string parent = d->parentResource->GetDefaultAttributeList(pStrControlName);
    if (!parent.empty()) return parent;
  }
  if (const auto it = Shared().defaults.find(key); it != Shared().defaults.end()) return it->second;
  return {};
}

bool CPaintManagerUI::RemoveDefaultAttributeList(std::string_view pStrControlName, bool bShared) {
  auto& table = bShared ? Shared().defaults : d->defaults;
  return table.erase(ToLowerAscii(pStrControlName)) > 0;
}

void CPaintManagerUI::RemoveAllDefaultAttributeList(bool bShared) {
  if (bShared)
    Shared().defaults.clear();
  else
    d->defaults.clear();
}

void CPaintManagerUI::UseParentResource(CPaintManagerUI* pm) {
  d->parentResource = (pm == this) ? nullptr : pm;
}

CPaintManagerUI* CPaintManagerUI::GetParentResource() const {
  return d->parentResource;
}

}  // namespace DuiLib

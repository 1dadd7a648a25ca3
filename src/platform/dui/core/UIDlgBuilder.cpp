#include "platform/dui/core/UIDlgBuilder.h"

#include <algorithm>
#include <vector>

#include "platform/dui/controls/UIButton.h"
#include "platform/dui/controls/UICheckBox.h"
#include "platform/dui/controls/UIColorPalette.h"
#include "platform/dui/controls/UICombo.h"
#include "platform/dui/controls/UIEdit.h"
#include "platform/dui/controls/UIList.h"
#include "platform/dui/controls/UIOption.h"
#include "platform/dui/controls/UIProgress.h"
#include "platform/dui/controls/UIScrollBar.h"
#include "platform/dui/controls/UISlider.h"
#include "platform/dui/controls/UIText.h"
#include "platform/dui/core/UIMarkup.h"
#include "platform/dui/core/UIResourceManager.h"
#include "platform/dui/layouts/UIHorizontalLayout.h"
#include "platform/dui/layouts/UITabLayout.h"
#include "platform/dui/layouts/UIVerticalLayout.h"
#include "platform/dui/utils/UIString.h"
#include "platform/os/Trace.h"

namespace DuiLib {
namespace {

constexpr int kMaxIncludeDepth = 16;

// Layouts being built, outermost first: an include of one of them would never end.
std::vector<std::string>& IncludeStack() {
  static std::vector<std::string> stack;
  return stack;
}

struct IncludeGuard {
  bool pushed = false;
  explicit IncludeGuard(const std::string& source) {
    if (!source.empty()) {
      IncludeStack().push_back(source);
      pushed = true;
    }
  }
  ~IncludeGuard() {
    if (pushed) IncludeStack().pop_back();
  }
};

template <typename T>
CControlUI* Make() {
  return new T;
}

struct Builtin {
  const char* tag;
  CControlUI* (*create)();
};

constexpr Builtin kBuiltins[] = {
    {"Control", &Make<CControlUI>},
    {"Container", &Make<CContainerUI>},
    {"VerticalLayout", &Make<CVerticalLayoutUI>},
    {"HorizontalLayout", &Make<CHorizontalLayoutUI>},
    {"TabLayout", &Make<CTabLayoutUI>},
    {"Label", &Make<CLabelUI>},
    {"Text", &Make<CTextUI>},
    {"Button", &Make<CButtonUI>},
    {"Option", &Make<COptionUI>},
    {"CheckBox", &Make<CCheckBoxUI>},
    {"Edit", &Make<CEditUI>},
    {"RichEdit", &Make<CRichEditUI>},
    {"Combo", &Make<CComboUI>},
    {"List", &Make<CListUI>},
    {"ListHeader", &Make<CListHeaderUI>},
    {"ListHeaderItem", &Make<CListHeaderItemUI>},
    {"ListLabelElement", &Make<CListLabelElementUI>},
    {"ListTextElement", &Make<CListTextElementUI>},
    {"ListContainerElement", &Make<CListContainerElementUI>},
    {"Progress", &Make<CProgressUI>},
    {"Slider", &Make<CSliderUI>},
    {"ScrollBar", &Make<CScrollBarUI>},
    {"ColorPalette", &Make<CColorPaletteUI>},
};

bool IsResourceTag(std::string_view tag) {
  return EqualsAsciiNoCase(tag, "Image") || EqualsAsciiNoCase(tag, "Font") ||
         EqualsAsciiNoCase(tag, "Default") || EqualsAsciiNoCase(tag, "Style") ||
         EqualsAsciiNoCase(tag, "Window");
}

void Trace(const char* what, std::string_view detail) {
  os::TraceF("dui: layout: %s %.*s", what, static_cast<int>(detail.size()), detail.data());
}

void ApplyWindowAttribute(CPaintManagerUI* pm, std::string_view name, std::string_view value) {
  const auto is = [&](std::string_view key) { return EqualsAsciiNoCase(name, key); };
  const auto color = [&](void (CPaintManagerUI::*setter)(DWORD, bool)) {
    if (const auto c = ParseColor(value))
      (pm->*setter)(*c, false);
    else
      Trace("not a colour:", value);
  };
  if (is("size")) {
    const SIZE sz = ParseSize(value);
    pm->SetInitSize(sz.cx, sz.cy);
  } else if (is("sizebox")) {
    pm->SetSizeBox(ParseRect(value));
  } else if (is("caption")) {
    pm->SetCaptionRect(ParseRect(value));
  } else if (is("roundcorner")) {
    const SIZE sz = ParseSize(value);
    pm->SetRoundCorner(sz.cx, sz.cy);
  } else if (is("mininfo")) {
    const SIZE sz = ParseSize(value);
    pm->SetMinInfo(sz.cx, sz.cy);
  } else if (is("maxinfo")) {
    const SIZE sz = ParseSize(value);
    pm->SetMaxInfo(sz.cx, sz.cy);
  } else if (is("alpha") || is("opacity")) {
    pm->SetTransparent(ParseInt(value));
  } else if (is("disabledfontcolor")) {
    color(&CPaintManagerUI::SetDefaultDisabledColor);
  } else if (is("defaultfontcolor")) {
    color(&CPaintManagerUI::SetDefaultFontColor);
  } else if (is("linkfontcolor")) {
    color(&CPaintManagerUI::SetDefaultLinkFontColor);
  } else if (is("selectedcolor")) {
    color(&CPaintManagerUI::SetDefaultSelectedBkColor);
  } else if (!is("showdirty") && !is("bktrans") && !is("layered") && !is("shadow")) {
    Trace("unknown window attribute", name);
  }
}

}  // namespace

CControlFactory* CControlFactory::GetInstance() {
  static CControlFactory factory;
  return &factory;
}

CControlUI* CControlFactory::CreateControl(std::string_view strClassName) const {
  const auto it = m_mapControl.find(ToLowerAscii(strClassName));
  return (it == m_mapControl.end() || !it->second) ? nullptr : it->second();
}

void CControlFactory::RegistControl(std::string_view strClassName, CreateClass pFunc) {
  m_mapControl.emplace(ToLowerAscii(strClassName), std::move(pFunc));
}

CDialogBuilder::CDialogBuilder() = default;
CDialogBuilder::~CDialogBuilder() = default;

CControlUI* CDialogBuilder::CreateBuiltinControl(std::string_view tag) {
  for (const Builtin& builtin : kBuiltins)
    if (EqualsAsciiNoCase(tag, builtin.tag)) return builtin.create();
  return nullptr;
}

CControlUI* CDialogBuilder::Create(std::string_view xml, std::string_view,
                                   IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager,
                                   CControlUI* pParent) {
  m_root.reset();
  m_sSource.clear();
  m_sError.clear();
  std::optional<MarkupNode> root;
  MarkupNode partial;
  std::string name;
  if (LooksLikeMarkup(xml)) {
    root = ParseMarkup(xml, &m_sError);
  } else {
    name = CResourceManager::GetInstance()->GetXmlPath(xml);
    if (name.empty()) name = std::string(xml);
    m_sSource = ResourceFile(name).lexically_normal().string();
    root = LoadMarkupFile(m_sSource, &m_sError, m_bErrorInPlace ? &partial : nullptr);
  }
  if (!root) {
    const std::string where = name.empty() ? m_sError : name + ": " + m_sError;
    Trace("cannot be read:", m_sSource.empty() || m_sError.find(m_sSource) != std::string::npos
                                 ? m_sError
                                 : m_sSource + ": " + m_sError);
    return m_bErrorInPlace ? CreateWithError(partial, where, pCallback, pManager, pParent)
                           : nullptr;
  }
  m_root = std::make_unique<MarkupNode>(std::move(*root));
  return Create(pCallback, pManager, pParent);
}

CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager,
                                   CControlUI* pParent) {
  if (!m_root) return nullptr;
  m_pCallback = pCallback;
  if (pManager != nullptr) ApplyResources(*m_root, pManager);
  const IncludeGuard guard(m_sSource);
  return Parse(*m_root, pParent, pManager, false);
}

void CDialogBuilder::ApplyResources(const MarkupNode& root, CPaintManagerUI* pm) {
  for (const MarkupNode& node : root.children) {
    if (EqualsAsciiNoCase(node.name, "Image")) {
      const auto name = node.Attribute("name");
      if (!name) continue;
      const auto mask = node.Attribute("mask");
      pm->AddImage(*name, node.Attribute("restype").value_or(""),
                   mask ? ParseColor(*mask).value_or(0) : 0,
                   ParseBool(node.Attribute("shared").value_or("")));
    } else if (EqualsAsciiNoCase(node.name, "Font")) {
      const int id = ParseInt(node.Attribute("id").value_or("-1"));
      const std::string_view face = node.Attribute("name").value_or("");
      const int size = ParseInt(node.Attribute("size").value_or("12"));
      const bool bold = ParseBool(node.Attribute("bold").value_or(""));
      const bool underline = ParseBool(node.Attribute("underline").value_or(""));
      const bool italic = ParseBool(node.Attribute("italic").value_or(""));
      const bool shared = ParseBool(node.Attribute("shared").value_or(""));
      if (id >= 0) pm->AddFont(id, face, size, bold, underline, italic, shared);
      if (ParseBool(node.Attribute("default").value_or("")))
        pm->SetDefaultFont(face, size, bold, underline, italic, shared);
    } else if (EqualsAsciiNoCase(node.name, "Default")) {
      const auto name = node.Attribute("name");
      const auto value = node.Attribute("value");
      if (name && value)
        pm->AddDefaultAttributeList(*name, *value,
                                    ParseBool(node.Attribute("shared").value_or("")));
    }
  }
  if (EqualsAsciiNoCase(root.name, "Window") && pm->GetPaintWindow() != 0) {
    for (const auto& [name, value] : root.attributes) ApplyWindowAttribute(pm, name, value);
  }
}

CControlUI* CDialogBuilder::CreateWithError(const MarkupNode& partial, const std::string& where,
                                            IDialogBuilderCallback* pCallback,
                                            CPaintManagerUI* pManager, CControlUI* pParent) {
  // The first control of the layout, as its start tag gave it; nothing of what it held.
  const auto first =
      std::find_if(partial.children.begin(), partial.children.end(), [](const MarkupNode& node) {
        return !IsResourceTag(node.name) && !EqualsAsciiNoCase(node.name, "Include");
      });
  if (first == partial.children.end()) return nullptr;
  MarkupNode control{first->name, first->attributes, {}};
  m_root = std::make_unique<MarkupNode>(MarkupNode{partial.name, {}, {std::move(control)}});
  CControlUI* built = Create(pCallback, pManager, pParent);
  auto* container = built ? static_cast<IContainerUI*>(built->GetInterface("IContainer")) : nullptr;
  if (container == nullptr) return built;
  auto* box = new CVerticalLayoutUI;
  box->SetAttribute("inset", "24,24,24,24");
  box->Add(new CControlUI);
  auto* title = new CLabelUI;
  title->SetAttribute("height", "32");
  title->SetAttribute("align", "center");
  title->SetAttribute("textcolor", "#FFFFD27A");
  title->SetResourceText(true);
  title->SetText("layout_damaged_text");
  box->Add(title);
  auto* detail = new CLabelUI;
  detail->SetName("layout_error_detail");
  detail->SetAttribute("height", "32");
  detail->SetAttribute("align", "center");
  detail->SetAttribute("textcolor", "#FF9AA0A6");
  detail->SetText(where);
  box->Add(detail);
  box->Add(new CControlUI);
  if (!container->Add(box)) delete box;
  return built;
}

CControlUI* CDialogBuilder::Include(const MarkupNode& node, CControlUI* pParent,
                                    CPaintManagerUI* pManager) {
  const auto source = node.Attribute("source");
  if (!source) return nullptr;
  std::string name = CResourceManager::GetInstance()->GetXmlPath(*source);
  if (name.empty()) name = std::string(*source);
  const std::string resolved =
      LooksLikeMarkup(*source) ? std::string() : ResourceFile(name).lexically_normal().string();
  const auto& stack = IncludeStack();
  if (!resolved.empty() && std::find(stack.begin(), stack.end(), resolved) != stack.end()) {
    Trace("include of a layout that is being built:", resolved);
    return nullptr;
  }
  if (static_cast<int>(stack.size()) >= kMaxIncludeDepth) {
    Trace("includes nested too deep at", *source);
    return nullptr;
  }
  const int count = std::clamp(ParseInt(node.Attribute("count").value_or("1")), 0, 1000);
  CControlUI* first = nullptr;
  for (int i = 0; i < count; ++i) {
    CDialogBuilder builder;
    CControlUI* built = builder.Create(*source, {}, m_pCallback, pManager, pParent);
    if (first == nullptr) first = built;
  }
  return first;
}

CControlUI* CDialogBuilder::Parse(const MarkupNode& node, CControlUI* pParent,
                                  CPaintManagerUI* pManager, bool bAddFirst) {
  IContainerUI* container = nullptr;
  if (pParent != nullptr) {
    container = static_cast<IContainerUI*>(pParent->GetInterface("IContainer"));
    if (container == nullptr) {
      Trace("children of a control that holds none, skipped under", pParent->GetClass());
      return nullptr;
    }
  }
  CControlUI* first = nullptr;
  for (const MarkupNode& child : node.children) {
    const std::string& tag = child.name;
    if (IsResourceTag(tag)) continue;
    if (EqualsAsciiNoCase(tag, "Include")) {
      CControlUI* included = Include(child, pParent, pManager);
      if (first == nullptr)
        first = included;
      else if (pParent == nullptr)
        delete included;  // nowhere to put it
      continue;
    }
    CControlUI* control = CreateBuiltinControl(tag);
    if (control == nullptr)
      control = CControlFactory::GetInstance()->CreateControl("C" + tag + "UI");
    if (control == nullptr && m_pCallback != nullptr) control = m_pCallback->CreateControl(tag);
    if (control == nullptr) {
      Trace("unknown tag skipped with its children:", tag);
      continue;
    }
    if (!child.children.empty()) Parse(child, control, pManager, true);
    if (pParent != nullptr && bAddFirst && !container->Add(control)) {
      delete control;
      continue;
    }
    if (pManager != nullptr) {
      const std::string defaults = pManager->GetDefaultAttributeList(tag);
      if (!defaults.empty()) control->ApplyAttributeList(defaults);
    }
    for (const auto& [name, value] : child.attributes) control->SetAttribute(name, value);
    // A parent given by the caller may be live: the control joins it complete.
    if (pParent != nullptr && !bAddFirst && !container->Add(control)) {
      delete control;
      continue;
    }
    if (first == nullptr) first = control;
  }
  return first;
}

}  // namespace DuiLib

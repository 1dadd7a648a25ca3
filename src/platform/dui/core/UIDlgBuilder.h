#pragma once
// CDialogBuilder builds controls from layout XML; CControlFactory holds the program's own control
// classes by name.
//
// A layout's root element is a wrapper: its Font, Image and Default children go to the manager,
// the attributes of a Window root to the window. Each other element becomes a control: the
// library's own tag, else a registered class ("CFooUI" for the tag "Foo"), else the callback's
// CreateControl; an unknown tag is skipped with everything under it. Per element: create, build
// the children, add to the parent, apply the tag's Default list, then the element's attributes in
// document order. <Include source="..." count="n"/> builds another layout in place.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dui/core/UIControl.h"

namespace DuiLib {

struct MarkupNode;

using CreateClass = std::function<CControlUI*()>;

class CControlFactory {
 public:
  static CControlFactory* GetInstance();
  // A new control of a registered class ("CFooUI", compared without regard to case), or null.
  CControlUI* CreateControl(std::string_view strClassName) const;
  // The first registration of a name wins.
  void RegistControl(std::string_view strClassName, CreateClass pFunc);

 private:
  std::map<std::string, CreateClass, std::less<>> m_mapControl;  // keys lower-case
};

#define DECLARE_DUICONTROL(class_name) \
 public:                               \
  static ::DuiLib::CControlUI* CreateControl();
#define IMPLEMENT_DUICONTROL(class_name)              \
  ::DuiLib::CControlUI* class_name::CreateControl() { \
    return new class_name;                            \
  }
#define REGIST_DUICONTROL(class_name) \
  ::DuiLib::CControlFactory::GetInstance()->RegistControl(#class_name, &class_name::CreateControl)

class CDialogBuilder {
 public:
  CDialogBuilder();
  ~CDialogBuilder();
  CDialogBuilder(const CDialogBuilder&) = delete;
  CDialogBuilder& operator=(const CDialogBuilder&) = delete;

  // xml is XML text, an id of the resource index, or a file under the resource path. Returns the
  // first control built (the others are added to pParent when given), or null.
  CControlUI* Create(std::string_view xml, std::string_view type = {},
                     IDialogBuilderCallback* pCallback = nullptr,
                     CPaintManagerUI* pManager = nullptr, CControlUI* pParent = nullptr);
  // Builds again from the layout loaded last.
  CControlUI* Create(IDialogBuilderCallback* pCallback = nullptr,
                     CPaintManagerUI* pManager = nullptr, CControlUI* pParent = nullptr);
  bool IsValid() const { return m_root != nullptr; }
  // When a layout file is damaged, build its first control anyway, empty but for a short error
  // (its text id "layout_damaged_text", then the file and line), instead of nothing.
  void SetShowErrorInPlace(bool show) { m_bErrorInPlace = show; }
  const std::string& GetLastErrorMessage() const { return m_sError; }

  // The library's own control for a tag (compared without regard to case), or null.
  static CControlUI* CreateBuiltinControl(std::string_view tag);

 private:
  CControlUI* Parse(const MarkupNode& node, CControlUI* pParent, CPaintManagerUI* pManager,
                    bool bAddFirst);
  void ApplyResources(const MarkupNode& root, CPaintManagerUI* pManager);
  CControlUI* Include(const MarkupNode& node, CControlUI* pParent, CPaintManagerUI* pManager);
  CControlUI* CreateWithError(const MarkupNode& partial, const std::string& where,
                              IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager,
                              CControlUI* pParent);

  std::unique_ptr<MarkupNode> m_root;
  std::string m_sSource;  // resolved file, for the include check
  std::string m_sError;
  IDialogBuilderCallback* m_pCallback = nullptr;
  bool m_bErrorInPlace = false;
};

}  // namespace DuiLib

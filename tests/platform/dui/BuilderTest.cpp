// The layout builder: tags, the control factory, the callback, attributes, defaults, includes,
// the resource index and bad input.
#include <gtest/gtest.h>

#include "DuiTest.h"

using namespace DuiLib;
using duitest::ResourceFolder;

namespace {

// A container that records, for each attribute it gets, whether it already had a parent and how
// many children: the builder's order per element.
class ProbeUI : public CVerticalLayoutUI {
 public:
  std::vector<std::string> seen;
  std::string_view GetClass() const override { return "ProbeUI"; }
  void SetAttribute(std::string_view name, std::string_view value) override {
    seen.push_back(std::string(name) + "=" + std::string(value) +
                   (GetParent() ? " parent" : " orphan") + " children " +
                   std::to_string(GetCount()));
    CVerticalLayoutUI::SetAttribute(name, value);
  }
};

class OtherUI : public CControlUI {
 public:
  std::string_view GetClass() const override { return "OtherUI"; }
};

class Callback : public IDialogBuilderCallback {
 public:
  std::vector<std::string> asked;
  CControlUI* CreateControl(std::string_view tag) override {
    asked.emplace_back(tag);
    if (EqualsNoCase(tag, "Gadget")) return new OtherUI;
    return nullptr;
  }
};

CControlUI* Build(const std::string& xml, CPaintManagerUI* pm = nullptr,
                  IDialogBuilderCallback* callback = nullptr) {
  CDialogBuilder builder;
  return builder.Create(xml, {}, callback, pm);
}

}  // namespace

TEST(Builder, TagsResolveBuiltInThenRegisteredThenCallback) {
  static bool registered = [] {
    CControlFactory::GetInstance()->RegistControl("CProbeUI", [] { return new ProbeUI; });
    CControlFactory::GetInstance()->RegistControl("CPROBEUI",
                                                  [] { return new OtherUI; });  // first wins
    CControlFactory::GetInstance()->RegistControl("CLabelUI",
                                                  [] { return new OtherUI; });  // built-in wins
    return true;
  }();
  ASSERT_TRUE(registered);
  Callback callback;
  CPaintManagerUI pm;
  std::unique_ptr<CControlUI> root(Build(R"(<Window><VerticalLayout>
      <probe name="p"/><LABEL name="l"/><Gadget name="g"/><Nonsense name="n"><Label name="lost"/></Nonsense>
      <Label name="after"/></VerticalLayout></Window>)",
                                         &pm, &callback));
  ASSERT_NE(root, nullptr);
  EXPECT_NE(dynamic_cast<ProbeUI*>(pm.FindSubControlByName(root.get(), "p")), nullptr);
  EXPECT_EQ(pm.FindSubControlByName(root.get(), "l")->GetClass(), "LabelUI");
  EXPECT_EQ(pm.FindSubControlByName(root.get(), "g")->GetClass(), "OtherUI");
  // An unknown tag is skipped with everything under it; the build goes on after it.
  EXPECT_EQ(pm.FindSubControlByName(root.get(), "n"), nullptr);
  EXPECT_EQ(pm.FindSubControlByName(root.get(), "lost"), nullptr);
  EXPECT_NE(pm.FindSubControlByName(root.get(), "after"), nullptr);
  EXPECT_EQ(callback.asked, (std::vector<std::string>{"Gadget", "Nonsense"}));
}

TEST(Builder, ElementOrderIsCreateChildrenAddDefaultsThenOwnAttributes) {
  CControlFactory::GetInstance()->RegistControl("CProbeUI", [] { return new ProbeUI; });
  CPaintManagerUI pm;
  pm.AddDefaultAttributeList("PROBE", R"(userdata="default" name="fromdefault")");
  std::unique_ptr<CControlUI> root(Build(R"(<Window><VerticalLayout>
      <Probe name="own" tooltip="t"><Control/><Control/></Probe></VerticalLayout></Window>)",
                                         &pm));
  auto* probe = dynamic_cast<ProbeUI*>(pm.FindSubControlByName(root.get(), "own"));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->seen,
            (std::vector<std::string>{
                "userdata=default parent children 2", "name=fromdefault parent children 2",
                "name=own parent children 2", "tooltip=t parent children 2"}));
  EXPECT_EQ(probe->GetUserData(), "default");
}

TEST(Builder, AttributeValues) {
  std::unique_ptr<CControlUI> root(Build(R"(<Window><VerticalLayout>
      <Control name="a" BkColor="#FF112233" bordercolor="0xFF445566" focusbordercolor="FF778899" visible="True"/>
      <Control name="b" bkcolor="#112233" enabled="true" mouse="false"/>
      <Control name="c" bkcolor="FF102030" width="12px"/>
      <Control name="d" bkcolor="not-a-colour" sparkle="yes"/>
    </VerticalLayout></Window>)"));
  ASSERT_NE(root, nullptr);
  CPaintManagerUI pm;
  CControlUI* a = pm.FindSubControlByName(root.get(), "a");
  CControlUI* b = pm.FindSubControlByName(root.get(), "b");
  CControlUI* c = pm.FindSubControlByName(root.get(), "c");
  CControlUI* d = pm.FindSubControlByName(root.get(), "d");
  EXPECT_EQ(a->GetBkColor(), 0xFF112233u);  // attribute names without regard to case
  EXPECT_EQ(a->GetBorderColor(), 0xFF445566u);
  EXPECT_EQ(a->GetFocusBorderColor(), 0xFF778899u);
  EXPECT_FALSE(a->IsVisible());             // only "true" is true
  EXPECT_EQ(b->GetBkColor(), 0x00112233u);  // six digits: alpha 0, nothing painted
  EXPECT_FALSE(b->IsMouseEnabled());
  EXPECT_EQ(c->GetFixedWidth(), 12);
  EXPECT_EQ(d->GetBkColor(), 0u);                      // not hex: ignored
  EXPECT_EQ(d->GetCustomAttribute("sparkle"), "yes");  // unknown names are kept
}

TEST(Builder, ManagerResourcesFromTheRootWrapper) {
  CPaintManagerUI pm;
  std::unique_ptr<CControlUI> root(Build(R"(<Window size="300,200" caption="0,0,0,40">
      <Font id="3" name="Sans" size="30" bold="true"/>
      <Font id="4" name="Sans" size="11" default="true"/>
      <Default name="Button" value="textcolor=&quot;#FF00FF00&quot; height=&quot;32&quot;"/>
      <HorizontalLayout><Button name="b" height="20"/></HorizontalLayout></Window>)",
                                         &pm));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(pm.GetFontInfo(3)->iSize, 30);
  EXPECT_TRUE(pm.GetFontInfo(3)->bBold);
  EXPECT_EQ(pm.GetDefaultFontInfo()->iSize, 11);
  auto* button = static_cast<CButtonUI*>(pm.FindSubControlByName(root.get(), "b"));
  EXPECT_EQ(button->GetTextColor(), 0xFF00FF00u);  // from the default list
  EXPECT_EQ(button->GetFixedHeight(), 20);         // own attributes after the defaults
  // Window attributes need a window.
  EXPECT_EQ(pm.GetCaptionRect(), RECT{});
  EXPECT_EQ(pm.GetInitSize(), SIZE{});
}

TEST(Builder, ResourceIndexIncludesAndFirstDefinitionWins) {
  ResourceFolder folder;
  folder.Write("res.xml", R"(<Res><Group><Xml id="PAGE" path="layouts/page.xml"/></Group>
      <Xml id="PAGE" path="layouts/other.xml"/><Image id="logo" path="img/logo.png"/></Res>)");
  folder.Write("layouts/page.xml", R"(<Window><HorizontalLayout name="page">
      <Include source="layouts/row.xml" count="2"/></HorizontalLayout></Window>)");
  folder.Write("layouts/row.xml", R"(<Window><Label name="row"/></Window>)");
  ASSERT_TRUE(CResourceManager::GetInstance()->LoadResource("res.xml"));
  EXPECT_EQ(CResourceManager::GetInstance()->GetXmlPath("PAGE"), "layouts/page.xml");
  EXPECT_EQ(CResourceManager::GetInstance()->GetImagePath("logo"), "img/logo.png");
  CPaintManagerUI pm;
  std::unique_ptr<CControlUI> page(Build("PAGE", &pm));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetName(), "page");
  EXPECT_EQ(static_cast<CContainerUI*>(page.get())->GetCount(), 2);
}

TEST(Builder, BadInputBuildsWhatItCanAndNeverLoops) {
  ResourceFolder folder;
  folder.Write("self.xml", R"(<Window><VerticalLayout name="outer"><Label name="before"/>
      <Include source="self.xml"/><Label name="after"/></VerticalLayout></Window>)");
  folder.Write(
      "a.xml",
      R"(<Window><VerticalLayout name="a"><Include source="b.xml"/></VerticalLayout></Window>)");
  folder.Write(
      "b.xml",
      R"(<Window><VerticalLayout name="b"><Include source="a.xml"/></VerticalLayout></Window>)");
  struct Case {
    const char* layout;
    bool builds;
  };
  const Case cases[] = {
      {"<Window><VerticalLayout><Label></VerticalLayout></Window>", false},  // not well-formed
      {"<Window><VerticalLayout/><Window>", false},                          // unclosed root
      {"", false},
      {"missing.xml", false},
      {"<Window><Mystery/><Label name=\"x\"/></Window>", true},
      {"<Window><Label name=\"x\" wobble=\"1\" bkimage=\"nothere.png\"/></Window>", true},
      {"<Window><Label name=\"x\" bkimage=\"file='a.png' dest=0,0\"/></Window>", true},
      {"<Window><Label name=\"x\" bkcolor=\"#GG0000\"/></Window>", true},
      {"<Window><Label name=\"x\"><Label name=\"inner\"/></Label></Window>", true},
      {"self.xml", true},
      {"a.xml", true},
  };
  for (const Case& c : cases) {
    CPaintManagerUI pm;
    pm.SetInitSize(100, 100);
    CControlUI* root = Build(c.layout, &pm);
    EXPECT_EQ(root != nullptr, c.builds) << c.layout;
    if (root == nullptr) continue;
    pm.AttachDialog(root);
    // Painting what was built must not fail either.
    const QImage image = RenderToImage(&pm, SIZE{100, 100});
    EXPECT_EQ(image.width(), 100) << c.layout;
  }
  CPaintManagerUI pm;
  std::unique_ptr<CControlUI> self(Build("self.xml", &pm));
  ASSERT_NE(self, nullptr);
  EXPECT_NE(pm.FindSubControlByName(self.get(), "before"), nullptr);
  EXPECT_NE(pm.FindSubControlByName(self.get(), "after"), nullptr);
  EXPECT_EQ(static_cast<CContainerUI*>(self.get())->GetCount(), 2);
}

TEST(Builder, IncludeAddsToTheParentAndReturnsTheFirstControl) {
  ResourceFolder folder;
  folder.Write("item.xml", R"(<Window><Label name="item" text="x"/></Window>)");
  CPaintManagerUI pm;
  CVerticalLayoutUI parent;
  CDialogBuilder builder;
  CControlUI* first = builder.Create("item.xml", {}, nullptr, &pm, &parent);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(parent.GetItemAt(0), first);
  // The builder keeps the layout and builds it again.
  CControlUI* second = builder.Create(nullptr, &pm, &parent);
  EXPECT_EQ(parent.GetCount(), 2);
  EXPECT_NE(second, first);
}

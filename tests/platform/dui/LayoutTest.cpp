// Layout rules of the vertical, horizontal, tab and plain containers, on real controls built
// from layout text.
#include <gtest/gtest.h>

#include <memory>

#include "platform/dui/UIlib.h"

using namespace DuiLib;

namespace {

// A windowless manager with the layout attached and laid out in a client of the given size.
struct Laid {
  CPaintManagerUI pm;
  explicit Laid(const std::string& xml, int cx = 200, int cy = 300) {
    pm.SetInitSize(cx, cy);
    CDialogBuilder builder;
    CControlUI* root = builder.Create(xml, {}, nullptr, &pm);
    EXPECT_NE(root, nullptr);
    pm.AttachDialog(root);
    pm.UpdateLayout();
  }
  RECT Pos(const char* name) {
    CControlUI* control = pm.FindControl(name);
    EXPECT_NE(control, nullptr) << name;
    return control != nullptr ? control->GetPos() : RECT{};
  }
};

void ExpectRect(const RECT& actual, const RECT& expected, const char* what) {
  EXPECT_EQ(actual.left, expected.left) << what;
  EXPECT_EQ(actual.top, expected.top) << what;
  EXPECT_EQ(actual.right, expected.right) << what;
  EXPECT_EQ(actual.bottom, expected.bottom) << what;
}

}  // namespace

TEST(Layout, VerticalFixedFlexiblePaddingInsetAndChildPadding) {
  Laid laid(R"(<Window><VerticalLayout name="root" inset="10,5,10,5" childpadding="4">
      <Control name="fixed" height="40" padding="0,2,0,3"/>
      <Control name="flexA"/>
      <Control name="flexB"/>
      <Control name="narrow" height="20" width="50"/>
    </VerticalLayout></Window>)");
  // Content 180 x 290; fixed total 40 + 2 + 3 + 20 + 3 * 4 = 77; the flexible two share 213: the
  // first gets 106, the last the remainder 107.
  ExpectRect(laid.Pos("fixed"), RECT{10, 7, 190, 47}, "fixed");
  ExpectRect(laid.Pos("flexA"), RECT{10, 54, 190, 160}, "flexA");
  ExpectRect(laid.Pos("flexB"), RECT{10, 164, 190, 271}, "flexB");
  ExpectRect(laid.Pos("narrow"), RECT{10, 275, 60, 295}, "narrow");
}

TEST(Layout, HorizontalIsVerticalWithAxesSwapped) {
  Laid laid(R"(<Window><HorizontalLayout inset="4,4,4,4" childpadding="2">
      <Control name="a" width="30" padding="1,0,1,0"/>
      <Control name="b"/>
      <Control name="c" width="20" height="10"/>
    </HorizontalLayout></Window>)",
            100, 50);
  // Content 92 x 42: fixed 30 + 2 + 20 + 2 * 2 = 56; b takes 36.
  ExpectRect(laid.Pos("a"), RECT{5, 4, 35, 46}, "a");
  ExpectRect(laid.Pos("b"), RECT{38, 4, 74, 46}, "b");
  ExpectRect(laid.Pos("c"), RECT{76, 4, 96, 14}, "c");
}

TEST(Layout, LimitsApplyAfterSharingAndAreNotRedistributed) {
  Laid laid(R"(<Window><VerticalLayout>
      <Control name="capped" maxheight="50"/>
      <Control name="rest"/>
      <Control name="floor" minheight="80" height="10"/>
    </VerticalLayout></Window>)",
            100, 300);
  // floor is fixed 10 raised to 80; 220 is shared: capped gets 110 cut to 50, rest keeps 110.
  ExpectRect(laid.Pos("capped"), RECT{0, 0, 100, 50}, "capped");
  ExpectRect(laid.Pos("rest"), RECT{0, 50, 100, 160}, "rest");
  ExpectRect(laid.Pos("floor"), RECT{0, 160, 100, 240}, "floor");
}

TEST(Layout, LabelsAndCombosWithoutHeightAreOneLineTallNotFlexible) {
  Laid laid(R"(<Window><VerticalLayout>
      <Label name="label" text="x"/>
      <Combo name="combo"/>
      <Control name="rest"/>
    </VerticalLayout></Window>)",
            100, 300);
  const int line = laid.pm.GetDefaultFontInfo()->Height();
  const RECT label = laid.Pos("label");
  const RECT combo = laid.Pos("combo");
  EXPECT_EQ(RectHeight(label), line + 4);
  EXPECT_EQ(RectHeight(combo), line + 12);
  ExpectRect(laid.Pos("rest"), RECT{0, combo.bottom, 100, 300}, "rest");
}

TEST(Layout, ChildrenAreNeverShrunkOverflowIsClipped) {
  Laid laid(R"(<Window><VerticalLayout>
      <Control name="a" height="100"/><Control name="b" height="100"/><Control name="c" height="100"/>
      <Control name="flex"/>
    </VerticalLayout></Window>)",
            50, 200);
  ExpectRect(laid.Pos("c"), RECT{0, 200, 50, 300}, "c");
  EXPECT_EQ(RectHeight(laid.Pos("flex")), 0);
}

TEST(Layout, FloatIgnoresInsetAndPosSetsSizeWithoutFloat) {
  Laid laid(R"(<Window><VerticalLayout inset="20,20,20,20">
      <Control name="sized" pos="3,4,73,34"/>
      <Control name="float" float="true" pos="5,6,35,26"/>
    </VerticalLayout></Window>)",
            200, 200);
  // Without float, pos only fixes the size; the flow places it inside the inset.
  ExpectRect(laid.Pos("sized"), RECT{20, 20, 90, 50}, "sized");
  // A float child sits at pos from the container's own top-left, inset or not.
  ExpectRect(laid.Pos("float"), RECT{5, 6, 35, 26}, "float");
}

TEST(Layout, CrossAxisTakesFixedSizeOrFillsAndFollowsChildAlign) {
  Laid laid(R"(<Window><VerticalLayout childalign="center">
      <Control name="centred" width="40" height="10"/>
      <Control name="fill" height="10" padding="5,0,7,0"/>
    </VerticalLayout></Window>)",
            100, 100);
  ExpectRect(laid.Pos("centred"), RECT{30, 0, 70, 10}, "centred");
  ExpectRect(laid.Pos("fill"), RECT{5, 10, 93, 20}, "fill");
}

TEST(Layout, TabLayoutShowsAndLaysOutOnlyTheCurrentPage) {
  Laid laid(R"(<Window><TabLayout name="tabs" inset="2,2,2,2">
      <Control name="hidden0" visible="false"/>
      <Control name="page1"/>
      <Control name="page2"/>
    </TabLayout></Window>)",
            100, 100);
  auto* tabs = static_cast<CTabLayoutUI*>(laid.pm.FindControl("tabs"));
  // Children are added before their attributes, so the first child is current even though its
  // own visible="false" hides it afterwards; the others were hidden when added.
  EXPECT_EQ(tabs->GetCurSel(), 0);
  EXPECT_FALSE(laid.pm.FindControl("page1")->IsVisible());
  EXPECT_TRUE(IsRectEmpty(laid.Pos("page1")));
  ASSERT_TRUE(tabs->SelectItem(2));
  laid.pm.UpdateLayout();
  ExpectRect(laid.Pos("page2"), RECT{2, 2, 98, 98}, "page2");
  EXPECT_FALSE(laid.pm.FindControl("page1")->IsVisible());
}

TEST(Layout, ScrollBarAppearsWhenContentOverflowsAndScrollMovesChildren) {
  Laid laid(R"(<Window><VerticalLayout name="list" vscrollbar="true">
      <Control name="a" height="80"/><Control name="b" height="80"/>
    </VerticalLayout></Window>)",
            100, 100);
  auto* list = static_cast<CContainerUI*>(laid.pm.FindControl("list"));
  ASSERT_NE(list->GetVerticalScrollBar(), nullptr);
  EXPECT_TRUE(list->GetVerticalScrollBar()->IsVisible());
  EXPECT_EQ(list->GetScrollRange().cy, 60);
  const int width = RectWidth(laid.Pos("a"));
  EXPECT_EQ(width, 100 - list->GetVerticalScrollBar()->GetThickness());
  list->SetScrollPos(SIZE{0, 25});
  EXPECT_EQ(laid.Pos("b").top, 80 - 25);
  list->SetScrollPos(SIZE{0, 1000});
  EXPECT_EQ(list->GetScrollPos().cy, 60);
}

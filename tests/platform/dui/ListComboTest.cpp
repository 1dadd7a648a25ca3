// Combos and lists: selection with and without notification, removal of the selected item,
// index shifts, the combo popup with its keys, list items, and the colour palette.
#include <QApplication>
#include <QLineEdit>

#include "DuiTest.h"

using namespace duitest;
using Log = std::vector<std::string>;

namespace {

const char* kCombo = R"(<Window><VerticalLayout>
    <Combo name="combo" height="24" width="120">
      <ListLabelElement name="a" text="Alpha"/>
      <ListLabelElement name="b" text="Beta"/>
      <ListLabelElement name="c" text="Gamma" visible="false"/>
      <ListLabelElement name="d" text="Delta" enabled="false"/>
      <Control name="plain"/>
      <ListLabelElement name="e" text="Epsilon"/>
    </Combo>
    <List name="list" height="150">
      <ListLabelElement name="la" text="One" height="30"/>
      <ListLabelElement name="lb" text="Two" height="30"/>
      <ListLabelElement name="lc" text="Three" height="30" visible="false"/>
      <ListLabelElement name="ld" text="Four" height="30" enabled="false"/>
      <Control name="lplain" height="10"/>
      <ListLabelElement name="le" text="Five" height="30"/>
    </List>
    <Label name="label" height="20"/>
  </VerticalLayout></Window>)";

struct SelectCase {
  int index;
  bool trigger;
  bool result;
  int selection;  // after the call
  Log notes;
};

// Runs SelectItem cases in order on a list or combo, checking result, selection and notes.
template <typename Owner>
void RunSelectCases(TestWindow& window, Owner* owner, const std::vector<SelectCase>& cases) {
  for (const SelectCase& c : cases) {
    window.Clear();
    EXPECT_EQ(owner->SelectItem(c.index, false, c.trigger), c.result) << "index " << c.index;
    EXPECT_EQ(owner->GetCurSel(), c.selection) << "index " << c.index;
    Log selects;
    for (const Note& note : window.notes)
      if (note.type == "itemselect")
        selects.push_back(std::to_string(note.wParam) + "," + std::to_string(note.lParam));
    EXPECT_EQ(selects, c.notes) << "index " << c.index;
  }
}

}  // namespace

TEST(ListCombo, SelectItemRules) {
  auto window = Open(kCombo, 300, 300);
  auto* combo = window->Find<CComboUI>("combo");
  auto* list = window->Find<CListUI>("list");
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_EQ(list->GetCurSel(), -1);
  // index, trigger, result, selection after, itemselect (new,old) sent
  RunSelectCases(*window, combo,
                 {{1, true, true, 1, {"1,-1"}},
                  {1, true, true, 1, {}},    // already selected
                  {2, true, false, -1, {}},  // hidden: fails and leaves nothing selected, silently
                  {0, false, true, 0, {}},   // without notification
                  {3, true, false, -1, {}},  // disabled
                  {5, true, true, 5, {"5,-1"}},
                  {4, true, false, -1, {}},       // not an item
                  {99, true, true, 5, {"5,-1"}},  // a combo clamps to the last item
                  {-1, true, false, -1, {}}});
  EXPECT_EQ(combo->GetText(), "");
  combo->SelectItem(1);
  EXPECT_EQ(combo->GetText(), "Beta");
  RunSelectCases(*window, list,
                 {{1, true, true, 1, {"1,-1"}},
                  {0, true, true, 0, {"0,1"}},
                  {2, true, false, -1, {}},
                  {0, false, true, 0, {}},
                  {99, true, false, -1, {}},  // a list does not clamp
                  {5, true, true, 5, {"5,-1"}}});
  EXPECT_TRUE(
      static_cast<IListItemUI*>(list->GetItemAt(5)->GetInterface("ListItem"))->IsSelected());
  EXPECT_FALSE(
      static_cast<IListItemUI*>(list->GetItemAt(0)->GetInterface("ListItem"))->IsSelected());
}

TEST(ListCombo, RemovingTheSelectedItemSelectsANeighbourAndTells) {
  const char* layout = R"(<Window><VerticalLayout>
      <Combo name="owner" height="24">
        <ListLabelElement text="0"/><ListLabelElement text="1"/><ListLabelElement text="2"/>
        <ListLabelElement text="3"/><ListLabelElement text="4" visible="false"/>
      </Combo>
      <List name="list" height="100">
        <ListLabelElement text="0"/><ListLabelElement text="1"/><ListLabelElement text="2"/>
        <ListLabelElement text="3"/><ListLabelElement text="4" visible="false"/>
      </List></VerticalLayout></Window>)";
  for (const char* name : {"owner", "list"}) {
    auto window = Open(layout, 300, 300);
    CControlUI* control = window->Find(name);
    auto* owner = static_cast<IListOwnerUI*>(control->GetInterface("IListOwner"));
    auto* items = static_cast<IContainerUI*>(control->GetInterface("IContainer"));
    const auto selects = [&] {
      Log out;
      for (const Note& note : window->notes)
        if (note.type == "itemselect")
          out.push_back(std::to_string(note.wParam) + "," + std::to_string(note.lParam));
      return out;
    };
    owner->SelectItem(1, false, false);
    window->Clear();
    ASSERT_TRUE(items->RemoveAt(1));  // the next item moves into place and is selected
    EXPECT_EQ(owner->GetCurSel(), 1) << name;
    EXPECT_EQ(items->GetItemAt(1)->GetText(), "2") << name;
    EXPECT_EQ(selects(), (Log{"1,-1"})) << name;

    window->Clear();
    items->RemoveAt(0);  // before the selection: it moves down, silently
    EXPECT_EQ(owner->GetCurSel(), 0) << name;
    CControlUI* fresh = new CListLabelElementUI;
    items->AddAt(fresh, 0);  // at the selection: it moves up, silently
    EXPECT_EQ(owner->GetCurSel(), 1) << name;
    EXPECT_EQ(selects(), Log{}) << name;

    owner->SelectItem(2, false, false);  // "3", the last visible one
    window->Clear();
    items->RemoveAt(2);  // the hidden item now there cannot be selected: search backwards
    EXPECT_EQ(owner->GetCurSel(), 1) << name;
    EXPECT_EQ(selects(), (Log{"1,-1"})) << name;

    window->Clear();
    items->RemoveAt(1);
    items->RemoveAt(0);  // selected "fresh" goes; only the hidden item is left
    EXPECT_EQ(items->GetCount(), 1) << name;
    EXPECT_EQ(owner->GetCurSel(), -1) << name;
    EXPECT_EQ(selects(), (Log{"0,-1"})) << name;

    owner->SelectItem(0);
    items->RemoveAll();
    EXPECT_EQ(owner->GetCurSel(), -1) << name;
  }
}

TEST(ListCombo, ComboPopupKeysAndClicks) {
  auto window = Open(kCombo, 300, 300);
  auto* combo = window->Find<CComboUI>("combo");
  combo->SelectItem(0, false, false);
  window->Clear();
  Click(*window, combo);
  ASSERT_TRUE(combo->IsDropped());
  EXPECT_EQ(window->Log(),
            (Log{"predropdown:combo", "dropdown:combo"}));  // the first tab stop: focused already
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
  Settle();

  window->Clear();
  Key(popup, Qt::Key_Down);  // Beta
  Key(popup, Qt::Key_Down);  // skips the hidden and the disabled ones: Epsilon
  EXPECT_EQ(combo->GetCurSel(), 5);
  Key(popup, Qt::Key_Escape);  // back to where it was, then closed
  EXPECT_EQ(combo->GetCurSel(), 0);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !combo->IsDropped(); }));
  Log selects;
  for (const Note& note : window->notes)
    if (note.type == "itemselect")
      selects.push_back(std::to_string(note.wParam) + "," + std::to_string(note.lParam));
  EXPECT_EQ(selects, (Log{"1,0", "5,1", "0,5"}));

  // Open with F4, pick Beta with the mouse: the item's itemclick stays in the popup, the
  // combo's itemselect reaches the window, and the popup closes.
  Key(window->host(), Qt::Key_F4);
  ASSERT_TRUE(combo->IsDropped());
  popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
  Settle();
  CControlUI* beta = window->pm().FindSubControlByName(combo, "b");
  ASSERT_EQ(beta->GetManager() != &window->pm(), true);  // laid out in the popup now
  window->Clear();
  QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, Center(beta));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !combo->IsDropped(); }));
  EXPECT_EQ(window->Log(), (Log{"itemselect:combo"}));
  EXPECT_EQ(combo->GetText(), "Beta");
  EXPECT_EQ(beta->GetManager(), &window->pm());  // back home
  EXPECT_EQ(window->pm().FindControl("b"), beta);
}

TEST(ListCombo, ClicksInsideThePopupReachTheComboWindowWithTheirSender) {
  auto window = Open(R"(<Window><VerticalLayout>
      <Combo name="combo" height="24" width="160">
        <ListContainerElement name="row" height="30"><Label text="Macro"/><Button name="row_delete" width="30"/>
        </ListContainerElement>
      </Combo><Control/></VerticalLayout></Window>)",
                     300, 300);
  auto* combo = window->Find<CComboUI>("combo");
  ASSERT_TRUE(combo->Activate());
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
  Settle();
  window->Clear();
  CControlUI* button = window->pm().FindSubControlByName(combo, "row_delete");
  QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, Center(button));
  Log clicks;
  for (const std::string& entry : window->Log())
    if (entry.rfind("click:", 0) == 0) clicks.push_back(entry);
  EXPECT_EQ(clicks, (Log{"click:row_delete"}));
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !combo->IsDropped(); }));
}

TEST(ListCombo, ListItemsClickActivateAndKeys) {
  auto window = Open(R"(<Window><VerticalLayout>
      <List name="list" height="200" itemselectedbkcolor="#FF22C7E8">
        <ListLabelElement name="one" text="One" height="30"/>
        <ListContainerElement name="two" height="30"><Label name="inner" text="Two"/></ListContainerElement>
        <ListTextElement name="three" text="Three" text1="col 1" height="30"/>
      </List></VerticalLayout></Window>)",
                     300, 300);
  auto* list = window->Find<CListUI>("list");
  window->Clear();
  Click(*window, window->Find("one"));
  EXPECT_EQ(window->Log(),
            (Log{"killfocus:list", "setfocus:one", "itemselect:list", "itemclick:one"}));
  window->Clear();
  Click(*window, window->Find("inner"));  // a passive child: the press selects its element
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_EQ(window->Log(),
            (Log{"killfocus:one", "setfocus:inner", "itemselect:list", "itemclick:two"}));
  window->Clear();
  DoubleClick(*window, window->Find("one"));
  Log activates;
  for (const std::string& entry : window->Log())
    if (entry.rfind("itemactivate", 0) == 0) activates.push_back(entry);
  EXPECT_EQ(activates, (Log{"itemactivate:one"}));
  list->SetFocus();
  window->Clear();
  Key(window->host(), Qt::Key_Down);
  Key(window->host(), Qt::Key_Down);
  EXPECT_EQ(list->GetCurSel(), 2);
  auto* three = window->Find<CListTextElementUI>("three");
  EXPECT_EQ(three->GetText(0), "Three");
  EXPECT_EQ(three->GetText(1), "col 1");
  EXPECT_EQ(three->GetText(2), "");
  // The selected item paints in the selection colour.
  const QImage shot = window->host()->grab().toImage();
  EXPECT_EQ(shot.pixel(Center(three).x(), three->GetPos().top + 2), 0xFF22C7E8u);
}

TEST(ListCombo, ItemsHiddenWhileSelectedLoseTheSelectionSilently) {
  auto window = Open(kCombo, 300, 300);
  auto* combo = window->Find<CComboUI>("combo");
  combo->SelectItem(1);
  window->Clear();
  window->Find("b")->SetVisible(false);
  EXPECT_EQ(combo->GetCurSel(), -1);
  for (const Note& note : window->notes) EXPECT_NE(note.type, "itemselect");
}

// Label items and container items share their selection and activation rules.
TEST(ListCombo, LabelAndContainerItemsSelectActivateAndHideAlike) {
  for (const char* tag : {"ListLabelElement", "ListContainerElement"}) {
    SCOPED_TRACE(tag);
    const std::string xml = std::string(R"(<Window><VerticalLayout><List name="list" height="200">
        <)") + tag + R"( name="one" height="30"/>
        <)" + tag + R"( name="two" height="30"/>
      </List></VerticalLayout></Window>)";
    auto window = Open(xml, 300, 300);
    auto* list = window->Find<CListUI>("list");
    auto* two = window->Find("two");
    auto* item = static_cast<IListItemUI*>(two->GetInterface("ListItem"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetIndex(), 1);
    EXPECT_EQ(item->GetOwner(), static_cast<IListOwnerUI*>(list));

    window->Clear();
    EXPECT_TRUE(item->Select());
    EXPECT_TRUE(item->IsSelected());
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_EQ(window->Log(), (Log{"itemselect:list"}));
    window->Clear();
    EXPECT_TRUE(item->Select());  // already selected: nothing more
    EXPECT_TRUE(window->Log().empty());

    window->Clear();
    DoubleClick(*window, two);
    Log activates;
    for (const std::string& entry : window->Log())
      if (entry.rfind("itemactivate", 0) == 0) activates.push_back(entry);
    EXPECT_EQ(activates, (Log{"itemactivate:two"}));

    two->SetFocus();
    window->Clear();
    Key(window->host(), Qt::Key_Return);
    EXPECT_EQ(window->Log(), (Log{"itemactivate:two"}));

    // Hidden while selected: the selection goes without a word.
    window->Clear();
    two->SetVisible(false);
    EXPECT_FALSE(item->IsSelected());
    EXPECT_EQ(list->GetCurSel(), -1);
    for (const Note& note : window->notes) EXPECT_NE(note.type, "itemselect");

    // A disabled item cannot be selected and does not activate.
    auto* one = window->Find("one");
    auto* first = static_cast<IListItemUI*>(one->GetInterface("ListItem"));
    one->SetFocus();
    one->SetEnabled(false);
    window->Clear();
    EXPECT_FALSE(first->Select());
    EXPECT_EQ(list->GetCurSel(), -1);
    Key(window->host(), Qt::Key_Return);
    EXPECT_TRUE(window->Log().empty());
  }
}

TEST(Edit, TypingNotifiesAndLimitsApplyToTypedInputOnly) {
  auto window = Open(R"(<Window><VerticalLayout>
      <Edit name="edit" height="28" maxchar="4"/>
      <Edit name="digits" height="28" numberonly="true"/>
      <Label name="label" height="20"/>
    </VerticalLayout></Window>)");
  auto* edit = window->Find<CEditUI>("edit");
  Click(*window, edit);
  ASSERT_TRUE(edit->IsEditing());
  auto* editor = window->host()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  window->Clear();
  QTest::keyClicks(editor, "abcdef");
  EXPECT_EQ(edit->GetText(), "abcd");  // live, and cut at maxchar
  EXPECT_EQ(window->Log(),
            (Log{"textchanged:edit", "textchanged:edit", "textchanged:edit", "textchanged:edit"}));
  window->Clear();
  Key(editor, Qt::Key_Return);
  EXPECT_EQ(window->Log(), (Log{"return:edit"}));
  window->Clear();
  edit->SetText("longer than four");  // programs are not limited; the open editor tells
  EXPECT_EQ(edit->GetText(), "longer than four");
  EXPECT_EQ(window->Log(), (Log{"textchanged:edit"}));

  window->Clear();
  Click(*window, window->Find("label"));
  EXPECT_EQ(window->Log(), (Log{"killfocus:edit", "setfocus:label"}));
  EXPECT_FALSE(edit->IsEditing());
  edit->SetText("quiet");  // closed: no notification
  EXPECT_EQ(window->Log(), (Log{"killfocus:edit", "setfocus:label"}));

  auto* digits = window->Find<CEditUI>("digits");
  Click(*window, digits);
  Settle();
  ASSERT_TRUE(digits->IsEditing());
  editor = nullptr;
  for (QLineEdit* candidate : window->host()->findChildren<QLineEdit*>())
    if (candidate->isVisible()) editor = candidate;
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "1a2-3");
  EXPECT_EQ(digits->GetText(), "123");
}

TEST(ColorPalette, TellsOnReleaseOnly) {
  auto window = Open(R"(<Window><VerticalLayout>
      <ColorPalette name="palette" height="120" width="200" palletheight="100" barheight="20"/>
    </VerticalLayout></Window>)");
  auto* palette = window->Find<CColorPaletteUI>("palette");
  palette->SetSelectColor(0xFF0000FF);
  EXPECT_EQ(palette->GetSelectColor(), 0xFF0000FFu);
  const RECT& rc = palette->GetPos();
  window->Clear();
  Press(*window, QPoint(rc.left + 10, rc.top + 10));
  MoveMouse(*window, QPoint(rc.right - 2, rc.top + 1), Qt::LeftButton);
  MoveMouse(*window, QPoint(rc.right - 1, rc.top), Qt::LeftButton);
  Release(*window, QPoint(rc.right - 1, rc.top));
  Log changes;
  for (const Note& note : window->notes)
    if (note.type == "colorchanged") changes.push_back(note.sender);
  EXPECT_EQ(changes, (Log{"palette"}));
  // Full saturation and brightness of the hue kept from blue.
  EXPECT_EQ(window->notes.back().wParam, 0xFF0000FFu);
  EXPECT_EQ(palette->GetSelectColor(), 0xFF0000FFu);
}

TEST(ListCombo, ItemsAddedAndRemovedWhileShownAreLaidOut) {
  auto window = Open(kCombo, 300, 300);
  auto* list = window->Find<CListUI>("list");
  Settle();
  const int before = list->GetCount();
  auto* item = new CListLabelElementUI;
  item->SetFixedHeight(24);
  item->SetText("late");
  list->Add(item);
  Settle();
  EXPECT_EQ(item->GetPos().bottom - item->GetPos().top, 24);
  EXPECT_GT(item->GetPos().right - item->GetPos().left, 0);
  // An item moved up takes the place of the one it passes.
  const RECT first = list->GetItemAt(0)->GetPos();
  list->SetItemIndex(item, 0);
  Settle();
  EXPECT_EQ(item->GetPos().top, first.top);
  list->RemoveAt(0);
  Settle();
  EXPECT_EQ(list->GetCount(), before);
  EXPECT_EQ(list->GetItemAt(0)->GetPos().top, first.top);
}

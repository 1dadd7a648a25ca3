// Notifications from real input on real windows: who sends what, with which parameters, in which
// order; focus; options and tab binding; sliders; timers; windowinit; finding controls.
#include <QLineEdit>

#include "DuiTest.h"

using namespace duitest;
using Log = std::vector<std::string>;

namespace {

const char* kButtons = R"(<Window><VerticalLayout name="root">
    <Button name="btn" height="30"/>
    <Button name="off" height="30" enabled="false"/>
    <Button name="gone" height="30" visible="false"/>
    <Label name="label" height="30" text="label"/>
    <Edit name="edit" height="30"/>
    <Control/>
  </VerticalLayout></Window>)";

// Takes one message, answering 42, and keeps what it was offered.
class TakeOne : public IMessageFilterUI {
 public:
  explicit TakeOne(UINT message) : message_(message) {}
  LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM, bool& bHandled) override {
    seen.push_back(uMsg);
    bHandled = uMsg == message_;
    return bHandled ? 42 : 0;
  }
  std::vector<UINT> seen;

 private:
  UINT message_;
};

}  // namespace

TEST(Notify, ClickNeedsPressAndReleaseInTheSameControl) {
  auto window = Open(kButtons);
  CControlUI* btn = window->Find("btn");
  CControlUI* label = window->Find("label");
  // The first tab stop took the focus at the first paint.
  EXPECT_EQ(window->pm().GetFocus(), btn);
  window->Clear();
  Click(*window, btn);
  EXPECT_EQ(window->Log(), (Log{"click:btn"}));

  window->Clear();
  Press(*window, Center(btn));
  MoveMouse(*window, Center(label), Qt::LeftButton);
  Release(*window, Center(label));
  EXPECT_EQ(window->Log(), Log{});  // pressed on the button, released elsewhere

  window->Clear();
  DoubleClick(*window, btn);
  EXPECT_EQ(window->Log(), (Log{"click:btn", "click:btn"}));

  window->Clear();
  Key(window->host(), Qt::Key_Space);
  Key(window->host(), Qt::Key_Return);
  EXPECT_EQ(window->Log(), (Log{"click:btn", "click:btn"}));

  window->Clear();
  EXPECT_TRUE(btn->Activate());
  EXPECT_FALSE(window->Find("off")->Activate());
  EXPECT_FALSE(window->Find("gone")->Activate());
  EXPECT_EQ(window->Log(), (Log{"click:btn"}));
}

TEST(Notify, AnyPressedControlTakesTheFocus) {
  auto window = Open(kButtons);
  auto* edit = window->Find<CEditUI>("edit");
  Click(*window, edit);
  ASSERT_TRUE(edit->IsFocused());
  window->Clear();
  Click(*window, window->Find("label"));
  EXPECT_EQ(window->Log(), (Log{"killfocus:edit", "setfocus:label"}));

  window->Clear();
  Click(*window, window->Find("off"));  // disabled: loses the focus, takes none
  EXPECT_EQ(window->Log(), (Log{"killfocus:label"}));
  EXPECT_EQ(window->pm().GetFocus(), nullptr);

  Click(*window, edit);
  window->Clear();
  edit->SetVisible(false);  // hiding the focused control: killfocus only
  EXPECT_EQ(window->Log(), (Log{"killfocus:edit"}));

  // Tab goes to the next visible, enabled tab stop, round to the first.
  edit->SetVisible(true);
  window->Find("btn")->SetFocus();
  Settle();
  window->Clear();
  Key(window->host(), Qt::Key_Tab);
  EXPECT_EQ(window->Log(), (Log{"killfocus:btn", "setfocus:edit"}));
  window->Clear();
  Key(window->host()->findChild<QLineEdit*>(), Qt::Key_Tab);  // from inside the open editor
  EXPECT_EQ(window->Log(), (Log{"killfocus:edit", "setfocus:btn"}));

  // Closing the window ends the focus with killfocus only.
  window->Clear();
  window->host()->close();
  EXPECT_EQ(window->Log(), (Log{"killfocus:btn"}));
  EXPECT_FALSE(IsWindow(window->GetHWND()));
}

TEST(Notify, HitTestingSkipsMouseDisabledControlsAndContainersEnableChildren) {
  auto window = Open(R"(<Window><VerticalLayout>
      <Container height="40"><Button name="under"/><Label name="over" float="true" pos="0,0,200,40" mouse="false"/>
      </Container>
      <HorizontalLayout name="box" height="30"><Button name="inner"/></HorizontalLayout>
    </VerticalLayout></Window>)");
  window->Clear();
  Click(*window, window->Find("over"));
  EXPECT_EQ(window->Log(), (Log{"click:under"}));
  window->Find("box")->SetEnabled(false);
  EXPECT_FALSE(window->Find("inner")->IsEnabled());
  window->Find("box")->SetEnabled(true);
  EXPECT_TRUE(window->Find("inner")->IsEnabled());
}

TEST(Notify, WindowInitComesAfterInitWindowAtTheFirstPaintOnly) {
  auto window = std::make_unique<TestWindow>(kButtons);
  window->Create(0, "hidden", WS_POPUP, 0, 0, 0, 200, 200);
  EXPECT_EQ(window->order, (Log{"InitWindow"}));
  testsupport::PumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(window->order, (Log{"InitWindow"}));  // never while the window stays hidden
  window->ShowWindow(true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window->order.size() == 2; }));
  EXPECT_EQ(window->order, (Log{"InitWindow", "windowinit"}));
  ASSERT_FALSE(window->notes.empty());
  EXPECT_EQ(window->notes.front().type, "windowinit");
  EXPECT_EQ(window->notes.front().sender, "root");
  Settle();
  window->Clear();
  window->Find("btn")->SetFixedHeight(40);  // a later layout brings windowsize, not windowinit
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !window->notes.empty(); }));
  EXPECT_EQ(window->Log(), (Log{"windowsize:root"}));
}

TEST(Notify, OptionGroupsAndTabBinding) {
  auto window = Open(R"(<Window><VerticalLayout>
      <Option name="o1" group="g" height="20" bindtablayoutname="tabs" bindtabindex="1"/>
      <Option name="o2" group="g" height="20" selected="true"/>
      <Option name="solo" height="20"/>
      <TabLayout name="tabs" height="40"><Control name="p0"/><Control name="p1"/></TabLayout>
    </VerticalLayout></Window>)");
  auto* o1 = window->Find<COptionUI>("o1");
  auto* o2 = window->Find<COptionUI>("o2");
  auto* tabs = window->Find<CTabLayoutUI>("tabs");
  EXPECT_TRUE(o2->IsSelected());  // from the layout, without any notification
  for (const Note& note : window->notes) EXPECT_NE(note.type, "selectchanged");

  window->Clear();
  Click(*window, o1);
  // click, then the bound tab (whose new page takes the focus), then the sibling's change, then
  // its own.
  EXPECT_EQ(window->Log(), (Log{"click:o1", "killfocus:o1", "setfocus:p1", "tabselect:tabs",
                                "selectchanged:o2", "selectchanged:o1"}));
  EXPECT_EQ(window->notes[3].wParam, 1u);
  EXPECT_EQ(window->notes[3].lParam, 0);
  EXPECT_FALSE(window->notes[4].selected);
  EXPECT_TRUE(window->notes[5].selected);
  EXPECT_EQ(tabs->GetCurSel(), 1);

  window->Clear();
  Click(*window, o1);  // already selected: a click, no change
  EXPECT_EQ(window->Log(), (Log{"killfocus:p1", "setfocus:o1", "click:o1"}));

  window->Clear();
  tabs->SelectItem(0);
  window->Clear();
  o2->Selected(true);  // no click, no tab switch
  EXPECT_EQ(window->Log(), (Log{"selectchanged:o1", "selectchanged:o2"}));
  EXPECT_EQ(tabs->GetCurSel(), 0);
  window->Clear();
  o1->Selected(true, false);
  EXPECT_EQ(window->Log(), Log{});
  EXPECT_FALSE(o2->IsSelected());

  auto* solo = window->Find<COptionUI>("solo");
  window->Clear();
  Click(*window, solo);
  Click(*window, solo);
  EXPECT_FALSE(solo->IsSelected());  // an option without a group toggles
  EXPECT_EQ(window->Log(), (Log{"killfocus:p0", "setfocus:solo", "click:solo", "selectchanged:solo",
                                "click:solo", "selectchanged:solo"}));
}

TEST(Notify, TabLayoutSelectItem) {
  auto window = Open(
      R"(<Window><TabLayout name="tabs"><Control name="p0"/><Control name="p1"/><Control name="p2"/>
      </TabLayout></Window>)");
  auto* tabs = window->Find<CTabLayoutUI>("tabs");
  window->Clear();
  EXPECT_FALSE(tabs->SelectItem(3));
  EXPECT_FALSE(tabs->SelectItem(-1));
  EXPECT_TRUE(tabs->SelectItem(0));
  EXPECT_EQ(window->Log(), Log{});
  EXPECT_TRUE(tabs->SelectItem(2));
  ASSERT_FALSE(window->notes.empty());
  EXPECT_EQ(window->notes.back().type, "tabselect");
  EXPECT_EQ(window->notes.back().wParam, 2u);
  EXPECT_EQ(window->notes.back().lParam, 0);
  EXPECT_TRUE(window->Find("p2")->IsVisible());
  EXPECT_FALSE(window->Find("p0")->IsVisible());
  // Removing the current page shows the first.
  tabs->RemoveAt(2);
  EXPECT_EQ(tabs->GetCurSel(), 0);
  EXPECT_TRUE(tabs->GetItemAt(0)->IsVisible());
}

TEST(Notify, SliderTellsOnReleaseAndWheelNeverOnSetValue) {
  auto window = Open(R"(<Window><VerticalLayout>
      <Slider name="s" height="20" width="210" thumbsize="10,10" sendmove="true"/>
      <Slider name="quiet" height="20" width="210" thumbsize="10,10" value="30"/>
    </VerticalLayout></Window>)");
  auto* slider = window->Find<CSliderUI>("s");
  const RECT& rc = slider->GetPos();
  const int y = (rc.top + rc.bottom) / 2;
  window->Clear();
  Press(*window, QPoint(rc.left + 105, y));  // the middle of the travel
  EXPECT_EQ(slider->GetValue(), 50);
  EXPECT_EQ(window->Log(), (Log{"setfocus:s"}));  // the press moves, nothing more
  MoveMouse(*window, QPoint(rc.left + 25, y), Qt::LeftButton);
  EXPECT_EQ(slider->GetValue(), 10);
  slider->SetValue(90);  // ignored while dragging
  EXPECT_EQ(slider->GetValue(), 10);
  Release(*window, QPoint(rc.left + 25, y));
  EXPECT_EQ(window->Log(), (Log{"setfocus:s", "movevaluechanged:s", "valuechanged:s"}));

  window->Clear();
  Click(*window, slider);  // the same value again still tells
  EXPECT_EQ(window->Log(), (Log{"valuechanged:s"}));

  window->Clear();
  slider->SetValue(70);
  slider->SetValue(500);  // out of range: ignored
  EXPECT_EQ(slider->GetValue(), 70);
  Wheel(window->host(), Center(slider), 120);
  Wheel(window->host(), Center(slider), -120);
  Wheel(window->host(), Center(slider), -120);
  EXPECT_EQ(slider->GetValue(), 69);
  EXPECT_EQ(window->Log(), (Log{"valuechanged:s", "valuechanged:s", "valuechanged:s"}));

  auto* quiet = window->Find<CSliderUI>("quiet");
  window->Clear();
  Press(*window, Center(quiet));
  MoveMouse(*window, Center(quiet) + QPoint(20, 0), Qt::LeftButton);
  Release(*window, Center(quiet) + QPoint(20, 0));
  EXPECT_EQ(window->Log(),
            (Log{"killfocus:s", "setfocus:quiet", "valuechanged:quiet"}));  // no sendmove
}

TEST(Notify, ControlTimersRefuseARunningIdAndDieWithTheControl) {
  auto window = Open(kButtons);
  CControlUI* label = window->Find("label");
  CPaintManagerUI& pm = window->pm();
  ASSERT_TRUE(pm.SetTimer(label, 7, 20));
  EXPECT_FALSE(pm.SetTimer(label, 7, 500));  // running: refused, the period stays 20 ms
  ASSERT_TRUE(testsupport::PumpUntil(
      [&] {
        int ticks = 0;
        for (const Note& note : window->notes)
          ticks += note.type == "timer" && note.sender == "label" && note.wParam == 7;
        return ticks >= 3;
      },
      std::chrono::milliseconds(2000)));
  EXPECT_TRUE(pm.KillTimer(label, 7));
  EXPECT_TRUE(pm.SetTimer(label, 7, 20));  // killed first: a new period is taken
  static_cast<CContainerUI*>(window->Find("root"))->Remove(label);
  Settle();
  window->Clear();
  testsupport::PumpFor(std::chrono::milliseconds(100));
  for (const Note& note : window->notes) EXPECT_NE(note.type, "timer");
}

TEST(Notify, AsynchronousNotificationsArriveLaterAndLoseADestroyedSender) {
  auto window = Open(kButtons);
  auto* root = window->Find<CContainerUI>("root");
  CControlUI* label = window->Find("label");
  window->Clear();
  window->pm().SendNotify(label, "custom", 1, 2, true);
  window->pm().SendNotify(window->Find("btn"), "second", 0, 0, true);
  EXPECT_EQ(window->Log(), Log{});
  root->Remove(label);  // deleted before the queue drains
  std::vector<Note> mine;
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    mine.clear();
    for (const Note& note : window->notes)
      if (note.type == "custom" || note.type == "second") mine.push_back(note);
    return mine.size() == 2;
  }));
  EXPECT_EQ(mine[0].type, "custom");
  EXPECT_EQ(mine[0].sender, "");
  EXPECT_EQ(mine[0].wParam, 1u);
  EXPECT_EQ(mine[0].lParam, 2);
  EXPECT_EQ(mine[1].sender, "btn");
}

TEST(Notify, MenuOnRightReleaseGoesUpToTheNearestAncestorButNotPastButtons) {
  auto window = Open(R"(<Window><VerticalLayout name="panel" menu="true">
      <Label name="plain" height="20"/>
      <Button name="btn" height="20"/>
      <Label name="own" height="20" menu="true"/>
    </VerticalLayout></Window>)");
  window->Clear();
  Click(*window, window->Find("plain"), Qt::RightButton);
  Click(*window, window->Find("btn"), Qt::RightButton);
  Click(*window, window->Find("own"), Qt::RightButton);
  Log menus;
  for (const std::string& entry : window->Log())
    if (entry.rfind("menu:", 0) == 0) menus.push_back(entry);
  EXPECT_EQ(menus, (Log{"menu:panel", "menu:own"}));
}

TEST(Notify, FindingControls) {
  auto window = Open(R"(<Window><VerticalLayout name="root">
      <HorizontalLayout name="Box"><Label name="item"/><Label name="ITEM" visible="false"/></HorizontalLayout>
      <Label name="dup"/><Label name="dup" text="second"/>
    </VerticalLayout></Window>)");
  CPaintManagerUI& pm = window->pm();
  CControlUI* box = window->Find("Box");
  // Depth first, children before the parent, any case, hidden ones too; first hit wins.
  EXPECT_EQ(pm.FindSubControlByName(box, "Item"), window->Find("item"));
  EXPECT_EQ(pm.FindSubControlByName(box, "box"), box);
  EXPECT_EQ(pm.FindSubControlByName(nullptr, "ROOT"), window->Find("root"));
  // The manager's registry is exact, and the last of a name wins.
  EXPECT_EQ(pm.FindControl("box"), nullptr);
  EXPECT_EQ(pm.FindControl("dup")->GetText(), "second");
  const QPoint inside = Center(window->Find("item"));
  EXPECT_EQ(pm.FindControl(POINT{inside.x(), inside.y()}), window->Find("item"));
}

TEST(Notify, RemoveDeletesLater) {
  auto window = Open(kButtons);
  auto* root = window->Find<CContainerUI>("root");
  CControlUI* label = window->Find("label");
  bool destroyed = false;
  label->OnDestroy += [&](void*) {
    destroyed = true;
    return true;
  };
  const int count = root->GetCount();
  ASSERT_TRUE(root->Remove(label));
  EXPECT_EQ(root->GetCount(), count - 1);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(window->pm().FindControl("label"), nullptr);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return destroyed; }));
  EXPECT_FALSE(root->Add(nullptr));
  CControlUI orphan;
  EXPECT_FALSE(root->AddAt(&orphan, 99));
}

TEST(Notify, ManagerMessagesResultsAndFilters) {
  TakeOne filter(WM_USER + 7);
  TakeOne preFilter(WM_USER + 8);
  auto window = Open(kButtons);
  CPaintManagerUI& pm = window->pm();
  struct Case {
    UINT message;
    bool handled;
    LRESULT result;  // -5: left as it was
  };
  const Case cases[] = {
      {WM_ERASEBKGND, true, 1},   {WM_PAINT, true, -5},     {WM_SIZE, true, -5},
      {WM_MOUSELEAVE, false, -5}, {WM_KEYUP, false, -5},    {WM_USER + 7, false, -5},
      {WM_TIMER, false, -5},      {WM_USER + 9, false, -5},
  };
  const auto run = [&](const Case& c) {
    LRESULT result = -5;
    EXPECT_EQ(pm.MessageHandler(c.message, 12345, 0, result), c.handled) << c.message;
    EXPECT_EQ(result, c.result) << c.message;
  };
  for (const Case& c : cases) run(c);

  // A filter sees every message but timers first and answers for the one it takes.
  ASSERT_TRUE(pm.AddMessageFilter(&filter));
  run({WM_USER + 7, true, 42});
  run({WM_ERASEBKGND, true, 1});
  run({WM_TIMER, false, -5});
  EXPECT_EQ(filter.seen, (std::vector<UINT>{WM_USER + 7, WM_ERASEBKGND}));
  ASSERT_TRUE(pm.RemoveMessageFilter(&filter));

  ASSERT_TRUE(pm.AddPreMessageFilter(&preFilter));
  LRESULT result = -5;
  EXPECT_TRUE(pm.PreMessageHandler(WM_USER + 8, 0, 0, result));
  EXPECT_EQ(result, 42);
  result = -5;
  EXPECT_FALSE(pm.PreMessageHandler(WM_USER + 7, 0, 0, result));
  EXPECT_EQ(result, -5);
  ASSERT_TRUE(pm.RemovePreMessageFilter(&preFilter));
}

TEST(Notify, AWindowDestroyedWhileItsEditIsOpenLeavesNothingDangling) {
  auto window = Open(kButtons);
  auto* edit = window->Find<CEditUI>("edit");
  Click(*window, edit);
  ASSERT_TRUE(edit->IsFocused());
  ASSERT_NE(window->host()->findChild<QLineEdit*>(), nullptr);
  // The host takes the editor widget with it; the control, deleted after, must not touch it.
  DestroyWindow(window->GetHWND());
  Settle();
  window.reset();
  Settle();
}

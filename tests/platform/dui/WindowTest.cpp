// Windows: modal loops and their return codes, message maps and virtual windows, caption
// dragging, menus with their placement and posted records, the tray icon and file dialogs.
#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "DuiTest.h"
#include "platform/dui/controls/UITrayIconImpl.h"

using namespace duitest;
using Log = std::vector<std::string>;

namespace {

const char* kDialog =
    R"(<Window><VerticalLayout><Button name="closebtn" height="30"/><Control/></VerticalLayout></Window>)";

// A dialog that deletes itself when its window is gone, as the program's dialogs do.
class Dialog : public TestWindow {
 public:
  static int alive;
  Dialog(std::string xml, bool) : TestWindow(std::move(xml)) { ++alive; }
  ~Dialog() override { --alive; }
  void OnFinalMessage(HWND hWnd) override {
    TestWindow::OnFinalMessage(hWnd);
    delete this;
  }
};
int Dialog::alive = 0;

Dialog* NewDialog(TestWindow& owner) {
  auto* dialog = new Dialog(kDialog, true);
  dialog->Create(owner.GetHWND(), "dialog", WS_POPUP, 0, 0, 0, 200, 100);
  return dialog;
}

class MapWindow : public TestWindow {
 public:
  using TestWindow::TestWindow;
  std::vector<std::string> handled;
  DUI_DECLARE_MESSAGE_MAP()
  void OnAnyClick(TNotifyUI& msg) { handled.push_back("any:" + msg.pSender->GetName()); }
  void OnSpecial(TNotifyUI& msg) { handled.push_back("special:" + msg.pSender->GetName()); }
};

DUI_BEGIN_MESSAGE_MAP(MapWindow, WindowImplBase)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, MapWindow::OnAnyClick)
DUI_ON_CLICK_CTRNAME("special", MapWindow::OnSpecial)
DUI_END_MESSAGE_MAP()

class Page : public CNotifyPump {
 public:
  std::vector<std::string> handled;
  DUI_DECLARE_MESSAGE_MAP()
  void OnClick(TNotifyUI& msg) { handled.push_back("page:" + msg.pSender->GetName()); }
};

DUI_BEGIN_MESSAGE_MAP(Page, CNotifyPump)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, Page::OnClick)
DUI_END_MESSAGE_MAP()

const char* kMenu = R"(<Window><Menu name="menu">
    <MenuElement name="about_menu" text="About" userdata="u1"/>
    <MenuElement line="true"/>
    <MenuElement name="toggle" text="Toggle" checkitem="true"/>
    <MenuElement name="more" text="More"><MenuElement name="deep" text="Deep" userdata="d"/></MenuElement>
  </Menu></Window>)";

RECT WindowRect(CMenuWnd* menu) {
  RECT rc;
  GetWindowRect(menu->GetHWND(), &rc);
  return rc;
}

HostWidget* HostOfMenu(CMenuWnd* menu) {
  return FindHost(menu->GetHWND());
}

QPoint CenterIn(CMenuWnd* menu, const char* name) {
  return Center(menu->GetManager()->FindSubControlByName(nullptr, name));
}

}  // namespace

TEST(Window, ShowModalReturnsTheCodeOfAPostedCloseOnly) {
  auto owner = Open(kDialog);
  struct Case {
    const char* how;
    UINT expected;
  };
  for (const Case c : {Case{"Close(7)", 7}, Case{"closebtn", IDOK}, Case{"user closes", 0},
                       Case{"DestroyWindow", 0}}) {
    Dialog* dialog = NewDialog(*owner);
    const std::string how = c.how;
    bool ownerDisabled = false;
    QTimer::singleShot(30, [&, dialog] {
      ownerDisabled = !IsWindowEnabled(owner->GetHWND());
      if (how == "Close(7)") {
        dialog->Close(7);
      } else if (how == "closebtn") {
        Click(*dialog, dialog->Find("closebtn"));
      } else if (how == "user closes") {
        dialog->host()->close();
      } else {
        DestroyWindow(dialog->GetHWND());
      }
    });
    EXPECT_EQ(dialog->ShowModal(), c.expected) << c.how;
    EXPECT_TRUE(ownerDisabled) << c.how;
    EXPECT_TRUE(IsWindowEnabled(owner->GetHWND())) << c.how;
    EXPECT_EQ(Dialog::alive, 0) << c.how;  // the dialog deleted itself; ShowModal did not mind
  }
  Settle();
}

TEST(Window, MessageMapsAndVirtualWindows) {
  auto window = std::make_unique<MapWindow>(R"(<Window><VerticalLayout>
      <Button name="special" height="20"/><Button name="other" height="20"/><Button name="closebtn" height="20"/>
      <HorizontalLayout virtualwnd="page" height="20"><Button name="inpage"/></HorizontalLayout>
    </VerticalLayout></Window>)");
  Page page;
  EXPECT_TRUE(window->AddVirtualWnd("Page", &page));
  EXPECT_FALSE(window->AddVirtualWnd("Page", &page));
  window->Create(0, "maps", WS_POPUP, 0, 0, 0, 200, 200);
  window->ShowWindow(true);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return window->order.size() == 2; }));
  Settle();
  Click(*window, window->Find("special"));
  Click(*window, window->Find("other"));
  Click(*window, window->Find("closebtn"));  // the derived map takes every click first
  Click(*window, window->Find("inpage"));    // the virtual window's pump, matched without case
  Settle();
  EXPECT_EQ(window->handled, (Log{"special:special", "any:other", "any:closebtn"}));
  EXPECT_EQ(page.handled, (Log{"page:inpage"}));
  EXPECT_TRUE(IsWindow(window->GetHWND()));
  EXPECT_TRUE(window->RemoveVirtualWnd("Page"));
}

TEST(Window, CaptionDragsOnPassiveControlsAndDoubleClickMaximises) {
  auto window = Open(R"(<Window caption="0,0,0,40"><VerticalLayout>
      <HorizontalLayout height="40"><Label name="title"/><Button name="maxbtn" width="40"/>
        <Button name="restorebtn" width="40" visible="false"/></HorizontalLayout>
      <Control/></VerticalLayout></Window>)");
  HostWidget* host = window->host();
  host->move(50, 60);
  const QPoint before = host->pos();
  const QPoint grab = Center(window->Find("title"));
  Press(*window, grab);
  MoveMouse(*window, grab + QPoint(30, 20), Qt::LeftButton);
  Release(*window, grab);  // the window moved with the pointer
  EXPECT_EQ(host->pos(), before + QPoint(30, 20));

  window->Clear();
  Click(*window, window->Find("maxbtn"));  // a button in the caption is a button
  EXPECT_TRUE(IsZoomed(window->GetHWND()));
  EXPECT_FALSE(window->Find("maxbtn")->IsVisible());
  EXPECT_TRUE(window->Find("restorebtn")->IsVisible());
  Settle();
  Click(*window, window->Find("restorebtn"));
  EXPECT_FALSE(IsZoomed(window->GetHWND()));
  Settle();
  QTest::mouseDClick(host, Qt::LeftButton, Qt::NoModifier, Center(window->Find("title")));
  EXPECT_TRUE(IsZoomed(window->GetHWND()));
}

TEST(Menu, PlacementFollowsTheAlignmentAndStaysOnScreen) {
  auto owner = Open(kDialog);
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  CMenuWnd* menu = CMenuWnd::CreateMenu(nullptr, kMenu, POINT{100, 120}, &owner->pm());
  ASSERT_NE(menu, nullptr);
  RECT rc = WindowRect(menu);
  EXPECT_EQ(rc.left, 100);
  EXPECT_EQ(rc.top, 120);
  EXPECT_GT(RectHeight(rc), 4 * 20);
  const SIZE size{RectWidth(rc), RectHeight(rc)};
  DestroyWindow(menu->GetHWND());

  menu = CMenuWnd::CreateMenu(nullptr, kMenu, POINT{400, 400}, &owner->pm(), nullptr,
                              eMenuAlignment_Right | eMenuAlignment_Bottom);
  rc = WindowRect(menu);
  EXPECT_EQ(rc, (RECT{400 - size.cx, 400 - size.cy, 400, 400}));
  DestroyWindow(menu->GetHWND());

  // No room to the right and below: it opens to the left and above the point.
  menu = CMenuWnd::CreateMenu(nullptr, kMenu, POINT{screenW - 10, screenH - 10}, &owner->pm());
  rc = WindowRect(menu);
  EXPECT_EQ(rc, (RECT{screenW - 10 - size.cx, screenH - 10 - size.cy, screenW - 10, screenH - 10}));
  DestroyWindow(menu->GetHWND());
  EXPECT_TRUE(CMenuWnd::OpenMenus().empty());
}

TEST(Menu, ChoicesArePostedAsRecordsAndCloseTheMenus) {
  auto owner = Open(kDialog);
  std::vector<MenuCmd> choices;
  owner->onMessage = [&](UINT msg, WPARAM wParam, LPARAM, BOOL& handled) -> LRESULT {
    if (msg != WM_MENUCLICK) return 0;
    handled = TRUE;
    if (auto record = TakeMenuCmd(wParam)) choices.push_back(*record);
    EXPECT_EQ(TakeMenuCmd(wParam), nullptr);  // taken once
    return 0;
  };
  EXPECT_EQ(TakeMenuCmd(12345), nullptr);  // not a record: never touched

  std::map<std::string, bool> checks{{"toggle", true}};
  CMenuWnd* menu = CMenuWnd::CreateMenu(nullptr, kMenu, POINT{10, 10}, &owner->pm(), &checks);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(HostOfMenu(menu)));
  Settle();
  auto* toggle = static_cast<CMenuElementUI*>(menu->GetManager()->FindControl("toggle"));
  EXPECT_TRUE(toggle->GetChecked());
  const QPoint at = CenterIn(menu, "toggle");
  QTest::mousePress(HostOfMenu(menu), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(HostOfMenu(menu), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(
      testsupport::PumpUntil([&] { return !choices.empty() && CMenuWnd::OpenMenus().empty(); }));
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].szName, "toggle");
  EXPECT_EQ(choices[0].szText, "Toggle");
  EXPECT_FALSE(choices[0].bChecked);
  EXPECT_FALSE(checks["toggle"]);

  // A submenu opens on hover; its item's record carries its user data.
  choices.clear();
  menu = CMenuWnd::CreateMenu(nullptr, kMenu, POINT{10, 10}, &owner->pm());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(HostOfMenu(menu)));
  Settle();
  const QPoint more = CenterIn(menu, "more");
  QMouseEvent hover(QEvent::MouseMove, more, HostOfMenu(menu)->mapToGlobal(more), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(HostOfMenu(menu), &hover);
  ASSERT_EQ(CMenuWnd::OpenMenus().size(), 2u);
  CMenuWnd* sub = CMenuWnd::OpenMenus().back();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(HostOfMenu(sub)));
  Settle();
  EXPECT_GE(WindowRect(sub).left, WindowRect(menu).right - 1);
  QTest::mouseClick(HostOfMenu(sub), Qt::LeftButton, Qt::NoModifier, CenterIn(sub, "deep"));
  ASSERT_TRUE(
      testsupport::PumpUntil([&] { return !choices.empty() && CMenuWnd::OpenMenus().empty(); }));
  EXPECT_EQ(choices[0].szName, "deep");
  EXPECT_EQ(choices[0].szUserData, "d");

  // Esc, or a press elsewhere, closes without a choice.
  choices.clear();
  menu = CMenuWnd::CreateMenu(nullptr, kMenu, POINT{10, 10}, &owner->pm());
  Key(HostOfMenu(menu), Qt::Key_Escape);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return CMenuWnd::OpenMenus().empty(); }));
  CMenuWnd::CreateMenu(nullptr, kMenu, POINT{10, 10}, &owner->pm());
  Click(*owner, owner->Find("closebtn"), Qt::RightButton);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return CMenuWnd::OpenMenus().empty(); }));
  Settle();
  EXPECT_TRUE(choices.empty());
}

TEST(Tray, EventsArriveAsTheWindowsMessageWithTheMouseMessage) {
  auto window = Open(kDialog);
  std::vector<std::pair<WPARAM, LPARAM>> events;
  window->onMessage = [&](UINT msg, WPARAM wParam, LPARAM lParam, BOOL& handled) -> LRESULT {
    if (msg == UIMSG_TRAYICON) {
      events.emplace_back(wParam, lParam);
      handled = TRUE;
    }
    return 0;
  };
  CTrayIcon tray;
  tray.CreateTrayIcon(window->GetHWND(), 107, "Halvex Keyboard Device");
  EXPECT_TRUE(tray.Enabled());
  EXPECT_EQ(tray.GetTooltipText(), "Halvex Keyboard Device");
  EXPECT_EQ(tray.GetMessage(), 0x0401u);
  QSystemTrayIcon* icon = tray.GetImpl()->icon.get();
  emit icon->activated(QSystemTrayIcon::Trigger);
  emit icon->activated(QSystemTrayIcon::DoubleClick);
  emit icon->activated(QSystemTrayIcon::Context);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return events.size() == 5; }));
  const std::vector<std::pair<WPARAM, LPARAM>> expected{{107, WM_LBUTTONDOWN},
                                                        {107, WM_LBUTTONUP},
                                                        {107, WM_LBUTTONDBLCLK},
                                                        {107, WM_RBUTTONDOWN},
                                                        {107, WM_RBUTTONUP}};
  EXPECT_EQ(events, expected);
  tray.DeleteTrayIcon();
  EXPECT_FALSE(tray.Enabled());
}

// Acts on the next modal file dialog as soon as it is up (a loaded machine may take a while to
// show it); the dialog's own loop runs meanwhile.
static void WhenDialogShown(std::function<void(QFileDialog*)> act) {
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog && ++*tries < 500) return;
    timer->stop();
    timer->deleteLater();
    if (dialog) act(dialog);
  });
  timer->start(10);
}

TEST(FileDialogs, QtDialogsMatchFiltersWithoutCaseAndReturnTheChoice) {
  EXPECT_EQ(CaseInsensitivePattern("*.json"), "*.[jJ][sS][oO][nN]");
  EXPECT_EQ(CaseInsensitivePattern("*.mac"), "*.[mM][aA][cC]");
  ResourceFolder folder;
  folder.Write("keyboard.Json", "{}");
  auto dialogs = MakeQtFileDialogProvider();
  os::FileDialogRequest request;
  request.title = "Import";
  request.filters = {{"Profile Files", {"*.json"}}};
  request.initialFolder = folder.Path("");
  QStringList shownFilters;
  WhenDialogShown([&](QFileDialog* dialog) {
    shownFilters = dialog->nameFilters();
    dialog->selectFile(QString::fromStdString(folder.Path("keyboard.Json")));
    static_cast<QDialog*>(dialog)->accept();
  });
  const auto chosen = dialogs->OpenFile(request);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->filename(), "keyboard.Json");
  EXPECT_EQ(shownFilters, QStringList{"Profile Files (*.[jJ][sS][oO][nN])"});

  request.defaultExtension = "json";
  request.initialName = "mine";
  WhenDialogShown([](QFileDialog* dialog) { static_cast<QDialog*>(dialog)->accept(); });
  const auto saved = dialogs->SaveFile(request);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->filename(), "mine.json");

  WhenDialogShown([](QFileDialog* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  EXPECT_FALSE(dialogs->OpenFile(request).has_value());
}

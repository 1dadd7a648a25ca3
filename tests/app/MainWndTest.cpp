// The main window, the message box and the about window as real windows under the offscreen
// platform, in this process.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>

#include "app/ControlClasses.h"
#include "app/Language.h"
#include "app/MainWnd.h"
#include "app/WindowFixture.h"
#include "devices/TarnwellUSBDevice.h"
#include "emulator/Emulator.h"
#include "platform/hid/Hid.h"
#include "platform/os/Folders.h"
#include "platform/os/Settings.h"
#include "support/EventLoop.h"
#include "windows/MsgWnd.h"

using namespace DuiLib;
using namespace std::chrono_literals;

namespace {

TEST_F(Windows, LanguageListKeepsOnlyPlainFileNames) {
  const std::string path = dir_.path().toStdString() + "/Language.config";
  std::ofstream(path) << R"({"Language": [
      {"Language_ID": 2052, "Language_file": "lan_cn.xml", "Language_name": "cn"},
      {"Language_ID": 1, "Language_file": "../x.xml", "Language_name": "up"},
      {"Language_ID": 2, "Language_file": "a/b.xml", "Language_name": "sub"},
      {"Language_ID": -5, "Language_file": "..", "Language_name": 3},
      7]})";
  const auto entries = app::ReadLanguageConfig(path);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].file, "lan_cn.xml");
  EXPECT_EQ(entries[0].id, 2052u);
  EXPECT_EQ(entries[1].file, "");
  EXPECT_EQ(entries[2].file, "");
  EXPECT_EQ(entries[3].file, "");
  EXPECT_EQ(entries[3].id, 0u);
  EXPECT_EQ(entries[3].name, "");
  EXPECT_EQ(entries[4].name, "");
  EXPECT_TRUE(app::ReadLanguageConfig(dir_.path().toStdString() + "/missing").empty());
}

TEST_F(Windows, FontTableIsRebuiltAroundLanguagesZeroTwoAndFifteen) {
  auto* window = new CMainWnd;
  ASSERT_NE(window->Create(0, "Halvex Keyboard Device", WS_POPUP, 0, 0, 0, 800, 572), 0u);
  CPaintManagerUI& pm = window->PaintManager();
  window->ApplyLanguage(0);
  ASSERT_NE(pm.GetFontInfo(50), nullptr);
  EXPECT_TRUE(pm.GetFontInfo(50)->bBold);
  EXPECT_EQ(pm.GetFontInfo(50)->iSize, 18);
  EXPECT_TRUE(pm.GetFontInfo(1)->bUnderline);
  EXPECT_EQ(pm.GetFontInfo(3)->iSize, 30);
  EXPECT_EQ(pm.GetDefaultFontInfo()->iSize, 14);
  EXPECT_EQ(pm.GetDefaultFontInfo()->sFontName, "Verdana Unicode MS");

  // Index: whether the table is built again when moving there from the previous one.
  const std::pair<int, bool> steps[] = {{1, true},  {3, false}, {2, true}, {4, true},
                                        {5, false}, {15, true}, {6, true}};
  for (const auto& [index, rebuilt] : steps) {
    pm.RemoveFont(50, true);
    window->ApplyLanguage(index);
    EXPECT_EQ(window->CurrentLanguageIndex(), index);
    EXPECT_EQ(pm.GetFontInfo(50) != nullptr && pm.GetFontInfo(50)->iSize == 18, rebuilt) << index;
  }
  Destroy(window);
}

TEST_F(Windows, TearDownRemovesTheTrayIconBeforeStoppingTheWorkers) {
  auto* window = new CMainWnd;
  ASSERT_NE(window->Create(0, "Halvex Keyboard Device", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572),
            0u);
  ASSERT_TRUE(
      testsupport::PumpUntil([&] { return window->WorkerRunning(CMainWnd::kDetectionSlot); }));
  EXPECT_TRUE(window->TrayIcon().Enabled());
  EXPECT_FALSE(window->WorkerRunning(1));  // the other slots have no thread
  DestroyWindow(window->GetHWND());
  EXPECT_TRUE(window->TrayGoneBeforeWorkersStopped());
  EXPECT_FALSE(window->TrayIcon().Enabled());
  EXPECT_FALSE(window->WorkerRunning(CMainWnd::kDetectionSlot));
  Destroy(window);
}

TEST_F(Windows, TheOfflineMouseAndKeyboardPagesAreBuiltWithHiddenTabs) {
  auto* window = new CMainWnd;
  ASSERT_NE(window->Create(0, "Halvex Keyboard Device", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572),
            0u);
  ASSERT_TRUE(
      testsupport::PumpUntil([&] { return !window->Pages(device::PageType::Mouse).empty(); }));
  ASSERT_EQ(window->Pages(device::PageType::Keyboard).size(), 1u);
  ASSERT_EQ(window->Pages(device::PageType::Mouse).size(), 1u);
  CTarnwellUSBDevice* keyboard = window->Pages(device::PageType::Keyboard)[0];
  CTarnwellUSBDevice* mouse = window->Pages(device::PageType::Mouse)[0];
  EXPECT_EQ(keyboard->GetClass(), "TarnwellKeyboardDevice");
  EXPECT_EQ(mouse->GetClass(), "TarnwellMouseDevice");
  EXPECT_EQ(keyboard->KindName(), "keyboard");
  EXPECT_EQ(keyboard->ModelRow(), 1);
  EXPECT_EQ(mouse->ModelRow(), 0);
  EXPECT_EQ(keyboard->InterfaceEntry().ProductID, 0x5055);
  EXPECT_EQ(keyboard->KeyButtons().size(), 170u);
  EXPECT_NE(keyboard->KeyButtons()[40], nullptr);
  EXPECT_EQ(mouse->KeyButtons().size(), 11u);
  EXPECT_NE(mouse->LightButtons()[14], nullptr);

  auto* pages = static_cast<CTabLayoutUI*>(window->PaintManager().FindControl("device_switch"));
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->GetCount(), 3);  // the no-device hint first, then the two pages
  EXPECT_EQ(pages->GetCurSel(), 0);
  for (CTarnwellUSBDevice* page : {mouse, keyboard}) {
    auto* tab = page->SelectorTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->IsVisible());
    EXPECT_NE(page->PowerPanel(), nullptr);
  }
  EXPECT_TRUE(window->PaintManager().FindControl("No_device_Link")->IsVisible());
  Destroy(window);
}

TEST_F(Windows, AnArrivingKeyboardShowsItsPageAndLeavingHidesIt) {
  hid::UseVirtualBackend();
  emu::Emulator emulator;
  emulator.PlugCable(emu::Kind::Keyboard);
  auto* window = new CMainWnd;
  ASSERT_NE(window->Create(0, "Halvex Keyboard Device", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572),
            0u);
  // The tab follows the connection's report of the attach.
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    return !window->Pages(device::PageType::Keyboard).empty() &&
           window->Pages(device::PageType::Keyboard)[0]->Channel().IsOpen() &&
           window->VisibleTabs() == 1;
  }));
  CTarnwellUSBDevice* keyboard = window->Pages(device::PageType::Keyboard)[0];
  auto* pages = static_cast<CTabLayoutUI*>(window->PaintManager().FindControl("device_switch"));
  EXPECT_TRUE(keyboard->SelectorTab()->IsVisible());
  EXPECT_EQ(pages->GetItemAt(pages->GetCurSel()), keyboard);
  EXPECT_FALSE(window->PaintManager().FindControl("No_device_Link")->IsVisible());
  EXPECT_FALSE(window->Pages(device::PageType::Mouse)[0]->SelectorTab()->IsVisible());  // no mouse
  EXPECT_EQ(window->VisibleTabs(), 1);

  emulator.UnplugCable(emu::Kind::Keyboard);
  ASSERT_TRUE(testsupport::PumpUntil(
      [&] { return !keyboard->Channel().IsOpen() && window->VisibleTabs() == 0; }));
  EXPECT_FALSE(keyboard->SelectorTab()->IsVisible());
  EXPECT_EQ(window->VisibleTabs(), 0);
  EXPECT_EQ(pages->GetCurSel(), 0);
  EXPECT_TRUE(window->PaintManager().FindControl("No_device_Link")->IsVisible());
  EXPECT_EQ(window->Pages(device::PageType::Keyboard).size(), 1u);  // the page stays, offline

  emulator.PlugCable(emu::Kind::Keyboard);  // and comes back on the same page
  ASSERT_TRUE(testsupport::PumpUntil(
      [&] { return keyboard->Channel().IsOpen() && window->VisibleTabs() == 1; }));
  EXPECT_EQ(window->Pages(device::PageType::Keyboard).size(), 1u);
  EXPECT_TRUE(keyboard->SelectorTab()->IsVisible());
  Destroy(window);
}

TEST_F(Windows, ApplyingTheCurrentLanguageAgainWritesNothing) {
  auto* window = new CMainWnd;
  ASSERT_NE(window->Create(0, "Halvex Keyboard Device", WS_POPUP, 0, 0, 0, 800, 572), 0u);
  window->ApplyLanguage(1);
  auto key = os::SettingsStore::OpenKey("SOFTWARE\\Halvex R40 GamingDevice");
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->GetInt("LANGUAGE"), 1033u);
  key->SetInt("LANGUAGE", 77);
  window->ApplyLanguage(1);
  EXPECT_EQ(key->GetInt("LANGUAGE"), 77u);
  EXPECT_EQ(CResourceManager::GetInstance()->GetLanguage(), "English");
  EXPECT_EQ(CResourceManager::GetInstance()->GetText("confirm_text"), "OK");
  window->ApplyLanguage(0);
  EXPECT_EQ(CResourceManager::GetInstance()->GetText("confirm_text"), "确定");
  Destroy(window);
}

TEST_F(Windows, MessageBoxCloseCodesAndDpi) {
  struct Case {
    const char* press;
    int buttons;
    int code;
    bool cancelShown;
  } cases[] = {{"confirm_btn", 1, 1, true},
               {"cancel_btn", 1, 0, true},
               {"closebtn", 1, 0, true},
               {"confirm_btn", 0, 1, false}};
  os::SetMessageBoxProvider(std::make_unique<MsgWndProvider>());
  for (const Case& c : cases) {
    bool cancelVisible = false;
    std::string text;
    QTimer::singleShot(50, [&] {
      CPaintManagerUI* box = Window("confirm_btn");
      ASSERT_NE(box, nullptr);
      cancelVisible = box->FindControl("cancel_btn")->IsVisible();
      text = box->FindControl("MessageText")->GetText();
      box->FindControl(c.press)->Activate();
    });
    EXPECT_EQ(ShowMessage(0, "", "message_text_22", 96, 1, c.buttons), c.code) << c.press;
    EXPECT_EQ(cancelVisible, c.cancelShown) << c.press;
    EXPECT_EQ(text, CResourceManager::GetInstance()->GetText("message_text_22"));
  }
  EXPECT_EQ(CheckedDpi(100, "MSG_WND DPI SET ERROR"), 96);
  EXPECT_EQ(CheckedDpi(144, "MSG_WND DPI SET ERROR"), 144);
}

TEST_F(Windows, TestsCanAnswerTheMessageBox) {
  struct Answer final : os::MessageBoxProvider {
    os::MessageBoxRequest seen;
    os::MessageBoxAnswer Show(const os::MessageBoxRequest& r) override {
      seen = r;
      return os::MessageBoxAnswer::Ok;
    }
  };
  auto provider = std::make_unique<Answer>();
  Answer* answer = provider.get();
  os::SetMessageBoxProvider(std::move(provider));
  EXPECT_EQ(ShowMessage(5, "", "message_text_22", 144, 1, 1), 1);
  EXPECT_EQ(answer->seen.text, "message_text_22");
  EXPECT_EQ(answer->seen.dpi, 144);
  EXPECT_TRUE(answer->seen.textIsKey);
  EXPECT_EQ(answer->seen.buttons, os::MessageBoxButtons::OkCancel);
}

TEST_F(Windows, OneAboutWindowAtATimeWithItsVersion) {
  auto* window = new CMainWnd;
  ASSERT_NE(window->Create(0, "Halvex Keyboard Device", WS_POPUP, 0, 0, 0, 800, 572), 0u);
  int aboutWindows = -1;
  std::string version;
  QTimer::singleShot(50, [&] {
    window->ShowAbout();  // already open: nothing happens
    aboutWindows = 0;
    for (CPaintManagerUI* pm : CPaintManagerUI::GetPaintManagers())
      aboutWindows += pm->GetRoot() && pm->FindControl("software_ver_label") != nullptr;
    CPaintManagerUI* about = Window("software_ver_label");
    ASSERT_NE(about, nullptr);
    version = about->FindControl("software_ver_label")->GetText();
    about->FindControl("closebtn")->Activate();
  });
  window->ShowAbout();
  EXPECT_EQ(aboutWindows, 1);
  EXPECT_NE(version.find("V1.0.0.0"), std::string::npos) << version;
  EXPECT_EQ(window->AboutWindow(), 0u);
  Destroy(window);
}

}  // namespace

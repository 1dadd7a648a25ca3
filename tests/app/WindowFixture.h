#pragma once
// A main window test: resources loaded once, a private data folder and settings store per test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include "app/ControlClasses.h"
#include "app/MainWnd.h"
#include "platform/os/Folders.h"
#include "platform/os/Settings.h"
#include "platform/os/Shell.h"

namespace {

using namespace DuiLib;

class Windows : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    CPaintManagerUI::SetResourceType(UILIB_FILE);
    CPaintManagerUI::SetResourcePath((os::ProgramFolder() / "skin").string());
    CResourceManager::GetInstance()->LoadResource("res.xml");
    app::RegisterControlClasses();
  }
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ::setenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8().constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir_.path()).toUtf8().constData(), 1);
    os::SettingsStore::UseFile(dir_.path().toStdString() + "/settings.json");
    os::SettingsStore::CreateKey("SOFTWARE\\Halvex R40 GamingDevice");
  }
  void TearDown() override { os::SetMessageBoxProvider(nullptr); }

  // The open window that holds a control of this name.
  static CPaintManagerUI* Window(std::string_view control) {
    for (CPaintManagerUI* pm : CPaintManagerUI::GetPaintManagers())
      if (pm->GetRoot() && pm->FindControl(control)) return pm;
    return nullptr;
  }

  // Closing a main window quits the application's event loop; a loop run here takes that quit,
  // so that the next test's modal windows run.
  static void Destroy(CMainWnd* window) {
    if (IsWindow(window->GetHWND())) DestroyWindow(window->GetHWND());
    QCoreApplication::processEvents();  // the posted quits run, outside any loop
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();  // and the application's quit state is cleared again
    delete window;
  }

  QTemporaryDir dir_;
};

}  // namespace

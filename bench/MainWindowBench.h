#pragma once
// What the benchmarks that run the real main window in this process share: an event loop that runs
// until a condition holds, and the program's resources with a private data folder and settings
// store, set up once per process.
#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <functional>

#include "app/ControlClasses.h"
#include "platform/dui/UIlib.h"
#include "platform/hid/Hid.h"
#include "platform/os/Folders.h"
#include "platform/os/Settings.h"

namespace bench {

inline bool Pump(const std::function<bool()>& done,
                 std::chrono::milliseconds bound = std::chrono::milliseconds(10000)) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

inline void SetupProgram() {
  static QTemporaryDir dir;
  static bool done = false;
  if (done) return;
  done = true;
  ::setenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8().constData(), 1);
  ::setenv("XDG_RUNTIME_DIR", dir.path().toUtf8().constData(), 1);
  os::SettingsStore::UseFile(dir.path().toStdString() + "/settings.json");
  os::SettingsStore::CreateKey("SOFTWARE\\Halvex R40 GamingDevice");
  DuiLib::CPaintManagerUI::SetResourceType(DuiLib::UILIB_FILE);
  DuiLib::CPaintManagerUI::SetResourcePath((os::ProgramFolder() / "skin").string());
  DuiLib::CResourceManager::GetInstance()->LoadResource("res.xml");
  app::RegisterControlClasses();
  hid::UseVirtualBackend();
}

}  // namespace bench

// Entry point: private fonts, single instance, resources, control classes, the main window and
// its message loop, then the tear-down in reverse order.
#include <QApplication>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/AppMessages.h"
#include "app/ControlClasses.h"
#include "app/MainWnd.h"
#include "emulator/Emulator.h"
#include "platform/dui/UIlib.h"
#include "platform/dui/core/UIMarkup.h"
#include "platform/dui/utils/UIFontResource.h"
#include "platform/hid/Hid.h"
#include "platform/os/Bus.h"
#include "platform/os/Folders.h"
#include "platform/os/Settings.h"
#include "platform/os/Signals.h"
#include "platform/os/SingleInstance.h"
#include "platform/os/Trace.h"
#include "windows/MsgWnd.h"

using namespace DuiLib;

namespace {

constexpr std::array<const char*, 4> kFontFiles = {
    "Font/Simplified_Chinese.ttf", "Font/Display-Regular.otf", "Font/NotoSansThai-Regular.ttf",
    "Font/NotoSansCJKtc-Regular.otf"};
// The simplified face of the Chinese collection above. It draws all the CJK text of the window:
// Chinese in its simplified forms, and the kana and hangul of key legends from the same face.
constexpr const char* kChineseFamily = "Noto Sans CJK SC";

// A run that ends by itself after its first paint (tests, timed starts) has nobody to answer a
// message box: the box is traced and answered at once.
class UnattendedBoxes final : public os::MessageBoxProvider {
 public:
  os::MessageBoxAnswer Show(const os::MessageBoxRequest& request) override {
    os::TraceF("message box, answered unattended: %s | %s", request.caption.c_str(),
               request.text.c_str());
    return request.buttons == os::MessageBoxButtons::Ok ? os::MessageBoxAnswer::Ok
                                                        : os::MessageBoxAnswer::Cancel;
  }
};

bool Unattended() {
  const char* quit = std::getenv("HALVEX_QUIT_AFTER_SHOW");
  const char* shot = std::getenv("HALVEX_SCREENSHOT");
  return (quit && *quit == '1') || (shot && *shot);
}

// Why a window layout of the skin cannot be used, or nothing: "skin/main.xml: ... at line 3".
std::optional<std::string> LayoutProblem(std::string_view id) {
  std::string name = CResourceManager::GetInstance()->GetXmlPath(id);
  if (name.empty()) name = std::string(id);
  std::string error;
  if (LoadMarkupFile(ResourceFile(name), &error)) return std::nullopt;
  return "skin/" + name + ": " + error;
}

// The program cannot show its window: the user is told why (in both languages, since the language
// files may be damaged too) and the start ends.
int FailWithDamagedProgramFolder(const std::string& problem) {
  os::TraceF("program folder damaged: %s", problem.c_str());
  std::fprintf(stderr, "halvex-device: the program folder is damaged: %s\n", problem.c_str());
  // The message box is a layout of the skin as well: only a readable one is shown.
  if (LayoutProblem("XML_MSG")) return 1;
  os::MessageBoxRequest request;
  request.caption = app::kMainWindowTitle;
  request.text =
      std::string("The program folder is damaged and the window cannot be shown. ") +
      "Please reinstall the program.\n程序文件夹已损坏，无法显示窗口。请重新安装本程序。\n" +
      problem;
  os::MessageBoxes().Show(request);
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  const auto program = os::ProgramFolder();

  // 1. Private fonts; a missing one is skipped without a word.
  // A name that is the same file as an earlier one (a link) is not registered again: the CJK
  // faces are one 19 MB collection under two names.
  std::array<int, kFontFiles.size()> fonts{};
  for (std::size_t i = 0; i < kFontFiles.size(); ++i) {
    const auto file = program / kFontFiles[i];
    std::error_code error;
    const bool again =
        std::any_of(kFontFiles.begin(), kFontFiles.begin() + i, [&](const char* earlier) {
          return std::filesystem::equivalent(program / earlier, file, error);
        });
    if (!again) fonts[i] = AddFontFileResource(file);
  }
  if (fonts[0] != 0) CPaintManagerUI::SetFallbackFontFamily(kChineseFamily);
  const auto releaseFonts = [&] {
    for (auto it = fonts.rbegin(); it != fonts.rend(); ++it) RemoveFontFileResource(*it);
  };

  // 4. The product message.
  const auto& messages = app::Messages();
  os::TraceF("软件标示：%d", messages.product);
  if (messages.product < os::kFirstRegisteredMessage ||
      messages.product > os::kLastRegisteredMessage) {
    releaseFonts();
    return 0;
  }

  // 5. One instance: a second start hands over to the first and ends.
  os::SingleInstanceLock instance(app::kProductName);
  if (instance.HeldElsewhere()) {
    os::bus::Broadcast(app::kProductName, 0, 1);
    releaseFonts();
    return 0;
  }

  // The language choice lives in the settings; no installer makes the key on this system.
  os::SettingsStore::CreateKey(app::kSettingsKey);
  // Simulated devices: the emulator's models on the virtual backend, plugged in at start.
  std::unique_ptr<emu::Emulator> emulator;
  if (const char* simulate = std::getenv("HALVEX_SIMULATE"); simulate && *simulate) {
    hid::UseVirtualBackend();
    emulator = std::make_unique<emu::Emulator>();
    const std::string list = simulate;
    std::size_t start = 0;
    while (start <= list.size()) {
      const std::size_t comma = std::min(list.find(',', start), list.size());
      const std::string name = list.substr(start, comma - start);
      for (const emu::Kind kind : emu::kAllKinds) {
        if (name != "all" && name != emu::KindName(kind)) continue;
        // A device the user may not write, as without the udev rule (the window says so).
        if (const char* denied = std::getenv("HALVEX_SIMULATE_READONLY");
            denied && std::string_view(denied) == emu::KindName(kind))
          emulator->SetCableWritable(kind, false);
        emulator->PlugCable(kind);
        os::TraceF("simulated %s plugged in", std::string(emu::KindName(kind)).c_str());
      }
      start = comma + 1;
    }
  }

  // 6-7. Resources and control classes.
  CPaintManagerUI::SetResourceType(UILIB_FILE);
  CPaintManagerUI::SetResourcePath((program / "skin").string());
  CResourceManager::GetInstance()->LoadResource("res.xml");
  app::RegisterControlClasses();
  SetIconResource(107, "icon.png");
  if (Unattended())
    os::SetMessageBoxProvider(std::make_unique<UnattendedBoxes>());
  else
    os::SetMessageBoxProvider(std::make_unique<MsgWndProvider>());
  if (const auto problem = LayoutProblem("XML_MAIN")) {
    const int code = FailWithDamagedProgramFolder(*problem);
    CResourceManager::GetInstance()->Release();
    releaseFonts();
    return code;
  }

  // 9-10. The main window and the message loop.
  auto* window = new CMainWnd;
  window->SetEmulator(emulator.get());
  window->Create(0, app::kMainWindowTitle,
                 WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION |
                     WS_SYSMENU | WS_MINIMIZEBOX,
                 0, 0, 0, 800, 572);
  if (window->PaintManager().GetRoot() == nullptr) {
    // Well-formed, but nothing in it could be built.
    const int code = FailWithDamagedProgramFolder(
        "skin/" + CResourceManager::GetInstance()->GetXmlPath("XML_MAIN") +
        ": no window could be built from it");
    DestroyWindow(window->GetHWND());
    delete window;
    os::bus::Shutdown();
    CResourceManager::GetInstance()->Release();
    releaseFonts();
    return code;
  }
  window->CenterWindow();
  // Logout and kill end the program as the tray's exit does: devices released, files closed.
  {
    const os::TerminationSignals termination([window] {
      window->CloseChildWindows();
      window->Close(0);
    });
    CPaintManagerUI::MessageLoop();
  }

  // 11. Tear-down.
  delete window;
  os::bus::Shutdown();
  CResourceManager::GetInstance()->Release();
  releaseFonts();
  return 0;
}

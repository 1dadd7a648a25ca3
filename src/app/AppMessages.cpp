#include "app/AppMessages.h"

#include "platform/os/Bus.h"
#include "platform/os/Window.h"

namespace app {

namespace {
constexpr const char* kUpdateProgress = "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}";
constexpr const char* kLightControlState = "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}";
constexpr const char* kLightControlRequest = "{4695579F-999A-41d4-9FAF-EFFCE93EBF17}";
constexpr const char* kDeviceTableRequest = "{4695579F-999A-41d4-9FAF-EFFCE93EBF18}";
constexpr const char* kAudioCapture = "{4695579F-999A-41d4-9FAF-EFFCE93EBE19}";
constexpr std::array<const char*, 14> kHookNames = {
    "WM_HOOK_KEY_SINGLEKEY_MSG",       "WM_HOOK_KEY_HITKEY_MSG",
    "WM_HOOK_KEY_KBMACRO_MSG",         "WM_HOOK_KEY_MSMACRO_MSG",
    "WM_HOOK_KEY_KBMACROSINGLE_MSG",   "WM_HOOK_KEY_KBMACROPREVIOUS_MSG",
    "WM_HOOK_KEY_KBMACROLATER_MSG",    "WM_HOOK_MOU_SINGLEKEY_MSG",
    "WM_HOOK_MOU_HITKEY_MSG",          "WM_HOOK_MOU_KBMACRO_MSG",
    "WM_HOOK_MOU_MSMACRO_MSG",         "WM_HOOK_KEY_MSMACROSINGLE_MSG",
    "WM_HOOK_KEY_MSMACROPREVIOUS_MSG", "WM_HOOK_KEY_MSMACROLATER_MSG",
};
// The list names the right-button-down message twice; both get the same id.
constexpr std::array<const char*, 6> kMouseNames = {
    "UWM_MOUSERBUTTONDOWN_USER_MSG", "UWM_MOUSELBUTTONUP_USER_MSG",
    "UWM_MOUSELBUTTONDOWN_USER_MSG", "UWM_MOUSERBUTTONUP_USER_MSG",
    "UWM_MOUSERBUTTONDOWN_USER_MSG", "UWM_MOUSEMOVE_USER_MSG",
};
constexpr std::array<const char*, 4> kGameNames = {"Game_Start", "Game_End", "Game_Kill",
                                                   "Game_Death"};

RegisteredMessages Register() {
  RegisteredMessages m;
  m.product = os::RegisterMessage(kProductName);
  m.updateProgress = os::RegisterMessage(kUpdateProgress);
  m.lightControlState = os::RegisterMessage(kLightControlState);
  m.lightControlRequest = os::RegisterMessage(kLightControlRequest);
  m.deviceTableRequest = os::RegisterMessage(kDeviceTableRequest);
  m.audioCapture = os::RegisterMessage(kAudioCapture);
  for (std::size_t i = 0; i < kHookNames.size(); ++i)
    m.hook[i] = os::RegisterMessage(kHookNames[i]);
  for (std::size_t i = 0; i < kMouseNames.size(); ++i)
    m.mouse[i] = os::RegisterMessage(kMouseNames[i]);
  for (std::size_t i = 0; i < kGameNames.size(); ++i)
    m.game[i] = os::RegisterMessage(kGameNames[i]);
  return m;
}
}  // namespace

const RegisteredMessages& Messages() {
  static const RegisteredMessages messages = Register();
  return messages;
}

void AcceptCompanionMessages() {
  for (const char* name :
       {kProductName, kUpdateProgress, kLightControlRequest, kDeviceTableRequest, kAudioCapture})
    os::bus::AcceptFromOtherProcesses(name);
  for (const char* name : kGameNames) os::bus::AcceptFromOtherProcesses(name);
  // Audio frames are 2000 bytes; the tool window's table 1024.
  os::bus::SetCopyDataLimit(4096);
}

}  // namespace app

#pragma once
// The program's own numeric window messages, its timer ids and the selector tab's delays: each
// number has its home here. Dependency-free, so the windows of the program can share it.
#include <cstdint>

namespace app {

// Numeric messages to the main window (and its about window). The detection thread's reports
// (0x0C12 slot claimed, 0x0C13 slot lost) are the device layer's: device::kMsgSlotConnected/Lost.
namespace msg {
inline constexpr std::uint32_t kHook = 0x041E;  // wParam 1 install, 0 uninstall
inline constexpr std::uint32_t kDebugTrace = 0x04C8;
inline constexpr std::uint32_t kShowProgress = 0x0C00;
inline constexpr std::uint32_t kLanguage = 0x0C11;  // wParam = language index
inline constexpr std::uint32_t kOpenSettings = 0x0C15;
inline constexpr std::uint32_t kClearUpdateBadge = 0x0C16;
inline constexpr std::uint32_t kTabOnline = 0x0D03;  // wParam = model row, lParam 1 online, 0 not

// wParam of the power broadcast.
inline constexpr std::uintptr_t kPowerSuspend = 4;
inline constexpr std::uintptr_t kPowerResume = 18;
}  // namespace msg

// Timers of the main window.
namespace timer {
inline constexpr std::uintptr_t kAdjustDpi = 1011;  // size and DPI once the window is up
inline constexpr std::uintptr_t kTrayMenu = 1032;
inline constexpr std::uintptr_t kProfileCombo = 1055;
inline constexpr std::uintptr_t kGameRestore = 1066;
// Automation: screenshot and quit after the first pass.
inline constexpr std::uintptr_t kAfterFirstPaint = 9901;

// Timers of a selector tab; they drive its page.
inline constexpr std::uint32_t kTabFrame = 1000;
inline constexpr std::uint32_t kTabAttach = 1001;
inline constexpr std::uint32_t kTabRefresh = 1002;
inline constexpr std::uint32_t kTabReserved15 = 1003;
inline constexpr std::uint32_t kTabReserved16 = 1004;
inline constexpr std::uint32_t kTabWirelessStatus = 1005;
inline constexpr std::uint32_t kTabLinkCheck = 1007;
}  // namespace timer

// Delays of the selector tab's timers, in ms.
namespace tabdelay {
inline constexpr std::uint32_t kAttachMs = 500;    // attached: first step of the attach
inline constexpr std::uint32_t kFirstFrameMs = 5;  // attach finished: first frame
inline constexpr std::uint32_t kFramePeriodMs =
    50;  // at most one light repaint per period as colours change
inline constexpr std::uint32_t kFirstStatusMs = 50;       // attach finished: first power status
inline constexpr std::uint32_t kStatusPeriodMs = 5000;    // power status while open
inline constexpr std::uint32_t kFirstLinkCheckMs = 2000;  // on the receiver: first link check
inline constexpr std::uint32_t kLinkRecheckMs = 500;      // one failed check: the next soon after
inline constexpr std::uint32_t kLinkCheckPeriodMs = 3000;
inline constexpr std::uint32_t kLinkDownRetryMs = 3000;  // link down or offline: try again
inline constexpr std::uint32_t kRefreshMs = 50;  // the device asked for its settings to be read
}  // namespace tabdelay

}  // namespace app

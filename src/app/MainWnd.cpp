#include "app/MainWnd.h"

#include <cstdlib>

#include "app/AppIds.h"
#include "app/AppMessages.h"
#include "app/Automation.h"
#include "app/Language.h"
#include "app/PageTables.h"
#include "device/DataFolder.h"
#include "devices/DeviceKinds.h"
#include "platform/os/Bus.h"
#include "platform/os/Trace.h"
#include "profiles/JsonFile.h"
#include "windows/CustomControls.h"
#include "windows/DeviceOption.h"
#include "windows/MsgWnd.h"

using namespace DuiLib;

namespace {
HWND g_mainWindow = 0;

constexpr const char* kFontFace = "Verdana Unicode MS";
constexpr const char* kTitleBarNames[] = {"closebtn", "maxbtn",       "restorebtn",
                                          "minbtn",   "skinbtn",      "gamemodebtn",
                                          "cloudbtn", "smarteyesbtn", "setbtn"};

bool IsFontTableLanguage(int index) {
  return index == 0 || index == 2 || index == 15;
}

// One message for every stored file kept aside so far; nothing when there is none.
void TellKeptAsideFiles(HWND window, int dpi) {
  const auto kept = storedjson::TakeKeptAside();
  if (kept.empty() || !IsWindow(window)) return;
  std::string text = CResourceManager::GetInstance()->GetText("stored_file_kept_text");
  // Appended in two steps: GCC 12 at -O3 warns (falsely) about the temporary of "\n" + string.
  for (const auto& path : kept) {
    text += '\n';
    text += path.string();
  }
  os::TraceF("stored files kept aside: %zu, the user is told", kept.size());
  ShowMessage(window, CResourceManager::GetInstance()->GetText("message_title"), text, dpi, 0, 0);
}
}  // namespace

CMainWnd::CMainWnd()
    : m_hook([this](int mode, const hook::KeyEvent& e) { OnHookKey(mode, e); },
             [this](int mode, const hook::ButtonEvent& e) { OnHookButton(mode, e); }),
      m_reactiveHook(
          [this](int, const hook::KeyEvent& e) {
            if (!m_awake) return;
            ForEachPage({device::PageType::Keyboard}, [&](CTarnwellUSBDevice& p) {
              if (auto* k = static_cast<CTarnwellKeyboardDevice*>(
                      p.GetInterface("TarnwellKeyboardDevice"));
                  k && k->WantsReactiveKeys())
                k->OnDesktopKey(e);
            });
          },
          {}) {}

CMainWnd::~CMainWnd() {
  if (g_mainWindow == GetHWND()) g_mainWindow = 0;
  // The language table must not ask a window that is gone.
  CResourceManager::GetInstance()->SetTextQueryInterface(nullptr);
}

HWND CMainWnd::MainWindowHandle() {
  return g_mainWindow;
}

void CMainWnd::InitWindow() {
  os::Trace("InitWindow");
  CResourceManager::GetInstance()->SetTextQueryInterface(this);
  app::LoadBaseLanguageTexts(device::DefaultDataFolder() / "Language.config", "lan_cn.xml");
  for (std::size_t i = 0; i < m_titleBar.size(); ++i)
    m_titleBar[i] = m_pm.FindControl(kTitleBarNames[i]);
  g_mainWindow = GetHWND();
  SetIcon(107);
  m_tray.CreateTrayIcon(GetHWND(), 107, app::kMainWindowTitle);
  // Reachable by the companions and by a second start of the program.
  os::bus::RegisterTopLevel(GetHWND(), GetWindowClassName(), app::kMainWindowTitle);
}

void CMainWnd::OnWindowInit() {
  if (m_initialised) return;
  m_initialised = true;
  const auto& messages = app::Messages();
  // Only the companions' messages may come from other processes.
  app::AcceptCompanionMessages();
  os::bus::Broadcast(os::RegisteredMessageName(messages.lightControlState), 1, 1);
  ApplyLanguage(app::LanguageIndexFromRegistry(device::DefaultDataFolder() / "Language.config"));
  // The offline mouse and keyboard pages exist from the start, their tabs hidden.
  for (std::size_t t = 0; t < 2; ++t) {
    const app::PageTemplate& templ = app::kPageTemplates[t];
    if (const auto row = device::FindInterfaceRow(templ.Key())) BuildPage(*row, templ.role);
  }
  m_screenWidth = GetSystemMetrics(SM_CXSCREEN);
  m_screenHeight = GetSystemMetrics(SM_CYSCREEN);
  ShowWindow(false);
  if (app::Automation::Enabled(m_emulator))
    m_automation = std::make_unique<app::Automation>(*this, m_emulator);
  StartWorkers();
  LoadAudioLightSettings();
  os::SetTimer(GetHWND(), app::timer::kAdjustDpi, 100);
}

CTarnwellUSBDevice* CMainWnd::BuildPage(std::size_t row, std::uint16_t role) {
  if (row >= device::kInterfaceRows) return nullptr;
  const device::InterfaceEntry slot = m_slots.Get(row);
  std::uint16_t kind = slot.kind, vendor = slot.VendorID, product = slot.ProductID;
  if (kind == device::kKindMouseReceiver) {
    kind = device::kKindMouse;
    if (slot.hasPartner) {
      const device::InterfaceEntry partner = m_slots.Get(slot.partnerRow);
      vendor = partner.VendorID;
      product = partner.ProductID;
    }
  }
  const auto model = device::FindRow(app::kPageTemplates, {vendor, product, kind, role},
                                     [](const app::PageTemplate& t) { return t.Key(); });
  if (!model) return nullptr;
  const std::size_t t = *model;
  const app::PageTemplate& templ = app::kPageTemplates[t];
  const app::PageLayout& layout = app::kPageLayouts[t];

  auto* switchPower = static_cast<CContainerUI*>(m_pm.FindControl("device_power_switch"));
  auto* pages = static_cast<CTabLayoutUI*>(m_pm.FindControl("device_switch"));
  auto* tabs = static_cast<CContainerUI*>(m_pm.FindControl("device_select_layout"));
  if (!switchPower || !pages || !tabs) return nullptr;
  // Built without a parent; whatever fails drops what was built before it.
  std::unique_ptr<CControlUI> power(
      CDialogBuilder().Create(app::kPowerPanelLayout, {}, this, &m_pm));
  std::unique_ptr<CControlUI> tab(CDialogBuilder().Create(templ.selectorLayout, {}, this, &m_pm));
  // A damaged page layout still gives the device its tab, with the error shown in the page.
  CDialogBuilder pageBuilder;
  pageBuilder.SetShowErrorInPlace(true);
  std::unique_ptr<CControlUI> pageControl(pageBuilder.Create(layout.layout, {}, this, &m_pm));
  auto* option = tab ? static_cast<CDeviceOptionUI*>(tab->GetInterface("DeviceOption")) : nullptr;
  auto* page =
      pageControl ? static_cast<CTarnwellUSBDevice*>(pageControl->GetInterface("TarnwellUSBDevice"))
                  : nullptr;
  auto* panel =
      power ? static_cast<CMpDevicePowerUI*>(power->GetInterface("MpDevicePower")) : nullptr;
  if (!option || !page || !panel) {
    os::TraceF("page of model %zu not built", t);
    return nullptr;
  }

  switchPower->Add(power.release());
  panel->SetPanelType(kind, role);
  m_powerPanels.push_back(panel);

  page->SetPageLayoutPath(layout.layout);
  page->SetMainWindow(GetHWND());
  page->SetKeyButtonCount(static_cast<std::size_t>(layout.keyButtonCount));
  page->SetLedCount(static_cast<std::size_t>(layout.ledCount));
  if (kind != device::kKindHeadset) page->SetModelRow(static_cast<int>(t));
  page->SetHasWireless(layout.wireless);
  page->SetProfileId("");
  page->SetKindName(templ.kindName);
  page->SetPowerPanel(panel);
  page->SetInterfaceEntry(slot);
  page->SetLightTableIndex(templ.pageType);
  page->SetLightConfigStem(layout.configStem);
  pages->Add(pageControl.release());
  page->InitPage();
  {
    std::lock_guard lock(m_syncMutex);
    m_pages[device::Index(templ.pageType)].push_back(page);
  }

  tabs->Add(tab.release());
  if (option->SynchroBox()) option->SynchroBox()->SetVisible(false);
  if (option->SelectButton()) {
    option->SelectButton()->SetGroup(templ.tabGroup);
    option->SelectButton()->BindTabLayoutName("device_switch");
    option->SelectButton()->BindTabIndex(pages->GetCount() - 1);
  }
  option->SetPowerSwitch(templ.powerSwitch, switchPower->GetItemIndex(panel));
  option->SetDeviceImages(kind, role);
  option->SetVisible(false);
  option->SetTabVisible(false);
  if (option->NameLabel()) option->NameLabel()->SetText(templ.kindName);
  option->SetPage(page, pages->GetCount() - 1);
  page->SetSelectorTab(option);
  if (auto* keyboard =
          static_cast<CTarnwellKeyboardDevice*>(page->GetInterface("TarnwellKeyboardDevice"))) {
    keyboard->SetRefreshRequestHandler(
        [option] { option->StartTimer(app::timer::kTabRefresh, app::tabdelay::kRefreshMs); });
    keyboard->SetReactiveModeHandler(
        [this, window = GetHWND()] { os::PostCall(window, [this] { UpdateReactiveHook(); }); });
  }
  // The connection reports from any thread; the window takes it on its own. A report that
  // arrives after the window is gone goes nowhere.
  page->Link().SetNotify([this, page, window = GetHWND()](device::ConnectionEvent event) {
    os::PostCall(window, [this, page, event] { OnConnectionEvent(*page, event); });
  });
  return page;
}

void CMainWnd::UpdateReactiveHook() {
  bool wanted = false;
  ForEachPage({device::PageType::Keyboard}, [&](CTarnwellUSBDevice& p) {
    auto* k = static_cast<CTarnwellKeyboardDevice*>(p.GetInterface("TarnwellKeyboardDevice"));
    wanted = wanted || (k && k->WantsReactiveKeys());
  });
  // Read only while a reactive effect runs: the keys are used for the lights and nothing else.
  if (wanted && !m_reactiveHook.Installed())
    m_reactiveHook.InstallHooks(1, GetHWND(), true, false);
  else if (!wanted && m_reactiveHook.Installed())
    m_reactiveHook.RemoveHooks();
}

void CMainWnd::StartWorkers() {
  for (std::size_t slot = 0; slot < kWorkerSlots; ++slot)
    m_workers[slot] = std::make_unique<os::WorkerThread>("slot " + std::to_string(slot));
  m_detection =
      std::make_unique<device::DeviceDetection>(m_slots, GetHWND(), app::Messages().product);
  m_workers[kDetectionSlot]->Start([this](os::Event& stop) { m_detection->Run(stop); });
  m_workers[kLightSyncSlot]->Start([this](os::Event& stop) { LightSyncThread(stop); });
}

bool CMainWnd::WorkerRunning(std::size_t slot) const {
  return slot < kWorkerSlots && m_workers[slot] && m_workers[slot]->Running();
}

void CMainWnd::StopWorkers() {
  m_trayGoneAtStop = !m_tray.Enabled();
  ShowWindow(false);
  for (auto& worker : m_workers)
    if (worker && worker->StopEvent()) worker->StopEvent()->Set();
  m_lightSyncWake.Set();
  using device::PageType;
  const auto all = {PageType::Keyboard, PageType::Mouse, PageType::MousePad, PageType::Headset};
  ForEachPage(all, [](CTarnwellUSBDevice& p) { p.RequestStopThreads(); });
  ForEachPage(all, [](CTarnwellUSBDevice& p) {
    if (!p.StopThreads(std::chrono::milliseconds(1000)))
      os::TraceF("page %s: threads left to finish alone", p.KindName().c_str());
  });
  for (std::size_t slot = 0; slot < kWorkerSlots; ++slot) {
    if (!m_workers[slot] || !m_workers[slot]->Running()) {
      os::TraceF("worker slot %zu: no thread", slot);
      continue;
    }
    if (m_workers[slot]->Stop(std::chrono::milliseconds(1000)))
      os::TraceF("worker slot %zu: ended", slot);
    else
      os::TraceF("worker slot %zu: did not end in time; left to finish alone", slot);
  }
}

void CMainWnd::LoadAudioLightSettings() {
  const auto user = device::UserDataFolder() / "AudioFile.json";
  const auto usable = [](const Json::Value& file) {
    return storedjson::Object(file, "Device") != nullptr;
  };
  UserJsonFile stored = OpenUserJsonFile(user, usable);
  Json::Value file = std::move(stored.value);
  if (!stored.usable) {
    file = LoadJsonFile(device::DefaultDataFolder() / "AudioFile.json");
    if (!usable(file)) file = Json::Value();
    // A user's file that could not be moved aside is left alone; the default serves this run.
    if (!file.isNull() && stored.mayWrite) SaveJsonFile(user, file);
  }
  m_audioSettings = file.isObject() ? file["Device"] : Json::Value();
  // This is the last stored file read at start: tell the user once about any that was kept aside,
  // after the window's own start-up has finished.
  os::PostCall(GetHWND(), [this, window = GetHWND()] { TellKeptAsideFiles(window, Dpi()); });
}

void CMainWnd::RebuildFontTable() {
  m_pm.RemoveAllFonts(true);
  m_pm.RemoveAllFonts(false);
  struct Row {
    int id, size;
    bool bold, underline;
  };
  static constexpr Row kFonts[] = {
      {0, 15, false, false}, {1, 14, false, true},  {2, 18, false, false},  {3, 30, false, false},
      {4, 16, false, false}, {5, 20, false, false}, {6, 22, false, false},  {7, 14, false, false},
      {8, 12, false, false}, {9, 11, false, false}, {10, 10, false, false}, {11, 28, false, false},
      {50, 18, true, false}};
  m_pm.SetDefaultFont(kFontFace, 14, false, false, false, true);
  for (const Row& row : kFonts)
    m_pm.AddFont(row.id, kFontFace, row.size, row.bold, row.underline, false, true);
}

void CMainWnd::ApplyLanguage(int index) {
  if (index == m_languageIndex) return;
  if (IsFontTableLanguage(index) || IsFontTableLanguage(m_languageIndex) || m_languageIndex == -1)
    RebuildFontTable();
  m_languageIndex = index;
  const auto entries = app::ReadLanguageConfig(device::DefaultDataFolder() / "Language.config");
  const app::LanguageEntry entry = index >= 0 && static_cast<std::size_t>(index) < entries.size()
                                       ? entries[static_cast<std::size_t>(index)]
                                       : app::LanguageEntry{};
  CResourceManager* resources = CResourceManager::GetInstance();
  resources->SetLanguage(entry.name);
  if (!entry.file.empty()) resources->LoadLanguage(entry.file);
  resources->ReloadText();
  app::StoreLanguageId(entry.id);
  InvalidateRect(GetHWND(), nullptr, true);
  if (m_aboutWnd) os::SendMessage(m_aboutWnd, app::msg::kLanguage, 0, 0);
  if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
  m_pm.NeedUpdate();
}

void CMainWnd::ShowAbout() {
  if (m_aboutWnd) return;
  auto* about = new CAboutWnd;
  m_aboutWnd =
      about->Create(GetHWND(), "  ", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, 0, 0, 800, 572);
  if (!m_aboutWnd) {
    delete about;
    return;
  }
  about->CenterWindow();
  about->ShowModal();
  m_aboutWnd = 0;
}

CControlUI* CMainWnd::CreateControl(std::string_view pstrClass) {
  const auto is = [&](std::string_view tag) { return EqualsAsciiNoCase(pstrClass, tag); };
  if (is("CircleProgress")) return new CCircleProgressUI;
  if (is("HandImgButton")) return new CHandImgButtonUI;
  if (is("AudioRecord")) return new CAudioRecordUI;
  if (is("HandImgSelectButton")) return new CHandImgSelectButtonUI;
  if (is("RedioMacroButton")) return new CRedioMacroButtonUI;
  if (is("TarnwellMousePadDevice")) return new CTarnwellMousePadDevice;
  if (is("TarnwellHS6533Device")) return new CTarnwellHS6533Device;
  if (is("TarnwellMouseDevice")) return new CTarnwellMouseDevice;
  if (is("TarnwellKeyboardDevice")) return new CTarnwellKeyboardDevice;
  // Panels kept in layouts of their own, built apart: no callback, so the tags inside them
  // resolve through the control factory.
  struct SubLayout {
    const char* tag;
    const char* file;
  };
  static constexpr SubLayout kSubLayouts[] = {
      {"KeySetControlUI", "XML/CustomControlXML/KeySetControl.xml"},
      {"MacroSetControlUI", "XML/CustomControlXML/MacroControl.xml"},
      {"LightSetControlUI", "XML/CustomControlXML/LightControl.xml"},
  };
  for (const SubLayout& sub : kSubLayouts) {
    if (!is(sub.tag)) continue;
    CDialogBuilder builder;
    return builder.Create(sub.file, {}, nullptr, &m_pm, nullptr);
  }
  return nullptr;
}

LRESULT CMainWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  m_tray.DeleteTrayIcon();
  PostQuitMessage(0);
  bHandled = FALSE;  // the custom handler sees it too
  return 0;
}

void CMainWnd::OnFinalMessage(HWND hWnd) {
  WindowImplBase::OnFinalMessage(hWnd);
}

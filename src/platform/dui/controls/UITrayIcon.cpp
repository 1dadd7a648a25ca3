#include "platform/dui/controls/UITrayIcon.h"

#include <QIcon>
#include <QSystemTrayIcon>
#include <string>

#include "platform/dui/controls/UITrayIconImpl.h"
#include "platform/dui/core/UIBase.h"
#include "platform/dui/utils/UIImageFile.h"
#include "platform/os/Trace.h"

namespace DuiLib {

namespace {
std::optional<bool> g_trayOverride;  // user-interface thread only
}  // namespace

void CTrayIcon::Impl::Activated(int reason) {
  const auto post = [this](UINT mouseMessage) {
    os::PostMessage(window, message, iconId, static_cast<LPARAM>(mouseMessage));
  };
  switch (static_cast<QSystemTrayIcon::ActivationReason>(reason)) {
    case QSystemTrayIcon::Trigger:
      post(WM_LBUTTONDOWN);
      post(WM_LBUTTONUP);
      break;
    case QSystemTrayIcon::DoubleClick:
      post(WM_LBUTTONDBLCLK);
      break;
    case QSystemTrayIcon::Context:
      post(WM_RBUTTONDOWN);
      post(WM_RBUTTONUP);
      break;
    case QSystemTrayIcon::MiddleClick:
      post(WM_MBUTTONDOWN);
      post(WM_MBUTTONUP);
      break;
    default:
      break;
  }
}

CTrayIcon::CTrayIcon() : d(std::make_unique<Impl>()) {}

CTrayIcon::~CTrayIcon() {
  DeleteTrayIcon();
}

void CTrayIcon::CreateTrayIcon(HWND hRecvWnd, UINT uIconIDResource, std::string_view toolTipText,
                               UINT uMessage) {
  DeleteTrayIcon();
  d->window = hRecvWnd;
  d->iconId = uIconIDResource;
  d->message = uMessage != 0 ? uMessage : UIMSG_TRAYICON;
  d->icon = std::make_unique<QSystemTrayIcon>();
  Impl* impl = d.get();
  QObject::connect(d->icon.get(), &QSystemTrayIcon::activated,
                   [impl](QSystemTrayIcon::ActivationReason reason) {
                     impl->Activated(static_cast<int>(reason));
                   });
  SetIcon(uIconIDResource);
  SetTooltipText(toolTipText);
  if (!QSystemTrayIcon::isSystemTrayAvailable())
    os::Trace("dui: no system tray here; the tray icon stays hidden");
  d->icon->show();
}

void CTrayIcon::DeleteTrayIcon() {
  if (!d->icon) return;
  d->icon->hide();
  d->icon.reset();
}

bool CTrayIcon::SetTooltipText(std::string_view toolTipText) {
  if (!d->icon) return false;
  d->icon->setToolTip(
      QString::fromUtf8(toolTipText.data(), static_cast<qsizetype>(toolTipText.size())));
  return true;
}

std::string CTrayIcon::GetTooltipText() const {
  return d->icon ? d->icon->toolTip().toStdString() : std::string();
}

bool CTrayIcon::SetIcon(UINT uIconIDResource) {
  const std::string file = GetIconResource(uIconIDResource);
  if (file.empty()) {
    os::TraceF("dui: no icon registered for resource %u", uIconIDResource);
    return false;
  }
  return SetIcon(file);
}

bool CTrayIcon::SetIcon(std::string_view file) {
  if (!d->icon) return false;
  const QIcon icon = IconFromFile(std::string(file));
  if (icon.isNull()) return false;
  d->icon->setIcon(icon);
  return true;
}

bool CTrayIcon::Enabled() const {
  return d->icon != nullptr;
}
bool CTrayIcon::IsVisible() const {
  return d->icon && d->icon->isVisible();
}
void CTrayIcon::SetShowIcon() {
  if (d->icon) d->icon->show();
}
void CTrayIcon::SetHideIcon() {
  if (d->icon) d->icon->hide();
}
UINT CTrayIcon::GetMessage() const {
  return d->message;
}

bool CTrayIcon::SystemTrayAvailable() {
  return g_trayOverride.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void CTrayIcon::OverrideSystemTrayAvailable(std::optional<bool> available) {
  g_trayOverride = available;
}

}  // namespace DuiLib

// Entry point. For now a minimal window that follows the single-instance rule and answers the
// handover of a second start; the device pages replace it.
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "platform/os/Bus.h"
#include "platform/os/SingleInstance.h"
#include "platform/os/Trace.h"
#include "platform/os/Window.h"

namespace {
constexpr const char* kProductName = "Halvex R40 GamingDevice";
constexpr const char* kWindowTitle = "Halvex Keyboard Device";

int SaveScreenshotAndQuit(QWidget& window, const char* path) {
  QTimer::singleShot(300, &window, [&window, path] {
    const bool saved = window.grab().save(QString::fromUtf8(path), "PNG");
    std::printf("%s\n", saved ? path : "screenshot failed");
    std::fflush(stdout);
    QApplication::exit(saved ? 0 : 1);
  });
  return QApplication::exec();
}
}  // namespace

int main(int argc, char* argv[]) {
  const std::uint32_t productMessage = os::RegisterMessage(kProductName);
  os::TraceF("product message: %u", productMessage);

  os::SingleInstanceLock instance(kProductName);
  if (instance.HeldElsewhere()) {
    os::bus::Broadcast(kProductName, 0, 1);
    os::Trace("another instance runs; handed over");
    return 0;
  }

  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QString::fromUtf8(kWindowTitle));
  window.resize(800, 572);
  window.setStyleSheet("background-color: #15171C; color: #E8EAED; font-size: 14px;");
  auto* layout = new QVBoxLayout(&window);
  auto* label = new QLabel(QString::fromUtf8(kWindowTitle), &window);
  label->setAlignment(Qt::AlignCenter);
  label->setStyleSheet("font-size: 22px; color: #22C7E8;");
  layout->addWidget(label);

  const os::WindowHandle handle = os::CreateWindowHandle(
      [&window, productMessage](std::uint32_t msg, os::WParam, os::LParam lParam) -> os::LResult {
        if (msg == productMessage) {
          os::TraceF("product message received (lParam %ld); showing the window",
                     static_cast<long>(lParam));
          window.showNormal();
          window.raise();
          window.activateWindow();
        }
        return 0;
      });
  os::bus::AcceptFromOtherProcesses(kProductName);
  os::bus::RegisterTopLevel(handle, kProductName, kWindowTitle);

  window.show();
  int code = 0;
  if (const char* screenshot = std::getenv("HALVEX_SCREENSHOT"); screenshot && *screenshot)
    code = SaveScreenshotAndQuit(window, screenshot);
  else
    code = QApplication::exec();
  os::bus::UnregisterTopLevel(handle);
  os::DestroyWindowHandle(handle);
  os::bus::Shutdown();
  return code;
}

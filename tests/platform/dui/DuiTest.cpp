#include "DuiTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

namespace duitest {

void TestWindow::Notify(TNotifyUI& msg) {
  Note note;
  note.type = msg.sType;
  note.sender = msg.pSender != nullptr ? msg.pSender->GetName() : std::string();
  note.wParam = msg.wParam;
  note.lParam = msg.lParam;
  if (auto* option = msg.pSender != nullptr ? dynamic_cast<COptionUI*>(msg.pSender) : nullptr)
    note.selected = option->IsSelected();
  if (msg.sType == DUI_MSGTYPE_WINDOWINIT) order.push_back("windowinit");
  notes.push_back(note);
  if (onNotify) onNotify(msg);
  WindowImplBase::Notify(msg);
}

std::vector<std::string> TestWindow::Log() const {
  std::vector<std::string> log;
  for (const Note& note : notes)
    if (note.type != DUI_MSGTYPE_TIMER) log.push_back(note.type + ":" + note.sender);
  return log;
}

std::unique_ptr<TestWindow> Open(std::string xml, int width, int height) {
  auto window = std::make_unique<TestWindow>(std::move(xml));
  window->Create(0, "test", WS_POPUP, 0, 0, 0, width, height);
  window->ShowWindow(true, true);
  HostWidget* host = window->host();
  EXPECT_TRUE(host != nullptr);
  if (host == nullptr) return window;
  EXPECT_TRUE(QTest::qWaitForWindowExposed(host));
  testsupport::PumpUntil(
      [&] { return !window->order.empty() && window->order.back() == "windowinit"; });
  Settle();
  return window;
}

QPoint Center(CControlUI* control) {
  const RECT& rc = control->GetPos();
  return QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

void Press(TestWindow& window, QPoint at, Qt::MouseButton button) {
  QTest::mousePress(window.host(), button, Qt::NoModifier, at);
}

void Release(TestWindow& window, QPoint at, Qt::MouseButton button) {
  QTest::mouseRelease(window.host(), button, Qt::NoModifier, at);
}

void Click(TestWindow& window, CControlUI* control, Qt::MouseButton button) {
  const QPoint at = Center(control);
  Press(window, at, button);
  Release(window, at, button);
}

void DoubleClick(TestWindow& window, CControlUI* control) {
  const QPoint at = Center(control);
  QTest::mousePress(window.host(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(window.host(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(window.host(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(window.host(), Qt::LeftButton, Qt::NoModifier, at);
}

void MoveMouse(TestWindow& window, QPoint at, Qt::MouseButtons buttons) {
  QWidget* host = window.host();
  QMouseEvent move(QEvent::MouseMove, at, host->mapToGlobal(at), Qt::NoButton, buttons,
                   Qt::NoModifier);
  QApplication::sendEvent(host, &move);
}

void Wheel(QWidget* widget, QPoint at, int delta) {
  QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
}

void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(widget, key, modifiers);
}

void Settle() {
  testsupport::PumpFor(std::chrono::milliseconds(30));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ResourceFolder::ResourceFolder() {
  CResourceManager::GetInstance()->Release();
  CPaintManagerUI::Term();
  CPaintManagerUI::SetResourcePath(dir_.path().toStdString());
}

ResourceFolder::~ResourceFolder() {
  CResourceManager::GetInstance()->Release();
  CPaintManagerUI::Term();
  CPaintManagerUI::SetResourcePath("");
}

std::string ResourceFolder::Path(const std::string& name) const {
  return (dir_.path() + "/" + QString::fromStdString(name)).toStdString();
}

void ResourceFolder::Write(const std::string& name, const std::string& text) const {
  const QString path = QString::fromStdString(Path(name));
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.data(), static_cast<qint64>(text.size()));
}

void ResourceFolder::Image(const std::string& name, int width, int height, QRgb color) const {
  Image(name, width, height, [color](int, int) { return color; });
}

void ResourceFolder::Image(const std::string& name, int width, int height,
                           const std::function<QRgb(int, int)>& pixel) const {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, pixel(x, y));
  const QString path = QString::fromStdString(Path(name));
  QDir().mkpath(QFileInfo(path).path());
  ASSERT_TRUE(image.save(path, "PNG"));
}

}  // namespace duitest

#pragma once
// Test support for the user-interface library: real windows built from layout text, shown under
// the offscreen platform, driven with real Qt input events, with a log of the notifications.
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dui/UIlib.h"
#include "platform/dui/core/UIHost.h"
#include "platform/dui/core/UIManagerImpl.h"
#include "support/EventLoop.h"

namespace duitest {

using namespace DuiLib;

struct Note {
  std::string type;
  std::string sender;  // "" for a null sender
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool selected = false;  // IsSelected() of an option sender when the note was sent
};

class TestWindow : public WindowImplBase {
 public:
  explicit TestWindow(std::string xml) : xml_(std::move(xml)) {}

  std::vector<Note> notes;
  std::function<CControlUI*(std::string_view)> factory;
  std::function<void(TNotifyUI&)> onNotify;
  // Sees the window's own messages first; leaves bHandled false for the rest.
  std::function<LRESULT(UINT, WPARAM, LPARAM, BOOL&)> onMessage;
  std::vector<std::string> order;  // InitWindow and windowinit, in the order they came

  std::string_view GetWindowClassName() const override { return "TestWindow"; }
  std::string GetSkinFile() override { return xml_; }
  void InitWindow() override { order.push_back("InitWindow"); }
  CControlUI* CreateControl(std::string_view tag) override {
    return factory ? factory(tag) : nullptr;
  }
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override {
    bHandled = FALSE;
    return onMessage ? onMessage(uMsg, wParam, lParam, bHandled) : 0;
  }

  CPaintManagerUI& pm() { return m_pm; }
  HostWidget* host() const { return FindHost(GetHWND()); }
  template <typename T = CControlUI>
  T* Find(std::string_view name) {
    return dynamic_cast<T*>(m_pm.FindControl(name));
  }
  // "type:sender" of every note except timers, in order.
  std::vector<std::string> Log() const;
  void Clear() { notes.clear(); }

 private:
  std::string xml_;
};

// A window with the layout, shown at the given size, laid out and initialised ("windowinit").
std::unique_ptr<TestWindow> Open(std::string xml, int width = 400, int height = 300);

QPoint Center(CControlUI* control);
void Press(TestWindow& window, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void Release(TestWindow& window, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void Click(TestWindow& window, CControlUI* control, Qt::MouseButton button = Qt::LeftButton);
// Press, release, double-click, release: what a real double-click delivers.
void DoubleClick(TestWindow& window, CControlUI* control);
void MoveMouse(TestWindow& window, QPoint at, Qt::MouseButtons buttons = Qt::NoButton);
void Wheel(QWidget* widget, QPoint at, int delta);
void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Runs the event loop until painting and posted work are done.
void Settle();

// A folder of files for one test, set as the resource path; resets the shared resources.
class ResourceFolder {
 public:
  ResourceFolder();
  ~ResourceFolder();
  std::string Path(const std::string& name) const;
  void Write(const std::string& name, const std::string& text) const;
  // A PNG filled with one ARGB colour, or with a callback per pixel.
  void Image(const std::string& name, int width, int height, QRgb color) const;
  void Image(const std::string& name, int width, int height,
             const std::function<QRgb(int, int)>& pixel) const;

 private:
  QTemporaryDir dir_;
};

}  // namespace duitest

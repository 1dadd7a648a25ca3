#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <set>
#include <utility>

#include "platform/hook/InputHook.h"

namespace {

// Records the key events that reach it.
class KeyWidget final : public QWidget {
 public:
  std::set<std::pair<QEvent::Type, int>> seen;  // Qt adds a shortcut check to a press

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease ||
        e->type() == QEvent::ShortcutOverride)
      seen.emplace(e->type(), static_cast<QKeyEvent*>(e)->key());
    return QWidget::event(e);
  }
};

void Send(QWidget& to, QEvent::Type type, int key, const QString& text = {}) {
  QKeyEvent event(type, key, Qt::NoModifier, text);
  QApplication::sendEvent(&to, &event);
}

TEST(SwallowKeys, WhileOnOnlyTheLockKeysReachTheControls) {
  QLineEdit edit;
  KeyWidget widget;
  hook::SetSwallowKeysInProgram(true);
  Send(edit, QEvent::KeyPress, Qt::Key_A, "a");
  for (const auto type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease})
    for (const int key : {Qt::Key_A, Qt::Key_Return, Qt::Key_Control, Qt::Key_CapsLock,
                          Qt::Key_NumLock, Qt::Key_ScrollLock})
      Send(widget, type, key);
  hook::SetSwallowKeysInProgram(false);

  EXPECT_EQ(edit.text(), "");
  const std::set<std::pair<QEvent::Type, int>> locks{{QEvent::ShortcutOverride, Qt::Key_CapsLock},
                                                     {QEvent::ShortcutOverride, Qt::Key_NumLock},
                                                     {QEvent::ShortcutOverride, Qt::Key_ScrollLock},
                                                     {QEvent::KeyPress, Qt::Key_CapsLock},
                                                     {QEvent::KeyPress, Qt::Key_NumLock},
                                                     {QEvent::KeyPress, Qt::Key_ScrollLock},
                                                     {QEvent::KeyRelease, Qt::Key_CapsLock},
                                                     {QEvent::KeyRelease, Qt::Key_NumLock},
                                                     {QEvent::KeyRelease, Qt::Key_ScrollLock}};
  EXPECT_EQ(widget.seen, locks);

  // Off again: typing works.
  Send(edit, QEvent::KeyPress, Qt::Key_A, "a");
  EXPECT_EQ(edit.text(), "a");
  // Turning it off twice, or on twice, changes nothing.
  hook::SetSwallowKeysInProgram(false);
  hook::SetSwallowKeysInProgram(true);
  hook::SetSwallowKeysInProgram(true);
  Send(edit, QEvent::KeyPress, Qt::Key_B, "b");
  hook::SetSwallowKeysInProgram(false);
  Send(edit, QEvent::KeyPress, Qt::Key_C, "c");
  EXPECT_EQ(edit.text(), "ac");
}

}  // namespace

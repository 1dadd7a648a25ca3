// The program's message box as a real window: which buttons it shows and what each way of
// closing it returns.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/WindowFixture.h"
#include "windows/MsgWnd.h"

namespace {

class MessageBox : public Windows {};

TEST_F(MessageBox, EveryButtonSetReturnsOneOnlyForConfirm) {
  struct Case {
    int buttons;
    const char* press;
    int code;
    bool cancelShown;
  } cases[] = {
      {0, "closebtn", 0, false},  // a notice closed with the title bar's button
      {0, "confirm_btn", 1, false},
      {2, "confirm_btn", 1, true},  // values other than 0 and 1 keep the layout's buttons
      {2, "cancel_btn", 0, true},
      {-1, "closebtn", 0, true},
  };
  os::SetMessageBoxProvider(std::make_unique<MsgWndProvider>());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << ", " << c.press);
    bool cancelVisible = !c.cancelShown;
    bool confirmVisible = false;
    QTimer::singleShot(50, [&] {
      CPaintManagerUI* box = Window("confirm_btn");
      ASSERT_NE(box, nullptr);
      cancelVisible = box->FindControl("cancel_btn")->IsVisible();
      confirmVisible = box->FindControl("confirm_btn")->IsVisible();
      // A button the box hides cannot be pressed: close the box so that the case fails, not hangs.
      CControlUI* press = box->FindControl(c.press);
      (press->IsVisible() ? press : box->FindControl("closebtn"))->Activate();
    });
    EXPECT_EQ(ShowMessage(0, "", "message_text_22", 96, 1, c.buttons), c.code);
    EXPECT_EQ(cancelVisible, c.cancelShown);
    EXPECT_TRUE(confirmVisible);
  }
}

}  // namespace

// Automation actions on real controls: each reaches its control through mouse and key input, so
// the window sees the notifications a user would cause.
#include <gtest/gtest.h>

#include <set>

#include "app/Automation.h"
#include "app/WindowFixture.h"
#include "platform/dui/DuiTest.h"
#include "windows/DeviceKeyButton.h"

namespace {

const char* kControls = R"(<Window size="400,300"><VerticalLayout bkcolor="#FF15171C">
    <Button name="press" height="30" text="press"/>
    <Option name="flag" height="30" text="flag"/>
    <Combo name="choice" height="30">
      <ListLabelElement text="zero"/><ListLabelElement text="one"/><ListLabelElement text="two"/>
    </Combo>
    <Slider name="level" height="20" min="0" max="100" value="10"/>
    <Edit name="words" height="30"/>
    <Button name="hidden" height="30" visible="false"/>
    <SelectPanel name="panel" height="60">
      <DeviceKeyButton name="key_0" float="true" pos="10,10,40,40"/>
      <DeviceKeyButton name="key_1" float="true" pos="60,10,90,40"/>
    </SelectPanel>
  </VerticalLayout></Window>)";

class AutomationActions : public Windows {
 protected:
  void SetUp() override {
    Windows::SetUp();
    main_ = new CMainWnd;
    ASSERT_NE(main_->Create(0, "Halvex Keyboard Device", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 572),
              0u);
    ASSERT_TRUE(
        testsupport::PumpUntil([&] { return main_->WorkerRunning(CMainWnd::kDetectionSlot); }));
    automation_ = std::make_unique<app::Automation>(*main_, nullptr);
    window_ = duitest::Open(kControls, 400, 300);
    window_->Clear();
  }
  void TearDown() override {
    window_.reset();
    automation_.reset();
    Destroy(main_);
    Windows::TearDown();
  }
  Json::Value Do(const std::string& json) {
    Json::Value request;
    Json::Reader().parse(json, request);
    request["window"] = "TestWindow";
    const auto reply = automation_->Handle(request, 0);
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(Json::Value());
  }

  CMainWnd* main_ = nullptr;
  std::unique_ptr<app::Automation> automation_;
  std::unique_ptr<duitest::TestWindow> window_;
};

TEST_F(AutomationActions, ActionsCauseTheNotificationsOfUserInput) {
  EXPECT_TRUE(Do(R"({"op": "click", "control": "press"})")["ok"].asBool());
  EXPECT_TRUE(Do(R"({"op": "check", "control": "flag", "value": true})")["ok"].asBool());
  EXPECT_TRUE(
      Do(R"({"op": "check", "control": "flag", "value": true})")["ok"].asBool());  // already so
  EXPECT_TRUE(window_->Find<COptionUI>("flag")->IsSelected());
  EXPECT_TRUE(Do(R"({"op": "select", "control": "choice", "index": 2})")["ok"].asBool());
  EXPECT_EQ(window_->Find<CComboUI>("choice")->GetCurSel(), 2);
  EXPECT_TRUE(Do(R"({"op": "slide", "control": "level", "value": 75})")["ok"].asBool());
  EXPECT_NEAR(window_->Find<CSliderUI>("level")->GetValue(), 75, 2);
  EXPECT_TRUE(Do(R"({"op": "type", "control": "words", "text": "hello"})")["ok"].asBool());
  duitest::Settle();
  EXPECT_EQ(window_->Find<CEditUI>("words")->GetText(), "hello");

  EXPECT_TRUE(
      Do(R"({"op": "drag", "control": "panel", "from": [5, 5], "to": [45, 45]})")["ok"].asBool());
  EXPECT_TRUE(window_->Find<CDeviceKeyButtonUI>("key_0")->IsSelected());
  EXPECT_FALSE(window_->Find<CDeviceKeyButtonUI>("key_1")->IsSelected());

  const auto log = window_->Log();
  const auto has = [&](const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
  };
  EXPECT_TRUE(has("click:press"));
  EXPECT_TRUE(has("selectchanged:flag"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "selectchanged:flag"),
            1);  // the second check changed nothing
  EXPECT_TRUE(has("itemselect:choice"));
  EXPECT_TRUE(has("valuechanged:level"));
  EXPECT_TRUE(has("killfocus:words"));
  EXPECT_TRUE(has("click_select_end:panel"));

  // What it reads back.
  const Json::Value combo = Do(R"({"op": "get", "control": "choice"})");
  EXPECT_EQ(combo["cursel"].asInt(), 2);
  ASSERT_EQ(combo["items"].size(), 3u);
  EXPECT_EQ(combo["items"][1].asString(), "one");
  EXPECT_EQ(Do(R"({"op": "get", "control": "level"})")["value"].asInt(),
            window_->Find<CSliderUI>("level")->GetValue());
  EXPECT_TRUE(Do(R"({"op": "get", "control": "flag"})")["selected"].asBool());
}

TEST_F(AutomationActions, OutOfRangeAndUnfitActionsAreRefused) {
  for (const char* request :
       {R"({"op": "select", "control": "choice", "index": 3})",
        R"({"op": "select", "control": "press", "index": 0})",
        R"({"op": "slide", "control": "level", "value": 101})",
        R"({"op": "check", "control": "press", "value": true})",
        R"({"op": "type", "control": "press", "text": "x"})",
        R"({"op": "click", "control": "hidden"})", R"({"op": "click", "control": "nowhere"})",
        R"({"op": "drag", "control": "press", "from": [1]})", R"({"op": "get"})"}) {
    SCOPED_TRACE(request);
    const Json::Value reply = Do(request);
    EXPECT_FALSE(reply["ok"].asBool());
    EXPECT_FALSE(reply["error"].asString().empty());
  }
  EXPECT_EQ(window_->Find<CComboUI>("choice")->GetCurSel(), -1);
  EXPECT_EQ(window_->Find<CSliderUI>("level")->GetValue(), 10);
  EXPECT_TRUE(window_->Log().empty());
}

TEST_F(AutomationActions, EveryRequestNameReachesItsHandlerAndAnUnknownOneIsRefused) {
  const std::vector<std::string> names = app::Automation::RequestNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Json::Value request;
    request["op"] = name;
    request["timeout_ms"] = -1;  // a wait refuses at once, answering its sender later
    const auto reply = automation_->Handle(request, 0);
    if (name == "wait") {
      EXPECT_FALSE(reply.has_value());
      continue;
    }
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)["error"].asString().find("unknown request"), std::string::npos);
  }
  Json::Value unknown;
  unknown["op"] = "nonsense";
  const auto reply = automation_->Handle(unknown, 0);
  ASSERT_TRUE(reply.has_value());
  EXPECT_FALSE((*reply)["ok"].asBool());
  EXPECT_NE((*reply)["error"].asString().find("unknown request \"nonsense\""), std::string::npos);
}

TEST_F(AutomationActions, AnswersGivenInAdvanceAnswerTheNextBoxesAndDialogs) {
  EXPECT_TRUE(Do(R"({"op": "answer", "kind": "messagebox", "answer": "yes"})")["ok"].asBool());
  EXPECT_TRUE(Do(R"({"op": "answer", "kind": "file", "path": "/tmp/x.Json"})")["ok"].asBool());
  EXPECT_TRUE(Do(R"({"op": "answer", "kind": "file", "path": null})")["ok"].asBool());
  EXPECT_EQ(os::MessageBoxes().Show({}), os::MessageBoxAnswer::Yes);
  EXPECT_EQ(os::FileDialogs().OpenFile({}), std::filesystem::path("/tmp/x.Json"));
  EXPECT_EQ(os::FileDialogs().SaveFile({}), std::nullopt);
}

}  // namespace

// The page interface's adapter: a page class's row has exactly the slots of
// the members the class overrides, and each slot reaches the member.
#include "shell/shell_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class NotesPage : public ShellPage {
 public:
  bool OnExitKeyPressed() override {
    calls.push_back("exit");
    return true;
  }
  void RefreshPage() override { calls.push_back("refresh"); }
  void OnBoardResult(instrument::BoardMessage message) override {
    calls.push_back("result " + std::to_string(message.GetCode()));
  }
  std::vector<std::string> calls;
};

TEST(ShellPageHooks, FillsOnlyTheSlotsOfOverriddenMembers) {
  const PageHooks hooks = ShellPageHooks<NotesPage>();
  EXPECT_TRUE(hooks.keys.exitKey);
  EXPECT_TRUE(hooks.nav.refresh);
  EXPECT_TRUE(hooks.boardResult);
  // Left empty, so the shell keeps its own default there.
  EXPECT_FALSE(hooks.enter);
  EXPECT_FALSE(hooks.texts);
  EXPECT_FALSE(hooks.keys.hasResult);
  EXPECT_FALSE(hooks.nav.prepareShow);
  EXPECT_FALSE(hooks.nav.activeQwerty);
  EXPECT_FALSE(hooks.nav.saveResult);
}

TEST(ShellPageHooks, SlotsReachThePageAndLeaveAnotherClassAlone) {
  const PageHooks hooks = ShellPageHooks<NotesPage>();
  NotesPage page;
  EXPECT_TRUE(hooks.keys.exitKey(page));
  hooks.nav.refresh(page);
  instrument::BoardMessage message;
  message.SetCode(17);
  hooks.boardResult(page, message);
  EXPECT_EQ(page.calls, (std::vector<std::string>{"exit", "refresh", "result 17"}));

  platform::ui::UserControl stranger;
  EXPECT_FALSE(hooks.keys.exitKey(stranger)) << "a control of another class handles no EXIT";
  hooks.nav.refresh(stranger);
}

}  // namespace

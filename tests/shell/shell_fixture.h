// Fixture of the shell's page-table, registration and window-timer tests: a
// fresh device root with a results database, the UI runtime with the
// program's resource dictionary, a host window made from the real MainPage,
// and a small page class whose XAML carries the names the navigator touches.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/program_reset.h"
#include "app/app.h"
#include "shell/host_window.h"
#include "app/main_page.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/shell_page.h"
#include "app/registration.h"
#include "shell/shell_state.h"
#include "shell/window_timers.h"
#include "instrument/run_control.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"
#include "store/database.h"
#include "store/program_state.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/support/shell_host.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"

namespace shell_test {

using platform::ui::Ref;
using platform::ui::UserControl;
using platform::ui::Visibility;

constexpr std::uint16_t kTestPageXaml = 240;
constexpr platform::ui::ClassId kTestPageId{0x5445535450414745ull, 1};

inline constexpr char kTestPageXamlText[] = R"(<UserControl x:Class="Melkaris.ShellTestPage"
    xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
    xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml">
  <Grid x:Name="LayoutRoot">
    <Grid x:Name="EnterPasswordGrid"/>
    <TextBlock x:Name="MeasurementAUTOLabel" Text="AUTO"/>
    <Button x:Name="AUTOComplete" Content="DONE"/>
    <TextBlock x:Name="uresUnit" Text="mV"/>
  </Grid>
</UserControl>)";

// Counts of each page member the navigator called, by page id.
struct HookLog {
  std::vector<std::string> calls;
  int Count(const std::string& what) const {
    int n = 0;
    for (auto& c : calls) n += c == what;
    return n;
  }
};

// A test page; once told to record, it writes each navigator member called
// on it as "<id>:<member>", and otherwise does what a page without them does.
class ShellTestPage : public ShellPage {
 public:
  platform::HResult OnLoaded() { return platform::S_OK; }
  void Record(std::shared_ptr<HookLog> log, PageId id) {
    log_ = std::move(log);
    id_ = id;
  }

  void OnPageLeft() override { Note("leave"); }
  void OnPageShowing() override { Note("always"); }
  void OnPageEntered() override { Note("enter"); }
  void ReloadParameters() override { Note("reload"); }
  void OnPageEnteredAfterReload() override { Note("afterReload"); }
  void OnPageShown() override {
    Note("show");
    if (onShow) onShow();
  }
  void OnPageReturned() override { Note("returned"); }
  void OnDateTimeTimer() override {
    if (!Note("dateTime")) ShellPage::OnDateTimeTimer();
  }
  void OnTimerProgressStep() override { Note("advanceTimer"); }
  void OnKeyboardTimer() override { Note("keyboardTimer"); }
  void ApplyPageLanguage() override { Note("texts"); }

  // Runs after the page's on-show step, recording or not.
  std::function<void()> onShow;
  // What the page asks of the switch (a measurement page's traits).
  Traits traits;
  Traits PageTraits() const override { return traits; }

 private:
  bool Note(const char* what) {
    if (!log_) return false;
    log_->calls.push_back(std::to_string(PageSlot(id_)) + ":" + what);
    return true;
  }
  std::shared_ptr<HookLog> log_;
  PageId id_ = kBootScreenPage;
};

class ShellTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    ResetProgramState();
    temp_.MakeDir("FlashDisk/Melkaris");
    temp_.MakeDir("dev");
    ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
    ASSERT_NO_FATAL_FAILURE(testing_support::StartProgramUi(&app_));
    platform::ui::AddResource(platform::ui::ResourceType::Xaml, kTestPageXaml, kTestPageXamlText,
                              "ShellTestPage.xaml");
    ASSERT_EQ(app_->RegisterUserControl(kTestPageId, u"ShellTestPage", platform::ui::kMelkarisNamespace,
                                        platform::ui::MakeCreate<ShellTestPage>(kTestPageXaml)),
              platform::S_OK);
  }

  void TearDown() override {
    testing_support::WaitForOverlayThreads();
    sqlErrors_.Verify();
    host_.reset();
    app_.reset();
    platform::ui::XamlRuntimeUninitialize();
    platform::ui::RemoveResource(platform::ui::ResourceType::Xaml, kTestPageXaml);
    ResetPageTable();
    CloseResultsDatabase();
    ResetProgramState();
  }

  // The host window made from the program's MainPage, so window timers have
  // a window to run on.
  void MakeHost() {
    Register(ControlRow<MainPage>(u"MainPage"));  // already there after RegisterUserControls
    Ref<UserControl> main;
    ASSERT_EQ(CreateControl(u"MainPage", &main), platform::S_OK);
    platform::ui::HostParameters params;
    params.hook = &HostWindowProc;
    params.allowMultipleThreads = true;
    ASSERT_EQ(app_->CreateHost(params, main, &host_), platform::S_OK);
    SetHostWindow(host_->ContainerWindow());
    auto mainPage = std::dynamic_pointer_cast<MainPage>(main);
    ASSERT_TRUE(mainPage);
    SetPageHost(mainPage->HostGrid());
  }

  // A test page in slot id, collapsed in HostGrid as start-up leaves pages,
  // with the traits given.
  Ref<UserControl> AddPage(PageId id, ShellPage::Traits traits = {}) {
    Ref<UserControl> page;
    EXPECT_EQ(app_->CreateUserControl(kTestPageId, &page), platform::S_OK);
    if (auto testPage = std::dynamic_pointer_cast<ShellTestPage>(page)) testPage->traits = traits;
    page->SetVisibility(Visibility::Collapsed);
    if (auto grid = PageHost()) grid->AddChild(page);
    SetPage(id, page);
    return page;
  }

  // The test page in slot id records each member called as "<id>:<member>".
  void RecordHooks(PageId id) {
    if (auto page = std::dynamic_pointer_cast<ShellTestPage>(GetPage(id))) page->Record(log_, id);
  }

  // The stored last function, once the settings writer has stored what it
  // was handed.
  static int LastFunctionSetting() {
    FinishSettingWrites();
    return GetIntSetting(33)->GetValue();
  }

  bool PageTimerRunning() const {
    for (auto id : platform::ui::RunningTimers(HostWindow())) {
      if (id == kMeasurementPageTimerId) return true;
    }
    return false;
  }

  // A test fails on an SQL error it did not announce here.
  testing_support::SqlErrorWatch sqlErrors_;
  Ref<platform::ui::Application> app_;
  Ref<platform::ui::VisualHost> host_;
  std::shared_ptr<HookLog> log_ = std::make_shared<HookLog>();
};

}  // namespace shell_test

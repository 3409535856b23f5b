// Fixture of the front-panel key tests: a fresh device root with the results
// database and a small language database, the UI runtime with the real
// WarningMessage overlay as page 52, test pages whose layout carries the names
// the key actions touch, run control installed over the shell, and readers
// for the debug log (the sounds write their lines there).
#pragma once

#include <atomic>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shell/program_reset.h"
#include "shell/hard_keys.h"
#include "shell/key_actions.h"
#include "shell/message_boxes.h"
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "app/registration.h"
#include "shell/shell_state.h"
#include "shell/sounds.h"
#include "shell/warning_message.h"
#include "instrument/run_control.h"
#include "platform/core/text.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"
#include "store/database.h"
#include "store/language.h"
#include "store/program_state.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/support/key_stand_in.h"
#include "tests/support/page_traits.h"
#include "tests/support/shell_host.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"

namespace hard_keys_test {

using platform::ui::Ref;
using platform::ui::UserControl;
using platform::ui::Visibility;
using testing_support::Count;

constexpr std::uint16_t kKeyPageXaml = 241;
constexpr platform::ui::ClassId kKeyPageId{0x484B455953504147ull /* "HKEYSPAG" */, 1};

inline constexpr char kKeyPageXamlText[] = R"(<UserControl x:Class="Melkaris.KeyTestPage"
    xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
    xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml">
  <Grid x:Name="LayoutRoot">
    <Grid x:Name="EnterPasswordGrid" Visibility="Collapsed"/>
    <TextBlock x:Name="correctProbes" Text="PROBES" Visibility="Collapsed"/>
  </Grid>
</UserControl>)";

using KeyTestPage = testing_support::KeyStandInPage;
using testing_support::KeyAnswers;

// Text ids the key actions show; the language database holds "T<id>".
inline const std::vector<int> kTextIds = {225, 277, 278, 279, 284, 311, 312, 315, 316};

// What the page rows and the page switches were asked to do, in order.
struct Calls {
  std::vector<std::string> list;
  void Add(const std::string& what) { list.push_back(what); }
  bool Has(const std::string& what) const {
    for (auto& c : list) {
      if (c == what) return true;
    }
    return false;
  }
};

class KeyTest : public testing_support::TempRootTest {
 public:
  static void StoreMeasurements(int count) {
    ExecNarrowSql("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                  std::to_string(count) + ") INSERT INTO Measurement(Measurement_Type) SELECT 1 FROM c");
  }


 protected:
  void SetUp() override {
    ResetProgramState();
    temp_.MakeDir("FlashDisk/Melkaris/Sounds");
    temp_.MakeDir("dev");
    ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
    ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(root_, testing_support::IdTexts(kTextIds)));
    ASSERT_NO_FATAL_FAILURE(testing_support::StartProgramUi(&app_));
    platform::ui::AddResource(platform::ui::ResourceType::Xaml, kKeyPageXaml, kKeyPageXamlText, "KeyTestPage.xaml");
    ASSERT_EQ(app_->RegisterUserControl(kKeyPageId, u"KeyTestPage", platform::ui::kMelkarisNamespace,
                                        platform::ui::MakeCreate<KeyTestPage>(kKeyPageXaml)),
              platform::S_OK);
    ASSERT_EQ(Register(ControlRow<WarningMessage>(u"WarningMessage")), platform::S_OK);
    Ref<UserControl> warning;
    ASSERT_EQ(CreateControl(u"WarningMessage", &warning), platform::S_OK) << platform::ui::LastLoadError();
    warning->SetVisibility(Visibility::Collapsed);
    SetPage(kWarningMessagePage, warning);
    warning_ = std::dynamic_pointer_cast<WarningMessage>(warning);

    instrument::SetRunShell(&TheRunShell());
    SoundsAllowed = true;
    SoundReady = true;
  }

  void TearDown() override {
    testing_support::WaitForOverlayThreads();
    instrument::ResetRunControl();
    sqlErrors_.Verify();
    warning_.reset();
    ResetPageTable();
    app_.reset();
    platform::ui::XamlRuntimeUninitialize();
    platform::ui::RemoveResource(platform::ui::ResourceType::Xaml, kKeyPageXaml);
    CloseLanguageDatabase();
    CloseResultsDatabase();
    ResetProgramState();
  }

  // A stand-in page in slot id answering the keys as `rules` say; with no
  // traits set it has those of the program's page in that slot.
  Ref<UserControl> AddPage(PageId id, KeyAnswers rules = {}) {
    if (testing_support::DescribeTraits(rules.traits).empty()) rules.traits = testing_support::ProgramPageTraits(id);
    Ref<UserControl> page;
    EXPECT_EQ(app_->CreateUserControl(kKeyPageId, &page), platform::S_OK);
    if (auto standIn = std::dynamic_pointer_cast<KeyTestPage>(page)) standIn->answers = std::move(rules);
    SetPage(id, page);
    return page;
  }
  // The answers of the stand-in page in slot id.
  static KeyAnswers& RulesOf(PageId id) { return std::dynamic_pointer_cast<KeyTestPage>(GetPage(id))->answers; }
  // The page in slot id holds the Setting record of settingId as a settings
  // page does: readers get the held value, a change sets it and stores it.
  // The held value is the test's to change.
  std::shared_ptr<std::atomic<int>> HoldSetting(PageId id, int settingId, int value) {
    auto held = std::make_shared<std::atomic<int>>(value);
    if (!GetPage(id)) AddPage(id);
    KeyAnswers& rules = RulesOf(id);
    rules.settingValue = [held, settingId](int s) { return s == settingId ? held->load() : -1; };
    rules.storeSetting = [held, settingId](int s, int v) {
      if (s != settingId) return false;
      held->store(v);
      UpdateIntSetting(Setting(settingId, v));
      return true;
    };
    return held;
  }
  static void Show(PageId id) {
    CurrentPageId = id;
    SetCurrentPage(id);
  }

  // Run routines of a page that record "start <id>" and "stop <id>"; the
  // start marks the run as going, the stop ends it.
  void RecordRun(PageId id) {
    auto calls = calls_;
    instrument::RunRoutines r;
    r.start = [calls, id] {
      calls->Add("start " + std::to_string(PageSlot(id)));
      return true;
    };
    r.stop = [calls, id] {
      calls->Add("stop " + std::to_string(PageSlot(id)) + (instrument::Run().ForcedStop ? " forced" : ""));
      return false;
    };
    instrument::RegisterRunRoutines(PageSlot(id), r);
  }
  static void SetRunning() {
    instrument::Run().MeasurementRunning = true;
    instrument::SetStopAllowed(true);
  }

  // The sounds asked for, in order, by their debug lines: click, refused,
  // error, bad, good, save, hv. The error sound is played as the bad-result
  // sound when the gates let it through; that pair counts as one "error".
  std::vector<std::string> Sounds() const {
    static const std::pair<const char*, const char*> kLines[] = {
        {"PlayError_\nBeepBadResult_\n", "error"}, {"BeepEnabled_\n", "click"},
        {"BeepDisabled_\n", "refused"},             {"PlayError_\n", "error"},
        {"BeepBadResult_\n", "bad"},   {"BeepGoodResult_\n", "good"},  {"BeepSave_\n", "save"},
        {"HVBEEPStart_\n", "hv"},
    };
    const std::string log = DebugLog();
    std::vector<std::string> out;
    for (std::size_t at = 0; at < log.size();) {
      bool matched = false;
      for (const auto& [line, name] : kLines) {
        if (log.compare(at, std::string(line).size(), line) == 0) {
          out.push_back(name);
          at += std::string(line).size();
          matched = true;
          break;
        }
      }
      if (!matched) ++at;
    }
    return out;
  }
  std::string DebugLog() const { return testing_support::WithoutTimes(temp_.Read("dev/debug.log")); }
  // The warning overlay's text when it is shown, else "".
  std::string WarningShown() const {
    if (!warning_ || !warning_->IsVisible()) return "";
    auto text = warning_->MessageText();
    return text ? platform::WideToUtf8(text->Text()) : "";
  }
  // A test fails on an SQL error it did not announce here.
  testing_support::SqlErrorWatch sqlErrors_;
  Ref<platform::ui::Application> app_;
  Ref<WarningMessage> warning_;
  std::shared_ptr<Calls> calls_ = std::make_shared<Calls>();
};

}  // namespace hard_keys_test

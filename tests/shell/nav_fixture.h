// Fixture of the navigation tests (page switches, host window procedure,
// keyboard and barcode, AUTO steps, USB disks): a fresh device root with the
// results database and a small language database, the UI runtime with the
// program's real XAML and registration table, the real WarningMessage and
// YesNoMeassageBox overlays, and a host window whose procedure is the
// program's HostWindowProc. Test pages carry every name the navigation
// touches, with the real QWERTY keyboard bound to their name box; once told
// to record, they write what the shell asked of them to a log.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/auto_run.h"
#include "shell/message_boxes.h"
#include "shell/mode_offer.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "shell/warning_message.h"
#include "controls/qwerty.h"
#include "platform/core/text.h"
#include "platform/ui/ui.h"
#include "tests/support/shell_host.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"

namespace nav_test {

using platform::ui::Ref;
using platform::ui::UserControl;
using platform::ui::Visibility;

// What the pages were asked, in order: "<page>:<member>[ <argument>]".
struct CallLog {
  std::vector<std::string> calls;
  bool Has(const std::string& call) const;
  void Clear() { calls.clear(); }
};

// A page with the elements the shell's navigation looks up by name. Until it
// records (Record), it answers as a page that overrides nothing; once it
// records, each navigation member writes its call to the log and answers as
// the answers below say.
class NavPage : public ShellPage, public AutoMenuSteps, public AutoStepList, public ModeOffer {
 public:
  platform::HResult OnLoaded();
  // Starts recording as page id, with the answers back at their defaults.
  void Record(std::shared_ptr<CallLog> log, PageId id);

  int mode = 0;  // MeasuringMode, recording or not
  // The traits of the program's page in the page's slot.
  Traits traits;
  std::optional<NameList> shownNameList;  // ShownNameList's answer
  bool prepareCheckedAnswer = true;
  int saveAnswer = 0;
  std::function<void(int code)> boardCode;  // OnBoardIntermediate's code
  // The switch moments and every typed key are logged too (they reach every
  // page, so only a test that asks for them sees them).
  bool notesMoments = false;
  bool refusesStore = false;  // RefusesStoredSave's answer
  std::function<std::shared_ptr<TypedKeyTarget>()> activeKeyboard;

  Ref<platform::ui::TextBox> box;
  Ref<platform::ui::TextBlock> after;
  Ref<QWERTY> keyboard;

  int MeasuringMode() override { return mode; }
  Traits PageTraits() const override { return traits; }
  std::optional<NameList> ShownNameList() override { return shownNameList; }
  void OnBoardIntermediate(instrument::BoardMessage& message) override;
  void PrepareSwitchShow() override { Note("prepareShow"); }
  void RefreshPage() override { Note("refresh"); }
  bool PrepareCheckedShow() override;
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override;
  void OnLeavingForSave(bool fromThisPage) override {
    NoteMoment(fromThisPage ? "leavingForSave shown" : "leavingForSave");
  }
  bool RefusesStoredSave() override {
    Note("refusesStore");
    return refusesStore;
  }
  void OnLeavingForMenu() override { NoteMoment("leavingForMenu"); }
  void OnLeavingForRecall() override { NoteMoment("leavingForRecall"); }
  void OnTypedKeySeen(int scanCode, std::optional<char16_t> typed) override;
  void ResetResultDisplay() override { Note("resetDisplay"); }
  void StopPageMeasurement() override { Note("stopMeasurement"); }
  void OnSelectMeasurementTab() override { Note("selectMeasurementTab"); }
  void AddChosenStep() override { Note("addChosenStep"); }
  void SaveStepResult() override { Note("saveStepResult"); }
  void EnableAfterAutoStep() override { Note("enableAfterStep"); }
  void OnEnterKeyTyped() override { Note("enterKey"); }
  void SelectPreviousRow() override { Note("selectPrevious"); }
  void SelectNextRow() override { Note("selectNext"); }
  int AddScannedName() override;
  void UpdateModeButtons() override { Note("updateModeButtons"); }
  std::shared_ptr<TypedKeyTarget> ActiveKeyboard() override;

 private:
  // True, with the call logged, while the page records.
  bool Note(const std::string& what);
  // Logged only while the page also notes its moments.
  void NoteMoment(const std::string& what) {
    if (notesMoments) Note(what);
  }

  std::shared_ptr<CallLog> log_;
  PageId id_ = kBootScreenPage;
};

class NavTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A test page in slot id, collapsed in the host grid as start-up leaves it.
  Ref<NavPage> AddPage(PageId id);
  // The test page in slot id records its calls in log_; `adjust` changes its
  // answers (results, extra actions).
  void RecordRules(PageId id, const std::function<void(NavPage&)>& adjust = {});

  // Handles every message queued now, on this (the UI) thread.
  void Pump() { host_->PumpMessages(); }
  // Pumps until pred holds or timeoutMs of real time pass.
  bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    return testing_support::PumpUntil(*host_, pred, timeoutMs);
  }
  // A key message with its scan code, through the host's queue.
  void Key(std::uint32_t msg, int scanCode);
  // Key-down and key-up of each code, then the 5 ms typing delay.
  void Scan(std::initializer_list<int> codes);

  // The sounds asked for since the last call, by their debug lines:
  // "click", "disabled", "good", "save", "error".
  std::vector<std::string> Sounds();
  std::string DebugLog() const { return testing_support::WithoutTimes(temp_.Read("dev/debug.log")); }

  // Rows of the results database.
  static void Exec(const std::string& sql);
  static int AddCustomer(const std::string& name, bool lastSaved);

  // A test fails on an SQL error it did not announce here.
  testing_support::SqlErrorWatch sqlErrors_;
  Ref<WarningMessage> warning_;
  Ref<YesNoMeassageBox> question_;
  Ref<platform::ui::Application> app_;
  Ref<platform::ui::VisualHost> host_;
  Ref<platform::ui::Grid> hostGrid_;
  std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();

 private:
  std::size_t debugSeen_ = 0;
};

inline std::string Utf8(std::u16string_view s) { return platform::WideToUtf8(s); }

}  // namespace nav_test

// The page interface and the page table: the shell reaches the members a page
// overrides through the page the table keeps; a member a page leaves alone,
// and a control that is no page, give the shell's own defaults.
#include "shell/shell_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/registration.h"
#include "shell/pages.h"
#include "shell/shell_state.h"
#include "store/program_state.h"
#include "measure/loop/zline_function.h"
#include "measure/supply/leak_function.h"

namespace {

// Notes the calls that reach it in one list, so a test can compare which members ran and in what
// order. SettingValue is answered without a note and therefore never appears in that list.
class NotesPage : public ShellPage {
 public:
  void OnPageLeft() override { calls.push_back("left"); }
  void OnPageShowing() override { calls.push_back("showing"); }
  void OnPageShown() override { calls.push_back("shown"); }
  // Only setting 48 is known. The -1 for others is also what a page without this member answers,
  // so a test needs 48 to prove that the page itself was asked.
  int SettingValue(int settingId) override { return settingId == 48 ? 1 : -1; }
  bool StoreSettingValue(int settingId, int value) override {
    calls.push_back("store " + std::to_string(settingId) + "=" + std::to_string(value));
    // The shell's default answers false, so true shows that the page took the value.
    return true;
  }
  void OnFirmwarePart(int part, int value) override {
    calls.push_back("firmware " + std::to_string(part) + ":" + std::to_string(value));
  }
  std::vector<std::string> calls;
};

// A page that overrides nothing.
class BarePage : public ShellPage {};

// A measurement page that overrides only what it must, noting the auto-test
// step's completion and answering a mode.
class StepPage : public MeasurementPage {
 public:
  void OnPageEntered() override {}
  void ReloadParameters() override {}
  void OnPageShown() override {}
  void OnTimerProgressStep() override {}
  void ApplyPageLanguage() override {}
  void OnBoardResult(instrument::BoardMessage) override {}
  bool OnExitKeyPressed() override { return false; }
  bool HasResultToSave() override { return false; }
  void OnSelectMeasurementTab() override {}
  int SaveResultFor(const std::shared_ptr<Customer>&) override { return 0; }
  void ResetResultDisplay() override {}
  void StopPageMeasurement() override {}
  void EnableAfterAutoStep() override {}
  bool StartRun() override { return true; }
  bool StopRun() override { return false; }
  void OnRunMessage(instrument::BoardMessage&) override {}
  void OnRunEnded() override {}
  void CompleteAutoStep() override { ++completed; }
  int MeasuringMode() override { return mode; }
  // A count and not a flag, so that a step completed twice by one key would be noticed.
  int completed = 0;
  int mode = 0;
};

class ShellPageTableTest : public testing::Test {
 protected:
  // The page table is shared by all tests of the process; without this reset the pages of one test
  // would still fill their slots in the next.
  void TearDown() override { ResetPageTable(); }
};

TEST_F(ShellPageTableTest, ShowPageCallsTheMembersOfThePagesItSwitches) {
  auto setup = std::make_shared<NotesPage>();
  auto memory = std::make_shared<NotesPage>();
  SetPage(kSetupMenuPage, setup);
  SetPage(kMemoryMenuPage, memory);
  ShowPage(kSetupMenuPage);
  ShowPage(kMemoryMenuPage);
  // The first switch gives the setup page "showing" and "shown"; the second adds "left" to it
  // before the memory page has its own two. The memory page is never left, so its list stops
  // there.
  EXPECT_EQ(setup->calls, (std::vector<std::string>{"showing", "shown", "left"}));
  EXPECT_EQ(memory->calls, (std::vector<std::string>{"showing", "shown"}));
}

TEST_F(ShellPageTableTest, SettingsAndFirmwareReachThePageInItsSlot) {
  auto probe = std::make_shared<NotesPage>();
  SetPage(kSelectProbeModePage, probe);
  EXPECT_EQ(GetShellPage(kSelectProbeModePage), probe);
  EXPECT_EQ(PageSettingValue(kSelectProbeModePage, 48), 1);
  EXPECT_EQ(PageSettingValue(kSelectProbeModePage, 53), -1);
  EXPECT_TRUE(StorePageSetting(kSelectProbeModePage, 48, 0));
  PassFirmwarePart(kSelectProbeModePage, 1, 7);
  // The two SettingValue queries leave no note, so only the store and the firmware part are
  // listed, in call order.
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"store 48=0", "firmware 1:7"}));
}

TEST_F(ShellPageTableTest, AControlThatIsNoPageGetsTheDefaults) {
  SetPage(kSelectProbeModePage, std::make_shared<platform::ui::UserControl>());
  EXPECT_TRUE(GetPage(kSelectProbeModePage));
  // The slot does hold the control, as the line before shows; it is the lookup as a ShellPage that
  // comes back empty. The calls below must cope with that.
  EXPECT_FALSE(GetShellPage(kSelectProbeModePage)) << "a plain control has no page members";
  EXPECT_EQ(PageSettingValue(kSelectProbeModePage, 48), -1);
  EXPECT_FALSE(StorePageSetting(kSelectProbeModePage, 48, 1));
  // Neither this call nor ShowPage has a page member to reach. They must simply return, and the
  // switch must still move the current page id.
  PassFirmwarePart(kSelectProbeModePage, 0, 3);
  ShowPage(kSelectProbeModePage);
  EXPECT_EQ(CurrentPageId.load(), kSelectProbeModePage);
}

TEST_F(ShellPageTableTest, WhatAllPagesAreToldReachesEachPageOnce) {
  auto setup = std::make_shared<NotesPage>();
  auto memory = std::make_shared<NotesPage>();
  SetPage(kSetupMenuPage, setup);
  SetPage(kMemoryMenuPage, memory);
  SetPage(kMainMenuPage, memory);  // one page in two slots
  SetPage(kSelectProbeModePage, std::make_shared<platform::ui::UserControl>());
  // Addresses are kept because identity is what counts: the memory page fills two slots but may
  // appear once, and the plain control not at all. The setup page was set first yet comes second,
  // so the order is that of the slots and not of the SetPage calls.
  std::vector<ShellPage*> told;
  ForEachShellPage([&](ShellPage& page) { told.push_back(&page); });
  // Slot order: the main menu (24) before the setup menu (26).
  EXPECT_EQ(told, (std::vector<ShellPage*>{memory.get(), setup.get()}));
}

TEST_F(ShellPageTableTest, RunControlReadsTheModeOfTheCurrentFunctionsPage) {
  // The shell knows a function's page from its registration, made at start-up.
  RegisterMeasurementFunctions();
  auto loop = std::make_shared<StepPage>();
  auto leakage = std::make_shared<StepPage>();
  // The modes differ, so reading the wrong function's page would give the wrong number.
  loop->mode = 12;
  leakage->mode = 16;
  SetPage(kLoopPage, loop);
  SetPage(kLeakagePage, leakage);
  ShowPage(kLoopPage);
  EXPECT_EQ(TheRunShell().ZlineMode(), 12);
  ShowPage(kLeakagePage);
  EXPECT_EQ(TheRunShell().LeakMode(), 16);
  // This slot is empty here. The switch changes the current page but not the current function, so
  // LeakMode still reads 16 from the leakage page.
  ShowPage(kSetupMenuPage);
  EXPECT_EQ(TheRunShell().LeakMode(), 16) << "the function stays current on a menu";
}

TEST(MeasurementPageEnter, CompletesTheStepOnlyWhileAnAutoTestIsBuilt) {
  StepPage page;
  AutoEditMode = false;
  // The page is called directly and sits in no slot, so only AutoEditMode decides whether the step
  // is completed.
  page.OnEnterKeyTyped();
  EXPECT_EQ(page.completed, 0) << "Enter outside the step editor completed a step";
  AutoEditMode = true;
  page.OnEnterKeyTyped();
  // The flag is global; left set, it would put later tests of the process in the step editor.
  AutoEditMode = false;
  EXPECT_EQ(page.completed, 1);
}

TEST(ShellPage, AMemberLeftAloneAnswersAsThePageHadNone) {
  // This line compiles only while ShellPage has no pure virtual member. Every new member therefore
  // needs a default, and its answer belongs in the list below.
  BarePage page;
  EXPECT_FALSE(page.OnExitKeyPressed()) << "EXIT not handled: a function page leaves for the BootScreen";
  EXPECT_FALSE(page.HasResultToSave());
  EXPECT_FALSE(page.CompensationPending());
  EXPECT_EQ(page.MeasuringMode(), 0);
  EXPECT_FALSE(page.StartEndsSequence());
  EXPECT_FALSE(page.PageTraits().ownsStartAndExit) << "START and EXIT are the shell's";
  EXPECT_FALSE(page.PageTraits().quietWhileRunning);
  EXPECT_FALSE(page.PageTraits().startsPageTimerOnShow) << "the switch does nothing a page did not ask for";
  EXPECT_FALSE(page.PageTraits().drivesHvOutputs);
  EXPECT_FALSE(page.PageTraits().sharesPrinterPort);
  EXPECT_FALSE(page.PageTraits().safetyInputGuardsRun);
  EXPECT_FALSE(page.PageTraits().typesIntoKeyboard);
  EXPECT_EQ(page.OnOwnStartKey(), 0) << "no run started";
  EXPECT_FALSE(page.RefusesSaveKey(true));
  EXPECT_FALSE(page.RefusesStoredSave());
  EXPECT_FALSE(page.IsTestVoltageAtLeast1000V());
  // The default lies outside the 0 and 1 that the tests use as setting values, so "no such
  // setting" cannot be taken for "off".
  EXPECT_EQ(page.SettingValue(48), -1);
  EXPECT_FALSE(page.StoreSettingValue(48, 1));
  EXPECT_EQ(page.SaveResultFor(nullptr), 0) << "no save thread started";
  // Unlike the other numeric defaults here, this one is not zero: 1 stands for "not added", so a
  // caller must not read it as success.
  EXPECT_EQ(page.AddScannedName(), 1) << "a scanned name is not added";
  EXPECT_EQ(page.ActiveKeyboard(), nullptr) << "a page without a QWERTYKeyboard takes no typed keys";
}

}  // namespace

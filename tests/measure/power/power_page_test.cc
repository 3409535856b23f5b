// The power page on its real layout and a real database, with the board
// simulator on a real pseudo-terminal recording what the page sends. Board
// lines are handed to the page's handlers on the test thread, so the page's
// waits and threads run on the virtual clock.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/registration.h"
#include "controls/page_helpers.h"
#include "instrument/run_control.h"
#include "measure/power/power_page.h"
#include "measure/power/power_step_params.h"
#include "platform/core/clock.h"
#include "platform/ui/ui.h"
#include "shell/auto_steps.h"
#include "shell/board_link.h"
#include "shell/message_boxes.h"
#include "shell/pages.h"
#include "shell/pe_alarm.h"
#include "shell/program_flags.h"
#include "shell/shell_state.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/warning_message.h"
#include "sim/board/board_sim.h"
#include "sim/board/scenario.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/program_state.h"
#include "store/settings.h"
#include "tests/support/measure_page_support.h"
#include "tests/support/recording_steps.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"
#include "measure/power/power_function.h"

namespace power {
namespace {

using platform::ui::Ref;
using platform::ui::UserControl;
using testing_support::WaitFor;

// Board lines go straight into the page's handlers, and the frames the page sends are read back
// with Sent. Members are destroyed in reverse order of declaration, so the clock outlives the
// application, the board and the page that use it.
class PowerPageTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    AutoEditMode = false;
    AutoRunMode = false;
    MessageShown = false;
    ASSERT_NO_FATAL_FAILURE(testing_support::StartPageProgram(
        temp_, {{53, "ON"}, {54, "OFF"}, {64, "MANUAL"}, {65, "TIMER"}, {236, "PE current above limit!"},
                {237, "Leakage current above limit!"}, {239, "Connect the load"}, {240, "and press YES."}}, &app_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMessageOverlays());
    ASSERT_NO_FATAL_FAILURE(board_.Start());
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"PUIsocUI", kPowerPage, &page_));
  }

  void TearDown() override {
    // Pending waits run out first, while the page and the board still exist. The page is released
    // before the program it belongs to is stopped.
    clock_.RunUntilIdle(10000);
    instrument::ResetRunControl();
    board_.Stop();
    sqlErrors_.Verify();
    SetAutoStepHooks({});
    page_.reset();
    testing_support::StopPageProgram(&app_);
    AutoEditMode = false;
    AutoRunMode = false;
    MessageShown = false;
  }

  // What the board received since the last call.
  std::vector<std::string> Sent() { return board_.Sent(); }
  void Board(const std::string& line) { testing_support::HandBoardLine(*page_, line); }
  // Sends one full set of readings: VA, W, power factor, V, A and the PE current in ampere. Code
  // 805 must come last, because the page takes over the set when it arrives. to_string writes six
  // decimals, so 0.0005 goes out as 0.000500.
  void Set(float va, float w, float pf, float v, float a, float ipe) {
    Board(">10R800:" + std::to_string(va) + ":000");
    Board(">10R801:" + std::to_string(w) + ":000");
    Board(">10R802:" + std::to_string(pf) + ":000");
    Board(">10R803:" + std::to_string(v) + ":000");
    Board(">10R804:" + std::to_string(a) + ":000");
    Board(">10R805:" + std::to_string(ipe) + ":000");
  }

  // The marker for a block that is not found keeps a misspelled name from passing as an empty
  // text. Visible counts an unknown name as not visible.
  std::u16string Text(std::u16string_view name) {
    auto block = page_->FindName<platform::ui::TextBlock>(name);
    return block ? block->Text() : u"<none>";
  }
  bool Visible(std::u16string_view name) {
    auto e = page_->FindElement(name);
    return e && e->IsVisible();
  }
  Ref<platform::ui::RadioButton> Radio(std::u16string_view name) {
    return page_->FindName<platform::ui::RadioButton>(name);
  }
  static void Click(const Ref<platform::ui::RadioButton>& button) { testing_support::Click(button); }
  Ref<YesNoMeassageBox> Question() { return std::dynamic_pointer_cast<YesNoMeassageBox>(GetPage(kYesNoMessagePage)); }
  static int Stored(int id) { return GetIntSetting(id)->GetValue(); }

  // START through run control and YES on the question.
  void StartConfirmed() {
    // START just raises the question; the run begins in OnStartConfirmed, called here in place of
    // a press on YES.
    ShowPage(kPowerPage);
    instrument::StartMeasurement();
    ASSERT_TRUE(Question()->IsVisible()) << "START did not ask";
    page_->OnStartConfirmed(nullptr, {});
  }

  testing_support::SqlErrorWatch sqlErrors_;
  platform::VirtualClock clock_;
  Ref<platform::ui::Application> app_;
  testing_support::RecordingBoard board_;
  Ref<PUIsocUI> page_;
};

TEST_F(PowerPageTest, StartAsksFirstAndYesSendsTheFrameOfThePolarity) {
  struct Case {
    int mode, polarity;
    const char* frame;
  };
  // The four pairs of mode and polarity show that the frame follows the polarity alone: 0 sends
  // S802 with 000, 1 sends S800 with 254.
  for (const Case c : {Case{0, 0, ">01S802::000"}, Case{1, 0, ">01S802::000"}, Case{1, 1, ">01S800::254"},
                       Case{0, 1, ">01S800::254"}}) {
    page_->SetMode(c.mode);
    page_->SetPolarity(c.polarity);
    ShowPage(kPowerPage);
    instrument::StartMeasurement();
    EXPECT_TRUE(Question()->IsVisible());
    EXPECT_TRUE(MessageShown.load());
    EXPECT_TRUE(Sent().empty()) << "nothing before YES";
    // No run exists yet, so this STOP must neither close the question nor send anything. The
    // comparison after YES would find an extra frame, as Sent returns what came since its last
    // call.
    instrument::StopMeasurement();
    EXPECT_TRUE(Question()->IsVisible()) << "STOP does nothing while the question is up";
    page_->OnStartConfirmed(nullptr, {});
    EXPECT_FALSE(Question()->IsVisible());
    EXPECT_EQ(Sent(), std::vector<std::string>{c.frame}) << c.mode << " " << c.polarity;
    EXPECT_TRUE(instrument::Run().MeasurementRunning.load());
    instrument::StopMeasurement();
    EXPECT_FALSE(instrument::Run().MeasurementRunning.load()) << "the first STOP ends a power run";
    clock_.Advance(700);
    EXPECT_EQ(Sent(), (std::vector<std::string>{">01E800::240", ">01E800::240", ">01E800::240"}));
  }
}

TEST_F(PowerPageTest, NoClosesTheQuestionAndSendsNothing) {
  ShowPage(kPowerPage);
  instrument::StartMeasurement();
  ASSERT_TRUE(Question()->IsVisible());
  page_->OnStartRefused(nullptr, {});
  EXPECT_FALSE(Question()->IsVisible());
  EXPECT_FALSE(instrument::Run().MeasurementRunning.load());
  EXPECT_TRUE(Radio(u"PowerMode")->IsEnabled());
  clock_.Advance(1000);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(PowerPageTest, ASetIsShownOnlyWhenItsLastValueArrives) {
  StartConfirmed();
  Board(">10R800:1500.0:000");
  Board(">10R801:1400.0:000");
  // The first values are held back: neither the box nor the fields change until 805 completes the
  // set, so readings of two sets are not mixed on the display. Then 1500 VA becomes 1.50 kVA, 1400
  // W 1.40 kW and 0.0008 A 0.80 mA.
  EXPECT_FALSE(page_->Box().HasValue());
  EXPECT_EQ(Text(u"PResult"), u"");
  Board(">10R802:0.93:000");
  Board(">10R803:230.0:000");
  Board(">10R804:6.5:000");
  Board(">10R805:0.0008:000");
  EXPECT_EQ(page_->Box().GetResultText(), u"1.50 kVA");
  EXPECT_EQ(Text(u"PResult"), u"1.40");
  EXPECT_EQ(Text(u"UnitP"), u"kW");
  EXPECT_EQ(Text(u"PFResult"), u"0.93");
  EXPECT_EQ(Text(u"ULNResult"), u"230");
  EXPECT_EQ(Text(u"ILResult"), u"6.5");
  EXPECT_EQ(Text(u"IPEResult"), u"0.80");
  EXPECT_EQ(Text(u"IPEUnit"), u"mA");
}

TEST_F(PowerPageTest, DisplayRangesOfTheApparentPowerAndPeCurrent) {
  struct Case {
    float va;
    const char16_t* text;
    float ipe;
    const char16_t* ipeText;
    const char16_t* ipeUnit;
  };
  // The unit changes with the size: 0.03 A is shown as 30.00 mA but 0.3 A as 0.30 A, and 999 VA
  // stays in VA where 1500 becomes 1.50 kVA. A reading beyond the top range shows the end of that
  // range with a > sign, so 6000 VA reads >5.06 kVA.
  const Case cases[] = {{999.0f, u"999 VA", 0.004f, u"4.00", u"mA"},
                        {1500.0f, u"1.50 kVA", 0.3f, u"0.30", u"A"},
                        {50.0f, u"50.0 VA", 0.03f, u"30.00", u"mA"},
                        // At the upper ends of the milliampere ranges: these
                        // once fell between two ranges and read "0.0 A".
                        {50.0f, u"50.0 VA", 0.02f, u"20.00", u"mA"},
                        {50.0f, u"50.0 VA", 0.05f, u"50.00", u"mA"},
                        {6000.0f, u">5.06 kVA", 20.0f, u">10.0", u"A"}};
  StartConfirmed();
  for (const Case& c : cases) {
    Set(c.va, 100.0f, 0.9f, 230.0f, 1.0f, c.ipe);
    EXPECT_EQ(page_->Box().GetResultText(), c.text) << c.va;
    EXPECT_EQ(Text(u"IPEResult"), c.ipeText) << c.ipe;
    EXPECT_EQ(Text(u"IPEUnit"), c.ipeUnit) << c.ipe;
  }
  // Rests on the order of the table: the 6000 VA row comes last, so this is the outcome of an
  // over-range reading.
  EXPECT_EQ(page_->Box().GetOutcome(), 0) << "above the top range fails";
}

TEST_F(PowerPageTest, StopShowsEveryMaximumWithItsVerdict) {
  page_->PowerLimit()->SetValue(2000.0f);
  StartConfirmed();
  // The second set holds the highest value of each field and the third is lower again, so showing
  // the last set instead of the maxima would fail. 1200 VA then reads 1.20 kVA and 1100 W reads
  // 1.10.
  Set(900.0f, 800.0f, 0.90f, 228.0f, 4.0f, 0.0005f);
  Set(1200.0f, 1100.0f, 0.95f, 233.0f, 5.5f, 0.0009f);
  Set(1000.5f, 950.0f, 0.91f, 230.0f, 4.5f, 0.0006f);
  EXPECT_FALSE(Visible(u"MaxInidicator"));
  instrument::StopMeasurement();
  EXPECT_TRUE(Visible(u"MaxInidicator"));
  EXPECT_EQ(page_->Box().GetResultText(), u"1.20 kVA");
  EXPECT_EQ(Text(u"PResult"), u"1.10");
  EXPECT_EQ(Text(u"ULNResult"), u"233");
  EXPECT_EQ(Text(u"ILResult"), u"5.5");
  EXPECT_EQ(Text(u"PFResult"), u"0.95");
  EXPECT_EQ(page_->Box().GetOutcome(), 1) << "1200 VA passes 2000 VA";
  EXPECT_EQ(page_->Box().StatCount(), 3) << "the maximum is shown without being counted again";

  StartConfirmed();
  EXPECT_FALSE(Visible(u"MaxInidicator")) << "a new start clears the maxima";
  EXPECT_FALSE(page_->Box().HasValue());
}

TEST_F(PowerPageTest, PeEventsWarnAndEndTheRunWithTheirTexts) {
  StartConfirmed();
  Set(900.0f, 800.0f, 0.90f, 228.0f, 4.0f, 0.0005f);
  // Event 802 raises the PE current warning and 805 takes it down; this K805 is an event and not
  // the R805 that completes a set of readings. Event 800 further down ends the run with the maxima
  // shown, as STOP does, and adds a message box.
  Board(">10K802::000");
  EXPECT_TRUE(Visible(u"IpeOverEvent"));
  Board(">10K805::000");
  EXPECT_FALSE(Visible(u"IpeOverEvent"));
  Board(">10K802::000");
  clock_.Advance(5100);
  EXPECT_TRUE(Visible(u"IpeOverEvent")) << "the warning stays after its sound ended";
  Board(">10K800::000");
  EXPECT_FALSE(instrument::Run().MeasurementRunning.load());
  EXPECT_FALSE(Visible(u"IpeOverEvent"));
  EXPECT_TRUE(Visible(u"MaxInidicator")) << "the maxima and verdict as after STOP";
  Ref<WarningMessage> w = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage));
  EXPECT_TRUE(w->IsVisible());
  EXPECT_TRUE(MessageShown.load());
}

// The page started the PE alarm routine itself rather than the alarm the
// program installs, so a test's own alarm never ran.
TEST_F(PowerPageTest, PeDisconnectedEndsTheRunAndRaisesTheInstalledAlarm) {
  // Atomic because the alarm may run on another thread, which is also why the test polls for it.
  // The alarm has to be taken out again at the end, since the lambda refers to this local
  // variable.
  std::atomic<int> alarms = 0;
  SetPeAlarm([&] { ++alarms; });
  StartConfirmed();
  Board(">10K801::000");
  EXPECT_FALSE(instrument::Run().MeasurementRunning.load());
  EXPECT_TRUE(WaitFor([&] { return alarms.load() == 1; })) << "801 never raised the installed PE alarm";
  SetPeAlarm({});
}

TEST_F(PowerPageTest, TimedModeStartsTheTimeOutOnAStartEventAndEndsByItself) {
  page_->SetMode(1);
  StartConfirmed();
  Sent();
  Board(">10K803::000");
  Set(900.0f, 800.0f, 0.90f, 228.0f, 4.0f, 0.0005f);
  const int seconds = page_->GetTimerSeconds();
  // Event 803 starts the time-out in mode 1, and the clock is moved 1.5 s past the set time so
  // that the run can finish. The same wait in mode 0 must leave the run going.
  clock_.Advance(static_cast<std::uint64_t>(seconds) * 1000 + 1500);
  EXPECT_FALSE(instrument::Run().MeasurementRunning.load()) << "the run never timed out";
  EXPECT_TRUE(instrument::Run().RunTimedOut.load());
  EXPECT_TRUE(Visible(u"MaxInidicator"));

  page_->SetMode(0);
  StartConfirmed();
  Board(">10K803::000");
  clock_.Advance(static_cast<std::uint64_t>(seconds) * 1000 + 1500);
  EXPECT_TRUE(instrument::Run().MeasurementRunning.load()) << "manual mode has no time-out";
  instrument::StopMeasurement();
}

TEST_F(PowerPageTest, TabsStoreTheirSettingsWhenLeftOutsideTheAutoModes) {
  ShowPage(kPowerPage);
  // Settings 43, 25, 26 and 27 hold the polarity, the mode, the power limit and the PE limit. The
  // polarity is stored by the click itself, while the other three are checked after another tab
  // has been chosen.
  Click(Radio(u"RCDPOL"));
  Click(Radio(u"POLNEG"));
  EXPECT_EQ(Stored(43), 1) << "the polarity at once";
  Click(Radio(u"PowerMode"));
  Click(Radio(u"ManualModeButton"));
  Click(Radio(u"PowerMeasuremetn"));
  EXPECT_EQ(Stored(25), 0);
  EXPECT_EQ(Radio(u"PowerMode")->Content(), MinutesSeconds(page_->GetTimerSeconds()))
      << "the time on the tab once it is left";
  EXPECT_EQ(Radio(u"RCDPOL")->Content(), u"ON");
  Click(Radio(u"PowerLimit"));
  Click(Radio(u"IpeLimit"));
  EXPECT_FLOAT_EQ(GetFloatSetting(26)->GetFloatValue(), page_->PowerLimit()->GetValue());
  Click(Radio(u"PowerMeasuremetn"));
  EXPECT_FLOAT_EQ(GetFloatSetting(27)->GetFloatValue(), page_->PeLimit()->GetValue());

  // Setting 43 holds 1 from the earlier click on POLNEG. POLPOS would make it 0, so finding 1
  // after leaving the tab shows that edit mode keeps the change out of the settings.
  AutoEditMode = true;
  Click(Radio(u"RCDPOL"));
  Click(Radio(u"POLPOS"));
  Click(Radio(u"PowerMeasuremetn"));
  EXPECT_EQ(Stored(43), 1) << "nothing is stored while an auto test is edited";
}

TEST_F(PowerPageTest, ThePeLimitKeepsPresetsOfItsOwn) {
  EXPECT_EQ(page_->PeLimit()->MenuId(), kPeLimitMenuId);
  EXPECT_EQ(page_->PowerLimit()->MenuId(), kPowerLimitMenuId);
  EXPECT_FLOAT_EQ(page_->PeLimit()->PresetSlot(0), 1.0f);
  EXPECT_FLOAT_EQ(page_->PowerLimit()->PresetSlot(3), 5060.0f);
}

TEST_F(PowerPageTest, SaveStoresTheMaximaAndTheStatistics) {
  page_->PowerLimit()->SetValue(2000.0f);
  SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
  Customer c;
  ASSERT_EQ(c.Add(u"ACME"), kNameDone);
  std::shared_ptr<Customer> customer = LoadLastSavedCustomer();
  StartConfirmed();
  Set(900.0f, 800.0f, 0.90f, 228.0f, 4.0f, 0.0005f);
  Set(1200.0f, 1100.0f, 0.95f, 233.0f, 5.5f, 0.0009f);
  instrument::StopMeasurement();
  ASSERT_TRUE(page_->SaveResult(customer));
  // The save thread waits on the virtual clock.
  ASSERT_TRUE(WaitFor([&] {
    // SaveResult returns before the row exists. Its thread waits on the virtual clock, which
    // stands still unless the test moves it, so each poll advances it by 100 ms; without this the
    // save would not finish.
    clock_.Advance(100);
    return testing_support::Rows("SELECT count(*) FROM POWERResults") == std::vector<std::string>{"1"};
  }))
      << "the save thread never stored the row";
  // The result columns hold the maxima in their shown units, 1.2 kVA, 1.1 kW and 0.9 mA, while the
  // statistics stay in VA and W: for VA the minimum is 900, the average (900 + 1200) / 2 = 1050
  // and the maximum 1200.
  EXPECT_EQ(testing_support::Rows("SELECT Result_ID, round(P, 2), ULN, IL, round(IPE, 2), Result_ID_TEXT, "
                                  "VA_MIN, VA_AVG, VA_MAX, W_MIN, TIMER_VALUE_TEXT FROM POWERResults"),
            std::vector<std::string>{"1.2|1.1|233.0|5.5|0.9|1.20 kVA|900.0|1050.0|1200.0|800.0|NULL"});
  EXPECT_EQ(page_->Box().GetResultText(), u"1.20 kVA") << "the shown text stays";
}

TEST_F(PowerPageTest, ExitChecksTheMeasurementTabAndLeavesTheAutoModes) {
  ShowPage(kPowerPage);
  Click(Radio(u"PowerMode"));
  // The first press is used up by going back to the measurement tab; with that tab checked the
  // next one returns false. During step creation the key is consumed and leads to the step
  // selection page.
  EXPECT_TRUE(page_->OnExitKey());
  EXPECT_TRUE(Radio(u"PowerMeasuremetn")->IsChecked());
  EXPECT_FALSE(page_->OnExitKey()) << "outside the auto modes the key goes on to the shell";
  AutoEditMode = true;
  page_->BeginAutoStepCreation();
  EXPECT_TRUE(page_->OnExitKey());
  EXPECT_EQ(CurrentPageId.load(), kAutoSelectStepPage);
}

// The step store as a test records it, holding a stored step.
struct RecordingSteps : testing_support::RecordingSteps<PowerStepParams> {
  // Mode 1, 90 seconds, polarity 1, limit 100, limit preset 1 and time preset 2. The tests below
  // expect these numbers, so a change here has to be made there too.
  RecordingSteps() { stored = {1, 90, 1, 100.0f, 1, 2}; }
};

TEST_F(PowerPageTest, AutoStepsLoadAndWriteTheStepsParameters) {
  RecordingSteps steps;
  SetAutoStepHooks(steps.Hooks());
  AutoEditMode = true;
  page_->LoadAutoStep(std::make_shared<AutoStep>(), true);
  EXPECT_EQ(page_->GetMode(), 1);
  EXPECT_EQ(page_->GetPolarity(), 1);
  EXPECT_EQ(page_->GetTimerSeconds(), 90);
  EXPECT_TRUE(Radio(u"POLNEG")->IsChecked());
  EXPECT_EQ(Stored(25), 1) << "the factory mode stays stored";
  // Changing the mode alone shows that the written step takes the new mode from the page and keeps
  // the 90 seconds it was loaded with.
  page_->SetMode(0);
  page_->CompleteAutoStep();
  ASSERT_EQ(steps.written.size(), 1u);
  EXPECT_EQ(steps.written[0].mode, 0);
  EXPECT_EQ(steps.written[0].timeSeconds, 90);
  EXPECT_EQ(steps.reloads, 1);
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
}

TEST_F(PowerPageTest, ReducedVariantDisablesThePolarityTab) {
  instrument::BoardMessage m;
  ASSERT_TRUE(m.Parse(">10RA05:1:000"));
  instrument::OnBoardACode(m);
  clock_.RunUntilIdle(2000);
  EXPECT_FALSE(Radio(u"RCDPOL")->IsEnabled());
  EXPECT_EQ(Radio(u"RCDPOL")->Content(), u"P-P");
}

// What a step takes from the page: a loaded step hands back what it holds;
// the page's own changes follow; drawing its row marks the page for reload.
TEST_F(PowerPageTest, ParametersAsAStepStoresThem) {
  RecordingSteps steps;
  SetAutoStepHooks(steps.Hooks());
  AutoEditMode = true;
  page_->LoadAutoStep(std::make_shared<AutoStep>(), true);
  auto p = page_->CurrentStepParams()->Get<PowerStepParams>();
  EXPECT_EQ(p.mode, 1);
  EXPECT_EQ(p.timeSeconds, 90);
  EXPECT_EQ(p.polarity, 1);
  EXPECT_FLOAT_EQ(p.limit, 100.0f);
  EXPECT_EQ(p.limitPreset, 1);
  EXPECT_EQ(p.timePreset, 2);
  Click(Radio(u"POLPOS"));
  page_->SetMode(0);
  // Sets the value and selects the preset in one call: the step then carries 2500 with limit
  // preset 3 in place of the loaded 100 with preset 1.
  page_->PowerLimit()->SetPresetValue(3, 2500.0f);
  p = page_->CurrentStepParams()->Get<PowerStepParams>();
  EXPECT_EQ(p.mode, 0);
  EXPECT_EQ(p.polarity, 0);
  EXPECT_FLOAT_EQ(p.limit, 2500.0f);
  EXPECT_EQ(p.limitPreset, 3);
  AutoEditMode = false;

  // Cleared first so that the 1 found later comes from drawing the row. Drawing puts the stored
  // step's parameters on the page, which is why the limit ends at 100 after having been 2500.
  PageReloadFlags[kPowerPage] = 0;
  AutoResultRow row;
  for (auto& run : row.parameterRuns) run = std::make_shared<platform::ui::Run>();
  for (auto& run : row.resultRuns) run = std::make_shared<platform::ui::Run>();
  for (auto& icon : row.icons) icon = std::make_shared<platform::ui::Image>();
  page_->BuildAutoResultTexts(AutoStep(), row);
  EXPECT_EQ(PageReloadFlags[kPowerPage].load(), 1) << "a drawn row leaves the step's parameters on the page";
  const std::u16string once = row.parameterRuns[0]->Text();
  // Drawing into the same row again must replace the text and not add to it.
  for (int i = 0; i < 3; ++i) page_->BuildAutoResultTexts(AutoStep(), row);
  EXPECT_EQ(row.parameterRuns[0]->Text(), once);
  EXPECT_FLOAT_EQ(page_->PowerLimit()->GetValue(), 100.0f);
}

}  // namespace
}  // namespace power

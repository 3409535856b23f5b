// The loop page on its real layout and a real database, with the board
// simulator on a real pseudo-terminal recording what the page sends. Board
// lines are handed to the page's handlers on the test thread, so the page's
// waits run on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/program_reset.h"
#include "app/registration.h"
#include "controls/page_helpers.h"
#include "instrument/run_control.h"
#include "measure/loop/zline_page.h"
#include "measure/loop/zline_step_params.h"
#include "platform/core/clock.h"
#include "platform/ui/ui.h"
#include "shell/auto_steps.h"
#include "shell/board_link.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/shell_state.h"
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
#include "tests/support/setting_page.h"
#include "measure/loop/zline_function.h"

namespace loop {
namespace {

using platform::ui::Ref;
using platform::ui::UserControl;
using testing_support::WaitFor;
using Lines = std::vector<std::string>;

// Tests drive the page through its controls and through board lines passed to Board(), then look
// at three outlets: the frames that Sent() drains, the settings that Stored() reads, and the text
// or visibility of named elements. SetUp resets the program state, starts the program and its
// database, then the board recorder, then the page, and TearDown undoes this. The run control,
// SupplyOk, the AUTO mode flags and the page slots are program-wide state, so a test that sets one
// changes how every later call in that test behaves.
class ZlinePageTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    ResetProgramState();
    // A fatal assertion inside a helper only leaves that helper, so each start step is wrapped to
    // make SetUp stop too instead of going on with a null page. The texts in this id table are
    // what the tests compare against, for example "NOT READY" or "Code 3", so changing one here
    // changes what they must expect.
    ASSERT_NO_FATAL_FAILURE(testing_support::StartPageProgram(
        temp_,
        {{71, "L/L"},        {72, "L/N"},         {73, "L/PE"},        {74, "HR L/L"},
         {75, "HR L/N"},     {76, "HR L/PE"},     {100, "OFF"},        {101, "kA"},
         {102, "I2t"},       {103, "TRIP CURR."}, {104, "Ut"},         {105, "LINE L-L"},
         {106, "LOOP L-N"},  {107, "LOOP L-PE"},  {108, "HR LINE L-L"}, {109, "HR LOOP L-N"},
         {110, "HR LOOP L-PE"}, {111, "U L-L"},   {112, "U L-N"},      {113, "U L-PE"},
         {114, "Ik"},        {115, "Ipsc max"},   {116, "Ipsc min"},   {117, "kA"},
         {119, "WIRE"},      {120, "B"},          {121, "C"},          {122, "D"},
         {123, "K"},         {124, "gG"},         {125, "aM"},         {126, "TYPE"},
         {127, "IN"},        {128, "Cu"},         {129, "Al"},         {130, "INS."},
         {134, "S"},         {135, "t"},          {208, "READY"},      {209, "READY"},
         {212, "Fault 503"}, {214, "Fault 505"},  {216, "Fault 504"},  {218, "NOT READY"},
         {224, "Check."},    {225, "No supply."}, {226, "Adapter 1"},  {227, "Adapter 2"},
         {228, "Code 3"},    {231, "Adapter 6"},  {300, "Board fault."}, {301, "Adapter stop."}},
        &app_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMessageOverlays());
    // This slot is filled by hand, which is why TearDown also empties it by hand with SetPage.
    testing_support::PlaceSettingPage(kNominalVoltagePage, 54, [] { return 0; });

    ASSERT_NO_FATAL_FAILURE(board_.Start());
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"ZlineLoopUI", kLoopPage, &page_));
    // Drops whatever loading sent, so that the first Sent() in a test holds only frames the test
    // itself caused.
    Sent();
  }

  // The run is reset first, while the board and the page still exist. The step hooks come from a
  // recorder local to the test body, which is already destroyed at this point, so they are removed
  // before the program is stopped.
  void TearDown() override {
    instrument::ResetRunControl();
    board_.Stop();
    sqlErrors_.Verify();
    SetAutoStepHooks({});
    SetPage(kNominalVoltagePage, nullptr);
    page_.reset();
    testing_support::StopPageProgram(&app_);
    ResetProgramState();
  }

  // What the board received since the last call.
  Lines Sent() { return board_.Sent(); }
  void Board(const std::string& line) { testing_support::HandBoardLine(*page_, line); }

  std::u16string Text(std::u16string_view name) {
    auto block = page_->FindName<platform::ui::TextBlock>(name);
    return block ? block->Text() : u"<none>";
  }
  // False stands for a hidden element and for a missing one alike.
  bool Visible(std::u16string_view name) {
    auto e = page_->FindElement(name);
    return e && e->IsVisible();
  }
  Ref<platform::ui::RadioButton> Radio(std::u16string_view name) {
    return page_->FindName<platform::ui::RadioButton>(name);
  }
  static void Click(const Ref<platform::ui::RadioButton>& button) { testing_support::Click(button); }
  void ClickButton(std::u16string_view name) { testing_support::Click(page_->FindName<platform::ui::Button>(name)); }
  // Reads the settings store and not the page, which lets a test tell a choice that was persisted
  // from one that is only held by the page.
  static int Stored(int id) { return GetIntSetting(id)->GetValue(); }
  // "<hidden>" covers three cases: no page in the slot, a page of another type, and a warning page
  // that is not visible.
  std::u16string WarningText() {
    Ref<WarningMessage> w = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage));
    return w && w->IsVisible() ? w->MessageText()->Text() : u"<hidden>";
  }
  // The page and the MessageShown flag are cleared together, so that the next status code starts
  // as if no warning had been up.
  void HideWarning() {
    if (Ref<WarningMessage> w = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage))) {
      w->SetVisibility(platform::ui::Visibility::Collapsed);
    }
    MessageShown = false;
  }

  // The page shown as the page switch shows it, idle and ready.
  void ShowReady() {
    // Showing the page sends the frames that start its sub-mode, and the 500 line is what sets
    // SupplyOk. The closing Sent() throws the start frames away, so a test that begins here sees
    // an empty record.
    ShowPage(kLoopPage);
    Board(">10K500::000");
    ASSERT_TRUE(SupplyOk.load());
    Sent();
  }

  // Collects SQL errors over the whole test; Verify() in TearDown reports them.
  testing_support::SqlErrorWatch sqlErrors_;
  platform::VirtualClock clock_;
  Ref<platform::ui::Application> app_;
  testing_support::RecordingBoard board_;
  Ref<ZlineLoopUI> page_;
};

// No setting is written before the page loads, so these are the defaults: mode L-N, limit type OFF
// and 50 Hz although no frequency line has arrived. GetMode() is the mode chosen on the page and
// GetLoadedMode() the one it was configured in; they agree here because no button has been clicked
// yet.
TEST_F(ZlinePageTest, LoadsInTheStoredModeWithItsCaptions) {
  EXPECT_EQ(page_->GetMode(), kBoardLN);
  EXPECT_EQ(page_->GetLoadedMode(), kBoardLN);
  EXPECT_EQ(Radio(u"Mode")->Content(), u"L/N");
  EXPECT_EQ(Text(u"ZloopMainText"), u"LOOP L-N");
  EXPECT_EQ(Text(u"ULLText"), u"U L-N");
  EXPECT_EQ(Text(u"ZLoopIResultText"), u"Ik");
  EXPECT_TRUE(Radio(u"StandardLN")->IsChecked());
  EXPECT_EQ(Radio(u"StandardLL")->Content(), u"LOOP L/L");
  EXPECT_FALSE(Visible(u"ReadyText"));
  EXPECT_FALSE(Visible(u"TypeTab")) << "limit type OFF shows no protection tab";
  EXPECT_FALSE(Visible(u"WireTab"));
  EXPECT_FLOAT_EQ(page_->Frequency(), 50.0f);
}

TEST_F(ZlinePageTest, ShowingThePageStartsTheSubModeOfTheMode) {
  struct Case {
    int mode;
    const char* frame;
  };
  // The last field of a sent frame changes with the frame, 004 for S590 and 007 for S593, so sent
  // frames are compared as whole strings. The board lines the tests hand in carry 000 there.
  const Case cases[] = {{kBoardLN, ">01S590::004"}, {kBoardLL, ">01S593::007"}, {kBoardLPE, ">01S591::005"}};
  for (const Case& c : cases) {
    UpdateIntSetting(Setting(kModeSetting, c.mode));
    // The mode is written straight to the settings, past the page. The flag makes ShowPage read
    // them again; the check further down that it is back to 0 shows that the reload took place.
    PageReloadFlags[kLoopPage] = 1;
    ShowPage(kLoopPage);
    EXPECT_EQ(page_->GetMode(), c.mode);
    const Lines sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), c.frame) << c.mode;
    // Only the last two frames are checked: the end of the old sub-mode and then the start of the
    // new one. Whatever was sent before them is left open.
    EXPECT_EQ(sent[sent.size() - 2], ">01E599::255") << c.mode;
    EXPECT_TRUE(instrument::Run().BoardPollingOn.load());
    EXPECT_EQ(PageReloadFlags[kLoopPage].load(), 0) << "the reload ran and cleared the flag";
    EXPECT_EQ(Text(u"UnomLimit"), u"Un: 230 V");
    // Leaves the loop page so that the next ShowPage is a real page change.
    ShowPage(kMainMenuPage);
  }
  AutoEditMode = true;
  ShowPage(kLoopPage);
  // The record was last drained inside the loop, before the final switch to the main menu, so this
  // also demands that leaving the page sent nothing.
  EXPECT_TRUE(Sent().empty()) << "while an auto test is edited the page sends nothing";
}

TEST_F(ZlinePageTest, ReadyStateFollowsTheBoard) {
  // Status lines (K) drive the ready text and the supply flags, value lines (R) the voltage field.
  // 500 means ready, 510 shows a red "NOT READY" and raises SupplyFault, and 501 hides the text
  // altogether.
  ShowPage(kLoopPage);
  Board(">10K500::000");
  EXPECT_TRUE(Visible(u"ReadyText"));
  EXPECT_EQ(Text(u"ReadyText"), u"READY");
  EXPECT_TRUE(SupplyOk.load());
  Board(">10K510::000");
  EXPECT_TRUE(Visible(u"ReadyText"));
  EXPECT_EQ(Text(u"ReadyText"), u"NOT READY");
  EXPECT_EQ(page_->FindName<platform::ui::TextBlock>(u"ReadyText")->Foreground()->Color(), 0xFFFF0000u);
  EXPECT_FALSE(SupplyOk.load());
  EXPECT_TRUE(SupplyFault.load());
  Board(">10K501::000");
  EXPECT_FALSE(Visible(u"ReadyText"));
  // The voltage is shown in whole volts, so 231.4 becomes "231". That text must then survive the
  // unknown codes R599 and K599, which follow.
  Board(">10R500:231.4:000");
  EXPECT_EQ(Text(u"UlnResult"), u"231");
  EXPECT_EQ(Text(u"ZlopplpeUnit"), u"V");
  Board(">10R599:1.0:000");
  Board(">10K599::000");
  EXPECT_EQ(Text(u"UlnResult"), u"231") << "an unknown code changes nothing";
  EXPECT_FALSE(Visible(u"ReadyText"));
}

TEST_F(ZlinePageTest, ModeButtonsEndTheOldSubModeStartTheNewOneAndStoreTheMode) {
  ShowReady();
  struct Case {
    const char16_t* button;
    int mode;
    Lines sent;
    const char16_t* caption;
  };
  // The page starts in L-N, so the cases begin with L-L and come back to L-N last. Each click is
  // then a real change; a click on the mode already set would send nothing.
  const Case cases[] = {
      {u"StandardLL", kBoardLL, {">01E599::255", ">01S593::007"}, u"U L-L"},
      {u"StandardLPE", kBoardLPE, {">01E599::255", ">01S591::005"}, u"U L-PE"},
      {u"StandardLN", kBoardLN, {">01E599::255", ">01S590::004"}, u"U L-N"},
  };
  for (const Case& c : cases) {
    // The previous round's mode change left the flag false. It is raised again so that the check
    // below proves this click cleared it.
    SupplyOk = true;
    Click(Radio(c.button));
    EXPECT_EQ(Sent(), c.sent) << c.mode;
    EXPECT_EQ(Stored(kModeSetting), c.mode);
    EXPECT_EQ(Text(u"ULLText"), c.caption);
    EXPECT_FALSE(SupplyOk.load()) << "a mode change clears the ready flag";
    EXPECT_TRUE(page_->ModeChanged());
  }
  // 99 is a marker that differs from the mode selected next. Finding kBoardLN in the store
  // afterwards proves that SelectMode wrote it, even though the page's own mode did not change and
  // no frame went out.
  UpdateIntSetting(Setting(kModeSetting, 99));
  page_->SelectMode(kBoardLN);
  EXPECT_TRUE(Sent().empty()) << "the mode already set sends nothing";
  EXPECT_EQ(Stored(kModeSetting), kBoardLN) << "but is written";
  AutoRunMode = true;
  page_->SelectMode(kBoardLL);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Stored(kModeSetting), kBoardLN) << "nothing is written in an auto test";
}

TEST_F(ZlinePageTest, UtOnlyInTheLinePeModes) {
  ShowReady();
  Click(Radio(u"StandardLPE"));
  page_->SelectLimitType(kLimitUt);
  EXPECT_EQ(Stored(kLimitTypeSetting), kLimitUt);
  // Each round has to go back to L-PE and pick Ut again, because the round before ended in another
  // mode with the limit type already fallen back to OFF.
  for (const char16_t* button : {u"StandardLL", u"StandardLN"}) {
    Click(Radio(u"StandardLPE"));
    page_->SelectLimitType(kLimitUt);
    Click(Radio(button));
    EXPECT_EQ(page_->LimitType(), kLimitOff) << "Ut becomes OFF";
    EXPECT_EQ(Stored(kLimitTypeSetting), kLimitOff);
    // The limit type tab is opened before its Ut button is checked, and the round ends in the
    // measurement view so that the next one opens the tab afresh.
    Radio(u"LimitType")->SetIsChecked(true);
    EXPECT_FALSE(Radio(u"ModeUt")->IsEnabled()) << "the Ut button is disabled";
    page_->SelectMeasurementTab();
  }
  Click(Radio(u"StandardLPE"));
  page_->SelectLimitType(kLimitUt);
  Radio(u"LimitType")->SetIsChecked(true);
  EXPECT_TRUE(Radio(u"ModeUt")->IsEnabled());
}

TEST_F(ZlinePageTest, BoardRunShowsTheLoopIpscAndVoltageAndEndsWithTheEndFrame) {
  struct Case {
    const char16_t* button;
    const char* start;
  };
  const Case cases[] = {{u"StandardLN", ">01S500::251"}, {u"StandardLL", ">01S503::254"},
                        {u"StandardLPE", ">01S501::252"}};
  ShowReady();
  for (const Case& c : cases) {
    Click(Radio(c.button));
    // The click on the mode button cleared SupplyOk when it changed the mode, so the board has to
    // report ready again before the run starts.
    Board(">10K500::000");
    Board(">10R500:229.6:000");
    Sent();
    instrument::StartMeasurement();
    // A run asks for the voltage first and only then sends the start frame of its mode.
    EXPECT_EQ(Sent(), (Lines{">01R500::250", c.start}));
    EXPECT_FALSE(instrument::Run().BoardPollingOn.load()) << "no read request during the run";
    EXPECT_FALSE(Radio(u"Mode")->IsEnabled());
    // The values fit together: R 0.50 and X 0.14 give sqrt(0.25 + 0.0196) = 0.52 ohm, and 230 V /
    // 0.52 ohm is about 442 A. The lines carry voltage, loop, Ipsc, R, X and frequency in that
    // order, and the run stays open until the frequency line, 506, has come.
    Board(">10R500:229.6:000");
    Board(">10R501:0.52:000");
    Board(">10R503:442:000");
    Board(">10R504:0.50:000");
    Board(">10R505:0.14:000");
    EXPECT_TRUE(instrument::Run().MeasurementRunning.load()) << "the run ends with its result's last line";
    EXPECT_EQ(Sent(), Lines{});
    Board(">10R506:49.9:000");
    EXPECT_FALSE(instrument::Run().MeasurementRunning.load());
    EXPECT_EQ(Sent(), (Lines{">01E500::237"}));
    EXPECT_EQ(page_->Box().GetResultText(), u"0.52 \u03A9");
    EXPECT_EQ(Text(u"UlnResult"), u"230");
    EXPECT_FLOAT_EQ(page_->LoopR(), 0.50f);
    EXPECT_FLOAT_EQ(page_->LoopX(), 0.14f);
    EXPECT_FLOAT_EQ(page_->Frequency(), 49.9f);
    EXPECT_TRUE(page_->Box().HasValue());
    EXPECT_EQ(page_->Box().GetOutcome(), 1) << "limit type OFF stores a pass";
    EXPECT_TRUE(Radio(u"Mode")->IsEnabled());
    EXPECT_FALSE(instrument::Run().BoardPollingOn.load()) << "the result stays until EXIT";
    // EXIT with a result on display is consumed by the page: it clears the result and lets polling
    // resume. Until then polling stays off, so no later voltage can replace the one belonging to
    // the result.
    EXPECT_TRUE(page_->OnExitKey());
    EXPECT_TRUE(instrument::Run().BoardPollingOn.load());
    EXPECT_FALSE(page_->Box().HasValue());
  }
}

// A return from the save page polled the board with a result shown, and the
// voltage stored with the result was replaced by one measured after it.
TEST_F(ZlinePageTest, AReturnKeepsTheResultsVoltageAndAsksForTheSupplyAgain) {
  ShowReady();
  Click(Radio(u"StandardLN"));
  for (const bool result : {true, false}) {
    // Puts both rounds on the same footing, since the first one leaves a result behind.
    page_->ResetResultDisplay();
    if (result) {
      Board(">10K500::000");
      instrument::StartMeasurement();
      for (const char* line : {">10R501:0.52:000", ">10R503:442:000", ">10R504:0.50:000", ">10R505:0.14:000",
                               ">10R506:50.0:000"}) {
        Board(line);
      }
      ASSERT_TRUE(page_->Box().HasValue());
    }
    // Both flags are set to the opposite of what the return has to produce: polling must come on
    // by itself when no result is shown, and SupplyOk must be cleared in both rounds.
    instrument::Run().BoardPollingOn = false;
    SupplyOk = true;
    Sent();
    page_->OnPageReturned();
    EXPECT_EQ(Sent(), (Lines{">01E599::255", ">01S590::004"}))
        << "the sub-mode begins again, so that the board reports the supply as it is now";
    EXPECT_FALSE(SupplyOk.load()) << "the supply from before the save is not taken";
    EXPECT_EQ(instrument::Run().BoardPollingOn.load(), !result) << (result ? "a result" : "no result") << " shown";
  }
}

TEST_F(ZlinePageTest, ResultBoxAndIpscRanges) {
  struct Case {
    int mode;
    float ohm;
    const char16_t* text;
  };
  // Decimals drop as the value grows: 0.52 keeps two, 12.34 becomes 12.3 and 150 has none. In the
  // adapter mode 0.123 keeps three decimals while 0.456 is rounded to 0.46.
  const Case cases[] = {{kBoardLN, 12.34f, u"12.3 \u03A9"}, {kBoardLN, 150.0f, u"150 \u03A9"},
                        {kBoardLN, 0.52f, u"0.52 \u03A9"},  {kAdapterLN, 0.123f, u"0.123 \u03A9"},
                        {kAdapterLN, 0.456f, u"0.46 \u03A9"}};
  for (const Case& c : cases) {
    AutoRunMode = true;  // the mode without its sub-mode
    page_->SelectMode(c.mode);
    AutoRunMode = false;
    // Only the text is checked here, so R and X are passed as 0.
    page_->EvaluateLoopResult(c.ohm, 0, 0, 230);
    EXPECT_EQ(page_->Box().GetResultText(), c.text) << c.ohm;
  }
  struct IpscCase {
    float amps;
    const char16_t* text;
    const char16_t* unit;
  };
  // The unit follows the size of the current: 1500 A is shown as "1.50" with kA, while 442 A stays
  // in A.
  const IpscCase ipsc[] = {{1500.0f, u"1.50", u"kA"}, {442.0f, u"442", u"A"}, {12.34f, u"12.3", u"A"},
                           {0.5f, u"0.50", u"A"}};
  for (const IpscCase& c : ipsc) {
    page_->IpscField().SetValue(c.amps, false);
    EXPECT_EQ(Text(u"IpscResult"), c.text) << c.amps;
    EXPECT_EQ(Text(u"ZloopIpscUnit"), c.unit) << c.amps;
  }
}

TEST_F(ZlinePageTest, VerdictFollowsTheLimitType) {
  // 230 V, L-N: Ipsc max = 1.05 x 230 / Z.
  ShowReady();
  page_->BreakingCapacityControl()->SetValue(6.0f);
  page_->SelectLimitType(kLimitKa);
  // 1.05 x 230 / 0.03 = 8050 A, which is above 6000 A. Reaching the breaking capacity is the
  // failing side of this limit, so a lower loop resistance is the worse result.
  page_->EvaluateLoopResult(0.03f, 0.03f, 0.0f, 230);
  EXPECT_EQ(page_->Box().GetOutcome(), 0) << "8050 A reaches 6 kA";
  EXPECT_EQ(Text(u"IpscResult"), u"8.05");
  EXPECT_EQ(Text(u"ZloopIpscUnit"), u"kA");
  page_->EvaluateLoopResult(1.0f, 1.0f, 0.0f, 230);
  EXPECT_EQ(page_->Box().GetOutcome(), 1);
  EXPECT_NEAR(page_->IpscField().GetDisplayedValue(), 241.5f, 0.5f);
  page_->SelectLimitType(kLimitOff);
  // The outcome is forced to 0 so that the 1 read below must have been written by the evaluation
  // and is not left over from the run before.
  page_->Box().SetOutcomeFlag(0);
  // With limit type OFF the current is plain Un / Z, 230 / 1 = 230 A, without the factor 1.05 that
  // gave 241.5 A under the kA limit.
  page_->EvaluateLoopResult(1.0f, 1.0f, 0.0f, 230);
  EXPECT_EQ(page_->Box().GetOutcome(), 1) << "OFF stores a pass";
  EXPECT_EQ(Text(u"IpscResult"), u"230") << "Un / Z";
  EXPECT_FALSE(Visible(u"statusicon")) << "and shows no verdict";
}

// A loop between the limit and the next shown digit was judged unrounded: a
// reading of 0.0403 ohm passed the 6 kA limit (5993 A) beside the text
// "0.04", whose 6038 A fail. The verdict and Ipsc follow the digits shown.
TEST_F(ZlinePageTest, TheLoopIsJudgedAsItIsShown) {
  ShowReady();
  page_->SelectLimitType(kLimitKa);
  struct Case {
    int mode;
    float ohm;
    const char16_t* shown;
    int outcome;
  };
  // Board L-N: Z above 0.04025 ohm; adapter L-L (twice the current): Z
  // above 0.0805 ohm, shown to the milliohm.
  const Case cases[] = {{kBoardLN, 0.0403f, u"0.04 \u03A9", 0},  {kBoardLN, 0.0451f, u"0.05 \u03A9", 1},
                        {kBoardLN, 0.04f, u"0.04 \u03A9", 0},    {kAdapterLL, 0.08049f, u"0.080 \u03A9", 0},
                        {kAdapterLL, 0.0806f, u"0.081 \u03A9", 1}, {kAdapterLL, 2500.0f, u">2.00 \u03A9", 1}};
  // Tracing the board cases: 0.0403 is shown as 0.04, and 241.5 / 0.04 = 6038 A fails 6 kA; 0.0451
  // is shown as 0.05, and 4830 A passes. Adapter L-L has twice the current: 483 / 0.080 = 6038 A
  // fails, 483 / 0.081 = 5963 A passes. 2500 ohm is beyond the range, is shown as ">2.00" and
  // passes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ohm);
    AutoRunMode = true;  // the mode without its sub-mode
    page_->SelectMode(c.mode);
    AutoRunMode = false;
    page_->BreakingCapacityControl()->SetValue(6.0f);
    page_->EvaluateLoopResult(c.ohm, c.ohm, 0.0f, 230);
    EXPECT_EQ(page_->Box().GetResultText(), c.shown);
    EXPECT_EQ(page_->Box().GetOutcome(), c.outcome);
  }
  // The loop above ended in an adapter mode, so the board mode is selected again. From the
  // unrounded 0.0403 ohm the field would read 5.99.
  AutoRunMode = true;
  page_->SelectMode(kBoardLN);
  AutoRunMode = false;
  page_->BreakingCapacityControl()->SetValue(6.0f);
  page_->EvaluateLoopResult(0.0403f, 0.0403f, 0.0f, 230);
  EXPECT_EQ(Text(u"IpscResult"), u"6.04") << "Ipsc of the shown 0.04 ohm";
}

// The adapter's range above 0.2 ohm rounded to tenths what it prints to
// hundredths: with limit type Ut, the one that shows its loop rounded, 1.83
// ohm showed "1.80" beside the fail that 1.83 ohm earn (0.4 s, MCB B 16 A).
TEST_F(ZlinePageTest, AUtLoopThroughTheAdapterShowsTheDigitsItIsJudgedBy) {
  ShowReady();
  AutoRunMode = true;  // the mode without its sub-mode
  page_->SelectMode(kAdapterLPE);
  AutoRunMode = false;
  // The device comes first, because each device has its own nominal-current selector and the 16 A
  // must go to the one of MCB B. Trip time 2 is an index, standing for 0.4 s.
  page_->SetProtectionType(kMcbB);
  page_->NominalCurrentControl(kMcbB)->SetValue(16.0f);
  page_->SetTripTime(2);
  page_->SelectLimitType(kLimitUt);
  const struct {
    float ohm;
    const char16_t* shown;
    int outcome;
  } cases[] = {{1.82f, u"1.82 \u03A9", 1}, {1.83f, u"1.83 \u03A9", 0}, {0.123f, u"0.123 \u03A9", 1}};
  // The pass limit lies between 1.82 and 1.83 ohm, so a text rounded to tenths could not show why
  // the two differ. 0.123 covers the adapter's finer range with three decimals.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ohm);
    page_->EvaluateLoopResult(c.ohm, c.ohm, 0.0f, 230);
    EXPECT_EQ(page_->Box().GetResultText(), c.shown);
    EXPECT_EQ(page_->Box().GetOutcome(), c.outcome);
  }
}

// Configuring the page refreshed the breaking-capacity selector's preset
// buttons after reselecting its saved preset, which left the last preset
// (25 kA) as its value: the kA verdict and every stored result used 25 kA
// while the selector's choice was 1 kA. Both use the choice.
TEST_F(ZlinePageTest, TheBreakingCapacityIsTheSelectorsChoice) {
  // Saving a result needs an operator and a customer, so both are created before the run.
  SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
  Customer c;
  ASSERT_EQ(c.Add(u"ACME"), kNameDone);
  std::shared_ptr<Customer> customer = LoadLastSavedCustomer();
  ShowReady();
  EXPECT_EQ(page_->BreakingCapacityControl()->GetValue(), 1.0f) << "a new device's choice is the first preset, 1 kA";
  // 230 V, L-N, 0.2 ohm: Ipsc max = 1.05 x 230 / 0.2 = 1207.5 A, above 1 kA.
  page_->SelectLimitType(kLimitKa);
  instrument::StartMeasurement();
  // The loop line alone is enough to produce a verdict and a result that can be saved; R, X and
  // frequency are not awaited here.
  Board(">10R501:0.20:000");
  EXPECT_EQ(page_->Box().GetOutcome(), 0) << "1207 A reaches a breaking capacity of 1 kA";
  ASSERT_TRUE(page_->SaveResult(customer));
  // The row is written by another thread. The predicate moves the virtual clock forward 100 at
  // each try, since time on that clock does not pass by itself, and repeats until the row is
  // there.
  ASSERT_TRUE(WaitFor([&] {
    clock_.Advance(100);
    return testing_support::Rows("SELECT count(*) FROM ZLINEResults") == std::vector<std::string>{"1"};
  }))
      << "the save thread never stored the row";
  EXPECT_EQ(testing_support::Rows("SELECT Limit_IB || '|' || Limit_IB_Text || '|' || Result_State FROM ZLINEResults"),
            std::vector<std::string>{"1.0|1 kA|0"});
}

// The board's loop value loses the compensation of SettingID 67 before it is
// judged, on the loop value alone and on the value judged with R and X. The
// mode the page was configured in, not the mode chosen since, decides both
// the compensation and whether the end of the run goes to the board.
TEST_F(ZlinePageTest, TheLoadedModeDecidesTheCompensationAndTheEndOfARun) {
  struct Case {
    const char* what;
    int loaded;              // the mode the page was configured in
    const char16_t* button;  // the mode chosen on the page since
    int limitType;
    Lines board;             // the board's answers during the run
    const char16_t* shown;   // the result box's text; null: no value
    bool boardEnd;           // ">01E500::237" sent
  };
  const Case cases[] = {
      {"a board mode", kBoardLN, u"StandardLN", kLimitOff, {">10R501:0.52:000"}, u"0.40 \u03A9", true},
      {"a time-based limit judged with R and X", kBoardLPE, u"StandardLPE", kLimitTripCurrent,
       {">10R501:0.52:000", ">10R504:0.50:000", ">10R505:0.14:000"}, u"0.40 \u03A9", true},
      {"an adapter mode left for a board mode", kAdapterLN, u"StandardLN", kLimitOff, {">10R501:0.52:000"},
       u"0.52 \u03A9", false},
      {"a board mode left for an adapter mode", kBoardLN, u"TOLVALN", kLimitOff, {}, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Writing the settings and then calling ConfigurePage fixes the loaded mode and the
    // compensation. The click further down changes only the chosen mode, which is how a case gets
    // the two to differ. In a loaded board mode 0.52 - 0.12 = 0.40 ohm is shown; in a loaded
    // adapter mode the 0.52 stays as it is.
    UpdateIntSetting(Setting(kModeSetting, c.loaded));
    UpdateFloatSetting(Setting::SettingFloat(kCompensationSetting, 0.12f));
    page_->ConfigurePage();
    ShowReady();
    Click(Radio(c.button));
    page_->SelectLimitType(c.limitType);
    ASSERT_EQ(page_->GetLoadedMode(), c.loaded) << "choosing a mode does not configure the page";
    Sent();
    instrument::StartMeasurement();
    for (const std::string& line : c.board) Board(line);
    // Some cases do not deliver the line that ends a run. StopRequested arms the stop, and
    // StopMeasurement then ends what is still running, so every case is compared after its run is
    // over.
    if (instrument::Run().MeasurementRunning.load()) {
      instrument::Run().StopRequested = true;
      instrument::StopMeasurement();
    }
    ASSERT_FALSE(instrument::Run().MeasurementRunning.load());
    const Lines sent = Sent();
    // The end frame is counted instead of comparing the whole list, because the other frames of a
    // run depend on the case.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), ">01E500::237"), c.boardEnd ? 1 : 0);
    EXPECT_EQ(page_->Box().HasValue(), c.shown != nullptr);
    if (c.shown) {
      EXPECT_EQ(page_->Box().GetResultText(), c.shown);
    }
  }
}

TEST_F(ZlinePageTest, StatusCodesWarnAndStopAsTheirRowsSay) {
  struct Case {
    const char* line;
    const char16_t* warning;
    bool endsRun;  // with the stop not armed before
  };
  // 502 and 598 end the run by themselves and send the end frame. The other codes only put up
  // their warning and leave the run going.
  const Case cases[] = {{">10K3::000", u"Code 3", false},     {">10K502::000", u"No supply.", true},
                        {">10K503::000", u"Fault 503", false}, {">10K504::000", u"Fault 504", false},
                        {">10K505::000", u"Fault 505", false}, {">10K511::000", u"Board fault.", false},
                        {">10K598::000", u"Check.", true}};
  for (const Case& c : cases) {
    ShowReady();
    HideWarning();
    instrument::StartMeasurement();
    // Removes the start frames, so that the comparison below sees the end frame alone or nothing.
    Sent();
    Board(c.line);
    EXPECT_EQ(WarningText(), c.warning) << c.line;
    EXPECT_EQ(!instrument::Run().MeasurementRunning.load(), c.endsRun) << c.line;
    EXPECT_EQ(Sent() == Lines{">01E500::237"}, c.endsRun) << c.line;
    // An armed stop ends what is left.
    instrument::Run().StopRequested = true;
    instrument::StopMeasurement();
    ASSERT_FALSE(instrument::Run().MeasurementRunning.load()) << c.line;
    HideWarning();
  }
  ShowReady();
  instrument::StartMeasurement();
  // A value has to be on display first; otherwise the missing value after 511 would prove nothing.
  Board(">10R501:0.52:000");
  Board(">10K511::000");
  EXPECT_FALSE(page_->Box().HasValue()) << "after 511 nothing can be saved";
  EXPECT_FALSE(page_->SaveResult(nullptr));
}

TEST_F(ZlinePageTest, ExitStepsBackThroughTheSelection) {
  ShowReady();
  page_->SelectLimitType(kLimitI2t);
  struct Case {
    int step;
    int after;
    bool consumed;
  };
  // Steps 7 and 6 both lead back to 5, the start of that part of the selection; the other steps
  // listed go back by one. The limit type is I2t because it offers both the protection and the
  // wire tab.
  const Case cases[] = {{7, 5, true}, {6, 5, true}, {5, 4, true}, {3, 2, true}, {2, 1, true}, {1, 0, true}};
  for (const Case& c : cases) {
    page_->SetSelectionStep(c.step);
    EXPECT_EQ(page_->OnExitKey(), c.consumed) << c.step;
    EXPECT_EQ(page_->SelectionStep(), c.after) << c.step;
  }
  page_->SetSelectionStep(0);
  Radio(u"Mode")->SetIsChecked(true);
  EXPECT_TRUE(page_->OnExitKey()) << "back to the measurement view";
  EXPECT_TRUE(Radio(u"Measurement")->IsChecked());
  // Set to a nonzero value so that the 0 afterwards shows that leaving with EXIT wrote it.
  SharedPortUse = 1;
  EXPECT_FALSE(page_->OnExitKey()) << "in the measurement view outside AUTO the key is not consumed";
  EXPECT_EQ(SharedPortUse.load(), 0);
}

TEST_F(ZlinePageTest, WizardWritesTheSelectionOutsideTheAutoModes) {
  ShowReady();
  Click(Radio(u"ModeI2t"));
  EXPECT_EQ(Stored(kLimitTypeSetting), kLimitI2t);
  EXPECT_TRUE(Visible(u"TypeTab"));
  EXPECT_TRUE(Visible(u"WireTab"));
  EXPECT_TRUE(Visible(u"ZlineParams"));
  Radio(u"TypeTab")->SetIsChecked(true);
  EXPECT_TRUE(Visible(u"ProtectionTypeButtons"));
  Click(Radio(u"ProtectionTypegG"));
  EXPECT_EQ(Stored(kDeviceSetting), kFusegG);
  EXPECT_TRUE(Visible(u"FusegGNominalCurrentLimit"));
  EXPECT_EQ(page_->SelectionStep(), 1);
  // One NEXT button serves several panels, and the selection step decides what it does: at step 1
  // it closes the nominal-current panel, after the section it goes on to the number of conductors
  // (step 7), and from there it ends the selection at step 0.
  ClickButton(u"NominalCurrentNext");
  EXPECT_TRUE(Radio(u"Measurement")->IsChecked()) << "NEXT closes the panel";
  EXPECT_EQ(Radio(u"TypeTab")->Content(), u"gG");

  Radio(u"WireTab")->SetIsChecked(true);
  EXPECT_TRUE(Visible(u"MaterialGrid"));
  Click(Radio(u"AiConductor"));
  EXPECT_EQ(Stored(kMaterialSetting), 1);
  EXPECT_TRUE(Visible(u"CoatingMaterialGrid"));
  Click(Radio(u"EPRXLPEMatertial"));
  EXPECT_EQ(Stored(kInsulationSetting), 2);
  EXPECT_TRUE(Visible(u"SectionLimit"));
  ClickButton(u"NominalCurrentNext");
  EXPECT_TRUE(Visible(u"NumberOfConductors"));
  EXPECT_EQ(page_->SelectionStep(), 7);
  ClickButton(u"NominalCurrentNext");
  EXPECT_EQ(page_->SelectionStep(), 0);
  EXPECT_TRUE(Radio(u"Measurement")->IsChecked());
  EXPECT_EQ(Radio(u"WireTab")->Content(), u"Al");
  const std::u16string summary = Text(u"ZlineParams");
  // rfind with start position 0 tests for a prefix. The narrow copy of the text serves only the
  // failure message.
  EXPECT_EQ(summary.rfind(u"TYPE = gG, ", 0), 0u) << std::string(summary.begin(), summary.end());

  // In the trip-current type the same tabs carry other content: the control named WireTab now
  // shows the chosen time, "0.4 s", where it showed "Al" under I2t.
  Click(Radio(u"ModeTripCurr"));
  EXPECT_TRUE(Visible(u"TsetTab"));
  Radio(u"TsetTab")->SetIsChecked(true);
  EXPECT_TRUE(Visible(u"MaxTrippingTime"));
  Click(Radio(u"MaxTrip04"));
  EXPECT_EQ(Stored(kTripTimeSetting), 2);
  page_->SelectMeasurementTab();
  EXPECT_EQ(Radio(u"WireTab")->Content(), u"0.4 s");

  // The page itself takes the new device and limit type, but the store must keep gG and the
  // trip-current limit from the steps before.
  AutoEditMode = true;
  page_->SetProtectionType(kMcbC);
  page_->SelectLimitType(kLimitKa);
  EXPECT_EQ(Stored(kDeviceSetting), kFusegG) << "an auto-test edit changes nothing stored";
  EXPECT_EQ(Stored(kLimitTypeSetting), kLimitTripCurrent);
}

// The kA limit's protection tab showed the device buttons of the I2t limit
// under its breaking-capacity selector.
TEST_F(ZlinePageTest, TheKaProtectionTabShowsTheBreakingCapacityAlone) {
  ShowReady();
  // The I2t tab is opened first so that the device buttons have really been on show; they must
  // then be gone when the same tab is opened under kA.
  Click(Radio(u"ModeI2t"));
  Click(Radio(u"TypeTab"));
  ASSERT_TRUE(Visible(u"ProtectionTypeButtons"));
  Click(Radio(u"Measurement"));
  Click(Radio(u"ModekA"));
  Click(Radio(u"TypeTab"));
  EXPECT_TRUE(Visible(u"MCBBreakingCurrentLimit"));
  EXPECT_FALSE(page_->FindElement(u"ProtectionTypeB")->IsShown()) << "a device button lies under the selector";
}

// The nominal-current selector of a newly picked device showed the device
// the tab held before under its caption ("B" over the selector of "C").
TEST_F(ZlinePageTest, TheNominalCurrentTabNamesTheDeviceJustPicked) {
  ShowReady();
  Click(Radio(u"ModeI2t"));
  Click(Radio(u"TypeTab"));
  // Pins the caption to the old device before the pick, so that "C" afterwards can only come from
  // the click.
  ASSERT_EQ(Radio(u"TypeTab")->Content(), u"B");
  Click(Radio(u"ProtectionTypeC"));
  ASSERT_TRUE(Visible(u"MCBCNominalCurrentLimit"));
  EXPECT_EQ(Radio(u"TypeTab")->Content(), u"C");
}

TEST_F(ZlinePageTest, ConfiguringTwiceKeepsOneListPerSelector) {
  // Sets the selector to 6 and counts how often it can step up before the end of its list. A list
  // filled again by each ConfigurePage would make the count grow. The limit of 1000 keeps a list
  // without an end from hanging the test.
  auto steps = [](const Ref<SetLimit>& c) {
    c->SetValue(6.0f);
    int n = 0;
    while (c->StepUp() && n < 1000) ++n;
    return n;
  };
  const int once = steps(page_->NominalCurrentControl(kMcbB));
  page_->ConfigurePage();
  page_->ConfigurePage();
  EXPECT_EQ(steps(page_->NominalCurrentControl(kMcbB)), once);
}

TEST_F(ZlinePageTest, AutoStepsApplyTheStoredStepAndWriteTheEditedOne) {
  testing_support::RecordingSteps<LoopStepParams> steps;
  steps.stored.mode = kBoardLPE;
  steps.stored.limitType = kLimitTripCurrent;
  steps.stored.device = kMcbC;
  steps.stored.nominalPreset = 1;
  steps.stored.nominalCurrent = 20.0f;
  // The step keeps the trip time as a float although the page uses an index; 2.9 makes it visible
  // that the page truncates it to 2 and does not round it to 3.
  steps.stored.disconnectionTime = 2.9f;
  SetAutoStepHooks(steps.Hooks());
  AutoEditMode = true;
  page_->LoadAutoStep(std::make_shared<AutoStep>(7, kLoopPage, 1), true);
  EXPECT_EQ(page_->GetMode(), kBoardLPE);
  EXPECT_EQ(page_->LimitType(), kLimitTripCurrent);
  EXPECT_EQ(page_->Device(), kMcbC);
  EXPECT_EQ(page_->TripTimeIndex(), 2) << "the time truncated";
  EXPECT_FLOAT_EQ(page_->NominalCurrentControl(kMcbC)->GetValue(), 20.0f);
  EXPECT_EQ(Stored(kModeSetting), kBoardLN) << "a step does not change the settings";
  EXPECT_EQ(Stored(kLimitTypeSetting), kLimitOff);
  EXPECT_TRUE(Visible(u"AUTOComplete"));
  // Changes one field after loading, so that the written step shows both the edit (time 3) and the
  // values carried over unchanged from the stored step.
  page_->SetTripTime(3);
  page_->CompleteAutoStep();
  ASSERT_EQ(steps.written.size(), 1u);
  EXPECT_EQ(steps.written[0].mode, kBoardLPE);
  EXPECT_EQ(steps.written[0].device, kMcbC);
  EXPECT_FLOAT_EQ(steps.written[0].disconnectionTime, 3.0f);
  EXPECT_EQ(steps.reloads, 1);

  SetAutoStepHooks({});
  // The page still holds L-PE from the first step, which is why that mode is expected again: with
  // empty hooks there is no step to load.
  page_->LoadAutoStep(std::make_shared<AutoStep>(8, kLoopPage, 1), true);
  EXPECT_EQ(page_->GetMode(), kBoardLPE) << "without installed hooks nothing is applied";
  page_->CompleteAutoStep();
  EXPECT_EQ(steps.written.size(), 1u) << "and nothing is written";
}

// What a step takes from the page in each limit type: a loaded step hands
// back what the page applied from it; drawing its row marks the page for
// reload and drawing again leaves the controls as one drawing does.
TEST_F(ZlinePageTest, ParametersAsAStepStoresThem) {
  testing_support::RecordingSteps<LoopStepParams> steps;
  SetAutoStepHooks(steps.Hooks());
  AutoEditMode = true;
  struct Case {
    int limitType, device;
    float nominal;
    int nominalPreset, tripTime;
  };
  for (const Case& c : {Case{kLimitTripCurrent, kMcbC, 20.0f, 1, 2}, Case{kLimitUt, kMcbB, 16.0f, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << "limit type " << c.limitType);
    // Starts from fresh parameters in each round, so that nothing set for the previous limit type
    // can pass for a value taken from this one.
    steps.stored = LoopStepParams{};
    steps.stored.mode = kBoardLPE;
    steps.stored.limitType = c.limitType;
    steps.stored.device = c.device;
    steps.stored.nominalCurrent = c.nominal;
    steps.stored.nominalPreset = c.nominalPreset;
    steps.stored.disconnectionTime = static_cast<float>(c.tripTime);
    page_->LoadAutoStep(std::make_shared<AutoStep>(7, kLoopPage, 1), true);
    // Reads the parameters back from the page's controls, so each value has made the full way from
    // the stored step into the page and out again.
    const auto p = page_->CurrentStepParams()->Get<LoopStepParams>();
    EXPECT_EQ(p.mode, kBoardLPE);
    EXPECT_EQ(p.limitType, c.limitType);
    EXPECT_EQ(p.device, c.device);
    EXPECT_FLOAT_EQ(p.nominalCurrent, c.nominal);
    EXPECT_EQ(p.nominalPreset, c.nominalPreset);
    EXPECT_FLOAT_EQ(p.disconnectionTime, static_cast<float>(c.tripTime)) << "the time index, as a float";
  }
  steps.stored = LoopStepParams{};
  steps.stored.mode = kBoardLN;
  steps.stored.limitType = kLimitKa;
  steps.stored.breakingCapacity = 10.0f;
  steps.stored.breakingPreset = 2;
  page_->LoadAutoStep(std::make_shared<AutoStep>(7, kLoopPage, 1), true);
  auto p = page_->CurrentStepParams()->Get<LoopStepParams>();
  EXPECT_EQ(p.limitType, kLimitKa);
  EXPECT_FLOAT_EQ(p.breakingCapacity, 10.0f) << "the kA limit's own control";
  EXPECT_EQ(p.breakingPreset, 2);
  page_->SetConductorMaterial(1);
  page_->SetInsulation(2);
  p = page_->CurrentStepParams()->Get<LoopStepParams>();
  EXPECT_EQ(p.material, 1) << "the wire setting stored as \"Conductor\"";
  EXPECT_EQ(p.insulation, 2) << "the wire setting stored as \"Material\"";
  AutoEditMode = false;

  // The step list is drawn in the AUTO modes.
  AutoRunMode = true;
  // Cleared first, so that the 1 found after drawing can only have been set by drawing the row.
  PageReloadFlags[kLoopPage] = 0;
  AutoResultRow row;
  // The caller provides the text runs and icons of a row, and the page fills them in; every entry
  // must therefore hold an object before the call.
  for (auto& run : row.parameterRuns) run = std::make_shared<platform::ui::Run>();
  for (auto& run : row.resultRuns) run = std::make_shared<platform::ui::Run>();
  for (auto& icon : row.icons) icon = std::make_shared<platform::ui::Image>();
  page_->BuildAutoResultTexts(AutoStep(7, kLoopPage, 1), row);
  EXPECT_EQ(PageReloadFlags[kLoopPage].load(), 1) << "a drawn row leaves the step's parameters on the page";
  const std::u16string once = row.parameterRuns[0]->Text();
  const int ranges = page_->Box().RangeCount();
  // Drawing loads the step into the page's own controls each time. The text, the number of ranges
  // in the result box and the selected preset must not build up or drift with repetition.
  for (int i = 0; i < 3; ++i) page_->BuildAutoResultTexts(AutoStep(7, kLoopPage, 1), row);
  EXPECT_EQ(row.parameterRuns[0]->Text(), once);
  EXPECT_EQ(page_->Box().RangeCount(), ranges);
  EXPECT_FLOAT_EQ(page_->BreakingCapacityControl()->GetValue(), 10.0f);
  EXPECT_EQ(page_->BreakingCapacityControl()->GetSelectedPreset(), 2);
  AutoRunMode = false;
}

// The parameter line of a loop step's row names the tabs its limit type
// shows, with a blank after each comma except in the two time-based types.
TEST_F(ZlinePageTest, AutoRowParameterLineByLimitType) {
  testing_support::RecordingSteps<LoopStepParams> steps;
  SetAutoStepHooks(steps.Hooks());
  struct Case {
    int limitType;
    const char16_t* line;
  };
  const Case cases[] = {
      {kLimitOff, u"MODE:L/PE, LIMIT:OFF"},
      {kLimitKa, u"MODE:L/PE, LIMIT:kA, kA:10 kA"},
      {kLimitI2t, u"MODE:L/PE, LIMIT:I2t, TYPE = C, 20 A, Al, EPR/XLPE, 2.5 mm2, 2"},
      {kLimitTripCurrent, u"MODE:L/PE, LIMIT:TRIP CURR., TYPE = C, 20 A, t:0.4 s"},
      {kLimitUt, u"MODE:L/PE, LIMIT:Ut, TYPE = C, 20 A, t:0.4 s"},
  };
  AutoRunMode = true;
  for (const Case& c : cases) {
    // Every case stores the full set of parameters, so what is missing from a line was left out by
    // its limit type and not for want of a value. Material 1 appears as Al, insulation 2 as
    // EPR/XLPE and time index 2 as 0.4 s.
    steps.stored = LoopStepParams{};
    steps.stored.mode = kBoardLPE;
    steps.stored.limitType = c.limitType;
    steps.stored.breakingCapacity = 10.0f;
    steps.stored.breakingPreset = 2;
    steps.stored.device = kMcbC;
    steps.stored.nominalCurrent = 20.0f;
    steps.stored.nominalPreset = 1;
    steps.stored.material = 1;
    steps.stored.insulation = 2;
    steps.stored.section = 2.5f;
    steps.stored.sectionPreset = 1;
    steps.stored.conductorCount = 2.0f;
    steps.stored.conductorPreset = 1;
    steps.stored.disconnectionTime = 2.0f;
    AutoResultRow row;
    for (auto& run : row.parameterRuns) {
      run = std::make_shared<platform::ui::Run>();
      // Old text in every run makes the loop below meaningful: the page uses only the first run
      // and must empty all the others.
      run->SetText(u"stale");
    }
    for (auto& run : row.resultRuns) run = std::make_shared<platform::ui::Run>();
    for (auto& icon : row.icons) icon = std::make_shared<platform::ui::Image>();
    page_->BuildAutoResultTexts(AutoStep(7, kLoopPage, 1), row);
    EXPECT_EQ(row.parameterRuns[0]->Text(), c.line) << "limit type " << c.limitType;
    for (std::size_t i = 1; i < row.parameterRuns.size(); ++i) {
      EXPECT_EQ(row.parameterRuns[i]->Text(), u"") << "limit type " << c.limitType << ", run " << i + 1;
    }
  }
  AutoRunMode = false;
}

}  // namespace
}  // namespace loop

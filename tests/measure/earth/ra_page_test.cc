// The earth resistance page on its real layout and a real database, with the
// board simulator on a real pseudo-terminal recording what the page sends.
// Board lines are handed to the page's handlers on the test thread, so the
// page's waits run on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/registration.h"
#include "controls/page_helpers.h"
#include "instrument/run_control.h"
#include "measure/earth/ra_page.h"
#include "measure/earth/ra_step_params.h"
#include "platform/core/clock.h"
#include "platform/ui/ui.h"
#include "shell/auto_steps.h"
#include "shell/board_link.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/shell_state.h"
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
#include "tests/support/setting_page.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"
#include "measure/earth/ra_function.h"

namespace earth {
namespace {

using platform::ui::Ref;
using platform::ui::UserControl;
using testing_support::WaitFor;

// Builds the page against process-wide state, so SetUp and TearDown both put the shared flags back
// to their start values. A test changes the contact voltage limit through ul_, feeds lines in with
// Board(), reads the page's controls by name and takes what the page sent from Sent(). SetUp
// starts the program, then the message overlays, the contact voltage page and the board, and loads
// the page last. The wrapped helpers matter because a fatal assertion only leaves the function it
// stands in; the wrapper makes SetUp stop as well.
class RaPageTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    AutoEditMode = false;
    AutoRunMode = false;
    MessageShown = false;
    SupplyOk = false;
    SupplyFault = false;
    ASSERT_NO_FATAL_FAILURE(testing_support::StartPageProgram(
        temp_, {{208, "READY"}, {302, "WAIT"}, {294, "UL 25 V"}, {295, "UL 50 V"}, {232, "Contact voltage %s"},
                {212, "Contact voltage too high."}, {300, "Board fault."}, {224, "Check the connection."}}, &app_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMessageOverlays());
    // The getter reads ul_ on each call, so a test switches the limit by assignment alone: 0 gives
    // UL 25 V and 1 gives UL 50 V. It captures this fixture, which is why TearDown has to take the
    // page out again.
    testing_support::PlaceSettingPage(kContactVoltagePage, 53, [this] { return ul_.load(); });

    ASSERT_NO_FATAL_FAILURE(board_.Start());
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"RAMeasurement", kRaPage, &page_));
  }

  void TearDown() override {
    // The run state is reset first, while the page and the board still exist.
    instrument::ResetRunControl();
    board_.Stop();
    sqlErrors_.Verify();
    // Tests install hooks that belong to a recorder local to their body, so none may stay
    // installed for the next test.
    SetAutoStepHooks({});
    SetPage(kContactVoltagePage, nullptr);
    page_.reset();
    testing_support::StopPageProgram(&app_);
    AutoEditMode = false;
    AutoRunMode = false;
    MessageShown = false;
    SupplyOk = false;
    SupplyFault = false;
  }

  // What the board received since the last call.
  std::vector<std::string> Sent() { return board_.Sent(); }
  // Bypasses the pseudo-terminal, so the page has handled the line by the time this returns and
  // the test can check at once.
  void Board(const std::string& line) { testing_support::HandBoardLine(*page_, line); }

  // A missing block yields a marker text, so a wrong name shows up as a failed comparison and not
  // as a null access.
  std::u16string Text(std::u16string_view name) {
    auto block = page_->FindName<platform::ui::TextBlock>(name);
    return block ? block->Text() : u"<none>";
  }
  // False stands for hidden and for not found alike, so a check for false does not prove that the
  // element exists.
  bool Visible(std::u16string_view name) {
    auto e = page_->FindElement(name);
    return e && e->IsVisible();
  }
  Ref<platform::ui::RadioButton> Radio(std::u16string_view name) {
    return page_->FindName<platform::ui::RadioButton>(name);
  }
  static void Click(const Ref<platform::ui::RadioButton>& button) { testing_support::Click(button); }
  static int Stored(int id) { return GetIntSetting(id)->GetValue(); }

  // The page shown as the page switch shows it, idle and ready.
  void ShowReady() {
    // Showing the page clears SupplyOk and sends the idle frames. The 500 line then sets the flag,
    // and the closing Sent() discards those frames so that a test's next Sent() starts empty.
    ShowPage(kRaPage);
    Board(">10K500::000");
    ASSERT_TRUE(SupplyOk.load());
    Sent();
  }

  testing_support::SqlErrorWatch sqlErrors_;
  platform::VirtualClock clock_;
  std::atomic<int> ul_{0};
  Ref<platform::ui::Application> app_;
  testing_support::RecordingBoard board_;
  Ref<RAMeasurement> page_;
};

TEST_F(RaPageTest, LoadsWithThirtyMilliampereAndTheLimitTabOutOfReach) {
  EXPECT_EQ(page_->NominalCurrentIndex(), 1);
  EXPECT_FLOAT_EQ(page_->Setting42(), 5.0f);
  EXPECT_FLOAT_EQ(page_->Frequency(), 50.0f);
  EXPECT_EQ(Radio(u"RaNominalCurrentTab")->Content(), u"30 mA");
  EXPECT_TRUE(Radio(u"IN30")->IsChecked());
  EXPECT_FALSE(Visible(u"LimitRA"));
  // The hidden limit tab has the same left margin as the nominal current tab.
  EXPECT_EQ(Radio(u"RaNominalCurrentTab")->Margin().left, Radio(u"LimitRA")->Margin().left);
  EXPECT_FALSE(Visible(u"ReadyText"));
  EXPECT_FALSE(Visible(u"progressBar_Copy"));
  EXPECT_FALSE(Visible(u"TimerBox_Copy"));
}

// The index is not in the order of the currents: 1000 mA has index 5 and 650 mA has index 6. A
// click changes the page in every mode, but setting 80 only outside the two auto modes.
TEST_F(RaPageTest, NominalCurrentButtonsStoreTheirIndexOutsideTheAutoModes) {
  struct Case {
    const char16_t* button;
    int index;
    const char16_t* caption;
    const char16_t* limit;
  };
  const Case cases[] = {{u"IN650", 6, u"650 mA", u"RALIM650"},
                        {u"IN1000", 5, u"1000 mA", u"RALIM1000"},
                        {u"IN10", 0, u"10 mA", u"RALIM10"},
                        {u"IN300", 3, u"300 mA", u"RALIM300"}};
  for (const Case& c : cases) {
    Click(Radio(c.button));
    EXPECT_EQ(Stored(80), c.index) << c.index;
    EXPECT_EQ(page_->NominalCurrentIndex(), c.index);
    EXPECT_EQ(Radio(u"RaNominalCurrentTab")->Content(), c.caption);
    // Checks all the limit controls, so the test also fails if the control of the previous current
    // stays visible beside the new one.
    for (int i = 0; i < kNominalCurrentCount; ++i) {
      const bool shown = page_->LimitControl(i)->IsVisible();
      EXPECT_EQ(shown, std::u16string(NominalCurrentOf(i)->limitControl) == c.limit) << c.index << " " << i;
    }
  }
  // Relies on IN300 being the last case: setting 80 holds 3 from it, and the clicks on IN100 and
  // IN500 must leave that 3 in place.
  AutoEditMode = true;
  Click(Radio(u"IN100"));
  EXPECT_EQ(page_->NominalCurrentIndex(), 2);
  EXPECT_EQ(Stored(80), 3) << "nothing is stored while an auto test is edited";
  AutoEditMode = false;
  AutoRunMode = true;
  Click(Radio(u"IN500"));
  EXPECT_EQ(Stored(80), 3) << "nor while one runs";
}

TEST_F(RaPageTest, ShowingThePageEntersTheIdleModeAndShowsTheContactVoltageLimit) {
  for (int ul : {0, 1}) {
    ul_ = ul;
    // Set beforehand so that the later check proves that showing the page clears the flag.
    SupplyOk = true;
    ShowPage(kRaPage);
    // The last field of a sent frame is the sum of all characters before it, modulo 256. For
    // ">01E599::" the sum is 511, giving 255; for ">01S592::" it is 518, giving 006.
    EXPECT_EQ(Sent(), (std::vector<std::string>{">01E599::255", ">01S592::006"}));
    EXPECT_TRUE(instrument::Run().BoardPollingOn.load());
    EXPECT_FALSE(SupplyOk.load()) << "the board has not said it is ready yet";
    EXPECT_EQ(Text(u"UcLimit"), ul == 0 ? u"UL 25 V" : u"UL 50 V");
    // Leaves the page so that the next ShowPage is a real entry. Leaving must send nothing, since
    // the next Sent() would contain it.
    ShowPage(kMainMenuPage);
  }
  AutoEditMode = true;
  ShowPage(kRaPage);
  EXPECT_TRUE(Sent().empty()) << "while an auto test is edited the page sends nothing";
}

// A return from the save page polled the board with a result shown, and the
// voltages stored with the result were replaced by ones measured after it.
TEST_F(RaPageTest, AReturnKeepsTheResultsVoltagesAndAsksForTheSupplyAgain) {
  for (const bool result : {true, false}) {
    ResetMeasurementResult(page_->Box());
    if (result) page_->ShowResultValue(12.3f);
    // Polling is switched off first, so a true value afterwards can only come from OnPageReturned.
    // With a result shown it has to stay off, or new readings would overwrite the voltages
    // belonging to that result.
    instrument::Run().BoardPollingOn = false;
    SupplyOk = true;
    Sent();
    page_->OnPageReturned();
    EXPECT_EQ(Sent(), (std::vector<std::string>{">01E599::255", ">01S592::006"}))
        << "the idle mode begins again, so that the board reports the supply as it is now";
    EXPECT_FALSE(SupplyOk.load()) << "the supply from before the save is not taken";
    EXPECT_EQ(instrument::Run().BoardPollingOn.load(), !result) << (result ? "a result" : "no result") << " shown";
  }
}

// Walks one page through ready (500), not ready (501), fault (510) and ready again. The last step
// matters because the fault leaves a red text and SupplyFault set, and 500 has to undo both.
TEST_F(RaPageTest, ReadyStateFollowsTheBoard) {
  ShowPage(kRaPage);
  Board(">10K500::000");
  EXPECT_TRUE(Visible(u"ReadyText"));
  EXPECT_EQ(Text(u"ReadyText"), u"READY");
  EXPECT_TRUE(SupplyOk.load());
  Board(">10K501::000");
  EXPECT_FALSE(Visible(u"ReadyText"));
  EXPECT_FALSE(SupplyOk.load());
  Board(">10K510::000");
  EXPECT_TRUE(Visible(u"ReadyText"));
  EXPECT_EQ(Text(u"ReadyText"), u"WAIT");
  EXPECT_FALSE(SupplyOk.load());
  EXPECT_TRUE(SupplyFault.load());
  auto brush = page_->FindName<platform::ui::TextBlock>(u"ReadyText")->Foreground();
  ASSERT_TRUE(brush);
  EXPECT_EQ(brush->Color(), 0xFFFF0000u);
  Board(">10K500::000");
  EXPECT_EQ(page_->FindName<platform::ui::TextBlock>(u"ReadyText")->Foreground()->Color(), 0xFFFFFFFFu);
  EXPECT_FALSE(SupplyFault.load());
  // One voltage reading fills both fields, and 231.0 is shown without its decimal.
  Board(">10R500:231.0:000");
  EXPECT_EQ(Text(u"UlnResult"), u"231");
  EXPECT_EQ(Text(u"UlpeResult"), u"231");
}

TEST_F(RaPageTest, RunSendsTheContactVoltageThenTheStartAndEndsOnUc) {
  ul_ = 1;
  ShowReady();
  Click(Radio(u"IN650"));
  instrument::StartMeasurement();
  // The order is part of the check: the contact voltage limit (50.0, from ul_ = 1) goes out before
  // the start frame, which carries the nominal current of 650 mA.
  EXPECT_EQ(Sent(), (std::vector<std::string>{">01R500::250", ">01P501:50.0:188", ">01S502:650:152"}));
  EXPECT_FALSE(instrument::Run().BoardPollingOn.load()) << "no read request during the run";
  EXPECT_FALSE(Radio(u"RaNominalCurrentTab")->IsEnabled());
  // The limit is the contact voltage divided by the nominal current: 50 V / 0.65 A = 76.92 ohm.
  EXPECT_FLOAT_EQ(page_->LimitControl(6)->GetValue(), static_cast<float>(50.0 / 0.65));

  Board(">10R502:12.34:000");
  EXPECT_EQ(page_->Box().GetResultText(), u"12.3 \u03A9");
  Board(">10R506:49.9:000");
  EXPECT_FLOAT_EQ(page_->Frequency(), 49.9f);
  // The 503 line carries Uc and ends the run: the page sends the E500 frame and enables its tabs
  // again. The 502 and 506 lines before it only update values.
  Board(">10R503:-1.5:000");
  EXPECT_EQ(Text(u"RaUcResult"), u"0.0") << "a negative contact voltage is shown as 0";
  EXPECT_FALSE(instrument::Run().MeasurementRunning.load());
  EXPECT_EQ(Sent(), (std::vector<std::string>{">01E500::237"}));
  EXPECT_TRUE(Radio(u"RaNominalCurrentTab")->IsEnabled());
  EXPECT_TRUE(page_->Box().HasValue());
  EXPECT_EQ(page_->Box().GetOutcome(), 1) << "12.3 ohm passes 76.92";
  EXPECT_FALSE(instrument::Run().BoardPollingOn.load()) << "the result stays until EXIT";

  // EXIT is what releases the result: it clears the box and turns polling back on, which the end
  // of the run did not do.
  EXPECT_TRUE(page_->OnExitKey());
  EXPECT_TRUE(instrument::Run().BoardPollingOn.load());
  EXPECT_FALSE(page_->Box().HasValue());
}

TEST_F(RaPageTest, ResultBoxRangesAfterAStart) {
  struct Case {
    float ohm;
    const char16_t* text;
  };
  // One case per display range: one decimal at 12.34, none at 150.4, and the capped text above
  // 2000.
  const Case cases[] = {{12.34f, u"12.3 \u03A9"}, {150.4f, u"150 \u03A9"}, {2500.0f, u">2000 \u03A9"}};
  ShowReady();
  for (const Case& c : cases) {
    instrument::StartMeasurement();
    // std::to_string writes six decimals, so the page receives 12.340000 and has to round for
    // display itself.
    Board(">10R502:" + std::to_string(c.ohm) + ":000");
    EXPECT_EQ(page_->Box().GetResultText(), c.text) << c.ohm;
    Board(">10R503:0.4:000");
    ASSERT_FALSE(instrument::Run().MeasurementRunning.load());
    // No 500 line arrives between these runs, so the test restores the ready flag by hand for the
    // next start.
    SupplyOk = true;
  }
  EXPECT_EQ(page_->Box().GetOutcome(), 0) << "above the box's maximum fails";
}

TEST_F(RaPageTest, OneCountdownTickerPerRunAdvancingOnceASecond) {
  ShowReady();
  instrument::StartMeasurement();
  // The page takes 3 seconds off the board's value: 98 becomes 95, shown as 1:35 and used as the
  // bar's maximum. Later 65 becomes 62, shown as 1:2 because the seconds are not padded.
  Board(">10K509:98.0:000");
  EXPECT_EQ(Text(u"TimerBox_Copy"), u"1:35");
  auto bar = page_->FindName<platform::ui::ProgressBar>(u"progressBar_Copy");
  EXPECT_EQ(bar->Maximum(), 95.0);
  EXPECT_TRUE(bar->IsVisible());
  // The bar stands at 1 right after the line and steps at 1000 and 2000 ms, which makes 3 after
  // 2500 ms.
  clock_.Advance(2500);
  EXPECT_EQ(bar->Value(), 3.0) << "one step at once, then one a second";
  Board(">10K509:65.0:000");
  EXPECT_EQ(Text(u"TimerBox_Copy"), u"1:2");
  EXPECT_EQ(bar->Maximum(), 62.0);
  // The count restarted at 0 and the running ticker steps once within this second, giving 1. A
  // second ticker started by the new line would add its own steps and give more.
  clock_.Advance(1000);
  EXPECT_EQ(bar->Value(), 1.0) << "a later countdown restarts the count of the one ticker";
  // One value is not a number and the other does not fit a 32-bit integer; both must leave the
  // text of the last valid countdown.
  Board(">10K509:abc:000");
  Board(">10K509:99999999999999:000");
  EXPECT_EQ(Text(u"TimerBox_Copy"), u"1:2") << "values that are no countdown leave it";
  Board(">10R503:0.4:000");
  EXPECT_FALSE(bar->IsVisible());
  // The first advance lets the ticker notice that the run has ended; only then is the bar's value
  // taken as the one that must not move.
  clock_.Advance(3000);
  const double last = bar->Value();
  clock_.Advance(3000);
  EXPECT_EQ(bar->Value(), last) << "the ticker ended with the run";
}

TEST_F(RaPageTest, StatusCodesStopAtOnceOnlyWhenTheStopWasArmedOrAMessageIsUp) {
  struct Case {
    const char* line;
    bool armed;
    bool endsRun;
  };
  // Code 503 appears twice to show that its effect depends on the armed stop alone. Code 598 ends
  // the run without one, while 508 and 511 leave it going.
  const Case cases[] = {{">10K503::000", false, false}, {">10K503::000", true, true},
                        {">10K508::000", false, false}, {">10K505::000", true, true},
                        {">10K598::000", false, true},  {">10K511::000", false, false}};
  for (const Case& c : cases) {
    ShowReady();
    // An earlier case may have left a warning up, and the flag would carry over into this one.
    MessageShown = false;
    instrument::StartMeasurement();
    Sent();
    // The flag is set directly, without StopMeasurement, so that the board's line is what ends the
    // run.
    if (c.armed) instrument::Run().StopRequested = true;
    Board(c.line);
    EXPECT_EQ(!instrument::Run().MeasurementRunning.load(), c.endsRun) << c.line << " armed " << c.armed;
    // The E500 frame has to be the only thing sent when the code ends the run.
    const auto sent = Sent();
    EXPECT_EQ(sent == std::vector<std::string>{">01E500::237"}, c.endsRun) << c.line;
    // A second stop ends what is left.
    instrument::StopMeasurement();
    ASSERT_FALSE(instrument::Run().MeasurementRunning.load()) << c.line;
    Ref<WarningMessage> w = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage));
    w->SetVisibility(platform::ui::Visibility::Collapsed);
  }
}

TEST_F(RaPageTest, ContactVoltageWarningNamesTheLimitInForce) {
  for (int ul : {0, 1}) {
    ul_ = ul;
    ShowReady();
    instrument::StartMeasurement();
    // The warning puts the limit in force into the text of message 232: with ul_ = 1 its
    // placeholder becomes "> 50 V".
    Board(">10K508::000");
    Ref<WarningMessage> w = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->IsVisible());
    EXPECT_EQ(w->MessageText()->Text(), ul == 0 ? u"Contact voltage > 25 V" : u"Contact voltage > 50 V");
    EXPECT_TRUE(MessageShown.load());
    instrument::StopMeasurement();
  }
}

TEST_F(RaPageTest, SaveStoresUcAsUlnAndNothingAfterAFaultCode) {
  SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
  Customer c;
  ASSERT_EQ(c.Add(u"ACME"), kNameDone);
  std::shared_ptr<Customer> customer = LoadLastSavedCustomer();
  ShowReady();
  instrument::StartMeasurement();
  Board(">10R500:229.0:000");
  Board(">10R502:12.34:000");
  Board(">10R503:0.4:000");
  ASSERT_TRUE(page_->SaveResult(customer));
  // The save thread waits on the virtual clock.
  ASSERT_TRUE(WaitFor([&] {
    // The save thread's waits only end when the virtual clock moves, and nothing else moves it
    // here, so each pass of the polling loop advances it by 100 ms.
    clock_.Advance(100);
    return testing_support::Rows("SELECT count(*) FROM RAResults") == std::vector<std::string>{"1"};
  }))
      << "the save thread never stored the row";
  // ULN holds the Uc of 0.4 and not the 229.0 reading, which goes to ULPE. The ohm sign is stored
  // as an underscore, and the limit is 25 V / 0.03 A = 833 ohm.
  EXPECT_EQ(testing_support::Rows("SELECT round(ULN, 1), ULPE, Limit_ID_TEXT, nominalCurrent, "
                                  "nominalCurrent_TEXT, IPSC, IPSC_TEXT, Mode FROM RAResults"),
            std::vector<std::string>{"0.4|229.0|833 _|1|30 mA|0.0||NULL"});

  SupplyOk = true;
  instrument::StartMeasurement();
  Board(">10R502:12.34:000");
  // Code 511 does not end the run, so the test stops it itself. The 12.34 ohm received earlier
  // must not make the run savable.
  Board(">10K511::000");
  instrument::StopMeasurement();
  EXPECT_FALSE(page_->SaveResult(customer)) << "after 511 nothing can be saved";
}

// An earth resistance reported as 0 or below was shown and stored as a pass,
// but the record for the PC carried the fail bits for it.
TEST_F(RaPageTest, OneVerdictOnThePageInTheRowAndInTheRecordAtTheEdgesOfTheRange) {
  SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
  Customer c;
  ASSERT_EQ(c.Add(u"ACME"), kNameDone);
  std::shared_ptr<Customer> customer = LoadLastSavedCustomer();
  // 30 mA at UL 25 V: the limit is 833.33 ohm, shown as 833.
  const struct {
    const char* ra;
    const char16_t* text;
    int passed;  // the page's outcome and MEAS_PASSED
    // 01 is the single decimal of Uc; a failure adds the bits 0x60, which gives 61.
    const char* verdictByte;  // byte 43: Uc's one decimal and the fail bits
  } cases[] = {
      {"-5.0", u"<0.0 \u03A9", 1, "01"},   // under the range: below any limit
      {"0.0", u"0.0 \u03A9", 1, "01"},
      {"0.04", u"0.0 \u03A9", 1, "01"},
      {"0.4", u"0.4 \u03A9", 1, "01"},
      {"833.4", u"833 \u03A9", 1, "01"},  // the limit's digits
      {"833.6", u"834 \u03A9", 0, "61"},
      {"2500", u">2000 \u03A9", 0, "61"},
  };
  ShowReady();
  // Counts the saves so far, so that each wait is for this row's blob and is not satisfied by
  // those of earlier rows.
  int saved = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.ra);
    SupplyOk = true;
    instrument::StartMeasurement();
    Board(std::string(">10R502:") + row.ra + ":000");
    Board(">10R503:0.4:000");
    ASSERT_FALSE(instrument::Run().MeasurementRunning.load());
    EXPECT_EQ(page_->Box().GetResultText(), row.text);
    EXPECT_EQ(page_->Box().GetOutcome(), row.passed);
    ASSERT_TRUE(page_->SaveResult(customer));
    ++saved;
    // The save thread waits on the virtual clock; the blob is its last write.
    ASSERT_TRUE(WaitFor([&] {
      clock_.Advance(100);
      return testing_support::Rows("SELECT count(*) FROM Measurement WHERE MEASUREMENT_HEX IS NOT NULL") ==
             std::vector<std::string>{std::to_string(saved)};
    }))
        << "the save thread never stored the record's blob";
    const std::string id = testing_support::Rows("SELECT max(Measurement_ID) FROM Measurement").at(0);
    // SQL's substr counts from 1, so position 44 is byte 43 of the record.
    EXPECT_EQ(testing_support::Rows("SELECT MEAS_PASSED, hex(substr(MEASUREMENT_HEX, 44, 1)) FROM Measurement "
                                    "WHERE Measurement_ID = " + id),
              std::vector<std::string>{std::to_string(row.passed) + "|" + row.verdictByte});
  }
}

// The step store as a test records it, holding a stored step.
struct RecordingSteps : testing_support::RecordingSteps<RaStepParams> {
  // Index 6 is 650 mA, which differs from the page's start index of 1, so a test can tell that the
  // step was applied.
  RecordingSteps() { stored = {6, 38.0f, 2}; }
};

TEST_F(RaPageTest, AutoStepsApplyTheStoredCurrentAndWriteTheEditedOne) {
  RecordingSteps steps;
  SetAutoStepHooks(steps.Hooks());
  AutoEditMode = true;
  page_->LoadAutoStep(std::make_shared<AutoStep>(), true);
  EXPECT_EQ(page_->NominalCurrentIndex(), 6);
  EXPECT_EQ(Stored(80), 1) << "an auto-test step does not change the setting";
  EXPECT_TRUE(Visible(u"AUTOComplete"));
  // The edit after loading makes the written step (index 2) differ from the stored one (index 6),
  // which proves that the page's current state is written.
  Click(Radio(u"IN100"));
  page_->CompleteAutoStep();
  ASSERT_EQ(steps.written.size(), 1u);
  EXPECT_EQ(steps.written[0].nominalCurrent, 2);
  EXPECT_EQ(steps.reloads, 1);
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);

  page_->BeginAutoStepCreation();
  EXPECT_EQ(PageReloadFlags[kRaPage].load(), 1);
  EXPECT_TRUE(page_->NewStep());
  AutoEditMode = false;

  // Without the step store nothing is applied or written.
  SetAutoStepHooks({});
  // The page still has index 2 from the click on IN100. With the hooks gone, loading must not
  // change it and completing must not add a second entry to the recorder.
  AutoEditMode = true;
  page_->LoadAutoStep(std::make_shared<AutoStep>(), true);
  EXPECT_EQ(page_->NominalCurrentIndex(), 2);
  page_->CompleteAutoStep();
  EXPECT_EQ(steps.written.size(), 1u);
}

TEST_F(RaPageTest, StepResultRowShowsTheNominalCurrentWithItsLabel) {
  RecordingSteps steps;
  steps.stored.nominalCurrent = 1;
  SetAutoStepHooks(steps.Hooks());
  AutoResultRow row;
  // The page writes into the row's existing objects, so the test creates all of them before
  // handing the row over.
  for (auto& run : row.parameterRuns) run = std::make_shared<platform::ui::Run>();
  for (auto& run : row.resultRuns) run = std::make_shared<platform::ui::Run>();
  for (auto& icon : row.icons) icon = std::make_shared<platform::ui::Image>();
  row.hasResult = true;
  row.resultText = u"12.3 \u03A9";
  row.state = 2;
  page_->BuildAutoResultTexts(AutoStep(), row);
  EXPECT_EQ(row.parameterRuns[0]->Text(), u"I\u0394N:30 mA");
  EXPECT_EQ(row.parameterRuns[1]->Text(), u"");
  EXPECT_EQ(row.resultRuns[0]->Text(), u"12.3 \u03A9");
  EXPECT_TRUE(row.icons[0]->IsVisible()) << "state 2 shows the first icon";
  EXPECT_FALSE(row.icons[2]->IsVisible());
}

TEST_F(RaPageTest, AnIndexOutsideTheListSelectsAndSendsNothing) {
  UpdateIntSetting(Setting(80, 9));
  // Makes the next showing read the settings again; setting 80 was changed behind the page's back.
  PageReloadFlags[kRaPage] = 1;
  ShowReady();
  EXPECT_EQ(page_->NominalCurrentIndex(), 9);
  EXPECT_EQ(Radio(u"RaNominalCurrentTab")->Content(), u"");
  instrument::StartMeasurement();
  // A normal run sends the contact voltage and the start frame after this one. With index 9 both
  // are left out.
  EXPECT_EQ(Sent(), (std::vector<std::string>{">01R500::250"})) << "no start frame for an unknown current";
  instrument::StopMeasurement();
  instrument::StopMeasurement();
}

// What a step takes from the page: the nominal current and the limit control
// of that current, for each current set through its button.
TEST_F(RaPageTest, ParametersAsAStepStoresThem) {
  // Ordered by index and not by current, so that the position of each button is the index expected
  // from the page.
  const char16_t* buttons[] = {u"IN10", u"IN30", u"IN100", u"IN300", u"IN500", u"IN1000", u"IN650"};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(testing::Message() << "index " << i);
    const Ref<platform::ui::RadioButton> button = Radio(buttons[i]);
    // A current without a button in the layout is skipped.
    if (!button) continue;
    Click(button);
    ASSERT_EQ(page_->NominalCurrentIndex(), i);
    // Each index gets its own limit, for example 43 for index 3, so that reading the control of
    // another current is noticed.
    page_->LimitControl(i)->SetPresetValue(2, 40.0f + i);
    const auto p = page_->CurrentStepParams()->Get<RaStepParams>();
    EXPECT_EQ(p.nominalCurrent, i);
    EXPECT_FLOAT_EQ(p.limit, 40.0f + i);
    EXPECT_EQ(p.limitPreset, 2);
  }
  RecordingSteps steps;
  SetAutoStepHooks(steps.Hooks());
  // Cleared first, so the 1 found afterwards comes from drawing the row. Drawing loads the step
  // into the page, which then has to reload before it is shown again.
  PageReloadFlags[kRaPage] = 0;
  AutoResultRow row;
  for (auto& run : row.parameterRuns) run = std::make_shared<platform::ui::Run>();
  for (auto& run : row.resultRuns) run = std::make_shared<platform::ui::Run>();
  for (auto& icon : row.icons) icon = std::make_shared<platform::ui::Image>();
  page_->BuildAutoResultTexts(AutoStep(), row);
  EXPECT_EQ(PageReloadFlags[kRaPage].load(), 1) << "a drawn row leaves the step's parameters on the page";
  EXPECT_EQ(page_->NominalCurrentIndex(), 6);
}

}  // namespace
}  // namespace earth

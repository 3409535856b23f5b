// The phase rotation, clamp current, residual voltage and leakage current
// pages on their real layouts, a real database and a real board line: the
// board simulator on a pseudo-terminal takes the frames the pages send and
// sends the board's answers back through the program's own dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/registration.h"
#include "controls/page_helpers.h"
#include "instrument/board_protocol.h"
#include "instrument/run_control.h"
#include "measure/supply/clamp_step_params.h"
#include "measure/supply/leak_step_params.h"
#include "measure/supply/phase_step_params.h"
#include "measure/supply/supply_pages.h"
#include "measure/supply/ures_rules.h"
#include "measure/supply/ures_step_params.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/ui/control_class.h"
#include "platform/ui/internal.h"
#include "platform/ui/ui.h"
#include "shell/board_link.h"
#include "shell/message_boxes.h"
#include "shell/pages.h"
#include "shell/pe_alarm.h"
#include "shell/shell_state.h"
#include "shell/warning_message.h"
#include "sim/board/board_sim.h"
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
#include "measure/supply/clamp_function.h"
#include "measure/supply/leak_function.h"
#include "measure/supply/phase_function.h"
#include "measure/supply/ures_function.h"

namespace supply {
namespace {

using platform::ui::Ref;
using platform::ui::UserControl;
using testing_support::WaitFor;

// Each test gets a fresh temporary root, a running page program and a simulated board. Run flags
// such as AutoEditMode, SupplyOk and MessageShown are global and outlive a test, so the fixture
// resets them as well as the objects it owns.
class SupplyPagesTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    AutoEditMode = false;
    AutoRunMode = false;
    // The listed ids are the texts the pages and overlays look up; each reads as "T" and its
    // number, which is where expectations such as u"T225" come from. A test that checks a further
    // text has to add its id here. The wrapper ends SetUp when the helper fails fatally, since a
    // fatal failure inside a function ends just that function.
    ASSERT_NO_FATAL_FAILURE(testing_support::StartPageProgram(
        temp_, testing_support::IdTexts({92, 93, 95, 96, 208, 225, 233, 234, 236, 237, 239, 240, 241, 242, 243,
                                         244, 314, 47, 48, 49, 280, 337, 339, 359, 382}), &app_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMessageOverlays());
    ASSERT_NO_FATAL_FAILURE(board_.Start());
  }

  void TearDown() override {
    // The hooks come from a StepStore on the finished test's stack, so they are replaced before
    // anything else can call them. The run and the board are stopped next, ahead of the page
    // program they feed.
    SetAutoStepHooks({});
    instrument::ResetRunControl();
    board_.Stop();
    sqlErrors_.Verify();
    // The residual voltage tests place a setting page here, and the one of UresPageTest reads a
    // member of the fixture through a captured this. It has to go while the fixture still exists.
    SetPage(kNominalVoltagePage, nullptr);
    testing_support::StopPageProgram(&app_);
    AutoEditMode = false;
    AutoRunMode = false;
    MessageShown = false;
    SupplyOk = false;
  }

  template <class Page>
  Ref<Page> Load(const char16_t* name, PageId id) {
    Ref<Page> page;
    testing_support::LoadMeasurementPage(name, id, &page);
    return page;
  }

  // Every line the board received; those since the last call.
  std::vector<std::string> Frames() { return board_.Received(); }
  // Reading moves the mark forward, so a bare call to NewFrames() is how a test throws away the
  // frames of its preparation. Frames() leaves the mark where it is and suits conditions that are
  // polled.
  std::vector<std::string> NewFrames() { return board_.Sent(); }
  // The board sends a line and the page has taken it when `done` holds.
  void Board(const std::string& head, const std::function<bool()>& done, const char* what) {
    // BuildBoardFrame completes the head with its checksum and line end. The answer is taken
    // asynchronously, so `done` has to describe a state that does not hold yet; otherwise the wait
    // ends before the page has seen the line. A failed ASSERT here leaves this helper, not the
    // calling test.
    ASSERT_TRUE(board_.Sim().Send(instrument::BuildBoardFrame(head)));
    ASSERT_TRUE(WaitFor(done)) << what;
  }
  static std::u16string Text(UserControl& page, std::u16string_view name) {
    auto block = page.FindName<platform::ui::TextBlock>(name);
    return block ? block->Text() : u"<none>";
  }
  // An element the page does not have counts as hidden, the same as one that is collapsed.
  static bool Visible(UserControl& page, std::u16string_view name) {
    auto e = page.FindElement(name);
    return e && e->IsVisible();
  }
  // A user's click: a radio button is checked first.
  static void Click(const Ref<platform::ui::RadioButton>& button) { testing_support::Click(button); }
  static int CountOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  // The frames since the last call, kept until kept_ is cleared.
  std::vector<std::string> NewFramesKept() {
    // NewFrames() hands out each frame once. A condition polled several times would lose the
    // frames seen on an earlier round, so they are collected in kept_, which the test clears
    // between its cases.
    for (std::string& f : NewFrames()) kept_.push_back(f);
    return kept_;
  }
  std::vector<std::string> kept_;
  static std::u16string BoxText(ResultBox& box) { return box.TextElement()->Text(); }

  testing_support::SqlErrorWatch sqlErrors_;
  Ref<platform::ui::Application> app_;
  testing_support::RecordingBoard board_;

  // The leakage page with a customer and an operator to save for, in clamp
  // mode on its low range with the clamp's second preset (10 mA) chosen on
  // the LIMIT tab; the tab's text is left in *clampText.
  Ref<LeakCurrent> LeakPageWithClampPreset(std::u16string* clampText) {
    // The order of the clicks matters: the mode and range decide which limit control is in use, so
    // they are chosen before the LIMIT tab is opened. Going back to the Mode tab at the end leaves
    // the LIMIT tab before its caption is read.
    Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
    Customer c;
    // The checks in here are EXPECT, because ASSERT can't be used in a function that returns a
    // value. Callers test HasFailure() before they go on with the page.
    EXPECT_EQ(c.Add(u"ACME"), kNameDone);
    SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
    ShowPage(kLeakagePage);
    const auto radio = [&](std::u16string_view name) { return page->FindName<platform::ui::RadioButton>(name); };
    Click(radio(u"Mode"));
    Click(radio(u"ModeClamp"));
    Click(radio(u"Range"));
    Click(radio(u"RangeLow"));
    Click(radio(u"Limit"));
    Ref<SetLimit> clampLow = page->FindName<SetLimit>(u"IClampLimitLow");
    EXPECT_TRUE(clampLow);
    if (clampLow) Click(clampLow->FindName<platform::ui::RadioButton>(u"StandardLimit2"));
    Click(radio(u"Mode"));
    // The chosen preset is stored in the background. Without this wait a test could enter the page
    // again and read the preset that was stored before.
    EXPECT_TRUE(SetLimit::WaitForPresetStores(20000)) << "the chosen preset was never stored";
    *clampText = radio(u"Limit")->Content();
    return page;
  }
  // Saves the page's result through the save page and gives the stored
  // limit as "value|text".
  std::vector<std::string> SavedLeakLimit(LeakCurrent& page) {
    ShowPage(kSaveCustomerMenuPage);  // SAVE goes through the save page
    EXPECT_TRUE(page.SaveResult(LoadLastSavedCustomer()));
    // The row is inserted first and its columns are filled in afterwards, so the wait is for both
    // limit columns to be set. It expects exactly one such row, which means one save per test
    // through this helper.
    EXPECT_TRUE(WaitFor([] {
      return testing_support::Rows("SELECT 1 FROM LEAKResults WHERE Limit_ID_TEXT IS NOT NULL AND Limit_ID IS NOT NULL")
                 .size() == 1;
    }, 20000)) << "the save never wrote its limit";
    // The limit is held in single precision, so it is rounded to three decimals before it is
    // compared as text. The two columns come back joined by a bar, as in "3.5|3.50 mA".
    return testing_support::Rows("SELECT round(Limit_ID, 3), Limit_ID_TEXT FROM LEAKResults");
  }
};

// ---- Phase rotation --------------------------------------------------------------

TEST_F(SupplyPagesTest, PhasePageArmsShowsVoltagesAndJudgesTheSequence) {
  // The page is driven through one whole life: arming on show, the START gate opened by K 300 and
  // closed by K 301, the voltages, and then a verdict for each answer code under both references.
  Ref<Rot3PUI> page = Load<Rot3PUI>(u"Rot3PUI", kPhasePage);
  ASSERT_TRUE(page);
  ShowPage(kPhasePage);
  EXPECT_EQ(NewFrames(), (std::vector<std::string>{">01S399::011"}));

  Board(">10K300::", [&] { return SupplyOk.load(); }, "K 300 never opened the START gate");
  EXPECT_TRUE(Visible(*page, u"ReadyText"));
  // The fields are fed UL12 = 300, UL31 = 302, UL23 = 301, shown on 302.
  ASSERT_TRUE(board_.Sim().Send(instrument::BuildBoardFrame(">10R300:398:") + instrument::BuildBoardFrame(">10R301:250:")));
  // The three fields are written one after another: wait for all of them.
  Board(">10R302:470:",
        [&] {
          return !Text(*page, u"UL12Result").empty() && !Text(*page, u"UL23Result").empty() &&
                 !Text(*page, u"UL31Result").empty();
        },
        "R 302 never showed the voltages");
  EXPECT_EQ(Text(*page, u"UL12Result"), u"398");
  // Values outside 360 to 460 are replaced by the bound they cross: the 250 sent as R 301 becomes
  // "<360" and the 470 sent as R 302 becomes ">460". The 398 lies inside and is shown as it is.
  EXPECT_EQ(Text(*page, u"UL23Result"), u"<360");
  EXPECT_EQ(Text(*page, u"UL31Result"), u">460");

  Board(">10K301::", [&] { return !SupplyOk.load(); }, "K 301 never closed the START gate");

  struct Case {
    const char* answer;
    std::u16string text;
    int outcome;
  };
  const Case cases[] = {{">10R303::", u"1.1.X", 0}, {">10R304::", u"2.1.3", 0}, {">10R305::", u"1.2.3", 1}};
  // The outcome follows the answer code and not the chosen reference: R 304 shows "2.1.3" and
  // fails under reference 1 too, and R 305 passes under both.
  for (int reference : {0, 1}) {
    page->SetReference(reference);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.answer);
      instrument::StartMeasurement();
      EXPECT_EQ(NewFrames(), (std::vector<std::string>{">01S300::249"}));
      // The run ends once its verdict and voltages are all shown.
      Board(c.answer, [&] { return page->Box().HasValue() && !instrument::Run().MeasurementRunning.load(); },
            "the verdict never reached the result box");
      EXPECT_EQ(BoxText(page->Box()), c.text) << "reference " << reference;
      EXPECT_EQ(page->Box().GetOutcome(), c.outcome) << "reference " << reference;
      // The wait in the next round is for the box to have a value. Left uncleared, the old verdict
      // would satisfy it before the new answer had arrived.
      ResetMeasurementResult(page->Box());
    }
  }
}

TEST_F(SupplyPagesTest, PhaseStopSendsNothingAndLeavesNothingToSave) {
  Ref<Rot3PUI> page = Load<Rot3PUI>(u"Rot3PUI", kPhasePage);
  ShowPage(kPhasePage);
  instrument::StartMeasurement();
  instrument::StopMeasurement();
  // The first frame comes from showing the page and the second from the start, so the list would
  // have a third entry if the stop sent anything. Since no verdict came in, the box is empty and
  // the save returns false.
  EXPECT_EQ(NewFrames(), (std::vector<std::string>{">01S399::011", ">01S300::249"}))
      << "the phase stop sends no frame";
  EXPECT_FALSE(page->Box().HasValue());
  EXPECT_FALSE(page->SaveResult(LoadLastSavedCustomer()));
}

// A return from the save page polled the board with a result shown, and the
// voltages stored with the result were replaced by ones measured after it.
TEST_F(SupplyPagesTest, PhaseReturnKeepsTheResultsVoltagesAndArmsAgain) {
  Ref<Rot3PUI> page = Load<Rot3PUI>(u"Rot3PUI", kPhasePage);
  ASSERT_TRUE(page);
  ShowPage(kPhasePage);
  // The round with a result comes first and the one without follows on the same page, so the
  // second also shows that a cleared box lets polling start again.
  for (const bool result : {true, false}) {
    ResetMeasurementResult(page->Box());
    if (result) {
      instrument::StartMeasurement();
      Board(">10R305::", [&] { return page->Box().HasValue() && !instrument::Run().MeasurementRunning.load(); },
            "the verdict never reached the result box");
    }
    // Polling is switched off by hand, so that finding it on afterwards can be put down to
    // OnPageReturned(). The frames of the show and the run are dropped for the same reason.
    instrument::Run().BoardPollingOn = false;
    NewFrames();
    page->OnPageReturned();
    EXPECT_EQ(NewFrames(), (std::vector<std::string>{">01S399::011"}))
        << "the board is armed again, so that it reports the phases as they are now";
    // With a result shown, polling must stay off, because new R 300 to R 302 answers would replace
    // the voltages that belong to the result. Arming is done in both cases.
    EXPECT_EQ(instrument::Run().BoardPollingOn.load(), !result) << (result ? "a result" : "no result") << " shown";
  }
}

// The voltages the board reports during a run are kept, not shown: the
// verdict shows them with the sequence.
TEST_F(SupplyPagesTest, PhaseVoltagesOfARunAreShownOnlyWithTheVerdict) {
  Ref<Rot3PUI> page = Load<Rot3PUI>(u"Rot3PUI", kPhasePage);
  ASSERT_TRUE(page);
  ShowPage(kPhasePage);
  instrument::StartMeasurement();
  // No K 300 was sent in this test, so the gate is opened by hand. If it were closed already, the
  // wait for K 301 below would end at once and prove nothing about the three answers before it.
  SupplyOk = true;
  ASSERT_TRUE(board_.Sim().Send(instrument::BuildBoardFrame(">10R300:398:") +
                                instrument::BuildBoardFrame(">10R301:401:") +
                                instrument::BuildBoardFrame(">10R302:402:")));
  // K 301 comes after the three answers and is taken after them.
  Board(">10K301::", [&] { return !SupplyOk.load(); }, "K 301 never closed the START gate");
  for (const char16_t* field : {u"UL12Result", u"UL23Result", u"UL31Result"}) {
    EXPECT_EQ(Text(*page, field), u"") << platform::WideToUtf8(field) << " showed a voltage during the run";
  }
  Board(">10R305::", [&] { return page->Box().HasValue() && !instrument::Run().MeasurementRunning.load(); },
        "the verdict never reached the result box");
  // The voltages held back during the run appear with the verdict: 398 from R 300 in UL12, 401
  // from R 301 in UL23 and 402 from R 302 in UL31.
  EXPECT_EQ(Text(*page, u"UL12Result"), u"398");
  EXPECT_EQ(Text(*page, u"UL23Result"), u"401");
  EXPECT_EQ(Text(*page, u"UL31Result"), u"402");
}

TEST_F(SupplyPagesTest, PhaseBoardMessagesUseTheWarningOverlay) {
  Ref<Rot3PUI> page = Load<Rot3PUI>(u"Rot3PUI", kPhasePage);
  ShowPage(kPhasePage);
  Ref<WarningMessage> overlay = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage));
  ASSERT_TRUE(overlay);
  instrument::BoardMessage m;
  // The messages are handed straight to the page, with no board line between, so their effect can
  // be checked without waiting. The overlay has two text blocks and the checks accept the text in
  // either.
  m.SetCode(302);
  page->OnBoardMessage(m);
  EXPECT_TRUE(overlay->IsVisible());
  EXPECT_TRUE(MessageShown.load());
  EXPECT_TRUE(Text(*overlay, u"MessageBox") == u"T225" || Text(*overlay, u"MessageBox1") == u"T225")
      << "text 225 on the overlay";
  for (int code = 303; code <= 306; ++code) {
    m.SetCode(code);
    page->OnBoardMessage(m);
    // Codes 303 to 306 show texts 241 to 244. The last character is '1' plus code - 303, so code
    // 305 gives "T243".
    const std::u16string text = u"T" + std::u16string(1, u'0' + 2) + u"4" + std::u16string(1, char16_t(u'1' + code - 303));
    EXPECT_TRUE(Text(*overlay, u"MessageBox") == text || Text(*overlay, u"MessageBox1") == text)
        << "code " << code << " shows text 24" << (code - 302);
  }
  // Code 398 takes the warning back: the overlay is hidden and MessageShown cleared with it. The
  // two have to change together, since the flag tells the rest of the program that a message is
  // up.
  m.SetCode(398);
  page->OnBoardMessage(m);
  EXPECT_FALSE(overlay->IsVisible());
  EXPECT_FALSE(MessageShown.load());
}

// In an auto run the phase start arms the board again before its start
// frame; building a step marks the page for a reload, and EXIT then goes
// back to the step choice.
TEST_F(SupplyPagesTest, PhaseAutoTestPathsWithoutAStoredStep) {
  Ref<Rot3PUI> page = Load<Rot3PUI>(u"Rot3PUI", kPhasePage);
  ShowPage(kPhasePage);
  // Showing the page has already sent S 399 once. It is dropped here, so that the S 399 expected
  // below can come from the start alone.
  NewFrames();
  AutoRunMode = true;
  instrument::StartMeasurement();
  EXPECT_EQ(NewFrames(), (std::vector<std::string>{">01S399::011", ">01S300::249"}));
  AutoRunMode = false;
  instrument::StopMeasurement();

  // The reload flags are a global array. This one is cleared so that the 1 read next is the mark
  // set by BeginAutoStepCreation(), and cleared again at the end so that no later test inherits
  // it.
  PageReloadFlags[kPhasePage] = 0;
  page->BeginAutoStepCreation();
  EXPECT_EQ(PageReloadFlags[kPhasePage].load(), 1);
  EXPECT_TRUE(page->CreatingNewStep());
  EXPECT_TRUE(Visible(*page, u"AUTOComplete"));
  AutoEditMode = true;
  // EXIT returns true because the page deals with the key itself. It goes to the step choice and
  // also ends the building of the step, which hides COMPLETE and leaves the parameters editable.
  EXPECT_TRUE(page->OnExitKey());
  EXPECT_EQ(CurrentPageId.load(), kAutoSelectStepPage);
  EXPECT_FALSE(Visible(*page, u"AUTOComplete"));
  EXPECT_TRUE(page->ParametersEditable());
  PageReloadFlags[kPhasePage] = 0;
}

// EXIT on the phase, clamp and leakage pages: from a parameter tab back to
// the measurement tab; on it, EXIT is the shell's outside the AUTO modes and
// leads to the step list while a new step is being built.
TEST_F(SupplyPagesTest, ExitGoesBackToTheMeasurementTabThenLeavesTheAutoModes) {
  // Each row names a tab other than the measurement tab for its page. Clicking it unchecks the
  // measurement tab, and the ASSERT below makes sure of that before EXIT is expected to bring the
  // tab back.
  const struct {
    const char16_t* cls;
    PageId id;
    const char16_t* parameterTab;
  } cases[] = {{u"Rot3PUI", kPhasePage, u"PhaseReference"},
               {u"IleakClampUI", kClampPage, u"Range"},
               {u"LeakCurrent", kLeakagePage, u"Mode"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.cls));
    Ref<MeasurementPage> page = Load<MeasurementPage>(c.cls, c.id);
    ShowPage(c.id);
    const auto measurement = page->FindName<platform::ui::RadioButton>(u"Measurement");
    Click(page->FindName<platform::ui::RadioButton>(c.parameterTab));
    ASSERT_FALSE(measurement->IsChecked());
    EXPECT_TRUE(page->OnExitKeyPressed());
    EXPECT_TRUE(measurement->IsChecked()) << "EXIT did not bring the measurement tab back";
    // The return value says who handles the key: true means the page did, false passes it on to
    // the shell. The same key on the same tab gives true once a step is being built.
    EXPECT_FALSE(page->OnExitKeyPressed()) << "outside the AUTO modes EXIT on the measurement tab is the shell's";
    page->BeginAutoStepCreation();
    AutoEditMode = true;
    EXPECT_TRUE(page->OnExitKeyPressed());
    EXPECT_EQ(CurrentPageId.load(), kAutoSelectStepPage);
    AutoEditMode = false;
    PageReloadFlags[c.id] = 0;
  }
}

// ---- Clamp current ---------------------------------------------------------------

// The display and verdict rules of the three ranges on the page's own result
// box: the board's value in A, the limit in the range's unit.
TEST_F(SupplyPagesTest, ClampDisplayAndVerdictByRange) {
  Ref<IleakClampUI> page = Load<IleakClampUI>(u"IleakClampUI", kClampPage);
  ASSERT_TRUE(page);
  struct Case {
    int range;
    float limit;
    float amperes;
    std::u16string text, unit;
    int outcome;
  };
  // Range 0 turns amperes into milliamperes, so 0.0123 A reads "12.3" and 0.1004 A, past 100 mA,
  // loses its decimal and reads "100". A value above the range shows the bound with ">". The
  // comparison allows for the display: 10.04 mA reads "10.0" and passes a limit of 10, while 10.1
  // fails.
  const Case cases[] = {
      {0, 1000.0f, 0.0123f, u"12.3", u"mA", 1},
      {0, 1000.0f, 0.1004f, u"100", u"mA", 1},  // between the two display ranges
      {0, 1000.0f, 1.2f, u">1000", u"mA", 0},
      {0, 10.0f, 0.0100f, u"10.0", u"mA", 1},
      {0, 10.0f, 0.0101f, u"10.1", u"mA", 0},
      {0, 10.0f, 0.01004f, u"10.0", u"mA", 1},  // equal within half a unit of the last decimal
      {1, 100.0f, 5.5f, u"5.50", u"A", 1},
      {1, 100.0f, 12.34f, u"12.3", u"A", 1},
      {1, 100.0f, 120.0f, u">100.0", u"A", 0},
      {2, 6.0f, 5.5f, u"5.5", u"A", 1},
      {2, 160.0f, 250.4f, u"250", u"A", 0},
  };
  ShowPage(kClampPage);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "range " << c.range << ", " << c.amperes << " A against " << c.limit);
    // The range comes first because the unit and the limit control depend on it. The limit is
    // written to the control of that same range, and the box is cleared so that the text and
    // outcome belong to this row.
    page->SetRange(c.range);
    page->ShowUnit();
    page->LimitOf(c.range)->SetValue(c.limit);
    ResetMeasurementResult(page->Box());
    page->OnResultValue(c.amperes);
    EXPECT_EQ(BoxText(page->Box()), c.text);
    EXPECT_EQ(Text(*page, u"IClampUnitBox"), c.unit);
    EXPECT_EQ(page->Box().GetOutcome(), c.outcome);
  }
}

TEST_F(SupplyPagesTest, ClampRunStartsByRangeAndStopsAtTheSecondStop) {
  Ref<IleakClampUI> page = Load<IleakClampUI>(u"IleakClampUI", kClampPage);
  ShowPage(kClampPage);
  // The index is the range. The bytes of ">01S901::" add up to 512, so its checksum wraps round to
  // 000 and the one for range 2 to 001.
  const char* starts[] = {">01S900::255", ">01S901::000", ">01S902::001"};
  for (int range = 0; range < 3; ++range) {
    page->SetRange(range);
    instrument::StartMeasurement();
    EXPECT_EQ(NewFrames(), (std::vector<std::string>{starts[range]}));
    Board(">10R900:0.5:", [&] { return page->Box().HasValue(); }, "the value never reached the result box");
    instrument::StopMeasurement();
    // The first STOP sends no frame and the run is still on after it; the second sends E 999. A
    // caller that wants the run over therefore has to stop twice, unlike in a socket run of the
    // leakage page.
    EXPECT_TRUE(NewFrames().empty()) << "the first STOP only marks the stop";
    EXPECT_TRUE(instrument::Run().MeasurementRunning.load());
    instrument::StopMeasurement();
    EXPECT_EQ(NewFrames(), (std::vector<std::string>{">01E999::003"}));
    EXPECT_TRUE(page->FindName<UserControl>(u"statusicon")->IsVisible());
  }
}

TEST_F(SupplyPagesTest, ClampRunEndsAfterItsHourOnTheVirtualClock) {
  Ref<IleakClampUI> page = Load<IleakClampUI>(u"IleakClampUI", kClampPage);
  ShowPage(kClampPage);
  // The virtual clock is in place before the start, so that the hour is counted on it. 3599 s
  // leave the run going and 2 s more make 3601, just past 3600.
  platform::VirtualClock clock;
  instrument::StartMeasurement();
  clock.Advance(3599u * 1000u);
  EXPECT_TRUE(instrument::Run().MeasurementRunning.load()) << "the run ended before its hour";
  clock.Advance(2000u);
  // The end of the run is waited for and not read at once, because advancing the clock makes the
  // time-out due but does not promise that it has been handled on return.
  EXPECT_TRUE(WaitFor([] { return !instrument::Run().MeasurementRunning.load(); }))
      << "the time-out never ended the run";
}

TEST_F(SupplyPagesTest, ClampRangeIsWrittenWhenTheTabIsLeftAndNotInAnAutoTest) {
  Ref<IleakClampUI> page = Load<IleakClampUI>(u"IleakClampUI", kClampPage);
  ShowPage(kClampPage);
  auto rangeTab = page->FindName<platform::ui::RadioButton>(u"Range");
  auto measurementTab = page->FindName<platform::ui::RadioButton>(u"Measurement");
  // Checking the Range tab first matters: the setting is written on the change away from it, so a
  // range set with another tab checked would not exercise this path.
  rangeTab->SetIsChecked(true);
  page->SetRange(2);
  // Setting 28 holds the range. It still has its old value 0 here, although the tab already shows
  // the caption of the new range.
  EXPECT_EQ(GetIntSetting(28)->GetValue(), 0) << "written only when the tab is left";
  EXPECT_EQ(rangeTab->Content(), u"1000 A");
  measurementTab->SetIsChecked(true);
  EXPECT_EQ(GetIntSetting(28)->GetValue(), 2);
  AutoEditMode = true;
  rangeTab->SetIsChecked(true);
  page->SetRange(1);
  measurementTab->SetIsChecked(true);
  EXPECT_EQ(GetIntSetting(28)->GetValue(), 2) << "nothing is written while an auto test is built";
  // Ranges run from 0 to 2. For 7 the page gives an empty caption and no limit control, so code
  // that calls LimitOf() with a range it has not checked has to expect null.
  page->SetRange(7);
  EXPECT_EQ(rangeTab->Content(), u"") << "a damaged range shows no caption";
  EXPECT_EQ(page->LimitOf(7), nullptr);
}

// ---- Residual voltage ------------------------------------------------------------

TEST(UresFrames, StartAndNominalVoltageFrames) {
  struct Start {
    int mode, connection, time;
    const char* frame;
  };
  // For mode 7 the commands are 600, 602 and 604, and mode 8 uses the next odd number of each.
  // With connection 0 the time has no influence, so both times give 600. An unknown mode or time
  // gives an empty string and so no frame.
  const Start starts[] = {{7, 0, 0, ">01S600::252\r\n"}, {7, 0, 1, ">01S600::252\r\n"}, {7, 1, 0, ">01S602::254\r\n"},
                          {7, 1, 1, ">01S604::000\r\n"}, {8, 0, 1, ">01S601::253\r\n"}, {8, 1, 0, ">01S603::255\r\n"},
                          {8, 1, 1, ">01S605::001\r\n"}, {9, 0, 0, ""},                 {7, 1, 4, ""}};
  for (const Start& s : starts) {
    EXPECT_EQ(UresStartFrame(s.mode, s.connection, s.time), s.frame)
        << "mode " << s.mode << " connection " << s.connection << " time " << s.time;
  }
  struct Nominal {
    int index;
    const char* head;
    int checksum;
    const char* frame;
  };
  // Index 9 is not in the list and falls back to the 230 V frame of index 0. The bytes of
  // ">01P600:230:" add up to 654, and 654 - 512 = 142.
  const Nominal nominals[] = {
      {0, ">01P600:230:", 142, ">01P600:230:142\r\n"}, {1, ">01P600:240:", 143, ">01P600:240:143\r\n"},
      {2, ">01P600:110:", 139, ">01P600:110:139\r\n"}, {3, ">01P600:115:", 144, ">01P600:115:144\r\n"},
      {4, ">01P600:120:", 140, ">01P600:120:140\r\n"}, {5, ">01P600:133:", 144, ">01P600:133:144\r\n"},
      {6, ">01P600:220:", 141, ">01P600:220:141\r\n"}, {9, ">01P600:230:", 142, ">01P600:230:142\r\n"},
  };
  for (const Nominal& n : nominals) {
    // The checksum is checked on the written-out head before the whole frame, so a failure shows
    // whether the sum or the building of the frame is at fault.
    EXPECT_EQ(instrument::BoardChecksum(n.head), n.checksum) << n.head;
    EXPECT_EQ(UresNominalFrame(n.index), n.frame) << "index " << n.index;
  }
}

class UresPageTest : public SupplyPagesTest {
 protected:
  void SetUp() override {
    SupplyPagesTest::SetUp();
    // The residual voltage page takes its nominal voltage from the page in this slot. The callback
    // is asked for the index at run time, and index 1 means 240 V, hence the P600:240 frames in
    // these tests. The base SetUp has to run first, since it starts the page program.
    testing_support::PlaceSettingPage(kNominalVoltagePage, 54, [this] { return nominalIndex_; });
  }
  int nominalIndex_ = 1;
};

TEST_F(UresPageTest, ShowingArmsTheBoardAndStartIsRefused) {
  Ref<UresTresUI> page = Load<UresTresUI>(u"UresTresUI", kUresPage);
  ASSERT_TRUE(page);
  ShowPage(kUresPage);
  // Arming takes three frames in a fixed order: E 600 ends what was running, P 600 gives the
  // nominal voltage and the S frame starts with the current mode, connection and time limit.
  EXPECT_EQ(NewFrames(), (std::vector<std::string>{">01E600::238", ">01P600:240:143", ">01S600::252"}));
  EXPECT_EQ(Text(*page, u"UnomLimit"), u"Un: 240 V");
  // Each parameter click arms again with the new parameters.
  Click(page->FindName<platform::ui::RadioButton>(u"Connection2Wire"));
  EXPECT_TRUE(Visible(*page, u"LimitU"));
  EXPECT_TRUE(Visible(*page, u"UtrigGrid"));
  std::vector<std::string> frames = NewFrames();
  // One click may arm more than once, so the first three frames alone are compared. The minimum
  // keeps the range inside the list when fewer arrived, and the comparison then fails cleanly.
  EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + std::min<std::size_t>(3, frames.size())),
            (std::vector<std::string>{">01E600::238", ">01P600:240:143", ">01S604::000"}))
      << "the factory time limit is index 1 (5 s)";
  Click(page->FindName<platform::ui::RadioButton>(u"Connection4Wire"));
  EXPECT_FALSE(Visible(*page, u"LimitU"));
  EXPECT_FALSE(Visible(*page, u"UtrigGrid"));
}

TEST_F(UresPageTest, BoardCycleShowsReadyValuesVerdictAndArmsAgain) {
  Ref<UresTresUI> page = Load<UresTresUI>(u"UresTresUI", kUresPage);
  ShowPage(kUresPage);
  NewFrames();
  // The cycle is led by the board: K 600 reports ready, K 603 starts the run, R 604 brings the
  // value, R 605 frees the tabs and R 602 gives the verdict. Each step waits for its own effect
  // before the next line is sent.
  Board(">10K600::", [&] { return page->ReadyFlag(); }, "K 600 never set the ready flag");
  EXPECT_TRUE(Visible(*page, u"DisconnectText"));
  Board(">10K603::", [&] { return instrument::Run().MeasurementRunning.load(); }, "K 603 never started the run");
  EXPECT_FALSE(page->FindName<platform::ui::RadioButton>(u"Mode")->IsEnabled());
  Board(">10R604:31:", [&] { return page->Box().HasValue(); }, "R 604 never showed the residual voltage");
  EXPECT_EQ(BoxText(page->Box()), u"31");
  Board(">10R605::", [&] { return page->FindName<platform::ui::RadioButton>(u"Mode")->IsEnabled(); },
        "R 605 never enabled the tabs");
  EXPECT_EQ(Text(*page, u"uresUnit"), u"V");
  // No wait follows this line. The voltage is read at the end of the test, after the later R 602
  // on the same board line has been taken.
  ASSERT_TRUE(board_.Sim().Send(instrument::BuildBoardFrame(">10R600:231:")));
  Board(">10R602::", [&] { return page->Box().GetOutcome() == 1; }, "R 602 never passed the result");
  // The condition counts lines through Frames() against those already read, so polling it uses up
  // nothing and the three arming frames are still there for NewFrames() below.
  ASSERT_TRUE(WaitFor([&] { return Frames().size() >= board_.SeenCount() + 3; })) << "the board was never armed again";
  const std::vector<std::string> again = NewFrames();
  EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + 3),
            (std::vector<std::string>{">01E600::238", ">01P600:240:143", ">01S600::252"}));
  EXPECT_EQ(Text(*page, u"uInputResult"), u"231");
}

// After a stop request the board's R 600 answers are counted; once more than
// three came while the page is not marked ready, run control hands the page a
// code 601 of its own.
TEST_F(UresPageTest, RestartAfterAStopRequestCountsReadAnswers) {
  Ref<UresTresUI> page = Load<UresTresUI>(u"UresTresUI", kUresPage);
  ShowPage(kUresPage);
  platform::VirtualClock clock;
  instrument::BoardMessage ready;
  ready.SetCode(600);
  page->OnBoardMessage(ready);
  // The stop request is imitated by setting the two shared fields directly, with the count at 0.
  // The page was marked ready by code 600 just before, and that mark is what the first half of the
  // test is about.
  UresRun().restartPending = true;
  UresRun().pollCount = 0;
  auto answer = [&] {
    instrument::BoardMessage m;
    m.Parse(instrument::BuildBoardFrame(">10R600:230:"));
    page->OnBoardResult(m);
  };
  // Five answers exceed the limit of three, but while the page is ready they are merely counted.
  // After code 601 clears the mark, the sixth answer finds the count above three and the page not
  // ready, so the restart takes place and both fields are reset.
  for (int i = 0; i < 5; ++i) answer();
  EXPECT_TRUE(page->ReadyFlag()) << "the page's ready mark holds the restart off";
  EXPECT_EQ(UresRun().pollCount.load(), 5);
  instrument::BoardMessage notReady;
  notReady.SetCode(601);
  page->OnBoardMessage(notReady);
  answer();
  EXPECT_FALSE(UresRun().restartPending.load());
  EXPECT_EQ(UresRun().pollCount.load(), 0);
  EXPECT_FALSE(Visible(*page, u"ReadyText"));
}

// The board's warnings 602 and 604: texts 233 and 234 on the overlay, which
// arms the measurement again when it hides.
TEST_F(UresPageTest, BoardWarningsArmAgainWhenTheyHide) {
  Ref<UresTresUI> page = Load<UresTresUI>(u"UresTresUI", kUresPage);
  ShowPage(kUresPage);
  Ref<WarningMessage> overlay = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage));
  for (auto [code, text] : {std::pair{602, u"T233"}, {604, u"T234"}}) {
    NewFrames();
    instrument::BoardMessage m;
    m.SetCode(code);
    page->OnBoardMessage(m);
    EXPECT_TRUE(overlay->IsVisible());
    EXPECT_TRUE(MessageShown.load());
    EXPECT_TRUE(Text(*overlay, u"MessageBox") == text || Text(*overlay, u"MessageBox1") == text) << code;
    // What happens when the overlay hides is decided by this value, which the page must set
    // together with the text. Without it the warning would go away and leave the board unarmed.
    EXPECT_EQ(overlay->StartAfterOk.load(), WarningMessage::kStartMeasurementAfterOk);
    // The frames are counted from the start of the test: one S 600 from showing the page, a second
    // after warning 602 hides and a third after 604. Hence 2 for the first round and 3 for the
    // second.
    const int arms = 2 + (code == 604 ? 1 : 0);
    ASSERT_TRUE(WaitFor([&] { return CountOf(Frames(), ">01S600::252") >= arms; }, 8000))
        << "hiding the warning never armed the board again";
  }
}

TEST_F(UresPageTest, ExitFirstClearsTheResultThenLeaves) {
  Ref<UresTresUI> page = Load<UresTresUI>(u"UresTresUI", kUresPage);
  ShowPage(kUresPage);
  // The result is set directly, without a board cycle. The first EXIT uses it up and returns true;
  // with the box empty the key is no longer the page's.
  page->ShowResidualVoltage(31.0f);
  EXPECT_TRUE(page->OnExitKey());
  EXPECT_FALSE(page->Box().HasValue());
  EXPECT_FALSE(page->OnExitKey()) << "the second EXIT is the shell's: the boot screen";
}

// ---- Leakage current -------------------------------------------------------------

// The LIMIT tab sat a pixel below the other tabs of the row, and in socket
// mode reached two pixels into the POLARITY tab beside it.
TEST_F(SupplyPagesTest, LeakLimitTabSitsInItsSlotOfTheTabRowInBothModes) {
  Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
  ASSERT_TRUE(page);
  ShowPage(kLeakagePage);
  const struct {
    int mode;
    double left;  // socket mode: the hidden Range tab's slot
  } cases[] = {{LeakCurrent::kClampMode, 288}, {LeakCurrent::kSocketMode, 192}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    page->SetMode(c.mode);
    {
      // Bounds are the outcome of a layout pass, so one is run here after the mode change, under
      // the UI lock and at the screen size of 480 by 272. Without it the bounds read below could
      // be those of the mode before.
      platform::ui::UiGuard g(platform::ui::UiLock());
      platform::ui::LayoutTree(*page->FindElement(u"LayoutRoot"), {0, 0, 480, 272});
    }
    const platform::ui::Rect limit = page->FindElement(u"Limit")->Bounds();
    const platform::ui::Rect row = page->FindElement(u"Measurement")->Bounds();
    EXPECT_EQ(limit.y, row.y) << "the LIMIT tab is not on the tab row";
    EXPECT_EQ(limit.height, row.height);
    EXPECT_EQ(limit.x, c.left);
    for (const char16_t* other : {u"Measurement", u"Mode", u"Range", u"PolairtyTab"}) {
      // Hidden tabs are left out, since the LIMIT tab may take over a hidden tab's place. For the
      // others, two tabs are apart when one ends at or before the start of the next, so tabs that
      // touch are accepted.
      if (!Visible(*page, other)) continue;
      const platform::ui::Rect o = page->FindElement(other)->Bounds();
      EXPECT_TRUE(limit.x + limit.width <= o.x || o.x + o.width <= limit.x)
          << "the LIMIT tab covers " << platform::WideToUtf8(other);
    }
  }
}

TEST_F(SupplyPagesTest, LeakSocketRunAsksThenStartsByPolarityAndShowsValues) {
  Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
  ASSERT_TRUE(page);
  ShowPage(kLeakagePage);
  page->SetMode(LeakCurrent::kSocketMode);
  EXPECT_EQ(page->FindName<platform::ui::RadioButton>(u"Limit")->Margin().left, 192);
  EXPECT_FALSE(Visible(*page, u"Range"));
  EXPECT_TRUE(Visible(*page, u"PolairtyTab"));
  EXPECT_EQ(TheRunShell().LeakMode(), 16) << "run control reads the socket mode for its read request";

  Ref<YesNoMeassageBox> question = std::dynamic_pointer_cast<YesNoMeassageBox>(GetPage(kYesNoMessagePage));
  // In socket mode a start first asks a question and sends nothing. The answer is given by calling
  // the page directly: EndRun(true) stands for NO and PrepareRun() for YES, and it is PrepareRun()
  // that sends the start frame.
  instrument::StartMeasurement();
  EXPECT_TRUE(question->IsVisible());
  page->EndRun(true);  // NO
  EXPECT_TRUE(NewFrames().empty()) << "NO ends without a frame";

  for (int polarity : {0, 1}) {
    page->SetPolarity(polarity);
    instrument::StartMeasurement();
    page->PrepareRun();  // YES
    EXPECT_EQ(NewFrames(), (std::vector<std::string>{polarity == 0 ? ">01S803::001" : ">01S801::255"}));
    struct Value {
      const char* head;
      std::u16string text, unit;
    };
    // 20 mA and 50 mA, at the upper ends of the milliampere ranges, once fell
    // between the ranges into the last one and read "0.0 A".
    const Value values[] = {{">10R805:0.0035:", u"3.50", u"mA"}, {">10R805:0.12:", u"0.12", u"A"},
                            {">10R805:2.5:", u"2.5", u"A"},      {">10R805:0.02:", u"20.00", u"mA"},
                            {">10R805:0.05:", u"50.00", u"mA"},  {">10R805:1.0:", u"1.00", u"A"}};
    Board(">10R803:229:", [&] { return Text(*page, u"Voltage") == u"229"; }, "R 803 never reached the voltage");
    for (const Value& v : values) {
      ResetMeasurementResult(page->Box());
      Board(v.head, [&] { return page->Box().HasValue(); }, "R 805 never reached the result box");
      EXPECT_EQ(BoxText(page->Box()), v.text) << v.head;
      EXPECT_EQ(Text(*page, u"IClampUnitBox"), v.unit) << v.head;
    }
    instrument::StopMeasurement();
    // One STOP ends the run and sends E 800 three times. The same frames are expected for both
    // polarities, because the stop does not depend on how the run was started.
    EXPECT_EQ(NewFrames(), (std::vector<std::string>{">01E800::240", ">01E800::240", ">01E800::240"}))
        << "a socket run ends at the first STOP";
    EXPECT_FALSE(instrument::Run().MeasurementRunning.load());
  }
}

// A socket leakage current shown as its limit ("3.50 mA" against 3.50 mA)
// was judged and stored as a fail, though the viewer and the printout pass it.
TEST_F(SupplyPagesTest, LeakSocketCurrentAtItsLimitPassesAndOneDigitAboveFails) {
  Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
  Customer c;
  ASSERT_EQ(c.Add(u"ACME"), kNameDone);
  SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
  ShowPage(kLeakagePage);
  page->SetMode(LeakCurrent::kSocketMode);
  const struct {
    const char* head;
    std::u16string text;
    int passed;
  } cases[] = {{">10R805:0.0035:", u"3.50", 1}, {">10R805:0.00351:", u"3.51", 0}, {">10R805:0.00349:", u"3.49", 1}};
  int saved = 0;
  for (const auto& v : cases) {
    SCOPED_TRACE(v.head);
    // The page is shown again in each round, because the save at the end of the round before has
    // left the save page current.
    ShowPage(kLeakagePage);
    instrument::StartMeasurement();
    page->PrepareRun();
    ResetMeasurementResult(page->Box());
    Board(v.head, [&] { return page->Box().HasValue(); }, "R 805 never reached the result box");
    instrument::StopMeasurement();
    EXPECT_EQ(BoxText(page->Box()), v.text);
    EXPECT_EQ(page->Box().GetOutcome(), v.passed);
    EXPECT_EQ(page->Box().GoodFrame()->IsVisible(), v.passed == 1);
    ShowPage(kSaveCustomerMenuPage);
    ASSERT_TRUE(page->SaveResult(LoadLastSavedCustomer()));
    ++saved;
    // The verdict column is filled in after the row is inserted, so rows are counted only once it
    // is set. Waiting for one more row per round also keeps the saves from overlapping and the
    // rowid order equal to the order of the cases.
    ASSERT_TRUE(WaitFor([&] {
      return testing_support::Rows("SELECT 1 FROM Measurement WHERE MEAS_PASSED IS NOT NULL").size() ==
             static_cast<std::size_t>(saved);
    }, 20000)) << "the save never wrote its verdict";
  }
  EXPECT_EQ(testing_support::Rows("SELECT MEAS_PASSED FROM Measurement ORDER BY rowid"),
            (std::vector<std::string>{"1", "0", "1"}));
}

TEST_F(SupplyPagesTest, LeakSocketStopPausesOnTheVirtualClock) {
  Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
  ShowPage(kLeakagePage);
  page->SetMode(LeakCurrent::kSocketMode);
  {
    platform::VirtualClock clock;
    const std::uint64_t before = clock.Now();
    // StopMeasurement() is called on the page itself, with no run started. Three frames with 150
    // ms each make 450 ms of virtual time; the block then ends the virtual clock before the frames
    // are collected.
    page->StopMeasurement();
    EXPECT_EQ(clock.Now() - before, 450u) << "three stop frames, each after 150 ms";
  }
  EXPECT_EQ(NewFrames(), (std::vector<std::string>{">01E800::240", ">01E800::240", ">01E800::240"}));
}

TEST_F(SupplyPagesTest, LeakClampModeRunsAsTheClampPage) {
  Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
  ShowPage(kLeakagePage);
  page->SetMode(LeakCurrent::kClampMode);
  EXPECT_EQ(page->FindName<platform::ui::RadioButton>(u"Limit")->Margin().left, 288);
  EXPECT_TRUE(Visible(*page, u"Range"));
  EXPECT_FALSE(Visible(*page, u"PolairtyTab"));
  page->SetRange(0);
  instrument::StartMeasurement();
  EXPECT_EQ(NewFrames(), (std::vector<std::string>{">01S900::255"}));
  Board(">10R900:0.0123:", [&] { return page->Box().HasValue(); }, "R 900 never reached the result box");
  EXPECT_EQ(BoxText(page->Box()), u"12.3") << "range 0 shows mA";
  instrument::StopMeasurement();
  // Clamp mode needs the two stops of the clamp page: the first marks the stop, the second sends E
  // 999. None of the E 800 frames of a socket run may appear in the list.
  instrument::StopMeasurement();
  EXPECT_EQ(NewFrames(), (std::vector<std::string>{">01E999::003"}));
}

TEST_F(SupplyPagesTest, LeakSettingsAreWrittenOutsideAutoTestsAndReadAgainOnShow) {
  Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
  ShowPage(kLeakagePage);
  // SetMode() and SetPolarity() write their settings (77 and 79) at once, without waiting for a
  // tab to be left as the clamp page does for its range.
  page->SetMode(16);
  page->SetPolarity(1);
  EXPECT_EQ(GetIntSetting(77)->GetValue(), 16);
  EXPECT_EQ(GetIntSetting(79)->GetValue(), 1);
  AutoEditMode = true;
  page->SetMode(15);
  EXPECT_EQ(GetIntSetting(77)->GetValue(), 16) << "not written while an auto test is built";
  AutoEditMode = false;
  // The page is left and shown again so that it reads its settings anew. The 15 set while the test
  // was being built was not stored, so the page comes back with 16.
  ShowPage(kBootScreenPage);
  ShowPage(kLeakagePage);
  EXPECT_EQ(page->GetMode(), 16) << "every show reads the settings again";
}

// The board's own codes during a socket run: 800 and 804 end it with their
// texts and the OK button, 801 ends it and raises the PE alarm, 806 warns
// and the run goes on.
TEST_F(SupplyPagesTest, LeakBoardCodesEndOrWarn) {
  Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
  ShowPage(kLeakagePage);
  page->SetMode(LeakCurrent::kSocketMode);
  Ref<WarningMessage> overlay = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage));
  int alarms = 0;
  // The alarm callback refers to a local counter, so it is taken out again at the end of the test,
  // before the counter goes out of scope.
  SetPeAlarm([&] { ++alarms; });
  struct Case {
    int code;
    std::u16string text;
    bool ends;
  };
  const Case cases[] = {{800, u"T237", true}, {804, u"T236", true}, {806, u"T314", false}, {801, u"", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    instrument::StartMeasurement();
    page->PrepareRun();
    NewFrames();
    Board(">10K" + std::to_string(c.code) + "::",
          [&] {
            // A code that ends the run is recognised by exactly three E 800 frames, collected over
            // the polling rounds. Where a text belongs to the code, the overlay must be up as
            // well; 801 has no text and is judged by its frames and the alarm.
            return (!c.ends || CountOf(NewFramesKept(), ">01E800::240") == 3) &&
                   (c.text.empty() || overlay->IsVisible());
          },
          "the board's code never took effect");
    if (!c.text.empty()) {
      EXPECT_TRUE(Text(*overlay, u"MessageBox") == c.text || Text(*overlay, u"MessageBox1") == c.text);
    }
    // Code 806 leaves the run going, so it is stopped here. Its stop frames are dropped by the
    // NewFrames() at the top of the next round and do not count towards that round's three.
    if (!c.ends) {
      EXPECT_TRUE(instrument::Run().MeasurementRunning.load()) << "806 only warns";
      instrument::StopMeasurement();
    }
    // The overlay and its flag are put back by hand. Otherwise the next code would find the
    // overlay already visible and the wait would end too early.
    overlay->SetVisibility(platform::ui::Visibility::Collapsed);
    MessageShown = false;
    kept_.clear();
  }
  EXPECT_TRUE(WaitFor([&] { return alarms == 1; })) << "801 never raised the PE alarm";
  SetPeAlarm({});
}

TEST_F(SupplyPagesTest, LeakSocketLimitIsStoredInMilliamperesFromBothSavePaths) {
  Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
  Customer c;
  ASSERT_EQ(c.Add(u"ACME"), kNameDone);
  SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
  ShowPage(kLeakagePage);
  page->SetMode(LeakCurrent::kSocketMode);
  // The condition holds at once, so this sends the answer without waiting for any effect. The
  // value that counts is the one sent after PrepareRun(), which the next line but one waits for.
  Board(">10R805:0.0021:", [] { return true; }, "");
  page->PrepareRun();
  Board(">10R805:0.0021:", [&] { return page->Box().HasValue(); }, "R 805 never reached the result box");
  instrument::StopMeasurement();
  // From the save page: page 11 is not shown, the control reads in mA.
  ShowPage(kSaveCustomerMenuPage);
  ASSERT_TRUE(page->SaveResult(LoadLastSavedCustomer()));
  // The save thread inserts the row before it writes its columns one by one,
  // so the wait is for the limit itself, not for the row.
  const auto limitsWritten = [] {
    return testing_support::Rows("SELECT Limit_ID FROM LEAKResults WHERE Limit_ID IS NOT NULL").size();
  };
  ASSERT_TRUE(WaitFor([&] { return limitsWritten() == 1; }, 20000)) << "the first save never wrote its limit";
  // In an auto run the page is shown and reads A; the page stores mA.
  ShowPage(kLeakagePage);
  AutoRunMode = true;
  // The value is given to the page directly, since this half is about the save: the page is
  // current and an auto run is on. The limit control reads 0.0035 in that state, and the stored
  // limit still has to be 3.5.
  page->OnResultValue(0.0021f);
  ASSERT_TRUE(page->SaveResult(LoadLastSavedCustomer()));
  ASSERT_TRUE(WaitFor([&] { return limitsWritten() == 2; }, 20000)) << "the second save never wrote its limit";
  AutoRunMode = false;
  // Both rows must hold 3.5. If the page passed on what its control reads while shown, the second
  // row would hold 0.0035 rounded to three decimals.
  EXPECT_EQ(testing_support::Rows("SELECT round(Limit_ID, 3) FROM LEAKResults ORDER BY ID"),
            (std::vector<std::string>{"3.5", "3.5"}));
}

TEST_F(SupplyPagesTest, LeakReducedVariantWithdrawsThePolarity) {
  Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
  ShowPage(kLeakagePage);
  // The first argument says that the board is the reduced one. The page reacts while it is shown,
  // without being loaded again: the tab is disabled and its caption replaced by "P-P".
  TheRunShell().SetBoardVariant(true, false);
  auto tab = page->FindName<platform::ui::RadioButton>(u"PolairtyTab");
  EXPECT_FALSE(tab->IsEnabled());
  EXPECT_EQ(tab->Content(), u"P-P");
}

// The leakage page hands its save the board's variant as reported to it:
// the socket blob's kind byte marks a reduced (phase-to-phase) board.
TEST_F(SupplyPagesTest, LeakSaveRecordsTheReportedVariantInItsBlob) {
  Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
  Customer customer;
  ASSERT_EQ(customer.Add(u"ACME"), kNameDone);
  SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
  ShowPage(kLeakagePage);
  page->SetMode(LeakCurrent::kSocketMode);
  const struct {
    bool reduced;
    const char* kind;  // byte 16 of the blob
  } cases[] = {{false, "A0"}, {true, "E0"}, {false, "A0"}};
  std::size_t saved = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reduced ? "reduced" : "full");
    TheRunShell().SetBoardVariant(c.reduced, false);
    page->OnResultValue(0.0021f);
    ASSERT_TRUE(page->SaveResult(LoadLastSavedCustomer()));
    ++saved;
    ASSERT_TRUE(WaitFor([&] {
      return testing_support::Rows("SELECT Measurement_ID FROM Measurement WHERE MEASUREMENT_HEX IS NOT NULL").size() ==
             saved;
    }, 20000)) << "the save thread never wrote the blob";
    // SQLite's substr counts from 1, so position 17 is byte 16 of the blob. The newest row is
    // picked by its id, which works because each round waits for its own blob before going on.
    EXPECT_EQ(testing_support::Rows("SELECT hex(substr(MEASUREMENT_HEX, 17, 1)) FROM Measurement "
                                    "ORDER BY Measurement_ID DESC LIMIT 1"),
              std::vector<std::string>{c.kind});
  }
}

// The socket question was built from two texts read in one expression
// through the one shared text buffer, and showed text 239 twice.
TEST_F(SupplyPagesTest, LeakSocketQuestionShowsBothOfItsTexts) {
  Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
  ShowPage(kLeakagePage);
  page->SetMode(LeakCurrent::kSocketMode);
  Ref<YesNoMeassageBox> question = std::dynamic_pointer_cast<YesNoMeassageBox>(GetPage(kYesNoMessagePage));
  ASSERT_TRUE(question);
  instrument::StartMeasurement();
  ASSERT_TRUE(question->IsVisible());
  EXPECT_EQ(Text(*question, u"MessageText"), u"T239 T240");
  // The question is answered with NO, so that the test ends without a run under way.
  page->EndRun(true);
}

// After a clamp limit was chosen and the page switched to socket mode, a
// page entered again showed the clamp limit on the LIMIT tab while the
// socket limit judged the run, and the save stored the clamp's text beside
// the socket's value.
TEST_F(SupplyPagesTest, LeakSocketModeEnteredAgainShowsJudgesAndStoresItsOwnLimit) {
  std::u16string clampText;
  Ref<LeakCurrent> page = LeakPageWithClampPreset(&clampText);
  // The helper reports problems through EXPECT and returns all the same, possibly with a page that
  // is not set up. Going on would add failures that only repeat the first.
  if (HasFailure()) return;
  const auto radio = [&](std::u16string_view name) { return page->FindName<platform::ui::RadioButton>(name); };
  const Ref<platform::ui::RadioButton> limitTab = radio(u"Limit");
  Click(radio(u"ModeSocker"));
  Click(radio(u"Measurement"));

  // Leaving for another page and coming back makes the page read its stored settings again. This
  // is the step under test: the caption must then follow the mode that was read, not the limit
  // control used last.
  ShowPage(kBootScreenPage);
  ShowPage(kLeakagePage);
  ASSERT_EQ(page->GetMode(), LeakCurrent::kSocketMode);
  EXPECT_EQ(limitTab->Content(), u"3.50 mA") << "the LIMIT tab shows the socket limit, not "
                                              << platform::WideToUtf8(clampText);

  // 5 mA passes the clamp's 10 mA and fails the socket's 3.5 mA.
  instrument::StartMeasurement();
  page->PrepareRun();
  Board(">10R805:0.005:", [&] { return page->Box().HasValue(); }, "R 805 never reached the result box");
  instrument::StopMeasurement();
  EXPECT_EQ(page->Box().GetOutcome(), 0) << "the socket limit judges the run";
  // Value and text are checked together, because they have to come from the same limit control:
  // 3.5 beside "3.50 mA", and neither the 10 nor the text of the clamp.
  EXPECT_EQ(SavedLeakLimit(*page), (std::vector<std::string>{"3.5|3.50 mA"}));
}

// The other way: after a socket run and a switch to clamp mode, the page in
// clamp mode shows, judges by and stores the clamp limit, whether it was
// entered again or the clamp was chosen on it. Choosing the clamp on the page
// left the socket's "3.50 mA" on the LIMIT tab, and the save stored it beside
// the clamp's result; entering the page again refreshed the tab on its own.
class LeakClampAfterASocketRunTest : public SupplyPagesTest, public testing::WithParamInterface<bool> {};

TEST_P(LeakClampAfterASocketRunTest, ShowsJudgesAndStoresItsOwnLimit) {
  const bool enteredAgain = GetParam();
  std::u16string clampText;
  Ref<LeakCurrent> page = LeakPageWithClampPreset(&clampText);
  if (HasFailure()) return;
  const auto radio = [&](std::u16string_view name) { return page->FindName<platform::ui::RadioButton>(name); };
  const Ref<platform::ui::RadioButton> limitTab = radio(u"Limit");
  // The preset is checked before anything else is done. The expectations below rest on its being
  // 10 mA, above the 5 mA measured later, and on its text differing from the socket's "3.50 mA".
  ASSERT_EQ(clampText, u"10.0 mA");

  // A socket run, judged by the socket's 3.5 mA.
  Click(radio(u"ModeSocker"));
  Click(radio(u"Measurement"));
  ASSERT_EQ(limitTab->Content(), u"3.50 mA");
  instrument::StartMeasurement();
  page->PrepareRun();
  Board(">10R805:0.002:", [&] { return page->Box().HasValue(); }, "R 805 never reached the result box");
  instrument::StopMeasurement();
  // The socket result is removed before the mode changes, so that the later wait for a value is
  // met by the clamp answer and not by what is left of this run.
  ResetMeasurementResult(page->Box());
  Click(radio(u"Mode"));
  Click(radio(u"ModeClamp"));
  Click(radio(u"Measurement"));

  // The two variants differ in this step alone. Without it the LIMIT tab has to be brought up to
  // date by the click on the clamp mode itself, with no fresh load of the page to help.
  if (enteredAgain) {
    ShowPage(kBootScreenPage);
    ShowPage(kLeakagePage);
  }
  ASSERT_EQ(page->GetMode(), LeakCurrent::kClampMode);
  EXPECT_EQ(limitTab->Content(), clampText) << "the LIMIT tab shows the clamp limit, not "
                                            << platform::WideToUtf8(limitTab->Content());

  // 5 mA fails the socket's 3.5 mA and passes the clamp's 10 mA.
  NewFrames();
  instrument::StartMeasurement();
  EXPECT_EQ(NewFrames(), (std::vector<std::string>{">01S900::255"}));
  Board(">10R900:0.005:", [&] { return page->Box().HasValue(); }, "R 900 never reached the result box");
  // Two stops are needed, as this is a clamp run; the result stays in the box for the verdict and
  // the save.
  instrument::StopMeasurement();
  instrument::StopMeasurement();
  EXPECT_EQ(page->Box().GetOutcome(), 1) << "the clamp limit judges the run";
  // round() returns a real number in SQLite, so a limit of 10 comes back as "10.0" and the whole
  // row as "10.0|10.0 mA".
  EXPECT_EQ(SavedLeakLimit(*page), (std::vector<std::string>{"10.0|" + platform::WideToUtf8(clampText)}));
}

INSTANTIATE_TEST_SUITE_P(Leak, LeakClampAfterASocketRunTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           // The generated names show which variant failed. They may contain only
                           // letters, digits and underscores and have to differ from each other.
                           return info.param ? "PageEnteredAgain" : "ChosenOnThePage";
                         });

// ---- Auto-test steps of the four pages ------------------------------------------------

// The step store as a test records it, with the result view's three brushes.
template <class Params>
struct StepStore : testing_support::RecordingSteps<Params> {
  // Adds the brushes to the recording hooks: 1 is red, 2 green and 3 a brown orange, and any other
  // number gives null. The brushes are static, so repeated calls hand out the same objects and a
  // row keeps a valid brush after the store is gone.
  AutoStepHooks Hooks() {
    AutoStepHooks h = testing_support::RecordingSteps<Params>::Hooks();
    h.resultBrush = [](int n) {
      static const Ref<platform::ui::SolidColorBrush> brushes[] = {
          std::make_shared<platform::ui::SolidColorBrush>(0xFFFF0000u),
          std::make_shared<platform::ui::SolidColorBrush>(0xFF00FF00u),
          std::make_shared<platform::ui::SolidColorBrush>(0xFFD25A32u)};
      return n >= 1 && n <= 3 ? brushes[n - 1] : nullptr;
    };
    return h;
  }
};

// One row of the step-result view with its ten runs and four images.
AutoResultRow StepRow(bool hasResult = false, int state = 4, std::u16string resultText = u"") {
  // All icons start visible, so a page that forgets to hide the others is found out by ShownIcon()
  // returning -1. The defaults, no result and state 4, describe a step that has not been run. The
  // runs are shared objects, so a copy of the row shows the same texts.
  AutoResultRow row;
  for (auto& run : row.parameterRuns) run = std::make_shared<platform::ui::Run>();
  for (auto& run : row.resultRuns) run = std::make_shared<platform::ui::Run>();
  for (auto& icon : row.icons) {
    icon = std::make_shared<platform::ui::Image>();
    icon->SetVisibility(platform::ui::Visibility::Visible);
  }
  row.hasResult = hasResult;
  row.state = state;
  row.resultText = std::move(resultText);
  return row;
}

// The visible icon of a row (1 to 4), 0 for none, -1 for more than one.
int ShownIcon(const AutoResultRow& row) {
  int shown = 0;
  for (int i = 0; i < 4; ++i) {
    // The first visible icon sets its number and any further one turns it into -1, which then
    // stays, since -1 is not 0 either.
    if (row.icons[i]->IsVisible()) shown = shown == 0 ? i + 1 : -1;
  }
  return shown;
}

// Reads the first result run and gives 0 when no brush was set. The colours used here are opaque,
// so 0 can't be confused with one of them.
std::uint32_t ResultColour(const AutoResultRow& row) {
  const auto brush = row.resultRuns[0]->Foreground();
  return brush ? brush->Color() : 0u;
}

class SupplyStepsTest : public SupplyPagesTest {
 protected:
  std::u16string Label(UserControl& page) { return Text(page, u"MeasurementAUTOLabel"); }
  // The refusal sounds played so far (each writes its debug line).
  std::size_t Refusals() { return testing_support::Count(temp_.Read("dev/debug.log"), "BeepDisabled_"); }
  static std::u16string CompleteText(UserControl& page) {
    auto b = page.FindName<platform::ui::Button>(u"AUTOComplete");
    return b ? b->Content() : u"<none>";
  }
  static bool Enabled(UserControl& page, std::u16string_view name) {
    auto e = page.FindName<platform::ui::RadioButton>(name);
    return e && e->IsEnabled();
  }
  // COMPLETE in each mode of a page whose step the store holds; returns the
  // page shown afterwards.
  template <class Page>
  void ExpectCompletionRules(const Ref<Page>& page, PageId pageId, const std::function<std::size_t()>& written,
                             const std::function<int()>& reloads, const std::shared_ptr<AutoStep>& step) {
    // Outside the AUTO modes: the refusal, nothing stored, no page change.
    ShowPage(pageId);
    // The hooks must be installed and nothing written yet when this is called, as the counts are
    // compared with 0 and 1 from the start of the test. They are passed as functions because they
    // are read again after each stage.
    std::size_t refusals = Refusals();
    page->CompleteAutoStep();
    EXPECT_EQ(Refusals(), refusals + 1) << "the refusal sound outside the AUTO modes";
    EXPECT_EQ(CurrentPageId.load(), pageId);
    EXPECT_EQ(written(), 0u);
    // In a run with a measurement under way: the refusal.
    AutoRunMode = true;
    page->LoadAutoStep(step, false);
    // The running flag is set by hand, without a real measurement, and cleared again for the next
    // stage. The step stays loaded meanwhile, so the same COMPLETE that was refused is then
    // accepted.
    instrument::Run().MeasurementRunning = true;
    refusals = Refusals();
    page->CompleteAutoStep();
    EXPECT_EQ(Refusals(), refusals + 1) << "the refusal sound while a measurement runs";
    EXPECT_EQ(CurrentPageId.load(), pageId) << "COMPLETE during a measurement leaves the page";
    instrument::Run().MeasurementRunning = false;
    // In a run: back to the AUTO menu, nothing stored.
    page->CompleteAutoStep();
    EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
    EXPECT_EQ(written(), 0u) << "a run stores no step";
    AutoRunMode = false;
    // A new step while a test is built: back to the step choice, nothing stored.
    AutoEditMode = true;
    // A step being created has no stored counterpart yet, so COMPLETE does not write it and goes
    // to the step choice. The button reads text 382 here, not the 337 of an edited step.
    page->BeginAutoStepCreation();
    EXPECT_EQ(CompleteText(*page), u"T382");
    page->CompleteAutoStep();
    EXPECT_EQ(CurrentPageId.load(), kAutoSelectStepPage);
    EXPECT_EQ(written(), 0u) << "a new step is stored by the step choice";
    // An edited step: written once, the step list reloaded, the AUTO menu shown.
    page->LoadAutoStep(step, true);
    page->CompleteAutoStep();
    EXPECT_EQ(written(), 1u);
    EXPECT_EQ(reloads(), 1);
    EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
    // The step is released with its write: a second COMPLETE writes nothing.
    page->CompleteAutoStep();
    EXPECT_EQ(written(), 1u);
    AutoEditMode = false;
  }
};

TEST_F(SupplyStepsTest, PhaseStepLoadsForRunAndEditAndStoresItsReference) {
  Ref<Rot3PUI> page = Load<Rot3PUI>(u"Rot3PUI", kPhasePage);
  StepStore<PhaseRotStepParams> steps;
  // The stored step holds reference 1 while setting 41 holds 0. Keeping the two different is what
  // lets the test tell whether the page shows the step or its own setting.
  steps.stored.rotation = 1;
  SetAutoStepHooks(steps.Hooks());
  const auto step = std::make_shared<AutoStep>(5, kPhasePage, 2);
  ShowPage(kPhasePage);
  AutoRunMode = true;
  // Loading for a run locks the parameters, hides COMPLETE and goes to the measurement tab, with
  // text 359 as the label. Loading the same step for editing below reverses the first two and
  // shows text 339.
  page->LoadAutoStep(step, false);
  EXPECT_EQ(page->GetReference(), 1);
  EXPECT_EQ(page->FindName<platform::ui::RadioButton>(u"PhaseReference")->Content(), u"2.1.3");
  EXPECT_EQ(Label(*page), u"T359");
  EXPECT_TRUE(Visible(*page, u"MeasurementAUTOLabel"));
  EXPECT_FALSE(Visible(*page, u"AUTOComplete"));
  EXPECT_FALSE(page->ParametersEditable());
  EXPECT_TRUE(page->FindName<platform::ui::RadioButton>(u"Measurement")->IsChecked());
  AutoRunMode = false;

  AutoEditMode = true;
  page->LoadAutoStep(step, true);
  EXPECT_EQ(Label(*page), u"T339");
  EXPECT_EQ(CompleteText(*page), u"T337");
  EXPECT_TRUE(Visible(*page, u"AUTOComplete"));
  EXPECT_TRUE(page->ParametersEditable());
  ASSERT_TRUE(page->CurrentStepParams());
  EXPECT_EQ(page->CurrentStepParams()->Get<PhaseRotStepParams>().rotation, 1)
      << "an edited step keeps the reference it holds, whatever SettingID 41 holds";
  page->CompleteAutoStep();
  ASSERT_EQ(steps.written.size(), 1u);
  EXPECT_EQ(steps.written[0].rotation, 1);
  EXPECT_EQ(GetIntSetting(41)->GetValue(), 0) << "a step never changes the stored setting";
  AutoEditMode = false;

  // Shown again outside the AUTO modes, the page shows its own reference.
  PageReloadFlags[kPhasePage] = 1;
  ShowPage(kPhasePage);
  EXPECT_EQ(page->GetReference(), 0);
  EXPECT_EQ(page->CurrentStepParams()->Get<PhaseRotStepParams>().rotation, 0);
}

TEST_F(SupplyStepsTest, PhaseCompletionInEachMode) {
  Ref<Rot3PUI> page = Load<Rot3PUI>(u"Rot3PUI", kPhasePage);
  StepStore<PhaseRotStepParams> steps;
  SetAutoStepHooks(steps.Hooks());
  ExpectCompletionRules(
      page, kPhasePage, [&] { return steps.written.size(); }, [&] { return steps.reloads; },
      std::make_shared<AutoStep>(5, kPhasePage, 2));
  // Several stages press COMPLETE, so the frame is looked for among all the frames of the test and
  // counted as at least one, without tying it to a stage.
  EXPECT_TRUE(CountOf(Frames(), ">01E399::253") >= 1) << "COMPLETE ends the phase function";
}

TEST_F(SupplyStepsTest, PhaseRowShowsOnlyItsResult) {
  Ref<Rot3PUI> page = Load<Rot3PUI>(u"Rot3PUI", kPhasePage);
  StepStore<PhaseRotStepParams> steps;
  steps.stored.rotation = 1;
  SetAutoStepHooks(steps.Hooks());
  struct Case {
    int state;
    int icon;
    std::uint32_t colour;
  };
  // States 0 to 3 pick icons 3, 4, 1 and 2: red for 0, green for 1 and the same third colour for 2
  // and 3. State 4 shows no icon and leaves the text without a brush.
  for (const Case& c : {Case{0, 3, 0xFFFF0000u}, Case{1, 4, 0xFF00FF00u}, Case{2, 1, 0xFFD25A32u},
                        Case{3, 2, 0xFFD25A32u}, Case{4, 0, 0u}}) {
    SCOPED_TRACE(testing::Message() << "state " << c.state);
    PageReloadFlags[kPhasePage] = 0;
    AutoResultRow row = StepRow(true, c.state, u"1.2.3");
    // The old text is there to be removed. A phase step has no parameters to list, and the row
    // must be blanked and not merely left alone, since rows are drawn over earlier contents.
    row.parameterRuns[0]->SetText(u"old");
    page->BuildAutoResultTexts(AutoStep(5, kPhasePage, 2), row);
    EXPECT_EQ(row.parameterRuns[0]->Text(), u"") << "a phase step has no parameter line";
    EXPECT_EQ(row.resultRuns[0]->Text(), u"1.2.3");
    EXPECT_EQ(ShownIcon(row), c.icon);
    EXPECT_EQ(ResultColour(row), c.colour);
    EXPECT_EQ(PageReloadFlags[kPhasePage].load(), 1);
  }
  // While a test is built there is nothing to report, so the result text and icon are suppressed
  // although the row carries a result with state 1.
  AutoEditMode = true;
  AutoResultRow row = StepRow(true, 1, u"1.2.3");
  page->BuildAutoResultTexts(AutoStep(5, kPhasePage, 2), row);
  EXPECT_EQ(row.resultRuns[0]->Text(), u"") << "while a test is built the result line is blank";
  EXPECT_EQ(ShownIcon(row), 0);
}

TEST_F(SupplyStepsTest, ClampStepLoadsForRunAndEdit) {
  Ref<IleakClampUI> page = Load<IleakClampUI>(u"IleakClampUI", kClampPage);
  StepStore<ClampStepParams> steps;
  // The fields are range, limit and preset. Range 1 and preset 2 differ from what the page starts
  // with, so finding them on the page shows that they came from the step.
  steps.stored = {1, 50.0f, 2};
  SetAutoStepHooks(steps.Hooks());
  const auto step = std::make_shared<AutoStep>(9, kClampPage, 2);
  ShowPage(kClampPage);
  AutoRunMode = true;
  page->LoadAutoStep(step, false);
  EXPECT_EQ(page->GetRange(), 1);
  EXPECT_FLOAT_EQ(page->LimitOf(1)->GetValue(), 50.0f);
  EXPECT_EQ(page->LimitOf(1)->GetSelectedPreset(), 2);
  EXPECT_EQ(Label(*page), u"T359");
  EXPECT_FALSE(Visible(*page, u"AUTOComplete"));
  EXPECT_FALSE(Enabled(*page, u"Range"));
  EXPECT_FALSE(Enabled(*page, u"Limit"));
  // Setting 28 still holds 0 although the page now shows range 1. A step is applied to the page
  // for the run alone and must not replace the user's own choice.
  EXPECT_EQ(GetIntSetting(28)->GetValue(), 0) << "a step never changes the stored setting";
  AutoRunMode = false;

  AutoEditMode = true;
  page->LoadAutoStep(step, true);
  EXPECT_EQ(Label(*page), u"T339");
  EXPECT_TRUE(Visible(*page, u"AUTOComplete"));
  EXPECT_TRUE(Enabled(*page, u"Range"));
  EXPECT_TRUE(Enabled(*page, u"Limit"));
  AutoEditMode = false;
}

TEST_F(SupplyStepsTest, ClampCompletionInEachMode) {
  Ref<IleakClampUI> page = Load<IleakClampUI>(u"IleakClampUI", kClampPage);
  StepStore<ClampStepParams> steps;
  steps.stored = {2, 160.0f, 1};
  SetAutoStepHooks(steps.Hooks());
  ExpectCompletionRules(
      page, kClampPage, [&] { return steps.written.size(); }, [&] { return steps.reloads; },
      std::make_shared<AutoStep>(9, kClampPage, 2));
  ASSERT_EQ(steps.written.size(), 1u);
  // Loading and completing the step without a change has to give back what was stored: range 2,
  // limit 160 and preset 1.
  EXPECT_EQ(steps.written[0].range, 2);
  EXPECT_FLOAT_EQ(steps.written[0].limit, 160.0f);
  EXPECT_EQ(steps.written[0].limitPreset, 1);
}

// What a new step takes from the page: the range and that range's own limit
// control, set through the page's buttons.
TEST_F(SupplyStepsTest, ClampParametersAsAStepStoresThem) {
  Ref<IleakClampUI> page = Load<IleakClampUI>(u"IleakClampUI", kClampPage);
  ShowPage(kClampPage);
  const char16_t* buttons[] = {u"RangeLow", u"RangeMiddle", u"RangeHigh"};
  for (int range = 0; range < 3; ++range) {
    SCOPED_TRACE(testing::Message() << "range " << range);
    Click(page->FindName<platform::ui::RadioButton>(buttons[range]));
    // Each range gets a different limit, 20, 21 and 22, so taking the value from another range's
    // control would show. The preset number 3 is passed along with the value and has to come back
    // with it.
    page->LimitOf(range)->SetPresetValue(3, 20.0f + range);
    const auto params = page->CurrentStepParams();
    ASSERT_TRUE(params);
    const auto& p = params->Get<ClampStepParams>();
    EXPECT_EQ(p.range, range);
    EXPECT_FLOAT_EQ(p.limit, 20.0f + range);
    EXPECT_EQ(p.limitPreset, 3);
  }
}

TEST_F(SupplyStepsTest, ClampRowShowsRangeAndLimitAndDrawsIdempotently) {
  Ref<IleakClampUI> page = Load<IleakClampUI>(u"IleakClampUI", kClampPage);
  StepStore<ClampStepParams> steps;
  steps.stored = {2, 500.0f, 2};
  SetAutoStepHooks(steps.Hooks());
  ShowPage(kClampPage);
  AutoRunMode = true;
  PageReloadFlags[kClampPage] = 0;
  AutoResultRow row = StepRow(true, 0, u"12.3 A");
  page->BuildAutoResultTexts(AutoStep(9, kClampPage, 2), row);
  EXPECT_EQ(PageReloadFlags[kClampPage].load(), 1);
  // The line is built from label texts and tab captions: 49 with the range and 48 with the limit.
  // It all goes into the first run, and the runs after it have to be emptied.
  EXPECT_EQ(row.parameterRuns[0]->Text(), u"T49:1000 A, T48:500 A");
  for (int i = 1; i < 6; ++i) EXPECT_EQ(row.parameterRuns[i]->Text(), u"");
  EXPECT_EQ(row.resultRuns[0]->Text(), u"12.3 A");
  EXPECT_EQ(ShownIcon(row), 3);
  EXPECT_EQ(ResultColour(row), 0xFFFF0000u);
  const int ranges = page->Box().RangeCount();
  // The same step is drawn three more times. Applying a step selects a range and sets up the
  // result box, so the number of display ranges must not grow with each drawing.
  for (int i = 0; i < 3; ++i) page->BuildAutoResultTexts(AutoStep(9, kClampPage, 2), StepRow());
  EXPECT_EQ(page->Box().RangeCount(), ranges) << "drawing again adds no display range";
  EXPECT_FLOAT_EQ(page->LimitOf(2)->GetValue(), 500.0f);
  EXPECT_EQ(page->LimitOf(2)->GetSelectedPreset(), 2);
  // The drawn step is the page's step: COMPLETE while editing writes it.
  AutoRunMode = false;
  AutoEditMode = true;
  // Drawing a row also makes its step the page's current one, with no LoadAutoStep() in this test.
  // COMPLETE can therefore write it once editing is on.
  page->CompleteAutoStep();
  EXPECT_EQ(steps.written.size(), 1u);
  AutoEditMode = false;
}

class UresStepsTest : public SupplyStepsTest {
 protected:
  void SetUp() override {
    SupplyStepsTest::SetUp();
    // This fixture does not derive from UresPageTest, so it places the setting page itself. The
    // index is fixed at 1 and the callback captures nothing.
    testing_support::PlaceSettingPage(kNominalVoltagePage, 54, [] { return 1; });
  }
};

TEST_F(UresStepsTest, StepLoadsForRunAndEdit) {
  Ref<UresTresUI> page = Load<UresTresUI>(u"UresTresUI", kUresPage);
  StepStore<UresStepParams> steps;
  // The fields are mode, connection and time limit. All of them differ from the page's start
  // values 7, 0 and 1, so the page has to have taken each one from the step.
  steps.stored = {8, 1, 0};
  SetAutoStepHooks(steps.Hooks());
  const auto step = std::make_shared<AutoStep>(4, kUresPage, 2);
  ShowPage(kUresPage);
  AutoRunMode = true;
  page->LoadAutoStep(step, false);
  EXPECT_EQ(page->GetMode(), 8);
  EXPECT_EQ(page->GetConnection(), 1);
  EXPECT_EQ(page->GetTimeLimit(), 0);
  EXPECT_EQ(Text(*page, u"MeasurementAUTOLabel"), u"T359");
  EXPECT_FALSE(Visible(*page, u"AUTOComplete"));
  EXPECT_FALSE(page->FindName<platform::ui::RadioButton>(u"Mode")->IsEnabled());
  EXPECT_EQ(GetIntSetting(19)->GetValue(), 7) << "a step never changes the stored setting";
  AutoRunMode = false;
  AutoEditMode = true;
  page->LoadAutoStep(step, true);
  EXPECT_EQ(Text(*page, u"MeasurementAUTOLabel"), u"T339");
  EXPECT_TRUE(Visible(*page, u"AUTOComplete"));
  EXPECT_TRUE(page->FindName<platform::ui::RadioButton>(u"Mode")->IsEnabled());
  AutoEditMode = false;
}

TEST_F(UresStepsTest, StepCompletionAndParametersAsAStepStoresThem) {
  Ref<UresTresUI> page = Load<UresTresUI>(u"UresTresUI", kUresPage);
  StepStore<UresStepParams> steps;
  steps.stored = {8, 0, 1};
  SetAutoStepHooks(steps.Hooks());
  ExpectCompletionRules(
      page, kUresPage, [&] { return steps.written.size(); }, [&] { return steps.reloads; },
      std::make_shared<AutoStep>(4, kUresPage, 2));
  ASSERT_EQ(steps.written.size(), 1u);
  EXPECT_EQ(steps.written[0].mode, 8);
  EXPECT_EQ(steps.written[0].connection, 0);
  EXPECT_EQ(steps.written[0].timeLimit, 1);

  ShowPage(kUresPage);
  // The two groups of clicks choose opposite values for all three parameters, so each of them is
  // seen to change: first 7, 1 and 0, then 8, 0 and 1. The parameters are fetched anew after each
  // group, since p is a copy.
  Click(page->FindName<platform::ui::RadioButton>(u"ModeLinear"));
  Click(page->FindName<platform::ui::RadioButton>(u"Connection2Wire"));
  Click(page->FindName<platform::ui::RadioButton>(u"Time1SButton"));
  auto p = page->CurrentStepParams()->Get<UresStepParams>();
  EXPECT_EQ(p.mode, 7);
  EXPECT_EQ(p.connection, 1);
  EXPECT_EQ(p.timeLimit, 0);
  Click(page->FindName<platform::ui::RadioButton>(u"ModeNoNLinear"));
  Click(page->FindName<platform::ui::RadioButton>(u"Connection4Wire"));
  Click(page->FindName<platform::ui::RadioButton>(u"Time6SButton"));
  p = page->CurrentStepParams()->Get<UresStepParams>();
  EXPECT_EQ(p.mode, 8);
  EXPECT_EQ(p.connection, 0);
  EXPECT_EQ(p.timeLimit, 1);
}

TEST_F(UresStepsTest, StepRowNamesTheTimeLimitOnlyForTwoWires) {
  Ref<UresTresUI> page = Load<UresTresUI>(u"UresTresUI", kUresPage);
  StepStore<UresStepParams> steps;
  SetAutoStepHooks(steps.Hooks());
  ShowPage(kUresPage);
  AutoRunMode = true;
  const auto tab = [&](const char16_t* name) { return page->FindName<platform::ui::RadioButton>(name); };
  steps.stored = {7, 1, 0};
  PageReloadFlags[kUresPage] = 0;
  AutoResultRow row = StepRow(true, 1, u"12 V");
  page->BuildAutoResultTexts(AutoStep(4, kUresPage, 2), row);
  EXPECT_EQ(PageReloadFlags[kUresPage].load(), 1);
  // The expected text is put together from the tabs as they stand, so it must be built after
  // BuildAutoResultTexts(), which first applies the step to the page.
  const auto pair = [&](const char16_t* name) { return tab(name)->Text() + u":" + tab(name)->Content(); };
  EXPECT_EQ(tab(u"UResConnection")->Content(), u"T95");
  EXPECT_EQ(tab(u"LimitT")->Content(), u"T92");
  EXPECT_EQ(row.parameterRuns[0]->Text(), pair(u"UResConnection") + u", " + pair(u"Mode") + u", " + pair(u"LimitT"));
  EXPECT_EQ(ShownIcon(row), 4);
  EXPECT_EQ(ResultColour(row), 0xFF00FF00u);
  // With connection 0 the time limit plays no part in the measurement, as the start frame ignores
  // it too, so the row names just the connection and the mode.
  steps.stored = {7, 0, 1};
  row = StepRow();
  page->BuildAutoResultTexts(AutoStep(4, kUresPage, 2), row);
  EXPECT_EQ(tab(u"UResConnection")->Content(), u"T96");
  EXPECT_EQ(row.parameterRuns[0]->Text(), pair(u"UResConnection") + u", " + pair(u"Mode"));
  EXPECT_EQ(row.resultRuns[0]->Text(), u"") << "a row without a result blanks its result line";
  AutoRunMode = false;
}

TEST_F(SupplyStepsTest, LeakStepLoadsEitherModeForRunAndEdit) {
  Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
  StepStore<LeakStepParams> steps;
  SetAutoStepHooks(steps.Hooks());
  const auto step = std::make_shared<AutoStep>(6, kLeakagePage, 2);
  ShowPage(kLeakagePage);
  const int storedMode = GetIntSetting(77)->GetValue();
  AutoRunMode = true;
  // The second field depends on the mode: it is the polarity in socket mode and the range in clamp
  // mode. The 1 here therefore selects the polarity, while the 2 in the clamp step below selects
  // the highest range.
  steps.stored = {LeakCurrent::kSocketMode, 1, 3.5f, 0};
  page->LoadAutoStep(step, false);
  EXPECT_EQ(page->GetMode(), LeakCurrent::kSocketMode);
  EXPECT_EQ(page->GetPolarity(), 1);
  EXPECT_TRUE(Visible(*page, u"PolairtyTab"));
  EXPECT_EQ(page->FindName<SetLimit>(u"LeakLimit")->GetSelectedPreset(), 0);
  // SocketLimitValue() gives the limit in mA even while the leakage page is shown, when the
  // control's own GetValue() would read 0.0035.
  EXPECT_FLOAT_EQ(page->SocketLimitValue(), 3.5f);
  EXPECT_EQ(Text(*page, u"MeasurementAUTOLabel"), u"T359");
  EXPECT_FALSE(Visible(*page, u"AUTOComplete"));
  EXPECT_FALSE(Enabled(*page, u"Mode"));
  steps.stored = {LeakCurrent::kClampMode, 2, 500.0f, 2};
  // The clamp step is loaded straight over the socket step, without leaving the page, so the page
  // has to change its mode, tabs and limit control in one go.
  page->LoadAutoStep(step, false);
  EXPECT_EQ(page->GetMode(), LeakCurrent::kClampMode);
  EXPECT_EQ(page->GetRange(), 2);
  EXPECT_FLOAT_EQ(page->ClampLimitOf(2)->GetValue(), 500.0f);
  EXPECT_EQ(page->ClampLimitOf(2)->GetSelectedPreset(), 2);
  EXPECT_EQ(GetIntSetting(77)->GetValue(), storedMode) << "a step never changes the stored setting";
  AutoRunMode = false;
  AutoEditMode = true;
  page->LoadAutoStep(step, true);
  EXPECT_EQ(Text(*page, u"MeasurementAUTOLabel"), u"T339");
  EXPECT_TRUE(Visible(*page, u"AUTOComplete"));
  EXPECT_TRUE(Enabled(*page, u"Mode"));
  AutoEditMode = false;
}

TEST_F(SupplyStepsTest, LeakCompletionInEachMode) {
  Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
  StepStore<LeakStepParams> steps;
  // The limit of 10 has to come back as 10.0. Read through the control while the page is shown, it
  // would be 0.01 and would end up in the step that way.
  steps.stored = {LeakCurrent::kSocketMode, 0, 10.0f, 1};
  SetAutoStepHooks(steps.Hooks());
  ExpectCompletionRules(
      page, kLeakagePage, [&] { return steps.written.size(); }, [&] { return steps.reloads; },
      std::make_shared<AutoStep>(6, kLeakagePage, 2));
  ASSERT_EQ(steps.written.size(), 1u);
  EXPECT_EQ(steps.written[0].mode, LeakCurrent::kSocketMode);
  EXPECT_EQ(steps.written[0].selection, 0);
  EXPECT_FLOAT_EQ(steps.written[0].limit, 10.0f) << "the socket limit is stored as the control's own value";
  EXPECT_EQ(steps.written[0].limitPreset, 1);
}

// What a new step takes from the page in each mode, whichever page is
// current when the step is written: the socket limit is the control's own
// value (3.5 mA, not the 0.0035 it reads while the leakage page is shown).
TEST_F(SupplyStepsTest, LeakParametersAsAStepStoresThem) {
  Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
  ShowPage(kLeakagePage);
  AutoEditMode = true;
  Click(page->FindName<platform::ui::RadioButton>(u"ModeSocker"));
  Click(page->FindName<platform::ui::RadioButton>(u"POLNEG"));
  page->FindName<SetLimit>(u"LeakLimit")->SetPresetValue(0, 3.5f);
  // Shows the trap this test is about: on the leakage page the control reads amperes, a thousandth
  // of the 3.5 it was given.
  EXPECT_NEAR(page->FindName<SetLimit>(u"LeakLimit")->GetValue(), 0.0035f, 1e-6f);
  for (PageId current : {kLeakagePage, kAutoSelectStepPage}) {
    SCOPED_TRACE(testing::Message() << "current page " << current);
    // The second round makes the step choice current, the page from which a new step is stored.
    // The parameters have to be the same as with the leakage page shown.
    if (current != kLeakagePage) ShowPage(current);
    const auto p = page->CurrentStepParams()->Get<LeakStepParams>();
    EXPECT_EQ(p.mode, LeakCurrent::kSocketMode);
    EXPECT_EQ(p.selection, 1);
    EXPECT_FLOAT_EQ(p.limit, 3.5f);
    EXPECT_EQ(p.limitPreset, 0);
  }
  Click(page->FindName<platform::ui::RadioButton>(u"ModeClamp"));
  // Now the second field has to follow the range. RangeMiddle is 1, the same number as the
  // polarity chosen above, so the limit of 50 and preset 2 are what tell the clamp parameters from
  // the socket ones.
  Click(page->FindName<platform::ui::RadioButton>(u"RangeMiddle"));
  page->ClampLimitOf(1)->SetPresetValue(2, 50.0f);
  const auto p = page->CurrentStepParams()->Get<LeakStepParams>();
  EXPECT_EQ(p.mode, LeakCurrent::kClampMode);
  EXPECT_EQ(p.selection, 1);
  EXPECT_FLOAT_EQ(p.limit, 50.0f);
  EXPECT_EQ(p.limitPreset, 2);
  AutoEditMode = false;
}

TEST_F(SupplyStepsTest, LeakRowByModeAndDrawnIdempotently) {
  Ref<LeakCurrent> page = Load<LeakCurrent>(u"LeakCurrent", kLeakagePage);
  StepStore<LeakStepParams> steps;
  SetAutoStepHooks(steps.Hooks());
  ShowPage(kLeakagePage);
  AutoRunMode = true;
  const auto tab = [&](const char16_t* name) { return page->FindName<platform::ui::RadioButton>(name)->Content(); };

  steps.stored = {LeakCurrent::kClampMode, 1, 50.0f, 2};
  PageReloadFlags[kLeakagePage] = 0;
  AutoResultRow row = StepRow(true, 3, u"4.0 A");
  page->BuildAutoResultTexts(AutoStep(6, kLeakagePage, 2), row);
  EXPECT_EQ(PageReloadFlags[kLeakagePage].load(), 1);
  char16_t buffer[64] = {};
  // The limit text is taken from the control after the row was drawn, because drawing is what puts
  // the step's limit and preset there. The buffer is lent to the call, and the result is copied
  // into a string before it is used again.
  const std::u16string clampLimit = page->ClampLimitOf(1)->GetSelectedLimitText(buffer, 64);
  EXPECT_FALSE(clampLimit.empty());
  EXPECT_EQ(row.parameterRuns[0]->Text(),
            u"T47:" + tab(u"Mode") + u", T49:" + tab(u"Range") + u", T48:" + clampLimit);
  EXPECT_EQ(ShownIcon(row), 2);
  EXPECT_EQ(ResultColour(row), 0xFFD25A32u);
  const int clampRanges = page->Box().RangeCount();
  // DescribeAutoStep() is called directly here, while the socket half goes through
  // BuildAutoResultTexts(). Neither way may add display ranges when a step is drawn again.
  for (int i = 0; i < 3; ++i) page->DescribeAutoStep(AutoStep(6, kLeakagePage, 2), StepRow());
  EXPECT_EQ(page->Box().RangeCount(), clampRanges) << "drawing again adds no display range";

  steps.stored = {LeakCurrent::kSocketMode, 0, 10.0f, 1};
  row = StepRow(true, 1, u"0.50 mA");
  page->BuildAutoResultTexts(AutoStep(6, kLeakagePage, 2), row);
  const std::u16string socketLimit = page->FindName<SetLimit>(u"LeakLimit")->GetSelectedLimitText(buffer, 64);
  // A socket row has no range; in its place the polarity is named last, after the limit, under
  // text 280.
  EXPECT_EQ(row.parameterRuns[0]->Text(),
            u"T47:" + tab(u"Mode") + u", T48:" + socketLimit + u", T280:" + tab(u"PolairtyTab"));
  const int socketRanges = page->Box().RangeCount();
  for (int i = 0; i < 3; ++i) page->BuildAutoResultTexts(AutoStep(6, kLeakagePage, 2), StepRow());
  EXPECT_EQ(page->Box().RangeCount(), socketRanges);
  EXPECT_FLOAT_EQ(page->SocketLimitValue(), 10.0f);

  // Mode 3 is neither of the two modes. The page has to cope with such a stored step by leaving
  // the summary empty, and not by showing that of the step drawn before.
  steps.stored = {3, 0, 1.0f, 0};
  row = StepRow();
  page->BuildAutoResultTexts(AutoStep(6, kLeakagePage, 2), row);
  EXPECT_EQ(row.parameterRuns[0]->Text(), u"") << "a mode no table lists gives an empty summary";
  AutoRunMode = false;
}

}  // namespace
}  // namespace supply

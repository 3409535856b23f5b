// The insulation and HV flash pages loaded from their real layouts on a
// real database: the elements they need, the settings they write, the
// verdict of an insulation run, the HV modes, probe, keypad and readings.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "shell/program_reset.h"
#include "app/app.h"
#include "app/registration.h"
#include "controls/page_helpers.h"
#include "instrument/run_control.h"
#include "measure/insulation/hv_rules.h"
#include "measure/insulation/hv_ui.h"
#include "measure/insulation/riso_rules.h"
#include "measure/insulation/riso_ui.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/gpio/gpio.h"
#include "platform/registry/registry.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"
#include "shell/auto_run.h"
#include "shell/hard_keys.h"
#include "shell/key_actions.h"
#include "shell/pages.h"
#include "shell/panel_pins.h"
#include "shell/program_flags.h"
#include "shell/shell_page.h"
#include "shell/shell_state.h"
#include "shell/sounds.h"
#include "shell/warning_message.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/program_state.h"
#include "store/settings.h"
#include "tests/support/measure_page_support.h"
#include "tests/support/setting_page.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/insulation/hv_function.h"
#include "measure/insulation/riso_function.h"

namespace insulation {
namespace {

using platform::ui::Ref;
using platform::ui::ResourceType;
using platform::ui::UserControl;

class InsulationPagesTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    ResetProgramState();
    ASSERT_NO_FATAL_FAILURE(testing_support::StartPageProgram(temp_, {}, &app_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMessageOverlays());
  }

  void TearDown() override {
    xaml_.Restore();
    instrument::ResetRunControl();
    sqlErrors_.Verify();
    riso_.reset();
    hv_.reset();
    testing_support::StopPageProgram(&app_);
    ResetProgramState();
    RisoUI::InsulationSelected = false;
  }

  testing_support::SqlErrorWatch sqlErrors_;

  void LoadRiso() {
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"RisoUI", kRisoPage, &riso_));
  }
  void LoadHv() {
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"HVFlashUI", kHvPage, &hv_));
  }

  // The program's XAML of a class with the first `from` replaced.
  void EditXaml(std::u16string_view className, const std::string& from, const std::string& to) {
    xaml_.Replace(className, from, to);
  }


  static void Click(const Ref<platform::ui::ButtonBase>& button) { testing_support::Click(button); }
  template <class Page>
  static void Click(Page& page, std::u16string_view name) {
    Click(page.template FindName<platform::ui::ButtonBase>(name));
  }
  template <class Page>
  static bool Visible(Page& page, std::u16string_view name) {
    auto e = page.FindElement(name);
    return e && e->IsVisible();
  }
  template <class Page>
  static std::string TextOf(Page& page, std::u16string_view name) {
    if (auto t = page.template FindName<platform::ui::TextBlock>(name)) return platform::WideToUtf8(t->Text());
    if (auto b = page.template FindName<platform::ui::ButtonBase>(name)) return platform::WideToUtf8(b->Content());
    return "<none>";
  }
  static int Stored(int id) { return GetIntSetting(id)->GetValue(); }
  // The warning overlay's text, or "<hidden>".
  static std::string WarningShown() {
    Ref<WarningMessage> w = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage));
    return w && w->IsVisible() ? platform::WideToUtf8(w->MessageText()->Text()) : std::string("<hidden>");
  }
  static void HideShownWarning() {
    if (Ref<WarningMessage> w = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage))) {
      w->SetVisibility(platform::ui::Visibility::Collapsed);
    }
    MessageShown = false;
  }
  // The HV result box's look: its frame, text colour and outcome.
  std::string Look() {
    ResultBox& box = hv_->Box();
    const std::string frame = box.GoodFrame()->IsVisible() ? (box.BadFrame()->IsVisible() ? "both marks" : "good mark")
                                                           : (box.BadFrame()->IsVisible() ? "fail mark" : "no mark");
    const auto brush = box.TextElement()->Foreground();
    return frame + platform::Format(", %08X, outcome %d", brush ? brush->Color() : 0u, box.GetOutcome());
  }
  // An HV limit editor's value, shown as the user's change shows it.
  void SetEditor(std::u16string_view name, float value) {
    auto editor = hv_->FindName<SetLimit>(name);
    editor->SetValue(value);
    editor->Refresh();
  }
  static void Store(int id, int value) { UpdateIntSetting(Setting(id, value)); }
  static instrument::BoardMessage Reading(int code, float value) {
    instrument::BoardMessage m;
    m.Parse(platform::Format(">10R%03d:%g:000", code, static_cast<double>(value)));
    return m;
  }
  // The run's start as the board's first read answer set it, and its stop
  // `heldMs` later, as the end of the run sets them.
  static void SetRunTimes(int heldMs) {
    instrument::MeasurementRun& run = instrument::Run();
    std::lock_guard<std::mutex> lock(run.timesMutex);
    run.RunStartTime = platform::SystemTime{2026, 3, 2, 10, 9, 15, 20, 250};
    std::uint64_t start = 0;
    ASSERT_TRUE(platform::SystemTimeToFileTime(run.RunStartTime, &start));
    ASSERT_TRUE(platform::FileTimeToSystemTime(start + static_cast<std::uint64_t>(heldMs) * 10000, &run.RunStopTime));
    run.StartTimeValid = true;
  }

  Ref<platform::ui::Application> app_;
  Ref<RisoUI> riso_;
  Ref<HVFlashUI> hv_;
  testing_support::XamlEdit xaml_;
};

// ---- Loading ------------------------------------------------------------------------

TEST_F(InsulationPagesTest, EachRequiredElementMissingFailsTheLoadAndOptionalOnesDoNot) {
  const struct {
    const char16_t* page;
    const char* element;
    bool required;
  } cases[] = {
      {u"RisoUI", "RISOVoltage", true},      {u"RisoUI", "RisoLimit", true},
      {u"RisoUI", "resulticon", false},      {u"RisoUI", "RISO1000V", true},
      {u"RisoUI", "TimerButtonButton", true}, {u"RisoUI", "RampingText", false},
      {u"RisoUI", "Header2", false},         {u"RisoUI", "UisoNim", false},
      {u"RisoUI", "AUTOComplete", false},    {u"RisoUI", "statusicon", false},
      {u"HVFlashUI", "Ramp50Button", true},  {u"HVFlashUI", "HVLimit", true},
      {u"HVFlashUI", "EnterPasswordGrid", true}, {u"HVFlashUI", "Key7", true},
      {u"HVFlashUI", "probe3", true},        {u"HVFlashUI", "MessageNo", true},
      {u"HVFlashUI", "AppCurrentOverRange", true}, {u"HVFlashUI", "OstanekTexta", true},
      {u"HVFlashUI", "Header3", false},      {u"HVFlashUI", "IAPPT", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.element));
    ASSERT_NO_FATAL_FAILURE(EditXaml(c.page, std::string("x:Name=\"") + c.element + "\"",
                                     std::string("x:Name=\"") + c.element + "Gone\""));
    Ref<UserControl> control;
    EXPECT_EQ(CreateControl(c.page, &control), c.required ? platform::E_FAIL : platform::S_OK)
        << platform::ui::LastLoadError();
    xaml_.Restore();
  }
}

TEST_F(InsulationPagesTest, RisoLoadsWithTheFactorySettings) {
  LoadRiso();
  EXPECT_EQ(riso_->GetMode(), 0);
  EXPECT_EQ(riso_->GetTestVoltageIndex(), 2);
  EXPECT_EQ(TextOf(*riso_, u"Voltage"), "500 V");
  EXPECT_EQ(riso_->GetTimerValue(), 5) << "the time editor's first preset";
  EXPECT_EQ(Controls().PageSetting(kRisoPage, 13), 30);
  EXPECT_TRUE(riso_->IsReadyToStart());
  EXPECT_FALSE(Visible(*riso_, u"resulticon"));
  EXPECT_EQ(Controls().PageSetting(kRisoPage, 12), 0);
}

TEST_F(InsulationPagesTest, RisoStoredValuesOutsideTheirRangeChangeNoCaption) {
  Store(12, 7);
  Store(14, 5);
  LoadRiso();
  EXPECT_EQ(TextOf(*riso_, u"Voltage"), "500 V") << "the XAML's caption stays";
  EXPECT_EQ(riso_->GetTestVoltageIndex(), 2);
  riso_->SetTestVoltage(1);
  EXPECT_EQ(TextOf(*riso_, u"Voltage"), "250 V");
  riso_->SetTestVoltage(4);
  EXPECT_EQ(TextOf(*riso_, u"Voltage"), "250 V");
  EXPECT_EQ(riso_->GetTestVoltageIndex(), 1);
}

// Leaving a parameter tab writes its setting, but never in the AUTO modes.
TEST_F(InsulationPagesTest, RisoLeavingATabWritesOnlyOutsideTheAutoModes) {
  LoadRiso();
  const struct {
    bool edit, run, written;
  } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
  int voltage = 0;
  for (const auto& c : cases) {
    AutoEditMode = false;
    AutoRunMode = false;
    Store(14, 2);
    Store(12, 0);
    AutoEditMode = c.edit;
    AutoRunMode = c.run;
    Click(*riso_, u"Voltage");
    Click(*riso_, voltage % 2 ? u"RISO100V" : u"RISO1000V");
    Click(*riso_, u"Mode");
    EXPECT_EQ(Stored(14), c.written ? (voltage % 2 ? 0 : 3) : 2) << "edit " << c.edit << " run " << c.run;
    Click(*riso_, u"AutoFastModeButton");
    Click(*riso_, u"Measurement");
    EXPECT_EQ(Stored(12), c.written ? 2 : 0) << "edit " << c.edit << " run " << c.run;
    ++voltage;
  }
}

// The verdict after a run: the resistance against the limit, then the
// reached voltage judged unrounded.
TEST_F(InsulationPagesTest, RisoVerdictOnTheResultIcon) {
  LoadRiso();
  const struct {
    float volts, megohm;
    const char16_t* icon;
  } cases[] = {{512.0f, 85.3f, u"OK"}, {499.6f, 85.3f, u"OKS"}, {512.0f, 0.01f, u"NOTOK"}};
  auto icon = riso_->FindName<UserControl>(u"resulticon");
  ASSERT_TRUE(icon);
  for (const auto& c : cases) {
    riso_->OnMeasurementStarted();
    riso_->ShowVoltage(c.volts);
    riso_->OnResultValue(c.megohm);
    riso_->OnMeasurementEnded();
    EXPECT_TRUE(icon->IsVisible());
    for (const char16_t* name : {u"OK", u"OKS", u"NOTOK"}) {
      EXPECT_EQ(Visible(*icon, name), std::u16string(name) == c.icon)
          << platform::WideToUtf8(name) << " at " << c.volts << " V, " << c.megohm << " MOhm";
    }
  }
  EXPECT_EQ(TextOf(*riso_, u"RISOVoltage"), "512");
}

// A reading below the ranges (a negative one, shown "<0") passed every
// minimum limit: it was drawn with the OK icon and stored as passed, on the
// page and as an auto-test step.
TEST_F(InsulationPagesTest, RisoReadingBelowTheRangesNeverPassesItsMinimum) {
  class StepSaveReader : public ShellPage, public AutoMenuSteps {
   public:
    explicit StepSaveReader(RisoUI& page) : page_(page) {}
    void SaveStepResult() override {
      ++saves;
      outcome = page_.Box().GetOutcome();
    }
    int saves = 0, outcome = -1;

   private:
    RisoUI& page_;
  };
  SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
  Customer customer;
  ASSERT_EQ(customer.Add(u"ACME"), kNameDone);
  LoadRiso();
  auto limit = riso_->FindName<SetLimit>(u"RisoLimit");
  limit->SetValue(1.0f);
  limit->Refresh();
  auto menu = std::make_shared<StepSaveReader>(*riso_);
  SetPage(kAutoMenuPage, menu);
  auto icon = riso_->FindName<UserControl>(u"resulticon");
  ASSERT_TRUE(icon);
  const struct {
    float megohm;
    const char* shown;  // the result box's text and unit, as the save stores it
    bool pass;
  } cases[] = {{-0.5f, "<0", false}, {-20.0f, "<0", false}, {0.0f, "0.00", false}, {1.0f, "1.00", true},
               {1.5f, "1.50", true}};
  int saved = 0;
  for (const bool autoRun : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << (autoRun ? "auto-test step, " : "stand-alone, ") << c.megohm << " MOhm");
      AutoRunMode = autoRun;
      menu->saves = 0;
      riso_->OnMeasurementStarted();
      riso_->ShowVoltage(512.0f);
      riso_->OnResultValue(c.megohm);
      riso_->OnMeasurementEnded();
      EXPECT_EQ(riso_->Box().GetOutcome(), c.pass ? 1 : 0);
      if (autoRun) {
        ASSERT_EQ(menu->saves, 1) << "the end of the step did not save it once";
        EXPECT_EQ(menu->outcome, c.pass ? 1 : 0);
        continue;
      }
      EXPECT_EQ(Visible(*icon, u"OK"), c.pass);
      EXPECT_EQ(Visible(*icon, u"NOTOK"), !c.pass);
      ASSERT_TRUE(riso_->SaveResult(LoadLastSavedCustomer()));
      ++saved;
      ASSERT_TRUE(testing_support::WaitFor([&] {
        return testing_support::Rows("SELECT count(*) FROM Measurement WHERE MEASUREMENT_HEX IS NOT NULL") ==
               std::vector<std::string>{std::to_string(saved)};
      })) << "the save thread never finished the record";
      // The texts' numbers (the unit follows a blank).
      EXPECT_EQ(testing_support::Rows("SELECT substr(r.Result_ID_TEXT, 1, instr(r.Result_ID_TEXT, ' ') - 1) || '|' || "
                                      "substr(r.Limit_ID_TEXT, 1, instr(r.Limit_ID_TEXT, ' ') - 1) || '|' || "
                                      "m.MEAS_PASSED FROM RISOResults r, Measurement m ORDER BY r.ID DESC, "
                                      "m.Measurement_ID DESC LIMIT 1"),
                std::vector<std::string>{std::string(c.shown) + "|1.00|" + (c.pass ? "1" : "0")});
    }
  }
  AutoRunMode = false;
}

// The insulation page refused to load without its phase line or its result
// icon, which it can do without: it now loads and runs, the verdict in the
// result box.
TEST_F(InsulationPagesTest, RisoRunsWithoutThePhaseLineAndTheResultIcon) {
  // Both in one edit: each edit starts again from the program's layout.
  ASSERT_NO_FATAL_FAILURE(xaml_.Replace(u"RisoUI", {{"x:Name=\"RampingText\"", "x:Name=\"RampingTextGone\""},
                                                    {"x:Name=\"resulticon\"", "x:Name=\"resulticonGone\""}}));
  LoadRiso();
  ASSERT_TRUE(riso_);
  for (const int mode : {0, 1, 2, 3}) {
    Store(12, mode);
    riso_->OnMeasurementStarted();
    riso_->ShowVoltage(512.0f);
    riso_->OnResultValue(0.01f);
    riso_->OnMeasurementEnded();
    EXPECT_TRUE(riso_->HasResultToSave()) << "mode " << mode;
  }
  for (const int code : {405, 403, 406}) {
    instrument::BoardMessage m;
    m.SetCode(code);
    riso_->OnBoardError(m);
  }
  EXPECT_FALSE(riso_->RefusesStartNow());
}

TEST_F(InsulationPagesTest, RisoRunWithoutResistanceGivesNoVerdict) {
  LoadRiso();
  riso_->OnMeasurementStarted();
  riso_->ShowVoltage(9.99f);
  EXPECT_EQ(TextOf(*riso_, u"RISOVoltage"), "0") << "below 10 V reads as 0";
  riso_->OnMeasurementEnded();
  EXPECT_FALSE(Visible(*riso_, u"resulticon"));
  EXPECT_FALSE(riso_->HasResultToSave());
}

TEST_F(InsulationPagesTest, RisoCode405BlocksUntil403) {
  LoadRiso();
  instrument::BoardMessage blocked;
  blocked.SetCode(405);
  riso_->OnBoardError(blocked);
  EXPECT_TRUE(riso_->RefusesStartNow());
  EXPECT_TRUE(Visible(*riso_, u"RampingText"));
  instrument::BoardMessage cleared;
  cleared.SetCode(403);
  riso_->OnBoardError(cleared);
  EXPECT_FALSE(riso_->RefusesStartNow());
  EXPECT_FALSE(Visible(*riso_, u"RampingText"));
}

// Leaving the page for the save page, and a saved auto-test step 100 ms
// later, hand the page code 403: what code 405 showed is taken down and the
// start it blocked is free again. The save page opened again hands no code
// (the line stays) but frees the start, as every switch to it does.
TEST_F(InsulationPagesTest, RisoSaveAndSavedStepHandItCode403) {
  platform::VirtualClock clock;
  LoadRiso();
  ShellPage& page = *riso_;  // as the shell and the AUTO menu hold it
  instrument::BoardMessage blocked;
  blocked.SetCode(405);
  riso_->OnBoardError(blocked);
  page.OnLeavingForSave(false);
  EXPECT_TRUE(Visible(*riso_, u"RampingText")) << "the save page shown again handed code 403";
  EXPECT_FALSE(page.RefusesStartNow());
  riso_->OnBoardError(blocked);
  page.OnLeavingForSave(true);
  EXPECT_FALSE(Visible(*riso_, u"RampingText"));
  EXPECT_FALSE(page.RefusesStartNow());

  riso_->OnBoardError(blocked);
  const std::uint64_t before = clock.Now();
  static_cast<MeasurementPage&>(page).OnAutoStepSaved();  // as the AUTO menu holds it
  EXPECT_FALSE(Visible(*riso_, u"RampingText"));
  EXPECT_FALSE(page.RefusesStartNow());
  EXPECT_EQ(clock.Now() - before, 100u);
  EXPECT_EQ(page.PageTraits().autoStepStopDelayMs, 500u);
}

// A manual run's stop waits for its first resistance; the board's result,
// START's own stop or the page's end of the run let it go, and a new start
// makes it wait again.
TEST_F(InsulationPagesTest, RisoStopWaitsForTheResult) {
  LoadRiso();
  riso_->SetMode(kRisoManual);
  MeasurementPage& page = *riso_;
  for (const char* by : {"result", "START"}) {
    SCOPED_TRACE(by);
    riso_->ClearResultSeen();
    EXPECT_TRUE(page.StopRun()) << "the stop did not wait for the result";
    if (std::string(by) == "result") {
      page.OnRunResultSeen();
    } else {
      page.OnStartKeyStop();
    }
    EXPECT_TRUE(riso_->ResultSeen());
  }
}

// ---- HV flash -------------------------------------------------------------------------

TEST_F(InsulationPagesTest, HvLoadsWithTheFactorySettings) {
  LoadHv();
  EXPECT_EQ(hv_->GetMode(), 0);
  EXPECT_EQ(hv_->GetCharacteristic(), 0);
  EXPECT_FALSE(Visible(*hv_, u"correctProbes"));
  EXPECT_FALSE(Visible(*hv_, u"EnterPasswordGrid"));
  EXPECT_EQ(TextOf(*hv_, u"OstanekTexta"), "****");
  EXPECT_FALSE(hv_->FindElement(u"OstanekTexta")->IsHitTestVisible());
}

TEST_F(InsulationPagesTest, HvBurnHidesLimitAndCharacteristic) {
  LoadHv();
  const std::pair<int, bool> cases[] = {{9, false}, {0, true}, {10, true}, {17, true}, {18, true}};
  for (auto [mode, shown] : cases) {
    hv_->SetMode(mode);
    EXPECT_EQ(Visible(*hv_, u"Limit"), shown) << mode;
    EXPECT_EQ(Visible(*hv_, u"ITChar"), shown) << mode;
  }
  hv_->SetMode(7);
  EXPECT_EQ(hv_->GetMode(), 18) << "a mode that is none changes nothing";
}

TEST_F(InsulationPagesTest, HvCharacteristicNamesTheOtherCurrent) {
  LoadHv();
  auto text = hv_->FindName<platform::ui::TextBlock>(u"IRealText");
  for (auto [ch, name] : {std::pair{0, u"REAL"}, {1, u"APP"}}) {
    hv_->SetCharacteristic(ch);
    ASSERT_EQ(text->InlineCount(), 3u);
    EXPECT_EQ(text->InlineAt(0)->Text(), u"I");
    EXPECT_EQ(text->InlineAt(0)->FontSize(), 21.0);
    EXPECT_EQ(text->InlineAt(1)->Text(), name);
    EXPECT_EQ(text->InlineAt(1)->FontSize(), 14.0);
    EXPECT_EQ(text->InlineAt(2)->Text(), u":");
  }
}

TEST_F(InsulationPagesTest, HvProbeForOneBand) {
  LoadHv();
  auto utest = hv_->FindName<SetLimit>(u"HVUtest");
  const std::pair<float, const char16_t*> cases[] = {{800.0f, u"probe1"}, {2500.0f, u"probe2"}, {5100.0f, u"probe3"}};
  for (auto [volts, probe] : cases) {
    utest->SetValue(volts);
    hv_->ShowProbeChoice();
    EXPECT_TRUE(Visible(*hv_, u"correctProbes"));
    for (const char16_t* p : {u"probe1", u"probe2", u"probe3"}) {
      EXPECT_EQ(Visible(*hv_, p), std::u16string(p) == probe) << volts << " V";
    }
  }
  // The safety input guards the tests above 1000 V, not the 1000 V preset.
  for (auto [volts, guarded] : {std::pair{999.0f, false}, {1000.0f, false}, {1001.0f, true}}) {
    utest->SetValue(volts);
    EXPECT_EQ(hv_->IsTestVoltageAtLeast1000V(), guarded) << volts << " V";
  }
}

TEST_F(InsulationPagesTest, HvReadingsByCharacteristic) {
  LoadHv();
  hv_->SetCharacteristic(1);
  const std::pair<float, bool> cases[] = {{100.0f, false}, {110.0f, false}, {110.1f, true}, {120.0f, true},
                                          {50.0f, false}};
  for (auto [ma, over] : cases) {
    hv_->OnReading(Reading(700, ma));
    EXPECT_EQ(Visible(*hv_, u"AppCurrentOverRange"), over) << ma << " mA";
  }
  EXPECT_FALSE(hv_->HasResultToSave()) << "with REAL the apparent current is the second one";
  EXPECT_TRUE(Visible(*hv_, u"IPEResult")) << "the second current is shown with its unit";
  EXPECT_EQ(TextOf(*hv_, u"IPEResult"), "50");
  hv_->OnReading(Reading(701, 3.0f));
  EXPECT_TRUE(hv_->HasResultToSave());
  hv_->OnReading(Reading(702, 480.0f));
  hv_->OnReading(Reading(702, 512.0f));
  EXPECT_FLOAT_EQ(hv_->V0.load(), 480.0f);
  EXPECT_FLOAT_EQ(hv_->Vlast.load(), 512.0f);
}

// Board code 702 (the test voltage reached) starts the hold time-out: the
// timer's seconds in the ramp modes, five seconds in PULSE, none in the
// others; a second 702 in the same run starts no second time-out.
TEST_F(InsulationPagesTest, Hv702StartsTheTimeOutOfItsModeOnce) {
  LoadHv();
  const struct {
    int mode;
    bool timerSeconds;  // else `seconds`
    int seconds;
  } cases[] = {{kHvRamp75, true, 0}, {kHvRamp50, true, 0}, {kHvPulse, false, 5}, {kHvManual, false, 0}};
  for (const auto& c : cases) {
    hv_->SetMode(c.mode);
    const int expected = c.timerSeconds ? hv_->GetTimerValue() : c.seconds;
    if (c.timerSeconds) {
      ASSERT_GT(expected, 0) << c.mode;
    }
    instrument::Run().Indicator2On = false;
    instrument::Run().TimeoutLimit = 0;
    instrument::Run().TimeoutElapsed = 0;
    instrument::BoardMessage reached;
    reached.SetCode(702);
    hv_->OnBoardMessage(reached);
    EXPECT_EQ(instrument::Run().TimeoutLimit.load(), expected) << "mode " << c.mode;
    EXPECT_EQ(instrument::Run().TimeoutElapsed.load(), expected ? 1 : 0) << "mode " << c.mode;
    // Three seconds of the time-out have run when the second 702 comes.
    instrument::Run().TimeoutElapsed = 3;
    hv_->OnBoardMessage(reached);
    EXPECT_EQ(instrument::Run().TimeoutElapsed.load(), 3) << "a second 702 restarted the time-out in mode " << c.mode;
    instrument::StopTimeoutTimer();
  }
}

// The page linked its result box to the trip limit, so it judged each reading
// itself: a current above the limit took the fail look in the middle of a
// test, and in BURN one below it the pass look. The board judges the current
// and reports it by code: a reading leaves the look the start gave (in BURN
// the fail-mark look). 705 (APP) and 706 (REAL) put ">" and the limit text up
// to its blank into the result box in the fail look, each only with its own
// characteristic, whatever the mode, and ask for no stop; 700 (trip) and 710
// (pass) ask for the stop, which ends the test with their verdict, except in
// PULSE, where the board's 780 does.
TEST_F(InsulationPagesTest, HvBoardCodesByModeAndCharacteristic) {
  LoadHv();
  CurrentPageId = HVFlashUI::kPageId;
  SetEditor(u"HVLimit", 10.0f);
  platform::VirtualClock clock;
  enum CodeLook { kUnchanged, kFailLook };
  const struct {
    int mode, characteristic;
    float current;  // the characteristic's reading before the code; the limit is 10 mA
    int code;
    const char* shown;  // the result box's text after the code
    CodeLook look;
    bool stops;
    int verdict;  // the outcome the end gives (-1: no end)
  } cases[] = {
      {kHvManual, kHvApparent, 4.0f, 705, ">10", kFailLook, false, -1},
      {kHvManual, kHvReal, 4.0f, 705, "4", kUnchanged, false, -1},
      {kHvManual, kHvReal, 4.0f, 706, ">10", kFailLook, false, -1},
      {kHvManual, kHvApparent, 4.0f, 706, "4", kUnchanged, false, -1},
      {kHvRamp75, kHvApparent, 4.0f, 705, ">10", kFailLook, false, -1},
      {kHvRamp50, kHvReal, 4.0f, 706, ">10", kFailLook, false, -1},
      {kHvPulse, kHvReal, 4.0f, 706, ">10", kFailLook, false, -1},
      {kHvPulse, kHvApparent, 4.0f, 706, "4", kUnchanged, false, -1},
      {kHvBurn, kHvApparent, 4.0f, 705, ">10", kFailLook, false, -1},
      {kHvManual, kHvApparent, 4.0f, 700, "4", kUnchanged, true, 0},
      {kHvRamp75, kHvReal, 4.0f, 700, "4", kUnchanged, true, 0},
      {kHvPulse, kHvApparent, 4.0f, 700, "4", kUnchanged, false, -1},
      {kHvManual, kHvReal, 4.0f, 710, "4", kUnchanged, true, 1},
      {kHvPulse, kHvApparent, 4.0f, 710, "4", kUnchanged, false, -1},
      {kHvPulse, kHvApparent, 4.0f, 780, "4", kUnchanged, true, 1},
      {kHvManual, kHvApparent, 4.0f, 780, "4", kUnchanged, false, -1},
      {kHvManual, kHvReal, 2.0f, 706, ">10", kFailLook, false, -1},
      {kHvManual, kHvApparent, 12.0f, 706, "12", kUnchanged, false, -1},
      // The pass code does not outweigh a current above the limit.
      {kHvManual, kHvApparent, 12.0f, 710, "12", kUnchanged, true, 0},
  };
  instrument::MeasurementRun& run = instrument::Run();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", characteristic " << c.characteristic << ", code "
                                    << c.code);
    hv_->SetMode(c.mode);
    hv_->SetCharacteristic(c.characteristic);
    MessageShown = false;
    run.EndHandled = false;
    run.StopAcknowledged = false;
    run.MeasurementRunning = true;
    instrument::SetStopAllowed(true);
    hv_->OnMeasurementStarted();
    const std::string started = Look();
    hv_->OnReading(Reading(c.characteristic == kHvReal && c.mode != kHvBurn ? 701 : 700, c.current));
    ASSERT_EQ(platform::WideToUtf8(hv_->Box().TextElement()->Text()),
              platform::Format("%.0f", static_cast<double>(c.current)));
    EXPECT_EQ(Look(), started) << "the page judged the reading";
    const std::string beforeCode = Look();
    instrument::BoardMessage m;
    m.SetCode(c.code);
    hv_->OnBoardMessage(m);
    // A stop the code asked for runs on a thread of its own: to its first
    // wait (the stop frame written) it has taken the run's stop.
    clock.Advance(0);
    EXPECT_EQ(!instrument::StopAllowed(), c.stops) << (c.stops ? "no stop was asked for" : "a stop was asked for");
    EXPECT_EQ(platform::WideToUtf8(hv_->Box().TextElement()->Text()), c.shown);
    EXPECT_EQ(Look(), c.look == kFailLook ? "fail mark, FFFF0000, outcome 0" : beforeCode);
    if (c.stops) {
      // The board acknowledges the stop frame; the test ends with its verdict.
      instrument::BoardMessage acknowledged;
      acknowledged.SetCode(780);
      hv_->OnBoardMessage(acknowledged);
      clock.Advance(1000);
      EXPECT_FALSE(run.MeasurementRunning.load()) << "the stop never ended the test";
      EXPECT_EQ(hv_->Box().GetOutcome(), c.verdict);
    } else {
      EXPECT_TRUE(run.MeasurementRunning.load());
      instrument::SetStopAllowed(false);
      run.MeasurementRunning = false;
      hv_->OnMeasurementEnded();
    }
  }
}

// Ten seconds of READY take the HV outputs back to idle (69 high, 55 low)
// and leave READY itself, so a START still starts the test; READY taken
// down before then (its text collapsed) leaves the outputs as they are.
TEST_F(InsulationPagesTest, HvReadyTimesOutAfterTenSeconds) {
  LoadHv();
  CurrentPageId = HVFlashUI::kPageId;
  platform::VirtualClock clock;
  for (const bool readyShown : {true, false}) {
    SCOPED_TRACE(readyShown ? "READY shown" : "READY taken down");
    hv_->OnProbeConfirmed();
    ASSERT_EQ(platform::GetPinLevel(69), 0);
    ASSERT_EQ(platform::GetPinLevel(55), 1);
    if (!readyShown) hv_->FindElement(u"ReadyText")->SetVisibility(platform::ui::Visibility::Collapsed);
    clock.Advance(9999);
    EXPECT_EQ(platform::GetPinLevel(69), 0) << "before its ten seconds";
    EXPECT_EQ(platform::GetPinLevel(55), 1) << "before its ten seconds";
    clock.Advance(1);
    EXPECT_EQ(platform::GetPinLevel(69), readyShown ? 1 : 0);
    EXPECT_EQ(platform::GetPinLevel(55), readyShown ? 0 : 1);
    EXPECT_TRUE(hv_->ProbeConfirmed()) << "the time-out cleared READY";
    EXPECT_EQ(Visible(*hv_, u"ReadyText"), readyShown);
    EXPECT_TRUE(hv_->FindName<platform::ui::RadioButton>(u"Measurement")->IsChecked());
  }
}

// What the page hands the save, stored column by column: the shown values
// and texts, the parameters, the first and last voltage of the run, the
// timing and the verdict; after a trip the limit and ">" texts in place of
// both currents.
TEST_F(InsulationPagesTest, HvSaveStoresWhatThePageShows) {
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(temp_.path(), testing_support::IdTexts({64, 77, 163, 164})));
  SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
  Customer customer;
  ASSERT_EQ(customer.Add(u"ACME"), kNameDone);
  LoadHv();
  // The two test times differ, so the stored one shows which editor it came from.
  auto editor75 = hv_->FindName<UISetTimer>(u"HVNewTimer");
  auto editor50 = hv_->FindName<UISetTimer>(u"Dielectric50Timer");
  editor75->SetPresetValue(editor75->GetSelectedButton(), 45);
  editor50->SetPresetValue(editor50->GetSelectedButton(), 20);
  const struct {
    int mode, characteristic;
    float utest, limit;
    float first, current, second, last;  // volts; the characteristic's current; the other; volts
    int code;                             // 710 pass, 700 trip
    const char* row;                      // the stored columns, in the order of the query below
  } cases[] = {
      {kHvRamp75, kHvReal, 1500.0f, 5.0f, 1180.0f, 1.75f, 2.25f, 1498.0f, 710,
       "1.0|1498.0|2.25|1500.0|5.0|10|45|1|1|"
       "2 mA|1500 V|1498 V|2 mA|T77 75%|T164|5 mA|1498.0|1180.0|5|8.0|NULL|NULL|NULL"},
      {kHvManual, kHvApparent, 1000.0f, 10.0f, 990.0f, 12.75f, 9.25f, 996.0f, 700,
       "10.0|996.0|10.0|1000.0|10.0|0|20|0|0|"
       ">10 mA|1000 V|996 V|>10 mA|T64|T163|10 mA|996.0|990.0|0|7.0|NULL|NULL|NULL"},
  };
  int saved = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    hv_->SetMode(c.mode);
    hv_->SetCharacteristic(c.characteristic);
    SetEditor(u"HVUtest", c.utest);
    SetEditor(u"HVLimit", c.limit);
    MessageShown = false;
    instrument::Run().MeasurementRunning = true;
    hv_->OnMeasurementStarted();
    instrument::KillNoAnswerTimer();
    hv_->OnReading(Reading(702, c.first));
    hv_->OnReading(Reading(c.characteristic == kHvReal ? 701 : 700, c.current));
    hv_->OnReading(Reading(c.characteristic == kHvReal ? 700 : 701, c.second));
    hv_->OnReading(Reading(702, c.last));
    instrument::BoardMessage code;
    code.SetCode(c.code);
    hv_->OnBoardMessage(code);
    hv_->OnMeasurementEnded();
    instrument::Run().MeasurementRunning = false;
    // A read answer came (the measured start) and the test held 7 s.
    ASSERT_NO_FATAL_FAILURE(SetRunTimes(7660));
    ASSERT_TRUE(hv_->SaveResult(LoadLastSavedCustomer()));
    ++saved;
    // The save thread writes the blobs last.
    ASSERT_TRUE(testing_support::WaitFor([&] {
      return testing_support::Rows("SELECT count(*) FROM Measurement WHERE MEASUREMENT_HEX IS NOT NULL") ==
             std::vector<std::string>{std::to_string(saved)};
    })) << "the save thread never finished the record";
    EXPECT_EQ(testing_support::Rows(
                  "SELECT Result_ID || '|' || UTEST || '|' || ILEAK || '|' || UTEST_LIMIT || '|' || Limit_ID || '|' || "
                  "MODE || '|' || TIMER_VALUE || '|' || ITChar || '|' || ResultOutCome || '|' || Result_ID_TEXT || "
                  "'|' || UTEST_LIMIT_TEXT || '|' || UTEST_TEXT || '|' || ILEAK_TEXT || '|' || MODE_TEXT || '|' || "
                  "ITChar_TEXT || '|' || Limit_ID_TEXT || '|' || Vlast || '|' || V0 || '|' || RisingTime || '|' || "
                  "VHoldTime || '|' || ifnull(TIMER_VALUE_TEXT, 'NULL') || '|' || "
                  "ifnull(Measurement_ID_TEXT, 'NULL') || '|' || ifnull(TimeMeasured, 'NULL') "
                  "FROM HVFlashResults ORDER BY ID DESC LIMIT 1"),
              std::vector<std::string>{c.row});
  }
}

// The HV test took its verdict from the board's codes alone: a current above
// the trip limit followed by the pass code 710 was drawn green with the OK
// icon and stored as passed, at 12.5 mA, at 1.4 mA (shown rounded as "1")
// and over range (">110") against 1 mA, on the page and as an auto-test step.
TEST_F(InsulationPagesTest, HvCurrentAboveTheTripLimitFailsWhateverTheCode) {
  // The AUTO menu as the end of a step in a run reaches it: what the step's
  // save reads from the page at that moment.
  class StepSaveReader : public ShellPage, public AutoMenuSteps {
   public:
    explicit StepSaveReader(HVFlashUI& page) : page_(page) {}
    void SaveStepResult() override {
      ++saves;
      outcome = page_.Box().GetOutcome();
      resultText = platform::WideToUtf8(page_.Box().GetResultText());
    }
    int saves = 0, outcome = -1;
    std::string resultText;

   private:
    HVFlashUI& page_;
  };
  SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
  Customer customer;
  ASSERT_EQ(customer.Add(u"ACME"), kNameDone);
  LoadHv();
  CurrentPageId = HVFlashUI::kPageId;
  SetEditor(u"HVLimit", 1.0f);
  auto menu = std::make_shared<StepSaveReader>(*hv_);
  SetPage(kAutoMenuPage, menu);
  auto icon = hv_->FindName<UserControl>(u"statusicon");
  ASSERT_TRUE(icon);
  const std::string kPassLook = "good mark, FF00FF00, outcome 1", kFailLook = "fail mark, FFFF0000, outcome 0";
  const struct {
    int characteristic;
    float current;  // mA, the characteristic's reading; the limit is 1 mA
    int code;
    const char* shown;  // the result box's text and unit, as the save stores it
    bool pass;
    int overLimit = 0;  // the board's over-limit report (705, 706) before the end code, if any
  } cases[] = {
      {kHvApparent, 12.5f, 710, "13 mA", false}, {kHvApparent, 1.4f, 710, "1 mA", false},
      {kHvApparent, 115.0f, 710, ">110 mA", false}, {kHvReal, 12.5f, 710, "13 mA", false},
      {kHvApparent, 1.0f, 710, "1 mA", true},    {kHvApparent, 0.6f, 710, "1 mA", true},
      {kHvReal, 0.4f, 710, "0 mA", true},        {kHvApparent, 0.4f, 700, ">1 mA", false},
      // The board's report of a current over the trip limit stands: the pass
      // code after it left ">1" beside a green tick.
      {kHvApparent, 0.6f, 710, ">1 mA", false, 705}, {kHvReal, 0.4f, 710, ">1 mA", false, 706},
      // A report for the other characteristic changes nothing.
      {kHvReal, 0.4f, 710, "0 mA", true, 705},
  };
  instrument::MeasurementRun& run = instrument::Run();
  int saved = 0;
  for (const bool autoRun : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << (autoRun ? "auto-test step, " : "stand-alone, ") << c.current
                                      << " mA, characteristic " << c.characteristic << ", code " << c.code);
      AutoRunMode = autoRun;
      menu->saves = 0;
      hv_->SetMode(kHvManual);
      hv_->SetCharacteristic(c.characteristic);
      const std::string log = temp_.Read("dev/debug.log");
      const std::size_t good = testing_support::Count(log, "BeepGoodResult_"),
                        bad = testing_support::Count(log, "BeepBadResult_");
      {
        platform::VirtualClock clock;
        MessageShown = false;
        run.EndHandled = false;
        run.StopAcknowledged = false;
        run.MeasurementRunning = true;
        instrument::SetStopAllowed(true);
        hv_->OnMeasurementStarted();
        instrument::KillNoAnswerTimer();
        hv_->OnReading(Reading(c.characteristic == kHvReal ? 701 : 700, c.current));
        if (c.overLimit != 0) {
          instrument::BoardMessage report;
          report.SetCode(c.overLimit);
          hv_->OnBoardMessage(report);
        }
        instrument::BoardMessage code;
        code.SetCode(c.code);
        hv_->OnBoardMessage(code);
        clock.Advance(0);
        instrument::BoardMessage acknowledged;
        acknowledged.SetCode(780);
        hv_->OnBoardMessage(acknowledged);
        clock.Advance(1000);
        ASSERT_FALSE(run.MeasurementRunning.load()) << "the stop never ended the test";
      }
      EXPECT_EQ(Look(), c.pass ? kPassLook : kFailLook);
      if (autoRun) {
        ASSERT_EQ(menu->saves, 1) << "the end of the step did not save it once";
        EXPECT_EQ(menu->outcome, c.pass ? 1 : 0);
        EXPECT_EQ(menu->resultText, c.code == 700 ? std::string("0 mA") : std::string(c.shown))
            << "the box's text as the step's save reads it (a trip's \">\" text is the save's own)";
        continue;
      }
      EXPECT_EQ(Visible(*icon, u"OK"), c.pass);
      EXPECT_EQ(Visible(*icon, u"NOTOK"), !c.pass);
      const std::string after = temp_.Read("dev/debug.log");
      EXPECT_EQ(testing_support::Count(after, "BeepGoodResult_") - good, c.pass ? 1u : 0u) << "the good-result sound";
      EXPECT_EQ(testing_support::Count(after, "BeepBadResult_") - bad, c.pass ? 0u : 1u) << "the bad-result sound";
      ASSERT_TRUE(hv_->SaveResult(LoadLastSavedCustomer()));
      ++saved;
      ASSERT_TRUE(testing_support::WaitFor([&] {
        return testing_support::Rows("SELECT count(*) FROM Measurement WHERE MEASUREMENT_HEX IS NOT NULL") ==
               std::vector<std::string>{std::to_string(saved)};
      })) << "the save thread never finished the record";
      // The stored value stays the board code's (1 after 710, the limit
      // after a trip).
      EXPECT_EQ(testing_support::Rows("SELECT r.Result_ID_TEXT || '|' || r.Result_ID || '|' || r.Limit_ID_TEXT || '|' || "
                                      "r.ResultOutCome || '|' || m.MEAS_PASSED FROM HVFlashResults r, Measurement m "
                                      "ORDER BY r.ID DESC, m.Measurement_ID DESC LIMIT 1"),
                std::vector<std::string>{std::string(c.shown) + "|1.0|1 mA|" + (c.pass ? "1|1" : "0|0")});
    }
  }
  AutoRunMode = false;
}

// A run that ended by its time-out left the run's time-out flag set, and the
// HV start, which does not pass through the common start, kept it: the next
// ramp run, released before its rise was over, was stored with one second
// more than it lasted.
TEST_F(InsulationPagesTest, HvStartClearsTheTimeOutOfTheRunBefore) {
  SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
  Customer customer;
  ASSERT_EQ(customer.Add(u"ACME"), kNameDone);
  LoadHv();
  hv_->SetMode(kHvRamp75);
  instrument::Run().RunTimedOut = true;  // as the time-out of the run before left it
  ASSERT_TRUE(hv_->StartRun());
  instrument::KillNoAnswerTimer();
  hv_->OnReading(Reading(702, 510.0f));
  hv_->OnReading(Reading(700, 0.8f));
  hv_->OnReading(Reading(701, 0.5f));
  ASSERT_TRUE(hv_->HasResultToSave());
  // Released two seconds after the start was taken.
  ASSERT_NO_FATAL_FAILURE(SetRunTimes(2660));
  ASSERT_TRUE(hv_->SaveResult(LoadLastSavedCustomer()));
  // The row is inserted before its columns are written: wait for the times.
  ASSERT_TRUE(testing_support::WaitFor([&] {
    return testing_support::Rows("SELECT count(*) FROM HVFlashResults WHERE RisingTime IS NOT NULL AND "
                                 "VHoldTime IS NOT NULL") == std::vector<std::string>{"1"};
  })) << "the save thread never stored the row's times";
  EXPECT_EQ(testing_support::Rows("SELECT RisingTime || '|' || VHoldTime FROM HVFlashResults"),
            std::vector<std::string>{"5|2.0"});
}

// A run the board never answered has no measured start: its stored length
// runs from the page's own start of the run to the run's stop.
TEST_F(InsulationPagesTest, HvRunWithoutAMeasuredStartCountsFromThePagesStart) {
  SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
  Customer customer;
  ASSERT_EQ(customer.Add(u"ACME"), kNameDone);
  LoadHv();
  hv_->SetMode(kHvManual);
  {
    // The save thread waits in real time: the clock is virtual for the run only.
    platform::VirtualClock clock;
    instrument::Run().MeasurementRunning = true;
    hv_->OnMeasurementStarted();
    instrument::KillNoAnswerTimer();
    hv_->OnReading(Reading(702, 990.0f));
    hv_->OnReading(Reading(700, 1.5f));
    clock.Advance(9400);
    instrument::SetStopTime();
    instrument::Run().MeasurementRunning = false;
  }
  ASSERT_FALSE(instrument::Run().StartTimeValid) << "the run took a measured start";
  ASSERT_TRUE(hv_->SaveResult(LoadLastSavedCustomer()));
  ASSERT_TRUE(testing_support::WaitFor([&] {
    return testing_support::Rows("SELECT count(*) FROM HVFlashResults WHERE RisingTime IS NOT NULL AND "
                                 "VHoldTime IS NOT NULL") == std::vector<std::string>{"1"};
  })) << "the save thread never stored the row's times";
  EXPECT_EQ(testing_support::Rows("SELECT RisingTime || '|' || VHoldTime FROM HVFlashResults"),
            std::vector<std::string>{"0|9.0"});
}

// A safety input that can fail (the check in place of the one that always
// passes). The HV safety poll handed its code 798 to the page's reading
// handler, which drops it, and START in READY answered a failed check with
// the safety contact's text 316: each now shows its own text, 206 during a
// test and 205 at its start, and the start sends nothing.
std::atomic<bool> SafetyInputGood{true};
bool SafetyInputCheck() { return SafetyInputGood.load(); }

TEST_F(InsulationPagesTest, HvSafetyInputFaultsShowTheirOwnTexts) {
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(temp_.path(), testing_support::IdTexts({205, 206, 316})));
  LoadHv();
  CurrentPageId = kHvPage;
  SetCurrentPage(kHvPage);
  SafetyInputGood = false;
  HardKeys::SetSafetyInputCheck(&SafetyInputCheck);
  auto warning = [] {
    Ref<WarningMessage> w = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage));
    return w && w->IsVisible() ? platform::WideToUtf8(w->MessageText()->Text()) : std::string("<hidden>");
  };
  auto hideWarning = [] {
    if (Ref<WarningMessage> w = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage))) {
      w->SetVisibility(platform::ui::Visibility::Collapsed);
    }
    MessageShown = false;
  };

  // START in READY (the virtual clock holds READY's time-out).
  platform::VirtualClock clock;
  HvUnlocked = true;
  hv_->OnProbeConfirmed();
  StartKeyPressed();
  EXPECT_EQ(warning(), "T205");
  EXPECT_FALSE(instrument::Run().MeasurementRunning.load()) << "a failed safety check started the test";
  EXPECT_TRUE(MessageShown.load());
  hideWarning();

  // The poll during a test; it leaves the test alone while the page is to
  // swallow the START release, which the release itself ends.
  instrument::Run().MeasurementRunning = true;
  hv_->SwallowNextStartRelease();
  OnHvSafetyTimer();
  EXPECT_EQ(warning(), "<hidden>") << "the poll acted while the START release was the page's to swallow";
  StartKeyReleased();
  OnHvSafetyTimer();
  EXPECT_EQ(warning(), "T206");
  EXPECT_TRUE(MessageShown.load());
  HardKeys::SetSafetyInputCheck(nullptr);
  SafetyInputGood = true;
}

// Run control follows its synthetic 701 (no answer, stop not confirmed)
// with one more end call; the alarm the 701 put up stays: the looped HV
// warning sound, the keys ignored, the tabs disabled.
TEST_F(InsulationPagesTest, HvAlarmOutlastsTheEndThatFollowsASynthetic701) {
  LoadHv();
  instrument::BoardMessage alarm;
  alarm.SetCode(701);
  hv_->OnBoardMessage(alarm);
  ASSERT_TRUE(HvWarningPlaying.load());
  hv_->OnMeasurementEnded();
  EXPECT_TRUE(HvWarningPlaying.load()) << "the end stopped the alarm's sound";
  EXPECT_TRUE(KeysIgnored.load());
  EXPECT_FALSE(hv_->FindName<platform::ui::RadioButton>(u"Mode")->IsEnabled()) << "the end enabled the tabs";
}

// START while the HV test is locked opens the password pad, and EXIT then
// closes the pad only.
TEST_F(InsulationPagesTest, HvStartAsksForThePasswordWhileLockedAndExitClosesThePadOnly) {
  LoadHv();
  CurrentPageId = kHvPage;
  SetCurrentPage(kHvPage);
  HvUnlocked = false;
  StartKeyPressed();
  EXPECT_TRUE(hv_->PasswordPadShown());
  StartKeyPressed();
  EXPECT_TRUE(hv_->PasswordPadShown()) << "a second START closed the pad";
  ExitKeyPressed();
  EXPECT_FALSE(hv_->PasswordPadShown());
  EXPECT_EQ(CurrentPageId.load(), kHvPage) << "EXIT left the page although only the pad was to close";
}

// The first START offers the probe choice and its release is swallowed; a
// release with a message up swallows the next one and takes READY back.
TEST_F(InsulationPagesTest, HvStartOffersTheProbeChoiceAndItsReleaseIsSwallowed) {
  platform::VirtualClock clock;
  LoadHv();
  CurrentPageId = kHvPage;
  SetCurrentPage(kHvPage);
  HvUnlocked = true;
  StartKeyPressed();
  EXPECT_TRUE(Visible(*hv_, u"correctProbes"));
  EXPECT_TRUE(MessageShown.load());
  EXPECT_FALSE(instrument::Run().MeasurementRunning.load());
  EXPECT_FALSE(hv_->HoldsKeys()) << "only the second START input holds the keys";
  EXPECT_TRUE(hv_->SwallowsStartRelease());
  StartKeyReleased();
  EXPECT_FALSE(hv_->SwallowsStartRelease());

  hv_->OnProbeConfirmed();
  EXPECT_TRUE(hv_->ProbeConfirmed());
  EXPECT_FALSE(MessageShown.load());
  MessageShown = true;
  instrument::Run().MeasurementRunning = true;
  StartKeyReleased();
  EXPECT_TRUE(hv_->SwallowsStartRelease());
  EXPECT_FALSE(hv_->ProbeConfirmed());
  EXPECT_FALSE(instrument::Run().MeasurementRunning.load());
}

// With SAFETY on and the safety contact open, START in READY refused a test
// at the 1000 V preset too; it refuses the tests above 1000 V only.
TEST_F(InsulationPagesTest, HvStartRefusesAnOpenSafetyContactAboveThousandVoltsOnly) {
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(temp_.path(), testing_support::IdTexts({316})));
  platform::VirtualClock clock;
  LoadHv();
  CurrentPageId = kHvPage;
  SetCurrentPage(kHvPage);
  HvUnlocked = true;
  testing_support::PlaceSettingPage(kSelectProbeModePage, 48, [] { return 1; });
  platform::SetPinLevel(q57_pin::kSafetyInput, 1);  // open
  for (auto [volts, refused] : {std::pair{999.0f, false}, {1000.0f, false}, {1001.0f, true}}) {
    SCOPED_TRACE(testing::Message() << volts << " V");
    SetEditor(u"HVUtest", volts);
    HideShownWarning();
    hv_->OnProbeConfirmed();
    StartKeyPressed();
    EXPECT_EQ(WarningShown(), refused ? "T316" : "<hidden>");
    EXPECT_EQ(instrument::Run().MeasurementRunning.load(), !refused);
    // The test that started ends here: the board never answers it.
    instrument::KillNoAnswerTimer();
    instrument::ResetRunControl();
  }
  platform::SetPinLevel(q57_pin::kSafetyInput, 0);
  SetPage(kSelectProbeModePage, nullptr);
}

// START from the second START input gives the HV warning sound and holds
// every key until the probe answer.
TEST_F(InsulationPagesTest, HvSecondStartHoldsTheKeysUntilTheProbeAnswer) {
  platform::VirtualClock clock;
  LoadHv();
  CurrentPageId = kHvPage;
  SetCurrentPage(kHvPage);
  HvUnlocked = true;
  SecondStartFlag = true;
  StartKeyPressed();
  EXPECT_TRUE(hv_->HoldsKeys());
  EXPECT_FALSE(SecondStartFlag.load());
  EXPECT_TRUE(HvWarningPlaying.load());
  MessageShown = false;
  ExitKeyPressed();
  EXPECT_TRUE(Visible(*hv_, u"correctProbes")) << "EXIT acted while the keys were held";
  hv_->OnProbeRejected();
  EXPECT_FALSE(hv_->HoldsKeys());
  EXPECT_FALSE(HvWarningPlaying.load());
}

// A BURN result is never saved, neither by SAVE nor by the save page; SAVE
// without a result is left to the shell's own refusal.
TEST_F(InsulationPagesTest, HvRefusesToSaveABurnResult) {
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(temp_.path(), testing_support::IdTexts({312})));
  LoadHv();
  struct Case {
    int mode;
    bool hasResult;
    bool keyRefuses;
    bool storeRefuses;
  };
  const Case cases[] = {{kHvBurn, true, true, true},
                        {kHvBurn, false, false, true},
                        {kHvManual, true, false, false},
                        {kHvRamp75, true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.hasResult ? " with a result" : ""));
    hv_->SetMode(c.mode);
    EXPECT_EQ(hv_->RefusesSaveKey(c.hasResult), c.keyRefuses);
    EXPECT_EQ(WarningShown(), c.keyRefuses ? "T312" : "<hidden>");
    HideShownWarning();
    EXPECT_EQ(hv_->RefusesStoredSave(), c.storeRefuses);
    EXPECT_EQ(WarningShown(), c.storeRefuses ? "T312" : "<hidden>");
    HideShownWarning();
  }
}

// Leaving for the save page or MENU takes READY down.
TEST_F(InsulationPagesTest, HvLeavingForSaveOrMenuTakesReadyDown) {
  platform::VirtualClock clock;
  LoadHv();
  for (const bool toSave : {true, false}) {
    SCOPED_TRACE(toSave ? "save" : "menu");
    hv_->OnProbeConfirmed();
    hv_->SwallowNextStartRelease();
    instrument::Run().SkipNextTimeout = true;
    if (toSave) {
      hv_->OnLeavingForSave(true);
    } else {
      hv_->OnLeavingForMenu();
    }
    EXPECT_FALSE(hv_->ProbeConfirmed());
    EXPECT_FALSE(hv_->SwallowsStartRelease());
    EXPECT_EQ(Visible(*hv_, u"ReadyText"), !toSave);
    EXPECT_EQ(instrument::Run().SkipNextTimeout.load(), !toSave);
  }
}

TEST_F(InsulationPagesTest, HvKeypadAgainstTheRegistryCode) {
  platform::RegistryKey key;
  ASSERT_EQ(key.Create(kAccessCodeKey), 0u);
  ASSERT_EQ(key.SetDword(kAccessCodeValue, 1234), 0u);
  LoadHv();
  hv_->OpenPasswordPad();
  EXPECT_TRUE(hv_->PasswordPadShown());
  for (const char16_t* d = u"9999"; *d; ++d) Click(*hv_, std::u16string(u"Key") + *d);
  EXPECT_EQ(TextOf(*hv_, u"OstanekTexta"), "\u2022\u2022\u2022\u2022");
  Click(*hv_, u"EnterButton");
  EXPECT_FALSE(hv_->PasswordPadShown()) << "a wrong code hides the pad";
  EXPECT_FALSE(HvUnlocked.load());
  hv_->OnPasswordEnter();
  EXPECT_FALSE(HvUnlocked.load()) << "a bare Enter after a wrong code compares \"****\"";

  hv_->OpenPasswordPad();
  for (const char16_t* d = u"1234"; *d; ++d) Click(*hv_, std::u16string(u"Key") + *d);
  Click(*hv_, u"EnterButton");
  EXPECT_TRUE(HvUnlocked.load());
  EXPECT_FALSE(hv_->PasswordPadShown());
}

TEST_F(InsulationPagesTest, HvWithoutAConfiguredCodeNothingUnlocks) {
  LoadHv();
  hv_->OpenPasswordPad();
  for (const char16_t* d = u"1234"; *d; ++d) hv_->OnPasswordDigit(*d);
  hv_->OnPasswordEnter();
  EXPECT_FALSE(HvUnlocked.load());
  EXPECT_FALSE(hv_->PasswordPadShown());
}

TEST_F(InsulationPagesTest, HvTimerPolicyClosesTheOtherEditorByMode) {
  LoadHv();
  auto t75 = hv_->FindName<SetTimerButton>(u"TimerButtonButton");
  auto t50 = hv_->FindName<SetTimerButton>(u"Ramp50Button");
  HvTimerPolicy policy(*hv_, t75, t50);
  hv_->SetMode(10);
  EXPECT_EQ(policy.EditorToClose(), t50);
  hv_->SetMode(17);
  EXPECT_EQ(policy.EditorToClose(), t75);
  hv_->SetMode(0);
  EXPECT_EQ(policy.EditorToClose(), nullptr);
}

// A held step key repeats every 100 ms while page 4 is shown, and the
// control's own speed-up holds on any other page.
TEST_F(InsulationPagesTest, HvLimitPolicyRepeatsEvery100MsOnPage4Only) {
  const std::shared_ptr<SetLimitPolicy> policy = HvLimits();
  CurrentPageId = HVFlashUI::kPageId;
  EXPECT_EQ(policy->FixedRepeatIntervalMs(4), 100);
  EXPECT_EQ(policy->FixedRepeatIntervalMs(781125), 100);
  CurrentPageId = kRisoPage;
  EXPECT_EQ(policy->FixedRepeatIntervalMs(4), 0);
  EXPECT_TRUE(policy->WritesValueButton(4)) << "the rule changes nothing else";
  EXPECT_FALSE(policy->FiftyBoundary());
}

TEST_F(InsulationPagesTest, HvRowsOfTheShell) {
  LoadHv();
  ShellPage& page = *hv_;  // as the shell holds it
  hv_->OpenPasswordPad();
  EXPECT_TRUE(hv_->PasswordPadShown());
  page.OnPageLeft();
  EXPECT_FALSE(Visible(*hv_, u"EnterPasswordGrid")) << "leaving the page collapses the pad";
  hv_->OfferProbeChoice();
  EXPECT_TRUE(Visible(*hv_, u"correctProbes"));
  EXPECT_FALSE(hv_->FindElement(u"Mode")->IsEnabled()) << "the tabs are locked while the probe question is up";
  hv_->FindElement(u"ReadyText")->SetVisibility(platform::ui::Visibility::Visible);
  page.ResetResultDisplay();
  EXPECT_FALSE(Visible(*hv_, u"ReadyText"));
  EXPECT_FALSE(Visible(*hv_, u"statusicon"));
  hv_->SetMode(9);
  EXPECT_EQ(page.MeasuringMode(), 9);
}

}  // namespace
}  // namespace insulation

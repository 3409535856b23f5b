// The two RPE pages loaded from their real layouts on a real database: the
// limit controls, the settings the pages write, the reload on showing, the
// EXIT walk, the deferred timed stop and the lead-compensation arithmetic.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "shell/key_actions.h"
#include "shell/page_texts.h"
#include "shell/pages.h"
#include "app/registration.h"
#include "shell/shell_state.h"
#include "shell/warning_message.h"
#include "controls/page_helpers.h"
#include "instrument/run_control.h"
#include "measure/continuity/rpe_limits.h"
#include "measure/continuity/rpe_pages.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/program_state.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/support/measure_page_support.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"

namespace continuity {
namespace {

using platform::ui::Ref;
using platform::ui::UserControl;

// The mode flags, the compensation, the run state and MessageShown are globals that outlive a
// test, so the fixture puts them back around each one. Pages are loaded by the tests themselves,
// because many must write settings first.
class RpePagesTest : public testing_support::TempRootTest {
 protected:
  // The flags and the compensation are reset before the program starts, so that nothing left by an
  // earlier test is in force while pages load.
  void SetUp() override {
    AutoEditMode = false;
    AutoRunMode = false;
    Compensation().Reset();
    // A fatal failure inside a helper returns only from that helper. The wrapper makes SetUp stop
    // as well, instead of going on with a half-started program.
    ASSERT_NO_FATAL_FAILURE(testing_support::StartPageProgram(temp_, {}, &app_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMessageOverlays());
  }

  // The run state is reset first and the pages are released before the program that hosts them is
  // stopped. The flags are cleared last, when no page is left to react to them.
  void TearDown() override {
    instrument::ResetRunControl();
    sqlErrors_.Verify();
    four_.reset();
    two_.reset();
    testing_support::StopPageProgram(&app_);
    AutoEditMode = false;
    AutoRunMode = false;
    MessageShown = false;
    Compensation().Reset();
  }

  // A test fails on an SQL error it did not announce here.
  testing_support::SqlErrorWatch sqlErrors_;

  void LoadFourWire() {
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"Rpe4WireUI", kRpe4WirePage, &four_));
  }
  // A test can call two_.reset() and then load again to get a fresh page that takes up settings
  // changed in between.
  void LoadTwoWire() {
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"Rpe2WireUI", kRpe2WirePage, &two_));
  }

  // A user's click: a radio button is checked first.
  static void Click(const Ref<platform::ui::ButtonBase>& button) { testing_support::Click(button); }
  template <class Page>
  static void Click(Page& page, std::u16string_view name) {
    // The template keyword is needed because page has a dependent type; without it the < after
    // FindName would parse as a comparison.
    Click(page.template FindName<platform::ui::ButtonBase>(name));
  }
  template <class Page>
  static bool Visible(Page& page, std::u16string_view name) {
    // A name the page does not have reads as not visible, the same as a hidden element.
    auto e = page.FindElement(name);
    return e && e->IsVisible();
  }

  // Settings are addressed by number. For the 4-wire page 6 is the mode, 8 the standard limit, 52
  // the material, 55 the fuse type and 56 the limit type. For the 2-wire page 3 is the range and
  // 59 the limit type, with compensation flag and value in 2 and 5 at 25 A and in 50 and 51 at 200
  // mA.
  static int Stored(int id) { return GetIntSetting(id)->GetValue(); }
  static float StoredFloat(int id) { return GetFloatSetting(id)->GetFloatValue(); }
  // This writes to the store behind the page's back. The tests call it before loading a page, or
  // set the reload flag afterwards, so that the page takes the value up.
  static void Store(int id, int value) { UpdateIntSetting(Setting(id, value)); }

  // The values a list control offers: steps from its first value until the
  // list wraps round to it.
  static int ListLength(SetLimit& c) {
    const float first = c.GetFirstListValue();
    c.SetValue(first);
    int n = 0;
    // The first value is counted before the first step, so a list of three counts 1, 2, 3 and ends
    // when the third step lands on the first value again. The bound of 200 ends the loop for a
    // list that never comes round.
    do {
      ++n;
      c.StepUp();
    } while (c.GetValue() != first && n < 200);
    return n;
  }

  Ref<platform::ui::Application> app_;
  Ref<Rpe4WireUI> four_;
  Ref<Rpe2WireUI> two_;
};

// No setting is written before the load, so these are the values a new database gives the page:
// manual mode, standard limit and the high current range.
TEST_F(RpePagesTest, FourWireLoadsWithTheFactorySettings) {
  LoadFourWire();
  EXPECT_EQ(four_->GetMeasureMode(), 0);
  EXPECT_EQ(four_->GetLimitType(), kStandardLimit);
  EXPECT_EQ(four_->IsHighCurrentRange(), 1);
  EXPECT_TRUE(four_->TimerButton()->IsEnabled());
  EXPECT_FLOAT_EQ(four_->LimitControl()->GetValue(), 0.3f) << "the first standard preset";
  EXPECT_FALSE(four_->TabsReenable.load()) << "the tabs are re-enabled only once the page was shown";
  EXPECT_EQ(Stored(7), 30);
}

// The two pages use different menu numbers and different lists for the same fuse type, so neither
// page's table can stand in for the other's.
TEST_F(RpePagesTest, LimitControlsTakeTheirMenusAndListsOnce) {
  LoadFourWire();
  LoadTwoWire();
  struct Case {
    RpePage* page;
    const char16_t* control;
    int menuId;
  };
  const Case cases[] = {
      {four_.get(), u"RPE4WireLimit", 2},         {four_.get(), u"Rpe4WireLenghtLimit", 441010},
      {four_.get(), u"Rpe4WireAreaLimit", 441011}, {four_.get(), u"Rpe4WireZLineLimit", 441012},
      {four_.get(), u"Rpe4WireNominalCurrentgM", 441018}, {four_.get(), u"Rpe4WireNominalCurrentgG", 441019},
      {two_.get(), u"RPE2Wire25ALimit", 1},       {two_.get(), u"RPE2Wire200mALimit", 331032},
      {two_.get(), u"Rpe2WireLenghtLimit", 331021}, {two_.get(), u"Rpe2WireZLineLimit", 331023},
      {two_.get(), u"Rpe2WireNominalCurrentB", 331025}, {two_.get(), u"Rpe2WireNominalCurrentaM", 331031},
  };
  for (const Case& c : cases) {
    auto control = c.page->FindName<SetLimit>(c.control);
    // The assertion ends the test before the reference is used, and the name in the message tells
    // which control was not found.
    ASSERT_TRUE(control) << platform::WideToUtf8(c.control);
    EXPECT_EQ(control->MenuId(), c.menuId) << platform::WideToUtf8(c.control);
  }
  // A reload sets the nominal-current controls up again; their lists stay.
  four_->InitLimitControls();
  four_->InitLimitControls();
  two_->InitLimitControls();
  // Counts are held per page: gG offers 26 currents on the 4-wire page but 25 on the 2-wire page,
  // and aM 23 against 20.
  EXPECT_EQ(ListLength(*four_->NominalControl(kFusegG)), 26);
  EXPECT_EQ(ListLength(*two_->NominalControl(kFusegG)), 25);
  EXPECT_EQ(ListLength(*four_->NominalControl(kFusegM)), 24);
  EXPECT_EQ(ListLength(*four_->NominalControl(kFuseaM)), 23);
  EXPECT_EQ(ListLength(*two_->NominalControl(kFuseaM)), 20);
  EXPECT_EQ(ListLength(*four_->AreaControl()), 20);
  EXPECT_FLOAT_EQ(two_->NominalControl(kFuseaM)->GetFirstListValue(), 6.0f);
}

// Forward, the steps run from the limit page through Z line, fuse type and nominal current to the
// cross-section. OnExitKey returns true while it has a step to go back to, and false when the page
// itself may be left.
TEST_F(RpePagesTest, FourWireSetZPathWritesItsSettingsAndExitWalksBack) {
  LoadFourWire();
  Click(*four_, u"RPELimit");
  Click(*four_, u"EN60204SETZ");
  // Unlike the measuring mode, the limit type is stored at the click, without waiting for the tab
  // to be left.
  EXPECT_EQ(Stored(56), kSetZ);
  EXPECT_FALSE(four_->TimerButton()->IsEnabled());
  EXPECT_TRUE(Visible(*four_, u"ZLinePage"));
  Click(*four_, u"ZLineNext");
  EXPECT_TRUE(Visible(*four_, u"TYPEPage"));
  // Choosing a fuse type both stores it and moves on to the nominal-current step, so this step
  // needs no Next button.
  Click(*four_, u"Rpe4WireTypegG");
  EXPECT_EQ(Stored(55), kFusegG);
  EXPECT_TRUE(Visible(*four_, u"Rpe4WireNominalCurrentgG"));
  EXPECT_FALSE(Visible(*four_, u"Rpe4WireNominalCurrentB")) << "one nominal-current control at a time";
  Click(*four_, u"NominalCurrentNext");
  EXPECT_TRUE(Visible(*four_, u"AreaPage"));

  // EXIT on the SET Z cross-section page goes back to the nominal current,
  // then to the fuse types, then to the Z line.
  EXPECT_TRUE(four_->OnExitKey());
  EXPECT_TRUE(Visible(*four_, u"NominalPage"));
  EXPECT_TRUE(four_->OnExitKey());
  EXPECT_TRUE(Visible(*four_, u"TYPEPage"));
  EXPECT_TRUE(four_->OnExitKey());
  EXPECT_TRUE(Visible(*four_, u"ZLinePage"));
  EXPECT_TRUE(four_->OnExitKey());
  EXPECT_TRUE(Visible(*four_, u"LimitPage"));
  EXPECT_TRUE(Visible(*four_, u"RPELimit"));

  Click(*four_, u"RPEMeasurement");
  // Returning to the measuring view with SET Z chosen must leave the limit caption in the
  // parameter line; only its prefix is checked, as the values depend on the controls.
  EXPECT_NE(four_->FindName<platform::ui::TextBlock>(u"RpeParams")->Text().find(u"LIMIT = "), std::u16string::npos);
  EXPECT_FALSE(four_->OnExitKey()) << "EXIT on the measuring view leaves the page";
}

// Through the SET Z steps the LIMIT tab took each step's name but kept the
// limit value under it ("TYPE" over "0.001 Ω"): under a step's name it shows
// no value, the step's page shows what is chosen.
TEST_F(RpePagesTest, FourWireSetZStepsShowNoLimitValueUnderTheStepsName) {
  // The tab is checked on each step going forward and once after EXIT, since both directions set
  // its text.
  LoadFourWire();
  const Ref<platform::ui::RadioButton> tab = four_->FindName<platform::ui::RadioButton>(u"RPELimit");
  ASSERT_TRUE(tab);
  Click(*four_, u"RPELimit");
  Click(*four_, u"EN60204SETZ");
  Click(*four_, u"ZLineNext");
  ASSERT_TRUE(Visible(*four_, u"TYPEPage"));
  EXPECT_TRUE(Visible(*four_, u"RPELimit"));
  EXPECT_EQ(platform::WideToUtf8(tab->Content()), "") << "fuse-type step";
  Click(*four_, u"Rpe4WireTypegM");
  ASSERT_TRUE(Visible(*four_, u"NominalPage"));
  EXPECT_EQ(platform::WideToUtf8(tab->Content()), "") << "nominal-current step";
  Click(*four_, u"NominalCurrentNext");
  ASSERT_TRUE(Visible(*four_, u"AreaPage"));
  EXPECT_EQ(platform::WideToUtf8(tab->Content()), "") << "cross-section step";
  EXPECT_TRUE(four_->OnExitKey());
  EXPECT_EQ(platform::WideToUtf8(tab->Content()), "") << "back on the nominal-current step";
}

// The fuse-type buttons mixed "FUSE gM" with the bare letters of the others.
TEST_F(RpePagesTest, FuseTypeButtonsNameTheirTypesAlike) {
  // The fuse types' language texts, as the demo table has them.
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(root_, {{124, "gG"}, {125, "aM"}}));
  LoadFourWire();
  // The texts are applied after the load, so the checks see the captions the language step leaves
  // and not just those of the layout.
  ApplyPageTexts(kRpe4WirePage, *four_);
  for (const char16_t* name : {u"Rpe4WireTypegG", u"Rpe4WireTypegM", u"Rpe4WireTypeaM"}) {
    const auto button = four_->FindName<platform::ui::RadioButton>(name);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->Content().find(u"FUSE"), std::u16string::npos) << platform::WideToUtf8(name);
  }
  const auto gM = four_->FindName<platform::ui::RadioButton>(u"Rpe4WireTypegM");
  EXPECT_EQ(platform::WideToUtf8(gM->Content()), "gM");
}

// SET L runs from length through cross-section to conductor. The cross-section page is shared with
// SET Z, but here EXIT leads back to the length, where SET Z goes back to the nominal current.
TEST_F(RpePagesTest, FourWireSetLPathAndMaterial) {
  LoadFourWire();
  Click(*four_, u"RPELimit");
  Click(*four_, u"EN60204SETL");
  EXPECT_EQ(Stored(56), kSetL);
  Click(*four_, u"LengthNext");
  EXPECT_TRUE(four_->OnExitKey()) << "EXIT on the SET L cross-section page";
  EXPECT_TRUE(Visible(*four_, u"LenghtPage"));
  Click(*four_, u"LengthNext");
  Click(*four_, u"AreaNext");
  EXPECT_TRUE(Visible(*four_, u"ConductorPage"));
  // Choosing the material is the last step: it stores the choice, switches to the measuring tab
  // and puts the computed limit into the limit control.
  Click(*four_, u"Rpe4WireAiConductor");
  EXPECT_EQ(Stored(52), kAluminium);
  EXPECT_TRUE(four_->MeasurementTab()->IsChecked());
  // The computed limit is in the limit control.
  EXPECT_EQ(four_->LimitControl()->GetValue(), four_->ComputeConductorLimit());
}

// Changes made on a tab stay in the page until another tab is chosen. The check between the two
// clicks would fail if the mode were written at once.
TEST_F(RpePagesTest, FourWireModeAndLimitAreStoredWhenTheirTabsAreLeft) {
  LoadFourWire();
  Click(*four_, u"RPEMode");
  four_->SetMeasureMode(1);
  EXPECT_EQ(Stored(6), 0) << "the mode is stored when its tab is left";
  Click(*four_, u"RPEMeasurement");
  EXPECT_EQ(Stored(6), 1);
  EXPECT_EQ(Stored(7), 30);

  Click(*four_, u"RPELimit");
  // The new limit is set on the control directly, so the stored 2.5 can come only from leaving the
  // LIMIT tab.
  four_->LimitControl()->SetValue(2.5f);
  Click(*four_, u"RPEMeasurement");
  EXPECT_FLOAT_EQ(StoredFloat(8), 2.5f);
}

// The same clicks store their values in the tests above. While an auto test is edited they change
// only the page, so the user's own manual settings survive the editing.
TEST_F(RpePagesTest, AutoTestEditingChangesThePageButNotTheStore) {
  LoadFourWire();
  // The mode is switched on after the load, so the page starts from the normal stored settings.
  AutoEditMode = true;
  Click(*four_, u"RPEMode");
  four_->SetMeasureMode(1);
  Click(*four_, u"RPEMeasurement");
  Click(*four_, u"RPELimit");
  Click(*four_, u"EN60204SETZ");
  EXPECT_EQ(four_->GetLimitType(), kSetZ);
  EXPECT_EQ(Stored(6), 0);
  EXPECT_EQ(Stored(56), kStandardLimit);
}

// The page holds mode 1 while the store holds 0, so only a real reread gives 0. The flag works
// once: showing the page clears it. Showing also sets TabsReenable, which is false after a mere
// load.
TEST_F(RpePagesTest, AReloadFlagRereadsTheStoredSettingsOnShowing) {
  LoadFourWire();
  four_->SetMeasureMode(1);  // an auto-test step left the page timed
  Store(6, 0);
  PageReloadFlags[kRpe4WirePage] = 1;
  ShowPage(kRpe4WirePage);
  EXPECT_EQ(four_->GetMeasureMode(), 0);
  EXPECT_EQ(PageReloadFlags[kRpe4WirePage].load(), 0);
  EXPECT_TRUE(four_->TabsReenable.load());
}

// StopRpe4Wire returns true when the run is to continue and false when it stops.
TEST_F(RpePagesTest, TimedStopIsDeferredOnceUnlessAMessageIsShown) {
  LoadFourWire();
  four_->SetMeasureMode(1);
  instrument::MeasurementRun& run = instrument::Run();
  run.StopRequested = false;
  run.EndHandled = true;  // no handshake in this test
  EXPECT_TRUE(StopRpe4Wire(*four_)) << "the first request in timed mode lets the run go on";
  EXPECT_FALSE(StopRpe4Wire(*four_)) << "the second one stops";
  // Clearing the flag makes the next call count as a first request again; otherwise it would stop
  // for being the second and prove nothing about the message.
  run.StopRequested = false;
  MessageShown = true;
  EXPECT_FALSE(StopRpe4Wire(*four_)) << "a shown message stops at once";
  four_->SetMeasureMode(0);
  run.StopRequested = false;
  MessageShown = false;
  EXPECT_FALSE(StopRpe4Wire(*four_)) << "a manual run stops at the first request";
}

// Both flags are set as an earlier run would leave them. Kept into the new run, they would
// describe the end of a run that has only begun.
TEST_F(RpePagesTest, AStaleStopAcknowledgementIsClearedAtTheStart) {
  LoadFourWire();
  instrument::Run().StopAcknowledged = true;
  instrument::Run().EndHandled = true;
  ASSERT_TRUE(StartRpe4Wire(*four_));
  EXPECT_FALSE(instrument::Run().StopAcknowledged.load());
  EXPECT_FALSE(instrument::Run().EndHandled.load());
  // Both run timers are stopped here, so that neither can fire after the test has made its checks.
  instrument::KillNoAnswerTimer();
  instrument::StopTimeoutTimer();
}

// Setting 59 is overwritten with the standard type at 200 mA, yet SET Z comes back at 25 A, so the
// remembered type has to be kept apart from that setting.
TEST_F(RpePagesTest, TwoWireRangeChoiceForcesAndRestoresTheLimitType) {
  LoadTwoWire();
  Click(*two_, u"RPECurrent");
  Click(*two_, u"Rpe2Wire25A");
  EXPECT_EQ(Stored(3), 1);
  Click(*two_, u"RPELimit");
  Click(*two_, u"EN60204SETZ");
  EXPECT_EQ(Stored(59), kSetZ);
  Click(*two_, u"RPEMeasurement");
  Click(*two_, u"RPECurrent");
  Click(*two_, u"Rpe2Wire02A");
  EXPECT_EQ(Stored(59), kStandardLimit) << "200 mA always uses the standard limit";
  // SET Z has no timed mode, so the forced standard limit must also make the timer button usable
  // again.
  EXPECT_TRUE(two_->TimerButton()->IsEnabled());
  Click(*two_, u"Rpe2Wire25A");
  EXPECT_EQ(two_->GetLimitType(), kSetZ) << "25 A restores the remembered type";
  EXPECT_EQ(two_->GetMeasureMode(), 0);
}

// The tab shows three decimals at 1.5 ohm but two at 2.5. With the flag in setting 2 off it shows
// zero, although setting 5 still holds 2.5.
TEST_F(RpePagesTest, TwoWireCalTabShowsTheStoredCompensation) {
  Store(3, 1);
  Store(2, 1);
  UpdateFloatSetting(Setting::SettingFloat(5, 1.5f));
  LoadTwoWire();
  EXPECT_EQ(two_->FindName<platform::ui::RadioButton>(u"RPEComp")->Content(), u"1.500 \u03A9");
  UpdateFloatSetting(Setting::SettingFloat(5, 2.5f));
  two_.reset();
  LoadTwoWire();
  EXPECT_EQ(two_->FindName<platform::ui::RadioButton>(u"RPEComp")->Content(), u"2.50 \u03A9");
  Store(2, 0);
  two_.reset();
  LoadTwoWire();
  EXPECT_EQ(two_->FindName<platform::ui::RadioButton>(u"RPEComp")->Content(), u"0.000 \u03A9");
}

// At 25 A a result slightly below zero, down to -0.005 ohm, counts as noise and is shown as 0.
// Beyond that the compensation no longer fits the leads, so the box is emptied and a message
// appears.
TEST_F(RpePagesTest, TwoWireSubtractsTheCompensationWithinItsTolerance) {
  Store(3, 1);
  Store(2, 1);
  UpdateFloatSetting(Setting::SettingFloat(5, 0.120f));
  LoadTwoWire();
  two_->ShowResultValue(0.118f);  // -0.002: shown as 0, no error
  EXPECT_TRUE(two_->Box()->HasValue());
  EXPECT_FLOAT_EQ(two_->Box()->GetDisplayedValue(), 0.0f);
  EXPECT_FALSE(MessageShown.load());
  two_->ShowResultValue(0.110f);  // -0.010 is beyond 0.005
  EXPECT_FALSE(two_->Box()->HasValue()) << "nothing to save after a value beyond the tolerance";
  EXPECT_TRUE(MessageShown.load());
}

// The reading and compensation are the same 0.110 and 0.120 as at 25 A, but at 200 mA the
// difference of -0.010 is accepted.
TEST_F(RpePagesTest, TwoWireLowRangeToleranceIsWider) {
  Store(3, 0);
  Store(50, 1);
  UpdateFloatSetting(Setting::SettingFloat(51, 0.120f));
  LoadTwoWire();
  two_->ShowResultValue(0.110f);
  EXPECT_TRUE(two_->Box()->HasValue());
  EXPECT_FALSE(MessageShown.load());
}

// The loop page gets the measured value less what setting 69 holds: 0.5 - 0.02 = 0.48 goes to
// setting 68, and setting 66 is switched on with it.
TEST_F(RpePagesTest, AcceptedLowRangeCompensationAlsoReachesTheLoopPage) {
  Store(3, 0);
  UpdateFloatSetting(Setting::SettingFloat(69, 0.02f));
  LoadTwoWire();
  // The request has to come before the value, since it is what marks the reading as lead
  // resistance and not as a measurement.
  Compensation().Request();
  two_->ShowResultValue(0.5f);
  two_->FinishCompensation();
  EXPECT_EQ(Stored(50), 1);
  EXPECT_FLOAT_EQ(StoredFloat(51), 0.5f);
  EXPECT_FLOAT_EQ(StoredFloat(68), 0.48f);
  EXPECT_EQ(Stored(66), 1);
  EXPECT_FALSE(two_->Box()->HasValue()) << "a compensation cannot be saved";
  EXPECT_FALSE(Compensation().Requested());
}

// The end of a compensation run shows the leads' own resistance for a second
// or two before the page takes it; a quick SAVE SAVE stored that reading as
// an RPE measurement, and a reading the page did not take stayed savable.
TEST_F(RpePagesTest, TheLeadsReadingOfACompensationRunIsNeverSavable) {
  struct Case {
    float ohm;
    bool taken;
  };
  Store(3, 1);
  // With a virtual clock the page's delay passes when Advance is called, so the test can look at
  // the state before and after it without sleeping.
  platform::VirtualClock clock;
  for (const Case c : {Case{0.5f, true}, Case{20.0f, false}}) {
    two_.reset();
    LoadTwoWire();
    // The compensation outlives the page, so a value accepted in the first case would otherwise
    // still be there in the second.
    Compensation().Reset();
    Compensation().Request();
    two_->ShowResultValue(c.ohm);
    // The box does hold a value at this point, so the later refusals to save come from the
    // compensation state and not from an empty box.
    ASSERT_TRUE(two_->Box()->HasValue()) << c.ohm << " ohm: the reading is shown while the run goes on";
    two_->OnMeasurementEnded();
    EXPECT_TRUE(Compensation().ResultPending()) << c.ohm << " ohm";
    EXPECT_FALSE(two_->HasResultToSave()) << c.ohm << " ohm: SAVE found the leads' reading while it waited";
    clock.Advance(2500);  // past the page's completion, 1 or 2 s after the end
    ASSERT_FALSE(Compensation().ResultPending()) << c.ohm << " ohm: the page never took the reading";
    EXPECT_FALSE(two_->HasResultToSave()) << c.ohm << " ohm: SAVE found the reading after the page took it";
    // 0.5 ohm must become the compensation value and 20 ohm must not, yet neither may be saved.
    EXPECT_EQ(Compensation().Value() == c.ohm, c.taken) << c.ohm << " ohm";
  }
}

TEST_F(RpePagesTest, CompTabStaysDisabledInTheAutoTestModes) {
  LoadTwoWire();
  // Without being shown, the page has this flag false, and EnableTabs would not bring the tabs
  // back. The check on the measurement tab proves that it did.
  two_->TabsReenable = true;
  AutoRunMode = true;
  two_->DisableTabs();
  two_->EnableTabs();
  EXPECT_FALSE(two_->FindName<platform::ui::RadioButton>(u"RPEComp")->IsEnabled());
  EXPECT_TRUE(two_->MeasurementTab()->IsEnabled());
}

// The SAVE path's end on the page: the shown result becomes an RPE4WIREResults
// row with its Measurement row and blobs, stored by the save thread.
TEST_F(RpePagesTest, FourWireSaveResultStoresTheShownResult) {
  LoadFourWire();
  SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
  Customer c;
  // The customer is added and then loaded again, so that the object carries the id the database
  // gave it, which the header row must repeat.
  ASSERT_EQ(c.Add(u"ACME"), kNameDone);
  std::shared_ptr<Customer> customer = LoadLastSavedCustomer();
  ASSERT_TRUE(customer);
  EXPECT_FALSE(four_->SaveResult(customer)) << "nothing to save before a value is shown";

  // 0.123 ohm is within the standard limit of 0.3, but 9.5 A is under the 10 A threshold, so the
  // outcome is a pass at low current, stored as 3.
  four_->ShowResultValue(0.123f);
  four_->Current().SetValue(9.5f, false);
  four_->OnMeasurementEnded();
  EXPECT_EQ(four_->Box()->GetOutcome(), kOutcomePassLowCurrent);
  // SaveResult only hands the record over. The rows appear later from the save thread, so each one
  // is waited for before it is checked.
  ASSERT_TRUE(four_->SaveResult(customer));
  ASSERT_TRUE(testing_support::WaitFor(
      [] { return SelectInt("SELECT COUNT(*) FROM RPE4WIREResults WHERE length(Result_TEXT) > 0") == 1; }, 20000))
      << "the save thread never stored the result row";
  ASSERT_TRUE(testing_support::WaitFor([] { return SelectInt("SELECT VISTORN_CODE FROM Measurement") == 121; }, 20000))
      << "the header was never written";
  EXPECT_EQ(SelectInt("SELECT Measurement_Type FROM Measurement"), 2);
  EXPECT_EQ(SelectInt("SELECT MEAS_PASSED FROM Measurement"), 3);
  EXPECT_EQ(SelectInt("SELECT Customer_ID FROM Measurement"), customer->GetId());
  EXPECT_EQ(SelectInt("SELECT Limit_Type FROM RPE4WIREResults"), 2);
  // The blob has its own wait, so the test does not depend on its being there as soon as the
  // header row is.
  EXPECT_TRUE(testing_support::WaitFor(
      [] { return SelectInt("SELECT length(MEASUREMENT_HEX) FROM Measurement") == 100; }, 20000));
}

// EXIT on the SET Z cross-section page left an unsaved length edit in place,
// which the next save then stored as the measurement's length.
TEST_F(RpePagesTest, FourWireExitFromTheSetZSectionPageTakesBackTheSavedLength) {
  LoadFourWire();
  Click(*four_, u"RPELimit");
  Click(*four_, u"EN60204SETZ");
  Click(*four_, u"ZLineNext");
  Click(*four_, u"Rpe4WireTypeB");
  Click(*four_, u"NominalCurrentNext");
  ASSERT_TRUE(Visible(*four_, u"AreaPage"));
  auto length = four_->FindName<SetLimit>(u"Rpe4WireLenghtLimit");
  ASSERT_TRUE(length);
  const float saved = length->GetValue();
  // The edit goes straight to the control with no Next or tab click after it, so nothing has
  // stored it when EXIT is pressed.
  length->SetValue(saved + 5.0f);

  EXPECT_TRUE(four_->OnExitKey());
  EXPECT_TRUE(Visible(*four_, u"NominalPage"));
  EXPECT_FLOAT_EQ(length->GetValue(), saved);
}

// A lead compensation in manual mode started without the run's time-out, so
// a board that kept sending values but never code 7 was never stopped.
TEST_F(RpePagesTest, TwoWireManualCompensationRunHasTheRunTimeout) {
  // The time-out depends on the range: 300 seconds at 25 A and 3600 at 200 mA.
  struct Case {
    int range;
    int seconds;
  };
  for (const Case& c : {Case{1, 300}, Case{0, 3600}}) {
    Store(3, c.range);
    two_.reset();
    LoadTwoWire();
    ASSERT_EQ(two_->GetMeasureMode(), 0);
    // Zeroing the limit first keeps the value set in the previous round, or by an earlier run,
    // from passing as this run's.
    instrument::Run().TimeoutLimit = 0;
    Compensation().Request();
    two_->OnMeasurementStarted();
    // The timer is stopped before the check, as no run follows that would end it.
    instrument::StopTimeoutTimer();
    EXPECT_EQ(instrument::Run().TimeoutLimit.load(), c.seconds) << "range " << c.range;
  }
}

}  // namespace
}  // namespace continuity

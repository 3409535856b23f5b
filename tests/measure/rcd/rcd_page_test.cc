// The RCD page loaded from its real layout on a real database: its set-up,
// the selection rules on its buttons, the settings it writes, the frames of
// a start (read back from the debug log), the board's results and status
// codes, and the AUTO sequence's recovery countdown on the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "shell/program_reset.h"
#include "app/registration.h"
#include "controls/page_helpers.h"
#include "instrument/run_control.h"
#include "measure/rcd/rcd_page.h"
#include "measure/rcd/rcd_rules.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"
#include "shell/auto_run.h"
#include "shell/board_link.h"
#include "shell/key_actions.h"
#include "shell/messages.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/shell_state.h"
#include "shell/usb_disks.h"
#include "shell/warning_message.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/program_state.h"
#include "store/settings.h"
#include "tests/support/device_logs.h"
#include "tests/support/measure_page_support.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"
#include "tests/support/setting_page.h"
#include "measure/rcd/rcd_function.h"

namespace rcd {
namespace {

using platform::ui::Ref;
using platform::ui::ResourceType;
using platform::ui::UserControl;

// The resource number under which EditXaml changes the page's layout.
constexpr std::uint16_t kRcdXaml = 173;

// Tests run the real page against its own database and read the program's effects from outside:
// settings through Stored, frames through the debug log, and the shared run state through
// instrument::Run().
class RcdPageTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    AutoEditMode = false;
    AutoRunMode = false;
    ASSERT_NO_FATAL_FAILURE(testing_support::StartPageProgram(temp_, {}, &app_));
    // Starts go through the program's own board link, whose debug lines FramesSent reads.
    instrument::SetBoardLink(&BoardLink());
    Ref<UserControl> overlay;
    ASSERT_EQ(CreateControl(u"WarningMessage", &overlay), platform::S_OK) << platform::ui::LastLoadError();
    // The status codes write their text into this overlay, and several tests read it back through
    // the same page slot.
    SetPage(kWarningMessagePage, overlay);
    SetContactVoltage(0);
  }

  void TearDown() override {
    instrument::ResetRunControl();
    // An edited layout is put back here, or the next test would load a page with an element
    // missing.
    xaml_.Restore();
    sqlErrors_.Verify();
    SetPage(kContactVoltagePage, nullptr);
    page_.reset();
    testing_support::StopPageProgram(&app_);
    ResetProgramState();
    AutoEditMode = false;
    AutoRunMode = false;
    CurrentPageId = kBootScreenPage;
    CurrentFunction = kBootScreenPage;
  }

  static void SetContactVoltage(int choice) {
    // The choice is captured by value because the callback is still used after this function has
    // returned.
    testing_support::PlaceSettingPage(kContactVoltagePage, 53, [choice] { return choice; });
  }

  // Loading is kept out of SetUp because some tests must first store settings or edit the layout,
  // which the page reads while it loads.
  void LoadPage() {
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"RCDUI", kRcdPage, &page_));
    CurrentPageId = kRcdPage;
    CurrentFunction = kRcdPage;
  }

  // The page's layout with the first `from` replaced.
  void EditXaml(const std::string& from, const std::string& to) { xaml_.Replace(kRcdXaml, from, to); }


  Ref<platform::ui::RadioButton> Radio(std::u16string_view name) {
    return page_->FindName<platform::ui::RadioButton>(name);
  }
  // Like Visible, this reads a missing element as false, while Enabled and TextOf need the name to
  // exist.
  bool Checked(std::u16string_view name) {
    auto r = Radio(name);
    return r && r->IsChecked();
  }
  bool Enabled(std::u16string_view name) { return page_->FindElement(name)->IsEnabled(); }
  bool Visible(std::u16string_view name) {
    auto e = page_->FindElement(name);
    return e && e->IsVisible();
  }
  std::u16string TextOf(std::u16string_view name) {
    return page_->FindName<platform::ui::TextBlock>(name)->Text();
  }
  // A user's touch on a radio button: checked, then its Click.
  void Touch(std::u16string_view name) {
    auto r = Radio(name);
    ASSERT_TRUE(r) << platform::WideToUtf8(name);
    testing_support::Click(r);
  }
  // Reads the setting itself and not the page, so a test can tell a value that was written from
  // one that is merely shown.
  static int Stored(int id) { return GetIntSetting(id)->GetValue(); }
  static void Store(int id, int value) { UpdateIntSetting(Setting(id, value)); }

  // The board frames the program wrote since the last call, from the debug
  // log (every frame written is also a debug line).
  std::vector<std::string> FramesSent() {
    std::vector<std::string> frames;
    const auto lines = testing_support::LinesWithoutTimes(temp_.Read("dev/debug.log"));
    for (std::size_t i = seenLines_; i < lines.size(); ++i) {
      // rfind with position 0 tests the start of the line, so a debug line that merely contains a
      // frame further on is not counted.
      if (lines[i].rfind(">01", 0) == 0) frames.push_back(lines[i]);
    }
    seenLines_ = lines.size();
    return frames;
  }

  // A board line given through its second ':'; the checksum digits are not
  // checked on receipt.
  static instrument::BoardMessage Message(const std::string& head) {
    instrument::BoardMessage m;
    EXPECT_TRUE(m.Parse(head + "000\r")) << head;
    return m;
  }
  // A run in progress as run control leaves it after a start.
  static void Running() {
    instrument::Run().MeasurementRunning = true;
    instrument::SetStopAllowed(true);
  }

  testing_support::SqlErrorWatch sqlErrors_;
  Ref<platform::ui::Application> app_;
  Ref<RCDUI> page_;
  testing_support::XamlEdit xaml_;
  // The number of log lines already handed out by FramesSent.
  std::size_t seenLines_ = 0;
};

TEST_F(RcdPageTest, LoadsWithTheFactorySettings) {
  LoadPage();
  EXPECT_EQ(page_->GetType(), 0);
  EXPECT_EQ(page_->GetMode(), 1);
  EXPECT_EQ(page_->GetIdn(), 1);
  // TypeAC and TypeACS are both checked for type 0: the plain and the selective buttons form
  // separate groups, and the S mark below tells which one counts.
  EXPECT_TRUE(Checked(u"TypeAC"));
  EXPECT_TRUE(Checked(u"TypeACS"));
  EXPECT_TRUE(Checked(u"IN30"));
  EXPECT_TRUE(Checked(u"ModeTI"));
  EXPECT_TRUE(Checked(u"POLPOS"));
  EXPECT_TRUE(Checked(u"Measurement"));
  EXPECT_EQ(Radio(u"IdeltaN")->Content(), u"30 mA");
  EXPECT_EQ(Radio(u"RCDPOL")->Content(), u"POS");
  EXPECT_EQ(TextOf(u"TabContentBox"), u"t/IΔN");
  EXPECT_EQ(TextOf(u"RCDunitText"), u"ms");
  EXPECT_FALSE(Visible(u"ReadyText"));
  EXPECT_FALSE(Visible(u"TypeTabContentS")) << "type 0 is not selective";
  EXPECT_FALSE(page_->SaveResult(nullptr)) << "nothing to save right after the load";
}

TEST_F(RcdPageTest, AMissingRequiredElementFailsTheLoadAndAnOptionalOneDoesNot) {
  const char* required[] = {"LayoutRoot", "MeasurementPage", "Measurement", "Type", "IdeltaN", "Mode", "RCDPOL",
                            "TypeTabContent", "TypeTabContentS", "TabContentBox", "RCDIDN", "IMAGERAMP",
                            "IMAGERAMPblack", "TypePage", "TypeAC", "TypeA", "TypeB", "TypeACS", "TypeAS",
                            "TypeBS", "INPage", "IN10", "IN30", "IN100", "IN300", "IN500", "IN650", "IN1000",
                            "ModePage", "ModeTI2", "ModeTI", "ModeT2I", "ModeT5I", "ModeI", "ModeAUTO",
                            "Delta5NTypeB", "POLPage", "POLPOS", "POLNEG", "RCDunitText", "progressBar",
                            "rezultat", "TimerBox", "DateTime", "NotAutoResults", "RCDUlpeunit", "RCDUlnUnit",
                            "ReResult", "UcResult", "AutoResults", "AUTORCDtidelnUnit", "AUTORCDtKidelNUnit",
                            "AUTORCDIdelNUnit", "AUTORCDUCUnit", "AUTORCDt05idelnUnit"};
  for (const char* name : required) {
    // The closing quote is part of the search, so "Type" does not match "TypePage" or "TypeAC".
    // The element stays in the layout under another name, and only the lookup by name can fail.
    ASSERT_NO_FATAL_FAILURE(EditXaml(std::string("x:Name=\"") + name + "\"", std::string("x:Name=\"") + name + "Gone\""));
    Ref<UserControl> control;
    EXPECT_EQ(CreateControl(u"RCDUI", &control), platform::E_FAIL) << name << " is required";
    // The error must name this very element, so a load that fails for another reason does not pass
    // for a found gap.
    EXPECT_NE(platform::ui::LastLoadError().find(std::string("\"") + name + "\" is missing"), std::string::npos)
        << platform::ui::LastLoadError();
  }
  const char* optional[] = {"RampImageTab", "TypeNextClick", "DelayedLimit", "RCDDelay", "RCDNEXT",
                            "DisabledRect1", "UcLimit", "statusicon", "ReadyText", "RCDAutot2Pos",
                            "AUTOComplete", "ContactVoltage25V", "RcdRampResult", "RCDAuto5tPos"};
  // These loads can succeed only if the required names changed above are back, so each edit has to
  // start from the unedited layout.
  for (const char* name : optional) {
    ASSERT_NO_FATAL_FAILURE(EditXaml(std::string("x:Name=\"") + name + "\"", std::string("x:Name=\"") + name + "Gone\""));
    Ref<UserControl> control;
    EXPECT_EQ(CreateControl(u"RCDUI", &control), platform::S_OK) << name << " is optional: "
                                                                 << platform::ui::LastLoadError();
  }
}

TEST_F(RcdPageTest, SelectionRulesReachEveryButtonAndNeverChangeTheSelection) {
  LoadPage();
  const char16_t* typeButtons[] = {u"TypeAC", u"TypeA", u"TypeB", u"TypeACS", u"TypeAS", u"TypeBS"};
  // The order is that of the IΔn index, not of size: 1000 mA is index 5 and 650 mA index 6.
  // Sorting the names would compare the buttons with the wrong bits.
  const char16_t* idnButtons[] = {u"IN10", u"IN30", u"IN100", u"IN300", u"IN500", u"IN1000", u"IN650"};
  const char16_t* modeButtons[] = {u"ModeTI2", u"ModeTI", u"ModeT2I", u"ModeT5I", u"ModeI", u"ModeAUTO"};
  // Nine types, six modes and seven currents give 378 combinations, among them ones a user could
  // not select by touch, since the setters do not refuse them.
  for (int type = 0; type < 9; ++type) {
    for (int mode = 0; mode < 6; ++mode) {
      for (int idn = 0; idn < 7; ++idn) {
        page_->SetType(type);
        page_->SetMode(mode);
        page_->SetIdn(idn);
        page_->UpdateTypeButtons();
        page_->UpdateIdnButtons();
        page_->UpdateModeButtons();
        const std::string where = "type " + std::to_string(type) + " mode " + std::to_string(mode) + " idn " +
                                  std::to_string(idn);
        for (int b = 0; b < 6; ++b) {
          // A set bit b in the mask disables button b, so each button must be enabled exactly when
          // its bit is clear.
          EXPECT_EQ(Enabled(typeButtons[b]), (DisabledTypeButtons(mode, idn) & (1u << b)) == 0) << where;
          EXPECT_EQ(Enabled(modeButtons[b]), (DisabledModeButtons(type, idn, false) & (1u << b)) == 0) << where;
        }
        for (int b = 0; b < 7; ++b) {
          EXPECT_EQ(Enabled(idnButtons[b]), (DisabledIdnButtons(type, mode) & (1u << b)) == 0) << where;
        }
        // Disabling the button of the current selection must not move the selection, or one pass
        // would change the input of the next.
        EXPECT_EQ(page_->GetType(), type);
        EXPECT_EQ(page_->GetMode(), mode);
        EXPECT_EQ(page_->GetIdn(), idn);
      }
    }
  }
}

TEST_F(RcdPageTest, ServiceModeAndTypeBWithdrawalHoldThroughEveryPass) {
  LoadPage();
  // The flag is global and is read when the mode buttons are updated, so each change needs a new
  // pass to show.
  ServiceMode = true;
  page_->UpdateModeButtons();
  EXPECT_TRUE(Enabled(u"ModeTI"));
  EXPECT_TRUE(Enabled(u"ModeT2I"));
  EXPECT_FALSE(Enabled(u"ModeTI2"));
  EXPECT_FALSE(Enabled(u"ModeAUTO"));
  ServiceMode = false;
  page_->UpdateModeButtons();
  EXPECT_TRUE(Enabled(u"ModeAUTO"));

  Store(kTypeSetting, 7);
  // The page must hold type 7 before the board variant is set; the withdrawal then moves it to
  // type 1 and writes that to the settings too.
  page_->ReloadSettings();
  TheRunShell().SetBoardVariant(true, true);
  EXPECT_EQ(page_->GetType(), 1);
  EXPECT_EQ(Stored(kTypeSetting), 1);
  EXPECT_TRUE(Checked(u"TypeA"));
  // The button rules run again here and after a tab change; neither pass may enable type B again.
  page_->UpdateTypeButtons();
  EXPECT_FALSE(Enabled(u"TypeB"));
  Touch(u"Measurement");
  page_->UpdateTypeButtons();
  EXPECT_FALSE(Enabled(u"TypeB"));
}

TEST_F(RcdPageTest, ATypeChangeLeavesThirtyMilliampsAndOneTimesAndWritesThem) {
  LoadPage();
  Touch(u"Type");
  // Other values than 30 mA and 1 × IΔn are set first, so the return to index 1 for both can be
  // seen.
  page_->SetIdn(5);
  page_->SetMode(3);
  Touch(u"TypeA");
  EXPECT_EQ(page_->GetType(), 1);
  EXPECT_EQ(page_->GetIdn(), 1);
  EXPECT_EQ(page_->GetMode(), 1);
  EXPECT_TRUE(Checked(u"IN30"));
  EXPECT_TRUE(Checked(u"ModeTI"));
  EXPECT_EQ(Stored(kIdnSetting), 1);
  EXPECT_EQ(Stored(kModeSetting), 1);
  // IΔn and mode are already stored as 1 at this point, while the type waits for the tab change:
  // touching IdeltaN below writes 4, the last choice, and type 1 in between never reaches the
  // settings.
  EXPECT_EQ(Stored(kTypeSetting), 0) << "the type is written when its tab closes";
  Touch(u"TypeAS");
  EXPECT_EQ(page_->GetType(), 4);
  EXPECT_TRUE(Visible(u"TypeTabContentS"));
  Touch(u"IdeltaN");
  EXPECT_EQ(Stored(kTypeSetting), 4);
  EXPECT_EQ(Radio(u"Type")->Text(), GetText(137)) << "the Type tab's caption comes back";

  // Nothing is written while an auto test is edited; the page changes all the same.
  AutoEditMode = true;
  Touch(u"POLNEG");
  EXPECT_EQ(page_->GetPolarity(), 1);
  EXPECT_EQ(Radio(u"RCDPOL")->Content(), u"NEG");
  EXPECT_EQ(Stored(kPolaritySetting), 0);
  AutoEditMode = false;
  // The button is already checked from the touch during editing. Touching it again must still
  // write the polarity, so the write cannot depend on the selection changing.
  Touch(u"POLNEG");
  EXPECT_EQ(Stored(kPolaritySetting), 1) << "the polarity is written at once";
}

TEST_F(RcdPageTest, DelayedTypeOpensTheDelayPanelAndExitWalksBack) {
  LoadPage();
  Touch(u"Type");
  Touch(u"TypeBS");
  EXPECT_EQ(page_->GetType(), 8);
  EXPECT_TRUE(Visible(u"DelayedLimit"));
  EXPECT_FALSE(Visible(u"TypePage"));
  EXPECT_EQ(Radio(u"Type")->Text(), u"t DEL");
  // A return of true means that the page used the key. The first EXIT closes the delay panel, the
  // second goes back to the measurement view, and the third is left to the shell.
  EXPECT_TRUE(page_->OnExitKey());
  EXPECT_FALSE(Visible(u"DelayedLimit"));
  EXPECT_TRUE(Visible(u"TypePage"));
  EXPECT_EQ(Radio(u"Type")->Text(), GetText(137));
  EXPECT_TRUE(page_->OnExitKey());
  EXPECT_TRUE(Checked(u"Measurement"));
  EXPECT_FALSE(Enabled(u"ModeTI2")) << "the delayed types offer only 1 × and ½ × IΔn";
  EXPECT_TRUE(Enabled(u"ModeT2I"));
  instrument::Run().BoardPollingOn = true;
  EXPECT_FALSE(page_->OnExitKey()) << "an idle page with its readout running is left";
}

TEST_F(RcdPageTest, StoredParametersSurviveTheLoadAndTheReload) {
  // Showing a stored type checks its buttons; that is not a type change,
  // which would bring IΔn and mode back to 30 mA and 1 × IΔn.
  Store(kTypeSetting, 4);
  Store(kModeSetting, 5);
  Store(kIdnSetting, 3);
  LoadPage();
  EXPECT_EQ(page_->GetType(), 4);
  EXPECT_EQ(page_->GetMode(), 5);
  EXPECT_EQ(page_->GetIdn(), 3);
  EXPECT_EQ(Stored(kModeSetting), 5);
  Store(kTypeSetting, 0);
  Store(kModeSetting, 0);
  page_->ReloadParameters();
  EXPECT_EQ(page_->GetType(), 0);
  EXPECT_EQ(page_->GetMode(), 0);
  // IΔn was not stored again, so the reload must bring back index 3 and not the 30 mA that a type
  // change would leave.
  EXPECT_EQ(page_->GetIdn(), 3);
  EXPECT_TRUE(Checked(u"TypeAC"));
  EXPECT_TRUE(Checked(u"IN300"));
}

TEST_F(RcdPageTest, DamagedStoredParametersCheckNothingAndStillLoad) {
  // Each value lies outside its table: types end at 8, modes at 5, IΔn indexes at 6 and polarities
  // at 1.
  Store(kTypeSetting, 12);
  Store(kModeSetting, 9);
  Store(kIdnSetting, 8);
  Store(kPolaritySetting, 4);
  LoadPage();
  EXPECT_EQ(TextOf(u"TypeTabContent"), u"");
  EXPECT_EQ(Radio(u"IdeltaN")->Content(), u"");
  EXPECT_EQ(Radio(u"RCDPOL")->Content(), u"");
  EXPECT_EQ(TextOf(u"TabContentBox"), u"");
  page_->UpdateModeButtons();
  for (const char16_t* b : {u"ModeTI2", u"ModeTI", u"ModeT2I", u"ModeT5I", u"ModeI", u"ModeAUTO"}) {
    EXPECT_TRUE(Enabled(b)) << "nothing is disabled for a value outside the tables";
  }
  // The board has no frame for it: the start is refused without a frame.
  platform::VirtualClock clock;
  // Drops the frames of the load, so the empty list below speaks for the start alone.
  FramesSent();
  instrument::StartMeasurement();
  EXPECT_TRUE(FramesSent().empty());
  EXPECT_FALSE(instrument::Run().MeasurementRunning.load());
  // A refused start still counts as an ended run, so code that waits for the end does not hang on
  // a run that never began.
  EXPECT_TRUE(instrument::Run().RunEnded.load());
}

TEST_F(RcdPageTest, StartSendsTheParameterThenTheStartFrame) {
  struct Case {
    int type, mode, idn, polarity, contact;
    bool service;
    std::vector<std::string> frames;
  };
  // The IΔn index appears in the start frame as its current, 1 as 30 and 6 as 650. Polarity and
  // contact voltage go into the parameter frame, P250 with both 0 and P253 with both 1, and
  // service mode turns the start's S into M.
  const Case cases[] = {
      {1, 1, 1, 0, 0, false, {">01R200::247", ">01P250::250", ">01S211:30:093"}},
      {2, 1, 1, 1, 1, false, {">01R200::247", ">01P253::253", ">01S212:30:094"}},
      {8, 1, 6, 0, 0, true, {">01R200::247", ">01P250::250", ">01M210:650:142"}},
  };
  LoadPage();
  platform::VirtualClock clock;
  for (const Case& c : cases) {
    page_->SetType(c.type);
    page_->SetMode(c.mode);
    page_->SetIdn(c.idn);
    page_->SetPolarity(c.polarity);
    SetContactVoltage(c.contact);
    ServiceMode = c.service;
    FramesSent();
    instrument::StartMeasurement();
    EXPECT_EQ(FramesSent(), c.frames) << "type " << c.type;
    EXPECT_FALSE(Enabled(u"IdeltaN")) << "the tabs are disabled while the run goes on";
    // The flag is cleared by hand because no result arrives here; the next pass would otherwise
    // ask for a start while a run is still on.
    instrument::Run().MeasurementRunning = false;
  }
  ServiceMode = false;
  // Ramp with selective B has no start frame.
  page_->SetType(5);
  page_->SetMode(4);
  FramesSent();
  instrument::StartMeasurement();
  EXPECT_TRUE(FramesSent().empty()) << "not even the parameter frame";
  EXPECT_FALSE(instrument::Run().MeasurementRunning.load());
}

TEST_F(RcdPageTest, ResultCodesOfASingleTest) {
  struct Case {
    int type, mode;
    std::vector<const char*> lines;
    const char16_t* text;
    int outcome;
    float tripMarker;
  };
  // The value is rounded before it is judged: 300.4 reads 300 and passes, 300.5 reads 301 and
  // fails. At ½ × IΔn the verdict turns round: a trip after 10 ms fails and code 205, no trip,
  // passes. A ramp is judged by its current from code 204, so 22.5 mA passes and 30.1 mA fails
  // with the 30 mA device.
  const Case cases[] = {
      {1, 1, {">10R203:300.4:"}, u"300", 1, 0},
      // Times outside the range 0 … 1000 ms were shown raw ("99999", "-20").
      {1, 1, {">10R203:99999:"}, u">1000", 0, 0},
      {1, 1, {">10R203:-20:"}, u"<0", 0, 0},
      {1, 1, {">10R203:1000.4:"}, u"1000", 0, 0},
      {0, 0, {">10R203:-0.4:"}, u"0", 1, 0},
      {1, 1, {">10R203:300.5:"}, u"301", 0, 0},
      {4, 1, {">10R203:129:"}, u"129", 0, 0},
      {0, 3, {">10R203:40.4:"}, u"40", 1, 0},
      {1, 2, {">10R203:10:"}, u"10", 0, 0},
      {1, 2, {">10R205:1000:"}, u">1000", 1, 0},
      {1, 0, {">10R205:1000:"}, u">1000", 0, 0},
      {0, 4, {">10R203:19:", ">10R204:22.5:"}, u"22.5", 1, 5.0f},
      {0, 4, {">10R204:30.1:"}, u"30.1", 0, -1000.0f},
      {1, 4, {">10R204:7.5:"}, u"7.5", 1, -1000.0f},
  };
  LoadPage();
  for (const Case& c : cases) {
    page_->SetType(c.type);
    page_->SetMode(c.mode);
    page_->SetIdn(1);
    // The cases share one page, so run state, flags and result are all cleared first; a trip time
    // left from a ramp would change the next marker.
    page_->ClearRunState();
    ClearRcdRunFlags();
    ResetMeasurementResult(page_->Box());
    Running();
    instrument::Run().StopRequested = false;
    // The lines go straight to the result handler in board order. The ramp case needs both: 203
    // brings the trip time and leaves the run going, and 204 brings the current that ends it.
    for (const char* line : c.lines) OnRcdResult(*page_, Message(line));
    const std::string where = "type " + std::to_string(c.type) + " mode " + std::to_string(c.mode);
    EXPECT_EQ(page_->Box().TextElement()->Text(), c.text) << where;
    EXPECT_EQ(page_->Box().GetOutcome(), c.outcome) << where;
    EXPECT_TRUE(page_->Box().HasValue()) << where;
    EXPECT_FLOAT_EQ(page_->TripOutMarker(), c.tripMarker) << where;
    EXPECT_FALSE(instrument::Run().MeasurementRunning.load()) << where << ": the result ends the run";
  }
}

// A single test the board ends with "no trip" but no number still ends, and
// shows, judges and keeps nothing: read as 0 it showed ">0" with a verdict
// (a pass at ½ × IΔn) and SAVE stored a current the board never sent.
TEST_F(RcdPageTest, ANoTripEndWithoutANumberEndsTheRunWithNothingToJudgeOrSave) {
  Customer customer;
  // A customer is stored so that the save below is refused for want of a value and not for want of
  // someone to save it under.
  ASSERT_EQ(customer.Add(u"ACME"), kNameDone);
  LoadPage();
  auto icon = page_->FindName<UserControl>(u"statusicon");
  ASSERT_TRUE(icon);
  const struct {
    int mode;
    const char* line;
  } cases[] = {{kHalfMode, ">10R205::"}, {kHalfMode, ">10R205:nan:"}, {1, ">10R205::"}, {0, ">10R205:nan:"}};
  // The empty field and "nan" are both tried, at ½ × IΔn and in modes 0 and 1, because no trip is
  // a pass in the first and a failure in the others: neither verdict may appear.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.line);
    page_->SetType(1);
    page_->SetMode(c.mode);
    page_->SetIdn(1);
    page_->ClearRunState();
    ClearRcdRunFlags();
    ResetMeasurementResult(page_->Box());
    Running();
    instrument::Run().StopRequested = false;
    OnRcdResult(*page_, Message(c.line));
    EXPECT_FALSE(instrument::Run().MeasurementRunning.load()) << "the board's end did not end the run";
    EXPECT_EQ(page_->Box().TextElement()->Text(), u"");
    EXPECT_FALSE(page_->Box().HasValue());
    // The verdict icon is looked at as well as the outcome; a name that the icon lacks counts as
    // not shown.
    for (const char16_t* name : {u"OK", u"OKS", u"NOTOK"}) {
      auto e = icon->FindElement(name);
      EXPECT_FALSE(e && e->IsVisible()) << "the verdict " << platform::WideToUtf8(name) << " was shown";
    }
    // The customer exists at this point, so false means that the page itself found nothing to
    // keep.
    EXPECT_FALSE(page_->SaveResult(LoadLastSavedCustomer())) << "SAVE took the missing number as a reading";
  }
}

// A trip time outside the range 0 … 1000 ms was shown and stored raw
// ("99999 ms", "-20 ms"): it is shown and stored at the bound it crossed and
// fails, in a single test and in the AUTO sequence.
TEST_F(RcdPageTest, TripTimesOutsideTheirRangeAreShownAndStoredAtTheBoundAndFail) {
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(temp_.path(), {{221, "NO TRIP"}, {222, "FAIL"}}));
  // The save here goes through to the database, so the operator and customer are set up first.
  SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
  Customer customer;
  ASSERT_EQ(customer.Add(u"ACME"), kNameDone);
  LoadPage();
  page_->OnPageEntered();  // as the page switch shows it: the result's unit beside it
  // In AUTO mode two lines with code 205 pass the tests at ½ × IΔn first, and the trip time under
  // test is the third result. 99999 is then kept as 1000 with the text >1000, and -20 as 0 with
  // <0.
  const struct {
    int mode;
    std::vector<const char*> lines;
    const char* stored;  // Result_ID_TEXT | Result_ID | the AUTO row's value and text | RCD_RESULT_STATE | MEAS_PASSED
  } cases[] = {
      {1, {">10R203:99999:"}, ">1000 ms|1000.0|0|0"},
      {1, {">10R203:-20:"}, "<0 ms|0.0|0|0"},
      {1, {">10R203:20:"}, "20 ms|20.0|1|1"},
      {kAutoMode, {">10R205:1000:", ">10R205:1000:", ">10R203:99999:"}, "1000.0|>1000 ms|0|0"},
      {kAutoMode, {">10R205:1000:", ">10R205:1000:", ">10R203:-20:"}, "0.0|<0 ms|0|0"},
  };
  int saved = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", last line " << c.lines.back());
    page_->SetType(1);
    page_->SetIdn(1);
    page_->SetMode(c.mode);
    {
      // The virtual clock lives in this block and is gone before the save, whose thread is then
      // waited for below.
      platform::VirtualClock clock;
      page_->ClearRunState();
      ClearRcdRunFlags();
      ResetMeasurementResult(page_->Box());
      if (c.mode == kAutoMode) {
        // An AUTO case needs a true start, which puts the sequence at its first test; a single
        // test can be fed from a simulated run.
        instrument::StartMeasurement();
      } else {
        Running();
        instrument::Run().StopRequested = false;
      }
      for (const char* line : c.lines) OnRcdResult(*page_, Message(line));
      ASSERT_FALSE(instrument::Run().MeasurementRunning.load()) << "the result did not end the run";
    }
    ASSERT_TRUE(page_->SaveResult(LoadLastSavedCustomer()));
    ++saved;
    // The save goes on in another thread after SaveResult returns. Waiting until as many records
    // as were saved have their MEASUREMENT_HEX keeps the query below from reading a half-written
    // record.
    ASSERT_TRUE(testing_support::WaitFor([&] {
      return testing_support::Rows("SELECT count(*) FROM Measurement WHERE MEASUREMENT_HEX IS NOT NULL") ==
             std::vector<std::string>{std::to_string(saved)};
    })) << "the save thread never finished the record";
    // The value sits in different columns: a single test uses Result_ID, while the AUTO sequence
    // keeps its first trip time in Result_IDELN. The order of value and text is swapped as well,
    // as the expected strings show.
    const std::string columns =
        c.mode == kAutoMode ? "r.Result_IDELN || '|' || r.Result_IDEL_TEXT" : "r.Result_ID_TEXT || '|' || r.Result_ID";
    // The two tables are joined without a condition, so each result row meets each measurement.
    // Sorting both by falling number and taking one row pairs the newest of each, the record just
    // saved.
    EXPECT_EQ(testing_support::Rows("SELECT " + columns +
                                    " || '|' || r.RCD_RESULT_STATE || '|' || m.MEAS_PASSED FROM RCDResults r, "
                                    "Measurement m ORDER BY r.ID DESC, m.Measurement_ID DESC LIMIT 1"),
              std::vector<std::string>{c.stored});
  }
}

TEST_F(RcdPageTest, ReadoutCodesKeepTheRunGoing) {
  LoadPage();
  // The ramp is chosen because code 203 does not end it; in a single test the same line would end
  // the run.
  page_->SetMode(4);
  Running();
  // Each code has a place of its own: 209 sets the frequency, 200 the contact voltage and 201 the
  // resistance. Values beyond a bound are shown with a sign, 265 as >264 and 99 as <100, and 1200
  // ms goes to the ramp's own field as >1000.
  OnRcdResult(*page_, Message(">10R209:49.9:"));
  OnRcdResult(*page_, Message(">10R200:265:"));
  OnRcdResult(*page_, Message(">10R201:99:"));
  OnRcdResult(*page_, Message(">10R203:1200:"));
  EXPECT_FLOAT_EQ(page_->Frequency(), 49.9f);
  EXPECT_EQ(TextOf(u"ReResult"), u"<100");
  EXPECT_EQ(TextOf(u"UcResult"), u">264");
  EXPECT_EQ(TextOf(u"RcdRampResult"), u">1000");
  // The trip time marks the first stage of the ramp as done; the current is still to come.
  EXPECT_TRUE(RcdFirstStage());
  EXPECT_TRUE(instrument::Run().MeasurementRunning.load()) << "a ramp goes on after its trip time";
  // Code 208 brings a reading during the ramp, cut to one decimal: 12.34 shows as 12.3 without
  // ending the run.
  OnRcdResult(*page_, Message(">10R208:12.34:"));
  EXPECT_EQ(page_->Box().TextElement()->Text(), u"12.3");
  OnRcdResult(*page_, Message(">10R201:abc:"));
  EXPECT_EQ(TextOf(u"ReResult"), u"<100") << "a value that is no number reads as 0";
}

TEST_F(RcdPageTest, ReadyStatusColoursAndSupplyFlags) {
  LoadPage();
  // The codes drive two flags and the ready text together. 209 is the fault, shown in opaque red;
  // 200 is ready, shown in white and clearing the fault; 201 hides the text and takes back the
  // ready flag.
  page_->OnBoardStatus(Message(">10K209::"));
  EXPECT_TRUE(Visible(u"ReadyText"));
  EXPECT_EQ(page_->FindName<platform::ui::TextBlock>(u"ReadyText")->Foreground()->Color(), 0xFFFF0000u);
  EXPECT_TRUE(SupplyFault.load());
  EXPECT_FALSE(SupplyOk.load());
  page_->OnBoardStatus(Message(">10K200::"));
  EXPECT_EQ(page_->FindName<platform::ui::TextBlock>(u"ReadyText")->Foreground()->Color(), 0xFFFFFFFFu);
  EXPECT_FALSE(SupplyFault.load());
  EXPECT_TRUE(SupplyOk.load());
  page_->OnBoardStatus(Message(">10K201::"));
  EXPECT_FALSE(Visible(u"ReadyText"));
  EXPECT_FALSE(SupplyOk.load());
}

TEST_F(RcdPageTest, StatusCodesStopShowTheirTextAndKeepTheReadout) {
  struct Case {
    int code, textId;
    bool keepsValue;
  };
  // Code 203 alone keeps the value on show; the other codes stop the run and clear it. 205 and 206
  // share text 214, so the code has to be checked apart from the message.
  const Case cases[] = {{202, 225, false}, {203, 212, true},  {204, 216, false}, {205, 214, false},
                        {206, 214, false}, {208, 217, false}, {210, 303, false}, {211, 300, false}};
  // Each text is T followed by its number, so the overlay shows which text was chosen, T225 for
  // code 202.
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(temp_.path(), testing_support::IdTexts(
                                                                         {209, 212, 214, 216, 217, 225, 300, 303})));
  LoadPage();
  auto overlay = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage));
  ASSERT_TRUE(overlay);
  for (const Case& c : cases) {
    // A code that keeps the value finds the view it ended on.
    Touch(c.keepsValue ? u"Measurement" : u"Mode");
    Running();
    // Gives the box a value first; without it HasValue would be false after each code and the
    // column would prove nothing.
    page_->Box().ShowPass();
    // Switched off beforehand, so the true expected below must come from the status handler.
    instrument::Run().BoardPollingOn = false;
    page_->OnBoardStatus(Message(platform::Format(">10K%d::", c.code)));
    EXPECT_FALSE(instrument::Run().MeasurementRunning.load()) << c.code;
    EXPECT_TRUE(instrument::Run().BoardPollingOn.load()) << c.code << " leaves the readout on";
    EXPECT_EQ(page_->Box().HasValue(), c.keepsValue) << c.code;
    EXPECT_TRUE(Checked(u"Measurement")) << c.code << " brings the measurement view back";
    EXPECT_EQ(overlay->FindName<platform::ui::TextBlock>(u"MessageBox")->Text(),
              u"T" + platform::Utf8ToWide(std::to_string(c.textId)))
        << c.code;
    EXPECT_TRUE(MessageShown.load());
    EXPECT_EQ(page_->LastStatusCode(), c.code);
  }
}

TEST_F(RcdPageTest, StrayConversionsInLanguageTextsAreShownAsTheyStand) {
  // The texts come from a language file and may hold anything. Given to a printf-style function as
  // the format, these conversions would read arguments that were never passed, and %n would even
  // write.
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(
      temp_.path(), {{232, "UC %d %n %s %s"}, {219, "%s wait %d %d s"}, {220, "%n"}, {210, "%s"}}));
  LoadPage();
  auto overlay = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage));
  SetContactVoltage(1);
  Running();
  page_->OnBoardStatus(Message(">10K207::"));
  // The first %s is replaced by the limit for contact voltage choice 1, > 50 V. %d, %n and the
  // second %s stay as plain characters.
  EXPECT_EQ(overlay->FindName<platform::ui::TextBlock>(u"MessageBox")->Text(), u"UC %d %n > 50 V %s");
  EXPECT_FALSE(instrument::Run().MeasurementRunning.load());
  EXPECT_FALSE(page_->Box().HasValue());
}

TEST_F(RcdPageTest, SelectiveRecoveryCountdownOnTheVirtualClock) {
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(temp_.path(), {{219, "WAIT %d"}, {220, "READY IN %d"}}));
  LoadPage();
  platform::VirtualClock clock;
  auto overlay = std::dynamic_pointer_cast<WarningMessage>(GetPage(kWarningMessagePage));
  // Type 3 is selective, which is what makes the sequence wait between its tests; the same
  // sequence with type 1 goes on at once.
  page_->SetType(3);
  page_->SetIdn(1);
  page_->SetMode(kAutoMode);
  FramesSent();
  instrument::StartMeasurement();
  // The AUTO sequence sends its parameter and start frames without the R200 frame that comes
  // before a single test.
  EXPECT_EQ(FramesSent(), (std::vector<std::string>{">01P250::250", ">01S203:30:094"}));
  // The supply is marked as absent, so the overlay begins with the waiting text and changes to the
  // other one when the device reports ready.
  SupplyOk = false;
  OnRcdResult(*page_, Message(">10R205:1000:"));
  EXPECT_TRUE(page_->CountdownRunning()) << "a selective device recovers before test 1";
  EXPECT_EQ(page_->CountdownSeconds(), 30);
  EXPECT_EQ(overlay->FindName<platform::ui::TextBlock>(u"MessageBox")->Text(), u"WAIT 30");
  EXPECT_TRUE(page_->CountdownHoldsPage());
  clock.Advance(1000);
  EXPECT_EQ(overlay->FindName<platform::ui::TextBlock>(u"MessageBox")->Text(), u"WAIT 29");
  // The device switched on during the countdown does not start the test early.
  page_->OnBoardStatus(Message(">10K200::"));
  // 30 s less the first second and these five leaves 24, now in text 220 since the supply is back.
  // No frame goes out, because the device's rest time counts even when it is ready early.
  clock.Advance(5000);
  EXPECT_TRUE(FramesSent().empty());
  EXPECT_EQ(overlay->FindName<platform::ui::TextBlock>(u"MessageBox")->Text(), u"READY IN 24");
  // 24 s are left, so 25 s take the countdown past its end.
  clock.Advance(25000);
  clock.Advance(100);
  // Test 1 repeats test 0 with the other polarity: P250 becomes P251 while the start frame stays
  // the same.
  EXPECT_EQ(FramesSent(), (std::vector<std::string>{">01P251::251", ">01S203:30:094"}))
      << "the countdown's end sends test 1 at once while the device reads ready";
  EXPECT_FALSE(page_->CountdownHoldsPage()) << "the page reference is released at the end";
  // A stop during a countdown: a later tick sends nothing.
  OnRcdResult(*page_, Message(">10R205:1000:"));
  // Test 1 also ends without a trip, so a second countdown is running when the stop comes.
  EXPECT_TRUE(page_->CountdownRunning());
  // ForcedStop is set just for this call and cleared at once, since a flag left on would follow
  // into later stops.
  instrument::Run().ForcedStop = true;
  instrument::StopMeasurement();
  instrument::Run().ForcedStop = false;
  EXPECT_FALSE(page_->CountdownHoldsPage());
  FramesSent();
  // 70 s is well past the 30 s countdown, so a timer still alive would have sent the next test by
  // now.
  clock.Advance(70000);
  EXPECT_TRUE(FramesSent().empty());
}


TEST_F(RcdPageTest, AutoSequencePassesAndHandsTheSaveItsAutoMapping) {
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(temp_.path(), {{221, "NO TRIP"}, {223, "PASS"}}));
  LoadPage();
  platform::VirtualClock clock;
  page_->SetType(1);
  page_->SetIdn(1);
  page_->SetMode(kAutoMode);
  page_->SetFrequency(50.0f);
  // With the supply present, the sequence goes from one test to the next without waiting, so the
  // two no-trip results can follow each other directly.
  SupplyOk = true;
  FramesSent();
  instrument::StartMeasurement();
  // The sequence begins with two tests at ½ × IΔn, where no trip is the right answer, so both of
  // these pass.
  OnRcdResult(*page_, Message(">10R205:1000:"));
  OnRcdResult(*page_, Message(">10R205:1000:"));
  for (const char* trip : {">10R203:20:", ">10R203:28:", ">10R203:15:"}) {
    OnRcdResult(*page_, Message(trip));
    EXPECT_TRUE(instrument::Run().MeasurementRunning.load()) << trip << " is inside its window";
    // A tripped device cuts the supply, which 201 reports, and the next test waits until 200 says
    // it is back. In between the run is still on, though no test is active.
    page_->OnBoardStatus(Message(">10K201::"));
    EXPECT_TRUE(page_->AnswersStartByStopping()) << "START now ends the sequence";
    page_->OnBoardStatus(Message(">10K200::"));
  }
  OnRcdResult(*page_, Message(">10R203:12:"));
  EXPECT_FALSE(instrument::Run().MeasurementRunning.load()) << "the last test ends the sequence";
  // Six tests, each a parameter frame and a start frame. The polarity changes from test to test,
  // and the pairs S201, S211 and S231 are the steps at ½, 1 and 5 × IΔn.
  EXPECT_EQ(FramesSent(), (std::vector<std::string>{">01P250::250", ">01S201:30:092", ">01P251::251",
                                                    ">01S201:30:092", ">01P250::250", ">01S211:30:093",
                                                    ">01P251::251", ">01S211:30:093", ">01P250::250",
                                                    ">01S231:30:095", ">01P251::251", ">01S231:30:095"}));
  EXPECT_EQ(page_->Box().GetOutcome(), 1);
  EXPECT_EQ(page_->Box().TextElement()->Text(), u"PASS");
  EXPECT_EQ(TextOf(u"RCDAutot2Pos"), u"NO TRIP");
  EXPECT_EQ(TextOf(u"RCDAutoKResNeg"), u"12");
  // In AUTO mode the save reuses the fields of a single test: the two tests that did not trip
  // leave -1 in resultRe and resultUc, and the four trip times 20, 28, 15 and 12 follow in the
  // order they were measured.
  const RcdValues v = page_->CollectValues();
  EXPECT_EQ(v.mode, 5);
  EXPECT_FLOAT_EQ(v.resultRe, -1.0f);
  EXPECT_FLOAT_EQ(v.resultUc, -1.0f);
  EXPECT_FLOAT_EQ(v.resultIdeln, 20.0f);
  EXPECT_FLOAT_EQ(v.resultIdel, 28.0f);
  EXPECT_FLOAT_EQ(v.resultT05Ideln, 15.0f);
  EXPECT_FLOAT_EQ(v.resultTKIdeln, 12.0f);
  EXPECT_EQ(v.resultUcText, u"NO TRIP") << "the first AUTO result's text";
  EXPECT_EQ(v.idelnText, u"12 ms") << "the sixth AUTO result's text with its unit";
  EXPECT_EQ(v.polarityText, u"");
  EXPECT_EQ(v.resultState, 1);
}

TEST_F(RcdPageTest, AutoSequenceFailsAtOnce) {
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    int rowsFilled;
  };
  // Each case fails at a different point: 22 ms is a trip where none may come, 350 ms lies above
  // the 300 ms that a single test of this type still passes, and the last gives no trip where one
  // is needed.
  const Case cases[] = {
      {"a trip during the half-IΔn test", {">10R203:22:"}, 1},
      {"a trip outside its window", {">10R205:1000:", ">10R205:1000:", ">10R203:350:"}, 3},
      {"no trip at 1 × IΔn", {">10R205:1000:", ">10R205:1000:", ">10R205:1000:"}, 3},
  };
  LoadPage();
  platform::VirtualClock clock;
  page_->SetType(1);
  page_->SetIdn(1);
  page_->SetMode(kAutoMode);
  for (const Case& c : cases) {
    // The cases run one after another without a reset between them, so each start also checks that
    // the failure before it left the sequence ready.
    instrument::StartMeasurement();
    for (const char* line : c.lines) OnRcdResult(*page_, Message(line));
    EXPECT_FALSE(instrument::Run().MeasurementRunning.load()) << c.name;
    EXPECT_EQ(page_->Box().GetOutcome(), 0) << c.name;
    EXPECT_EQ(page_->GetAutoStep(), 0) << c.name << ": the end of a run starts the sequence over";
  }
}

// In an auto test the stop that ends a failed AUTO sequence saves the step
// at once: the record must already hold the failure and, after a test that
// did not trip, the trip-out marker (it was written after the stop, so the
// step stored the marker of the run before).
TEST_F(RcdPageTest, AFailedAutoSequenceInAnAutoTestSavesItsStepWithTheFailureInPlace) {
  // The AUTO menu as the page's stop reaches it: what a step save would read.
  class StepSaveReader : public ShellPage, public AutoMenuSteps {
   public:
    explicit StepSaveReader(RCDUI& page) : page_(page) {}
    // The values are copied at the moment of the call; reading the page later would show the right
    // ones even if they had been written after the stop.
    void SaveStepResult() override { saved.push_back(page_.CollectValues()); }
    std::vector<RcdValues> saved;

   private:
    RCDUI& page_;
  };
  struct Case {
    const char* name;
    std::vector<const char*> lines;
    float tripOut;
  };
  // The trip-out marker tells the two failures apart: 1000 when the device did not trip, 0 when it
  // tripped outside its window. Running them in this order also shows that the 1000 does not stay
  // behind for the second.
  const Case cases[] = {
      {"no trip at 1 × IΔn", {">10R205:1000:", ">10R205:1000:", ">10R205:1000:"}, 1000.0f},
      {"a trip outside its window", {">10R205:1000:", ">10R205:1000:", ">10R203:350:"}, 0.0f},
  };
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(temp_.path(), {{222, "FAIL"}}));
  LoadPage();
  page_->SetType(1);
  page_->SetIdn(1);
  page_->SetMode(kAutoMode);
  // This mode makes the stop call on the AUTO menu; TearDown switches it off again.
  AutoRunMode = true;
  auto menu = std::make_shared<StepSaveReader>(*page_);
  SetPage(kAutoMenuPage, menu);
  for (const Case& c : cases) {
    menu->saved.clear();
    instrument::StartMeasurement();
    for (const char* line : c.lines) OnRcdResult(*page_, Message(line));
    // The size must be checked before the element is read, and a second entry would mean that the
    // step was saved twice.
    ASSERT_EQ(menu->saved.size(), 1u) << c.name << ": the stop saves the step once";
    const RcdValues& v = menu->saved[0];
    EXPECT_FLOAT_EQ(v.tripOutValue, c.tripOut) << c.name;
    EXPECT_EQ(v.resultState, 0) << c.name;
    // rfind at position 0 compares the beginning alone, so a unit or other text after FAIL does
    // not matter.
    EXPECT_EQ(v.resultIdText.rfind(u"FAIL", 0), 0u) << c.name << ": the result text is the failure's";
  }
}

TEST_F(RcdPageTest, HeaderFollowsTheMeasurementViewAndTheRampSymbolItsMode) {
  LoadPage();
  auto header = page_->FindName<platform::ui::TextBlock>(u"RCDIDN");
  // The measurement view is open after the load, so this shows the ramp in white at margin 12, 22.
  // Changing the tab moves the header to 10, 10, turns it black and brings in the black symbol.
  page_->SetMode(4);
  EXPECT_EQ(header->Margin().left, 12);
  EXPECT_EQ(header->Margin().top, 22);
  EXPECT_EQ(header->Foreground()->Color(), 0xFFFFFFFFu);
  EXPECT_FALSE(Visible(u"IMAGERAMPblack"));
  EXPECT_TRUE(Visible(u"IMAGERAMP"));
  EXPECT_EQ(TextOf(u"RCDunitText"), u"mA");
  Touch(u"IdeltaN");
  EXPECT_EQ(header->Margin().left, 10);
  EXPECT_EQ(header->Margin().top, 10);
  EXPECT_EQ(header->Foreground()->Color(), 0xFF000000u);
  EXPECT_TRUE(Visible(u"IMAGERAMPblack"));
  // The mode changes while another tab is open, so hiding the polarity tab cannot depend on the
  // measurement view.
  page_->SetMode(5);
  EXPECT_FALSE(Visible(u"RCDPOL")) << "the AUTO mode hides the polarity tab";
  EXPECT_EQ(TextOf(u"TabContentBox"), u"AUTO");
  page_->SetMode(1);
  EXPECT_TRUE(Visible(u"RCDPOL"));
}

TEST_F(RcdPageTest, ExitAfterAFinishedRunClearsTheResultAndRestartsTheReadout) {
  LoadPage();
  Running();
  OnRcdResult(*page_, Message(">10R203:25:"));
  ASSERT_TRUE(page_->Box().HasValue());
  // Set as a finished save would leave it; if EXIT did not clear it, the next result would count
  // as saved already.
  ResultSaved = true;
  instrument::Run().BoardPollingOn = false;
  // The first EXIT is used up by clearing the result, and the readout starts again. The second
  // finds nothing to clear and is handed back with false.
  EXPECT_TRUE(page_->OnExitKey());
  EXPECT_FALSE(page_->Box().HasValue());
  EXPECT_TRUE(instrument::Run().BoardPollingOn.load());
  EXPECT_FALSE(ResultSaved.load()) << "the next result can be saved";
  EXPECT_FALSE(page_->OnExitKey()) << "then EXIT leaves the page";
}

// A return from the save page polled the board with a result shown, and the
// voltages stored with the result were replaced by ones measured after it.
TEST_F(RcdPageTest, AReturnKeepsTheResultsVoltagesAndAsksForTheSupplyAgain) {
  LoadPage();
  platform::VirtualClock clock;
  // The result case comes first, so the reset at the top of the loop is what removes it before the
  // case without a result.
  for (const bool result : {true, false}) {
    ResetMeasurementResult(page_->Box());
    if (result) {
      Running();
      OnRcdResult(*page_, Message(">10R203:25:"));
      ASSERT_TRUE(page_->Box().HasValue());
    }
    // Switched off before the return, so the flag afterwards shows what OnPageReturned decided.
    instrument::Run().BoardPollingOn = false;
    FramesSent();
    page_->OnPageReturned();
    // The stop and start frames go out in both cases. Polling alone depends on the result: off
    // while one is shown, so its voltages stay, and on when there is none.
    EXPECT_EQ(FramesSent(), (std::vector<std::string>{">01E299::252", ">01S299::010"}))
        << "the readout begins again, so that the board reports the supply as it is now";
    EXPECT_EQ(instrument::Run().BoardPollingOn.load(), !result) << (result ? "a result" : "no result") << " shown";
  }
}

TEST_F(RcdPageTest, ShowingThePageRestartsTheReadoutExceptWhileAnAutoStepIsEdited) {
  LoadPage();
  platform::VirtualClock clock;
  FramesSent();
  page_->OnShow();
  // The stop frame comes first, so the board begins the readout from a known state even if one was
  // running.
  EXPECT_EQ(FramesSent(), (std::vector<std::string>{">01E299::252", ">01S299::010"}));
  EXPECT_TRUE(instrument::Run().BoardPollingOn.load());
  AutoEditMode = true;
  page_->OnShow();
  // The board stays untouched while a step is edited, although the page is shown in the same way.
  EXPECT_TRUE(FramesSent().empty());
  AutoEditMode = false;
  // StopMeasurement sends the stop frame without a new start and also switches the polling off, so
  // the page is left with no readout.
  page_->StopMeasurement();
  EXPECT_EQ(FramesSent(), (std::vector<std::string>{">01E299::252"}));
  EXPECT_FALSE(instrument::Run().BoardPollingOn.load());
}


// START ends a running automatic sequence in its first seven steps; a later
// step, and a run of any other mode, takes the run's usual stop.
TEST_F(RcdPageTest, StartEndsTheAutoSequenceUpToItsSeventhStep) {
  LoadPage();
  // Steps 0 and 6 are the ends of the accepted range, -1 and 7 the first values outside it. The
  // ramp and ½ × IΔn rows have steps inside the range, so their false comes from the mode.
  const struct {
    int mode;
    int step;
    bool ends;
  } cases[] = {{kAutoMode, 0, true},  {kAutoMode, 6, true}, {kAutoMode, 7, false},
               {kAutoMode, -1, false}, {kRampMode, 1, false}, {kHalfMode, 0, false}};
  for (const auto& c : cases) {
    page_->SetMode(c.mode);
    page_->SetAutoStep(c.step);
    EXPECT_EQ(page_->StartEndsSequence(), c.ends) << "mode " << c.mode << " step " << c.step;
  }
}

TEST_F(RcdPageTest, StartStopsARunningAutoSequenceAndTheWaitForSupply) {
  LoadPage();
  platform::VirtualClock clock;
  page_->SetType(1);
  page_->SetIdn(1);
  page_->SetMode(kAutoMode);
  SupplyOk = true;
  instrument::StartMeasurement();
  // One test is passed first, so that START meets the sequence under way, at step 1, and the
  // return to 0 below can be seen.
  OnRcdResult(*page_, Message(">10R205:1000:"));
  ASSERT_EQ(page_->GetAutoStep(), 1);
  FramesSent();
  // The return value 1 says that the key was taken, here as a stop and not as a new start.
  EXPECT_EQ(StartKeyPressed(), 1);
  EXPECT_FALSE(instrument::Run().MeasurementRunning.load()) << "START ends the sequence";
  // The order matters and not just the presence: the frame that ends the test must leave before
  // the others of the stop.
  EXPECT_EQ(FramesSent().front(), ">01E200::234") << "a stop from START ends the board's test";
  EXPECT_FALSE(page_->Box().HasValue()) << "the stopped sequence leaves nothing to save";
  EXPECT_EQ(page_->GetAutoStep(), 0);

  // After a trip the sequence waits for the supply; START ends it then too.
  instrument::StartMeasurement();
  // Two passes at ½ × IΔn and one trip bring the sequence to the point where 201 makes it wait for
  // the supply.
  OnRcdResult(*page_, Message(">10R205:1000:"));
  OnRcdResult(*page_, Message(">10R205:1000:"));
  OnRcdResult(*page_, Message(">10R203:20:"));
  page_->OnBoardStatus(Message(">10K201::"));
  ASSERT_TRUE(page_->AnswersStartByStopping());
  StartKeyPressed();
  EXPECT_FALSE(instrument::Run().MeasurementRunning.load());
  // Once stopped, the page no longer claims START, so the next press can begin a new run.
  EXPECT_FALSE(page_->AnswersStartByStopping());
}

}  // namespace
}  // namespace rcd

// The visual inspection page on its real layout and a real database: the
// verdict through run control's stop thread, the part-name panel, the save,
// EXIT in each of its cases and the page's auto-test steps.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/registration.h"
#include "controls/qwerty.h"
#include "instrument/run_control.h"
#include "measure/visual/visual_page.h"
#include "measure/visual/visual_step_params.h"
#include "platform/core/text.h"
#include "platform/core/thread.h"
#include "platform/ui/ui.h"
#include "shell/auto_run.h"
#include "shell/cursor.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "store/auto_test_link.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "tests/support/device_logs.h"
#include "tests/support/measure_page_support.h"
#include "tests/support/recording_steps.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"
#include "measure/visual/visual_function.h"

namespace visual {
namespace {

// The AUTO menu as a step's page sees it: it counts the step saves it is
// asked for.
class StepSaveCounter : public ShellPage, public AutoMenuSteps {
 public:
  // The count is atomic because the tests poll it through WaitFor while the step advance they
  // started may still be under way.
  explicit StepSaveCounter(std::atomic<int>& saves) : saves_(saves) {}
  void SaveStepResult() override { ++saves_; }

 private:
  std::atomic<int>& saves_;
};


using platform::ui::Ref;
using platform::ui::UserControl;
using testing_support::WaitFor;

class VisualPageTest : public testing_support::TempRootTest {
 protected:
  // The order counts: the mode flags are cleared before the program starts, the page is loaded
  // before ApplyLanguage so that its texts have somewhere to go, and it is shown last. Each test
  // therefore begins outside both AUTO modes, with the placeholder T325 as the part name and with
  // sounds enabled.
  void SetUp() override {
    AutoEditMode = false;
    AutoRunMode = false;
    // IdTexts gives each listed id a text that names it, so a test can tell which message is
    // shown: id 282 appears as "T282". An id that a test expects on the page has to be in this
    // list. ASSERT_NO_FATAL_FAILURE is needed because a fatal failure inside a helper only leaves
    // the helper, not SetUp.
    ASSERT_NO_FATAL_FAILURE(testing_support::StartPageProgram(
        temp_, testing_support::IdTexts({222, 223, 282, 283, 325, 337, 339, 346, 359, 382, 400}), &app_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMessageOverlays());
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"VisualInsp", kVisualInspectionPage, &page_));
    ApplyLanguage();
    ShowPage(kVisualInspectionPage);
    SoundsAllowed = true;
    SoundReady = true;
  }
  // The modes, hooks, page flags and sound switch are global, so a value left set would reach the
  // next test. The hooks go first because they were made from a RecordingSteps local to the test
  // body, which is already destroyed when this runs.
  void TearDown() override {
    SetAutoStepHooks({});
    instrument::ResetRunControl();
    page_.reset();
    testing_support::StopPageProgram(&app_);
    AutoEditMode = false;
    AutoRunMode = false;
    ResultSaved = false;
    SoundsAllowed = false;
    for (auto& f : PageReloadFlags) f = 0;
  }

  template <class T = platform::ui::Element>
  Ref<T> Find(std::u16string_view name) {
    return page_->FindName<T>(name);
  }
  std::u16string Text(std::u16string_view name) {
    auto block = Find<platform::ui::TextBlock>(name);
    return block ? block->Text() : u"<none>";
  }
  // An element that is not found counts as not visible, so only a true result also shows that the
  // name exists in the layout.
  bool Visible(std::u16string_view name) {
    auto e = Find(name);
    return e && e->IsVisible();
  }
  // The name must belong to a radio button of the layout: the result is dereferenced without a
  // null check, unlike in Text and Visible.
  bool Checked(std::u16string_view name) { return Find<platform::ui::RadioButton>(name)->IsChecked(); }
  void Click(std::u16string_view name) { testing_support::Click(Find<platform::ui::ButtonBase>(name)); }
  bool CursorRunning() {
    auto cursor = Find<Cursor>(u"cursor");
    return cursor && cursor->IsRunning();
  }
  std::u16string BoxText() { return page_->Box().TextElement()->Text(); }
  bool GuardSet() { return page_->VerdictGiven(); }
  // The verdict is on the box once the stop thread has released the guard.
  void WaitForVerdict(const std::u16string& text) {
    // Both conditions are needed. The text alone could be seen while the guard is still set, and a
    // verdict clicked at that moment would be ignored. The assertion only leaves this helper, so
    // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(WaitFor([&] { return BoxText() == text && !GuardSet(); }))
        << "the stop thread never showed " << platform::WideToUtf8(text) << "; the box shows "
        << platform::WideToUtf8(BoxText());
  }
  // The log keeps growing through a test, so a caller compares this count with one taken earlier
  // rather than with a fixed number.
  std::size_t Sounds(const std::string& file) { return testing_support::Count(temp_.Read("dev/sound.log"), file); }
  Ref<QWERTY> Keyboard() { return page_->GetQwertyKeyboard(); }
  // The part-name panel opened, what it shows erased, `name` typed.
  void TypeName(const std::u16string& name) {
    // The panel opens with the current name in the keyboard, so without the erasing loop the typed
    // characters would be appended to it. The name is not yet taken when this returns: the caller
    // still has to press Enter, by the button or by the external key.
    Click(u"SelectPartTab");
    ASSERT_TRUE(page_->PartPanelShown());
    while (!Keyboard()->GetText().empty()) Keyboard()->OnBackspace();
    for (char16_t c : name) Keyboard()->OnKey(c);
  }

  Ref<platform::ui::Application> app_;
  Ref<VisualInsp> page_;
};

// The three ways to give a verdict run one after another on the same page, so every case first
// undoes what the one before left behind.
TEST_F(VisualPageTest, PassFailAndStartShowTheVerdictWithItsSound) {
  // An outcome of 1 is a pass and 0 a fail. A null tab means that no tab was clicked, and the
  // check for its deselection is skipped.
  struct Case {
    const char* what;
    std::function<void()> act;
    std::u16string text;
    int outcome;
    const char* sound;
    const char16_t* tab;
  };
  // START acts as a PASS: it expects the same text, outcome and sound. The sound names are
  // searched for in the log exactly as spelled here.
  const Case cases[] = {
      {"PASS", [&] { Click(u"PassTab"); }, u"T282", 1, "rsult OK.wav", u"PassTab"},
      {"FAIL", [&] { Click(u"FailTab"); }, u"T283", 0, "result BAD.wav", u"FailTab"},
      {"START", [&] { GetShellPage(kVisualInspectionPage)->OnStartKeyPressed(); }, u"T282", 1, "rsult OK.wav",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetMeasurementResult(page_->Box());
    // Set to true on purpose, so that the false expected below can only come from this case's
    // verdict.
    ResultSaved = true;
    SoundReady = true;
    // PASS and START share one sound file. The count is taken before the verdict, so START needs
    // an entry of its own and cannot succeed on the one PASS left in the log.
    const std::size_t before = Sounds(c.sound);
    c.act();
    ASSERT_NO_FATAL_FAILURE(WaitForVerdict(c.text));
    EXPECT_EQ(page_->Box().GetOutcome(), c.outcome);
    EXPECT_TRUE(page_->Box().HasValue());
    EXPECT_EQ(c.outcome == 1, page_->Box().GoodFrame()->IsVisible()) << "the pass look";
    EXPECT_EQ(c.outcome == 0, page_->Box().BadFrame()->IsVisible()) << "the fail look";
    EXPECT_FALSE(ResultSaved.load()) << "a new verdict may be saved again";
    // The sound may reach the log later than the verdict reaches the box, so it is waited for
    // instead of being read once.
    EXPECT_TRUE(WaitFor([&] { return Sounds(c.sound) > before; })) << c.sound << " never played";
    if (c.tab) {
      EXPECT_FALSE(Checked(c.tab)) << "the clicked tab is deselected again";
    }
    EXPECT_TRUE(instrument::StopAllowed()) << "the inspection's stop leaves StopAllowed set";
    // The status icon shows no verdict of its own: the box carries it.
    for (const char16_t* image : {u"OK", u"NOTOK"}) {
      // The icon may have no such image at all; a null result is as good as a hidden one here.
      auto e = Find<StatusIcon>(u"statusicon")->FindElement(image);
      EXPECT_TRUE(!e || !e->IsVisible()) << platform::WideToUtf8(image);
    }
  }
  EXPECT_EQ(instrument::Run().MeasurementRunning.load(), false);
}

// The stop thread is held at run control's lock: a second verdict meanwhile
// is ignored; once the first is shown the guard is released and the next
// verdict is taken.
TEST_F(VisualPageTest, ASecondVerdictBeforeTheFirstIsShownIsIgnored) {
  {
    // Holding the lock makes the test independent of timing: the stop thread cannot finish the
    // first verdict, so the later inputs surely arrive while it is pending. The scope must close
    // before the wait below, or T282 could never appear and the wait would time out.
    std::lock_guard<platform::CriticalSection> hold(instrument::RunControlLock());
    Click(u"PassTab");
    // The guard is already set when Click returns, although the stop thread is still blocked. That
    // is what turns away a second input that follows at once.
    EXPECT_TRUE(GuardSet());
    Click(u"FailTab");
    GetShellPage(kVisualInspectionPage)->OnStartKeyPressed();
    EXPECT_EQ(page_->VerdictChoice(), 1) << "FAIL while PASS was pending";
    EXPECT_TRUE(BoxText().empty()) << "nothing is shown while the stop thread waits";
  }
  ASSERT_NO_FATAL_FAILURE(WaitForVerdict(u"T282"));
  // This FAIL is the same input that was ignored above; that it now reaches the box shows the
  // guard was released.
  Click(u"FailTab");
  ASSERT_NO_FATAL_FAILURE(WaitForVerdict(u"T283"));
}

TEST_F(VisualPageTest, PartNamePanelTypesEntersAndClearsTheVerdict) {
  EXPECT_EQ(Text(u"CheckPartTextBox2"), u"T325");
  Click(u"PassTab");
  // The verdict is put on the box first, so that the check after Enter can see the new name clear
  // it.
  ASSERT_NO_FATAL_FAILURE(WaitForVerdict(u"T282"));

  Click(u"SelectPartTab");
  EXPECT_TRUE(Visible(u"SelectPartPage"));
  EXPECT_TRUE(Visible(u"QWERTYKeyboard"));
  EXPECT_TRUE(CursorRunning());
  EXPECT_FALSE(Checked(u"SelectPartTab"));
  EXPECT_EQ(Find<platform::ui::TextBox>(u"TNameTextBox")->Text(), u"") << "the placeholder is no name to edit";
  EXPECT_EQ(Keyboard()->GetText(), u"");
  // The limit is 31 but a name holds 30 characters, because a key is refused when the text would
  // reach the limit. With 30 characters typed, the Z below would make 31 and is dropped.
  EXPECT_EQ(Keyboard()->GetMaxLength(), 31);

  while (!Keyboard()->GetText().empty()) Keyboard()->OnBackspace();
  // Apart from filling the name exactly, this text carries an apostrophe, a percent sign, blanks
  // and digits, which all have to pass through the keyboard and the panel unchanged.
  const std::u16string thirty = u"PUMP'S LID 100% OK 0123456789A";
  ASSERT_EQ(thirty.size(), 30u);
  for (char16_t c : thirty) Keyboard()->OnKey(c);
  Keyboard()->OnKey(u'Z');
  EXPECT_EQ(Keyboard()->GetText(), thirty) << "a 31st character is refused";

  Click(u"Enter");
  EXPECT_EQ(Text(u"CheckPartTextBox2"), thirty);
  EXPECT_EQ(page_->GetPartName(), thirty);
  EXPECT_FALSE(Visible(u"SelectPartPage"));
  EXPECT_FALSE(CursorRunning());
  EXPECT_FALSE(page_->Box().HasValue()) << "a new name clears the shown verdict";
  EXPECT_FALSE(page_->SaveResult(LoadLastSavedCustomer())) << "nothing to save until PASS or FAIL";

  // Enter with the panel closed does nothing.
  page_->OnEnter();
  // The external key is tried as well as the page's own handler, since both lead to Enter and
  // neither may reopen the panel or change the name.
  GetShellPage(kVisualInspectionPage)->OnEnterKeyTyped();
  EXPECT_EQ(Text(u"CheckPartTextBox2"), thirty);
  EXPECT_FALSE(Visible(u"SelectPartPage"));
}

// The placeholder was edited as the name: typing on a fresh page appended
// to it and "Part nameMOTOR" was stored.
TEST_F(VisualPageTest, NameTypedOnAFreshPageIsExactlyWhatWasTyped) {
  Customer c;
  // The customer has to exist before the save at the end, which goes to whichever one
  // LoadLastSavedCustomer returns.
  ASSERT_EQ(c.Add(u"ACME"), kNameDone);
  EXPECT_EQ(page_->GetPartName(), u"") << "the placeholder is not a name";
  Click(u"SelectPartTab");
  for (char16_t ch : std::u16string(u"MOTOR")) Keyboard()->OnKey(ch);
  Click(u"Enter");
  EXPECT_EQ(Text(u"CheckPartTextBox2"), u"MOTOR");
  // A language pass puts the placeholder in the box: a name stays.
  ApplyLanguage();
  EXPECT_EQ(Text(u"CheckPartTextBox2"), u"MOTOR");
  // Opened again, the panel edits the name itself.
  Click(u"SelectPartTab");
  EXPECT_EQ(Keyboard()->GetText(), u"MOTOR");
  // One more character on the reopened panel turns MOTOR into MOTOR2, which is the value the
  // stored row is checked for. A panel that opened empty would store just "2".
  Keyboard()->OnKey(u'2');
  Click(u"Enter");
  Click(u"FailTab");
  ASSERT_NO_FATAL_FAILURE(WaitForVerdict(u"T283"));
  EXPECT_EQ(GetShellPage(kVisualInspectionPage)->SaveResultFor(LoadLastSavedCustomer()), 1);
  // A return of 1 from SaveResultFor does not mean the row is there yet: the save thread writes
  // it, so the database is polled before the row is compared.
  ASSERT_TRUE(WaitFor([] {
    return testing_support::Rows("SELECT NAME FROM VISUAL_INSPResults WHERE NAME IS NOT NULL").size() == 1;
  })) << "the save thread never stored the name";
  EXPECT_EQ(testing_support::Rows("SELECT NAME FROM VISUAL_INSPResults"), std::vector<std::string>{"MOTOR2"});
}

// The name is typed but the panel's Enter button is not clicked; the external key alone must take
// the name and close the panel.
TEST_F(VisualPageTest, ExternalEnterTakesTheNameOnlyWhileThePanelIsOpen) {
  ASSERT_NO_FATAL_FAILURE(TypeName(u"DOOR"));
  GetShellPage(kVisualInspectionPage)->OnEnterKeyTyped();
  EXPECT_EQ(Text(u"CheckPartTextBox2"), u"DOOR");
  EXPECT_FALSE(page_->PartPanelShown());
}

TEST_F(VisualPageTest, SaveStoresTheVerdictAndNameUnderTheCustomer) {
  Customer c;
  ASSERT_EQ(c.Add(u"ACME"), kNameDone);
  // The apostrophe and the percent sign would damage the name if it were pasted into SQL or a
  // format string, so it must come back exactly as typed.
  ASSERT_NO_FATAL_FAILURE(TypeName(u"LID'S 5%"));
  Click(u"Enter");
  EXPECT_EQ(GetShellPage(kVisualInspectionPage)->SaveResultFor(LoadLastSavedCustomer()), 0)
      << "no verdict: nothing is built";
  Click(u"FailTab");
  ASSERT_NO_FATAL_FAILURE(WaitForVerdict(u"T283"));
  EXPECT_EQ(GetShellPage(kVisualInspectionPage)->SaveResultFor(LoadLastSavedCustomer()), 1);
  ASSERT_TRUE(WaitFor([] { return testing_support::Rows("SELECT COUNT(*) FROM VISUAL_INSPResults") ==
                                  std::vector<std::string>{"1"}; }))
      << "the save thread never stored the result";
  // The record is waited for on its own, because a row in the result table does not show that the
  // measurement's 150 bytes are stored too.
  EXPECT_TRUE(WaitFor([] {
    return testing_support::Rows("SELECT length(MEASUREMENT_HEX) FROM Measurement") == std::vector<std::string>{"150"};
  }));
  // The joins check the keys as well as the values: a row filed under a wrong customer or
  // measurement id would drop out of the result. The expected line reads type 50, not passed,
  // customer ACME, verdict 0, then the name.
  EXPECT_EQ(testing_support::Rows("SELECT m.Measurement_Type, m.MEAS_PASSED, c.Customer_name, r.RESULT_1, r.NAME "
                                  "FROM Measurement m JOIN Customer c ON c.Customer_ID = m.Customer_ID "
                                  "JOIN VISUAL_INSPResults r ON r.Measurement_ID = m.Measurement_ID"),
            std::vector<std::string>{"50|0|ACME|0|LID'S 5%"});
}

TEST_F(VisualPageTest, ExitByStateAndMode) {
  testing_support::RecordingSteps<VisualInspStepParams> steps;
  // The cases that load or complete a step go through these hooks, so they need no stored step in
  // the database.
  SetAutoStepHooks(steps.Hooks());
  // The field handled is what OnExitKeyPressed must return. In the cases outside the AUTO modes
  // with the panel closed it is false, and the page shown does not change.
  struct Case {
    const char* what;
    std::function<void()> prepare;
    bool handled;
    PageId pageAfter;
    bool measurementTab;
    bool resultSavedAfter;
  };
  // EXIT undoes one level at a time outside the AUTO modes: it closes the panel, then goes back to
  // the Measurement tab, and only with that tab selected does it clear ResultSaved. The third case
  // prepares nothing, as the second is checked to leave the Measurement tab selected.
  const Case cases[] = {
      {"panel open", [&] { Click(u"SelectPartTab"); }, true, kVisualInspectionPage, true, true},
      {"outside the AUTO modes, another tab selected",
       [&] { Find<platform::ui::RadioButton>(u"PassTab")->SetIsChecked(true); }, false, kVisualInspectionPage, true,
       true},
      {"outside the AUTO modes, the Measurement tab selected", [] {}, false, kVisualInspectionPage, true, false},
      {"auto-test run", [&] { AutoRunMode = true; }, true, kAutoMenuPage, true, true},
      {"auto-test edit of a stored step",
       [&] {
         // The mode is set before the step is loaded. The second argument of LoadAutoStep is true
         // for editing and false for a run.
         AutoEditMode = true;
         page_->LoadAutoStep(std::make_shared<AutoStep>(3, kVisualInspectionPage, 1), true);
       },
       true, kAutoMenuPage, true, true},
      {"auto-test edit of a new step",
       [&] {
         AutoEditMode = true;
         page_->BeginAutoStepCreation();
       },
       true, kAutoSelectStepPage, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both modes are cleared before ShowPage, so that the page is shown as a normal one and
    // nothing of the previous case's step carries over.
    AutoRunMode = false;
    AutoEditMode = false;
    ShowPage(kVisualInspectionPage);
    ResultSaved = true;
    c.prepare();
    const bool handled = GetShellPage(kVisualInspectionPage)->OnExitKeyPressed();
    EXPECT_EQ(handled, c.handled);
    EXPECT_EQ(CurrentPageId.load(), c.pageAfter);
    EXPECT_EQ(Checked(u"Measurement"), c.measurementTab);
    EXPECT_FALSE(page_->PartPanelShown());
    EXPECT_EQ(ResultSaved.load(), c.resultSavedAfter);
    // The flags still hold what prepare set, so this applies to the AUTO cases alone: leaving the
    // page must also hide the step's button and label.
    if (AutoRunMode || AutoEditMode) {
      EXPECT_FALSE(Visible(u"AUTOComplete"));
      EXPECT_FALSE(Visible(u"MeasurementAUTOLabel"));
    }
  }
}

TEST_F(VisualPageTest, CreatingAStepAndTheNextNormalShowResetsTheName) {
  AutoEditMode = true;
  page_->BeginAutoStepCreation();
  // Creating a step captions the button with text 382, while editing a stored one uses 337.
  EXPECT_EQ(Find<platform::ui::Button>(u"AUTOComplete")->Content(), u"T382");
  EXPECT_TRUE(Visible(u"AUTOComplete"));
  EXPECT_TRUE(Visible(u"MeasurementAUTOLabel"));
  // The flag is a reminder for a later show: 1 means the page holds a step's name, which the next
  // show outside both modes has to drop. It is back at 0 once that has happened.
  EXPECT_EQ(PageReloadFlags[kVisualInspectionPage].load(), 1);
  EXPECT_TRUE(page_->CreatingStep());
  ASSERT_NO_FATAL_FAILURE(TypeName(u"VALVE"));
  Click(u"Enter");
  EXPECT_EQ(page_->CurrentStepParams().has_value(), true);
  // The parameters are built from the page's present name, so Enter has to take VALVE before they
  // are read.
  EXPECT_EQ(page_->CurrentStepParams()->Get<VisualInspStepParams>().partName, u"VALVE");

  // COMPLETE goes back to the step selection with the new step.
  Click(u"AUTOComplete");
  EXPECT_EQ(CurrentPageId.load(), kAutoSelectStepPage);
  EXPECT_FALSE(Visible(u"AUTOComplete"));

  // An AUTO page in between keeps the flag; the next show outside both modes
  // forgets the step's name.
  ShowPage(kVisualInspectionPage);
  EXPECT_EQ(Text(u"CheckPartTextBox2"), u"VALVE");
  AutoEditMode = false;
  // Another page is shown in between, so that the inspection page is really entered again with
  // both modes off.
  ShowPage(kBootScreenPage);
  ShowPage(kVisualInspectionPage);
  EXPECT_EQ(Text(u"CheckPartTextBox2"), u"T325");
  EXPECT_EQ(PageReloadFlags[kVisualInspectionPage].load(), 0);
  EXPECT_FALSE(Visible(u"AUTOComplete"));
}

TEST_F(VisualPageTest, LoadedStepShowsItsNameAndEditingStoresTheNewOne) {
  testing_support::RecordingSteps<VisualInspStepParams> steps;
  // This is the name the hooks hand out as the step's stored parameters, in place of a database
  // row.
  steps.stored.partName = u"GUARD'S RAIL";
  SetAutoStepHooks(steps.Hooks());

  // In a run: label text 359, COMPLETE collapsed, the verdict choice -1.
  AutoRunMode = true;
  page_->LoadAutoStep(std::make_shared<AutoStep>(8, kVisualInspectionPage, 2), false);
  EXPECT_EQ(Text(u"CheckPartTextBox2"), u"GUARD'S RAIL");
  EXPECT_EQ(page_->VerdictChoice(), -1);
  EXPECT_EQ(Text(u"MeasurementAUTOLabel"), u"T359");
  EXPECT_TRUE(Visible(u"MeasurementAUTOLabel"));
  EXPECT_FALSE(Visible(u"AUTOComplete"));
  EXPECT_TRUE(Checked(u"Measurement"));
  EXPECT_FALSE(page_->Box().HasValue());

  // Editing: label 339, COMPLETE 337 shown; COMPLETE stores the page's name
  // and shows the AUTO menu after its step list was reloaded.
  AutoRunMode = false;
  AutoEditMode = true;
  page_->LoadAutoStep(std::make_shared<AutoStep>(8, kVisualInspectionPage, 2), true);
  EXPECT_EQ(Text(u"MeasurementAUTOLabel"), u"T339");
  EXPECT_EQ(Find<platform::ui::Button>(u"AUTOComplete")->Content(), u"T337");
  EXPECT_TRUE(Visible(u"AUTOComplete"));
  ASSERT_NO_FATAL_FAILURE(TypeName(u"RAIL 2"));
  // The same key does two things in turn. With the panel open it takes the name and closes the
  // panel; with the panel closed in edit mode it completes the step. The name must therefore come
  // first, or the old one would be written.
  GetShellPage(kVisualInspectionPage)->OnEnterKeyTyped();  // the name
  GetShellPage(kVisualInspectionPage)->OnEnterKeyTyped();  // COMPLETE
  ASSERT_EQ(steps.written.size(), 1u);
  EXPECT_EQ(steps.written[0].partName, u"RAIL 2");
  EXPECT_EQ(steps.reloads, 1);
  EXPECT_EQ(CurrentPageId.load(), kAutoMenuPage);
  EXPECT_FALSE(Visible(u"AUTOComplete"));

  // Outside the AUTO modes COMPLETE is refused and stores nothing.
  AutoEditMode = false;
  // The method is called directly because the button is hidden by now. The count staying at 1
  // shows that no second write took place.
  page_->CompleteAutoStep();
  EXPECT_EQ(steps.written.size(), 1u);
}

// In a run the verdict hands over to the run, which saves the step and
// releases the page; the guard stays set until that release.
TEST_F(VisualPageTest, InARunTheStepAdvanceReleasesTheGuard) {
  AutoRunMode = true;
  page_->LoadAutoStep(std::make_shared<AutoStep>(8, kVisualInspectionPage, 2), false);
  std::atomic<int> saves{0};
  // The counter takes the place of the AUTO menu page, where the step advance asks for the save.
  // It stores nothing, so the test sees only that it was asked, and how often.
  SetPage(kAutoMenuPage, std::make_shared<StepSaveCounter>(saves));

  Click(u"FailTab");
  // Waiting for the guard as well matters here: a PASS clicked after the save request but before
  // the release would be ignored, and the second wait would time out.
  ASSERT_TRUE(WaitFor([&] { return saves == 1 && !GuardSet(); })) << "the step advance never released the page";
  EXPECT_EQ(BoxText(), u"T283");
  Click(u"PassTab");
  ASSERT_TRUE(WaitFor([&] { return saves == 2 && BoxText() == u"T282"; })) << "the next verdict was not taken";
}

// A step's result in a run is stored under the auto-test customer, tied to
// the running test, instance and step.
TEST_F(VisualPageTest, StepResultInARunIsStoredLinkedToTheRun) {
  store::SetAutoTestLinkSource([](store::AutoTestLink* link) {
    *link = {3, 11, 27};
    return true;
  });
  AutoRunMode = true;
  // The step's id 27 is the same as in the link above, as it would be in a real run.
  page_->LoadAutoStep(std::make_shared<AutoStep>(27, kVisualInspectionPage, 3), false);
  std::atomic<int> saves{0};
  SetPage(kAutoMenuPage, std::make_shared<StepSaveCounter>(saves));
  Click(u"PassTab");
  ASSERT_NO_FATAL_FAILURE(WaitForVerdict(u"T282"));
  // The counter only counts the run's request, so the test makes the save itself. It must come
  // after the verdict is shown, since SaveResult returns false without one.
  EXPECT_EQ(page_->SaveResult(LoadAutoCustomer()), true);
  // The line reads customer -1, test 3, instance 11 and step 27 from the link, then 1 and 1 for
  // the pass in both tables.
  EXPECT_TRUE(WaitFor([] {
    return testing_support::Rows("SELECT m.Customer_ID, m.AUTO_TEST_ID, m.AUTO_TEST_ID_INSTANCE, m.AUTO_STEP_ID, "
                                 "m.MEAS_PASSED, r.RESULT_1 FROM Measurement m JOIN VISUAL_INSPResults r ON "
                                 "r.Measurement_ID = m.Measurement_ID") == std::vector<std::string>{"-1|3|11|27|1|1"};
  })) << "the step's result was never stored linked to the run";
  // TearDown does not reset the link source, so it is cleared here; otherwise later saves in this
  // process would be tied to this run.
  store::SetAutoTestLinkSource({});
}

TEST_F(VisualPageTest, StepRowShowsTheCaptionAndTheStepsName) {
  testing_support::RecordingSteps<VisualInspStepParams> steps;
  steps.stored.partName = u"HOSE";
  SetAutoStepHooks(steps.Hooks());
  auto run = [] { return std::make_shared<platform::ui::Run>(); };
  AutoResultRow row;
  // The runs start with the text "old", so the checks below can tell a run that was emptied from
  // one that was never touched.
  for (auto& r : row.parameterRuns) {
    r = run();
    r->SetText(u"old");
  }
  for (auto& r : row.resultRuns) r = run();
  for (auto& i : row.icons) i = std::make_shared<platform::ui::Image>();
  row.hasResult = true;
  row.resultText = u"T283";
  row.state = 0;
  page_->BuildAutoResultTexts(AutoStep(4, kVisualInspectionPage, 2), row);
  EXPECT_EQ(row.parameterRuns[0]->Text(), u"T400: HOSE");
  for (std::size_t i = 1; i < row.parameterRuns.size(); ++i) EXPECT_EQ(row.parameterRuns[i]->Text(), u"");
  EXPECT_EQ(row.resultRuns[0]->Text(), u"T283");
  EXPECT_TRUE(row.icons[2]->IsVisible()) << "a failed step shows the third image";
  EXPECT_EQ(Text(u"CheckPartTextBox2"), u"T325") << "drawing a row leaves the page's own name";

  // The row still has hasResult set and its result text filled in, so the empty run can only be
  // due to the edit mode.
  AutoEditMode = true;
  page_->BuildAutoResultTexts(AutoStep(4, kVisualInspectionPage, 2), row);
  EXPECT_EQ(row.resultRuns[0]->Text(), u"") << "no result while a test is built";
}

}  // namespace
}  // namespace visual

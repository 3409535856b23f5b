/*
 * Runs the name page, where one keyboard serves to name a new test, a copy, a renamed test or a
 * run, and to edit a measurement comment. An opener stores the test or measurement, then SetMode
 * or OpenRename records the mode and fills caption and keyboard. ENTER and the exit key both
 * branch on that stored mode, so it must match the data held. The test, mode, measurement ID and
 * previous test ID are shared under the page's mutex, which the ENTER handlers release before they
 * switch pages.
 */
#include "autotest/create_name.h"
#include "autotest/auto_navigation.h"

#include "autotest/auto_menu.h"
#include "controls/keyboard.h"
#include "controls/qwerty.h"
#include "measure/autotest/autotest_results.h"
#include "platform/ui/binder.h"
#include "platform/core/text.h"
#include "shell/auto_run.h"
#include "shell/cursor.h"
#include "shell/messages.h"
#include "shell/sounds.h"
#include "shell/text_elements.h"
#include "store/auto_tests.h"
#include "store/language.h"
#include "store/levels.h"
#include "store/measurement_comments.h"

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::Ref;
using platform::ui::Visibility;

namespace {

// Null when the page is not there or is not an AUTOMenu, so callers test the result before using
// it.
std::shared_ptr<AUTOMenu> Menu() { return std::dynamic_pointer_cast<AUTOMenu>(GetPage(AUTOMenu::kPageId)); }

// The empty-text warning: the text, hidden after 2 s, no header step.
void ShowEmptyTextWarning() {
  Ref<WarningMessage> w = WarningOverlay();
  MessageShown = true;
  if (!w) return;
  w->SetText(GetText(AUTOCreateName::kEmptyNameTextId));
  w->StartAutoHide();
  w->SetVisibility(Visibility::Visible);
}

// Makes an owned string of the stored text, so that captions can be joined with +.
std::u16string Text(int textId) { return std::u16string(GetText(textId)); }

}  // namespace

AUTOCreateName::AUTOCreateName() = default;
AUTOCreateName::~AUTOCreateName() = default;

// One element that fails to bind turns the whole result into E_FAIL, whatever the binder's own
// code was.
HResult AUTOCreateName::BindElements() {
  platform::ui::Binder bind(*this, "AUTOCreateName");
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(headerText_, u"HeaderText")
      .Required(newRecord_, u"NewRecord")
      .Required(keyboardControl_, u"Keyboard")
      .Required(nameTextBox_, u"NameTextBox")
      .Required(newRecordCopy_, u"NewRecord_Copy")
      .Required(enter_, u"Enter")
      .Required(keyboard_, u"QWERTYKeyboard")
      .Required(nameBox_, u"TNameTextBox")
      .Required(cursor_, u"cursor")
      .Required(afterCaret_, u"OstanekTexta")
      .Required(spaceButton_, u"SpaceButton");
  return bind.Result() == platform::S_OK ? platform::S_OK : platform::E_FAIL;
}

// Handlers are attached even after a failed binding, to those elements that were found; the null
// checks here and throughout the page exist for that case. The binding result is still what the
// caller gets.
HResult AUTOCreateName::OnLoaded() {
  const HResult hr = BindElements();
  if (enter_) enter_->Click().Add(Delegate::Bind(this, &AUTOCreateName::OnEnter));
  if (spaceButton_) spaceButton_->Click().Add(Delegate::Bind(this, &AUTOCreateName::OnSpace));
  const Delegate none = Delegate::Bind(this, &AUTOCreateName::OnNotImplemented);
  if (newRecord_) newRecord_->Click().Add(none);
  if (newRecordCopy_) newRecordCopy_->Click().Add(none);
  if (nameTextBox_) {
    nameTextBox_->PointerPressed().Add(none);
    nameTextBox_->PointerReleased().Add(none);
  }
  // The keyboard edits two elements: the name box and the separate element for the text after the
  // caret. Both are therefore emptied together when the keyboard is prepared.
  if (keyboard_) keyboard_->SetTarget(nameBox_, afterCaret_);
  return hr;
}

HResult AUTOCreateName::OnNotImplemented(Element*, const EventArgs&) { return platform::E_NOTIMPL; }

// ---- Openers -----------------------------------------------------------------------

void AUTOCreateName::SetAutoTest(std::shared_ptr<AutoTest> test) {
  Lock lock(mutex_);
  test_ = std::move(test);
}

// Needed before SetMode for a comment. The new-test, edit and instance modes set the ID back to 0,
// so an ID given for them does not last.
void AUTOCreateName::SetMeasurementId(int measurementId) {
  Lock lock(mutex_);
  measurementId_ = measurementId;
}

void AUTOCreateName::SetCaption(std::u16string_view caption) {
  if (nameTextBox_) nameTextBox_->SetText(caption);
}

// Empties and opens the keyboard with a length limit. A null prefill leaves it empty; otherwise
// the prefill is placed before the caret, written to the box and read back, so that keyboard and
// box agree before the first key. The limit is set ahead of the prefill.
void AUTOCreateName::PrepareKeyboard(int limit, const std::u16string* prefill) {
  // The box goes first: opening the keyboard takes the box's text.
  if (nameBox_) nameBox_->SetText(u"");
  if (afterCaret_) afterCaret_->SetText(u"");
  if (!keyboard_) return;
  keyboard_->Clear();
  keyboard_->Open();
  keyboard_->SetVisibility(Visibility::Visible);
  if (cursor_) cursor_->Start();
  keyboard_->ResetTargetFont();
  keyboard_->SetMaxLength(limit);
  if (prefill) {
    keyboard_->SetTextBeforeCaret(*prefill);
    keyboard_->WriteTarget();
    keyboard_->SyncFromTarget();
    if (cursor_) cursor_->Start();
  }
}

// Returns false only for edit mode without a last edited test. Modes 8 and 9 are not prepared here
// but by OpenRename: passed to this method, they would be stored and accepted with the page left
// as it was.
bool AUTOCreateName::SetMode(int mode) {
  Lock lock(mutex_);
  mode_ = mode;
  switch (mode) {
    case kNameModeNewTest: {
      SetTextBlockLinesById(headerText_, kNewTestHeaderTextId);
      if (nameTextBox_) nameTextBox_->SetContent(u"");
      PrepareKeyboard(kNameLimit, nullptr);
      measurementId_ = 0;
      // The mark is read before the new test is created, so previousTestId_ names the test that
      // held it earlier, or -1 for none. DiscardNewTest gives the mark back to that test.
      const std::unique_ptr<AutoTest> marked = LoadLastEditedAutoTest();
      previousTestId_ = marked ? marked->GetId() : -1;
      // The test exists from this moment, before a name is typed; ENTER only renames it, and the
      // exit key has to delete it.
      test_ = AutoTest::CreateEmpty(NextFreeAutoTestId());
      const int id = test_ ? test_->GetId() : 0;
      // The number is padded to three digits: ID 7 shows as 007, while 1234 would show in full.
      SetCaption(Text(kTestCaptionTextId) + u": " + platform::FormatW(u"%03d", id) + u" " +
                 (test_ ? test_->GetName() : std::u16string()));
      return true;
    }
    // Nothing is created on opening: test_ is the source itself and the copy is made on ENTER, so
    // the exit key has nothing to undo. The caption shows the next free number, not the source's,
    // and the box starts with the source's name.
    case kNameModeEdit: {
      SetTextBlockLinesById(headerText_, kCopyHeaderTextId);
      measurementId_ = 0;
      std::shared_ptr<AutoTest> marked = LoadLastEditedAutoTest();
      if (!marked) {
        // Nothing of an earlier opening is kept for this one.
        previousTestId_ = -1;
        test_.reset();
        PlayDisabledSound();
        return false;
      }
      PlayButtonSound();
      previousTestId_ = marked->GetId();
      SetCaption(Text(kTestCaptionTextId) + u": " + platform::FormatW(u"%03d", NextFreeAutoTestId()));
      if (nameTextBox_) nameTextBox_->SetContent(u"");
      const std::u16string name = marked->GetName();
      test_ = std::move(marked);
      PrepareKeyboard(kNameLimit, &name);
      return true;
    }
    // Works on the test handed over by SetAutoTest. Without one the caption is left alone, and
    // ENTER will refuse.
    case kNameModeInstance:
      SetTextBlockLinesById(headerText_, kRunHeaderTextId);
      measurementId_ = 0;
      if (test_) SetCaption(Text(kRunCaptionTextId) + u" " + test_->GetName());
      if (nameTextBox_) nameTextBox_->SetContent(u"");
      PrepareKeyboard(kNameLimit, nullptr);
      return true;
    case kNameModeComment: {
      SetTextBlockLinesById(headerText_, kCommentHeaderTextId);
      test_.reset();
      comment_.clear();
      // An ID of 0 or less reads nothing, and the comment cleared above keeps an earlier
      // measurement's text from showing up.
      if (measurementId_ > 0) comment_ = ReadMeasurementComment(measurementId_);
      SetCaption(u"");
      if (nameTextBox_) nameTextBox_->SetContent(u"");
      PrepareKeyboard(kCommentLimit, nullptr);
      // The keyboard holds 30 characters: a longer stored comment is shown
      // cut, and stays stored whole until ENTER writes the typed text.
      if (nameBox_) nameBox_->SetText(comment_.substr(0, QWERTY::kMaxText));
      // The text went straight into the box, past the keyboard, which must read it back; otherwise
      // ENTER would take the keyboard's own empty text.
      if (keyboard_) keyboard_->SyncFromTarget();
      return true;
    }
    default:
      return true;
  }
}

// Fills the page for the test already in test_, with its present name ready to edit. Without a
// test it plays the refusal sound and leaves caption and keyboard as they were.
void AUTOCreateName::PrepareRename() {
  Lock lock(mutex_);
  measurementId_ = 0;
  if (!test_) {
    PlayDisabledSound();
    return;
  }
  SetCaption(Text(kTestCaptionTextId) + u" " + platform::FormatW(u"%03d", test_->GetId()) + u" " + test_->GetName());
  SetTextBlockLinesById(headerText_, kNewTestHeaderTextId);
  if (nameTextBox_) nameTextBox_->SetContent(u"");
  const std::u16string name = test_->GetName();
  PrepareKeyboard(kNameLimit, &name);
}

// Mode 8 or 9 is stored for ENTER and the exit key. It decides where a rename leads: 8 goes on to
// the step list, 9 back to the AUTO menu.
void AUTOCreateName::OpenRename(std::shared_ptr<AutoTest> test, int mode) {
  {
    Lock lock(mutex_);
    test_ = std::move(test);
    mode_ = mode;
  }
  PrepareRename();
}

// ---- ENTER ---------------------------------------------------------------------------

HResult AUTOCreateName::OnEnter(Element*, const EventArgs&) {
  std::u16string text;
  int mode;
  {
    // Text and mode are copied under one lock, so they belong together, and the lock is gone
    // before a handler switches pages.
    Lock lock(mutex_);
    text = keyboard_ ? keyboard_->GetText() : std::u16string();
    mode = mode_;
  }
  // Empty text is refused for names but accepted for a comment, where it is written like any other
  // text.
  if (text.empty() && mode != kNameModeComment) {
    ShowEmptyTextWarning();
    return platform::S_OK;
  }
  switch (mode) {
    case kNameModeNewTest: EnterNewTest(text); break;
    case kNameModeEdit: EnterCopy(text); break;
    case 8:
    case 9: EnterRename(text, mode); break;
    case kNameModeInstance: EnterRunName(text); break;
    case kNameModeComment: EnterComment(text); break;
    default: break;
  }
  return platform::S_OK;
}

// ENTER from typed keys counts only while the on-screen keyboard is visible.
void AUTOCreateName::OnEnterKeyTyped() {
  if (keyboard_ && keyboard_->IsVisible()) OnEnter(nullptr, {});
}

void AUTOCreateName::EnterNewTest(const std::u16string& text) {
  std::shared_ptr<AutoTest> test;
  {
    Lock lock(mutex_);
    // A name already in use leaves the test and the typed text untouched, so the user can correct
    // it and press ENTER again.
    if (AutoTestNameExists(text)) {
      ShowHeaderWarning(kNameExistsTextId);
      return;
    }
    test = test_;
    if (!test) {
      PlayDisabledSound();
      return;
    }
    PlayButtonSound();
    test->Rename(text);
    StopCursor();
    if (keyboard_) keyboard_->ClearTarget();
  }
  ShowAutoSelectStep(test);
}

void AUTOCreateName::EnterCopy(const std::u16string& text) {
  {
    Lock lock(mutex_);
    std::shared_ptr<AutoTest> source = LoadLastEditedAutoTest();
    previousTestId_ = source ? source->GetId() : -1;
    if (AutoTestNameExists(text)) {
      ShowHeaderWarning(kNameExistsTextId);
      return;
    }
    PlayButtonSound();
    // The copy is found again through the last-edited mark, so this relies on Copy having moved
    // the mark to it; were the mark still on the source, the source would be renamed.
    if (source && source->Copy()) {
      std::shared_ptr<AutoTest> copy = LoadLastEditedAutoTest();
      if (copy) copy->Rename(text);
      StopCursor();
      ClearKeyboard();
      PlayButtonSound();
    } else {
      StopCursor();
      ClearKeyboard();
      PlayDisabledSound();
    }
  }
  // Reached after a failed copy too: the menu reloads its list and is shown either way.
  if (auto menu = Menu()) menu->LoadTestList();
  ShowPage(AUTOMenu::kPageId);
}

void AUTOCreateName::EnterRename(const std::u16string& text, int mode) {
  std::shared_ptr<AutoTest> test;
  {
    Lock lock(mutex_);
    test = test_;
    if (!test) {
      PlayDisabledSound();
      return;
    }
    test->Rename(text);
    StopCursor();
    ClearKeyboard();
  }
  if (mode == 8) {
    PlayButtonSound();
    ShowAutoSelectStep(test);
    return;
  }
  // The menu gets the renamed test before it is shown, so its header carries the new name.
  if (auto menu = Menu()) {
    menu->SetCurrentTest(test);
    menu->ShowTestHeader();
  }
  PlayButtonSound();
  ShowPage(AUTOMenu::kPageId);
}

void AUTOCreateName::EnterRunName(const std::u16string& text) {
  std::shared_ptr<AutoTest> test;
  int measurementId = 0;
  {
    Lock lock(mutex_);
    test = test_;
    if (!test) {
      PlayDisabledSound();
      return;
    }
    // Run names are checked within one test: the lookup takes the test's ID along with the text.
    if (AUTOTESTResults::InstanceNameExists(test->GetId(), text)) {
      ShowHeaderWarning(kRunNameExistsTextId);
      return;
    }
    PlayButtonSound();
    // The test's name is an argument of the caption, never its format.
    const std::u16string caption = platform::FormatW(u"%03d ", test->GetId()) + test->GetName();
    std::shared_ptr<Customer> customer(LoadAutoCustomer());
    AUTOTESTResults run(text, caption, customer, test->GetId(), test->CountSteps(), 0, 0, 0);
    run.Save();
    // The ID is read after Save and carried out of the locked block, because the run is started
    // from it.
    measurementId = run.GetMeasurementId();
    StopCursor();
  }
  ::StartAutoInstance(test, measurementId);
}

void AUTOCreateName::EnterComment(const std::u16string& text) {
  {
    Lock lock(mutex_);
    WriteMeasurementComment(measurementId_, text);
    PlayButtonSound();
    StopCursor();
    ClearKeyboard();
  }
  ShowPage(AUTOMenu::kPageId);
}

HResult AUTOCreateName::OnSpace(Element*, const EventArgs&) {
  if (keyboard_) keyboard_->TypeSpace();
  return platform::S_OK;
}

// ---- Leaving ---------------------------------------------------------------------------

void AUTOCreateName::StopCursor() {
  if (cursor_) cursor_->Stop();
}

void AUTOCreateName::ClearKeyboard() {
  if (keyboard_) keyboard_->ClearTarget();
}

// Deletes the unnamed test, then returns the last-edited mark: with test 7 marked and test 12 just
// created, 12 is deleted and 7 marked again. Both fields are reset, so a second call only clears
// the keyboard. A previous test that no longer loads is passed over.
void AUTOCreateName::DiscardNewTest() {
  Lock lock(mutex_);
  if (test_) test_->Delete();
  test_.reset();
  ClearKeyboard();
  if (previousTestId_ >= 0) {
    if (std::unique_ptr<AutoTest> previous = LoadAutoTestById(previousTestId_)) previous->MarkLastEdited();
  }
  previousTestId_ = -1;
}

// Leaves without writing the typed text. The mode picks what the AUTO menu must reload first: the
// test list after edit or mode 9, the run list after instance mode, nothing after a comment. An
// unknown mode stops the cursor and stays on the page.
void AUTOCreateName::OnExitKey() {
  int mode;
  {
    Lock lock(mutex_);
    StopCursor();
    mode = mode_;
  }
  switch (mode) {
    case kNameModeNewTest:
      DiscardNewTest();
      OpenAutoMenu();
      break;
    case kNameModeEdit:
    case 9:
      ClearKeyboard();
      if (auto menu = Menu()) menu->LoadTestList();
      ShowPage(AUTOMenu::kPageId);
      break;
    case 8:
      ClearKeyboard();
      OpenAutoMenu();
      break;
    case kNameModeInstance:
      ClearKeyboard();
      if (auto menu = Menu()) menu->LoadInstanceList();
      ShowPage(AUTOMenu::kPageId);
      break;
    case kNameModeComment:
      ClearKeyboard();
      ShowPage(AUTOMenu::kPageId);
      break;
    default:
      break;
  }
}

// Answers true in every mode, even one for which OnExitKey does nothing more than stop the cursor.
bool AUTOCreateName::OnExitKeyPressed() {
  OnExitKey();
  return true;
}

void AUTOCreateName::OnLeave() {
  int mode;
  {
    Lock lock(mutex_);
    mode = mode_;
    // The page is left: its cursor stops blinking.
    StopCursor();
  }
  if (mode == kNameModeNewTest) {
    DiscardNewTest();
  } else {
    ClearKeyboard();
  }
}

// ---- Reading ---------------------------------------------------------------------------

std::shared_ptr<QWERTY> AUTOCreateName::GetQwertyKeyboard() const { return keyboard_; }

// Null while the keyboard is hidden, so typed keys find no target then.
std::shared_ptr<TypedKeyTarget> AUTOCreateName::ActiveKeyboard() {
  return keyboard_ && keyboard_->IsVisible() ? keyboard_ : nullptr;
}

int AUTOCreateName::Mode() const {
  Lock lock(mutex_);
  return mode_;
}

// The caller shares ownership, so the test object stays alive even if the page drops it meanwhile.
std::shared_ptr<AutoTest> AUTOCreateName::Test() const {
  Lock lock(mutex_);
  return test_;
}

int AUTOCreateName::MeasurementId() const {
  Lock lock(mutex_);
  return measurementId_;
}

int AUTOCreateName::PreviousTestId() const {
  Lock lock(mutex_);
  return previousTestId_;
}

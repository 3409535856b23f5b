/*
 * Lets the user build up one auto test step by step from a set of measurement function buttons.
 * ShowForTest sets the test; ChooseFunction then opens a function's page and remembers its type,
 * and AddChosenStep later reads that page's parameters and stores the step. After each change the
 * step total and the badges are computed again from the test itself, so no running count is kept.
 * The button entries, their elements and their captions lie in three vectors that share one index.
 */
#include "autotest/select_step.h"
#include "autotest/auto_navigation.h"

#include "autotest/create_name.h"
#include "platform/core/text.h"
#include "platform/ui/binder.h"
#include "shell/pages.h"
#include "shell/auto_run.h"
#include "shell/measurement_functions.h"
#include "shell/messages.h"
#include "shell/sounds.h"
#include "store/auto_tests.h"
#include "store/language.h"

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::Ref;
using platform::ui::Visibility;

std::vector<AUTOSelectStep::FunctionButton> AUTOSelectStep::FunctionButtons() {
  std::vector<FunctionButton> buttons;
  for (const MeasurementFunction& f : MeasurementFunctions()) {
    // A function lacking either name gets no button here, so BindElements can use both names of
    // each entry unchecked.
    if (f.stepButton && f.stepCaption) buttons.push_back({f.stepButton, f.stepCaption, f.pageId});
  }
  return buttons;
}

AUTOSelectStep::AUTOSelectStep() = default;
AUTOSelectStep::~AUTOSelectStep() = default;

HResult AUTOSelectStep::BindElements() {
  platform::ui::Binder bind(*this, "AUTOSelectStep");
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(stepsText_, u"StepsText")
      .Required(nameTextBox_, u"NameTextBox")
      .Required(endButton_, u"EndButton")
      .Required(endCaption_, u"BOOTEND");
  functionButtons_ = FunctionButtons();
  // Sized with nulls before binding, so each index is valid even if its element is not found, and
  // the references given to the binder point into vectors that no longer grow.
  buttons_.assign(functionButtons_.size(), nullptr);
  captions_.assign(functionButtons_.size(), nullptr);
  for (std::size_t i = 0; i < functionButtons_.size(); ++i) {
    bind.Required(buttons_[i], functionButtons_[i].button).Required(captions_[i], functionButtons_[i].caption);
  }
  bind.Required(header_, u"Header");
  return bind.Result() == platform::S_OK ? platform::S_OK : platform::E_FAIL;
}

HResult AUTOSelectStep::OnLoaded() {
  const HResult hr = BindElements();
  if (nameTextBox_) nameTextBox_->Click().Add(Delegate::Bind(this, &AUTOSelectStep::OnNameClick));
  if (endButton_) endButton_->Click().Add(Delegate::Bind(this, &AUTOSelectStep::OnEndClick));
  for (std::size_t i = 0; i < functionButtons_.size(); ++i) {
    if (!buttons_[i]) continue;
    // Copied into the handler, which then needs no index into the vectors when the click comes.
    const PageId type = functionButtons_[i].type;
    buttons_[i]->Click().Add(Delegate::Make(&functionButtons_[i], [this, type](Element*, const EventArgs&) {
      ChooseFunction(type);
      return platform::S_OK;
    }));
  }
  return hr;
}

// ---- Showing -------------------------------------------------------------------------

void AUTOSelectStep::ShowStepsText() {
  // Takes no lock of its own: ShowForTest and AddChosenStep already hold it.
  if (!stepsText_) return;
  const int used = test_ ? test_->GetUsedCount() : 0;
  // A test with three used slots gives the caption followed by ": 3/8"; with no test it is ":
  // 0/8".
  stepsText_->SetText(std::u16string(GetText(kStepsTextId)) + platform::FormatW(u": %d/%d", used, kMaxSteps));
}

void AUTOSelectStep::ShowForTest(std::shared_ptr<AutoTest> test) {
  Lock lock(mutex_);
  if (!test) return;
  test_ = std::move(test);
  if (nameTextBox_) {
    nameTextBox_->SetText(std::u16string(GetText(kTestCaptionTextId)) + platform::FormatW(u" %03d", test_->GetId()));
    nameTextBox_->SetContent(test_->GetName());
  }
  // Both calls read test_, so they must come after it is set.
  ShowStepsText();
  ShowStepCounts();
}

void AUTOSelectStep::ShowStepCounts() {
  Lock lock(mutex_);
  counts_ = test_ ? CountStepTypes(SlotsOf(*test_)) : StepTypeCounts{};
  for (std::size_t i = 0; i < functionButtons_.size(); ++i) {
    // The counts are indexed by page id, not by button position, so the order of the buttons does
    // not matter here.
    if (buttons_[i]) buttons_[i]->SetText(StepBadgeText(counts_[static_cast<std::size_t>(functionButtons_[i].type)]));
  }
}

// ---- Adding a step ------------------------------------------------------------------

bool AUTOSelectStep::CanAddStep() {
  Lock lock(mutex_);
  // No test also gives true, so a caller must check for a test first, as ChooseFunction does.
  if (!test_ || test_->GetUsedCount() != kMaxSteps) return true;
  // The text is an argument of the program's own format.
  const std::u16string text = std::u16string(GetText(kTooManyStepsTextId)) + platform::FormatW(u":  %d", kMaxSteps);
  Ref<WarningMessage> w = WarningOverlay();
  MessageShown = true;
  if (w) {
    w->ShowWarningHeaderAutoHide();
    // This warning has no OK button and goes away by the timer started below, unlike the one in
    // OnEnterKey.
    w->HideOkButton();
    w->SetText(text);
    w->SetVisibility(Visibility::Visible);
    w->StartAutoHide();
  }
  return false;
}

void AUTOSelectStep::ChooseFunction(PageId type) {
  {
    // Covers only the checks. The block ends before ShowPage, because the lock must not be held
    // across a page switch; CanAddStep takes it a second time, which the recursive mutex allows.
    Lock lock(mutex_);
    if (!test_) {
      PlayDisabledSound();
      return;
    }
    if (!CanAddStep()) return;
  }
  PlayButtonSound();
  // The page is shown first and then put into step creation: the switch
  // hides every page's AUTO label (and a page may hide its DONE) on the way
  // in, and a step must be completable by touching DONE.
  ShowPage(type);
  if (Ref<MeasurementPage> page = PageAs<MeasurementPage>(type)) page->BeginAutoStepCreation();
  Lock lock(mutex_);
  // Recorded only once the checks have passed, so a refused choice leaves the previous type.
  // AddChosenStep uses it to find the page and the slot.
  chosenType_ = type;
}

void AUTOSelectStep::AddChosenStep() {
  Lock lock(mutex_);
  if (!test_) {
    PlayDisabledSound();
    return;
  }
  // Stays empty when the chosen type has no measurement page; the step is then added without
  // parameters.
  std::optional<AutoStepParams> params;
  if (Ref<MeasurementPage> page = PageAs<MeasurementPage>(chosenType_)) params = page->CurrentStepParams();
  test_->AddStep(PageSlot(chosenType_), params);
  // Must follow AddStep, since the total and the badges are read back from the test.
  ShowStepsText();
  ShowStepCounts();
}

// ---- Naming and finishing ------------------------------------------------------------

HResult AUTOSelectStep::OnNameClick(Element*, const EventArgs&) {
  PlayButtonSound();
  if (auto namePage = std::dynamic_pointer_cast<AUTOCreateName>(GetPage(AUTOCreateName::kPageId))) {
    // The rename is set up before the name page is shown. Test returns a copy, so the lock is
    // already released here.
    namePage->OpenRename(Test(), 8);
  }
  ShowPage(AUTOCreateName::kPageId);
  return platform::S_OK;
}

void AUTOSelectStep::OnEnterKey() {
  // Works on its own copy, so marking the test and switching the page run without the lock.
  std::shared_ptr<AutoTest> test = Test();
  if (!test) {
    PlayDisabledSound();
    return;
  }
  if (test->GetUsedCount() != 0) {
    PlayButtonSound();
    // Must come before the menu is opened, because the menu shows the test that carries this mark.
    test->MarkLastEdited();
    ShowAutoMenuLastEdited();
    return;
  }
  Ref<WarningMessage> w = WarningOverlay();
  MessageShown = true;
  if (!w) return;
  // An empty test is not marked and the page stays open, so the user can still add a step.
  w->RefreshOkButton();
  w->ShowWarningHeaderAutoHide();
  w->SetText(GetText(kNoStepTextId));
  w->SetVisibility(Visibility::Visible);
}

HResult AUTOSelectStep::OnEndClick(Element*, const EventArgs&) {
  PlayButtonSound();
  OnExitKey();
  return platform::S_OK;
}

// Unlike Enter, leaving this way does not mark the test, so the menu opens on whichever test
// already has the mark.
void AUTOSelectStep::OnExitKey() { ShowAutoMenuLastEdited(); }

bool AUTOSelectStep::OnExitKeyPressed() {
  OnExitKey();
  return true;
}

// ---- Reading ---------------------------------------------------------------------------

std::shared_ptr<AutoTest> AUTOSelectStep::Test() const {
  Lock lock(mutex_);
  return test_;
}

PageId AUTOSelectStep::ChosenType() const {
  Lock lock(mutex_);
  return chosenType_;
}

StepTypeCounts AUTOSelectStep::Counts() const {
  Lock lock(mutex_);
  return counts_;
}

Ref<platform::ui::Button> AUTOSelectStep::FunctionButtonOf(PageId type) const {
  for (std::size_t i = 0; i < functionButtons_.size(); ++i) {
    if (functionButtons_[i].type == type) return buttons_[i];
  }
  // Null means that no button has this type; a button that was not bound gives null from the loop
  // as well.
  return nullptr;
}

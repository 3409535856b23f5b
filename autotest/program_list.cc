/*
 * Shows one stored auto test at a time and lets the user step through the tests by number or
 * delete the shown one. Opening, stepping and deleting all end in Show, which replaces current_
 * and redraws the name box from it. The Enter handler branches on mode_, which SetEditMode and
 * SetDeleteMode change together with the button's caption. Deletion takes two steps: Enter only
 * puts the question, and the answer arrives later in OnDeleteYes or OnDeleteNo.
 */
#include "autotest/program_list.h"
#include "autotest/auto_navigation.h"

#include "autotest/edit_questions.h"
#include "controls/navigation_button.h"
#include "platform/core/text.h"
#include "platform/ui/binder.h"
#include "shell/auto_run.h"
#include "shell/cursor.h"
#include "shell/messages.h"
#include "shell/sounds.h"
#include "store/auto_tests.h"

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::Ref;

ProgramList::ProgramList() = default;
ProgramList::~ProgramList() = default;

HResult ProgramList::BindElements() {
  platform::ui::Binder bind(*this, "ProgramList");
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(nameTextBox_, u"NameTextBox")
      .Required(enter_, u"Enter")
      .Required(navBut_, u"NavBut")
      .Required(nameBox_, u"TNameTextBox")
      .Required(cursor_, u"cursor")
      .Required(afterCaret_, u"OstanekTexta");
  // Any binding failure is reduced to E_FAIL, whatever the binder's own code was.
  return bind.Result() == platform::S_OK ? platform::S_OK : platform::E_FAIL;
}

HResult ProgramList::OnLoaded() {
  const HResult hr = BindElements();
  // Each handler depends only on its own element, so one missing element does not keep the others
  // from working.
  if (nameTextBox_) {
    const Delegate none = Delegate::Bind(this, &ProgramList::OnNotImplemented);
    nameTextBox_->PointerPressed().Add(none);
    nameTextBox_->PointerReleased().Add(none);
  }
  if (enter_) enter_->Click().Add(Delegate::Bind(this, &ProgramList::OnEnterClick));
  if (navBut_) {
    navBut_->SetClickHandlers(Delegate::Bind(this, &ProgramList::OnPrevClick),
                              Delegate::Bind(this, &ProgramList::OnNextClick));
  }
  platform::ui::ShowElement(afterCaret_, false);
  return hr;
}

HResult ProgramList::OnNotImplemented(Element*, const EventArgs&) { return platform::E_NOTIMPL; }

// ---- Showing -------------------------------------------------------------------------

void ProgramList::Show(std::shared_ptr<AutoTest> test) {
  // The arrow handlers call this with the lock already held, which is why the mutex is recursive.
  Lock lock(mutex_);
  // Stored before the element check, so CurrentTest is right even when the name box was not bound.
  current_ = std::move(test);
  if (!nameTextBox_) return;
  if (!current_) {
    nameTextBox_->SetContent(u"");
    nameTextBox_->SetText(u"");
    return;
  }
  nameTextBox_->SetContent(current_->GetName());
  // The number is padded to three digits: test 7 reads AUTO 007.
  nameTextBox_->SetText(platform::FormatW(u"AUTO %03d", current_->GetId()));
}

void ProgramList::ShowCurrentTest() { Show(LoadLastEditedAutoTest()); }

void ProgramList::SetEditMode() {
  Lock lock(mutex_);
  mode_ = kEditMode;
  if (enter_) enter_->SetContent(u"EDIT");
}

void ProgramList::SetDeleteMode() {
  Lock lock(mutex_);
  mode_ = kDeleteMode;
  if (enter_) enter_->SetContent(u"DELETE");
}

// ---- The arrows and the action ----------------------------------------------------------

HResult ProgramList::OnPrevClick(Element*, const EventArgs&) {
  Lock lock(mutex_);
  // Without a shown test there is nothing below it.
  if (!current_) return platform::S_OK;
  // A null result leaves the shown test in place.
  if (std::shared_ptr<AutoTest> prev = LoadPrevAutoTest(current_->GetId())) Show(std::move(prev));
  return platform::S_OK;
}

HResult ProgramList::OnNextClick(Element*, const EventArgs&) {
  // Held from reading the number until Show is done, so the step starts from the test that is
  // really shown.
  Lock lock(mutex_);
  // Without a shown test the lowest numbered one is next.
  const int from = current_ ? current_->GetId() : -1;
  if (std::shared_ptr<AutoTest> next = LoadNextAutoTest(from)) Show(std::move(next));
  return platform::S_OK;
}

HResult ProgramList::OnEnterClick(Element*, const EventArgs&) {
  // Mode and CurrentTest lock only for the read, so the page switch and the question below run
  // without the lock.
  if (Mode() == kEditMode) {
    ShowAutoMenuLastEdited();
    return platform::S_OK;
  }
  if (!CurrentTest()) {
    PlayDisabledSound();
    return platform::S_OK;
  }
  YesNoQuestion q;
  q.text = kDeleteQuestion;
  q.warningIcon = true;
  q.confirmCode = 0;
  q.yes = Delegate::Bind(this, &ProgramList::OnDeleteYes);
  q.no = Delegate::Bind(this, &ProgramList::OnDeleteNo);
  AskReplacingAnswers(q);
  return platform::S_OK;
}

HResult ProgramList::OnDeleteYes(Element*, const EventArgs&) {
  PlayButtonSound();
  bool refused = false;
  {
    Lock lock(mutex_);
    // With no test shown nothing is refused, and the page is simply reloaded below.
    refused = current_ && !current_->Delete();
  }
  // The test stays shown with the warning the AUTO menu gives for the same
  // refusal: one of its runs is open and holds a measurement.
  if (refused) {
    ShowHeaderWarning(kUnsavedRunsTextId);
    return platform::S_OK;
  }
  // Called after the lock's block has ended; it drops the page's hold on the deleted test.
  ShowCurrentTest();
  return platform::S_OK;
}

HResult ProgramList::OnDeleteNo(Element*, const EventArgs&) {
  PlayButtonSound();
  // Only the question box is closed; the shown test and the mode stay as they were.
  if (Ref<YesNoMeassageBox> box = YesNoBox()) box->SetVisibility(platform::ui::Visibility::Collapsed);
  return platform::S_OK;
}

void ProgramList::OnExitKey() { OpenAutoMenu(); }

bool ProgramList::OnExitKeyPressed() {
  OnExitKey();
  return true;
}

// ---- Reading ---------------------------------------------------------------------------

std::shared_ptr<AutoTest> ProgramList::CurrentTest() const {
  Lock lock(mutex_);
  // The returned copy keeps the test alive for the caller even if Show replaces current_
  // meanwhile.
  return current_;
}

int ProgramList::Mode() const {
  Lock lock(mutex_);
  return mode_;
}

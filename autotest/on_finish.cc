/*
 * Shows the last edited test's eight slots as button and text pairs and turns a tap into opening a
 * step or adding one. ShowLastEditedTest loads the test, and RefreshSteps draws it. A tap brings a
 * pair index, which OnStepClick maps to a slot through kOnFinishPairSlots before OpenStep acts;
 * SlotButton and SlotText search that table the other way. Pages are switched only after the lock
 * on the test has been released.
 */
#include "autotest/on_finish.h"
#include "autotest/auto_navigation.h"

#include "platform/core/text.h"
#include "platform/ui/binder.h"
#include "shell/pages.h"
#include "shell/auto_run.h"
#include "shell/auto_steps.h"
#include "shell/measurement_functions.h"
#include "shell/sounds.h"
#include "store/auto_tests.h"

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;
using platform::ui::Ref;

namespace {

// The element names of the pairs, in the page's order.
std::u16string PairName(std::size_t pair, const char16_t* kind) {
  // Pair 5 serves slot 6, whose element number is 8, so its button is named Step8Button. The
  // single-character digit works because the numbers stay below 10.
  return u"Step" + std::u16string(1, static_cast<char16_t>(u'0' + OnFinishElementNumber(kOnFinishPairSlots[pair]))) +
         kind;
}

}  // namespace

AUTOOnFinish::AUTOOnFinish() = default;
AUTOOnFinish::~AUTOOnFinish() = default;

HResult AUTOOnFinish::BindElements() {
  platform::ui::Binder bind(*this, "AUTOOnFinish");
  bind.Required(layoutRoot_, u"LayoutRoot").Required(nameTextBox_, u"NameTextBox");
  for (std::size_t i = 0; i < buttons_.size(); ++i) bind.Required(buttons_[i], PairName(i, u"Button"));
  for (std::size_t i = 0; i < texts_.size(); ++i) bind.Required(texts_[i], PairName(i, u"Text"));
  return bind.Result() == platform::S_OK ? platform::S_OK : platform::E_FAIL;
}

HResult AUTOOnFinish::OnLoaded() {
  const HResult hr = BindElements();
  // Loading goes on after a failed binding, so each element is tested before its handlers are
  // attached.
  if (nameTextBox_) {
    const Delegate none = Delegate::Bind(this, &AUTOOnFinish::OnNotImplemented);
    nameTextBox_->PointerPressed().Add(none);
    nameTextBox_->PointerReleased().Add(none);
  }
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    if (!buttons_[i]) continue;
    // The handler captures its own copy of the index, since the loop variable is gone by the time
    // of a tap.
    const int pair = static_cast<int>(i);
    buttons_[i]->Click().Add(Delegate::Make(&buttons_[i], [this, pair](Element*, const EventArgs&) {
      OnStepClick(pair);
      return platform::S_OK;
    }));
  }
  selectedSlot_ = 0;
  return hr;
}

HResult AUTOOnFinish::OnNotImplemented(Element*, const EventArgs&) { return platform::E_NOTIMPL; }

// ---- Showing -------------------------------------------------------------------------

void AUTOOnFinish::ShowLastEditedTest() {
  Lock lock(mutex_);
  // The test held before is released with the replacement.
  test_ = LoadLastEditedAutoTest();
  // RefreshSteps takes the same lock again, which the recursive mutex allows.
  RefreshSteps();
  openedFromList_ = true;
  if (nameTextBox_) nameTextBox_->SetContent(test_ ? test_->GetName() : std::u16string());
}

void AUTOOnFinish::RefreshSteps() {
  Lock lock(mutex_);
  // All pairs are blanked before the test is checked, so a missing test or an emptied slot leaves
  // no old text behind.
  for (const auto& text : texts_) {
    if (text) text->SetText(u"");
  }
  for (const auto& button : buttons_) {
    if (button) button->SetText(u"");
  }
  if (!test_) return;
  for (int slot = 0; slot < kAutoTestSlots; ++slot) {
    const AutoTestSlot s = test_->GetSlot(slot);
    if (s.stepId < 0) continue;
    // Buttons show slots counted from 1, so slot 0 reads "1".
    if (const auto button = SlotButton(slot)) button->SetText(platform::FormatW(u"%d", slot + 1));
    DescribeStep(s.type, SlotText(slot));
  }
}

void AUTOOnFinish::DescribeStep(int type, const Ref<platform::ui::TextBlock>& block) {
  if (!block) return;
  Ref<platform::ui::Application> app;
  if (platform::ui::GetApplication(&app) != platform::S_OK || !app) return;
  // The old runs go first; if a new run can't be created, the block stays empty.
  block->ClearInlines();
  std::array<Ref<platform::ui::Run>, 4> runs;
  // Four runs are made for three texts: the last is added without text, as is any run whose text
  // is empty.
  for (auto& run : runs) {
    if (app->CreateObject(&run) != platform::S_OK || !run) return;
  }
  const std::array<std::u16string, 3> texts = DescribeStepType(type);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty()) continue;
    runs[i]->SetText(texts[i]);
    runs[i]->SetFontSize(kStepDescriptionSizes[i]);
  }
  for (const auto& run : runs) block->AddInline(run);
}

// ---- Opening a step ------------------------------------------------------------------

void AUTOOnFinish::OnStepClick(int pair) {
  if (pair < 0 || pair >= kAutoTestSlots) return;
  const int slot = kOnFinishPairSlots[static_cast<std::size_t>(pair)];
  selectedSlot_ = slot;
  OpenStep(slot);
}

void AUTOOnFinish::OpenStep(int slot) {
  // Works on its own shared pointer, so the test stays alive even if the page's test is replaced
  // meanwhile.
  std::shared_ptr<AutoTest> test = Test();
  if (!test) {
    PlayDisabledSound();
    return;
  }
  const AutoTestSlot s = test->GetSlot(slot);
  if (s.stepId < 0) {
    {
      // This inner scope ends the lock before the step page is opened.
      Lock lock(mutex_);
      // The first free slot counts, not the tapped one: with slots 0 to 2 filled, a tap on slot 5
      // sets the used count to 3. Without a slot at -1 the count is left alone.
      const int free = FirstFreeSlot(SlotsOf(*test));
      if (free >= 0) test->SetUsedCount(free);
    }
    ShowAutoSelectStep(test);
    return;
  }
  const PageId type = PageAtSlot(s.type);
  const MeasurementFunction* function = FindMeasurementFunction(type);
  // A type that isn't registered, or doesn't open from here, makes the tap do nothing.
  if (!function || !function->opensFromStepCheck) return;
  auto step = std::make_shared<AutoStep>(s.stepId, type, test->GetId());
  // The step is handed over before its page is shown. The page is shown even when the lookup finds
  // no measurement page.
  if (Ref<MeasurementPage> page = PageAs<MeasurementPage>(type)) page->LoadAutoStep(step, true);
  ShowPage(type);
}

void AUTOOnFinish::OnExitKey() {
  // False until ShowLastEditedTest has run; nothing here resets it afterwards.
  if (openedFromList_) {
    ShowProgramListEdit();
  } else {
    OpenAutoMenu();
  }
}

bool AUTOOnFinish::OnExitKeyPressed() {
  OnExitKey();
  return true;
}

// ---- Reading ---------------------------------------------------------------------------

std::shared_ptr<AutoTest> AUTOOnFinish::Test() const {
  Lock lock(mutex_);
  return test_;
}

Ref<platform::ui::RadioButton> AUTOOnFinish::SlotButton(int slot) const {
  // Searches the table for the slot: slot 5 is found at pair 7. A slot outside 0 to 7 gives null.
  for (std::size_t i = 0; i < kOnFinishPairSlots.size(); ++i) {
    if (kOnFinishPairSlots[i] == slot) return buttons_[i];
  }
  return nullptr;
}

Ref<platform::ui::TextBlock> AUTOOnFinish::SlotText(int slot) const {
  for (std::size_t i = 0; i < kOnFinishPairSlots.size(); ++i) {
    if (kOnFinishPairSlots[i] == slot) return texts_[i];
  }
  return nullptr;
}

// The step page of the auto tests (page 45): the steps of one test are
// added here. A function button opens that function's measurement page in
// its step-creation state; the page's COMPLETE comes back through the
// shell (ReturnToAutoSelectStep), which adds the step of the chosen
// function with the parameters the page shows. The page shows the test's
// number and name, its steps out of 8, and on each function button how
// many steps of that function the test holds.
//
// With no test set (the step check page may open this page when no test
// carries the last-edited mark) the function buttons, the added step and
// Enter only play the disabled sound.
//
// Threads: the UI thread; EXIT comes from the key-poll thread. The page
// state is guarded by one lock, never held across a page switch.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "autotest/edit_rules.h"
#include "platform/core/result.h"
#include "platform/ui/ui.h"
#include "shell/auto_run.h"
#include "shell/shell_page.h"

class AutoTest;

class AUTOSelectStep : public ShellPage, public AutoStepList {
 public:
  static constexpr PageId kPageId = kAutoSelectStepPage;
  static constexpr int kMaxSteps = 8;
  // Text ids.
  static constexpr int kTooManyStepsTextId = 333;
  static constexpr int kTestCaptionTextId = 364;
  static constexpr int kStepsTextId = 383;
  static constexpr int kNoStepTextId = 405;

  // One function button: its element, its caption block and the function
  // (the page id) it adds.
  struct FunctionButton {
    const char16_t* button;
    const char16_t* caption;
    PageId type;
  };
  // The buttons of the registered measurement functions
  // (shell/measurement_functions.h), in their registration order.
  static std::vector<FunctionButton> FunctionButtons();

  AUTOSelectStep();
  ~AUTOSelectStep() override;

  // Binds the elements, then the handlers of those found; BindElements'
  // result.
  platform::HResult OnLoaded();
  // The named elements, two per function button; 0 when all were found,
  // else 0x80004005.
  platform::HResult BindElements();

  // The test becomes the page's and is shown; no test: nothing is stored
  // or drawn.
  void ShowForTest(std::shared_ptr<AutoTest> test);
  // The chosen function's button: the measurement page opened to create a
  // step, or the warning when the test holds 8 steps.
  void ChooseFunction(PageId type);
  // The step of the chosen function, with the parameters its page shows,
  // added to the test; the counts shown again.
  void AddChosenStep() override;  // AutoStepList
  // Every count rebuilt from zero and written to the badges.
  void ShowStepCounts();
  // False (with the warning) when the test holds 8 steps.
  bool CanAddStep();
  void OnEnterKey();
  void OnExitKey();

  platform::HResult OnNameClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnEndClick(platform::ui::Element*, const platform::ui::EventArgs&);

  // What the tests read.
  std::shared_ptr<AutoTest> Test() const;
  PageId ChosenType() const;
  StepTypeCounts Counts() const;
  platform::ui::Ref<platform::ui::Button> FunctionButtonOf(PageId type) const;
  platform::ui::Ref<platform::ui::TextBlock> StepsText() const { return stepsText_; }
  platform::ui::Ref<platform::ui::Button> NameTextBox() const { return nameTextBox_; }
  platform::ui::Ref<platform::ui::RadioButton> EndButton() const { return endButton_; }

  // ShellPage.
  bool OnExitKeyPressed() override;
  void OnEnterKeyTyped() override { OnEnterKey(); }

 private:
  using Lock = std::lock_guard<std::recursive_mutex>;

  void ShowStepsText();

  mutable std::recursive_mutex mutex_;  // guards the three fields below
  StepTypeCounts counts_{};
  PageId chosenType_ = kBootScreenPage;
  std::shared_ptr<AutoTest> test_;

  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::TextBlock> stepsText_;
  platform::ui::Ref<platform::ui::Button> nameTextBox_;
  platform::ui::Ref<platform::ui::RadioButton> endButton_;
  platform::ui::Ref<platform::ui::TextBlock> endCaption_;
  // The function buttons as bound, in FunctionButtons' order; fixed once
  // bound.
  std::vector<FunctionButton> functionButtons_;
  std::vector<platform::ui::Ref<platform::ui::Button>> buttons_;
  std::vector<platform::ui::Ref<platform::ui::TextBlock>> captions_;
  platform::ui::Ref<platform::ui::TextBlock> header_;
};

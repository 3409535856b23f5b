// The step check page of the auto tests (page 44): the last edited test
// with its name and its eight step slots. A filled slot's button opens the
// step's measurement page to change its parameters; an empty slot's button
// opens the step page (45) to add one. Nothing in the program shows this
// page; EXIT reaches it while it is the current page.
//
// When no test carries the last-edited mark the page shows no name and no
// step, and a slot tap plays the disabled sound.
//
// Threads: the UI thread; EXIT comes from the key-poll thread. The page
// state is guarded by one lock, never held across a page switch.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "autotest/edit_rules.h"
#include "platform/core/result.h"
#include "platform/ui/ui.h"
#include "shell/shell_page.h"

class AutoTest;

class AUTOOnFinish : public ShellPage {
 public:
  static constexpr PageId kPageId = kAutoOnFinishPage;

  AUTOOnFinish();
  ~AUTOOnFinish() override;

  // Binds the elements, then the handlers of those found; the selected
  // slot becomes 0. BindElements' result.
  platform::HResult OnLoaded();
  // The 18 named elements; 0 when all were found, else 0x80004005.
  platform::HResult BindElements();

  // The test that carries the last-edited mark is shown (none: nothing
  // shown); EXIT leads to the test list from now on.
  void ShowLastEditedTest();
  // The eight slots drawn again.
  void RefreshSteps();
  // The block's runs replaced by the step type's description.
  void DescribeStep(int type, const platform::ui::Ref<platform::ui::TextBlock>& block);
  // A slot's button: the step opened for editing, or the step page for an
  // empty slot.
  void OpenStep(int slot);
  void OnExitKey();
  // The tap on the button of pair `pair` (0-7, the page's order).
  void OnStepClick(int pair);
  platform::HResult OnNotImplemented(platform::ui::Element*, const platform::ui::EventArgs&);

  // What the tests read.
  std::shared_ptr<AutoTest> Test() const;
  int SelectedSlot() const { return selectedSlot_.load(); }
  bool OpenedFromList() const { return openedFromList_.load(); }
  // The pair serving a slot (0-7).
  platform::ui::Ref<platform::ui::RadioButton> SlotButton(int slot) const;
  platform::ui::Ref<platform::ui::TextBlock> SlotText(int slot) const;
  platform::ui::Ref<platform::ui::Button> NameTextBox() const { return nameTextBox_; }

  // ShellPage.
  bool OnExitKeyPressed() override;

 private:
  using Lock = std::lock_guard<std::recursive_mutex>;

  mutable std::recursive_mutex mutex_;  // guards test_
  std::shared_ptr<AutoTest> test_;
  std::atomic<int> selectedSlot_{0};
  std::atomic<bool> openedFromList_{false};

  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Button> nameTextBox_;
  // In the page's pair order (kOnFinishPairSlots).
  std::array<platform::ui::Ref<platform::ui::RadioButton>, kAutoTestSlots> buttons_;
  std::array<platform::ui::Ref<platform::ui::TextBlock>, kAutoTestSlots> texts_;
};

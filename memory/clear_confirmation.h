// The clearing page (ClearConformationDialog, page 23). The MEMORY menu
// opens it for the whole memory (mode 1009); the level clearing pages would
// open it for one customer, location or department (modes 31 to 33).
//
// CLEAR LOCATION asks the question box to clear the page's record or the
// whole memory (the box's YES does the deleting); with no customer but the
// built-in one it only shows text 277. CLEAR RESULTS deletes the newest
// stored result after a question naming it: a single measurement through
// its record (its result row by cascade, the last_save mark moved, the
// measurement number lowered when it was the last given), an auto-test
// instance with all its rows (SettingID 81 then becomes the instance's own
// number only when the instance held the last numbers given out, so that
// automatic numbering never lands on a number a customer still holds).
// CLEAR AUTO TESTS removes every auto test without a stored step
// measurement. EXIT returns to the MEMORY menu in mode 1009, to the level
// page in modes 31 to 33.
//
// Threads: the handlers run on the UI thread and sleep there (20 ms, 500 ms)
// before their sounds; EXIT arrives from the key-poll thread. Mode and
// instance are atomic, the record is guarded by the page's mutex.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/result.h"
#include "platform/ui/binder.h"
#include "platform/ui/ui.h"
#include "shell/pages.h"
#include "shell/shell_page.h"

class Customer;

class ClearConformationDialog : public ShellPage {
 public:
  static constexpr int kClearAllMode = 1009;
  static constexpr int kQuestionCode = 877777;
  static constexpr int kNothingStoredTextId = 277;
  static constexpr int kNoAutoTestsTextId = 334;
  static constexpr int kClearAutoTestsQuestionTextId = 392;
  static constexpr int kResultQuestionTextId = 246;
  static constexpr int kInstanceQuestionTextId = 393;
  static constexpr std::uint32_t kDeletedSoundDelayMs = 20;
  static constexpr std::uint32_t kAutoTestsSoundDelayMs = 500;

  platform::HResult OnLoaded();
  // E_FAIL unless LayoutRoot and the four buttons are there.
  platform::HResult FindElements();

  // Keeps the mode and record; ClearName shows what is to be cleared.
  void SetMode(int mode, std::shared_ptr<Customer> record);
  int Mode() const { return mode_.load(); }
  int Instance() const { return instance_.load(); }

  platform::HResult OnClearRecordClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnClearLastResultClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnClearAutoTestsClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult DeleteLastResult(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult DeleteUnusedAutoTests(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnQuestionNo(platform::ui::Element*, const platform::ui::EventArgs&);
  void OnExitKey();

  // The question of CLEAR RESULTS for a single measurement: text 246, then
  // the customer and whichever of location and department have a name, and
  // the number.
  static std::u16string ResultQuestion(std::u16string_view text, std::u16string_view customer,
                                       std::u16string_view location, std::u16string_view department, int counter);
  // The question for an auto-test instance: " %s\n %s: %d" followed by "?".
  static std::u16string InstanceQuestion(std::u16string_view text, std::u16string_view customer, int counter);

  bool OnExitKeyPressed() override;

 private:
  std::shared_ptr<Customer> Record() const;
  void Ask(const std::u16string& text, platform::ui::Delegate yes);

  std::atomic<int> mode_{kClearAllMode};
  std::atomic<int> instance_{-1};
  std::atomic<int> instanceCounter_{-1};
  mutable std::mutex mutex_;  // guards record_
  std::shared_ptr<Customer> record_;
  platform::ui::Ref<platform::ui::TextBlock> header_;
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::Button> clearResults_, clearAutoTests_, clearLocation_, clearName_;
};

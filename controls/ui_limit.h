// The limit keypad: a control for typing a limit on a numeric keypad,
// stepping it with decrease and increase buttons or through a list of
// standard values, and keeping up to six presets per limit menu in
// StandardLimits (the table the limit selector uses too). Holding a preset
// button for one second stores the typed value in it, unless the row is
// protected.
//
// The class is registered like every control, but no page embeds it and none
// of its set-up is called by the program; only InsertProtectedStandardLimit
// is in use (the HV page's factory defaults). Its press-and-hold window
// timers (1043, 1044) reach nothing in the host window procedure, so a held
// button steps once; StartRepeatUp/StartRepeatDown run the repeat when
// called.
//
// Threads: handlers run on the UI thread; the hold timer and the repeat steps
// on timer threads. One mutex per control serialises them.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/result.h"
#include "platform/timers/timers.h"
#include "platform/ui/application.h"
#include "platform/ui/binder.h"
#include "platform/ui/host.h"

// Program-wide marks used only by the keypad: a preset button is held; the
// step repeat is running.
extern std::atomic<bool> LimitKeyHeld;
extern std::atomic<bool> LimitRepeatRunning;

class UILimit : public platform::ui::UserControl {
 public:
  static constexpr std::uint16_t kXamlId = 170;
  static constexpr int kSlots = 10;
  static constexpr int kButtons = 6;
  static constexpr float kEmptySlot = -5.0f;
  static constexpr std::uintptr_t kRepeatUpTimerId = 1043;
  static constexpr std::uintptr_t kRepeatDownTimerId = 1044;
  static constexpr std::uint32_t kRepeatDelayMs = 700;
  static constexpr std::uint32_t kFirstRepeatMs = 100;
  static constexpr std::uint32_t kRepeatMs = 150;
  static constexpr std::uint32_t kPresetHoldMs = 1000;
  static constexpr int kRangeCode = 1000;      // a typed value outside the limits
  static constexpr int kProtectedCode = 1001;  // a protected preset

  ~UILimit() override;

  // Init-after-load: binds the elements and handlers (0x80004005 when one is
  // missing), mode 0, empty tables, takes the host window.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  void SetMenuId(int menuId);
  void Configure(float minimum, float maximum, int decimals, float coarseStep, int unitType,
                 const platform::ui::Ref<platform::ui::Element>& pageElement);
  void Configure(float minimum, float maximum, int decimals, float coarseStep, int unitType,
                 const platform::ui::Ref<platform::ui::Element>& pageElement, float fineStep);
  void AddRange(float upperBound, int decimals, float third, float coarseStep, float fineStep);
  void AddUnitRange(float upperBound, int unitType, float divisor, float maximum);
  void AddStandardValue(float value);
  void ShowStdButtons();
  void ShowEntryMode();
  void SetValue(float value);
  void StartRepeatUp();
  void StartRepeatDown();
  // The radio button a preset click checks (no page sets one).
  void SetLinkedRadioButton(const platform::ui::Ref<platform::ui::RadioButton>& button);

  void LoadPresets();
  // Stores value in slot under the MenuID, shows it and makes it current.
  void SavePreset(float value, int slot);

  float Value();
  float Maximum();
  int Mode();
  float Preset(int slot);
  bool HoldConsumed();

  // Element events.
  platform::HResult OnDigit(platform::ui::Element* sender, const platform::ui::EventArgs&);
  platform::HResult OnBackspace(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnToggle(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnStd(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnIncreasePressed(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDecreasePressed(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnStepReleased(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnValueBoxPointer(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnNothing(platform::ui::Element*, const platform::ui::EventArgs&);
  void OnPresetPressed(int slot);
  void OnPresetReleased(int slot);
  void OnPresetClick(int slot);

 private:
  using Guard = std::lock_guard<std::recursive_mutex>;
  struct Range {
    float upper;
    int decimals;
    float third, coarse, fine;
  };
  struct UnitRange {
    float upper;
    int unitType;
    float divisor, maximum;
  };

  void Refresh();
  // The value's text as shown (decimals by the range table, scaled by the
  // unit table) and its unit type.
  std::u16string FormatShown(float value, int* unitType);
  void RefreshSlot(int slot);
  void GoToSelectionMode();
  void StepUp();
  void StepDown();
  float CoarseStep() const;
  void ArmRepeat(bool up, std::uint32_t delayMs);
  void OnHoldTimer(platform::TimerId id, int slot, float value);
  void KillTimers();

  std::recursive_mutex mutex_;  // guards everything below
  int mode_ = 0;
  int menuId_ = 0;
  std::array<float, kSlots> presets_{};
  float value_ = 0.0f;
  float minimum_ = 0.0f, maximum_ = 0.0f;
  int decimals_ = 0;
  int unitType_ = 0;
  float coarseStep_ = 0.0f, fineStep_ = 1.0f;
  std::vector<Range> ranges_;
  std::vector<UnitRange> unitRanges_;
  std::vector<float> standardValues_;
  platform::ui::Ref<platform::ui::Element> pageElement_;
  platform::ui::Ref<platform::ui::RadioButton> linkedRadio_;
  bool refreshOnStep_ = true;
  bool holdConsumed_ = false;
  platform::ui::WindowHandle hostWindow_ = 0;
  std::uintptr_t windowTimerId_ = 0;
  platform::TimerId repeatTimer_ = 0, holdTimer_ = 0;

  platform::ui::Bound<platform::ui::Element> layoutRoot_, keyboardGrid_, limitSelection_;
  platform::ui::Bound<platform::ui::Button> minusLeft_, plusLeft_, minusRight_, plusRight_, std_;
  std::array<platform::ui::Bound<platform::ui::Button>, 10> digits_;  // Key1 ... Key9, Key0
  platform::ui::Bound<platform::ui::Button> leftArrow_, rightArrow_, backspace_, toggle_;
  std::array<platform::ui::Bound<platform::ui::Button>, kButtons> slotButtons_;
  platform::ui::Bound<platform::ui::TextBox> limitValue_;
  platform::ui::Bound<platform::ui::TextBlock> limitUnit_;
  std::array<char, kButtons> slotKeys_{};  // identities of the slot handlers
};

// The limit selector: an embedded control with four stored preset buttons
// (StandardLimit1-4), a decrement and an increment button that step the value
// of the selected preset through ranges or a fixed list, with press-and-hold
// repeat that speeds up, and the page's value button that shows the current
// value. Presets live per MenuID in the table StandardLimits.
//
// Also the program-wide unit types (FormatUnitSuffix) and RoundToDecimals.
//
// Threads. Set-up and element events run on the UI thread; pages may also call
// any operation from the board listener. The hold thread takes repeated steps,
// the save timer and the commit worker write the presets. One recursive mutex
// per control (state_) serialises every step, display update and save, so a
// repeated step never interleaves with a UI event of the same control, and a
// released hold never takes another step. Nothing of the control reaches the
// database while an auto test is edited or run (AutoEditMode, AutoRunMode).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "controls/hold_repeat.h"
#include "controls/limit_stepper.h"
#include "platform/core/result.h"
#include "platform/timers/timers.h"
#include "platform/ui/application.h"
#include "platform/ui/binder.h"
#include "platform/ui/element.h"

// Appends the unit type's suffix (with its leading blank) to the text:
// 0 " V", 1 " Ω", 2 " W", 3 " A", 4 " MΩ", 5 " mA", 6 " s", 7 " kV", 8 " kW",
// 9 " VA", 10 " kVA", 11 " μA", 13 " ms", 14 " m", 15 " mm2", 16 " mΩ",
// 17 " kA"; 12, 18 and any other type append nothing.
void FormatUnitSuffix(std::u16string& text, int unitType);
// The suffix alone.
std::u16string UnitSuffix(int unitType);

// Rounds x to n decimals (n may be negative), halves away from zero, in
// double precision. 0.0 gives exactly 0.0.
double RoundToDecimals(double x, int n);

// The number in "%.0f" ... "%.5f" by decimals (locale-independent); empty for
// other decimals.
std::u16string FormatDecimals(double value, int decimals);

// What the page that embeds a SetLimit changes in its generic behaviour,
// handed to the control with SetLimit::SetPolicy when the page configures
// it. The control asks on every refresh, step, display and hold, from
// whichever thread runs them (UI, hold thread, board listener), so an
// implementation reads only state that is safe to read from any thread.
// The defaults change nothing.
//
// The policies of the pages:
// - RPE 2-wire (page 1) and RPE 4-wire (page 2), measure/continuity: the
//   value button is left alone while a computed limit owns it, and the two
//   range controls of the 2-wire page share one value button.
// - High voltage (page 4), measure/insulation: FixedRepeatIntervalMs gives
//   100 ms for its control of MenuID 112048 always and for its other
//   controls while page 4 is shown.
// - Leakage (page 11), measure/supply: FiftyBoundary is true while page 11
//   is shown in its mode 16 (LeakCurrent::GetMode), where the value is kept
//   in mA and read in A.
class SetLimitPolicy {
 public:
  virtual ~SetLimitPolicy() = default;
  // False while the control of this MenuID must not write the page's value
  // button (SetLimit::Refresh then shows nothing).
  virtual bool WritesValueButton(int menuId) {
    (void)menuId;
    return true;
  }
  // A hold interval (ms) in place of the control's own speed-up when it has
  // no speed list; 0 for none.
  virtual int FixedRepeatIntervalMs(int menuId) {
    (void)menuId;
    return 0;
  }
  // The value is kept in mA and read in A, with 50 as a boundary: GetValue
  // divides by 1000, exactly 50 shows as "0.05" of the range's unit, and the
  // steps keep to the boundary (LimitStepper::Up/Down).
  virtual bool FiftyBoundary() { return false; }
};

class SetLimit : public platform::ui::UserControl {
 public:
  static constexpr std::uint16_t kXamlId = 117;
  static constexpr int kMaxRanges = LimitStepper::kMaxRanges;
  static constexpr int kMaxListValues = LimitStepper::kMaxListValues;
  static constexpr int kMaxAccelerations = LimitStepper::kMaxAccelerations;
  static constexpr int kSlots = 11;
  static constexpr std::uint32_t kHoldDelayMs = HoldRepeat::kDelayMs;
  static constexpr std::uint32_t kSaveDelayMs = 800;
  static constexpr int kHoldIntervalMs = HoldRepeat::kFirstIntervalMs;

  using Range = LimitStepper::Range;
  using ListEntry = LimitStepper::ListEntry;
  using StepAcceleration = LimitStepper::StepAcceleration;

  SetLimit() = default;
  ~SetLimit() override;

  // Init-after-load: binds the elements and their events, empties every
  // table. 0, or 0x80004005 when an element is missing (the events of the
  // elements found are bound all the same).
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // Set-up, in this order, from the page's init-after-load.
  void Configure(float minimum, float maximum, float decimals, float step, int unitType,
                 const platform::ui::Ref<platform::ui::RadioButton>& valueButton);
  // Entries identical to one already added are not added again, so a page
  // that configures its control a second time keeps one list.
  void AddRange(float from, float to, int decimals, int unitType, float scale, float step);
  void AddListValue(float value, int decimals, int unitType);
  void AddStepAcceleration(int factor, int afterRepeats);
  void AddThreadSpeed(int from, int to, int intervalMs);
  void SetMenuId(int menuId);
  // The page's policy (null: the default, which changes nothing). Set while
  // configuring; the control keeps it.
  void SetPolicy(std::shared_ptr<SetLimitPolicy> policy);
  void SetDefaultPresets(float p0, float p1, float p2, float p3);
  void ReplacePresets(float p0, float p1, float p2, float p3);

  // Value access.
  float GetValue();
  int GetValueAsInt();
  float GetFirstListValue();
  void SetValue(float value);
  void SelectPreset(int type);
  void SetPresetValue(int type, float value);
  // The preset index last made current by SelectPreset (0 after Configure).
  int GetSelectedPreset();
  void Reload();
  void Refresh();
  void SetValueButtonText(int textId);
  void ShowPresetValues();
  int LoadSelectedPreset();
  void LoadPresets();
  void SavePresets();
  void SaveSelectedPreset(int k);

  // The value button's Checked and Unchecked actions; pages also call them.
  void ReselectSavedPreset();
  // Stores the presets on a thread of its own.
  void CommitValue();
  // Waits up to timeoutMs of the platform clock until no preset store that
  // CommitValue started is still running; false when one is. For tests,
  // before the database they wrote to goes.
  static bool WaitForPresetStores(std::uint32_t timeoutMs);

  // Text getters: copy the button's content into buf, cut to size (with the
  // terminator). Return the text as copied.
  std::u16string SelectSavedPreset(char16_t* buf, std::size_t size);
  std::u16string GetValueText(char16_t* buf, std::size_t size);
  std::u16string GetSelectedLimitText(char16_t* buf, std::size_t size);

  void Lock();
  void Unlock();

  // One step, as a press or the hold thread takes it; true when the value
  // changed.
  bool StepUp();
  bool StepDown();

  // State for the pages' tests and readers.
  int MenuId();
  float PresetSlot(int type);
  bool IsHolding();
  bool SavePending();
  int RepeatCount();
  int HoldInterval();

  // Element events.
  platform::HResult OnIncrementPressed(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnIncrementReleased(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDecrementPressed(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnDecrementReleased(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnValueButtonChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnValueButtonUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnStepClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPresetClick(platform::ui::Element*, const platform::ui::EventArgs&);
  void OnPresetChecked(int k);

 private:
  using Lock_ = std::lock_guard<std::recursive_mutex>;

  void Press(bool up);
  void Release();
  void HoldThread(bool up, std::uint64_t generation);
  int NextHoldInterval();
  bool TakeStep(const LimitStepper::Step& step);
  void CancelSaveTimer();
  void ShowValueOnPreset();
  void ShowListValueOnPreset(int decimals, int unitType);
  void ShowListValueOnValueButton(int decimals, int unitType);
  void WritePresetDefaults(float p0, float p1, float p2, float p3, bool onlyWhenNotFour);
  SetLimitPolicy& Policy();
  bool Collapsed() const;

  mutable std::recursive_mutex state_;
  // Everything below is guarded by state_.
  LimitStepper stepper_;
  HoldRepeat hold_{{30, 40}, {50, 30}, {70, 20}, {90, 10}};
  std::shared_ptr<SetLimitPolicy> policy_;
  bool locked_ = false;
  platform::ui::Ref<platform::ui::RadioButton> currentPreset_;
  int checkedIndex_ = 0;
  platform::ui::Ref<platform::ui::RadioButton> valueButton_;
  float value_ = 0.0f;
  int menuId_ = 0;
  int unitType_ = 0;
  float maximum_ = 0.0f;
  int repeatCount_ = 0;
  float minimum_ = 0.0f;
  int decimals_ = 0;
  platform::TimerId saveTimer_ = 0;
  int selectedType_ = 0;
  std::array<float, kSlots> slots_{};
  platform::ui::Bound<platform::ui::Element> layoutRoot_;
  platform::ui::Bound<platform::ui::Button> decrement_, increment_;
  std::array<platform::ui::Bound<platform::ui::RadioButton>, 4> presets_;
  std::array<char, 4> presetKeys_{};  // identities of the preset handlers
};

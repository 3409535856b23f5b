// The result display of a measurement page (ResultBox, an embedded control;
// its secondary readings are ValueFields, controls/value_field.h). It turns a
// measured value into text through a small table of display ranges
// (decimals, printf format, unit, divisor) and keeps running statistics since
// its last reset. It also judges the value against the page's limit selector,
// colours it and remembers the outcome (1 pass, 0 fail) that the page stores
// with the measurement; it can show coded results (phase sequences, pass/fail
// texts) instead of numbers.
//
// Threads: pages call it from the UI thread and from the board listener. The
// box serialises its own operations with a mutex, so a value shown from the
// listener never interleaves with a reset from the UI thread. Element
// operations are safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/display_range.h"
#include "platform/core/result.h"
#include "platform/ui/application.h"
#include "platform/ui/binder.h"
#include "platform/ui/element.h"

class SetLimit;
class StatusIcon;

// What the page that embeds a ResultBox changes in how SetValue shows a
// value that lies within the display ranges, handed to the box with
// ResultBox::SetPolicy when the page configures it. The box asks on every
// SetValue, from whichever thread shows the value (UI thread, board
// listener), so an implementation reads only state that is safe to read from
// any thread. The defaults change nothing: the value is rounded to its
// range's decimals, and the rounded value is looked up again (so 1.9996 with
// three decimals below 2 shows in the next range as 2.00).
//
// The policies of the pages:
// - Power (page 5), measure/power: while it is shown its values are shown as
//   measured, neither rounded nor looked up again.
// - Leakage (page 11), measure/supply: while it is shown in its socket mode
//   (16) the rounded value keeps the range of the measured value.
class ResultBoxPolicy {
 public:
  virtual ~ResultBoxPolicy() = default;
  // False while a value is shown as measured (its format alone rounds it).
  virtual bool RoundsToRange() { return true; }
  // False while a rounded value keeps the range of the measured value.
  virtual bool LooksUpRoundedValue() { return true; }
};

// ResultBox modes.
enum ResultBoxMode { kNumericMode = 1, kPhaseSequenceMode = 2, kPassFailTextMode = 3 };

class ResultBox : public platform::ui::UserControl {
 public:
  static constexpr std::uint16_t kXamlId = 174;
  static constexpr int kMaxRanges = 8;
  // GetResultText composes into 20 characters (19 and the terminator).
  static constexpr std::size_t kResultTextSize = 20;
  static constexpr float kNoSmallest = 100000.0f;

  // Init-after-load: binds the eight elements (0x80004005 when one is
  // missing), empties the range table, clears the has-value and warning
  // flags.
  platform::HResult OnLoaded();
  platform::HResult BindElements();

  // Mode 1, range table emptied, the four values stored; links the limit when
  // given (an empty reference keeps the previous link).
  void Configure(float minimum, float maximum, float decimals, int unitType,
                 const platform::ui::Ref<SetLimit>& limit);
  // A row identical to one held is not added again.
  void AddRange(float from, float to, int decimals, int unitType, float scale, const char16_t* format);
  // Writes {value, number} into the threshold list at the index of the range
  // count, then adds an empty range (a value-initialised row: from and to 0,
  // scale 1, format "%.0f"), so the count rises by one and a lookup that falls
  // on that row still formats the same way every time. With the range table
  // full (kMaxRanges) it does nothing.
  void AddThreshold(float value, int number);
  void LinkStatusIcon(const platform::ui::Ref<StatusIcon>& icon);
  // Makes `limit` the control the box judges its values against; mode and
  // display ranges stay (Configure would empty the ranges).
  void SetLimitControl(const platform::ui::Ref<SetLimit>& limit);
  // A coded result is shown: the placeholder collapsed, the shown value is
  // the code and the box holds a value. The text stays.
  void MarkCodeShown(int code);
  void AttachUnitText(const platform::ui::Ref<platform::ui::TextBlock>& unitText);
  // The page's policy; null for the defaults. Kept across Configure.
  void SetPolicy(std::shared_ptr<ResultBoxPolicy> policy);

  // Shows a measured value and judges it against the linked limit as a
  // maximum; noStatistics leaves the statistics alone.
  void SetValue(float value, bool noStatistics);
  // Shows a value and judges it against the linked limit as a minimum; a
  // value below the first range (shown "<" and the bound) never passes.
  void SetValueMinLimit(float value);
  // Shows a value without rounding and without a verdict.
  void SetValueNoVerdict(float value);
  // The value SetValueNoVerdict shows for `value`, read back from its digits
  // in the measuring unit, for a page that judges what the operator reads; a
  // value outside the ranges, marked '<' or '>', as it is. Shows nothing.
  float ValueAsShown(float value);
  // SetValue with the largest counted value, not counted again.
  void ShowMaximum();
  // A coded result (mode 2: phase sequence, mode 3: pass/fail text).
  bool SetOutcome(int code);
  void ShowPass();
  void ShowFail();
  // BadResult frame and white text; outcome and has-value unchanged.
  void ShowNeutral();
  void SetText(std::u16string_view text);
  void HideWarningText();
  void ShowWarningText();
  // Statistics to their start values, no value, neutral frame, verdict icons
  // of the linked status icon hidden, empty text. The outcome, shown value,
  // text brush, unit text and ranges stay.
  void Reset();

  bool HasValue();
  void ClearValueFlag();
  // Sets the holds-a-value flag; returns the box.
  ResultBox& SetHasResult();
  int GetOutcome();
  void SetOutcomeFlag(int outcome);
  float GetDisplayedValue();
  // The text, a blank and (mode 1, with a unit element) the unit text, cut
  // to 19 characters.
  std::u16string GetResultText();
  float GetMaximum();
  float GetMinimum();
  float GetStatMinimum();
  float GetStatMaximum();
  // Sum / count; 0 with nothing counted.
  float GetStatAverage();
  // The mode; SetTextMode sets it for the phase (kind 10 -> 2) and visual
  // inspection (kind 4 -> 3) pages, other kinds change nothing.
  int Mode();
  void SetTextMode(int kind);
  bool WarningShown();
  int StatCount();
  // The number of display ranges, the rows AddThreshold adds included.
  int RangeCount();
  struct Threshold {
    float value = 0.0f;
    float number = 0.0f;
  };
  // The threshold list entry at index (0 to kMaxRanges - 1); an empty entry
  // outside.
  Threshold ThresholdAt(int index);

  // Elements, for the pages' checks and the tests.
  platform::ui::Ref<platform::ui::TextBlock> TextElement() const { return text_.ref(); }
  platform::ui::Ref<platform::ui::Image> GoodFrame() const { return good_.ref(); }
  platform::ui::Ref<platform::ui::Image> BadFrame() const { return bad_.ref(); }

 private:
  // Shows a sequence in several of the box's steps under the box's lock.
  friend void ShowPhaseSequence(ResultBox& box, int code, int expected);
  using Guard = std::lock_guard<std::recursive_mutex>;
  std::size_t Lookup(float x) const;
  void Count(float v);
  void ApplyBrush(const platform::ui::Ref<platform::ui::SolidColorBrush>& brush);
  void ShowTextAndUnit(const std::u16string& text, std::size_t range);
  // The value counted and kept as shown; its text in its range's format
  // ("<" or ">" the end of the ranges outside them), its range in *range.
  std::u16string ShowUnrounded(float v, std::size_t* range);
  ResultBoxPolicy& Policy();

  std::recursive_mutex mutex_;  // guards every member below
  float smallest_ = kNoSmallest, largest_ = 0.0f, sum_ = 0.0f;
  int count_ = 0;
  platform::ui::Ref<platform::ui::TextBlock> unitText_;
  int decimals_ = 0;
  float minimum_ = 0.0f, maximum_ = 0.0f;
  int unitType_ = 0;
  int mode_ = kNumericMode;
  bool warningShown_ = false;
  std::vector<DisplayRange> ranges_;
  std::array<Threshold, kMaxRanges> thresholds_{};
  platform::ui::Ref<SetLimit> limit_;
  platform::ui::Ref<StatusIcon> statusIcon_;
  std::shared_ptr<ResultBoxPolicy> policy_;
  int outcome_ = 0;
  bool hasValue_ = false;
  float shownValue_ = 0.0f;
  platform::ui::Ref<platform::ui::SolidColorBrush> textBrush_;
  platform::ui::Bound<platform::ui::Element> layoutRoot_;
  platform::ui::Bound<platform::ui::Image> good_, bad_, warningSign_;
  platform::ui::Bound<platform::ui::TextBlock> text_, warningText_, recallText_, emptyResultBox_;
};

// A phase sequence code in phase-sequence mode: 1 "1.2.3", 0 "2.1.3", 2
// "1.1.X" with the fail look (another code keeps the text); then the pass
// look when the code is the expected one, else the fail look. In another
// mode only the code is marked as shown.
void ShowPhaseSequence(ResultBox& box, int code, int expected);

// The page framework's reset of a page's result box.
void ResetMeasurementResult(ResultBox& box);

// The result display of a measurement page (ResultBox, an embedded control)
// and its secondary readings (ValueField, a plain object writing into page
// text blocks). Both turn a measured value into text through a small table of
// display ranges (decimals, printf format, unit, divisor) and keep running
// statistics since their last reset. The ResultBox also judges the value
// against the page's limit selector, colours it and remembers the outcome
// (1 pass, 0 fail) that the page stores with the measurement; it can show
// coded results (phase sequences, pass/fail texts) instead of numbers.
//
// Threads: pages call both from the UI thread and from the board listener.
// Each object serialises its own operations with a mutex, so a value shown
// from the listener never interleaves with a reset from the UI thread.
// Element operations are safe from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/result.h"
#include "platform/ui/application.h"
#include "platform/ui/binder.h"
#include "platform/ui/element.h"
#include "store/limit_checks.h"

class SetLimit;
class StatusIcon;

// One display range: [from, to) in the measuring unit; the shown number is the
// value divided by scale, printed with format (one double argument).
struct DisplayRange {
  float from = 0.0f;
  float to = 0.0f;
  int decimals = 0;
  int unitType = 0;
  float scale = 1.0f;
  const char16_t* format = u"%.0f";
};

// Half a unit of the last shown digit, shared with the stored verdicts.
using store::RoundingHalfStep;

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
  void LinkStatusIcon(const platform::ui::Ref<StatusIcon>& icon);
  void AttachUnitText(const platform::ui::Ref<platform::ui::TextBlock>& unitText);

  // Shows a measured value and judges it against the linked limit as a
  // maximum; noStatistics leaves the statistics alone.
  void SetValue(float value, bool noStatistics);
  // Shows a value and judges it against the linked limit as a minimum.
  void SetValueMinLimit(float value);
  // Shows a value without rounding and without a verdict.
  void SetValueNoVerdict(float value);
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
  void SetHasResult();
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

  // Elements, for the pages' checks and the tests.
  platform::ui::Ref<platform::ui::TextBlock> TextElement() const { return text_.ref(); }
  platform::ui::Ref<platform::ui::Image> GoodFrame() const { return good_.ref(); }
  platform::ui::Ref<platform::ui::Image> BadFrame() const { return bad_.ref(); }

 private:
  using Guard = std::lock_guard<std::recursive_mutex>;
  std::size_t Lookup(float x) const;
  void Count(float v);
  void ApplyBrush(const platform::ui::Ref<platform::ui::SolidColorBrush>& brush);
  void ShowTextAndUnit(const std::u16string& text, std::size_t range);
  // Steps 1 to 3 of the minimum-limit display: the text, range in *range.
  std::u16string ShowUnrounded(float v, std::size_t* range);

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
  platform::ui::Ref<SetLimit> limit_;
  platform::ui::Ref<StatusIcon> statusIcon_;
  int outcome_ = 0;
  bool hasValue_ = false;
  float shownValue_ = 0.0f;
  platform::ui::Ref<platform::ui::SolidColorBrush> textBrush_;
  platform::ui::Bound<platform::ui::Element> layoutRoot_;
  platform::ui::Bound<platform::ui::Image> good_, bad_, warningSign_;
  platform::ui::Bound<platform::ui::TextBlock> text_, warningText_, recallText_, emptyResultBox_;
};

// The page framework's reset of a page's result box.
void ResetMeasurementResult(ResultBox& box);

class ValueField {
 public:
  static constexpr int kMaxRanges = 5;
  static constexpr int kMaxThresholds = 15;

  ValueField() = default;

  void Bind(float minimum, float maximum, int unitType, const platform::ui::Ref<platform::ui::TextBlock>& value);
  void BindWithUnit(float minimum, float maximum, int unitType, const platform::ui::Ref<platform::ui::TextBlock>& value,
                    const platform::ui::Ref<platform::ui::TextBlock>& unit);
  void AttachElement(const platform::ui::Ref<platform::ui::TextBlock>& unit);
  // A zero scale is a programming error (assertion). A row identical to one
  // held is not added again.
  void AddRange(float from, float to, int decimals, int unitType, float scale, const char16_t* format);
  void AddThreshold(float value, int number);
  // Statistics to their start values, value text empty, unit element
  // collapsed (its text the field's unit). The shown value stays.
  void Clear();
  bool SetValue(float value, bool noStatistics);
  void ShowMaximum();
  float GetDisplayedValue();
  // The value text, then a blank and the unit text while the unit is shown.
  std::u16string GetValueText();
  float GetStatMinimum();
  float GetStatMaximum();
  float GetStatAverage();
  float GetMinimum();
  float GetMaximum();
  int ThresholdCount();

 private:
  using Guard = std::lock_guard<std::recursive_mutex>;
  struct Threshold {
    float value;
    float number;
  };
  std::size_t Lookup(float x) const;

  std::recursive_mutex mutex_;  // guards every member below
  std::vector<DisplayRange> ranges_;
  float smallest_ = 100000.0f, largest_ = 0.0f, sum_ = 0.0f;
  int count_ = 0;
  float minimum_ = 0.0f, maximum_ = 0.0f;
  std::vector<Threshold> thresholds_;
  int unitType_ = -1;
  platform::ui::Ref<platform::ui::TextBlock> valueElement_;
  platform::ui::Ref<platform::ui::TextBlock> unitElement_;
  float shownValue_ = 0.0f;
};

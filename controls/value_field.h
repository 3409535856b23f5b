// ValueField: a secondary reading of a measurement page, a plain object
// writing into two of the page's text blocks (the value and its unit). It
// turns a measured value into text through a small table of display ranges
// (decimals, printf format, unit, divisor) and keeps running statistics since
// its last reset.
//
// Threads: pages call it from the UI thread and from the board listener. The
// field serialises its own operations with a mutex, so a value shown from the
// listener never interleaves with a clear from the UI thread. Element
// operations are safe from any thread.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "controls/display_range.h"
#include "platform/ui/element.h"

class ValueField {
 public:
  static constexpr int kMaxRanges = 5;
  static constexpr int kMaxThresholds = 15;

  ValueField() = default;

  void Bind(float minimum, float maximum, int unitType, const platform::ui::Ref<platform::ui::TextBlock>& value);
  void BindWithUnit(float minimum, float maximum, int unitType, const platform::ui::Ref<platform::ui::TextBlock>& value,
                    const platform::ui::Ref<platform::ui::TextBlock>& unit);
  // Stores the reference as the field's unit text element, replacing an
  // earlier one (the pages call it after Bind). Nothing is written to it here.
  void AttachElement(const platform::ui::Ref<platform::ui::TextBlock>& unit);
  // A zero scale is a programming error (assertion). A row identical to one
  // held is not added again.
  void AddRange(float from, float to, int decimals, int unitType, float scale, const char16_t* format);
  void AddThreshold(float value, int number);
  // Statistics to their start values, value text empty, unit element
  // collapsed (its text the field's unit). The shown value stays.
  void Clear();
  bool SetValue(float value, bool noStatistics);
  // The text straight into the value text element (when one is bound); the
  // shown value, statistics, ranges and unit element stay as they are.
  void ShowText(std::u16string_view text);
  void ShowMaximum();
  float GetDisplayedValue();
  // The value text, then a blank and the unit text while the unit is shown.
  std::u16string GetValueText();
  float GetStatMinimum();
  float GetStatMaximum();
  float GetStatAverage();
  float GetMinimum();
  float GetMaximum();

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

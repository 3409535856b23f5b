/*
 * Shows a measured number as text with a unit and keeps count, sum, smallest and largest for the
 * statistics readers. The page binds the text elements, then adds display ranges from lowest to
 * highest; SetValue picks a range, scales and prints the number, and marks values beyond the table
 * with "<" or ">". Both elements are optional, and the methods share one mutex.
 */
#include "controls/value_field.h"

#include <cassert>

#include "controls/set_limit.h"

using platform::ui::Ref;
using platform::ui::TextBlock;

void ValueField::Bind(float minimum, float maximum, int unitType, const Ref<TextBlock>& value) {
  Guard g(mutex_);
  minimum_ = minimum;
  maximum_ = maximum;
  unitType_ = unitType;
  valueElement_ = value;
}

void ValueField::BindWithUnit(float minimum, float maximum, int unitType, const Ref<TextBlock>& value,
                              const Ref<TextBlock>& unit) {
  Guard g(mutex_);
  minimum_ = minimum;
  maximum_ = maximum;
  unitType_ = unitType;
  valueElement_ = value;
  // Ranges from an earlier binding are dropped, so AddRange calls belong after this one.
  ranges_.clear();
  unitElement_ = unit;
  if (unitElement_) {
    std::u16string s = UnitSuffix(unitType_);
    // Drops the leading character of the suffix, so " V" becomes "V"; GetValueText puts its own
    // blank between number and unit.
    if (!s.empty()) s.erase(0, 1);
    unitElement_->SetText(s);
  }
}

void ValueField::AttachElement(const Ref<TextBlock>& unit) {
  Guard g(mutex_);
  unitElement_ = unit;
}

void ValueField::AddRange(float from, float to, int decimals, int unitType, float scale, const char16_t* format) {
  assert(scale != 0.0f && "a display range needs a scale");
  Guard g(mutex_);
  // Adding an identical range again changes nothing, so repeated set-up does not use up the
  // limited table.
  if (HoldsRange(ranges_, from, to, decimals, unitType, scale, format)) return;
  if (static_cast<int>(ranges_.size()) < kMaxRanges) {
    ranges_.push_back(DisplayRange{from, to, decimals, unitType, scale, format});
  }
}

void ValueField::AddThreshold(float value, int number) {
  Guard g(mutex_);
  if (static_cast<int>(thresholds_.size()) < kMaxThresholds) {
    thresholds_.push_back(Threshold{value, static_cast<float>(number)});
  }
}

std::size_t ValueField::Lookup(float x) const { return LookupRange(ranges_, x); }

void ValueField::Clear() {
  Guard g(mutex_);
  count_ = 0;
  sum_ = 0.0f;
  // Starting at 0 and 100000 lets a first value between them, such as 12, become both largest and
  // smallest.
  largest_ = 0.0f;
  smallest_ = 100000.0f;
  if (unitElement_) {
    std::u16string s = UnitSuffix(unitType_);
    if (!s.empty()) s.erase(0, 1);
    unitElement_->SetText(s);
    unitElement_->SetVisibility(platform::ui::Visibility::Collapsed);
  }
  if (valueElement_) valueElement_->SetText(u"");
}

void ValueField::ShowText(std::u16string_view text) {
  Guard g(mutex_);
  if (valueElement_) valueElement_->SetText(text);
}

bool ValueField::SetValue(float v, bool noStatistics) {
  Guard g(mutex_);
  if (ranges_.empty()) return true;  // the page configures its ranges before any value
  // Statistics take the raw value, before scaling and before the "<" or ">" limits.
  if (!noStatistics) {
    ++count_;
    sum_ += v;
    if (v > largest_) largest_ = v;
    if (v < smallest_) smallest_ = v;
  }
  const DisplayRange& first = ranges_.front();
  const DisplayRange& last = ranges_.back();
  std::size_t i = Lookup(v);
  const float s = v / ranges_[i].scale;
  shownValue_ = s;
  std::u16string text;
  if (s < first.from) {
    text = u"<" + PrintInRange(first.format, first.from / first.scale);
    i = 0;
  } else if (v > last.to) {
    // The limit is tested unscaled and printed scaled: with a last range to 2000 and scale 1000,
    // 2500 shows 2 after the ">", while shownValue_ keeps 2.5.
    text = u">" + PrintInRange(last.format, last.to / last.scale);
    // The unit below is taken from range i, so it must be the range whose limit was printed.
    i = ranges_.size() - 1;
  } else {
    text = PrintInRange(ranges_[i].format, s);
  }
  if (valueElement_) valueElement_->SetText(text);
  if (unitElement_) {
    unitElement_->SetText(UnitWithoutBlank(ranges_[i].unitType));
    unitElement_->SetVisibility(platform::ui::Visibility::Visible);
  }
  return true;
}

void ValueField::ShowMaximum() {
  Guard g(mutex_);
  // The flag keeps the redisplayed maximum from being counted as a new value. SetValue locks
  // again, so the mutex must allow the same thread to lock it twice.
  SetValue(largest_, true);
}

float ValueField::GetDisplayedValue() {
  Guard g(mutex_);
  return shownValue_;
}

std::u16string ValueField::GetValueText() {
  Guard g(mutex_);
  std::u16string text = valueElement_ ? valueElement_->Text() : u"";
  // A unit hidden by Clear is left out, so a cleared field gives an empty text.
  if (unitElement_ && unitElement_->IsVisible()) {
    text += u' ';
    text += unitElement_->Text();
  }
  return text;
}

float ValueField::GetStatMinimum() {
  Guard g(mutex_);
  return smallest_;
}
float ValueField::GetStatMaximum() {
  Guard g(mutex_);
  return largest_;
}
float ValueField::GetStatAverage() {
  Guard g(mutex_);
  // Values 2, 4 and 9 give 15 / 3 = 5; with nothing counted the result is 0, not a division by
  // zero.
  return count_ ? sum_ / static_cast<float>(count_) : 0.0f;
}
float ValueField::GetMinimum() {
  Guard g(mutex_);
  // Read from the display ranges, not from the minimum given to Bind.
  return ranges_.empty() ? 0.0f : ranges_.front().from;
}
float ValueField::GetMaximum() {
  Guard g(mutex_);
  return ranges_.empty() ? 0.0f : ranges_.back().to;
}

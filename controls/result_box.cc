/*
 * Turns a measured value or a result code into the text, frame, colour and outcome of a result
 * display. A page binds the elements, configures the box and adds display ranges from lowest to
 * highest, because the first and last rows serve as the two ends of the table; until a row exists,
 * the calls that show a value return at once. A value is counted, looked up, scaled and formatted,
 * and a linked limit then leads to ShowPass or ShowFail. The public operations here share one
 * recursive mutex and may therefore call each other, while the private helpers rely on their
 * caller holding it.
 */
#include "controls/result_box.h"

#include <cassert>
#include <cmath>

#include "shell/brushes.h"
#include "shell/status_icon.h"
#include "controls/page_helpers.h"
#include "controls/set_limit.h"
#include "platform/core/text.h"
#include "store/language.h"

using platform::HResult;
using platform::ui::Image;
using platform::ui::Ref;
using platform::ui::SolidColorBrush;
using platform::ui::TextBlock;
using platform::ui::Visibility;

namespace {


// The shared brushes, or brushes of the same colours before start-up made
// them (pages and tests that run without the start-up).
Ref<SolidColorBrush> PassBrush() {
  // Built once, on the first call. BrushGreen is tested on every call, so the shared brush takes
  // over as soon as it exists.
  static const Ref<SolidColorBrush> own = std::make_shared<SolidColorBrush>(0xFF00FF00u);
  return BrushGreen ? BrushGreen : own;
}
Ref<SolidColorBrush> FailBrush() {
  static const Ref<SolidColorBrush> own = std::make_shared<SolidColorBrush>(0xFFFF0000u);
  return BrushRed ? BrushRed : own;
}
Ref<SolidColorBrush> NeutralBrush() {
  static const Ref<SolidColorBrush> own = std::make_shared<SolidColorBrush>(0xFFFFFFFFu);
  return BrushWhite ? BrushWhite : own;
}

}  // namespace

// ---- ResultBox ---------------------------------------------------------------------

HResult ResultBox::BindElements() {
  Guard g(mutex_);
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(good_, u"GoodResult")
      .Required(bad_, u"BadResult")
      .Required(text_, u"textBlock")
      .Required(warningSign_, u"WarningSign")
      .Required(warningText_, u"WarningText")
      .Required(recallText_, u"RecallText")
      .Required(emptyResultBox_, u"EmptyResultBox");
  return bind.Result();
}

HResult ResultBox::OnLoaded() {
  // BindElements takes the lock itself. If it fails, the range table and the flags stay as they
  // were.
  HResult hr = BindElements();
  if (platform::Failed(hr)) return hr;
  Guard g(mutex_);
  ranges_.clear();
  hasValue_ = false;
  warningShown_ = false;
  return hr;
}

// Emptying the table means that AddRange has to follow before a value can show. Thresholds,
// statistics, policy and attached unit text survive a new configuration.
void ResultBox::Configure(float minimum, float maximum, float decimals, int unitType, const Ref<SetLimit>& limit) {
  Guard g(mutex_);
  mode_ = kNumericMode;
  ranges_.clear();
  minimum_ = minimum;
  maximum_ = maximum;
  decimals_ = static_cast<int>(decimals);
  unitType_ = unitType;
  if (limit) limit_ = limit;
}

// Rows keep the order in which they are added, and a row beyond kMaxRanges is dropped without
// notice.
void ResultBox::AddRange(float from, float to, int decimals, int unitType, float scale, const char16_t* format) {
  Guard g(mutex_);
  if (HoldsRange(ranges_, from, to, decimals, unitType, scale, format)) return;
  if (static_cast<int>(ranges_.size()) < kMaxRanges) {
    ranges_.push_back(DisplayRange{from, to, decimals, unitType, scale, format});
  }
}

// The range count doubles as the threshold index: with two rows held, the entry goes to index 2
// and the count becomes 3. The added row is then the last one, so GetMaximum gives 0 until another
// range follows.
void ResultBox::AddThreshold(float value, int number) {
  Guard g(mutex_);
  const std::size_t index = ranges_.size();
  if (index >= static_cast<std::size_t>(kMaxRanges)) return;
  thresholds_[index] = Threshold{value, static_cast<float>(number)};
  ranges_.push_back(DisplayRange{});
}

void ResultBox::LinkStatusIcon(const Ref<StatusIcon>& icon) {
  Guard g(mutex_);
  statusIcon_ = icon;
}

void ResultBox::AttachUnitText(const Ref<TextBlock>& unitText) {
  Guard g(mutex_);
  unitText_ = unitText;
}

void ResultBox::SetLimitControl(const Ref<SetLimit>& limit) {
  Guard g(mutex_);
  limit_ = limit;
}

void ResultBox::MarkCodeShown(int code) {
  Guard g(mutex_);
  emptyResultBox_->SetVisibility(Visibility::Collapsed);
  shownValue_ = static_cast<float>(code);
  hasValue_ = true;
}

void ShowPhaseSequence(ResultBox& box, int code, int expected) {
  // One step under the box's lock: the pass or fail look already marks the
  // box as holding a value, so whoever reads the box on another thread (a
  // save) must find the text, the verdict and the code together or none.
  ResultBox::Guard g(box.mutex_);
  if (box.Mode() == kPhaseSequenceMode) {
    if (code == 1) {
      box.SetText(u"1.2.3");
      box.SetOutcomeFlag(1);
    } else if (code == 0) {
      box.SetText(u"2.1.3");
      box.SetOutcomeFlag(0);
    } else if (code == 2) {
      box.SetText(u"1.1.X");
      box.ShowFail();
    }
    // This comparison has the last word on the verdict, since both looks set the outcome again.
    // Code 0 with 0 expected shows 2.1.3 and ends with outcome 1, although the branch above set 0.
    if (code == expected) {
      box.ShowPass();
    } else {
      box.ShowFail();
    }
  }
  box.MarkCodeShown(code);
}

// The result is used directly as an index into ranges_, so the operations that lead here return
// first when the table is empty.
std::size_t ResultBox::Lookup(float x) const { return LookupRange(ranges_, x); }

// Takes the value in the measuring unit, before any scaling or rounding.
void ResultBox::Count(float v) {
  ++count_;
  sum_ += v;
  if (v > largest_) largest_ = v;
  if (v < smallest_) smallest_ = v;
}

void ResultBox::ApplyBrush(const Ref<SolidColorBrush>& brush) {
  textBrush_ = brush;
  text_->SetForeground(textBrush_);
}

// The range must be the one the text was formatted for, or the number would stand beside another
// range's unit.
void ResultBox::ShowTextAndUnit(const std::u16string& text, std::size_t range) {
  text_->SetText(text);
  if (unitText_) unitText_->SetText(UnitWithoutBlank(ranges_[range].unitType));
}

void ResultBox::SetPolicy(std::shared_ptr<ResultBoxPolicy> policy) {
  Guard g(mutex_);
  policy_ = std::move(policy);
}

// The reference holds only while the caller keeps the lock, because SetPolicy may release the
// policy behind it. Boxes without a policy share the one neutral object.
ResultBoxPolicy& ResultBox::Policy() {
  static ResultBoxPolicy neutral;
  return policy_ ? *policy_ : neutral;
}

// Judges the limit as a maximum. For example, 1234 in a range with scale 1000, two decimals and
// format "%.2f" becomes 1.234, is rounded to 1.23 and is judged as 1230.
void ResultBox::SetValue(float v, bool noStatistics) {
  Guard g(mutex_);
  if (ranges_.empty()) return;  // the page configures its ranges before any value
  hasValue_ = true;
  if (!noStatistics) Count(v);
  const DisplayRange& first = ranges_.front();
  const DisplayRange& last = ranges_.back();
  std::size_t i = Lookup(v);
  float s = v / ranges_[i].scale;
  shownValue_ = s;
  std::u16string text;
  bool failedAbove = false;
  bool below = false;
  if (s < first.from) {
    below = true;
    // The scaled value against the unscaled lower bound, as the device does.
    text = u"<" + PrintInRange(first.format, first.from / first.scale);
    // The text shows the first range's bound, so the unit and the precision of the verdict must
    // come from that row too.
    i = 0;
  } else if (v > last.to) {
    text = u">" + PrintInRange(last.format, last.to / ranges_[i].scale);
    // A value above the last range fails even without a linked limit, and failedAbove keeps the
    // limit check below from changing that.
    ShowFail();
    failedAbove = true;
  } else {
    ResultBoxPolicy& policy = Policy();
    // Rounding before formatting keeps shownValue_ equal to the digits on the display. Without it
    // only the format rounds, and shownValue_ keeps the full reading.
    if (policy.RoundsToRange()) {
      s = static_cast<float>(RoundToDecimals(s, ranges_[i].decimals));
      shownValue_ = s;
      if (policy.LooksUpRoundedValue()) i = Lookup(s);
    }
    text = PrintInRange(ranges_[i].format, s);
  }
  // With no limit linked, a value that is not above the ranges gets no new verdict: frame, colour
  // and outcome stay from before.
  if (limit_ && !failedAbove) {
    const DisplayRange& r = ranges_[i];
    // Moves the shown decimals into the measuring unit. Scale 1000 with two decimals gives 2 - 3 =
    // -1, which means steps of 10; scale 0.001 with one decimal gives 1 + 3 = 4, which means steps
    // of 0.0001.
    const int o = static_cast<int>(RoundToDecimals(std::log10(r.scale), 0));
    const int p = r.decimals - o;
    const double h = RoundingHalfStep(p);
    const float lr = static_cast<float>(RoundToDecimals(limit_->GetValue(), p));
    bool pass;
    // Outside the ranges is what the text marks so: a bound of a scaled first
    // range divided by its scale again is no longer in the measuring unit.
    if (v > last.to || below) {
      // The text begins with "<" here and cannot be read back as a number, so the measured value
      // itself is judged. At or below the half step it passes whatever the limit is.
      pass = v <= h || v < lr;
    } else {
      // The shown digits are in the range's unit, the limit in the measuring
      // unit: both are compared in the measuring unit, so a mA or kVA reading
      // that shows the limit's digits passes like an unscaled one. The limit
      // itself, not rounded to the shown digits: one that lies between two of
      // them (1005 VA shown in 10 VA steps) is met by the lower one only, as
      // its own control shows it and as the stored record judges it.
      const float t = static_cast<float>(platform::TextToDouble(text)) * r.scale;
      const float limit = limit_->GetValue();
      // The comparison is strict: with 10 VA steps and a limit of 1005 VA, a shown 1010 lies
      // exactly the half step of 5 away and fails, while 1000 passes as the smaller value.
      pass = std::fabs(t - limit) < h || t < limit;
    }
    if (pass) {
      ShowPass();
    } else {
      ShowFail();
    }
  }
  ShowTextAndUnit(text, i);
}

// Common part of SetValueMinLimit and SetValueNoVerdict, which have already checked that the table
// is not empty. It asks no policy, and it sets *range before any return, so the caller can pick
// the unit for a "<" or ">" text as well.
std::u16string ResultBox::ShowUnrounded(float v, std::size_t* range) {
  Count(v);
  hasValue_ = true;
  const DisplayRange& first = ranges_.front();
  const DisplayRange& last = ranges_.back();
  const std::size_t i = Lookup(v);
  const float s = v / ranges_[i].scale;
  shownValue_ = s;
  *range = i;
  if (s < first.from) return u"<" + PrintInRange(ranges_[i].format, first.from);
  if (s > last.to) return u">" + PrintInRange(ranges_[i].format, last.to);
  return PrintInRange(ranges_[i].format, s);
}

void ResultBox::SetValueMinLimit(float v) {
  Guard g(mutex_);
  if (ranges_.empty()) return;
  std::size_t i;
  const std::u16string text = ShowUnrounded(v, &i);
  // ShowUnrounded has just left the scaled reading here, and the lock is still held, so no other
  // thread can have replaced it.
  const float s = shownValue_;
  if (limit_) {
    const float limit = limit_->GetValue();
    bool pass;
    if (s < ranges_.front().from) {
      // Below the ranges (a negative reading or one under the first range)
      // tells nothing about how high the value is: it never meets a minimum.
      pass = false;
    } else if (s > ranges_.back().to) {
      // A text with ">" in front has no number to read back, so the scaled reading is compared
      // instead.
      pass = s > limit;
    } else {
      const double t = platform::TextToDouble(text);
      // The tolerance absorbs the difference between float and double. A shown "1.10" reads back
      // as 1.1, while a float limit of 1.1 is about 1.10000002, so the plain comparison would fail
      // a reading equal to its limit.
      pass = std::fabs(t - limit) <= 0.001 || t > limit;
    }
    if (pass) {
      ShowPass();
    } else {
      ShowFail();
    }
  }
  ShowTextAndUnit(text, i);
}

void ResultBox::SetValueNoVerdict(float v) {
  Guard g(mutex_);
  if (ranges_.empty()) return;
  std::size_t i;
  const std::u16string text = ShowUnrounded(v, &i);
  ShowTextAndUnit(text, i);
}

// With scale 0.001 and format "%.1f", 0.01234 becomes 12.34, prints as "12.3" and comes back as
// 0.0123.
float ResultBox::ValueAsShown(float v) {
  Guard g(mutex_);
  if (ranges_.empty()) return v;
  const DisplayRange& r = ranges_[Lookup(v)];
  const float s = v / r.scale;
  // The same bounds test as in ShowUnrounded, so the two agree on which values are shown with a
  // marker.
  if (s < ranges_.front().from || s > ranges_.back().to) return v;
  return static_cast<float>(platform::TextToDouble(PrintInRange(r.format, s)) * r.scale);
}

void ResultBox::ShowMaximum() {
  Guard g(mutex_);
  SetValue(largest_, true);
}

bool ResultBox::SetOutcome(int code) {
  Guard g(mutex_);
  emptyResultBox_->SetVisibility(Visibility::Collapsed);
  shownValue_ = static_cast<float>(code);
  hasValue_ = true;
  if (mode_ == kPhaseSequenceMode) {
    // These codes differ from those of ShowPhaseSequence, where 1 stands for 1.2.3. Here only code
    // 2 brings a verdict; 0 and 1 change the text alone.
    if (code == 0) SetText(u"1.2.3");
    if (code == 1) SetText(u"1.3.2");
    if (code == 2) {
      SetText(u"1.1.X");
      ShowFail();
    }
  } else if (mode_ == kPassFailTextMode) {
    if (code == 0) {
      SetText(GetText(283));
      ShowFail();
    }
    if (code == 1) {
      SetText(GetText(282));
      ShowPass();
    }
  }
  return true;
}

void ResultBox::ShowPass() {
  Guard g(mutex_);
  good_->SetVisibility(Visibility::Visible);
  bad_->SetVisibility(Visibility::Collapsed);
  ApplyBrush(PassBrush());
  outcome_ = 1;
  SetHasResult();
}

void ResultBox::ShowFail() {
  Guard g(mutex_);
  good_->SetVisibility(Visibility::Collapsed);
  bad_->SetVisibility(Visibility::Visible);
  ApplyBrush(FailBrush());
  outcome_ = 0;
  SetHasResult();
}

void ResultBox::ShowNeutral() {
  Guard g(mutex_);
  good_->SetVisibility(Visibility::Collapsed);
  bad_->SetVisibility(Visibility::Visible);
  ApplyBrush(NeutralBrush());
}

void ResultBox::SetText(std::u16string_view text) {
  Guard g(mutex_);
  text_->SetText(text);
}

void ResultBox::HideWarningText() {
  Guard g(mutex_);
  text_->SetVisibility(Visibility::Visible);
  warningSign_->SetVisibility(Visibility::Collapsed);
  warningText_->SetVisibility(Visibility::Collapsed);
  warningShown_ = false;
}

// Only visibility changes, so the result text keeps its content and HideWarningText brings it
// back.
void ResultBox::ShowWarningText() {
  Guard g(mutex_);
  text_->SetVisibility(Visibility::Collapsed);
  warningSign_->SetVisibility(Visibility::Visible);
  warningText_->SetVisibility(Visibility::Visible);
  warningShown_ = true;
}

void ResultBox::Reset() {
  Ref<StatusIcon> icon;
  {
    Guard g(mutex_);
    count_ = 0;
    sum_ = 0.0f;
    largest_ = 0.0f;
    // Starts high so that the first lower reading replaces it; until then GetStatMinimum returns
    // this start value.
    smallest_ = kNoSmallest;
    hasValue_ = false;
    good_->SetVisibility(Visibility::Collapsed);
    bad_->SetVisibility(Visibility::Visible);
    icon = statusIcon_;
    text_->SetText(u"");
  }
  // Called after the lock is released, so the icon's work never runs under the box's mutex. The
  // local reference keeps the icon alive even if another one is linked meanwhile.
  if (icon) icon->HideVerdictIcons();
}

void ResetMeasurementResult(ResultBox& box) { box.Reset(); }

bool ResultBox::HasValue() {
  Guard g(mutex_);
  return hasValue_;
}
void ResultBox::ClearValueFlag() {
  Guard g(mutex_);
  hasValue_ = false;
}
// The lock ends with this call, so calls chained on the returned box are separate steps for other
// threads.
ResultBox& ResultBox::SetHasResult() {
  Guard g(mutex_);
  hasValue_ = true;
  return *this;
}
int ResultBox::GetOutcome() {
  Guard g(mutex_);
  return outcome_;
}
// Changes the stored outcome alone; frame and text colour stay.
void ResultBox::SetOutcomeFlag(int outcome) {
  Guard g(mutex_);
  outcome_ = outcome;
}
float ResultBox::GetDisplayedValue() {
  Guard g(mutex_);
  return shownValue_;
}

std::u16string ResultBox::GetResultText() {
  Guard g(mutex_);
  std::u16string text = text_->Text();
  text += u' ';
  // Coded results leave the unit out but still end in the blank. Cutting takes from the end, so a
  // long text loses its unit first.
  if (mode_ == kNumericMode && unitText_) text += unitText_->Text();
  if (text.size() > kResultTextSize - 1) text.resize(kResultTextSize - 1);
  return text;
}

// Answers from the last row of the table, not from the maximum given to Configure.
float ResultBox::GetMaximum() {
  Guard g(mutex_);
  return ranges_.empty() ? 0.0f : ranges_.back().to;
}
float ResultBox::GetMinimum() {
  Guard g(mutex_);
  return ranges_.empty() ? 0.0f : ranges_.front().from;
}
float ResultBox::GetStatMinimum() {
  Guard g(mutex_);
  return smallest_;
}
float ResultBox::GetStatMaximum() {
  Guard g(mutex_);
  return largest_;
}
float ResultBox::GetStatAverage() {
  Guard g(mutex_);
  return count_ ? sum_ / static_cast<float>(count_) : 0.0f;
}
int ResultBox::Mode() {
  Guard g(mutex_);
  return mode_;
}
// There is no kind for numeric mode; Configure is the way back to it.
void ResultBox::SetTextMode(int kind) {
  Guard g(mutex_);
  if (kind == 10) mode_ = kPhaseSequenceMode;
  if (kind == 4) mode_ = kPassFailTextMode;
}
bool ResultBox::WarningShown() {
  Guard g(mutex_);
  return warningShown_;
}
int ResultBox::StatCount() {
  Guard g(mutex_);
  return count_;
}
int ResultBox::RangeCount() {
  Guard g(mutex_);
  return static_cast<int>(ranges_.size());
}
// Returns a copy, so the caller keeps no reference into the guarded list. An index in range that
// was never written gives zeros.
ResultBox::Threshold ResultBox::ThresholdAt(int index) {
  Guard g(mutex_);
  if (index < 0 || index >= kMaxRanges) return Threshold{};
  return thresholds_[static_cast<std::size_t>(index)];
}

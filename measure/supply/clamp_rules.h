// The clamp ranges as data: what each of the three ranges shows and sends,
// shared by the clamp current page and the leakage page's clamp mode, and
// the set-up of the three range limit controls both pages use.
//
// Pure data and element set-up; safe from any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "controls/result_box.h"
#include "controls/set_limit.h"
#include "platform/ui/ui.h"

namespace supply {

struct ClampRange {
  const char16_t* caption;       // the Range tab's content
  std::string_view startFrame;   // the board's start in this range
  float minimum, maximum;        // the result box's configuration
  int decimals, unitType;
  std::array<DisplayRange, 2> display;
  const char16_t* unit;          // IClampUnitBox
};

// The row of range 0 ("1000 mA"), 1 ("100.0 A") or 2 ("1000 A"); null for a
// value no table lists (a damaged setting or step).
const ClampRange* ClampRangeRow(int range);
// The Range tab's content; empty for an unlisted range.
std::u16string_view ClampRangeCaption(int range);
// The unit text: "A" for ranges 1 and 2, "mA" otherwise.
std::u16string_view ClampUnit(int range);
// A board value (A) as the range shows it: mA in range 0.
float ClampDisplayValue(int range, float amperes);
// The stop frame of a clamp run.
inline constexpr std::string_view kClampStopFrame = ">01E999::003\r\n";
// The clamp read request (run control's poll in clamp mode).
inline constexpr std::string_view kClampReadFrame = ">01R900::254\r\n";

// The content of the tab: "1000 mA", "100.0 A", "1000 A", empty otherwise.
void SetClampRangeCaption(int range, const platform::ui::Ref<platform::ui::RadioButton>& tab);

// The three range limit controls, each with `tab` as its value button (a
// missing control or tab is skipped), and the result box set for range 0
// and cleared. A second call leaves every list as it was.
void SetUpClampLimits(const platform::ui::Ref<ResultBox>& box, const platform::ui::Ref<SetLimit>& low,
                      const platform::ui::Ref<SetLimit>& middle, const platform::ui::Ref<SetLimit>& high,
                      const platform::ui::Ref<platform::ui::RadioButton>& tab);

// The result box set for a range's row with `limit` as its limit control;
// an unlisted range leaves the box as it was.
void ConfigureClampBox(ResultBox& box, int range, const platform::ui::Ref<SetLimit>& limit);

}  // namespace supply

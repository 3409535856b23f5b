/*
 * Holds the three clamp ranges as a table and applies them to the result box, the limit controls
 * and the range tab. Lookups go through ClampRangeRow, which turns an unlisted range into null, so
 * callers fall back to an empty caption or leave the box alone. SetUpClampLimits prepares the
 * controls once and leaves the box on range 0; ConfigureClampBox then switches the box whenever
 * the range changes.
 */
#include "measure/supply/clamp_rules.h"

#include <climits>

namespace supply {
namespace {

constexpr int kMilliampere = 5;
constexpr int kAmpere = 3;

// The index is the range number, so the order of the rows must not change. The two display rows
// trade decimals for size: in range 1 a value of 5.678 A shows as 5.68 and 12.34 A as 12.3.
constexpr ClampRange kRanges[] = {
    {u"1000 mA", ">01S900::255\r\n", 1.0f, 999.9f, 1, kMilliampere,
     {DisplayRange{0.0f, 100.0f, 1, kMilliampere, 1.0f, u"%.1f"},
      DisplayRange{101.0f, 1000.0f, 0, kMilliampere, 1.0f, u"%.0f"}},
     u"mA"},
    {u"100.0 A", ">01S901::000\r\n", 1.0f, 999.9f, 1, kMilliampere,
     {DisplayRange{0.0f, 10.0f, 2, kAmpere, 1.0f, u"%.2f"},
      DisplayRange{10.0001f, 100.0f, 1, kAmpere, 1.0f, u"%.1f"}},
     u"A"},
    {u"1000 A", ">01S902::001\r\n", 0.0f, 1000.0f, 0, kMilliampere,
     {DisplayRange{0.0f, 100.0f, 1, kAmpere, 1.0f, u"%.1f"},
      DisplayRange{100.0001f, 1000.0f, 0, kAmpere, 1.0f, u"%.0f"}},
     u"A"},
};

void ConfigureLimit(const platform::ui::Ref<SetLimit>& c, float minimum, float maximum, int unitType,
                    const platform::ui::Ref<platform::ui::RadioButton>& tab) {
  c->Configure(minimum, maximum, 1, 0.1f, unitType, tab);
}

void Speeds(SetLimit& c) {
  c.AddStepAcceleration(1, 0);
  c.AddStepAcceleration(10, 30);
  c.AddThreadSpeed(0, INT_MAX, 150);
  c.ShowPresetValues();
}

}  // namespace

// The bounds match the three rows of kRanges; a fourth range needs both changed together.
const ClampRange* ClampRangeRow(int range) {
  if (range < 0 || range > 2) return nullptr;
  return &kRanges[range];
}

std::u16string_view ClampRangeCaption(int range) {
  const ClampRange* row = ClampRangeRow(range);
  return row ? row->caption : u"";
}

std::u16string_view ClampUnit(int range) { return range == 1 || range == 2 ? u"A" : u"mA"; }

// Board values arrive in amperes: 0.0123 becomes 12.3 for range 0 and stays 0.0123 for the others.
float ClampDisplayValue(int range, float amperes) { return range == 0 ? amperes * 1000.0f : amperes; }

void SetClampRangeCaption(int range, const platform::ui::Ref<platform::ui::RadioButton>& tab) {
  if (tab) tab->SetContent(ClampRangeCaption(range));
}

void SetUpClampLimits(const platform::ui::Ref<ResultBox>& box, const platform::ui::Ref<SetLimit>& low,
                      const platform::ui::Ref<SetLimit>& middle, const platform::ui::Ref<SetLimit>& high,
                      const platform::ui::Ref<platform::ui::RadioButton>& tab) {
  if (tab && low) {
    ConfigureLimit(low, 0.1f, 1000.0f, kMilliampere, tab);
    low->AddRange(0.1f, 99.999f, 1, kMilliampere, 1.0f, 0.1f);
    low->AddRange(100.0f, 1000.0f, 0, kMilliampere, 1.0f, 1.0f);
    Speeds(*low);
  }
  if (tab && middle) {
    ConfigureLimit(middle, 0.1f, 100.0f, kAmpere, tab);
    middle->AddRange(0.1f, 100.0f, 1, kAmpere, 1.0f, 0.1f);
    Speeds(*middle);
  }
  if (tab && high) {
    ConfigureLimit(high, 1.0f, 1000.0f, kAmpere, tab);
    high->AddRange(1.0f, 99.99f, 1, kAmpere, 1.0f, 0.1f);
    high->AddRange(100.00001f, 1000.0f, 0, kAmpere, 1.0f, 1.0f);
    Speeds(*high);
  }
  // Needs only the box and the low control, not the tab, since range 0 is judged against the low
  // limit.
  if (box && low) {
    ConfigureClampBox(*box, 0, low);
    ResetMeasurementResult(*box);
  }
}

// Configure sets the overall bounds and the limit control, then the row's two display ranges are
// added to it.
void ConfigureClampBox(ResultBox& box, int range, const platform::ui::Ref<SetLimit>& limit) {
  const ClampRange* row = ClampRangeRow(range);
  if (!row) return;
  box.Configure(row->minimum, row->maximum, static_cast<float>(row->decimals), row->unitType, limit);
  for (const DisplayRange& r : row->display) box.AddRange(r.from, r.to, r.decimals, r.unitType, r.scale, r.format);
}

}  // namespace supply

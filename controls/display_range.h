// The display ranges of the result box and the value fields: how a measured
// value becomes text (range lookup, divisor, printf format, unit).
//
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "store/limit_checks.h"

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

// The range that holds x; the last range when none does. The table must not
// be empty.
std::size_t LookupRange(const std::vector<DisplayRange>& ranges, float x);
// Whether the table holds this row already. A page that sets its display up
// again adds the same rows again; a table keeps each row once, so its fixed
// size is not used up by repeats.
bool HoldsRange(const std::vector<DisplayRange>& ranges, float from, float to, int decimals, int unitType,
                float scale, const char16_t* format);
// The value printed with a range's format.
std::u16string PrintInRange(const char16_t* format, double value);
// The unit text of a unit type without the suffix's leading blank.
std::u16string UnitWithoutBlank(int unitType);

// Whether a stored value passes its limit, decided from the display texts the
// page showed ("0.21 Ω", ">19.99 Ω", "25.0 mA") rather than from the floats,
// so that a value shown equal to its limit passes however the float behind it
// was rounded. The result records use them when they build MEASUREMENT_HEX,
// the stored-measurement viewer when it colours a recalled value.
//
// A value passes when it lies inside the limit (not above a maximum limit, not
// below a minimum limit) or less than half a unit of its own last shown
// decimal away from it. A ">" in front of the value (beyond the measuring
// range) puts it 100000 above the number against a maximum limit, a "<" puts
// it 100000 below against a minimum limit; the other marker is only dropped.
// A text without a number reads as 0. Only the first 12 characters of the
// value text are read for its markers, prefixes and number; its decimals are
// counted on the whole text. All arithmetic is single precision, as the
// stored verdicts were made.
//
// Pure functions; safe from any thread.
#pragma once

#include <string_view>

namespace store {

// Half a unit of the last shown digit: 0.5, 0.05 ... 0.000005 for 0 to 5
// decimals, 1.0 for any other count.
double RoundingHalfStep(int decimals);

// minimumLimit false: the value must not exceed the limit; true: it must
// reach it.
bool CheckValueAgainstLimit(std::u16string_view valueText, std::u16string_view limitText,
                            bool minimumLimit);

// As CheckValueAgainstLimit with unit prefixes: a lower-case "m" in a text
// scales its number by 0.001, a "k" by 1000 (the last one decides). When both
// texts are in milli units the half step applies to the shown milli units.
bool CheckScaledValueAgainstLimit(std::u16string_view valueText, std::u16string_view limitText,
                                  bool minimumLimit);

}  // namespace store

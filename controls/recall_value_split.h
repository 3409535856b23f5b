// How the stored-measurement viewer splits a stored value text ("0.09 Ω",
// ">20.0 MΩ") into the number and the unit it shows in two elements.
//
// A value text is split at its first blank that is not its first character:
// the part before it is the number (a ">" or "<" in front stays with it),
// the rest is the unit. A text without such a blank is all number. Every
// value operation keeps the blank in front of the unit, so that the unit
// stands apart from the number it follows. The unit is held to 19 characters,
// the width of the viewer's unit buffer, so a long stored text is cut rather
// than overrun.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t kRecallUnitMax = 19;

struct ValueParts {
  std::u16string number;
  std::u16string unit;
  friend bool operator==(const ValueParts&, const ValueParts&) = default;
};

enum class UnitBlank { Kept, Dropped };

// The split itself; an empty text gives an empty number and unit.
ValueParts SplitValueText(std::u16string_view text, UnitBlank blank);

// What each of the viewer's value operations shows of a value text.
// The main result: unit with its blank.
ValueParts MainResultParts(std::u16string_view text);
// A result line with a run label: unit with its blank; an empty text shows
// an empty number and unit.
ValueParts ResultLineParts(std::u16string_view text);
// A plain result line: unit with its blank; an empty text leaves the line
// as it is (nullopt).
std::optional<ValueParts> PlainResultLineParts(std::u16string_view text);

// A time in seconds as "%02d:%02d" minutes and seconds.
std::u16string MinutesSecondsText(int seconds);

// The verdict the viewer shows for a stored measurement, and the data row
// and printout say with it.
// The column under which the viewer hands a renderer the outcome stored
// with the measurement (-1 when the row holds none).
inline constexpr char kRecallStoredOutcome[] = "MEAS_PASSED";

struct RecallVerdict {
  bool passed = false;
  bool starred = false;  // passed under the function's starred condition
  friend bool operator==(const RecallVerdict&, const RecallVerdict&) = default;
};

// The outcome the page stored with the measurement (its MEAS_PASSED: 1
// passed, 3 passed under the starred condition, 0 and 2 failed) is the
// verdict: the viewer never judges a stored measurement again, so the page,
// the viewer, the printout and the PC agree. Only a row that holds no
// outcome (-1, stored before the column existed) is judged again from its
// texts: `reread`.
RecallVerdict StoredOrRereadVerdict(int storedOutcome, RecallVerdict reread);

// Judging a stored value text against its limit again, for a row without a
// stored outcome. Both texts are read as the page wrote them: a ">" or "<"
// in front of the number marks a value beyond the measuring range, and a
// unit prefix (k, M or m in front of a unit of at least one more letter)
// scales the number. A ">" value fails a maximum limit and a "<" value a
// minimum limit whatever their numbers; the other marker is judged by its
// number. A negative reading never passes a minimum limit. Otherwise the
// value passes when inside the limit or less than half a unit of its own
// last shown decimal away from it.
bool RecalledValuePasses(std::u16string_view valueText, std::u16string_view limitText, bool minimumLimit);
// The same against a limit held as a number in the base unit (the power
// record keeps its limit in watts); the power verdict takes no half step:
// its value passes only up to the limit itself.
enum class HalfStep { Counts, Ignored };
bool RecalledValuePasses(std::u16string_view valueText, double limit, bool minimumLimit,
                         HalfStep halfStep = HalfStep::Counts);

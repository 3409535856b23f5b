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

// The power result's verdict: the number at the start of the result text
// (leading blanks skipped, read up to the first character that cannot
// continue it), times 1000 when the text holds a lower-case 'k' anywhere,
// does not exceed the limit in watts. No other prefix counts. Single
// precision, as the stored verdicts were made, so "1.20 kW" meets 1200.
bool PowerWithinLimit(std::u16string_view resultText, float limitW);

// The plain rules of the power test: its board frames, the display ranges of
// the result box and the five value fields, what each board event does, and
// what EXIT does.
//
// Pure functions and constant tables; safe from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "controls/result_box.h"
#include "controls/value_field.h"

namespace power {

namespace frames {
inline constexpr std::string_view kStartPolarity0 = ">01S802::000\r\n";
inline constexpr std::string_view kStartPolarity1 = ">01S800::254\r\n";
inline constexpr std::string_view kReadRequest = ">01R800::253\r\n";
inline constexpr std::string_view kEnd = ">01E800::240\r\n";
}  // namespace frames

// The start frame of a polarity (1: ">01S800", anything else ">01S802");
// both modes send the same.
std::string_view StartFrame(int polarity);

// Unit types of the display.
enum PowerUnit : int { kVolt = 0, kWatt = 2, kAmpere = 3, kMilliampere = 5, kKiloWatt = 8, kVoltAmpere = 9,
                       kKiloVoltAmpere = 10, kNoUnit = 12, kPowerFactor = 66 };

// One shown quantity: its range and unit type, and its display ranges.
struct FieldDisplay {
  float minimum, maximum;
  int unitType;
  std::span<const DisplayRange> ranges;
};
// The board codes 800 to 805 in the order the page shows them.
enum Quantity : int { kApparentPower = 800, kActivePower = 801, kPowerFactorCode = 802, kLineVoltage = 803,
                      kLoadCurrent = 804, kPeCurrent = 805 };
FieldDisplay DisplayOf(int quantityCode);

// What a board event (letter K) does.
struct PowerEventAction {
  int warningTextId = 0;        // the warning overlay with header and OK button
  bool messageShownBeforeStop = false;
  bool stops = false;
  bool messageShownAfterStop = false;
  bool peAlarm = false;         // the PE alarm on a thread of its own
  bool startsPeWarning = false; // looped warning sound for 5 s, IpeOverEvent shown
  bool endsPeWarning = false;
  bool startsTimeout = false;   // in timed mode: time-out, refresh and page timer
};
PowerEventAction PowerEventOf(int code);

// EXIT on the page.
enum class PowerExit { CheckMeasurementTab, LeaveAutoRun, LeaveAutoEdit, NotHandled };
PowerExit PowerExitOf(bool measurementTabChecked, bool autoRun, bool autoEdit);

// A time of seconds as "%02d:%02d".
std::u16string MinutesSeconds(int seconds);

}  // namespace power

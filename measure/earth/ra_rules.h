// The plain rules of the earth resistance test: the seven nominal residual
// currents with their buttons, limit controls, board frames and captions;
// the limit UL / IΔN; the display ranges of the result box; the countdown of
// board code 509; what each board status code does; and what EXIT does.
//
// Pure functions and constant tables; safe from any thread.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace earth {

inline constexpr int kNominalCurrentCount = 7;

// One nominal residual current, by its index (the value of SettingID 80).
// The buttons stand on the page ordered by current, so indexes 5 and 6 are
// swapped there: index 5 is 1000 mA and index 6 is 650 mA.
struct NominalCurrent {
  int milliampere;
  const char16_t* button;        // IN10 ...
  const char16_t* limitControl;  // RALIM10 ...
  int menuId;                    // the limit control's StandardLimits MenuID
  float limitMinimum;            // the limit control's minimum in ohm
  std::string_view startFrame;   // ">01S502:<mA>:<checksum>\r\n"
  const char16_t* caption;       // "10 mA" ...
};

// The row of an index; empty for an index outside 0 to 6 (an old or damaged
// setting), so such an index selects nothing and starts nothing.
std::optional<NominalCurrent> NominalCurrentOf(int index);
// The indexes in the order of the buttons on the page (10 ... 1000 mA).
inline constexpr std::array<int, kNominalCurrentCount> kButtonOrder{0, 1, 2, 3, 4, 6, 5};

// Board frames of the function.
namespace frames {
inline constexpr std::string_view kIdleEnd = ">01E599::255\r\n";   // ends the idle mode
inline constexpr std::string_view kIdleStart = ">01S592::006\r\n"; // earth resistance idle mode
inline constexpr std::string_view kRunEnd = ">01E500::237\r\n";
inline constexpr std::string_view kReadRequest = ">01R500::250\r\n";
}  // namespace frames

// The contact-voltage frame of SettingID 53: 0 is UL 25 V, anything else 50 V.
std::string_view ContactVoltageFrame(int contactVoltageSetting);
// UL in volts by SettingID 53.
int ContactVoltageVolts(int contactVoltageSetting);
// The limit text of warning 232: "> 25 V" or "> 50 V".
std::u16string_view ContactVoltageLimitText(int contactVoltageSetting);

// The limit UL / IΔN in ohm, computed in double and kept as a float; 0 for an
// index outside the table.
float RaLimit(int contactVoltageSetting, int index);

// A display range of the result box (unit Ω, scale 1).
struct RaRange {
  float from, to;
  int decimals;
  const char16_t* format;
};
// The result box's configuration while a nominal current is selected, and
// after a start (whatever the index).
struct RaDisplay {
  float maximum;
  int decimals;
  std::span<const RaRange> ranges;
};
std::optional<RaDisplay> RaSelectionDisplay(int index);
RaDisplay RaRunDisplay();

// The countdown of code 509 with value v: nothing for v of 3 s or less and
// for values that do not fit a whole number of seconds; otherwise the
// remaining whole seconds (v cut, minus 3) and the text "%d:%d" of minutes
// and seconds without leading zeros.
struct Countdown {
  int seconds;
  std::u16string text;
};
std::optional<Countdown> RaCountdown(float v);

// What a status code (letter K) does, in the order the page does it.
// The warnings leave MessageShown alone unless the action says so: whether
// the stop that follows ends the run at once depends on it.
enum class RaWarning {
  None,
  Header,        // the warning header (hides itself after 2 s), OK hidden
  AutoHiding,    // the auto-hiding warning header, OK hidden
  ContactLimit,  // text 232 formatted with the limit text, OK hidden, auto-hide
  ByCode,        // the overlay's by-code entry (type 9, code 598), which sets MessageShown
};
struct RaCodeAction {
  bool checksTab = true;        // checks the Measurement tab first
  bool ready = false;           // 500
  bool notReady = false;        // 501
  bool notReadyWarning = false; // 510
  bool countdown = false;       // 509
  RaWarning warning = RaWarning::None;
  int textId = 0;
  bool warningAfterStop = false;  // 511 stops first
  bool stops = false;
  bool pollingOn = false;
  bool messageShownAfterStop = false;
  bool clearsValue = false;     // 511: nothing can be saved
};
RaCodeAction RaCodeActionOf(int code);

// EXIT on the page.
enum class RaExit {
  RefreshDisplay,       // after a run: display cleared, polling on again
  CheckMeasurementTab,
  LeaveAutoRun,
  LeaveAutoEdit,
  NotHandled,
};
RaExit RaExitOf(bool boardPollingOn, bool autoEdit, bool measurementTabChecked, bool autoRun);

}  // namespace earth

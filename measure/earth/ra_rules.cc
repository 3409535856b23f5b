/*
 * Turns a nominal current index, the contact voltage setting or a board code into table rows,
 * frames, limits, ranges and actions. Nothing here touches the page or the board: the caller
 * carries out what is returned. A start uses the limit, the run ranges and then the two frames,
 * contact voltage first; during the run each status code is looked up for its action, and code 509
 * also for its countdown.
 */
#include "measure/earth/ra_rules.h"

#include <cmath>
#include <limits>

#include "platform/core/text.h"

namespace earth {

namespace {

// The position in the table is the index that settings and saved records hold, so reordering rows
// would change the meaning of stored data. A start frame ends in a checksum that must change with
// its current.
constexpr NominalCurrent kCurrents[kNominalCurrentCount] = {
    {10, u"IN10", u"RALIM10", 10, 10.0f, ">01S502:10:094\r\n", u"10 mA"},
    {30, u"IN30", u"RALIM30", 1045, 5.0f, ">01S502:30:096\r\n", u"30 mA"},
    {100, u"IN100", u"RALIM100", 1046, 2.0f, ">01S502:100:142\r\n", u"100 mA"},
    {300, u"IN300", u"RALIM300", 1047, 0.0f, ">01S502:300:144\r\n", u"300 mA"},
    {500, u"IN500", u"RALIM500", 1048, 0.0f, ">01S502:500:146\r\n", u"500 mA"},
    {1000, u"IN1000", u"RALIM1000", 1050, 0.0f, ">01S502:1000:190\r\n", u"1000 mA"},
    {650, u"IN650", u"RALIM650", 1049, 0.0f, ">01S502:650:152\r\n", u"650 mA"},
};

constexpr RaRange kTenMilliampere[] = {{0.0f, 2000.0f, 0, u"%.0f"}};
// One decimal up to 100 ohm, whole ohms from the next tenth on: 57.34 reads 57.3 and 250.4 reads
// 250.
constexpr RaRange kUpTo2000[] = {{0.0f, 100.0f, 1, u"%.1f"}, {100.1f, 2000.0f, 0, u"%.0f"}};
constexpr RaRange kUpTo300[] = {{0.0f, 100.0f, 1, u"%.1f"}, {100.1f, 300.0f, 0, u"%.0f"}};
constexpr RaRange kUpTo200[] = {{0.0f, 100.0f, 1, u"%.1f"}, {100.1f, 200.0f, 0, u"%.0f"}};
constexpr RaRange kUpTo100[] = {{0.0f, 100.0f, 1, u"%.1f"}};
constexpr RaRange kUpTo150[] = {{0.0f, 100.0f, 1, u"%.1f"}, {100.1f, 150.0f, 0, u"%.0f"}};
// After a start the second range begins at 101: 100 to 101 ohm is left to
// the result box's range rule.
constexpr RaRange kRun[] = {{0.0f, 100.0f, 1, u"%.1f"}, {101.0f, 2000.0f, 0, u"%.0f"}};

constexpr bool ValidIndex(int index) { return index >= 0 && index < kNominalCurrentCount; }

}  // namespace

std::optional<NominalCurrent> NominalCurrentOf(int index) {
  if (!ValidIndex(index)) return std::nullopt;
  return kCurrents[index];
}

std::string_view ContactVoltageFrame(int contactVoltageSetting) {
  return contactVoltageSetting == 0 ? ">01P501:25.0:190\r\n" : ">01P501:50.0:188\r\n";
}

int ContactVoltageVolts(int contactVoltageSetting) { return contactVoltageSetting == 0 ? 25 : 50; }

std::u16string_view ContactVoltageLimitText(int contactVoltageSetting) {
  return contactVoltageSetting == 0 ? u"> 25 V" : u"> 50 V";
}

// Setting 0 with index 1 gives 25 / 0.03, about 833.3 ohm. Dividing by 1000.0 matters:
// whole-number division would make each current below 1000 mA zero.
float RaLimit(int contactVoltageSetting, int index) {
  if (!ValidIndex(index)) return 0.0f;
  const double ul = ContactVoltageVolts(contactVoltageSetting);
  const double ampere = kCurrents[index].milliampere / 1000.0;
  return static_cast<float>(ul / ampere);
}

// The maximum equals the end of the last range in each case, so the two must be changed together.
std::optional<RaDisplay> RaSelectionDisplay(int index) {
  switch (index) {
    case 0: return RaDisplay{2000.0f, 0, kTenMilliampere};
    case 1:
    case 2: return RaDisplay{2000.0f, 1, kUpTo2000};
    case 3: return RaDisplay{300.0f, 2, kUpTo300};
    case 4: return RaDisplay{200.0f, 2, kUpTo200};
    case 5: return RaDisplay{100.0f, 2, kUpTo100};
    case 6: return RaDisplay{150.0f, 2, kUpTo150};
    default: return std::nullopt;
  }
}

RaDisplay RaRunDisplay() { return RaDisplay{2000.0f, 2, kRun}; }

std::optional<Countdown> RaCountdown(float v) {
  if (!(v > 3.0f)) return std::nullopt;  // NaN included
  // A value past the whole numbers an int holds has no countdown.
  if (!(v < static_cast<float>(std::numeric_limits<int>::max()))) return std::nullopt;
  // The cut comes before the subtraction: 68.9 gives 65 seconds and the text "1:5", and 3.5 gives
  // 0 and "0:0".
  const int n = static_cast<int>(v) - 3;
  return Countdown{n, platform::FormatW(u"%d:%d", n / 60, n % 60)};
}

// An action starts with the tab check on and the rest off, so a case sets only what differs.
RaCodeAction RaCodeActionOf(int code) {
  RaCodeAction a;
  switch (code) {
    case 500:
      a.checksTab = false;
      a.ready = true;
      break;
    case 501:
      a.checksTab = false;
      a.notReady = true;
      break;
    case 503:
      a.warning = RaWarning::Header;
      a.textId = 212;
      a.stops = a.pollingOn = true;
      break;
    case 504:
    case 507:
      a.warning = RaWarning::AutoHiding;
      a.textId = 216;
      a.stops = a.pollingOn = a.messageShownAfterStop = true;
      break;
    case 505:
      a.warning = RaWarning::Header;
      a.textId = 214;
      a.stops = a.pollingOn = true;
      break;
    case 506:
      a.warning = RaWarning::Header;
      a.textId = 214;
      a.stops = a.messageShownAfterStop = a.pollingOn = true;
      break;
    case 508:
      a.warning = RaWarning::ContactLimit;
      a.textId = 232;
      a.stops = a.pollingOn = a.messageShownAfterStop = true;
      break;
    case 509:
      a.countdown = true;
      break;
    case 510:
      a.checksTab = false;
      a.notReadyWarning = true;
      a.pollingOn = true;
      break;
    // The one code that stops before it warns; the value is dropped last, so SaveResult then finds
    // nothing to save.
    case 511:
      a.stops = true;
      a.warning = RaWarning::Header;
      a.textId = 300;
      a.warningAfterStop = true;
      a.messageShownAfterStop = a.pollingOn = a.clearsValue = true;
      break;
    // MessageShown is not requested here because the by-code entry sets it before the stop.
    case 598:
      a.warning = RaWarning::ByCode;
      a.textId = 224;
      a.stops = true;
      break;
    default:  // 502, 512 to 597, above 598 and the unknown: the tab alone
      break;
  }
  return a;
}

// The order of the tests decides. With polling off and no step being edited, the display is
// refreshed whichever tab is open; after that an unchecked Measurement tab comes before leaving,
// and an auto run before an edit.
RaExit RaExitOf(bool boardPollingOn, bool autoEdit, bool measurementTabChecked, bool autoRun) {
  if (!boardPollingOn && !autoEdit) return RaExit::RefreshDisplay;
  if (!measurementTabChecked) return RaExit::CheckMeasurementTab;
  if (autoRun) return RaExit::LeaveAutoRun;
  if (autoEdit) return RaExit::LeaveAutoEdit;
  return RaExit::NotHandled;
}

}  // namespace earth

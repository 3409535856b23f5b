/*
 * Answers the power page's fixed questions from constant tables and switches: which start frame to
 * send, how a quantity is displayed, what a board event sets off and where EXIT leads.
 * PowerEventOf only fills in flags; PUIsocUI::OnIntermediateMessage carries them out in its own
 * order. The range tables are constants, so the spans that DisplayOf hands out stay valid.
 */
#include "measure/power/power_rules.h"

#include "platform/core/text.h"

namespace power {

namespace {

// The gaps between 1000 and 1010 VA, 100 and 101 W and 1000 and 1001 W are
// left to the range rule of the controls.
constexpr DisplayRange kApparent[] = {{0.0f, 100.0f, 1, kVoltAmpere, 1.0f, u"%.1f"},
                                      {101.0f, 1000.0f, 0, kVoltAmpere, 1.0f, u"%.0f"},
                                      {1010.0f, 5060.0f, 2, kKiloVoltAmpere, 1000.0f, u"%.2f"}};
// 1500 W falls in the last range and reads 1.50 kW, since that range divides by 1000.
constexpr DisplayRange kActive[] = {{0.0f, 100.0f, 1, kWatt, 1.0f, u"%.1f"},
                                    {101.0f, 1000.0f, 0, kWatt, 1.0f, u"%.0f"},
                                    {1001.0f, 5060.0f, 2, kKiloWatt, 1000.0f, u"%.2f"}};
constexpr DisplayRange kFactor[] = {{0.0f, 1.0f, 2, kNoUnit, 1.0f, u"%.2f"}};
constexpr DisplayRange kVoltage[] = {{195.0f, 253.0f, 0, kVolt, 1.0f, u"%.0f"}};
constexpr DisplayRange kCurrent[] = {{0.0f, 0.99f, 2, kAmpere, 1.0f, u"%.2f"}, {1.0f, 20.0f, 1, kAmpere, 1.0f, u"%.1f"}};
// Each range reaches up to where the next begins: with upper bounds
// exclusive, a reading of exactly 20 mA or 50 mA fell between two ranges into
// the last one and read "0.0 A".
constexpr DisplayRange kPe[] = {{0.00025f, 0.0200001f, 2, kMilliampere, 0.001f, u"%.2f"},
                                {0.0200001f, 0.0500001f, 2, kMilliampere, 0.001f, u"%.2f"},
                                {0.0500001f, 1.0000001f, 2, kAmpere, 1.0f, u"%.2f"},
                                {1.0000001f, 10.0f, 1, kAmpere, 1.0f, u"%.1f"}};

}  // namespace

std::string_view StartFrame(int polarity) {
  return polarity == 1 ? frames::kStartPolarity1 : frames::kStartPolarity0;
}

FieldDisplay DisplayOf(int quantityCode) {
  switch (quantityCode) {
    case kApparentPower: return {0.0f, 5060.0f, kWatt, kApparent};
    case kActivePower: return {0.0f, 5060.0f, kWatt, kActive};
    case kPowerFactorCode: return {0.0f, 1.0f, kPowerFactor, kFactor};
    case kLineVoltage: return {195.0f, 253.0f, kVolt, kVoltage};
    case kLoadCurrent: return {0.0f, 20.0f, kAmpere, kCurrent};
    case kPeCurrent: return {0.25f, 10000.0f, kMilliampere, kPe};
    default: return {0.0f, 0.0f, kNoUnit, {}};
  }
}

// Code 803, like every other code without a case, falls to the default and asks for the time-out,
// which the page starts in mode 1 only.
PowerEventAction PowerEventOf(int code) {
  PowerEventAction a;
  switch (code) {
    case 800:
      a.warningTextId = 237;
      a.stops = true;
      a.messageShownAfterStop = true;
      break;
    case 801:
      a.stops = true;
      a.peAlarm = true;
      a.messageShownAfterStop = true;
      break;
    case 802:
      a.startsPeWarning = true;
      break;
    case 804:
      a.warningTextId = 236;
      a.messageShownBeforeStop = true;
      a.stops = true;
      break;
    case 805:
      a.endsPeWarning = true;
      break;
    default:
      a.startsTimeout = true;
      break;
  }
  return a;
}

// The order is the priority: with another tab open during an auto run, EXIT first asks for the
// measurement tab and does not leave the run.
PowerExit PowerExitOf(bool measurementTabChecked, bool autoRun, bool autoEdit) {
  if (!measurementTabChecked) return PowerExit::CheckMeasurementTab;
  if (autoRun) return PowerExit::LeaveAutoRun;
  if (autoEdit) return PowerExit::LeaveAutoEdit;
  return PowerExit::NotHandled;
}

// Minutes are not carried into hours: 125 gives 02:05 and 3600 gives 60:00.
std::u16string MinutesSeconds(int seconds) { return platform::FormatW(u"%02d:%02d", seconds / 60, seconds % 60); }

}  // namespace power

// The stored form of one power run (measurement type 5): POWERResults adds
// one row of its table to the Measurement row of SaveMeasurement, with the
// shown maxima, the limits, mode, time, polarity, ten texts and eighteen
// statistics, and writes SAFETY_HEADER under function code 181 and the
// 301-byte MEASUREMENT_HEX that the PC application reads.
//
// The main values are stored in the unit of their display range (kVA from
// 1010 VA, mA up to 0.05 A ...); the statistics in the board's units. The
// fourth field group of each quantity encodes the main value as shown with
// the board-unit rules, as the device has always written it.
//
// Threads: a record belongs to one thread at a time (built by the page,
// stored and destroyed by the save thread; loaded and read by a viewer).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "store/save_measurement.h"

namespace power {

inline constexpr char kPowerTable[] = "POWERResults";
inline constexpr int kPowerMeasurementType = 5;
inline constexpr int kPowerFunctionCode = 181;
inline constexpr std::size_t kPowerHexSize = 301;
using PowerHex = std::array<std::uint8_t, kPowerHexSize>;

struct PowerValues {
  float result = 0, pf = 0, ipe = 0, p = 0, uln = 0, il = 0;  // as shown
  float limitW = 0, limitPe = 0;
  int mode = 0, timerValue = 0, polarity = 0;
  std::u16string resultText, pfText, ipeText, pText, ulnText, ilText, modeText, limitWText, limitPeText,
      polarityText;
  // Minimum, average and maximum of each quantity over the run, in the
  // board's units.
  float vaMin = 0, vaAvg = 0, vaMax = 0, ulnMin = 0, ulnAvg = 0, ulnMax = 0, ilMin = 0, ilAvg = 0, ilMax = 0,
        wMin = 0, wAvg = 0, wMax = 0, pfMin = 0, pfAvg = 0, pfMax = 0, ipeMin = 0, ipeAvg = 0, ipeMax = 0;
};

// MEASUREMENT_HEX of a result with the run's duration in seconds.
PowerHex BuildPowerHex(const PowerValues& v, float durationSeconds);
// The duration the blob carries: the measured time as a 16-bit signed
// number, or the set time after a time-out or for a negative number.
float PowerRunDuration(int timeMeasured, int timerValue, bool timedOut);

class POWERResults : public SaveMeasurement {
 public:
  POWERResults() { SetType(kPowerMeasurementType); }
  static std::unique_ptr<POWERResults> ConstructFromRecord(const SaveMeasurement& stored);
  POWERResults(const PowerValues& values, std::shared_ptr<Customer> customer);

  // Save thread, action 5.
  void Save();
  // One transaction; true.
  bool Load();
  bool WriteSafetyHeader();
  // Reads and clears run control's time-out flag (RunTimedOut).
  bool WriteMeasurementHex();

  float GetResult() const { return values_.result; }
  float GetIpe() const { return values_.ipe; }
  float GetLimitW() const { return values_.limitW; }
  float GetLimitPe() const { return values_.limitPe; }
  int GetMode() const { return values_.mode; }
  int GetTimerValue() const { return values_.timerValue; }
  const PowerValues& Values() const { return values_; }

 private:
  PowerValues values_;
};

// Registers the record's save with the save thread (action 5).
void RegisterPowerRecordSave();

// Registers the record's loader with the recall viewer (type kPowerMeasurementType). Safe to
// call more than once.
void RegisterPowerRecalledRecord();
// Registers how the viewer shows the stored record (its recall renderer,
// controls/recall_screen.h). Safe to call more than once.
void RegisterPowerRecallRenderer();

}  // namespace power

// The stored form of an insulation resistance measurement: RISOResults
// (measurement type 3). It adds one row of its table to the Measurement row
// of SaveMeasurement, every value beside the text the page showed, and
// writes the two blobs: SAFETY_HEADER with the function code of the mode,
// and the 161-byte MEASUREMENT_HEX the PC application reads.
//
// The blob layout is built by a pure function so that it can be checked
// byte for byte.
//
// Threads: a record belongs to one thread at a time. The page builds it on
// the UI or key thread and hands it to the save thread, which stores and
// destroys it; the viewers load and read it on the UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "store/save_measurement.h"

namespace insulation {

inline constexpr char kRisoTable[] = "RISOResults";
inline constexpr int kRisoMeasurementType = 3;
inline constexpr std::size_t kRisoHexSize = 161;
using RisoHex = std::array<std::uint8_t, kRisoHexSize>;

// The values of an insulation result as the page hands them over.
struct RisoValues {
  float result = 0;  // megohm as the result box showed it
  int voltageIndex = 0;
  float limit = 0;
  int mode = 0;
  int timerValue = 0;  // seconds of the timer editor, stored in every mode
  float uison = 0;     // measured voltage, unrounded
  float iison = 0;     // measured current (no board code fills it)
  std::u16string resultText, voltageText, limitText, modeText, uisonText, iisonText;
  float vpn = 0;
  float v0nom = 0;  // no board code fills it
  std::u16string vpnText;
};

// MEASUREMENT_HEX of a result: `timeMeasured` is the Measurement row's
// TIME_MEASURED, `passed` the resistance judged against the minimum limit.
RisoHex BuildRisoHex(const RisoValues& v, int timeMeasured, bool passed);

class RISOResults : public SaveMeasurement {
 public:
  // The base record only, for loading.
  RISOResults() = default;
  // A stored measurement's fields (auto-test links included), for Load.
  static std::unique_ptr<RISOResults> RISOResultsForLoad(const SaveMeasurement& stored);
  // From the page: Measurement_Type 3, the customer held by the record.
  RISOResults(const RisoValues& values, std::shared_ptr<Customer> customer);

  // Stores the record (save thread, action 3): the Measurement row, then the
  // result row, its columns and both blobs in one transaction; the auto-test
  // link and the flush follow. A refused Measurement row ends the save after
  // 2 s.
  void Save();
  // Reads the row of the record's Measurement_ID; always true.
  bool Load();
  bool WriteSafetyHeader();
  bool WriteMeasurementHex();
  static int GetFunctionCode(int mode);

  float GetResult() const { return values_.result; }
  float GetResultValue() const { return values_.result; }
  float GetLimitValue() const { return values_.limit; }
  int GetMode() const { return values_.mode; }
  int GetTimerValue() const { return values_.timerValue; }
  int GetVoltage() const { return values_.voltageIndex; }
  float GetUison() const { return values_.uison; }
  float GetIison() const { return values_.iison; }
  // Everything as stored or loaded (texts as shown, "Ω" restored).
  const RisoValues& Values() const { return values_; }

 private:
  RisoValues values_;
};

// Registers the record's save with the save thread (action 3). Safe to call
// more than once.
void RegisterRisoRecordSave();

// Registers the record's loader with the recall viewer (type kRisoMeasurementType). Safe to
// call more than once.
void RegisterRisoRecalledRecord();
// Registers how the viewer shows the stored record (its recall renderer,
// controls/recall_screen.h). Safe to call more than once.
void RegisterRisoRecallRenderer();

}  // namespace insulation

// The stored form of an HV flash (dielectric) test: HVFlashResults
// (measurement type 4). It adds one row of its table to the Measurement row
// of SaveMeasurement, every value beside the text the page showed, and
// writes the two blobs: SAFETY_HEADER with the function code of mode and
// characteristic, and the 80-byte MEASUREMENT_HEX the PC application reads.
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

inline constexpr char kHvTable[] = "HVFlashResults";
inline constexpr int kHvMeasurementType = 4;
inline constexpr std::size_t kHvHexSize = 80;
using HvHex = std::array<std::uint8_t, kHvHexSize>;

// The values of an HV flash result as the page hands them over.
struct HvValues {
  float result = 0;      // the result box's value, or the limit after a trip
  float utest = 0;       // measured voltage
  float ileak = 0;       // the current component not selected, or the limit after a trip
  float utestLimit = 0;  // the set test voltage
  float limit = 0;       // trip-current limit, mA
  int mode = 0;
  int timerValue = 0;
  int itchar = 0;  // 0 APP, 1 REAL
  std::u16string resultText, utestLimitText, utestText, ileakText, modeText, itcharText, limitText;
  float vlast = 0;  // the run's last voltage reading, 0 without one
  float v0 = 0;     // its first
  int risingTime = 0;
  float vholdTime = 0;  // duration in seconds; a negative one is stored as 0
  int outcome = 0;      // 1 pass, 0 fail
};

// MEASUREMENT_HEX of a result; `timeMeasured` is the Measurement row's
// TIME_MEASURED (at least 1).
HvHex BuildHvHex(const HvValues& v, int timeMeasured);

class HVFlashResults : public SaveMeasurement {
 public:
  // The base record only, for loading.
  HVFlashResults() = default;
  // A stored measurement's fields (auto-test links included), for Load.
  static std::unique_ptr<HVFlashResults> ConstructFromRecord(const SaveMeasurement& stored);
  // From the page: Measurement_Type 4, the customer held by the record.
  HVFlashResults(const HvValues& values, std::shared_ptr<Customer> customer);

  // Stores the record (save thread, action 4); a refused Measurement row
  // ends the save after 2 s.
  void Save();
  // Reads the row of the record's Measurement_ID; always true.
  bool Load();
  bool WriteSafetyHeader();
  bool WriteMeasurementHex();

  int GetResultID() const { return static_cast<int>(values_.result); }
  float GetUTest() const { return values_.utest; }
  int GetMode() const { return values_.mode; }
  int GetTimerValue() const { return values_.timerValue; }
  int GetITChar() const { return values_.itchar; }
  const HvValues& Values() const { return values_; }

 private:
  HvValues values_;
};

// Registers the record's save with the save thread (action 4). Safe to call
// more than once.
void RegisterHvRecordSave();

// Registers the record's loader with the recall viewer (type kHvMeasurementType). Safe to
// call more than once.
void RegisterHvRecalledRecord();
// Registers how the viewer shows the stored record (its recall renderer,
// controls/recall_screen.h). Safe to call more than once.
void RegisterHvRecallRenderer();

}  // namespace insulation

// The stored form of one earth resistance measurement (measurement type 10):
// RAResults adds one row of its table to the Measurement row of
// SaveMeasurement and writes the two blobs the PC application reads,
// SAFETY_HEADER under function code 80 and the 80-byte MEASUREMENT_HEX.
//
// The ULN column holds the contact voltage Uc (the recall labels it UC); the
// table's Mode columns stay NULL.
//
// Threads: a record belongs to one thread at a time (built by the page,
// stored and destroyed by the save thread; loaded and read by a viewer).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "store/save_measurement.h"

namespace earth {

inline constexpr char kRaTable[] = "RAResults";
inline constexpr int kRaMeasurementType = 10;
inline constexpr int kRaFunctionCode = 80;
inline constexpr std::size_t kRaHexSize = 80;
using RaHex = std::array<std::uint8_t, kRaHexSize>;

// The values of a result as the page hands them over.
struct RaValues {
  float result = 0;  // RA in ohm as shown
  float uc = 0;      // contact voltage, stored as ULN
  float ulpe = 0;
  float ipsc = 0;
  float limit = 0;   // UL / IΔN
  int nominalCurrent = 0;  // index 0-6
  float frequency = 50.0f;
  std::u16string resultText, ucText, ulpeText, ipscText, limitText, nominalCurrentText;
};

// MEASUREMENT_HEX of a result; contactVoltageSetting is SettingID 53 (0 is
// UL 25 V, anything else 50 V).
RaHex BuildRaHex(const RaValues& v, int contactVoltageSetting);

class RAResults : public SaveMeasurement {
 public:
  RAResults() = default;
  // A stored measurement's fields (auto-test links included), for Load.
  static std::unique_ptr<RAResults> ConstructFromRecord(const SaveMeasurement& stored);
  RAResults(const RaValues& values, std::shared_ptr<Customer> customer);

  // Save thread, action 10: the Measurement row, then the result row, its
  // columns and both blobs; a refused Measurement row writes nothing more.
  void Save();
  // Reads the row of the record's Measurement_ID in one transaction; true.
  bool Load();
  bool WriteSafetyHeader();
  bool WriteMeasurementHex();

  float GetResult() const { return values_.result; }
  float GetLimit() const { return values_.limit; }
  const RaValues& Values() const { return values_; }

 private:
  RaValues values_;
};

// Registers the record's save with the save thread (action 10). Safe to
// call more than once.
void RegisterRaRecordSave();

// Registers the record's loader with the recall viewer (type kRaMeasurementType). Safe to
// call more than once.
void RegisterRaRecalledRecord();
// Registers how the viewer shows the stored record (its recall renderer,
// controls/recall_screen.h). Safe to call more than once.
void RegisterRaRecallRenderer();

}  // namespace earth

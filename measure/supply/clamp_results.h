// The stored form of a clamp current result (measurement type 6): one row of
// CLAMPResults, the SAFETY_HEADER under function code 280 and a 120-byte
// MEASUREMENT_HEX, built by a pure function (an external format).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "store/save_measurement.h"

namespace supply {

inline constexpr char kClampTable[] = "CLAMPResults";
inline constexpr int kClampType = 6;
inline constexpr int kClampFunctionCode = 280;
inline constexpr std::size_t kClampHexSize = 120;
using ClampHex = std::array<std::uint8_t, kClampHexSize>;

struct ClampValues {
  float current = 0;  // as shown: mA in range 0, A in ranges 1 and 2
  float limit = 0;    // in the same unit
  int range = 0;      // 0 "1000 mA", 1 "100.0 A", 2 "1000 A"
  std::u16string resultText{}, rangeText{}, limitText{};
};

// `passes`: the result text judged against the limit text as a maximum;
// `timeMeasured`: the Measurement row's measuring time in seconds.
ClampHex BuildClampHex(const ClampValues& v, int timeMeasured, bool passes);

class CLAMPResults : public SaveMeasurement {
 public:
  CLAMPResults() = default;
  static std::unique_ptr<CLAMPResults> CopyFromMeasurement(const SaveMeasurement& stored);
  CLAMPResults(const ClampValues& values, std::shared_ptr<Customer> customer);

  void Save();  // save thread, action 6
  bool Load();  // always true
  // Under the auto-test customer the header carries the Measurement_ID in
  // place of the counter.
  bool WriteSafetyHeader();
  bool WriteMeasurementHex();

  float GetResult() const { return values_.current; }
  float GetLimit() const { return values_.limit; }
  const ClampValues& Values() const { return values_; }

 private:
  ClampValues values_;
};

// Registers the record's loader with the recall viewer (type kClampType). Safe to
// call more than once.
void RegisterClampRecalledRecord();
// Registers how the viewer shows the stored record (its recall renderer,
// controls/recall_screen.h). Safe to call more than once.
void RegisterClampRecallRenderer();

}  // namespace supply

// The stored form of a leakage current result (measurement type 11): one row
// of LEAKResults, a SAFETY_HEADER whose byte 0 is always '3' and whose
// function code (142 clamp, 143 socket) goes nowhere else, and a 120-byte
// MEASUREMENT_HEX with a layout per mode (an external format, built by a
// pure function).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "store/save_measurement.h"

namespace supply {

inline constexpr char kLeakTable[] = "LEAKResults";
inline constexpr int kLeakType = 11;
inline constexpr std::size_t kLeakHexSize = 120;
using LeakHex = std::array<std::uint8_t, kLeakHexSize>;

inline constexpr int kLeakClampMode = 15;
inline constexpr int kLeakSocketMode = 16;

struct LeakValues {
  float result = 0;  // as shown: clamp in the range's unit; socket the shown number
  float limit = 0;   // clamp in the range's unit, socket in mA
  int range = 0, mode = 0, polarity = 0;
  float voltage = 0;
  std::u16string modeText{}, resultText{}, rangeText{}, limitText{}, polarityText{}, voltageText{};
  // The board reports the reduced variant (the page's, when it saves); the
  // blob records it, no column does.
  bool phaseToPhase = false;
};

// 142 clamp, 143 socket, 0 for another mode.
int LeakFunctionCode(int mode);
// `passes`: the result text against the limit text (scaled by the units) as a
// maximum; `phaseToPhase`: the board reports the reduced variant.
LeakHex BuildLeakHex(const LeakValues& v, bool passes, bool phaseToPhase);

class LEAKResults : public SaveMeasurement {
 public:
  LEAKResults() = default;
  // The stored record's base fields; Load reads the columns.
  static std::unique_ptr<LEAKResults> ConstructFromRecord(const SaveMeasurement& stored);
  LEAKResults(const LeakValues& values, std::shared_ptr<Customer> customer);

  void Save();  // save thread, action 11
  bool Load();  // always true; type 11
  bool WriteSafetyHeader();
  bool WriteMeasurementHex();

  float GetResult() const { return values_.result; }
  float GetLimit() const { return values_.limit; }
  int GetMode() const { return values_.mode; }
  const LeakValues& Values() const { return values_; }

 private:
  LeakValues values_;
};

// Registers the record's loader with the recall viewer (type kLeakType). Safe to
// call more than once.
void RegisterLeakRecalledRecord();
// Registers how the viewer shows the stored record (its recall renderer,
// controls/recall_screen.h). Safe to call more than once.
void RegisterLeakRecallRenderer();

}  // namespace supply

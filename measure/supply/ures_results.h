// The stored form of a residual voltage result (measurement type 7): one row
// of URESResults, the SAFETY_HEADER under the function code of mode and
// connection (0xF0-0xF3) and a 50-byte MEASUREMENT_HEX (an external format,
// built by a pure function).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "store/save_measurement.h"

namespace supply {

inline constexpr char kUresTable[] = "URESResults";
inline constexpr int kUresType = 7;
inline constexpr std::size_t kUresHexSize = 50;
using UresHex = std::array<std::uint8_t, kUresHexSize>;

inline constexpr int kUresLinear = 7;
inline constexpr int kUresNonLinear = 8;

struct UresValues {
  float result = 0;            // the result box's value, V
  float ures = 0, tres = 0;    // the residual-voltage and residual-time fields
  int mode = kUresLinear;      // 7 LINEAR, 8 NONLINEAR
  float limitU = 0, limitT = 0;  // indices (0.0 or 1.0), not volts or seconds
  int connection = 0;          // 0 plug, 1 internal
  std::u16string resultText{}, modeText{}, uresText{}, tresText{}, limitUText{}, limitTText{},
      connectionText{}, triggerText{}, inputText{};
  float trigger = 0, input = 0;
  std::u16string unitText{};
  int verdict = 0;  // 1 pass, 0 fail
};

// 0xF0, plus 1 for LINEAR, plus 2 for the internal connection.
int UresFunctionCode(int mode, int connection);
UresHex BuildUresHex(const UresValues& v);

class URESResults : public SaveMeasurement {
 public:
  URESResults() = default;
  static std::unique_ptr<URESResults> CopyFromMeasurement(const SaveMeasurement& stored);
  // The one limit text is stored as Limit_U_TEXT and Limit_t_TEXT both.
  URESResults(const UresValues& values, std::shared_ptr<Customer> customer);

  void Save();  // save thread, action 7
  bool Load();  // always true
  bool WriteSafetyHeader();
  bool WriteMeasurementHex();

  float GetResultValue() const { return values_.result; }
  int GetMode() const { return values_.mode; }
  int GetConnection() const { return values_.connection; }
  const UresValues& Values() const { return values_; }

 private:
  UresValues values_;
};

// Registers the record's loader with the recall viewer (type kUresType). Safe to
// call more than once.
void RegisterUresRecalledRecord();
// Registers how the viewer shows the stored record (its recall renderer,
// controls/recall_screen.h). Safe to call more than once.
void RegisterUresRecallRenderer();

}  // namespace supply

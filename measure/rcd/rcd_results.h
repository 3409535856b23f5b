// The stored form of an RCD test: one row of RCDResults (measurement type 8)
// beside the Measurement row, and that row's two blobs: SAFETY_HEADER with
// the function code under which the PC application knows the layout (40 to
// 46 by mode), and the 100-byte MEASUREMENT_HEX.
//
// MEASUREMENT_HEX. A value field is a tag byte, the float (IEEE single, low
// byte first) and a format byte: decimals in bits 0-2, 0x08 "<", 0x10 ">",
// the kind in bits 5-7 (0x00 passed, 0x60 failed, 0xA0 parameter, 0xE0 not
// present, 0xB8 a result field without value).
//
//   0-21   common: characteristic, delay (delayed types), IΔn, waveform,
//          polarity, contact-voltage limit, 5
//   single test (modes 0-4):
//   22-27  the trip time (modes 0-3) or the ramp's trip time
//   29-34  the ramp's trip current (mode 4)
//   41     0xE0
//   43-48  U L-PE, 50-55 U L-N (both clamped to 100 … 253 V), 57-62 frequency
//   AUTO sequence (mode 5):
//   22-23  the current multiple of the 5 × tests (4 for B types)
//   24-64  six result fields R1-R6 at tags 24, 31, 38, 45, 52, 59
//   71     0xE0; 73-78 U L-N, 80-85 U L-PE, 87-92 frequency
//
// The builders are pure functions so the bytes can be checked one by one.
// Threads: a record belongs to one thread at a time (the page builds it, the
// save thread stores and destroys it, a viewer loads it).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "store/save_measurement.h"

namespace rcd {

inline constexpr char kRcdTable[] = "RCDResults";
inline constexpr std::size_t kRcdHexSize = 100;
using RcdHex = std::array<std::uint8_t, kRcdHexSize>;

// The columns of a result, as the page hands them over (which page value
// lands in which column depends on the mode: see RCDUI::SaveResult).
struct RcdValues {
  float resultId = 0, resultRe = 0, resultUc = 0, resultIdeln = 0, resultIdel = 0, resultT05Ideln = 0,
        resultTKIdeln = 0, resultTUc = 0;
  int type = 0, idn = 0, mode = 0, polarity = 0;
  std::u16string resultIdText, resultReText, resultUcText, resultIdelnText, resultIdelText, resultT05IdelnText,
      resultTKIdelnText, resultTUcText, typeText, idelnText, modeText, polarityText;
  int resultState = 0;
  float freq = 50.0f;
  std::u16string delayText;
  float delay = 0;
  float tripOutValue = 0;
};

// The PC application's function code of a mode (and type, for mode 3); 0
// outside the table.
int RcdFunctionCode(int mode, int type);
// The trip-time limit in ms of a type for a test kind (2, 3: 1 × IΔn; 4, 5:
// 5 × IΔn) and bound (0 lower, 1 upper); -1 outside the table.
int RcdTripTimeLimit(int type, int kind, int bound);
// MEASUREMENT_HEX; contact50V is the contact-voltage choice at the time of
// writing.
RcdHex BuildRcdHex(const RcdValues& v, bool contact50V);

class RCDResults : public SaveMeasurement {
 public:
  // Empty, for Load.
  RCDResults() = default;
  static std::unique_ptr<RCDResults> RCDResultsForLoad() { return std::make_unique<RCDResults>(); }
  static std::unique_ptr<RCDResults> CopyFromMeasurement(const SaveMeasurement& stored);
  // From the page: Measurement_Type 8 and the customer the record holds.
  RCDResults(const RcdValues& values, std::shared_ptr<Customer> customer);

  // Stores the record (save thread, action 8): the Measurement row, then the
  // result row with every column and both blobs; in an auto-test run the
  // link to the running step; then the flush (not on the CEDDK hardware).
  void Save();
  // Reads every column of the row of the record's Measurement_ID; always 1.
  int Load();
  bool WriteSafetyHeader();
  bool WriteMeasurementHex();

  float GetResultValue() const { return values_.resultId; }
  int GetType() const { return values_.type; }
  int GetIdn() const { return values_.idn; }
  int GetMode() const { return values_.mode; }
  int GetFunctionCode() const { return RcdFunctionCode(values_.mode, values_.type); }
  static int GetTripTimeLimit(int type, int kind, int bound) { return RcdTripTimeLimit(type, kind, bound); }
  const RcdValues& Values() const { return values_; }

 private:
  RcdValues values_;
};

// Registers the record's save with the save thread (action 8). Safe to call
// more than once.
void RegisterRcdRecordSave();

// Registers the record's loader with the recall viewer (type 8). Safe to
// call more than once.
void RegisterRcdRecalledRecord();
// Registers how the viewer shows the stored record (its recall renderer,
// controls/recall_screen.h). Safe to call more than once.
void RegisterRcdRecallRenderer();

}  // namespace rcd

// The stored form of a phase rotation result (measurement type 12): one row
// of PHASEROTResults beside the Measurement row, the SAFETY_HEADER under
// function code 260 and an 80-byte MEASUREMENT_HEX. The blob is an external
// format (PC application, USB export) built by a pure function so that it
// can be checked byte for byte.
//
// Threads: a record belongs to one thread at a time (the page builds it, the
// save thread stores and destroys it; viewers load it on the UI thread).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "store/save_measurement.h"

namespace supply {

inline constexpr char kPhaseTable[] = "PHASEROTResults";
inline constexpr int kPhaseType = 12;
inline constexpr int kPhaseFunctionCode = 260;
inline constexpr std::size_t kPhaseHexSize = 80;
using PhaseHex = std::array<std::uint8_t, kPhaseHexSize>;

// Sequence codes as the board reports them and the record stores them.
inline constexpr int kSequenceWrong = 0;     // "2.1.3"
inline constexpr int kSequenceRight = 1;     // "1.2.3", the passing one
inline constexpr int kSequenceMissing = 2;   // "1.1.X"

struct PhaseValues {
  float sequence = 0;  // the sequence code as a float
  float ul12 = 0, ul23 = 0, ul31 = 0;  // volts, as received
  int reference = 0;   // 0 LEFT "1.2.3", 1 RIGHT "2.1.3"
  std::u16string resultText{}, ul12Text{}, ul23Text{}, ul31Text{}, referenceText{};
};

PhaseHex BuildPhaseHex(const PhaseValues& v);

class PHASEROTResults : public SaveMeasurement {
 public:
  PHASEROTResults() = default;
  static std::unique_ptr<PHASEROTResults> CopyFromMeasurement(const SaveMeasurement& stored);
  PHASEROTResults(const PhaseValues& values, std::shared_ptr<Customer> customer);

  // Save thread, action 12. A refused Measurement row: 2000 ms pause, nothing
  // else written.
  void Save();
  // The row of the record's Measurement_ID; always true (no row: zeros and
  // empty texts).
  bool Load();
  bool WriteSafetyHeader();
  bool WriteMeasurementHex();

  float GetResult() const { return values_.sequence; }
  int GetLimit() const { return values_.reference; }
  const PhaseValues& Values() const { return values_; }

 private:
  PhaseValues values_;
};

// Registers the record's loader with the recall viewer (type kPhaseType). Safe to
// call more than once.
void RegisterPhaseRecalledRecord();
// Registers how the viewer shows the stored record (its recall renderer,
// controls/recall_screen.h). Safe to call more than once.
void RegisterPhaseRecallRenderer();

}  // namespace supply

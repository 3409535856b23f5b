// The stored form of a visual inspection (measurement type 50): one row of
// VISUAL_INSPResults beside the Measurement row (the verdict in RESULT_1,
// the part name in NAME; RESULT_2, RESULT_3 and RESULT_F_1 stay NULL), the
// SAFETY_HEADER under function code 320 and a 150-byte MEASUREMENT_HEX. The
// blob is an external format (PC application, USB export) built by a pure
// function so that it can be checked byte for byte.
//
// MEASUREMENT_HEX (150 bytes, every byte not listed 0):
//   1-4     RESULT_1 as a float, little-endian (1.0 pass, 0.0 fail)
//   91-149  the part name blank-padded to 60 characters, its first 30
//           characters UTF-16 big-endian; the PC application reads the blob
//           as ending after the first byte of the 30th character, so the
//           second byte of that character is not stored
//
// Threads: a record belongs to one thread at a time (the page builds it, the
// save thread stores and destroys it; the viewer loads it on the UI thread).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "measure/visual/visual_function.h"
#include "store/save_measurement.h"

namespace visual {

inline constexpr char kVisualTable[] = "VISUAL_INSPResults";
inline constexpr int kVisualType = PageSlot(kVisualInspectionPage);
inline constexpr int kVisualFunctionCode = 320;
inline constexpr std::size_t kVisualHexSize = 150;
// The part name as its column and the blob keep it.
inline constexpr std::size_t kPartNameLength = 30;
// The verdict texts the record gives as its result text.
inline constexpr int kPassTextId = 282;
inline constexpr int kFailTextId = 283;
using VisualHex = std::array<std::uint8_t, kVisualHexSize>;

struct VisualValues {
  int result1 = 0;       // RESULT_1: 1 pass, 0 fail
  std::u16string name;   // NAME, at most 30 characters
};

VisualHex BuildVisualHex(int result1, std::u16string_view partName);

class VISUAL_INSPResults : public SaveMeasurement {
 public:
  VISUAL_INSPResults() { SetType(kVisualType); }
  // A new result: the customer kept alive with the record, the part name cut
  // to the 30 characters its column holds.
  VISUAL_INSPResults(int verdict, std::shared_ptr<Customer> customer, std::u16string_view partName);
  // A stored result from its loaded Measurement row (the base fields with the
  // auto-test links); the columns read 0 and empty until Load.
  static std::unique_ptr<VISUAL_INSPResults> ConstructFromRecord(const SaveMeasurement& stored);

  // Save thread, action 50. A refused Measurement row: a 2000 ms pause and
  // nothing else written. Otherwise the result row, both blobs, the link to a
  // running auto test and the flush.
  void Save();
  // RESULT_1 and NAME of the record's Measurement_ID; the result text becomes
  // text 282 (RESULT_1 not 0) or 283 and the outcome RESULT_1. Always true
  // (no row: 0 and an empty name, so text 283).
  bool Load();
  bool WriteSafetyHeader();
  bool WriteMeasurementHex();

  int GetResult1() const { return values_.result1; }
  const std::u16string& GetName() const { return values_.name; }
  const VisualValues& Values() const { return values_; }

 private:
  VisualValues values_;
};

// Registers the record's save operation with the save thread (action 50) and
// its loader with the recall viewer (type 50). Safe to call more than once.
void RegisterVisualRecordSave();
void RegisterVisualRecalledRecord();
// Registers how the viewer shows the stored record (its recall renderer,
// controls/recall_screen.h). Safe to call more than once.
void RegisterVisualRecallRenderer();

}  // namespace visual

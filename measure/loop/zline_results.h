// The stored form of a loop impedance measurement: ZLINEResults (measurement
// type 9). It adds one row of its table to the Measurement row of
// SaveMeasurement, every value column beside the text the page showed, and
// writes the two blobs: SAFETY_HEADER with the function code of the mode and
// limit type, and MEASUREMENT_HEX (140 bytes, the loop layout).
//
// The blob layout and the codes are an external format read by the PC
// application and the USB export; they are built by pure functions here so
// that they can be checked byte for byte.
//
// Threads: a record belongs to one thread at a time. The page builds it and
// hands it to the save thread, which stores and destroys it; the viewers load
// and read it on the UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "store/columns.h"
#include "store/save_measurement.h"

namespace loop {

inline constexpr char kZlineTable[] = "ZLINEResults";
inline constexpr int kZlineMeasurementType = 9;
inline constexpr std::size_t kZlineHexSize = 140;
using ZlineHex = std::array<std::uint8_t, kZlineHexSize>;

// The values of a loop result as the page hands them over.
struct ZlineValues {
  float result = 0, uln = 0, ulpe = 0, ipsc = 0, limit = 0;
  int mode = 0;
  std::u16string resultText, ulnText, ulpeText, ipscText, limitText, modeText, protTypeText, limitTypeText,
      limitInText, limitIbText, tSetText, materialText, materialTypeText, sectionText;
  int protType = 0, limitType = 0;
  float limitIn = 0, limitIb = 0;
  float tTesIn = 0;  // the trip-time index 0-3 as a number, not seconds
  int material = 0, materialType = 0;
  float section = 0, freq = 0, loopR = 0, loopX = 0;
  int resultState = 0;
  float conductors = 0;
  std::u16string conductorsText;
};

// The function code of SAFETY_HEADER bytes 1-2 (also VISTORN_CODE): 60-72 by
// mode and limit type, 0 for a mode outside 4, 5, 11-14.
int ZlineFunctionCode(int mode, int limitType);
// The result code of MEASUREMENT_HEX byte 44.
int ZlineHexResultCode(int mode, int limitType);
// MEASUREMENT_HEX of a result. contactVoltageSetting is SettingID 53 of the
// ContactVoltage page (0: 25 V, anything else 50 V).
ZlineHex BuildZlineHex(const ZlineValues& v, int contactVoltageSetting);

class ZLINEResults : public SaveMeasurement {
 public:
  // The base record only; Load creates the columns.
  ZLINEResults() = default;
  // A stored measurement's fields (auto-test links included), for Load.
  static std::unique_ptr<ZLINEResults> CopyFromMeasurement(const SaveMeasurement& stored);
  // From the page: measurement type 9, the customer held by the record.
  ZLINEResults(const ZlineValues& values, std::shared_ptr<Customer> customer);

  // Stores the record (save thread, action 9): the Measurement row, then in
  // one transaction the result row, its columns and both blobs.
  void Save();
  // Reads every written column of the record's row in one transaction;
  // always true.
  bool Load();
  bool WriteSafetyHeader();
  bool WriteMeasurementHex();

  float GetResult() const { return values_.result; }
  float GetLimit() const { return values_.limit; }
  float GetUln() const { return values_.uln; }
  int GetMode() const { return values_.mode; }
  static int GetFunctionCode(int mode, int limitType) { return ZlineFunctionCode(mode, limitType); }
  int GetHexResultCode() const { return ZlineHexResultCode(values_.mode, values_.limitType); }
  // Everything as stored or loaded (texts as shown, the ohm sign restored).
  const ZlineValues& Values() const { return values_; }

 private:
  ZlineValues values_;
};

// Registers the record's save with the save thread (action 9). Safe to call
// more than once.
void RegisterZlineRecordSave();

// Registers the record's loader with the recall viewer (type kZlineMeasurementType). Safe to
// call more than once.
void RegisterZlineRecalledRecord();
// Registers how the viewer shows the stored record (its recall renderer,
// controls/recall_screen.h). Safe to call more than once.
void RegisterZlineRecallRenderer();

}  // namespace loop

// The stored forms of the two earth-continuity measurements: RPE4WIREResults
// (measurement type 2) and RPE2WIREResults (type 1). Each adds one row of its
// table to the Measurement row of SaveMeasurement, with every value column
// beside the text the page showed, and writes the two blobs: SAFETY_HEADER
// with the function code under which the PC application knows the layout,
// and MEASUREMENT_HEX (100 bytes for 4-wire, 110 for 2-wire).
//
// The blob layouts and the function codes are an external format read by the
// PC application and the USB export; they are built by pure functions here
// so that they can be checked byte for byte.
//
// Threads: a record belongs to one thread at a time. A page builds it on the
// UI or key thread and hands it to the save thread, which stores and
// destroys it; the viewers load and read it on the UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "store/columns.h"
#include "store/save_measurement.h"

namespace continuity {

inline constexpr char kRpe4WireTable[] = "RPE4WIREResults";
inline constexpr char kRpe2WireTable[] = "RPE2WIREResults";
inline constexpr std::size_t kRpe4WireHexSize = 100;
inline constexpr std::size_t kRpe2WireHexSize = 110;
using Rpe4WireHex = std::array<std::uint8_t, kRpe4WireHexSize>;
using Rpe2WireHex = std::array<std::uint8_t, kRpe2WireHexSize>;

// The values of an RPE 4-wire result as the page hands them over.
struct Rpe4WireValues {
  float result = 0, limit = 0, currentIM = 0;
  int mode = 0, timerValue = 0;
  std::u16string resultText, currentIMText, limitText, limitTypeText, limitZText, fuseTypeText,
      fuseINText, lengthText, sectionText, materialText;
  int limitType = 2;
  float limitZ = 0;
  int fuseType = 0;
  float fuseIN = 0, length = 0, section = 0;
  int material = 0;
};

// The RPE 2-wire result: the 4-wire values plus the range and compensation.
struct Rpe2WireValues : Rpe4WireValues {
  int compensation = 0;  // compensation of the range used, on/off
  float compensationValue = 0;
  int current = 0;  // range: 0 = 200 mA, 1 = 25 A
  std::u16string compensationValueText, currentText;
};

// Function codes (also the Measurement row's VISTORN_CODE).
int Rpe4WireVistornCode(int mode, int limitType);
int Rpe2WireVistornCode(int mode, int range, int limitType);

// MEASUREMENT_HEX of a result; timeMeasured is the Measurement row's
// TIME_MEASURED (at least 1), used in timed mode only.
Rpe4WireHex BuildRpe4WireHex(const Rpe4WireValues& v, int timeMeasured);
Rpe2WireHex BuildRpe2WireHex(const Rpe2WireValues& v, int timeMeasured);

class RPE4WIREResults : public SaveMeasurement {
 public:
  // The base record only; Load creates the columns.
  RPE4WIREResults() = default;
  // A stored measurement's fields (auto-test links included), for Load.
  static std::unique_ptr<RPE4WIREResults> CopyFromMeasurement(const SaveMeasurement& stored);
  // From the page: Measurement_Type 2, the customer held by the record.
  RPE4WIREResults(const Rpe4WireValues& values, std::shared_ptr<Customer> customer);

  // Stores the record (save thread, action 2): the Measurement row, then the
  // result row, its columns and both blobs in one transaction. The columns
  // are listed once, for this and for Load.
  void Save();
  // Reads the row of the record's Measurement_ID; always true.
  bool Load();
  // The base Delete, then the result row in one transaction.
  bool DeleteWithRows();
  bool WriteSafetyHeader();
  bool WriteMeasurementHex();
  static int GetVistornCode(int mode, int limitType) { return Rpe4WireVistornCode(mode, limitType); }

  float GetResultID() const;
  float GetLimitID() const;
  float GetCurrentIM() const;
  int GetMode() const;
  int GetTimerValue() const;
  // Everything as stored or loaded (texts as shown, "Ω" restored).
  const Rpe4WireValues& Values() const { return values_; }

 private:
  Rpe4WireValues values_;
  bool loaded_ = false;
};

class RPE2WIREResults : public SaveMeasurement {
 public:
  RPE2WIREResults() = default;
  static std::unique_ptr<RPE2WIREResults> CopyFromMeasurement(const SaveMeasurement& stored);
  // From the page: Measurement_Type 1, the customer held by the record.
  RPE2WIREResults(const Rpe2WireValues& values, std::shared_ptr<Customer> customer);

  bool InsertMeasurementRow() override;
  void Save();
  bool Load();
  bool DeleteWithRows();
  bool WriteSafetyHeader();
  bool WriteMeasurementHex();
  static int GetVistornCode(int mode, int range, int limitType) {
    return Rpe2WireVistornCode(mode, range, limitType);
  }

  float GetResultID() const;
  float GetLimitID() const;
  float GetCompensationValue() const;
  int GetCompensation() const;
  int GetCurrent() const;
  float GetCurrentIM() const;
  int GetMode() const;
  int GetTimerValue() const;
  const Rpe2WireValues& Values() const { return values_; }

 private:
  Rpe2WireValues values_;
  bool loaded_ = false;
};

// Registers the two records' save operations with the save thread (actions
// 1 and 2). Safe to call more than once.
void RegisterRpeRecordSaves();
// Registers how the viewer reads a stored type 1 or 2 (store/
// recalled_records.h): CopyFromMeasurement, Load, and the columns by their
// table names. Safe to call more than once.
void RegisterRpeRecalledRecords();
// Registers how the viewer shows the stored record (its recall renderers,
// controls/recall_screen.h). Safe to call more than once.
void RegisterRpeRecallRenderers();

}  // namespace continuity

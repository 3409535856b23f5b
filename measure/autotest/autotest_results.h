// The record of one run of an auto test, an "instance" (measurement type
// 49): its own Measurement row, one row of AUTOTESTResults with the instance
// name, the label of the auto test and the step counters, and the two blobs
// the PC application reads: a 350-byte SAFETY_HEADER (function code 16000,
// the verdict count and the function code of every step) and an 80-byte
// MEASUREMENT_HEX.
//
// The instance ID is the ID of the AUTOTESTResults row (GetId/SetId; the
// Measurement_ID of the own row is SaveMeasurement::GetId, also given as
// GetMeasurementId). The step measurements of the instance carry it in
// Measurement.AUTO_TEST_ID_INSTANCE.
//
// Unlike the other result records the instance is stored by its callers
// directly (the auto-test pages), not through the save thread. To rewrite the
// blobs of an instance that was filed under a customer, give the record that
// customer (SetCustomer/HoldCustomer), refresh its base fields from its own
// row (SaveMeasurement::LoadById with GetMeasurementId) and call
// WriteSafetyHeader and WriteMeasurementHex again.
//
// Threads: a record belongs to one thread at a time: the auto-test pages use
// it on the UI thread, the filing of an instance under a customer on the
// save thread. The database work goes through the one serialized connection.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/blobs.h"
#include "store/columns.h"
#include "store/save_measurement.h"

inline constexpr char kAutoTestResultsTable[] = "AUTOTESTResults";
inline constexpr int kAutoTestFunctionCode = 16000;
inline constexpr std::size_t kInstanceHeaderSize = 350;
inline constexpr std::size_t kInstanceHexSize = 80;
using InstanceSafetyHeader = std::array<std::uint8_t, kInstanceHeaderSize>;
using InstanceMeasurementHex = std::array<std::uint8_t, kInstanceHexSize>;

// SAFETY_HEADER of an instance:
//   0-255    the common layout (store/blobs.h) under function code 16000,
//            with the comment field (91-150) 30 blanks
//   256-296  0
//   297      PASS_STEP_NUM + FAIL_STEP_NUM, low byte
//   298-349  per step, in ascending Measurement_ID, its VISTORN_CODE low
//            byte first; steps that do not fit before byte 350 are left out
//            (the editor's limit of 8 steps does not bind a merged or
//            damaged database); the rest 0
// `common` supplies bytes 0-255; its function code and comment are replaced.
InstanceSafetyHeader BuildInstanceSafetyHeader(SafetyHeaderFields common, int passPlusFail,
                                               const std::vector<int>& stepCodes);

// MEASUREMENT_HEX of an instance:
//   0-19   the label of the auto test, blank-padded, its first 10 characters
//          UTF-16 big-endian
//   30     ALL_STEPS_NUM, low byte
//   34     PASS_STEP_NUM, low byte
//   38     FAIL_STEP_NUM, low byte
//   every other byte 0
InstanceMeasurementHex BuildInstanceMeasurementHex(std::u16string_view testLabel, int allSteps,
                                                   int passCount, int failCount);

class AUTOTESTResults : public SaveMeasurement {
 public:
  // A new instance: Measurement_Type 49, the customer kept alive with the
  // record, the auto test's ID, and the six columns with these values (the
  // two texts cut to the 30 characters their columns hold). The label is
  // stored as given. Row ID -1 until Save.
  AUTOTESTResults(std::u16string_view name, std::u16string_view testLabel,
                  std::shared_ptr<Customer> customer, int autoTestId, int allSteps, int currStep,
                  int passCount, int failCount);

  // A stored instance from its loaded Measurement row: the base fields with
  // the auto-test links, and the row ID found by FindIdByMeasurementId. The
  // columns hold 0 and empty texts until Load.
  static std::unique_ptr<AUTOTESTResults> ConstructFromRecord(const SaveMeasurement& stored);
  // The ID of the last AUTOTESTResults row of that Measurement_ID; -1 when
  // none (and for a stored -999).
  static int FindIdByMeasurementId(int measurementId);
  // The instance marked LAST_EDIT = 1 (the last such row), loaded with its
  // columns; its customer is the built-in auto-test customer, held by the
  // record. Null when no row is marked or its Measurement row is gone. The
  // caller owns the record.
  static std::unique_ptr<AUTOTESTResults> LoadLastEdited();
  // The auto test's instances that no customer holds yet.
  static int CountUnsavedInstances(int autoTestId);
  // Whether such an instance of the auto test is named `name` (bound; a name
  // longer than 30 characters is compared as it would be stored).
  static bool InstanceNameExists(int autoTestId, std::u16string_view name);
  // LAST_EDIT = 0 on the auto test's other instances and 1 on `id`; nothing
  // for an ID below 1.
  static void MarkLastEditById(int autoTestId, int id);

  // Storing (UI thread of the auto-test pages). The Measurement row for the
  // record's customer (the built-in one gets counter -1); when that is
  // refused: a 2000 ms pause and nothing more. Then the AUTOTESTResults row
  // (its ID becomes the row ID), the six columns and both blobs in one
  // transaction; while an auto test runs the row is linked to it as its own
  // instance with step -1 (and the 350-byte header, which the link's comment
  // rewrite would cut to 300, is written again); the flash disk is flushed.
  void Save();
  // The six columns of the row whose ID is the row ID, in one transaction; a
  // column whose row is not found keeps its value. Always true.
  bool Load();
  bool WriteSafetyHeader();
  bool WriteMeasurementHex();

  // The row ID, which is the instance ID.
  int GetId() const { return id_; }
  void SetId(int id) { id_ = id; }
  int GetMeasurementId() const { return SaveMeasurement::GetId(); }

  int GetAllSteps() const { return allSteps_.GetValue(); }
  int GetCurrStep() const { return currStep_.GetValue(); }
  int GetPassCount() const { return passCount_.GetValue(); }
  int GetFailCount() const { return failCount_.GetValue(); }
  const std::u16string& GetName() const { return name_.GetText(); }
  const std::u16string& GetTestLabel() const { return testLabel_.GetText(); }

  // Each keeps the value and writes it at once to the record's row (a record
  // without a row, ID below 1, writes nothing); returns the value. Nothing is
  // reported.
  int SetCurrStep(int value);
  int SetPassCount(int value);
  int SetFailCount(int value);
  // ALL_STEPS_NUM, for a run whose auto test changed its number of steps.
  int SetAllSteps(int value);

  // The LAST_EDIT mark on this instance among the auto test's instances
  // (MarkLastEditById with the row ID).
  void MarkLastEdit(int autoTestId);
  // Before this instance is deleted: the mark goes to the nearest lower
  // instance ID, else the nearest higher one; when that one is not an
  // instance of the auto test (or there is none), no instance of the test
  // keeps the mark. Nothing for a record without a row.
  void MoveLastEditToNeighbour(int autoTestId);

 private:
  AUTOTESTResults();

  int id_ = -1;
  IntColumn currStep_;
  IntColumn allSteps_;
  IntColumn passCount_;
  IntColumn failCount_;
  TextColumn name_;
  TextColumn testLabel_;
};

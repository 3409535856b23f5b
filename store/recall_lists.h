// The rows the recall pages list and the look-ups their row taps make.
//
// Every value from a stored row or from the user reaches SQLite as a bound
// parameter. SQL failures are not reported to the caller: a failing list
// query gives no rows and a failing look-up gives -1, which the recall menu
// reads as "a single measurement" (list mode 0).
//
// Threads: safe from any thread (the one serialized connection).
#pragma once

#include <optional>
#include <string>
#include <vector>

// One Measurement row of a recall list.
struct RecallListRow {
  int measurementId = 0;
  int counter = 0;
  int type = 0;
  int lastRecall = 0;
  std::u16string marker2Text;
  int autoTestInstanceId = -1;
};

// A customer's rows in ascending Measurement_Counter, rows with counter -1
// left out. Modes 0 and 1: the single measurements and the auto-test
// instances' own rows; mode 2: the steps of `instanceId`.
std::vector<RecallListRow> LoadRecallListRows(int customerId, int listMode, int instanceId);
// NAME_AUTO_TEST of the last AUTOTESTResults row of the measurement; empty
// when it has none (every step, and a missing table).
std::u16string AutoTestNameOfMeasurement(int measurementId);
// AUTO_TEST_ID_INSTANCE and Measurement_Type of a Measurement row; -1 when
// the row or the value is missing.
int MeasurementInstanceOf(int measurementId);
int MeasurementTypeOf(int measurementId);
// The customer's single measurements and auto-test instances (steps left
// out): what a printout of the customer holds; 0 when the query fails.
int CountPrintableMeasurements(int customerId);
// The Measurement_IDs of an auto-test instance's steps (rows of the instance
// other than its own), in the order the query gives them: what a printout
// of the instance lists under it.
std::vector<int> InstanceStepMeasurementIds(int instanceId);
// The names of every customer but the built-in one (Customer_ID -1), in
// ordinal order (code unit by code unit: capitals before small letters).
std::vector<std::u16string> CustomerNamesInOrdinalOrder();
// The customer whose row holds last_recall = 1; none when no row does.
std::optional<int> CustomerHoldingRecallMark();
// last_recall = 1 for that customer alone; for none, no customer holds it.
void GiveRecallMarkTo(std::optional<int> customerId);
// The names of every customer but the built-in one, in the table's row
// order.
std::vector<std::u16string> CustomerNamesInRowOrder();

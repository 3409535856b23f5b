// The AUTO menu's three lists as the database holds them: the stored tests
// (with the progress of each test's last open run), the open runs of one
// test and the steps of one test. The menu (autotest/auto_menu.h) turns the
// rows into its list entries; the statements live here.
//
// A query that fails yields no rows: the menu reports database failures as
// an empty list. Test and run names are read as they are stored; the filter
// text reaches its statement only as a bound parameter.
//
// Threads: any thread (the one results connection is serialized); the menu
// calls them on the UI thread and on the save thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

// One AUTOTest row as the test list reads it.
struct AutoTestListRow {
  int id = 0;
  bool nameIsNull = false;
  std::u16string name;
  std::array<int, 8> slotStepIds{};  // TEST1_ID .. TEST8_ID
  int lastEdit = 0;
};

// The tests by ID: in run mode only those whose first slot holds a step
// ("TEST1_ID != -1"), in edit mode all.
std::vector<AutoTestListRow> ReadAutoTestList(bool runMode);
// The same, only the tests whose NAME begins with `prefix` (case as typed).
std::vector<AutoTestListRow> ReadAutoTestListWithPrefix(bool runMode, std::u16string_view prefix);

// PASS_STEP_NUM and FAIL_STEP_NUM of the test's last open run (AUTO_TEST_SAVED
// 0, by NAME); empty when the test has none.
struct RunProgress {
  int pass = 0;
  int fail = 0;
};
std::optional<RunProgress> ReadLastOpenRunProgress(int testId);

// One AUTOTESTResults row of an open run of a test, in creation order of
// the columns.
struct AutoRunListRow {
  int id = 0;
  std::u16string name;
  int allSteps = 0;
  int currentStep = 0;
  int pass = 0;
  int fail = 0;
  int measurementId = 0;
  int lastEdit = 0;
};
// The open runs of the test by NAME.
std::vector<AutoRunListRow> ReadOpenRunList(int testId);
// The run's step measurements (Measurement_Type not 49) with MEAS_PASSED =
// verdict; a verdict of 1 (passed) counts the starred passes (3) too.
int CountRunStepsWithVerdict(int runId, int verdict);
// Deletes the run's step measurements (its rows other than its own, their
// result rows by cascade); nothing for an ID below 1, which stand-alone
// measurements carry.
void DeleteRunStepMeasurements(int runId);

// One AUTOStep row as the step list reads it.
struct AutoStepListRow {
  int id = 0;
  int type = 0;
  int testId = 0;
  int lastEdit = 0;
};
// The test's steps by PRIORITY (every stored step has -999, so by ID).
std::vector<AutoStepListRow> ReadAutoStepList(int testId);


// An open run as the run stores one, written into the database before the
// program starts: a stored auto test LINE of two RPE 2-wire steps and its
// instance 1 with the first step measured and passed. The program starts on
// the AUTO menu; the next stored measurement takes number 1.
#pragma once

#include <string>
#include <vector>

namespace system_test {

inline const std::vector<std::string> kStoredRun = {
    "UPDATE Settings SET SettingValue = '1' WHERE SettingID = 81",
    "INSERT INTO AUTOStep (ID, TYPE, AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES (11, 1, 3, 1, -999)",
    "INSERT INTO AUTOStep (ID, TYPE, AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES (12, 1, 3, 0, -999)",
    "INSERT INTO AUTOTest (ID, NAME, TEST1_ID, TEST2_ID, TEST3_ID, TEST4_ID, TEST5_ID, TEST6_ID, TEST7_ID, "
    "TEST8_ID, TEST9_ID, TEST10_ID, LAST_EDIT, LAST_USED, STD_TEST, TEST_CODE) "
    "VALUES (3, 'LINE', 11, 12, -1, -1, -1, -1, -1, -1, -1, -1, 1, 1, 0, '')",
    // The run's own row and its AUTOTESTResults row (instance 1).
    "INSERT INTO Measurement (Measurement_ID, Measurement_Counter, Measurement_Type, Operator_name, DateTime, "
    "Customer_ID, last_save, last_recall, AUTO_TEST_ID, AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID, AUTO_TEST_SAVED, "
    "SAFETY_HEADER) VALUES (100, -1, 49, 'Ann', '2026.11.30 10:00:00 ', -1, 0, 0, 3, 1, -1, 0, zeroblob(350))",
    "INSERT INTO AUTOTESTResults (ID, NAME, ALL_STEPS_NUM, CURR_STEP_NUM, PASS_STEP_NUM, FAIL_STEP_NUM, "
    "Measurement_ID, LAST_EDIT, NAME_AUTO_TEST) VALUES (1, '', 2, 1, 1, 0, 100, 1, 'LINE')",
    // Its first step, measured and passed, with its result row.
    "INSERT INTO Measurement (Measurement_ID, Measurement_Counter, Measurement_Type, Operator_name, DateTime, "
    "Customer_ID, last_save, last_recall, AUTO_TEST_ID, AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID, MEAS_PASSED, "
    "VISTORN_CODE, SAFETY_HEADER) VALUES (101, -1, 1, 'Ann', '2026.11.30 10:01:00 ', -1, 0, 0, 3, 1, 11, 1, 125, "
    "zeroblob(300))",
    "INSERT INTO RPE2WIREResults (Measurement_ID, Result_ID, Result_TEXT) VALUES (101, 0.12, '0.12')",
    "UPDATE Settings SET SettingValue = '49' WHERE SettingID = 33",
};

}  // namespace system_test

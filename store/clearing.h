// The store's part of clearing memory: the newest stored result, deleting an
// auto-test instance's rows, and removing the auto tests that hold no stored
// step measurement.
//
// The newest result is the Measurement row with the highest
// Measurement_Counter over all customers.
//
// Threads: the one results-database connection, safe from any thread.
#pragma once

#include <vector>

// Customer_ID and AUTO_TEST_ID_INSTANCE of the newest stored result; -1 for
// each when nothing is stored.
int NewestMeasurementCustomerId();
int NewestMeasurementInstanceId();
// The Measurement_Counter of an instance's own row (type 49); -1 when none.
int AutoTestInstanceCounter(int instanceId);
// The highest Measurement_Counter among an instance's rows; -1 when none.
int AutoTestInstanceLastCounter(int instanceId);
// The customer becomes the last-saved one (its mark moved from any other).
void MarkCustomerLastSaved(int customerId);
// The customer's measurement just before the counter (the highest counter
// below it among single measurements and instance rows) takes the
// customer's last_recall mark. False when there is none.
bool MarkMeasurementBeforeRecalled(int customerId, int counter);
// Deletes every row of the instance; returns how many there were.
int DeleteAutoTestInstanceRows(int instanceId);

// The auto tests stored, the built-in one (-1) left out, by ID.
std::vector<int> StoredAutoTestIds();
// Deletes the auto test's Measurement rows (by AUTO_TEST_ID), its AUTOStep
// rows and its AUTOTest row.
void DeleteAutoTestWithSteps(int testId);

// The recall viewer's loader of an auto-test instance (measurement type 49):
// the stored Measurement row read as AUTOTESTResults (its row found by
// Measurement_ID) with its counts and texts readable by column name.
#pragma once

// Installs the loader (store/recalled_records.h). Safe to call more than once.
void RegisterAutoTestRecalledRecord();

// The steps every result record takes with its own row: storing it once
// the Measurement row is in, reading its columns back, and naming its save
// to the save thread. The record declares its columns once (columns.h); its
// SAFETY_HEADER and MEASUREMENT_HEX writers stay its own.
//
// Threads: the save thread stores, any thread loads; registration at
// start-up.
#pragma once

#include <string>

#include "platform/core/clock.h"
#include "store/auto_test_link.h"
#include "store/columns.h"
#include "store/database.h"
#include "store/save_measurement.h"

// A text as a record's text column keeps it: at most 30 characters.
inline std::u16string KeptText(std::u16string text) {
  if (text.size() > 30) text.resize(30);
  return text;
}

// The record's part of a save once its Measurement row is in: the result
// row, its columns, both blobs and the link to a running auto test, then the
// end of the save, which commits them with the row or stores none of them.
template <class Record, class Values>
void StoreResultRow(Record& record, const char* table, const Values& values, const ColumnList<Values>& columns) {
  // The save's own transaction is gone (a write refused before): nothing
  // more is written, or the result row would be stored without its row.
  if (record.SaveBroken()) {
    record.EndSave();
    return;
  }
  {
    store::Transaction transaction;
    const int row = record.InsertResultRow(table);
    SaveRecordColumns(table, row, values, columns);
    record.WriteSafetyHeader();
    record.WriteMeasurementHex();
    transaction.Commit();
  }
  store::LinkToRunningAutoTest(record);
  record.EndSave();
}

// The first step of a record's save: its Measurement row with the record's
// customer. A refused row ends the save, with nothing more stored, after a
// 2 s wait that is part of the save's timing. True when the row is in.
inline bool BeginRecordSave(SaveMeasurement& record) {
  if (record.Save(record.GetCustomer())) return true;
  platform::Sleep(2000);
  return false;
}

// The whole save of a record whose result row is its declared columns.
template <class Record, class Values>
void SaveResultRecord(Record& record, const char* table, const Values& values, const ColumnList<Values>& columns) {
  if (BeginRecordSave(record)) StoreResultRow(record, table, values, columns);
}

// The listed columns of the measurement's row, read in one transaction.
template <class Values>
Values LoadResultRow(const char* table, int measurementId, const ColumnList<Values>& columns) {
  Values values;
  {
    store::Transaction transaction;
    LoadRecordColumns(table, measurementId, values, columns);
    transaction.Commit();
  }
  return values;
}

// Record::Save as the save thread's operation for the action; a record of
// another class under that action is left alone.
template <class Record>
void RegisterRecordSaveOf(int action) {
  RegisterRecordSave(action, [](SaveMeasurement& record) {
    if (auto* r = dynamic_cast<Record*>(&record)) r->Save();
  });
}

#include <sqlite3.h>

#include <string>

#include "platform/core/text.h"
#include "store/auto_step_row.h"
#include "store/database.h"

namespace store {

namespace {

// The second statement of every parameter write: the label beside the value.
// The labels are the writers' constants; bound all the same, so that a label
// can never change the statement.
void WriteLabel(std::string_view nameColumn, std::u16string_view label, int stepId) {
  ExecSql(platform::FormatW(u"UPDATE AUTOStep SET %S = ? WHERE ID = %d",
                            std::string(nameColumn).c_str(), stepId),
          {SqlArg(label)});
}

// The column of the row, or nothing when there is no row or it is NULL.
template <class T, class ReadColumn>
T ReadColumnOr(int stepId, std::string_view valueColumn, T absent, ReadColumn read) {
  T value = absent;
  Statement st(ResultsDatabase(),
               std::u16string_view(platform::FormatW(u"SELECT %S FROM AUTOStep WHERE ID = %d",
                                                     std::string(valueColumn).c_str(), stepId)));
  if (st.Prepared() && st.Step() && !st.IsNull(0)) value = read(st);
  return value;
}

}  // namespace

template <>
void AutoStepParam<int>::Write(int stepId) const {
  ExecSql(platform::FormatW(u"UPDATE AUTOStep SET %S = %d WHERE ID = %d", valueColumn_.c_str(), value_,
                            stepId));
  WriteLabel(nameColumn_, displayName_, stepId);
}

template <>
void AutoStepParam<float>::Write(int stepId) const {
  // Six decimals and a '.', whatever the locale: the value is stored rounded
  // to 0.000001 (0.0000004 stores 0.000000).
  ExecSql(platform::FormatW(u"UPDATE AUTOStep SET %S = %f WHERE ID = %d", valueColumn_.c_str(),
                            static_cast<double>(value_), stepId));
  WriteLabel(nameColumn_, displayName_, stepId);
}

template <>
int AutoStepParam<int>::Read(int stepId, std::string_view valueColumn) {
  // A REAL column read as an integer is cut towards zero (6.5 reads 6).
  return ReadColumnOr<int>(stepId, valueColumn, kAbsentParamInt, [](const Statement& st) {
    return static_cast<int>(st.ColumnDouble(0));
  });
}

template <>
float AutoStepParam<float>::Read(int stepId, std::string_view valueColumn) {
  return ReadColumnOr<float>(stepId, valueColumn, kAbsentParamFloat, [](const Statement& st) {
    return static_cast<float>(st.ColumnDouble(0));
  });
}

bool AutoStep::Insert(int type, int autoTestId) {
  autoTestId_ = autoTestId;
  type_ = type;
  id_ = -1;
  const int priority = PriorityForType(type);
  sqlite3* db = ResultsDatabase();
  if (!db) return false;
  // The statement keeps the connection to itself until it is released, so the
  // change count and row id read below are its own.
  Statement st(db, std::string_view(platform::Format(
                       "INSERT INTO AUTOStep(ID, TYPE, AUTO_TEST_ID,PRIORITY) VALUES(NULL,%d,%d,%d)", type,
                       autoTestId, priority)));
  if (!st.Prepared()) return false;
  st.Step();
  if (st.LastResult() != SQLITE_DONE || sqlite3_changes(db) != 1) return false;
  id_ = static_cast<int>(sqlite3_last_insert_rowid(db));
  return true;
}

void AutoStep::MarkLastEdited() const {
  ExecNarrowSql(platform::Format("UPDATE AUTOStep SET LAST_EDIT = 0 WHERE LAST_EDIT = 1 AND AUTO_TEST_ID = %d",
                                autoTestId_));
  ExecNarrowSql(platform::Format("UPDATE AUTOStep SET LAST_EDIT = 1 WHERE ID = %d", id_));
}

void AutoStep::MoveToTest(int autoTestId) {
  ExecNarrowSql(platform::Format("UPDATE AUTOStep SET AUTO_TEST_ID = %d WHERE ID = %d", autoTestId, id_));
  autoTestId_ = autoTestId;
  MarkLastEdited();
}

}  // namespace store

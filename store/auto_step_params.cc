#include <sqlite3.h>

#include <optional>
#include <string>

#include "platform/core/text.h"
#include "store/auto_step_params.h"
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
  return ReadColumnOr<int>(stepId, valueColumn, kAbsentStepInt, [](const Statement& st) {
    return static_cast<int>(st.ColumnDouble(0));
  });
}

template <>
float AutoStepParam<float>::Read(int stepId, std::string_view valueColumn) {
  return ReadColumnOr<float>(stepId, valueColumn, kAbsentStepFloat, [](const Statement& st) {
    return static_cast<float>(st.ColumnDouble(0));
  });
}

bool AutoStep::InsertRow(int type, int autoTestId) {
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

bool AutoStep::Insert(int type, int autoTestId, const std::optional<AutoStepParams>& params) {
  if (!InsertRow(type, autoTestId)) return false;
  // Parameters of another function would land in slots this type reads
  // differently: only the step's own are written.
  if (params && AutoStepParamsType(*params) == type) WriteAutoStepParams(id_, autoTestId_, *params);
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

// --- The slots as the codecs use them -------------------------------------------

void WriteStepSlot(int stepId, StepSlot kind, int slot, std::u16string_view label, double value) {
  if (kind == StepSlot::F) {
    AutoStepFloatParam(label, platform::Format("F_PARAM%d_VALUE", slot), platform::Format("F_PARAM%d_NAME", slot),
                       static_cast<float>(value))
        .Write(stepId);
  } else {
    AutoStepIntParam(label, platform::Format("I_PARAM%d_VALUE", slot), platform::Format("I_PARAM%d_NAME", slot),
                     static_cast<int>(value))
        .Write(stepId);
  }
}

namespace {

std::string ValueColumn(StepSlot kind, int slot) {
  return platform::Format(kind == StepSlot::F ? "F_PARAM%d_VALUE" : "I_PARAM%d_VALUE", slot);
}

}  // namespace

double ReadStepSlot(int stepId, StepSlot kind, int slot, SlotRead read) {
  const std::string column = ValueColumn(kind, slot);
  const bool throughFloat = read == SlotRead::kOwn ? kind == StepSlot::F : read != SlotRead::kThroughInt;
  if (!throughFloat) return AutoStepIntParam::Read(stepId, column);
  const float value = AutoStepFloatParam::Read(stepId, column);
  return read == SlotRead::kFloatCut ? static_cast<int>(value) : value;
}

int ReadIntSlot(int stepId, int slot) { return AutoStepIntParam::Read(stepId, ValueColumn(StepSlot::I, slot)); }

void WriteStepSlotLabel(int stepId, int floatSlot, std::u16string_view text) {
  ExecSql(platform::FormatW(u"UPDATE AUTOStep SET F_PARAM%d_NAME = ? WHERE ID = %d", floatSlot, stepId),
          {SqlArg(text)});
}

std::optional<std::u16string> ReadStepSlotLabel(int stepId, int floatSlot) {
  Statement st(ResultsDatabase(), std::string_view(platform::Format(
                                      "SELECT F_PARAM%d_NAME FROM AUTOStep WHERE ID = %d", floatSlot, stepId)));
  if (st.Prepared() && st.Step() && !st.IsNull(0)) return st.ColumnWide(0);
  return std::nullopt;
}

void WriteAutoStepParams(int stepId, int autoTestId, const AutoStepParams& params) {
  {
    Transaction transaction;
    params.WriteSlots(stepId);
    if (transaction.Open()) transaction.Commit();
  }
  // Outside the transaction, as the step's mark always follows its write.
  AutoStep step;
  step.Bind(stepId, autoTestId);
  step.MarkLastEdited();
}

void ReadAutoStepParams(int stepId, AutoStepParams& params) {
  params.ReadSlots(stepId);
}

}  // namespace store


/*
 * Reads, adds, marks and deletes rows of the Operator table, and holds the operator in use in
 * memory. The last_used mark and that shared object are separate: marking, adding or deleting
 * changes the table, while the object is replaced only through SetCurrentOperator. Changes that
 * move the mark run in a transaction.
 */
#include "store/operators.h"

#include <mutex>

#include "platform/core/text.h"
#include "store/database.h"

namespace {

std::mutex g_currentMutex;
std::shared_ptr<const Operator> g_current = std::make_shared<Operator>();  // guarded

// Reads Operator_ID and name of the first row (or the last row) of a query.
std::unique_ptr<Operator> ReadOperator(std::u16string_view sql, SqlArgs args, bool lastRow) {
  Statement st(ResultsDatabase(), sql);
  st.Bind(args);
  std::unique_ptr<Operator> result;
  while (st.NextRowWithText()) {
    // Columns are taken by position, so each query must give the ID first and the name second;
    // SELECT * relies on the table's column order.
    result = std::make_unique<Operator>(st.ColumnInt(0), st.ColumnWide(1));
    if (!lastRow) break;
  }
  return result;
}

}  // namespace

Operator::Operator(int operatorId, std::u16string_view name) : id_(operatorId) { SetName(name); }

void Operator::SetName(std::u16string_view name) {
  name_ = std::u16string(name.substr(0, std::min(name.size(), kOperatorNameMax)));
}

// Takes the nearest higher ID, so gaps are skipped: with IDs 1 and 4, 1 leads to 4. Past the last
// one the result is null, without wrapping round.
std::unique_ptr<Operator> Operator::Next() const {
  std::u16string sql = platform::FormatW(
      u"SELECT * FROM Operator WHERE Operator_ID  = (SELECT min(Operator_ID ) FROM Operator "
      u"WHERE Operator_ID  > %d)",
      id_);
  return ReadOperator(sql, {}, true);
}

std::unique_ptr<Operator> Operator::Previous() const {
  std::u16string sql = platform::FormatW(
      u"SELECT * FROM Operator WHERE Operator_ID  = (SELECT max(Operator_ID ) FROM Operator "
      u"WHERE Operator_ID < %d)",
      id_);
  return ReadOperator(sql, {}, true);
}

// Each change of the operator in use clears one mark and sets another: the
// two are written as one, or a cut write would leave no operator in use.
void Operator::MarkLastUsed() {
  store::Transaction together;
  // The ID is looked up by name first, because the second update sets the mark by id_.
  id_ = SelectIntWide(u"SELECT Operator_ID FROM Operator WHERE Operator_Name = ?", {name_});
  ExecSql(u"UPDATE Operator SET last_used = 0 WHERE last_used = 1");
  ExecSql(platform::FormatW(u"UPDATE Operator SET last_used = 1 WHERE Operator_ID = %d", id_));
  together.CommitWhole();
}

int Operator::Delete() const {
  store::Transaction together;
  if (CountOperators() == 1) return 0;
  // The lower neighbour is preferred: with operators 1, 2 and 3, deleting 2 marks 1, and deleting
  // 1 marks 2.
  std::unique_ptr<Operator> picked = Previous();
  if (!picked) picked = Next();
  if (picked) picked->MarkLastUsed();
  ExecSql(platform::FormatW(u"DELETE FROM Operator WHERE Operator_ID = %d", id_));
  together.CommitWhole();
  return 1;
}

// Never null: the marked row, else the first row found, else an empty Operator.
std::unique_ptr<Operator> LoadCurrentOperator() {
  auto op = ReadOperator(u"SELECT Operator_ID, Operator_name FROM Operator WHERE last_used = 1",
                         {}, true);
  if (!op) op = ReadOperator(u"SELECT Operator_ID, Operator_name FROM Operator", {}, false);
  if (!op) op = std::make_unique<Operator>();
  return op;
}

void InsertDefaultOperator() { InsertSql(u"INSERT INTO Operator VALUES(NULL,'Default',1);"); }

int CountOperators() { return SelectIntWide(u"SELECT COUNT(*) FROM Operator;"); }

std::vector<std::u16string> ReadOperatorNames() {
  Statement st(ResultsDatabase(), std::string_view("SELECT Operator_Name FROM Operator"));
  std::vector<std::u16string> names;
  while (st.NextRowWithText()) names.push_back(st.ColumnWide(0));
  return names;
}

bool IsOperatorNameUsed(std::u16string_view name) {
  return SelectIntWide(u"SELECT COUNT(*) FROM Operator WHERE Operator_name = ?", {name}) > 0;
}

int AddOperator(std::u16string_view name) {
  if (CountOperators() >= kMaxOperators) return 0;
  if (IsOperatorNameUsed(name)) return 0;
  store::Transaction together;
  // The old mark is cleared before the insert; the other way round, this update would clear the
  // new row's mark too.
  ExecSql(u"UPDATE Operator SET last_used = 0 WHERE last_used = 1");
  InsertSql(u"INSERT INTO Operator VALUES(NULL,?,1);", {name});
  together.CommitWhole();
  return 1;
}

std::shared_ptr<const Operator> CurrentOperator() {
  std::lock_guard<std::mutex> lock(g_currentMutex);
  return g_current;
}

void SetCurrentOperator(std::shared_ptr<const Operator> op) {
  std::lock_guard<std::mutex> lock(g_currentMutex);
  // Null becomes an empty Operator, so CurrentOperator never returns null. Readers still holding
  // the previous object keep it alive.
  g_current = op ? std::move(op) : std::make_shared<Operator>();
}

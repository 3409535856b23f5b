#include "store/columns.h"

#include <algorithm>
#include <cmath>

#include "platform/core/text.h"
#include "store/database.h"

namespace {

constexpr char16_t kOhm = u'\u03A9';

std::string Cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

// A value without a finite number (the current of a loop without impedance)
// has no text SQLite reads back as a number: "%f" writes "inf", which makes
// the statement, and with it the whole record, fail. It goes in as a bound
// REAL (infinity stays infinity; no number at all becomes NULL).
bool StoreNonFinite(float value, const std::string& table, const std::string& column, int rowId) {
  return ExecChanges(FormatStatement("UPDATE %s SET %s = ? WHERE ID = %d", table.c_str(), column.c_str(), rowId),
                     {SqlArg(static_cast<double>(value))}) > 0;
}

}  // namespace

// --- IntColumn and FloatColumn -----------------------------------------------------

template <class T>
bool NumberColumn<T>::Save(int resultRowId) {
  std::string sql;
  if constexpr (std::is_same_v<T, int>) {
    sql = FormatStatement("UPDATE %s SET %s = %d WHERE %s = %d", table_.c_str(), column_.c_str(),
                          value_, "ID", resultRowId);
  } else if (!std::isfinite(value_)) {
    return StoreNonFinite(value_, table_, column_, resultRowId);
  } else {
    sql = FormatStatement("UPDATE %s SET %s = %f WHERE %s = %d", table_.c_str(), column_.c_str(),
                          static_cast<double>(value_), "ID", resultRowId);
  }
  return ExecChanges(sql) > 0;
}

template <class T>
bool NumberColumn<T>::Load(int id) {
  if constexpr (std::is_same_v<T, int>) {
    return SelectIntIntWhere(table_.c_str(), key_, value_, keyColumn_.c_str(), column_.c_str(),
                             keyColumn_.c_str(), id);
  } else {
    return SelectIntFloatWhere(table_.c_str(), key_, value_, keyColumn_.c_str(), column_.c_str(),
                               keyColumn_.c_str(), id);
  }
}

template class NumberColumn<int>;
template class NumberColumn<float>;

// --- TextColumn --------------------------------------------------------------------

TextColumn::TextColumn(std::u16string_view text, std::string_view table, std::string_view column)
    : text_(text.substr(0, std::min<std::size_t>(text.size(), 30))),
      table_(Cut(table, 30)),
      column_(Cut(column, 31)) {}

TextColumn TextColumn::TextColumnForLoad(std::string_view table, std::string_view keyColumn,
                                         std::string_view column) {
  TextColumn c;
  c.table_ = Cut(table, 30);
  c.keyColumn_ = Cut(keyColumn, 30);
  c.column_ = Cut(column, 31);
  return c;
}

bool TextColumn::Save(int resultRowId) {
  // The PC application and the printer cannot show the ohm sign; stored texts
  // carry '_' in its place.
  if (!text_.empty() && text_.back() == kOhm) text_.back() = u'_';
  return ExecChanges(FormatStatement("UPDATE %s SET %s = ? WHERE %s = %d", table_.c_str(),
                                     column_.c_str(), "ID", resultRowId),
                     {SqlArg(text_)}) > 0;
}

bool TextColumn::Load(int id) {
  bool found = SelectIntTextWhere(table_.c_str(), key_, text_, keyColumn_.c_str(),
                                  column_.c_str(), keyColumn_.c_str(), id);
  if (text_.size() > 30) text_.resize(30);
  if (!text_.empty() && text_.back() == u'_') text_.back() = kOhm;
  return found;
}

// --- ResultValue and LimitValue ------------------------------------------------------

ResultValue::ResultValue(float value) : value_(value) {}

ResultValue ResultValue::ResultValueForRow(int rowId, float value) {
  ResultValue r(value);
  r.rowId_ = rowId;
  return r;
}

bool ResultValue::StoreInColumn(int rowId, std::string_view table, std::string_view column) {
  std::string t(table), c(column);
  if (!std::isfinite(value_)) return StoreNonFinite(value_, t, c, rowId);
  return ExecChanges(FormatStatement("UPDATE %s SET %s = %f WHERE ID = %d", t.c_str(), c.c_str(),
                                     static_cast<double>(value_), rowId)) > 0;
}

bool ResultValue::Store(int rowId, std::string_view table) {
  return StoreInColumn(rowId, table, IdColumnName());
}

bool ResultValue::Insert() {
  int id = InsertFloatRow(TableName(), value_);
  // The table does not exist, so the last row id is another statement's:
  // only a row that this insert made counts.
  if (SelectInt(platform::Format("SELECT COUNT(*) FROM %s WHERE rowid = %d", TableName(), id)) <=
      0)
    return false;
  rowId_ = id;
  return id > 0;
}

bool ResultValue::LoadByMeasurementId(std::string_view table, std::string_view column,
                                      int measurementId) {
  std::string t(table), c(column);
  return SelectFloatWhere(t.c_str(), value_, c.c_str(), "Measurement_ID", measurementId);
}

bool ResultValue::LoadById(int rowId) {
  rowId_ = rowId;
  return Read();
}

bool ResultValue::Read() {
  return SelectIntFloatWhere(TableName(), rowId_, value_, IdColumnName(), "Value",
                             IdColumnName(), rowId_);
}

bool ResultValue::Delete() {
  return ExecChanges(FormatStatement("DELETE FROM %s WHERE %s = %d", TableName(), IdColumnName(),
                                     rowId_)) > 0;
}

bool LimitValue::LoadByMeasurementId(std::string_view table, std::string_view column,
                                     int measurementId) {
  return ResultValue::LoadByMeasurementId(table, column, measurementId);
}

bool LimitValue::Read() { return ResultValue::Read(); }

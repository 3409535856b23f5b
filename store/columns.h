// Column objects: each binds one value of a result record to one column of
// the record's result table (RPE4WIREResults, RCDResults, ...), and stores
// or loads itself with one statement. By convention every value column has a
// "_TEXT" twin with the text as displayed; an ohm sign at the end of such a
// text travels through the database as a trailing '_'.
//
// ResultValue and LimitValue hold a record's verdict code and limit; they
// land in the record's own table under "Result_ID" and "Limit_ID".
//
// The store operations return whether a row was changed; the load operations
// whether a row was read. A record owns its column objects. An object belongs
// to one thread at a time; the database work is safe from any thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// IntColumn and FloatColumn: one class over the value type. Integers go into
// the statement as "%d", floats as "%f" (six decimals, '.' always); loading
// reads the last row whose key column equals the id.
template <class T>
class NumberColumn {
  static_assert(std::is_same_v<T, int> || std::is_same_v<T, float>, "an int or a float column");

 public:
  // For saving; the key column stays empty.
  NumberColumn(T value, std::string_view table, std::string_view column)
      : column_(CutName(column, 30)), table_(CutName(table, 33)), value_(value) {}
  // For loading; the value is 0 until loaded.
  static NumberColumn IntColumnForLoad(std::string_view table, std::string_view keyColumn,
                                       std::string_view column)
    requires std::is_same_v<T, int>
  {
    return ForLoad(table, keyColumn, column);
  }
  static NumberColumn FloatColumnForLoad(std::string_view table, std::string_view keyColumn,
                                         std::string_view column)
    requires std::is_same_v<T, float>
  {
    return ForLoad(table, keyColumn, column);
  }
  // "UPDATE table SET column = value WHERE ID = rowId".
  bool Save(int resultRowId);
  // Key value and value of the last row whose key column equals id.
  bool Load(int id);
  T GetValue() const { return value_; }
  int GetKeyValue() const { return key_; }

 private:
  NumberColumn() = default;
  static NumberColumn ForLoad(std::string_view table, std::string_view keyColumn,
                              std::string_view column) {
    NumberColumn c;
    c.table_ = CutName(table, 33);
    c.keyColumn_ = CutName(keyColumn, 30);
    c.column_ = CutName(column, 30);
    return c;
  }
  static std::string CutName(std::string_view s, std::size_t n) {
    return std::string(s.substr(0, std::min(n, s.size())));
  }

  int key_ = 0;
  std::string column_;     // up to 30 characters
  std::string keyColumn_;  // up to 30
  std::string table_;      // up to 33
  T value_ = 0;
};

using IntColumn = NumberColumn<int>;
using FloatColumn = NumberColumn<float>;
extern template class NumberColumn<int>;
extern template class NumberColumn<float>;

class TextColumn {
 public:
  // The text is cut to 30 characters.
  TextColumn(std::u16string_view text, std::string_view table, std::string_view column);
  static TextColumn TextColumnForLoad(std::string_view table, std::string_view keyColumn,
                                      std::string_view column);
  // A trailing ohm sign (U+03A9) becomes '_', in the stored text and in the
  // object's own text; the text is a bound parameter.
  bool Save(int resultRowId);
  // A trailing '_' of the stored text comes back as U+03A9; no row gives an
  // empty text and false.
  bool Load(int id);
  const std::u16string& GetText() const { return text_; }
  int GetKeyValue() const { return key_; }

 private:
  TextColumn() = default;
  int key_ = 0;
  std::u16string text_;    // up to 30 characters
  std::string keyColumn_;  // up to 30
  std::string table_;      // up to 30
  std::string column_;     // up to 31
};

// The verdict code of a record. Its own table "Results" (and LimitValue's
// "Limits") is not part of the schema: Insert, LoadById, Read and Delete
// find no table and change nothing.
class ResultValue {
 public:
  explicit ResultValue(float value);  // for saving
  static ResultValue ResultValueDefault() { return ResultValue(0.0f); }
  static ResultValue ResultValueForRow(int rowId, float value = 0.0f);
  virtual ~ResultValue() = default;

  // "UPDATE table SET column = value WHERE ID = rowId".
  virtual bool StoreInColumn(int rowId, std::string_view table, std::string_view column);
  // The same into the object's ID column name.
  virtual bool Store(int rowId, std::string_view table);
  virtual bool Insert();
  // "SELECT column FROM table WHERE Measurement_ID = id" into the value.
  virtual bool LoadByMeasurementId(std::string_view table, std::string_view column,
                                   int measurementId);
  virtual bool LoadById(int rowId);
  virtual bool Read();
  virtual bool Delete();
  virtual const char* TableName() const { return "Results"; }
  virtual const char* IdColumnName() const { return "Result_ID"; }

  float GetValue() const { return value_; }

 protected:
  float value_ = 0.0f;
  int rowId_ = 0;
};

class LimitValue : public ResultValue {
 public:
  explicit LimitValue(float value) : ResultValue(value) {}
  static LimitValue LimitValueDefault() { return LimitValue(0.0f); }

  bool LoadByMeasurementId(std::string_view table, std::string_view column,
                           int measurementId) override;
  bool Read() override;
  const char* TableName() const override { return "Limits"; }
  const char* IdColumnName() const override { return "Limit_ID"; }
};

// --- A record's column list ----------------------------------------------------
// A result record declares its columns once, as a list of RecordColumn over
// the struct that holds its values; the same list stores the values into the
// record's result row and loads them back by Measurement_ID, so its save and
// its load cannot drift apart. Each entry is stored and loaded by the column
// object of its kind; a misspelt name is refused by SQLite and reported
// (store/database.h). The verdict and the limit go through ResultValue and
// LimitValue into "Result_ID" and "Limit_ID".
template <class Values>
class RecordColumn {
 public:
  static RecordColumn Int(const char* column, int Values::*member) {
    RecordColumn c(Kind::Int, column);
    c.int_ = member;
    return c;
  }
  static RecordColumn Float(const char* column, float Values::*member) {
    RecordColumn c(Kind::Float, column);
    c.float_ = member;
    return c;
  }
  static RecordColumn Text(const char* column, std::u16string Values::*member) {
    RecordColumn c(Kind::Text, column);
    c.text_ = member;
    return c;
  }
  static RecordColumn Verdict(float Values::*member) {
    RecordColumn c(Kind::Verdict, "Result_ID");
    c.float_ = member;
    return c;
  }
  static RecordColumn Limit(float Values::*member) {
    RecordColumn c(Kind::Limit, "Limit_ID");
    c.float_ = member;
    return c;
  }

  const char* Name() const { return column_; }

  // Stores the value into row `resultRowId` of `table`.
  void Save(const char* table, int resultRowId, const Values& values) const {
    switch (kind_) {
      case Kind::Int: IntColumn(values.*int_, table, column_).Save(resultRowId); break;
      case Kind::Float: FloatColumn(values.*float_, table, column_).Save(resultRowId); break;
      case Kind::Text: TextColumn(values.*text_, table, column_).Save(resultRowId); break;
      case Kind::Verdict: ResultValue(values.*float_).Store(resultRowId, table); break;
      case Kind::Limit: LimitValue(values.*float_).Store(resultRowId, table); break;
    }
  }

  // Loads the value of the row of `table` whose Measurement_ID is
  // `measurementId`; without a row a number reads as 0 and a text as empty.
  void Load(const char* table, int measurementId, Values& values) const {
    switch (kind_) {
      case Kind::Int: {
        IntColumn c = IntColumn::IntColumnForLoad(table, "Measurement_ID", column_);
        c.Load(measurementId);
        values.*int_ = c.GetValue();
        break;
      }
      case Kind::Float: {
        FloatColumn c = FloatColumn::FloatColumnForLoad(table, "Measurement_ID", column_);
        c.Load(measurementId);
        values.*float_ = c.GetValue();
        break;
      }
      case Kind::Text: {
        TextColumn c = TextColumn::TextColumnForLoad(table, "Measurement_ID", column_);
        c.Load(measurementId);
        values.*text_ = c.GetText();
        break;
      }
      case Kind::Verdict: {
        ResultValue v = ResultValue::ResultValueDefault();
        v.LoadByMeasurementId(table, column_, measurementId);
        values.*float_ = v.GetValue();
        break;
      }
      case Kind::Limit: {
        LimitValue v = LimitValue::LimitValueDefault();
        v.LoadByMeasurementId(table, column_, measurementId);
        values.*float_ = v.GetValue();
        break;
      }
    }
  }

  // Hands the column's name and its value in `values` to the visitor:
  // visit(name, int), visit(name, float) or visit(name, const u16string&).
  // The verdict and the limit are floats under "Result_ID" and "Limit_ID".
  template <class Visitor>
  void Visit(const Values& values, Visitor&& visit) const {
    switch (kind_) {
      case Kind::Int: visit(column_, values.*int_); break;
      case Kind::Text: visit(column_, values.*text_); break;
      case Kind::Float:
      case Kind::Verdict:
      case Kind::Limit: visit(column_, values.*float_); break;
    }
  }

 private:
  enum class Kind { Int, Float, Text, Verdict, Limit };
  RecordColumn(Kind kind, const char* column) : kind_(kind), column_(column) {}

  Kind kind_;
  const char* column_;
  int Values::*int_ = nullptr;
  float Values::*float_ = nullptr;
  std::u16string Values::*text_ = nullptr;
};

template <class Values>
using ColumnList = std::vector<RecordColumn<Values>>;

// Stores every listed value into row `resultRowId` of `table`. The record's
// save runs it inside its one transaction (store::Transaction), with the
// result row insert and the blobs.
template <class Values>
void SaveRecordColumns(const char* table, int resultRowId, const Values& values,
                       const ColumnList<Values>& columns) {
  for (const RecordColumn<Values>& c : columns) c.Save(table, resultRowId, values);
}

// Loads every listed value of the row of `table` that belongs to the
// measurement.
template <class Values>
void LoadRecordColumns(const char* table, int measurementId, Values& values,
                       const ColumnList<Values>& columns) {
  for (const RecordColumn<Values>& c : columns) c.Load(table, measurementId, values);
}

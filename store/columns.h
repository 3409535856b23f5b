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

#include <string>
#include <string_view>

class IntColumn {
 public:
  // For saving; the key column stays empty.
  IntColumn(int value, std::string_view table, std::string_view column);
  // For loading; the value is 0 until loaded.
  static IntColumn IntColumnForLoad(std::string_view table, std::string_view keyColumn,
                                    std::string_view column);
  // "UPDATE table SET column = value WHERE ID = rowId".
  bool Save(int resultRowId);
  // Key value and value of the last row whose key column equals id.
  bool Load(int id);
  int GetValue() const { return value_; }
  int GetKeyValue() const { return key_; }

 private:
  IntColumn() = default;
  int key_ = 0;
  std::string column_;     // up to 30 characters
  std::string keyColumn_;  // up to 30
  std::string table_;      // up to 33
  int value_ = 0;
};

class FloatColumn {
 public:
  FloatColumn(float value, std::string_view table, std::string_view column);
  static FloatColumn FloatColumnForLoad(std::string_view table, std::string_view keyColumn,
                                        std::string_view column);
  // The value goes into the statement as "%f" (six decimals, '.' always).
  bool Save(int resultRowId);
  bool Load(int id);
  float GetValue() const { return value_; }
  int GetKeyValue() const { return key_; }

 private:
  FloatColumn() = default;
  int key_ = 0;
  std::string column_;
  std::string keyColumn_;
  std::string table_;
  float value_ = 0.0f;
};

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
  int GetRowId() const { return rowId_; }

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

// Column objects storing and loading one value of a result row.
#include <limits>

#include "store/columns.h"
#include "tests/store/store_fixture.h"

namespace {

class ColumnsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    StartDatabase();
    ExecNarrowSql("INSERT INTO Measurement (Measurement_ID, Customer_ID) VALUES (3, -1)");
    ExecNarrowSql("INSERT INTO RPE4WIREResults (ID, Measurement_ID) VALUES (7, 3)");
  }
};

TEST_F(ColumnsTest, OhmSignTravelsAsTrailingUnderscore) {
  TextColumn c(u"0.12 \u03A9", "RPE4WIREResults", "Result_TEXT");
  EXPECT_TRUE(c.Save(7));
  EXPECT_EQ(c.GetText(), u"0.12 _");
  EXPECT_EQ(One("SELECT Result_TEXT FROM RPE4WIREResults WHERE ID = 7"), "0.12 _");

  TextColumn back = TextColumn::TextColumnForLoad("RPE4WIREResults", "Measurement_ID", "Result_TEXT");
  EXPECT_TRUE(back.Load(3));
  EXPECT_EQ(back.GetText(), u"0.12 \u03A9");
  EXPECT_EQ(back.GetKeyValue(), 3);
}

TEST_F(ColumnsTest, TextsAreCutQuotedAndEmptyStaysEmpty) {
  TextColumn quote(u"O'Neil \u00B5A", "RPE4WIREResults", "Current_TEXT");
  EXPECT_TRUE(quote.Save(7));
  TextColumn empty(u"", "RPE4WIREResults", "Limit_TEXT");
  EXPECT_TRUE(empty.Save(7));
  TextColumn longText(std::u16string(40, u'x'), "RPE4WIREResults", "CurrentIM_TEXT");
  EXPECT_EQ(longText.GetText().size(), 30u);

  auto load = [](const char* column) {
    TextColumn c = TextColumn::TextColumnForLoad("RPE4WIREResults", "Measurement_ID", column);
    c.Load(3);
    return c.GetText();
  };
  EXPECT_EQ(load("Current_TEXT"), u"O'Neil \u00B5A");
  EXPECT_EQ(load("Limit_TEXT"), u"");

  TextColumn missing = TextColumn::TextColumnForLoad("RPE4WIREResults", "Measurement_ID", "Limit_TEXT");
  EXPECT_FALSE(missing.Load(99));
  EXPECT_EQ(missing.GetText(), u"");
}

TEST_F(ColumnsTest, FloatsAreWrittenWithSixDecimalsWhateverTheLocale) {
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma locale when the machine has one
  FloatColumn f(0.5f, "RPE4WIREResults", "Lenght");
  EXPECT_TRUE(f.Save(7));
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(One("SELECT Lenght FROM RPE4WIREResults WHERE ID = 7"), "0.5");

  FloatColumn back = FloatColumn::FloatColumnForLoad("RPE4WIREResults", "Measurement_ID", "Lenght");
  EXPECT_TRUE(back.Load(3));
  EXPECT_FLOAT_EQ(back.GetValue(), 0.5f);
}

// An infinite value (the current of a loop without impedance) was written
// as "inf" into the statement, which failed: the record was lost. It is
// stored as infinity.
TEST_F(ColumnsTest, AnInfiniteValueIsStoredAsInfinity) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(FloatColumn(inf, "RPE4WIREResults", "Lenght").Save(7));
  EXPECT_TRUE(ResultValue(-inf).Store(7, "RPE4WIREResults"));
  EXPECT_EQ(One("SELECT Lenght > 1e308, Result_ID < -1e308 FROM RPE4WIREResults WHERE ID = 7"), "1|1");
  // ... and read back as the infinity stored, not as 0.
  FloatColumn back = FloatColumn::FloatColumnForLoad("RPE4WIREResults", "ID", "Lenght");
  ASSERT_TRUE(back.Load(7));
  EXPECT_EQ(back.GetValue(), inf);
  FloatColumn verdict = FloatColumn::FloatColumnForLoad("RPE4WIREResults", "ID", "Result_ID");
  ASSERT_TRUE(verdict.Load(7));
  EXPECT_EQ(verdict.GetValue(), -inf);
}

TEST_F(ColumnsTest, IntLoadTakesTheLastOfSeveralRows) {
  ExecNarrowSql("INSERT INTO RPE4WIREResults (ID, Measurement_ID, MODE) VALUES (8, 3, 2)");
  IntColumn first(1, "RPE4WIREResults", "MODE");
  EXPECT_TRUE(first.Save(7));
  IntColumn back = IntColumn::IntColumnForLoad("RPE4WIREResults", "Measurement_ID", "MODE");
  EXPECT_TRUE(back.Load(3));
  EXPECT_EQ(back.GetValue(), 2);
  IntColumn none = IntColumn::IntColumnForLoad("RPE4WIREResults", "Measurement_ID", "MODE");
  EXPECT_FALSE(none.Load(42));
}

// A store aimed at a row or a column that does not exist changes nothing and
// must not report success.
TEST_F(ColumnsTest, StoresThatChangeNothingReportFailure) {
  sqlErrors_.Expect("no such column: NoSuchColumn");
  sqlErrors_.Expect("no such column: NoSuch_TEXT");
  sqlErrors_.Expect("no such table: NoSuchTable");
  EXPECT_FALSE(IntColumn(1, "RPE4WIREResults", "MODE").Save(99));
  EXPECT_FALSE(IntColumn(1, "RPE4WIREResults", "NoSuchColumn").Save(7));
  EXPECT_FALSE(TextColumn(u"x", "RPE4WIREResults", "NoSuch_TEXT").Save(7));
  EXPECT_FALSE(FloatColumn(1.0f, "NoSuchTable", "Lenght").Save(7));
}

TEST_F(ColumnsTest, VerdictAndLimitLandInTheRecordsOwnTable) {
  EXPECT_TRUE(ResultValue(1.0f).Store(7, "RPE4WIREResults"));
  EXPECT_TRUE(LimitValue(0.3f).Store(7, "RPE4WIREResults"));
  EXPECT_EQ(One("SELECT Result_ID, Limit_ID FROM RPE4WIREResults WHERE ID = 7"), "1.0|0.3");

  ResultValue r = ResultValue::ResultValueDefault();
  EXPECT_TRUE(r.LoadByMeasurementId("RPE4WIREResults", r.IdColumnName(), 3));
  EXPECT_FLOAT_EQ(r.GetValue(), 1.0f);
  LimitValue l = LimitValue::LimitValueDefault();
  EXPECT_TRUE(l.LoadByMeasurementId("RPE4WIREResults", l.IdColumnName(), 3));
  EXPECT_FLOAT_EQ(l.GetValue(), 0.3f);

  // Their own tables "Results" and "Limits" are not in the schema.
  sqlErrors_.Expect("no such table: Results", 4);
  sqlErrors_.Expect("no such table: Limits", 2);
  EXPECT_FALSE(ResultValue(2.0f).Insert());
  EXPECT_FALSE(LimitValue(2.0f).Insert());
  EXPECT_FALSE(ResultValue::ResultValueForRow(1).LoadById(1));
  EXPECT_FALSE(ResultValue::ResultValueForRow(1).Delete());
}

struct Reading {
  float verdict = 0, limit = 0, current = 0;
  int mode = 0;
  std::u16string text;
};

const ColumnList<Reading> kReadingColumns = {
    RecordColumn<Reading>::Verdict(&Reading::verdict),
    RecordColumn<Reading>::Limit(&Reading::limit),
    RecordColumn<Reading>::Float("CurrentIM", &Reading::current),
    RecordColumn<Reading>::Int("MODE", &Reading::mode),
    RecordColumn<Reading>::Text("Result_TEXT", &Reading::text),
};

// One list drives the save into the result row and the load by the
// measurement: each value lands in its column and comes back to its member.
TEST_F(ColumnsTest, OneColumnListSavesAndLoadsARecord) {
  const Reading saved{1.0f, 0.3f, 10.5f, 2, u"0.12 \u03A9"};
  SaveRecordColumns("RPE4WIREResults", 7, saved, kReadingColumns);
  EXPECT_EQ(One("SELECT Result_ID, Limit_ID, CurrentIM, MODE, Result_TEXT FROM RPE4WIREResults "
                "WHERE ID = 7"),
            "1.0|0.3|10.5|2|0.12 _");

  Reading loaded{9, 9, 9, 9, u"old"};
  LoadRecordColumns("RPE4WIREResults", 3, loaded, kReadingColumns);
  EXPECT_FLOAT_EQ(loaded.verdict, 1.0f);
  EXPECT_FLOAT_EQ(loaded.limit, 0.3f);
  EXPECT_FLOAT_EQ(loaded.current, 10.5f);
  EXPECT_EQ(loaded.mode, 2);
  EXPECT_EQ(loaded.text, u"0.12 \u03A9");

  // A measurement without a row reads as zeros and empty texts.
  LoadRecordColumns("RPE4WIREResults", 42, loaded, kReadingColumns);
  EXPECT_EQ(loaded.mode, 0);
  EXPECT_FLOAT_EQ(loaded.current, 0.0f);
  EXPECT_EQ(loaded.text, u"");
}

// A misspelt column in a record's list is refused by SQLite and reported, on
// the save and on the load; the other columns are still stored.
TEST_F(ColumnsTest, AMisspeltColumnOfAListIsReported) {
  const ColumnList<Reading> misspelt = {
      RecordColumn<Reading>::Int("MODE", &Reading::mode),
      RecordColumn<Reading>::Text("Result_TXT", &Reading::text),
  };
  sqlErrors_.Expect("no such column: Result_TXT", 2);
  SaveRecordColumns("RPE4WIREResults", 7, Reading{0, 0, 0, 4, u"x"}, misspelt);
  EXPECT_EQ(One("SELECT MODE, Result_TEXT FROM RPE4WIREResults WHERE ID = 7"), "4|NULL");
  Reading loaded;
  LoadRecordColumns("RPE4WIREResults", 3, loaded, misspelt);
  EXPECT_EQ(loaded.mode, 4);
  const std::vector<SqlError> errors = sqlErrors_.Errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].sql, "UPDATE RPE4WIREResults SET Result_TXT = ? WHERE ID = 7");
}

}  // namespace

// The auto-test instance record on a real database: its save (own
// Measurement row, AUTOTESTResults row, link to the running test), the two
// blobs as golden bytes, the lookups, the counters and the LAST_EDIT mark;
// the statement texts the stored devices were written with, captured from
// the connection as they run.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "measure/autotest/autotest_results.h"
#include "platform/core/clock.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/settings.h"
#include "tests/support/record_store_test.h"

namespace {

using Bytes = std::map<int, std::vector<std::uint8_t>>;

// The text blank-padded to `chars` characters, UTF-16 high byte first.
std::vector<std::uint8_t> Wide(std::u16string text, std::size_t chars) {
  // Cuts as well as pads: "007 Pump check" at 10 characters becomes "007 Pump c", and "7" gets
  // nine blanks. The result is always twice `chars` bytes long.
  text.resize(chars, u' ');
  std::vector<std::uint8_t> out;
  for (char16_t c : text) {
    // 'M' (0x4D) comes out as 00 4D. The numbers in the blobs run the other way, low byte first.
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
  }
  return out;
}

// Every byte of the blob: the runs given from their offsets, all others zero.
template <class Blob>
void ExpectBlob(const Blob& blob, std::size_t size, const Bytes& runs, const std::string& what) {
  // A wrong size returns here, before the loops below index the blob by the expected size.
  ASSERT_EQ(blob.size(), size) << what;
  std::vector<std::uint8_t> want(size, 0);
  for (const auto& [at, run] : runs) {
    // The offsets are not checked against the size, so a run must end inside the blob.
    for (std::size_t i = 0; i < run.size(); ++i) want[at + i] = run[i];
  }
  for (std::size_t i = 0; i < size; ++i)
    EXPECT_EQ(static_cast<std::uint8_t>(blob[i]), want[i]) << what << ": byte " << i;
}

// ---- The blobs as pure functions -------------------------------------------------

// Bytes 0-255 of an instance header with these fields, as the common layout
// lays them down (comment 30 blanks, function code 16000).
Bytes CommonPart(int counterLow, int counterHigh) {
  // 0x80 0x3E is 16000 with the low byte first. Byte 86 holds the tester's year plus 48, then
  // month and day; byte 151 holds year 26, month 12, day 14, hour 20 and minute 9 of Fields,
  // followed at 156 by the customer ID, where -1 is stored as 0xFF.
  return {
      {0, {0x33, 0x80, 0x3E, 0x01, static_cast<std::uint8_t>(counterLow),
           static_cast<std::uint8_t>(counterHigh)}},
      {6, Wide(u"MELKRIS3", 10)},
      {26, Wide(u"MELKRIS3", 8)},
      {42, Wide(u"SN-0042", 8)},
      {58, Wide(u"FW 1.07", 14)},
      {86, {24 + 48, 6, 5}},
      {91, Wide(u"", 30)},
      {151, {26, 12, 14, 20, 9, 0xFF}},
      {157, Wide(u"auto", 12)},
      {231, {1}},
      {232, Wide(u"Ann", 12)},
  };
}

// The input that must give CommonPart(0xFF, 0xFF). Two fields are set so that their loss shows:
// the function code 2 has to come out as 16000 and the comment as 30 blanks.
SafetyHeaderFields Fields() {
  SafetyHeaderFields f;
  f.functionCode = 2;  // replaced by the instance's code
  // Stored in two bytes, -1 becomes FF FF, the counter bytes that the header test expects.
  f.counter = -1;
  f.testerIdentity = u"SN-0042";
  f.firmwareText = u"FW 1.07";
  f.testerDay = 5;
  f.testerMonth = 6;
  f.testerYear = 24;
  f.comment = u"a comment the instance never carries";
  // Year, month, day of the week, day, hour, minute, second, millisecond. The weekday 1 and the 30
  // seconds do not appear in the header.
  f.time = {2026, 12, 1, 14, 20, 9, 30, 0};
  f.customerId = -1;
  f.customerName = u"auto";
  f.operatorName = u"Ann";
  return f;
}

TEST(InstanceSafetyHeader, CommonPartVerdictCountAndStepCodes) {
  struct Case {
    // passPlusFail goes to byte 297 and the step codes follow from 298, two bytes each, low byte
    // first: 260 is 0x0104 and gives 04 01. The count keeps only its low byte, so 300 is stored as
    // 300 - 256 = 44.
    std::string what;
    int passPlusFail;
    std::vector<int> steps;
    Bytes tail;
  };
  std::vector<int> many(30);
  for (int i = 0; i < 30; ++i) many[i] = 0x0100 + i;
  // The count byte still says 30 although only 26 codes are stored: 298 + 2 * 26 = 350, which is
  // the size of the header.
  Bytes manyBytes{{297, {30}}};
  for (int i = 0; i < 26; ++i) manyBytes[298 + 2 * i] = {static_cast<std::uint8_t>(i), 0x01};
  const Case cases[] = {
      {"a run without steps", 0, {}, {}},
      // Three passed and one failed: RPE 4-wire SET Z, RPE 2-wire 200 mA,
      // phase rotation, and a step whose code was never set.
      {"steps of mixed verdicts", 4, {126, 3, 260, -1}, {{297, {4}}, {298, {126, 0, 3, 0, 0x04, 0x01, 0xFF, 0xFF}}}},
      {"a verdict count past one byte", 300, {121}, {{297, {44}}, {298, {121, 0}}}},
      // 26 pairs fit from byte 298; the last ends at byte 349.
      {"more steps than the header holds", 30, many, manyBytes},
  };
  for (const Case& c : cases) {
    Bytes want = CommonPart(0xFF, 0xFF);
    // insert does not replace a key that is already there. The tails start at 297, past every
    // offset in CommonPart, so nothing is dropped.
    want.insert(c.tail.begin(), c.tail.end());
    ExpectBlob(BuildInstanceSafetyHeader(Fields(), c.passPlusFail, c.steps), kInstanceHeaderSize, want, c.what);
  }
}

TEST(InstanceMeasurementHex, LabelOfTenCharactersAndTheThreeCounts) {
  // The label takes 20 bytes from offset 0, and the counts sit at 30, 34 and 38. Each count is one
  // byte: 257 is stored as 1, 258 as 2 and 511 as 0xFF, and the bytes after them must stay zero.
  struct Case {
    std::string what;
    std::u16string label;
    int all, pass, fail;
    Bytes bytes;
  };
  const Case cases[] = {
      {"a label longer than its field", u"007 Pump check", 4, 3, 1,
       {{0, Wide(u"007 Pump c", 10)}, {30, {4}}, {34, {3}}, {38, {1}}}},
      {"a short label padded with blanks", u"7", 8, 0, 0, {{0, Wide(u"7", 10)}, {30, {8}}}},
      {"an empty label and counts past one byte", u"", 257, 258, 511,
       {{0, Wide(u"", 10)}, {30, {1}}, {34, {2}}, {38, {0xFF}}}},
      {"a '%' kept as it is", u"%s 100%", 2, 1, 1, {{0, Wide(u"%s 100%", 10)}, {30, {2}}, {34, {1}}, {38, {1}}}},
  };
  for (const Case& c : cases)
    ExpectBlob(BuildInstanceMeasurementHex(c.label, c.all, c.pass, c.fail), kInstanceHexSize, c.bytes, c.what);
}

// ---- On a real database ------------------------------------------------------------

class InstanceTest : public RecordStoreTest {
 protected:
  void SetUp() override {
    // The base opens the database, which the customer is then loaded from.
    RecordStoreTest::SetUp();
    autoCustomer_ = LoadAutoCustomer();
    ASSERT_TRUE(autoCustomer_);
  }

  // A new instance of the auto test saved for the built-in customer, as the
  // auto-test pages store it while a run is on.
  std::unique_ptr<AUTOTESTResults> SaveRunning(std::u16string name, int testId, int steps,
                                               std::u16string label = u"003 Pump") {
    auto record = std::make_unique<AUTOTESTResults>(name, label, autoCustomer_, testId, steps, 0, 0, 0);
    // Save reads this global: while it is true, the Measurement row is linked to the auto test and
    // to the new instance. It goes back to false straight away, so that later saves in the same
    // test stay unlinked.
    AutoRunMode = true;
    record->Save();
    AutoRunMode = false;
    return record;
  }

  // A step measurement of the instance, as the run stores one.
  int AddStep(int instanceId, int type, int code, int passed = 1, int testId = 3) {
    // Inserts directly, without a record object, so nothing but the row changes; in particular the
    // instance's pass and fail counters stay as they were. The values are bound in column order,
    // which is not the order of the parameters.
    return ExecNarrowSql(
        "INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, AUTO_TEST_ID, "
        "AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID, MEAS_PASSED, VISTORN_CODE) VALUES (-1, ?, -1, ?, ?, 1, ?, ?)",
        {type, testId, instanceId, passed, code});
  }

  // An instance row written as a stored device holds it: its own type-49
  // Measurement row and its AUTOTESTResults row with the given ID.
  int AddInstance(int id, int testId, int saved, std::u16string name, int lastEdit = 0) {
    // The Measurement row goes first because the AUTOTESTResults row carries its ID. The instance
    // ID is the caller's choice, which lets tests store values such as -999 or -1 that a normal
    // save would not produce. The ID of the Measurement row is returned.
    int m = ExecNarrowSql(
        "INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, AUTO_TEST_ID, "
        "AUTO_TEST_ID_INSTANCE, AUTO_TEST_SAVED) VALUES (-1, 49, -1, ?, ?, ?)",
        {testId, id, saved});
    ExecNarrowSql("INSERT INTO AUTOTESTResults (ID, NAME, ALL_STEPS_NUM, CURR_STEP_NUM, PASS_STEP_NUM, "
                  "FAIL_STEP_NUM, Measurement_ID, LAST_EDIT, NAME_AUTO_TEST) VALUES (?, ?, 4, 0, 0, 0, ?, ?, ?)",
                  {id, std::u16string_view(name), m, lastEdit, "003 Pump"});
    return m;
  }

  // Gives one string such as "1:0 2:1" in ascending ID. The inner SELECT sorts the rows before
  // they are joined, and a mark that was never written shows as NULL.
  std::string LastEdits() { return One("SELECT group_concat(ID || ':' || ifnull(LAST_EDIT, 'NULL'), ' ') FROM "
                                       "(SELECT * FROM AUTOTESTResults ORDER BY ID)"); }

  // Empty when there is no such row, which the size checks of the callers then catch.
  std::string HeaderOf(int measurementId) {
    Statement st(ResultsDatabase(), "SELECT SAFETY_HEADER FROM Measurement WHERE Measurement_ID = ?");
    st.Bind({measurementId});
    return st.Step() ? st.ColumnBlob(0) : std::string();
  }
  std::string HexOf(int measurementId) {
    Statement st(ResultsDatabase(), "SELECT MEASUREMENT_HEX FROM Measurement WHERE Measurement_ID = ?");
    st.Bind({measurementId});
    return st.Step() ? st.ColumnBlob(0) : std::string();
  }

  std::shared_ptr<Customer> autoCustomer_;
};

TEST_F(InstanceTest, SaveForTheAutoTestCustomerStoresBothRowsAndLinksTheRunningInstance) {
  // Fixes the time stamp, so that header bytes 151 to 155 are the ones in CommonPart.
  ASSERT_TRUE(platform::SetLocalTime({2026, 12, 1, 14, 20, 9, 30, 0}));
  const std::uint64_t flushes = FlushFlashDiskCount();
  auto record = SaveRunning(u"Line 4", 3, 4, u"003 Pump");
  const int id = record->GetId();
  const int m = record->GetMeasurementId();
  ASSERT_GT(id, 0);
  // The type is 49 and the step ID -1: this is the row of the run itself, not of one of its steps.
  // The blob sizes are 350 for the header and 80 for the hex.
  EXPECT_EQ(One("SELECT Measurement_ID, Measurement_Counter, Measurement_Type, Customer_ID, AUTO_TEST_ID, "
                "AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID, VISTORN_CODE, length(SAFETY_HEADER), "
                "length(MEASUREMENT_HEX) FROM Measurement"),
            std::to_string(m) + "|-1|49|-1|3|" + std::to_string(id) + "|-1|-1|350|80");
  // LAST_EDIT is still NULL, as Save sets no mark; marking is a separate call.
  EXPECT_EQ(One("SELECT ID, NAME, ALL_STEPS_NUM, CURR_STEP_NUM, PASS_STEP_NUM, FAIL_STEP_NUM, Measurement_ID, "
                "LAST_EDIT, NAME_AUTO_TEST FROM AUTOTESTResults"),
            std::to_string(id) + "|Line 4|4|0|0|0|" + std::to_string(m) + "|NULL|003 Pump");
  // A save for the built-in customer takes no measurement number.
  EXPECT_EQ(record->GetCounter(), -1);
  EXPECT_EQ(record->GetAutoTestInstanceId(), id);
  // The save has to flush the flash disk at least once.
  EXPECT_GT(FlushFlashDiskCount(), flushes);

  Bytes want = CommonPart(0xFF, 0xFF);
  // Drops the runs for tester identity, firmware text and tester date. Together they cover bytes
  // 42 to 88: 16 + 28 + 3.
  want.erase(42);
  want.erase(58);
  want.erase(86);
  std::string header = HeaderOf(m);
  // The tester identity comes from the stored settings; the rest is fixed.
  for (std::size_t i = 42; i < 89; ++i) header[i] = 0;
  ExpectBlob(header, kInstanceHeaderSize, want, "stored header of a new instance");
  ExpectBlob(HexOf(m), kInstanceHexSize, {{0, Wide(u"003 Pump", 10)}, {30, {4}}}, "stored hex of a new instance");
}

TEST_F(InstanceTest, SaveOutsideARunLinksNothing) {
  auto record = std::make_unique<AUTOTESTResults>(u"N", u"003 Pump", autoCustomer_, 3, 2, 0, 0, 0);
  // AutoRunMode is false here, so the test ID 3 given to the constructor does not reach the row.
  // The instance itself is still stored and gets an ID.
  record->Save();
  EXPECT_GT(record->GetId(), 0);
  EXPECT_EQ(One("SELECT AUTO_TEST_ID, AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID FROM Measurement"), "-1|-1|-1");
}

// A customer's save refused past the last number: 2 s on the virtual clock,
// no Measurement row, no AUTOTESTResults row.
TEST_F(InstanceTest, RefusedBaseSaveWaitsAndWritesNothingMore) {
  // Has to exist before the save, so that the two seconds pass on this clock and the test does not
  // really wait.
  platform::VirtualClock clock;
  SaveStoredCountSetting(999);
  // Uses customer_ and not the built-in customer, whose saves take no number and so could not be
  // refused for running out of them.
  AUTOTESTResults record(u"N", u"003 Pump", customer_, 3, 2, 0, 0, 0);
  AutoRunMode = true;
  const std::uint64_t before = clock.Now();
  record.Save();
  AutoRunMode = false;
  EXPECT_GE(clock.Now() - before, 2000u);
  EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), "0");
  EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOTESTResults"), "0");
  // The record keeps the ID of one that has no row, and the counter setters and mark calls go by
  // that.
  EXPECT_EQ(record.GetId(), -1);
}

// The step list of the header: the instance's rows other than type 49 in
// ascending Measurement_ID; other instances and stand-alone measurements
// are not steps of it.
TEST_F(InstanceTest, HeaderListsTheInstanceStepsAndByte297CountsTheVerdicts) {
  auto record = SaveRunning(u"Line 4", 3, 4);
  const int id = record->GetId();
  // The rows go in mixed on purpose. By ascending Measurement_ID the steps of this instance are
  // 260, 3, 127 and 4, giving 04 01 03 00 7F 00 04 00 from byte 298.
  AddStep(-1, 2, 126);  // stand-alone
  AddStep(id, 12, 260, 1);
  AddStep(id + 1, 3, 0xF0);  // another instance
  AddStep(id, 1, 3, 1);
  AddStep(id, 2, 127, 0);
  AddStep(id, 1, 4, 1);
  // Puts a code on the instance's own type-49 row. It must not turn up in the step list, and
  // rewriting the blobs must leave it alone.
  ExecNarrowSql("UPDATE Measurement SET VISTORN_CODE = 999 WHERE Measurement_Type = 49");
  // Byte 297 is the sum of these two counters, 3 + 1 = 4, not a count of the rows.
  record->SetPassCount(3);
  record->SetFailCount(1);
  ASSERT_TRUE(record->WriteSafetyHeader());
  ASSERT_TRUE(record->WriteMeasurementHex());
  const std::string header = HeaderOf(record->GetMeasurementId());
  ASSERT_EQ(header.size(), kInstanceHeaderSize);
  ExpectBlob(header.substr(256), kInstanceHeaderSize - 256,
             {{297 - 256, {4, 0x04, 0x01, 3, 0, 127, 0, 4, 0}}}, "header bytes 256-349");
  EXPECT_EQ(One("SELECT VISTORN_CODE FROM Measurement WHERE Measurement_Type = 49"), "999");
  ExpectBlob(HexOf(record->GetMeasurementId()), kInstanceHexSize,
             {{0, Wide(u"003 Pump", 10)}, {30, {4}}, {34, {3}}, {38, {1}}}, "hex after four steps");
}

// A record that is no instance (instance ID -1, as every stand-alone
// measurement carries) lists no steps: the stand-alone rows are not its.
TEST_F(InstanceTest, HeaderOfARecordWithoutInstanceListsNoSteps) {
  // These rows have -1 in AUTO_TEST_ID_INSTANCE, the same value the unlinked record below has. A
  // search by that number alone would take them for its steps.
  AddStep(-1, 2, 126);
  AddStep(-1, 12, 260);
  auto record = std::make_unique<AUTOTESTResults>(u"N", u"003 Pump", autoCustomer_, 3, 2, 0, 0, 0);
  record->Save();
  ASSERT_EQ(record->GetAutoTestInstanceId(), -1);
  const std::string header = HeaderOf(record->GetMeasurementId());
  ExpectBlob(header.substr(256), kInstanceHeaderSize - 256, {}, "header bytes 256-349");
}

// A run filed under a customer: the record given the customer and its own
// row's new number and marker rewrites its header with them.
TEST_F(InstanceTest, HeadersOfAStoredInstanceAreRewrittenForItsNewCustomer) {
  auto record = SaveRunning(u"Line 4", 3, 2);
  const int m = record->GetMeasurementId();
  AddStep(record->GetId(), 1, 3, 1);
  // Changes the row behind the record's back. The record learns the number 12 and the marker 5
  // from LoadById below, and only then are its blobs written again.
  ExecNarrowSql("UPDATE Measurement SET Customer_ID = ?, Measurement_Counter = 12, MARKER_2_ID = 5 WHERE "
                "Measurement_ID = ?",
                {customer_->GetId(), m});
  customer_->SetLevel2Text(u"Hall");
  // The header takes the customer's ID, name and level-2 text from the object held here, so it has
  // to be in place before WriteSafetyHeader.
  record->HoldCustomer(customer_);
  ASSERT_TRUE(record->LoadById(m));
  record->SetPassCount(1);
  ASSERT_TRUE(record->WriteSafetyHeader());
  ASSERT_TRUE(record->WriteMeasurementHex());
  const std::string header = HeaderOf(m);
  ExpectBlob(header.substr(0, 6), 6, {{0, {0x33, 0x80, 0x3E, 1, 12, 0}}}, "code and number");
  // Counted from byte 156: the customer ID in one byte, the name from 157 in 24 bytes, the marker
  // at 156 + 25 = 181.
  ExpectBlob(header.substr(156, 26), 26,
             {{0, {static_cast<std::uint8_t>(customer_->GetId())}}, {1, Wide(u"ACME", 12)}, {25, {5}}},
             "customer and marker");
  ExpectBlob(header.substr(182, 24), 24, {{0, Wide(u"Hall", 12)}}, "level-2 text");
  ExpectBlob(header.substr(297, 3), 3, {{0, {1, 3, 0}}}, "verdict count and step");
  ExpectBlob(HexOf(m), kInstanceHexSize, {{0, Wide(u"003 Pump", 10)}, {30, {2}}, {34, {1}}}, "hex");
}

TEST_F(InstanceTest, NamesAreCutToTheirThirtyCharacterColumnsAndBoundAsGiven) {
  // Both texts are longer than 30 characters, so a save that did not cut them would show in
  // length() below.
  const std::u16string longName = u"Line 4 of the north hall, pump room 2";
  const std::u16string longLabel = u"003 Pumps, valves and the motor control";
  auto record = SaveRunning(longName, 3, 2, longLabel);
  EXPECT_EQ(One("SELECT NAME, length(NAME), NAME_AUTO_TEST, length(NAME_AUTO_TEST) FROM AUTOTESTResults"),
            "Line 4 of the north hall, pump|30|003 Pumps, valves and the moto|30");
  // The record in memory holds the cut name too, so it agrees with its row.
  EXPECT_EQ(record->GetName(), longName.substr(0, 30));
  ExpectBlob(HexOf(record->GetMeasurementId()), kInstanceHexSize, {{0, Wide(u"003 Pumps,", 10)}, {30, {2}}},
             "hex label");

  // A quote, a '%' and printf-like marks must arrive unchanged. They would not if the text were
  // pasted into the statement or used as a format.
  auto quoted = SaveRunning(u"O'Brien's 100% run", 3, 2, u"004 %s %d");
  EXPECT_EQ(One("SELECT NAME, NAME_AUTO_TEST FROM AUTOTESTResults WHERE ID = " + std::to_string(quoted->GetId())),
            "O'Brien's 100% run|004 %s %d");
}

TEST_F(InstanceTest, LoadByRowIdAndConstructFromRecord) {
  auto saved = SaveRunning(u"Line 4", 3, 4);
  // Each setter writes its column at once, so the Load further down finds these values without
  // another Save.
  saved->SetCurrStep(2);
  saved->SetPassCount(1);
  saved->SetFailCount(1);
  // Comment and operator belong to the Measurement row, so they come through LoadMeasurementById
  // and need no Load of the instance.
  ExecNarrowSql("UPDATE Measurement SET Comment = 'checked', Operator_name = 'Bo' WHERE Measurement_Type = 49");

  std::unique_ptr<SaveMeasurement> stored = LoadMeasurementById(saved->GetMeasurementId());
  ASSERT_TRUE(stored);
  auto record = AUTOTESTResults::ConstructFromRecord(*stored);
  EXPECT_EQ(record->GetId(), saved->GetId());
  EXPECT_EQ(record->GetMeasurementId(), saved->GetMeasurementId());
  EXPECT_EQ(record->GetType(), 49);
  EXPECT_EQ(record->GetCounter(), -1);
  EXPECT_EQ(record->GetComment(), u"checked");
  EXPECT_EQ(record->GetOperatorName(), u"Bo");
  EXPECT_EQ(record->GetAutoTestId(), 3);
  EXPECT_EQ(record->GetAutoTestInstanceId(), saved->GetId());
  EXPECT_EQ(record->GetAutoStepId(), -1);
  // ConstructFromRecord finds the instance's ID but leaves its columns unread; until Load the
  // count is 0 and not 4.
  EXPECT_EQ(record->GetAllSteps(), 0);  // columns come with Load
  EXPECT_TRUE(record->Load());
  EXPECT_EQ(record->GetAllSteps(), 4);
  EXPECT_EQ(record->GetCurrStep(), 2);
  EXPECT_EQ(record->GetPassCount(), 1);
  EXPECT_EQ(record->GetFailCount(), 1);
  EXPECT_EQ(record->GetName(), u"Line 4");
  EXPECT_EQ(record->GetTestLabel(), u"003 Pump");

  // A row ID without a row: the columns keep their values.
  record->SetId(-1);
  // The stored count becomes 9, so a Load that read some row after all would show it. With row ID
  // -1 nothing is found, Load still answers true, and the 4 stays.
  ExecNarrowSql("UPDATE AUTOTESTResults SET ALL_STEPS_NUM = 9");
  EXPECT_TRUE(record->Load());
  EXPECT_EQ(record->GetAllSteps(), 4);
  EXPECT_EQ(record->GetName(), u"Line 4");
}

TEST_F(InstanceTest, FindIdByMeasurementId) {
  const int m = AddInstance(7, 3, 0, u"A");
  // A second instance row on the same Measurement row, so that the lookup has to choose between 7
  // and 9.
  ExecNarrowSql("INSERT INTO AUTOTESTResults (ID, Measurement_ID) VALUES (9, ?)", {m});
  const int orphan = AddStep(-1, 2, 126);
  // A stored ID of -999 is reported as -1, the same answer as for no row at all.
  const int old = AddInstance(-999, 3, 0, u"B");
  struct Case {
    const char* what;
    int measurementId;
    int id;
  };
  const Case cases[] = {
      {"two rows: the last one", m, 9},
      {"no row", orphan, -1},
      {"a stored -999", old, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(AUTOTESTResults::FindIdByMeasurementId(c.measurementId), c.id) << c.what;
}

TEST_F(InstanceTest, LoadLastEdited) {
  EXPECT_EQ(AUTOTESTResults::LoadLastEdited(), nullptr) << "no instance";
  AddInstance(4, 3, 0, u"four", 0);
  AddInstance(5, 3, 0, u"five", 0);
  EXPECT_EQ(AUTOTESTResults::LoadLastEdited(), nullptr) << "no marked instance";
  ExecNarrowSql("UPDATE AUTOTESTResults SET LAST_EDIT = 1 WHERE ID = 4");
  // Now 4 and 6 are both marked, and 6 is the one loaded. Instance 3 is added after it without a
  // mark, so being the newest row is not enough.
  AddInstance(6, 8, 0, u"six", 1);
  AddInstance(3, 3, 0, u"three", 0);

  std::unique_ptr<AUTOTESTResults> record = AUTOTESTResults::LoadLastEdited();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->GetId(), 6);
  EXPECT_EQ(record->GetName(), u"six");
  EXPECT_EQ(record->GetAllSteps(), 4);
  EXPECT_EQ(record->GetAutoTestId(), 8);
  ASSERT_TRUE(record->GetCustomer());
  // The built-in customer comes with the loaded record; the caller does not have to set it.
  EXPECT_EQ(record->GetCustomer()->GetId(), kAutoCustomerId);

  // The marked row's Measurement row is gone: no record.
  ExecNarrowSql("PRAGMA foreign_keys = OFF");
  ExecNarrowSql("DELETE FROM Measurement WHERE Measurement_ID = (SELECT Measurement_ID FROM AUTOTESTResults "
                "WHERE ID = 6)");
  ExecNarrowSql("PRAGMA foreign_keys = ON");
  EXPECT_EQ(AUTOTESTResults::LoadLastEdited(), nullptr);
}

TEST_F(InstanceTest, CountUnsavedInstances) {
  AddInstance(1, 3, 0, u"a");
  AddInstance(2, 3, 0, u"b");
  AddInstance(3, 3, 1, u"c");  // filed under a customer
  AddInstance(4, 8, 0, u"d");  // another auto test
  AddStep(1, 2, 126, 1, 3);    // steps are not instances
  // Only a and b count: c is saved, d belongs to test 8, and the step row of instance 1 is not of
  // type 49.
  EXPECT_EQ(AUTOTESTResults::CountUnsavedInstances(3), 2);
  EXPECT_EQ(AUTOTESTResults::CountUnsavedInstances(8), 1);
  EXPECT_EQ(AUTOTESTResults::CountUnsavedInstances(5), 0);
}

TEST_F(InstanceTest, InstanceNameExists) {
  AddInstance(1, 3, 0, u"Line 4");
  AddInstance(2, 3, 1, u"Saved run");
  AddInstance(3, 8, 0, u"Other test");
  AddInstance(4, 3, 0, u"O'Brien's 100%");
  // Exactly 30 characters, as the column stores it. The longer name in the last case is cut to the
  // same 30 before it is compared, so it counts as taken.
  AddInstance(5, 3, 0, u"Line 4 of the north hall, pump");
  struct Case {
    std::u16string name;
    bool exists;
  };
  const Case cases[] = {
      {u"Line 4", true},
      {u"line 4", false},
      {u"Line", false},
      {u"Saved run", false},   // already given to a customer
      {u"Other test", false},  // an instance of another auto test
      {u"O'Brien's 100%", true},
      {u"O'Brien's %", false},  // '%' is no wildcard
      {u"%", false},
      {u"' OR '1'='1", false},
      {u"Line 4 of the north hall, pump room 2", true},  // compared as stored
  };
  // The names are plain ASCII, so narrowing them character by character is enough for the message.
  for (const Case& c : cases)
    EXPECT_EQ(AUTOTESTResults::InstanceNameExists(3, c.name), c.exists) << std::string(c.name.begin(), c.name.end());
}

TEST_F(InstanceTest, CounterSettersWriteAtOnce) {
  auto record = SaveRunning(u"Line 4", 3, 4);
  // A setter returns the value it was given. The row is read back after each one to show that it
  // reached its own column and left the others as they were.
  EXPECT_EQ(record->SetCurrStep(3), 3);
  EXPECT_EQ(One("SELECT CURR_STEP_NUM, PASS_STEP_NUM, FAIL_STEP_NUM FROM AUTOTESTResults"), "3|0|0");
  EXPECT_EQ(record->SetPassCount(2), 2);
  EXPECT_EQ(One("SELECT CURR_STEP_NUM, PASS_STEP_NUM, FAIL_STEP_NUM FROM AUTOTESTResults"), "3|2|0");
  EXPECT_EQ(record->SetFailCount(1), 1);
  EXPECT_EQ(One("SELECT CURR_STEP_NUM, PASS_STEP_NUM, FAIL_STEP_NUM FROM AUTOTESTResults"), "3|2|1");
  EXPECT_EQ(record->SetAllSteps(6), 6);
  EXPECT_EQ(One("SELECT ALL_STEPS_NUM FROM AUTOTESTResults"), "6");
  EXPECT_EQ(record->GetCurrStep(), 3);
  EXPECT_EQ(record->GetAllSteps(), 6);
}

TEST_F(InstanceTest, LastEditMarksTouchOnlyTheRunsOfTheirAutoTest) {
  AddInstance(1, 3, 0, u"a", 1);
  AddInstance(2, 3, 0, u"b", 0);
  AddInstance(3, 8, 0, u"c", 1);
  AddInstance(4, 3, 0, u"d", 1);
  // Clears every mark of test 3, here those of 1 and 4, and then sets 2. Instance 3 belongs to
  // test 8 and keeps its mark.
  AUTOTESTResults::MarkLastEditById(3, 2);
  EXPECT_EQ(LastEdits(), "1:0 2:1 3:1 4:0");
  std::unique_ptr<SaveMeasurement> stored = LoadMeasurementById(SelectInt("SELECT Measurement_ID FROM AUTOTESTResults WHERE ID = 4"));
  auto record = AUTOTESTResults::ConstructFromRecord(*stored);
  record->MarkLastEdit(3);
  EXPECT_EQ(LastEdits(), "1:0 2:0 3:1 4:1");
  // An ID of another auto test is not marked; the test's marks are cleared.
  AUTOTESTResults::MarkLastEditById(3, 3);
  // Instance 3 shows 1 because it was marked from the start, not through this call. The clearing
  // of test 3 has still taken place, so 4 has lost its mark.
  EXPECT_EQ(LastEdits(), "1:0 2:0 3:1 4:0");
}

TEST_F(InstanceTest, MoveLastEditToNeighbour) {
  // Every instance starts out marked, so a 0 in marks proves that the clearing reached it. `from`
  // is the instance the mark moves away from.
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> instances;  // ID, auto test
    int from;
    std::string marks;
  };
  const Case cases[] = {
      {"the nearest lower ID", {{2, 3}, {5, 3}, {7, 3}, {9, 3}}, 7, "2:0 5:1 7:0 9:0"},
      {"the smallest ID: the nearest higher", {{2, 3}, {5, 3}, {7, 3}}, 2, "2:0 5:1 7:0"},
      {"alone: no instance keeps the mark", {{4, 3}}, 4, "4:0"},
      {"the neighbour belongs to another test", {{2, 3}, {3, 8}, {4, 3}}, 4, "2:0 3:1 4:0"},
  };
  for (const Case& c : cases) {
    // Emptying Measurement also removes the instance rows through the foreign key, so each case
    // starts with none.
    ExecNarrowSql("DELETE FROM Measurement");
    for (auto [id, test] : c.instances) AddInstance(id, test, 0, u"x", 1);
    std::unique_ptr<SaveMeasurement> stored =
        LoadMeasurementById(SelectInt("SELECT Measurement_ID FROM AUTOTESTResults WHERE ID = " + std::to_string(c.from)));
    auto record = AUTOTESTResults::ConstructFromRecord(*stored);
    // The neighbour is sought by ID alone, whatever its auto test. From 4 the nearest lower ID is
    // 3, which is of test 8: test 3 is cleared, the mark is not set on 3, and its 1 is the one it
    // started with.
    record->MoveLastEditToNeighbour(3);
    EXPECT_EQ(LastEdits(), c.marks) << c.what;
  }
  // A record without a row moves nothing.
  auto fresh = std::make_unique<AUTOTESTResults>(u"N", u"L", autoCustomer_, 3, 2, 0, 0, 0);
  fresh->MoveLastEditToNeighbour(3);
  // Still the marks left by the last case: without a row ID the call does not even clear those of
  // test 3.
  EXPECT_EQ(LastEdits(), "2:0 3:1 4:0");
}

// A record whose row was not found (row ID -1, as the menu may go on with)
// writes no counter and moves no mark; an old row stored under a negative ID
// stays as it is.
TEST_F(InstanceTest, ARecordWithoutARowChangesNothing) {
  // A real row under -1, the ID that a record without a row has. An UPDATE with WHERE ID = -1
  // would hit it.
  AddInstance(-1, 3, 0, u"old", 0);
  AddInstance(4, 3, 0, u"four", 1);
  auto record = std::make_unique<AUTOTESTResults>(u"N", u"L", autoCustomer_, 3, 2, 0, 0, 0);
  // The value is still kept in memory and returned, so the caller can go on with a record that was
  // never stored.
  EXPECT_EQ(record->SetCurrStep(2), 2);
  EXPECT_EQ(record->SetPassCount(1), 1);
  EXPECT_EQ(record->SetFailCount(1), 1);
  EXPECT_EQ(record->SetAllSteps(5), 5);
  EXPECT_EQ(record->GetCurrStep(), 2);
  record->MarkLastEdit(3);
  // ID 0 is refused before anything is cleared, otherwise instance 4 would lose its mark.
  AUTOTESTResults::MarkLastEditById(3, 0);
  EXPECT_EQ(One("SELECT group_concat(ALL_STEPS_NUM || ' ' || CURR_STEP_NUM || ' ' || PASS_STEP_NUM || ' ' || "
                "FAIL_STEP_NUM, ', ') FROM AUTOTESTResults"),
            "4 0 0 0, 4 0 0 0");
  EXPECT_EQ(LastEdits(), "-1:0 4:1");
}

// Steps past the header's room (a merged or damaged database): the list ends
// with the pair at bytes 348-349 and the blob stays 350 bytes.
TEST_F(InstanceTest, HeaderOfARunWithMoreStepsThanItHolds) {
  auto record = SaveRunning(u"Line 4", 3, 8);
  for (int i = 0; i < 30; ++i) AddStep(record->GetId(), 2, 200 + i);
  ASSERT_TRUE(record->WriteSafetyHeader());
  const std::string header = HeaderOf(record->GetMeasurementId());
  ASSERT_EQ(header.size(), kInstanceHeaderSize);
  Bytes pairs;
  // The substring starts at byte 296, so index 2 is byte 298 and the last pair, 2 + 2 * 25 = 52,
  // is bytes 348 and 349. Byte 297 stays zero in spite of the 30 rows, since no pass or fail count
  // was set.
  for (int i = 0; i < 26; ++i) pairs[2 + 2 * i] = {static_cast<std::uint8_t>(200 + i), 0};
  ExpectBlob(header.substr(296), kInstanceHeaderSize - 296, pairs, "bytes 296-349");
}

TEST_F(InstanceTest, DeletingTheOwnMeasurementRowRemovesTheInstanceRow) {
  auto record = SaveRunning(u"Line 4", 3, 2);
  auto other = SaveRunning(u"Line 5", 3, 2);
  // Deletes the Measurement row; the instance row follows through the foreign key. The second run
  // shows that nothing else goes with it.
  EXPECT_TRUE(record->Delete());
  EXPECT_EQ(One("SELECT group_concat(NAME) FROM AUTOTESTResults"), "Line 5");
}

// ---- The statement texts, as they run on the connection ---------------------------

class StatementTexts {
 public:
  // Listens on the shared connection while the object lives. SQLite is handed `this`, so the
  // object must stay where it is.
  StatementTexts() { sqlite3_trace_v2(ResultsDatabase(), SQLITE_TRACE_STMT, &StatementTexts::Trace, this); }
  // A mask of 0 switches tracing off, before texts is destroyed and the callback would write into
  // it.
  ~StatementTexts() { sqlite3_trace_v2(ResultsDatabase(), 0, nullptr, nullptr); }
  std::vector<std::string> texts;

 private:
  static int Trace(unsigned, void* self, void* statement, void*) {
    // The expanded text has the bound values filled in, which is why the expected statements can
    // say ID = 5. It is null when memory runs out, and the caller has to release it with
    // sqlite3_free.
    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    static_cast<StatementTexts*>(self)->texts.push_back(sql ? sql : "");
    sqlite3_free(sql);
    return 0;
  }
};

TEST_F(InstanceTest, StatementTextsRunAsTheStoredDevicesKnowThem) {
  // statements have to run in the order given, with others allowed in between; marks is the state
  // of LAST_EDIT afterwards.
  struct Case {
    const char* what;
    std::function<void(AUTOTESTResults&)> run;
    std::vector<std::string> statements;
    std::string marks;
  };
  const Case cases[] = {
      {"MarkLastEdit",
       [](AUTOTESTResults& r) { r.MarkLastEdit(3); },
       {"UPDATE AUTOTESTResults  SET LAST_EDIT = 0 WHERE ID IN (SELECT AUTO_TEST_ID_INSTANCE FROM Measurement m "
        "WHERE m.AUTO_TEST_ID_INSTANCE = ID AND m.AUTO_TEST_ID = 3);",
        "UPDATE AUTOTESTResults  SET LAST_EDIT = 1 WHERE  ID IN (SELECT AUTO_TEST_ID_INSTANCE FROM Measurement m "
        "WHERE m.AUTO_TEST_ID_INSTANCE = ID AND m.AUTO_TEST_ID = 3)  AND ID = 5;"},
       "2:0 5:1 8:0"},
      {"MoveLastEditToNeighbour, a lower ID",
       [](AUTOTESTResults& r) { r.MoveLastEditToNeighbour(3); },
       {"SELECT MAX(ID) as newID FROM AUTOTESTResults where ID  IN (SELECT ID FROM AUTOTESTResults) AND ID < 5 "
        "ORDER by ID;",
        "UPDATE AUTOTESTResults  SET LAST_EDIT = 0 WHERE ID IN (SELECT AUTO_TEST_ID_INSTANCE FROM Measurement m "
        "WHERE m.AUTO_TEST_ID_INSTANCE = ID AND m.AUTO_TEST_ID = 3);",
        "UPDATE AUTOTESTResults  SET LAST_EDIT = 1 WHERE  ID IN (SELECT AUTO_TEST_ID_INSTANCE FROM Measurement m "
        "WHERE m.AUTO_TEST_ID_INSTANCE = ID AND m.AUTO_TEST_ID = 3)  AND ID = 2;"},
       "2:1 5:0 8:0"},
      {"MoveLastEditToNeighbour, no lower ID",
       [](AUTOTESTResults& r) {
         // Removes instance 2, so that nothing lies below 5 and the search has to turn to higher
         // IDs. This DELETE is traced too, which does no harm, as extra statements are ignored.
         ExecNarrowSql("DELETE FROM Measurement WHERE Measurement_ID = (SELECT Measurement_ID FROM AUTOTESTResults "
                       "WHERE ID = 2)");
         r.MoveLastEditToNeighbour(3);
       },
       {"SELECT MAX(ID) as newID FROM AUTOTESTResults where ID  IN (SELECT ID FROM AUTOTESTResults) AND ID < 5 "
        "ORDER by ID;",
        "SELECT MIN(ID) as newID FROM AUTOTESTResults where ID  IN (SELECT ID FROM AUTOTESTResults) AND ID > 5 "
        "ORDER by ID;",
        "UPDATE AUTOTESTResults  SET LAST_EDIT = 0 WHERE ID IN (SELECT AUTO_TEST_ID_INSTANCE FROM Measurement m "
        "WHERE m.AUTO_TEST_ID_INSTANCE = ID AND m.AUTO_TEST_ID = 3);",
        "UPDATE AUTOTESTResults  SET LAST_EDIT = 1 WHERE  ID IN (SELECT AUTO_TEST_ID_INSTANCE FROM Measurement m "
        "WHERE m.AUTO_TEST_ID_INSTANCE = ID AND m.AUTO_TEST_ID = 3)  AND ID = 8;"},
       "5:0 8:1"},
      {"the step list of the header",
       [](AUTOTESTResults& r) { r.WriteSafetyHeader(); },
       {"SELECT Measurement_ID,Measurement_Type,VISTORN_CODE FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = 5 AND "
        "Measurement_Type != 49  ORDER BY Measurement_ID ASC"},
       "2:0 5:0 8:1"},
      {"the lookup by Measurement_ID",
       [](AUTOTESTResults& r) { AUTOTESTResults::FindIdByMeasurementId(r.GetMeasurementId()); },
       {"SELECT (ID) FROM AUTOTESTResults WHERE Measurement_ID = 2"},
       "2:0 5:0 8:1"},
      {"the open instances",
       [](AUTOTESTResults&) { AUTOTESTResults::CountUnsavedInstances(3); },
       {"SELECT COUNT(*) FROM Measurement WHERE AUTO_TEST_ID = 3 AND Measurement_Type = 49 AND AUTO_TEST_SAVED = 0"},
       "2:0 5:0 8:1"},
      {"the last edited instance",
       [](AUTOTESTResults&) { AUTOTESTResults::LoadLastEdited(); },
       {"SELECT Measurement_ID FROM AUTOTESTResults WHERE LAST_EDIT = 1"},
       "2:0 5:0 8:1"},
  };
  for (const Case& c : cases) {
    // Every case begins again with instances 2, 5 and 8 of test 3, the mark on 8, and acts on 5.
    ExecNarrowSql("DELETE FROM Measurement");
    AddInstance(2, 3, 0, u"a", 0);
    const int m = AddInstance(5, 3, 0, u"b", 0);
    AddInstance(8, 3, 0, u"c", 1);
    // One expected statement names Measurement_ID = 2. That holds only if numbering starts at 1
    // again once the table is empty, so it is checked before the case runs.
    ASSERT_EQ(m, 2);
    std::unique_ptr<SaveMeasurement> stored = LoadMeasurementById(m);
    auto record = AUTOTESTResults::ConstructFromRecord(*stored);
    // A record built from a stored row gets its customer here, before a case writes the header
    // with it.
    record->HoldCustomer(autoCustomer_);
    std::vector<std::string> seen;
    {
      // The inner block ends the trace before LastEdits runs its own query, so seen holds just
      // what the case did.
      StatementTexts trace;
      c.run(*record);
      seen = trace.texts;
    }
    // Looks for each text by itself first, so that a failure names the statement that never ran
    // and not merely a wrong order.
    for (const std::string& s : c.statements) {
      bool found = false;
      for (const std::string& t : seen) found = found || t == s;
      EXPECT_TRUE(found) << c.what << ": never ran\n  " << s;
    }
    // The statements in the order given.
    std::size_t at = 0;
    // `at` moves on only when the next expected text turns up. It reaches the end exactly when all
    // of them ran in this order, whatever ran between them.
    for (const std::string& t : seen)
      if (at < c.statements.size() && t == c.statements[at]) ++at;
    EXPECT_EQ(at, c.statements.size()) << c.what << ": not in this order";
    EXPECT_EQ(LastEdits(), c.marks) << c.what;
  }
}

}  // namespace

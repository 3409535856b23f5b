// Stored measurements: the save thread with a test record derived from
// SaveMeasurement, the measurement counter, loaders, navigation and deletes.
#include "store/save_measurement.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/core/thread.h"
#include "platform/fs/files.h"
#include "store/backup.h"
#include "store/columns.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/result_rows.h"
#include "store/settings.h"
#include "tests/store/full_disk_vfs.h"
#include "tests/store/store_fixture.h"

namespace {

constexpr int kTestAction = 2;

// A result record as the measurement pages build them: a row in
// RPE4WIREResults, its columns and both blobs.
class TestRecord : public SaveMeasurement {
 public:
  TestRecord(float value, std::u16string text) : value_(value), text_(std::move(text)) {
    SetType(kTestAction);
  }
  int linkTest = 0, linkInstance = 0, linkStep = 0;

  void SaveOperation() {
    if (!Save(GetCustomer())) {
      platform::Sleep(2000);
      return;
    }
    int row = InsertResultRow("RPE4WIREResults");
    ResultValue(GetMeasPassed() ? 1.0f : 2.0f).Store(row, "RPE4WIREResults");
    TextColumn(text_, "RPE4WIREResults", "Result_TEXT").Save(row);
    FloatColumn(value_, "RPE4WIREResults", "Result_ID").Save(row);
    WriteSafetyHeader(126);
    MeasurementHex hex{};
    hex[0] = 'M';
    PutHexValue(hex.data(), 1, value_);
    std::uint8_t format = 0;
    SetHexDecimals(format, text_);
    SetHexRelationFlags(format, text_);
    hex[5] = format;
    StoreMeasurementHex(hex);
    if (AutoRunMode) LinkToAutoTest(linkTest, linkInstance, linkStep);
    FlushFlashDisk();
  }

 private:
  float value_;
  std::u16string text_;
};

// A record whose save takes the records' own common path (StoreResultRow),
// with no columns of its own.
struct NoValues {};
class RowRecord : public SaveMeasurement {
 public:
  RowRecord() { SetType(kTestAction); }
  void Save() {
    if (!SaveMeasurement::Save(GetCustomer())) return;
    StoreResultRow(*this, "RPE4WIREResults", NoValues{}, ColumnList<NoValues>{});
  }
  bool WriteSafetyHeader() { return SaveMeasurement::WriteSafetyHeader(126); }
  bool WriteMeasurementHex() { return StoreMeasurementHex(MeasurementHex{'M'}); }
};

class SaveTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    clock_.emplace();
    DatabaseDamaged = false;
    StartDatabase();
    UseLanguageTexts({{410, "Memory nearly full"}, {411, "Memory full"}, {330, "Database damaged"},
                      {407, "No more 100% marks for %s"}, {kNotStoredTextId, "Not stored"}});
    SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
    RegisterRecordSave(kTestAction,
                       [](SaveMeasurement& r) { static_cast<TestRecord&>(r).SaveOperation(); });
    SaveShell shell;
    shell.showCounterWarning = [this](std::u16string_view t) { Note("warning " + Utf8(t)); };
    shell.showWarning = [this](std::u16string_view t) { Note("show " + Utf8(t)); };
    shell.showDatabaseDamaged = [this](std::u16string_view t) {
      Note("damaged " + Utf8(t));
      done_.Set();
    };
    shell.playSaveSound = [this] { Note("save sound"); };
    shell.playDisabledSound = [this] { Note("beep"); };
    shell.timeMeasured = [] { return 12; };
    shell.finishAutoTestStep = [this](int verdict) {
      Note("auto step " + std::to_string(verdict));
      done_.Set();
    };
    shell.returnToFunctionPage = [this] {
      Note("return");
      done_.Set();
    };
    shell.saveRefused = [this](std::u16string_view t) {
      Note("refused " + Utf8(t));
      done_.Set();
    };
    SetSaveShell(shell);
  }

  void TearDown() override {
    SetSaveShell({});
    StoreTest::TearDown();
  }

  static std::string Utf8(std::u16string_view t) { return platform::WideToUtf8(t); }
  static std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void Note(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(what);
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

  // A customer row with its level texts and comment, loaded as the save
  // page loads it.
  std::shared_ptr<Customer> AddCustomer(const std::u16string& name, const char* level2 = "",
                                        const char* level3 = "", const char* comment = "") {
    Customer c;
    EXPECT_EQ(c.Add(name), kNameDone);
    ExecNarrowSql("UPDATE Customer SET Level_2_Text = ?, Level_3_Text = ?, Comment_Text = ? "
                  "WHERE Customer_ID = ?",
                  {level2, level3, comment, c.GetId()});
    std::shared_ptr<Customer> loaded = LoadLastSavedCustomer();
    return loaded;
  }

  void StartSave(std::shared_ptr<Customer> customer, int passed = 1,
                 std::u16string text = u"0.12 \u03A9", TestRecord** out = nullptr) {
    auto rec = std::make_unique<TestRecord>(0.12f, std::move(text));
    rec->HoldCustomer(std::move(customer));
    rec->SetOutcome(passed);
    if (out) *out = rec.get();
    auto job = std::make_unique<SaveJob>();
    job->record = std::move(rec);
    job->action = kTestAction;
    ASSERT_TRUE(StartSaveThread(std::move(job)));
  }

  void WaitForSaveEnd() {
    ASSERT_TRUE(done_.Wait(60000)) << "the save thread never reached its end";
  }

  void SaveAndWait(std::shared_ptr<Customer> customer, int passed = 1) {
    StartSave(std::move(customer), passed);
    WaitForSaveEnd();
  }

  void SetCounter(int next) { SaveStoredCountSetting(next); }
  int Counter() { return GetIntSetting(81)->GetValue(); }

  std::optional<platform::VirtualClock> clock_;
  platform::Event done_{false};
  std::mutex mutex_;
  std::vector<std::string> events_;  // guarded by mutex_
};

TEST_F(SaveTest, SaveStoresTheRowResultRowColumnsAndBothBlobs) {
  ASSERT_TRUE(platform::SetLocalTime({2024, 3, 0, 7, 9, 5, 10, 0}));
  ExecNarrowSql("INSERT INTO Department (Department_ID, Department_name) VALUES (9, 'Lathe')");
  auto acme = AddCustomer(u"ACME", "Hall", "Lathe", "Pump room");
  std::uint64_t flushes = FlushFlashDiskCount();
  SaveAndWait(acme);

  EXPECT_EQ(Events(), (std::vector<std::string>{"save sound", "return"}));
  EXPECT_EQ(One("SELECT Measurement_Counter, Measurement_Type, Operator_name, DateTime, "
                "Customer_ID, last_save, last_recall, Comment, Marker_2_Text, Marker_3_Text, "
                "TIME_MEASURED, FOLDER_NAME, MEAS_PASSED, VISTORN_CODE, MARKER_2_ID, "
                "length(SAFETY_HEADER), length(MEASUREMENT_HEX) FROM Measurement"),
            "1|2|Ann|2024.03.07 09:05:10 |1|1|1|Pump room|Hall|Lathe|12|ACME_0703240905_48217|1|"
            "126|1|300|100");
  EXPECT_EQ(One("SELECT r.Result_TEXT, r.Result_ID FROM RPE4WIREResults r JOIN Measurement m ON "
                "r.Measurement_ID = m.Measurement_ID"),
            "0.12 _|0.12");
  EXPECT_EQ(One("SELECT hex(substr(SAFETY_HEADER, 1, 6)), hex(substr(SAFETY_HEADER, 157, 9)), "
                "hex(substr(SAFETY_HEADER, 182, 1)), hex(substr(SAFETY_HEADER, 207, 1)), "
                "hex(substr(SAFETY_HEADER, 233, 6)) FROM Measurement"),
            "337E00010100|010041004300" "4D0045|01|09|0041006E006E");
  // Value field: tag, 0.12f little-endian, two decimals.
  EXPECT_EQ(One("SELECT hex(substr(MEASUREMENT_HEX, 1, 6)) FROM Measurement"), "4D8FC2F53D02");
  EXPECT_EQ(One("SELECT last_recall FROM Customer WHERE Customer_ID = 1"), "1");
  EXPECT_EQ(Counter(), 2);
  EXPECT_GT(FlushFlashDiskCount(), flushes);
  EXPECT_TRUE(platform::FileExists(u"\\FlashDisk\\Melkaris\\BackupDB\\Last\\melkaris.db"));
}

TEST_F(SaveTest, BarcodeCustomerNameIsStoredAsEightBitInTheHeader) {
  BarcodeEntry = true;
  auto scanned = AddCustomer(u"4006381333931");
  BarcodeEntry = false;
  SaveAndWait(scanned);
  EXPECT_EQ(One("SELECT hex(substr(SAFETY_HEADER, 1, 1)), substr(CAST(substr(SAFETY_HEADER, 158, "
                "13) AS TEXT), 1, 13) FROM Measurement"),
            "34|4006381333931");
}

TEST_F(SaveTest, CounterWarningsAndRefusal) {
  struct Case { int next; const char* warning; bool stored; int after; };
  const Case cases[] = {
      {949, nullptr, true, 950},
      {950, "warning Memory nearly full", true, 951},
      {998, "warning Memory nearly full", true, 999},
      {999, "warning Memory full", false, 1000},
  };
  auto acme = AddCustomer(u"ACME");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    { std::lock_guard<std::mutex> lock(mutex_); events_.clear(); }
    SetCounter(c.next);
    SaveAndWait(acme);
    std::vector<std::string> expected;
    if (c.warning) expected.push_back(c.warning);
    expected.push_back("save sound");
    expected.push_back("return");
    EXPECT_EQ(Events(), expected);
    EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement WHERE Measurement_Counter = " +
                  std::to_string(c.next)),
              c.stored ? "1" : "0");
    EXPECT_EQ(Counter(), c.after);
    // A refused save still advances the customer's counter too.
    EXPECT_EQ(One("SELECT last_counter FROM Customer WHERE Customer_ID = 1"), std::to_string(c.after));
  }
}

TEST_F(SaveTest, BuiltInCustomerTakesNoNumberAndReplacesNothing) {
  auto acme = AddCustomer(u"ACME");
  SetCounter(7);
  std::shared_ptr<Customer> builtIn = LoadAutoCustomer();
  SaveAndWait(builtIn);
  SaveAndWait(builtIn);
  EXPECT_EQ(Rows("SELECT Measurement_Counter FROM Measurement WHERE Customer_ID = -1"),
            (std::vector<std::string>{"-1", "-1"}));
  EXPECT_EQ(Counter(), 7);
  EXPECT_EQ(One("SELECT last_counter FROM Customer WHERE Customer_ID = -1"), "0");
}

// The counter used to land on numbers a customer already held (after a
// delete lowered it, or after counting an empty customer reset it to 1), and
// the save then deleted the stored measurement with only three beeps.
TEST_F(SaveTest, AutomaticNumberingNeverReplacesAStoredMeasurement) {
  auto acme = AddCustomer(u"ACME");
  SaveAndWait(acme);
  SaveAndWait(acme);
  SaveAndWait(acme);  // ACME holds 1, 2, 3
  auto empty = AddCustomer(u"Empty");
  empty->CountMeasurements();  // resets SettingID 81 to 1
  ASSERT_EQ(Counter(), 1);
  { std::lock_guard<std::mutex> lock(mutex_); events_.clear(); }
  SaveAndWait(acme);
  EXPECT_EQ(Rows("SELECT Measurement_Counter FROM Measurement ORDER BY Measurement_ID"),
            (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(Counter(), 5);
  EXPECT_EQ(Events(), (std::vector<std::string>{"save sound", "return"}));  // no beeps

  // A hole is filled before the numbers above it.
  ExecNarrowSql("DELETE FROM Measurement WHERE Measurement_Counter = 2");
  SetCounter(1);
  SaveAndWait(acme);
  EXPECT_EQ(One("SELECT Measurement_Counter FROM Measurement ORDER BY Measurement_ID DESC LIMIT 1"), "2");
  EXPECT_EQ(Counter(), 3);
  // Another customer may hold the same number.
  SaveAndWait(empty);
  EXPECT_EQ(One("SELECT Measurement_Counter FROM Measurement WHERE Customer_ID = 2"), "3");
}

TEST_F(SaveTest, ReplacementWithThreeBeepsOnlyWhenTheCustomerHoldsEveryNumber) {
  auto acme = AddCustomer(u"ACME");
  store::Transaction transaction;
  for (int n = 1; n <= 998; ++n)
    ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, "
                  "last_save, AUTO_TEST_ID_INSTANCE) VALUES (?, 2, 1, ?, -1)",
                  {n, n == 10 ? 1 : 0});
  transaction.Commit();
  SetCounter(10);
  SaveAndWait(acme);
  EXPECT_EQ(Events(), (std::vector<std::string>{"beep", "beep", "beep", "save sound", "return"}));
  EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement WHERE Measurement_Counter = 10"), "1");
  EXPECT_EQ(One("SELECT Measurement_Counter FROM Measurement WHERE last_save = 1"), "10");
  EXPECT_EQ(One("SELECT MAX(Measurement_ID) FROM Measurement WHERE Measurement_Counter = 10"),
            One("SELECT MAX(Measurement_ID) FROM Measurement"));
  EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), "998");
}

// The counter's way round numbers a customer holds: the next free number at
// or above SettingID 81 up to 998, else the smallest free one below it, else
// (every number held) SettingID 81 itself, which replaces the stored one.
// SettingID 81 never goes backwards, whatever number is taken.
TEST_F(SaveTest, CounterSkipsHeldNumbersAndFallsBackBelowWithoutLoweringTheSetting) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> held;  // inclusive ranges of held numbers
    int setting;                            // SettingID 81 before
    int taken;                              // the number handed out
    int settingAfter;
  } const cases[] = {
      {"nothing held", {}, 7, 7, 8},
      {"held from the setting on, free above", {{1, 3}}, 1, 4, 5},
      {"all from the setting up to 998, a gap below", {{5, 998}}, 5, 1, 6},
      {"a gap below and a gap at 998", {{2, 997}}, 600, 998, 999},
      {"all but 998", {{1, 997}}, 10, 998, 999},
      {"every number", {{1, 998}}, 10, 10, 11},
      {"past the last number", {{1, 2}}, 999, 999, 1000},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto customer = AddCustomer(u"C" + std::u16string(1, static_cast<char16_t>(u'a' + n++)));
    {
      store::Transaction transaction;
      for (auto [from, to] : c.held)
        for (int k = from; k <= to; ++k)
          ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID) "
                        "VALUES (?, 2, ?)",
                        {k, customer->GetId()});
      transaction.Commit();
    }
    SetCounter(c.setting);
    EXPECT_EQ(GetAndUpdateMeasCounter(*customer), c.taken);
    EXPECT_EQ(Counter(), c.settingAfter) << "SettingID 81 after taking " << c.taken;
    EXPECT_GT(Counter(), c.setting) << "SettingID 81 went backwards";
    EXPECT_EQ(One("SELECT last_counter FROM Customer WHERE Customer_ID = " +
                  std::to_string(customer->GetId())),
              std::to_string(c.taken + 1));
  }
}

TEST_F(SaveTest, OverlappingSavesTakeNumbersOneAfterTheOther) {
  auto acme = AddCustomer(u"ACME");
  auto other = AddCustomer(u"Other");
  constexpr int kSaves = 6;
  std::atomic<int> ended{0};
  SaveShell shell;
  shell.returnToFunctionPage = [&] {
    if (++ended == kSaves) done_.Set();
  };
  SetSaveShell(shell);
  for (int i = 0; i < kSaves; ++i) StartSave(i % 2 ? acme : other);
  WaitForSaveEnd();
  EXPECT_EQ(Rows("SELECT Measurement_Counter FROM Measurement ORDER BY Measurement_Counter"),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(Counter(), 7);
  // One last_save per customer, on its newest row.
  EXPECT_EQ(Rows("SELECT Customer_ID, MAX(Measurement_ID) = (SELECT Measurement_ID FROM "
                 "Measurement m WHERE m.Customer_ID = Measurement.Customer_ID AND last_save = 1) "
                 "FROM Measurement GROUP BY Customer_ID"),
            (std::vector<std::string>{"1|1", "2|1"}));
}

// An index whose stored definition no longer matches its rows: SQLite's
// integrity check reports it, the rest of the file works on.
void DamageDatabase() {
  ExecNarrowSql("CREATE TABLE Damage(a INTEGER, b INTEGER); CREATE INDEX DamageA ON Damage(a);"
                "INSERT INTO Damage VALUES(1, 2); PRAGMA writable_schema = ON;"
                "UPDATE sqlite_master SET sql = 'CREATE INDEX DamageA ON Damage(b)' WHERE name = "
                "'DamageA'; PRAGMA writable_schema = OFF;");
  CloseResultsDatabase();
  ASSERT_TRUE(OpenResultsDatabase());
}

TEST_F(SaveTest, DamagedDatabaseStopsTheSaveWithText330OnlyWhenABackupExists) {
  for (bool withBackup : {true, false}) {
    SCOPED_TRACE(withBackup ? "backup in Last" : "no backup");
    TearDown();
    SetUp();
    const std::string last = root_ + "/FlashDisk/Melkaris/BackupDB/Last/melkaris.db";
    auto acme = AddCustomer(u"ACME");
    if (withBackup) {
      SaveAndWait(acme);  // a good save leaves its copy in Last
      ASSERT_TRUE(std::filesystem::exists(last));
    }
    std::string lastBefore = withBackup ? ReadHostFile(last) : "";
    DamageDatabase();
    { std::lock_guard<std::mutex> lock(mutex_); events_.clear(); }
    done_.Reset();
    SaveAndWait(acme);

    EXPECT_TRUE(DatabaseDamaged);
    if (withBackup) {
      // The message stays up and the page does not change.
      EXPECT_EQ(Events(), (std::vector<std::string>{"damaged Database damaged", "save sound"}));
      EXPECT_EQ(ReadHostFile(last), lastBefore) << "the damaged database was backed up";
    } else {
      EXPECT_EQ(Events(), (std::vector<std::string>{"save sound", "return"}));
      EXPECT_FALSE(std::filesystem::exists(last));
    }
    EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), withBackup ? "2" : "1");
    DatabaseDamaged = false;
  }
}

TEST_F(SaveTest, NoFreeMarkerNumberRefusesTheSaveWithText407) {
  auto acme = AddCustomer(u"ACME", "New hall");
  ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Customer_ID, Marker_2_Text, "
                "MARKER_2_ID) VALUES (50, 1, 'Old', 250)");
  SetLevelCaption(1, u"CUSTOMER");
  SaveAndWait(acme);
  EXPECT_EQ(Events(), (std::vector<std::string>{"show No more 100% marks for CUSTOMER",
                                                "save sound", "return"}));
  EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), "1");
}

// The results database on a disk that fills up at a chosen moment.
class FullDiskSaveTest : public SaveTest {
 protected:
  void SetUp() override {
    disk_.emplace();
    SaveTest::SetUp();
  }
  void TearDown() override {
    SaveTest::TearDown();
    disk_.reset();
  }
  // Every SQL error so far was the disk refusing a write; they are taken as
  // announced.
  void AcceptFullDiskErrors() {
    const auto errors = sqlErrors_.Errors();
    for (const SqlError& e : errors) {
      EXPECT_NE(e.message.find("disk is full"), std::string::npos) << e.message << " in: " << e.sql;
    }
    sqlErrors_.Expect("", static_cast<int>(errors.size()));
    sqlErrors_.Verify();
  }
  std::optional<testing_support::FullDiskVfs> disk_;
};

// A save the database refused on a full disk played the save sound, returned
// to the function page and used up a measurement number no row ever got.
TEST_F(FullDiskSaveTest, RefusedSaveIsReportedStoresNothingAndTakesNoNumber) {
  auto acme = AddCustomer(u"ACME");
  SaveAndWait(acme);  // number 1, stored
  const std::string before = One("SELECT group_concat(Measurement_ID || ':' || last_save) FROM Measurement");
  // The disk fills after each count of lengthening writes a save could make:
  // wherever the refusal lands, the save is all or nothing and says which.
  int stored = 0, refused = 0;
  for (int room = 0; room <= 40 && !HasFailure(); ++room) {
    SCOPED_TRACE(room);
    { std::lock_guard<std::mutex> lock(mutex_); events_.clear(); }
    const int next = Counter();
    const int rows = std::stoi(One("SELECT COUNT(*) FROM Measurement"));
    disk_->FillAfter(room);
    SaveAndWait(acme);
    disk_->MakeRoom();
    if (Events() == std::vector<std::string>{"refused Not stored"}) {
      ++refused;
      EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement"), std::to_string(rows)) << "a refused save left a row";
      EXPECT_EQ(One("SELECT COUNT(*) FROM RPE4WIREResults"), std::to_string(rows)) << "a refused save left a result row";
      EXPECT_EQ(Counter(), next) << "a refused save took a number";
      EXPECT_EQ(One("SELECT last_counter FROM Customer WHERE Customer_ID = 1"), std::to_string(next));
      if (rows == 1) {
        EXPECT_EQ(One("SELECT group_concat(Measurement_ID || ':' || last_save) FROM Measurement"), before)
            << "a refused save moved the last-save mark";
      }
    } else {
      ++stored;
      EXPECT_EQ(Events(), (std::vector<std::string>{"save sound", "return"}));
      EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement WHERE Measurement_Counter = " + std::to_string(next) +
                    " AND length(SAFETY_HEADER) = 300 AND length(MEASUREMENT_HEX) = 100"),
                "1")
          << "a save reported stored is not whole";
      EXPECT_EQ(Counter(), next + 1);
    }
    EXPECT_EQ(One("PRAGMA integrity_check"), "ok");
    AcceptFullDiskErrors();
  }
  EXPECT_GT(refused, 0) << "no moment of the sweep made the disk refuse the save";
  EXPECT_GT(stored, 0) << "the sweep never left room for a whole save";

  // With room again the next save takes the number the refused ones did not.
  { std::lock_guard<std::mutex> lock(mutex_); events_.clear(); }
  const int next = Counter();
  SaveAndWait(acme);
  EXPECT_EQ(Events(), (std::vector<std::string>{"save sound", "return"}));
  EXPECT_EQ(One("SELECT Measurement_Counter FROM Measurement WHERE last_save = 1"), std::to_string(next));
  EXPECT_EQ(One("SELECT group_concat(Measurement_Counter) FROM (SELECT Measurement_Counter FROM Measurement "
                "ORDER BY 1)"),
            One("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(next) +
                ") SELECT group_concat(i) FROM n"))
      << "a number was skipped";
}

// A record's save made outside the save thread (the auto-test run's own row,
// a direct call) was rolled back when the record went: only the save thread
// ended the save's transaction.
TEST_F(FullDiskSaveTest, SaveOutsideTheSaveThreadEndsItselfAndSaysWhetherItStored) {
  auto acme = AddCustomer(u"ACME");
  using Outcome = SaveMeasurement::SaveOutcome;
  struct Case {
    int room;  // lengthening writes the disk takes; -1: room enough
    Outcome outcome;
    const char* rows;
  };
  for (const Case c : {Case{-1, Outcome::kStored, "1"}, Case{0, Outcome::kFailed, "1"}}) {
    SCOPED_TRACE(c.room);
    {
      RowRecord record;
      record.HoldCustomer(acme);
      disk_->FillAfter(c.room);
      record.Save();
      disk_->MakeRoom();
      EXPECT_FALSE(store::TransactionOpenOnThisThread()) << "the record's save left its transaction open";
      EXPECT_EQ(record.EndSave(), c.outcome);
      EXPECT_EQ(record.GetId() != 0, c.outcome == Outcome::kStored);
    }
    EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement WHERE length(SAFETY_HEADER) = 300 AND "
                  "length(MEASUREMENT_HEX) = 100"),
              c.rows);
    EXPECT_EQ(One("SELECT COUNT(*) FROM RPE4WIREResults"), c.rows);
    EXPECT_EQ(Counter(), 2);
  }
  AcceptFullDiskErrors();
}

TEST_F(SaveTest, AutoTestStepKeepsTheEarlierStepsComment) {
  auto acme = AddCustomer(u"ACME", "", "", "Customer note");
  ExecNarrowSql("INSERT INTO Measurement (Measurement_ID, Measurement_Counter, Measurement_Type, "
                "Customer_ID, Comment, AUTO_TEST_ID, AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID) VALUES "
                "(100, 1, 2, 1, 'Step note', 4, 5, 6), (101, 1, 49, 1, '', 4, 5, -1)");
  ExecNarrowSql("INSERT INTO RPE4WIREResults (Measurement_ID) VALUES (100)");
  SetCounter(2);
  AutoRunMode = true;
  TestRecord* rec = nullptr;
  StartSave(acme, 0, u">9.99 \u03A9", &rec);
  rec->linkTest = 4;
  rec->linkInstance = 5;
  rec->linkStep = 6;
  WaitForSaveEnd();
  AutoRunMode = false;

  EXPECT_EQ(Events(), (std::vector<std::string>{"auto step 0"}));
  EXPECT_EQ(Rows("SELECT Measurement_ID, Comment, AUTO_TEST_ID, AUTO_TEST_ID_INSTANCE, "
                 "AUTO_STEP_ID, last_recall FROM Measurement ORDER BY Measurement_ID"),
            (std::vector<std::string>{"101||4|5|-1|1", "102|Step note|4|5|6|1"}));
  EXPECT_EQ(One("SELECT COUNT(*) FROM RPE4WIREResults WHERE Measurement_ID = 100"), "0");
  // Header comment field, big-endian, blank-padded.
  EXPECT_EQ(One("SELECT hex(substr(SAFETY_HEADER, 92, 20)), hex(substr(SAFETY_HEADER, 150, 2)) "
                "FROM Measurement WHERE Measurement_ID = 102"),
            "00530074006500700020006E006F007400650020|0020");
}

class StoredTest : public SaveTest {
 protected:
  // Customer 1 holds 1, 2, 3, an auto-test instance row numbered 4 with two
  // step rows, customer 2 holds 1 to 5.
  void SetUp() override {
    SaveTest::SetUp();
    acme_ = AddCustomer(u"ACME");
    other_ = AddCustomer(u"Other");
    ExecNarrowSql(
        "INSERT INTO Measurement (Measurement_ID, Measurement_Counter, Measurement_Type, "
        "Customer_ID, DateTime, Comment, AUTO_TEST_ID_INSTANCE, last_save, last_recall) VALUES "
        "(1, 1, 3, 1, '2024.03.07 09:05:02 ', 'c1', -1, 0, 0),"
        "(2, 2, 3, 1, '', 'c2', -1, 0, 0),"
        "(3, 3, 3, 1, '', 'c3', -1, 0, 0),"
        "(4, 4, 49, 1, '', '', 9, 0, 0),"
        "(5, 4, 2, 1, '', 'step a', 9, 0, 1),"
        "(6, 5, 2, 1, '', 'step b', 9, 1, 0),"
        "(11, 1, 3, 2, '', '', -1, 0, 0), (12, 2, 3, 2, '', '', -1, 0, 0),"
        "(13, 3, 3, 2, '', '', -1, 0, 0), (14, 4, 3, 2, '', '', -1, 0, 0),"
        "(15, 5, 3, 2, '', '', -1, 1, 0)");
  }
  std::shared_ptr<Customer> acme_, other_;
};

TEST_F(StoredTest, NavigationWrapsAndSkipsAutoTestSteps) {
  SaveMeasurement m;
  ASSERT_NE(m.LoadLast(acme_.get()), nullptr);
  EXPECT_EQ(m.GetId(), 4);  // the instance row, not its steps numbered 4 and 5
  std::vector<int> forward;
  for (int i = 0; i < 5; ++i) {
    m.LoadNext(acme_.get());
    forward.push_back(m.GetId());
  }
  EXPECT_EQ(forward, (std::vector<int>{1, 2, 3, 4, 1}));
  m.LoadPrevious(acme_.get());
  EXPECT_EQ(m.GetId(), 4);  // from the lowest back to the highest
  m.LoadPrevious(acme_.get());
  EXPECT_EQ(m.GetId(), 3);
  EXPECT_EQ(m.GetComment(), u"c3");
  EXPECT_TRUE(m.HasNext(acme_.get()));
  EXPECT_TRUE(m.HasPrevious(acme_.get()));
  ASSERT_NE(m.LoadFirst(acme_.get()), nullptr);
  EXPECT_FALSE(m.HasPrevious(acme_.get()));
  EXPECT_EQ(m.GetDateTime().year, 2024);

  SaveMeasurement none;
  auto nobody = std::make_shared<Customer>();
  EXPECT_EQ(none.LoadLast(nobody.get()), nullptr);
}

TEST_F(StoredTest, LastRecalledByFilterWithFallbackToLastSaved) {
  struct Case { int filter; int instance; int expectedId; };
  const Case cases[] = {
      {0, -1, 6},  // no navigable row is marked: the last saved one
      {1, -1, 6},
      {2, 9, 5},   // the marked step of instance 9
      {2, 8, 6},   // no step of instance 8: the last saved one
      {3, 9, 6},   // an unknown filter selects nothing
  };
  for (const Case& c : cases) {
    auto rec = LoadLastRecalledMeasurement(acme_.get(), c.instance, c.filter);
    ASSERT_NE(rec, nullptr) << c.filter;
    EXPECT_EQ(rec->GetId(), c.expectedId) << c.filter << "/" << c.instance;
    EXPECT_EQ(rec->GetCustomer(), acme_.get());
  }
  MarkRecalledByCounter(*acme_, 2, -1, 0);
  MarkRecalledByCounter(*acme_, 5, 9, 2);
  EXPECT_EQ(Rows("SELECT Measurement_ID FROM Measurement WHERE last_recall = 1 AND Customer_ID = 1 "
                 "ORDER BY 1"),
            (std::vector<std::string>{"2", "6"}));

  auto byId = LoadMeasurementById(5);
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(byId->GetCustomer()->GetId(), -1);
  EXPECT_EQ(byId->GetAutoTestInstanceId(), 9);
  EXPECT_EQ(LoadMeasurementById(999), nullptr);
}

TEST_F(StoredTest, AMarkHandedOverWaitsForTheTurnAndOutlivesAnotherThreadsRollback) {
  // A mark written while another thread's transaction was open joined it and
  // went with its rollback; each of its writes was a commit of its own.
  std::atomic<bool> held{false}, release{false};
  std::thread save([&] {
    store::Transaction open;
    ExecNarrowSql("UPDATE Measurement SET Comment = 'rolled back' WHERE Measurement_ID = 1");
    held = true;
    testing_support::WaitFor([&] { return release.load(); }, 20000);
  });
  ASSERT_TRUE(testing_support::WaitFor([&] { return held.load(); })) << "the other thread never took the turn";
  const std::uint32_t writesBefore = FileChangeCounter();
  MarkRecalledByCounterLater(*acme_, 2, -1, 0);
  MarkRecalledByCounterLater(*acme_, 3, -1, 1);  // the same rows: replaces the mark of 2
  MarkRecalledByCounterLater(*acme_, 4, 9, 2);   // the instance's steps: stored after it
  MarkRecalledByCounterLater(*acme_, 1, -1, 7);  // an unknown filter: nothing
  EXPECT_EQ(Rows("SELECT Measurement_ID FROM Measurement WHERE last_recall = 1 ORDER BY 1"),
            (std::vector<std::string>{"5"}))
      << "a mark was written inside the other thread's open transaction";
  release = true;
  save.join();
  FinishRecallMarks();
  EXPECT_EQ(Rows("SELECT Measurement_ID FROM Measurement WHERE last_recall = 1 ORDER BY 1"),
            (std::vector<std::string>{"3", "5"}));
  EXPECT_EQ(Rows("SELECT Comment FROM Measurement WHERE Measurement_ID = 1"), (std::vector<std::string>{"c1"}))
      << "the other thread's transaction was not rolled back";
  EXPECT_EQ(FileChangeCounter(), writesBefore + 1) << "the marks were not committed as one";
}

TEST_F(StoredTest, AThreadHoldingTheTurnStoresTheWaitingMarksItself) {
  // The writer waits for the turn: a thread that holds it and waits for the
  // marks (closing the connection, leaving the recall list) stores them in
  // its own transaction, or neither would ever go on.
  std::atomic<bool> held{false}, handed{false}, finished{false};
  std::thread holder([&] {
    store::Transaction open;
    held = true;
    if (!testing_support::WaitFor([&] { return handed.load(); })) return;
    FinishRecallMarks();
    open.Commit();
    finished = true;
  });
  ASSERT_TRUE(testing_support::WaitFor([&] { return held.load(); })) << "the other thread never took the turn";
  MarkRecalledByCounterLater(*other_, 2, -1, 0);
  handed = true;
  if (!testing_support::WaitFor([&] { return finished.load(); }, 10000)) {
    // The two threads wait for each other for good: nothing ends the test.
    std::fprintf(stderr, "the thread holding the turn never finished waiting for the marks\n");
    std::abort();
  }
  holder.join();
  FinishRecallMarks();
  EXPECT_EQ(SelectInt("SELECT Measurement_ID FROM Measurement WHERE last_recall = 1 AND Customer_ID = 2"), 12);
}

TEST_F(StoredTest, CustomerRecallStartsAtTheMarkedRowAndWalksWithWrapAround) {
  MarkRecalledByCounter(*acme_, 2, -1, 0);
  std::shared_ptr<SaveMeasurement> first = acme_->RecallLast();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, acme_->GetRecalledMeasurement());
  EXPECT_EQ(first->GetId(), 2);
  EXPECT_EQ(acme_->GetRecallInstanceId(), -1);
  EXPECT_EQ(acme_->GetRecallFilter(), 0);

  // Each step: recall record id, and whether a higher number follows.
  struct Step { bool next; int id; bool hasNext; };
  const Step steps[] = {
      {true, 3, true},
      {true, 4, false},  // the instance row is the highest; its steps are skipped
      {true, 1, true},   // wraps to the lowest
      {false, 4, false}, // and back
      {false, 3, true},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(s.next ? acme_->RecallNext() : acme_->RecallPrevious());
    EXPECT_EQ(acme_->GetRecalledMeasurement()->GetId(), s.id);
    EXPECT_EQ(acme_->HasNextMeasurement(), s.hasNext) << s.id;
  }

  std::shared_ptr<SaveMeasurement> step = acme_->RecallLastFiltered(9, kRecallFilterSteps);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->GetId(), 5);
  EXPECT_EQ(acme_->GetRecallInstanceId(), 9);
  EXPECT_EQ(acme_->GetRecallFilter(), kRecallFilterSteps);
}

TEST_F(StoredTest, CustomerWithoutMeasurementsRecallsNothing) {
  auto empty = AddCustomer(u"Empty");
  EXPECT_EQ(empty->RecallLast(), nullptr);
  EXPECT_EQ(empty->GetRecalledMeasurement(), nullptr);
  EXPECT_FALSE(empty->RecallNext());
  EXPECT_FALSE(empty->RecallPrevious());
  EXPECT_FALSE(empty->HasNextMeasurement());
}

TEST_F(StoredTest, DeleteMovesTheMarkAndLowersTheCounterOnlyForTheLastNumber) {
  SetCounter(6);
  struct Case { int id; int customer; int markOn; int counterAfter; };
  const Case cases[] = {
      {15, 2, 14, 5},  // carried last_save: the next lower id gets it; 5 was the last number
      {11, 2, 14, 5},  // not the last number handed out: the counter stays
      {14, 2, 13, 4},
  };
  for (const Case& c : cases) {
    SaveMeasurement m;
    m.SetCustomer(c.customer == 1 ? acme_.get() : other_.get());
    ASSERT_NE(m.LoadById(c.id), nullptr);
    EXPECT_TRUE(m.Delete());
    EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement WHERE Measurement_ID = " + std::to_string(c.id)), "0");
    EXPECT_EQ(One("SELECT Measurement_ID FROM Measurement WHERE last_save = 1 AND Customer_ID = 2"),
              std::to_string(c.markOn));
    EXPECT_EQ(Counter(), c.counterAfter) << c.id;
  }
  // Deleting the customer's lowest id that carries the mark moves it to the
  // smallest remaining one; the only one leaves no mark.
  ExecNarrowSql("UPDATE Measurement SET last_save = 0; UPDATE Measurement SET last_save = 1 WHERE Measurement_ID = 12");
  SaveMeasurement m;
  m.SetCustomer(other_.get());
  m.LoadById(12);
  m.Delete();
  EXPECT_EQ(One("SELECT Measurement_ID FROM Measurement WHERE last_save = 1 AND Customer_ID = 2"), "13");
  m.LoadById(13);
  m.Delete();
  EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement WHERE last_save = 1 AND Customer_ID = 2"), "0");
}

TEST(SaveMeasurementText, DateTimeCommentsAndTrimming) {
  platform::SystemTime t = ParseMeasurementDateTime(u"2024.03.07 09:05:02 ");
  EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second, t.dayOfWeek,
                              t.milliseconds}),
            std::vector<int>({2024, 3, 7, 9, 5, 2, 0, 0}));
  t = ParseMeasurementDateTime(u"garbage");
  EXPECT_EQ(t.year, 0);
  SaveMeasurement m(1, 2, 3, u"op", u"", nullptr, std::u16string(60, u'c'), u"", u"");
  EXPECT_EQ(m.GetComment().size(), 35u);

  struct Case { std::u16string in, out; };
  const Case cases[] = {{u"  ACME  ", u"ACME"}, {u" A B ", u"A B"}, {u"   ", u""}, {u"", u""}};
  for (Case c : cases) {
    TrimSpaces(c.in);
    EXPECT_EQ(c.in, c.out);
  }
  EXPECT_EQ(FormatTextArgument(u"100% of %s used %d", u"CUSTOMER"), u"100% of CUSTOMER used %d");
}

TEST_F(StoredTest, MarkerNumbersPerCustomer) {
  ExecNarrowSql("UPDATE Measurement SET Marker_2_Text = 'Hall', MARKER_2_ID = 1 WHERE Measurement_ID = 1;"
                "UPDATE Measurement SET Marker_2_Text = 'Roof', MARKER_2_ID = 2 WHERE Measurement_ID = 2");
  EXPECT_EQ(GetMarker2Id(u"Roof", 1), 2);
  EXPECT_EQ(GetMarker2Id(u"Cellar", 1), 3);
  EXPECT_EQ(GetMarker2Id(u"", 1), 0);
  EXPECT_EQ(GetMarker2Id(u"Cellar", 77), 1);  // no measurements
  ExecNarrowSql("UPDATE Measurement SET MARKER_2_ID = 250 WHERE Measurement_ID = 2");
  EXPECT_EQ(GetMarker2Id(u"Cellar", 1), -1);
  EXPECT_EQ(GetMarker2Id(u"Hall", 1), 1);
}

}  // namespace

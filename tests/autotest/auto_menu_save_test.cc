// Filing a run of an auto test under a customer, on a real database: the
// page's refusals, the numbering, names and flags of the filed rows, the
// copy that becomes the working run, the rewritten headers, and the copy
// rolled back when its row does not get its ID. Runs are stored as the run
// stores them: the instance through its record, its step measurements as
// rows with their result rows.
#include <atomic>
#include <map>

#include "measure/autotest/autotest_results.h"
#include "platform/core/clock.h"
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "store/auto_test_save.h"
#include "store/auto_tests.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "store/settings.h"
#include "tests/autotest/auto_menu_fixture.h"
#include "tests/support/device_logs.h"
#include "tests/support/store_support.h"

namespace autotest_test {
namespace {

using Bytes = std::map<int, std::vector<std::uint8_t>>;
using Strings = std::vector<std::string>;
using testing_support::Rows;

constexpr int kTestId = 3;
// 14 December 2026, 09:30:00.
const platform::SystemTime kSaveTime{2026, 12, 1, 14, 9, 30, 0, 0};

std::string One(const std::string& sql) {
  Strings rows = Rows(sql);
  return rows.empty() ? "<none>" : rows.back();
}

// The text blank-padded to `chars` characters, UTF-16 high byte first.
std::vector<std::uint8_t> Wide(std::u16string text, std::size_t chars) {
  text.resize(chars, u' ');
  std::vector<std::uint8_t> out;
  for (char16_t c : text) {
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
  }
  return out;
}

// `size` bytes: `fill` everywhere except the runs given from their offsets.
std::vector<std::uint8_t> Expected(std::size_t size, std::uint8_t fill, const Bytes& runs) {
  std::vector<std::uint8_t> want(size, fill);
  for (const auto& [at, run] : runs) {
    for (std::size_t i = 0; i < run.size(); ++i) want[at + i] = run[i];
  }
  return want;
}

void ExpectBytes(const std::string& blob, const std::vector<std::uint8_t>& want, const std::string& what) {
  ASSERT_EQ(blob.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(static_cast<std::uint8_t>(blob[i]), want[i]) << what << ": byte " << i;
}

std::string BlobOf(const char* column, int measurementId) {
  Statement st(ResultsDatabase(), std::string("SELECT ") + column + " FROM Measurement WHERE Measurement_ID = ?");
  st.Bind({measurementId});
  return st.Step() ? st.ColumnBlob(0) : std::string();
}

class AutoSaveTest : public AutoMenuTest {
 protected:
  void SetUp() override {
    AutoMenuTest::SetUp();
    if (HasFatalFailure()) return;
    SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
    AddTest(kTestId, "LINE", 2);
    AutoRunMode = true;
    RememberedFunction = AUTOMenu::kPageId;
  }
  void TearDown() override {
    SetSaveShell({});
    AutoMenuTest::TearDown();
  }

  // A customer row with this ID, made the last saved one; the record as the
  // save page loads it.
  static std::shared_ptr<Customer> AddCustomer(int id, const std::string& name, int bar = 0,
                                               const std::string& comment = "note") {
    ExecNarrowSql("UPDATE Customer SET last_save = 0");
    ExecNarrowSql("INSERT INTO Customer VALUES (?, ?, 1, 0, '', '', ?, 1, ?, 1)", {id, name, comment, bar});
    return LoadLastSavedCustomer();
  }

  // A new run of the test, stored as the menu's run stores it, made the
  // running instance with its step list shown.
  std::shared_ptr<AUTOTESTResults> StartRun(int allSteps = 2, int currStep = 0, int passCount = 0) {
    auto run = std::make_shared<AUTOTESTResults>(u"", u"LINE", std::shared_ptr<Customer>(LoadAutoCustomer()),
                                                 kTestId, allSteps, currStep, passCount, 0);
    run->Save();
    EXPECT_GE(run->GetId(), 1);
    menu_->SetCurrentTest(LoadAutoTestById(kTestId));
    menu_->SetRunningInstance(run);
    menu_->LoadSteps();
    return run;
  }

  // A step measurement of the run with its result row; every step gets its
  // own DateTime, as measurements taken one after another do.
  int AddStep(int instanceId, int type, int passed, const std::string& level3 = "",
              const std::string& comment = "") {
    const std::string header(kSafetyHeaderSize, '\x11');
    const int n = ++steps_;
    const int id = ExecNarrowSql(
        "INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Operator_name, DateTime, Customer_ID, "
        "last_save, last_recall, Comment, Marker_2_Text, Marker_3_Text, SAFETY_HEADER, AUTO_TEST_ID, "
        "AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID, MEAS_PASSED, VISTORN_CODE) "
        "VALUES (-1, ?, 'Ann', ?, -1, 0, 0, ?, '', ?, ?, ?, ?, ?, ?, 126)",
        {type, "2026.11.30 10:00:0" + std::to_string(n) + " ", comment, level3,
         SqlArg::Blob(header.data(), header.size()), kTestId, instanceId, n, passed});
    if (const char* table = store::ResultTableOfType(type))
      ExecNarrowSql(std::string("INSERT INTO ") + table + " (Measurement_ID) VALUES (?)", {id});
    if (type == 1 || type == 2) {
      ExecNarrowSql(std::string("UPDATE ") + store::ResultTableOfType(type) +
                        " SET Result_TEXT = ? WHERE Measurement_ID = ?",
                    {"0.0" + std::to_string(n) + " Ohm", id});
    }
    return id;
  }

  // What the save thread did, through the page's own rows.
  struct ThreadLog {
    std::atomic<bool> returned{false};
    std::atomic<int> saveSounds{0};
    std::atomic<int> finishes{0};
    std::atomic<int> refusals{0};
  };

  // SAVE of the run for the customer, through the save thread and the page's
  // members; `finish` runs the rest of the action (headers, reload, reset).
  // Waits for the thread's return to the page.
  int Save(const std::shared_ptr<Customer>& customer, bool finish = true) {
    auto log = std::make_shared<ThreadLog>();
    SaveShell shell;
    shell.saveAutoTestInstance = [] { return PageAs<AUTOMenu>(AUTOMenu::kPageId)->SaveAutoTestInstance(); };
    shell.finishAutoTestInstance = [log, finish] {
      ++log->finishes;
      if (finish) PageAs<AUTOMenu>(AUTOMenu::kPageId)->FinishInstanceSave();
    };
    shell.playSaveSound = [log] { ++log->saveSounds; };
    shell.playDisabledSound = [] {};
    shell.returnToFunctionPage = [log] { log->returned = true; };
    shell.saveRefused = [log](std::u16string_view) {
      ++log->refusals;
      log->returned = true;
    };
    SetSaveShell(shell);
    lastLog_ = log;
    platform::SetLocalTime(kSaveTime);
    const int started = menu_->SaveInstance(customer);
    if (started == 1) {
      EXPECT_TRUE(PumpUntil([&] { return log->returned.load(); }, 20000))
          << "the save thread never returned to the page";
    }
    return started;
  }

  int steps_ = 0;
  std::shared_ptr<ThreadLog> lastLog_;
};

// ---- Refusals ------------------------------------------------------------------------

TEST_F(AutoSaveTest, CanSaveOnlyAMeasuredRunInTheStepList) {
  EXPECT_FALSE(menu_->CanSaveInstance()) << "no running instance";
  const auto run = StartRun();
  EXPECT_FALSE(menu_->CanSaveInstance()) << "no step measured";
  AddStep(run->GetId(), 1, 1);
  EXPECT_TRUE(menu_->CanSaveInstance());

  AutoEditMode = true;
  EXPECT_FALSE(menu_->CanSaveInstance()) << "edit mode";
  AutoEditMode = false;
  menu_->LoadTestList();
  EXPECT_FALSE(menu_->CanSaveInstance()) << "test list shown";
  menu_->LoadSteps();
  EXPECT_TRUE(menu_->CanSaveInstance());

  // A run whose row was not found carries no instance ID: never stand-alone
  // measurements (instance -1) taken for its steps.
  ExecNarrowSql("INSERT INTO Measurement (Measurement_Type, Customer_ID) VALUES (1, -1)");
  run->SetId(-1);
  EXPECT_FALSE(menu_->CanSaveInstance()) << "instance without a row";
}

TEST_F(AutoSaveTest, RefusedSaveStartsNothing) {
  const auto customer = AddCustomer(5, "ACME");
  StartRun();
  const Strings before = Rows("SELECT * FROM Measurement");
  EXPECT_EQ(Save(customer), 0);
  EXPECT_EQ(menu_->SaveCustomer(), nullptr) << "the customer is kept only for a save that starts";
  EXPECT_EQ(Rows("SELECT * FROM Measurement"), before);

  // The filing itself without a run: the refusal sound and no change.
  menu_->SetRunningInstance(nullptr);
  Sounds();
  EXPECT_FALSE(menu_->SetMeasurementAutotestSaved());
  EXPECT_EQ(Sounds(), Strings{"disabled"});
  EXPECT_EQ(Rows("SELECT * FROM Measurement"), before);
}

// Another process held the database past the busy wait while the run was
// filed: nothing was filed, and the page came back without a word, as if
// nothing had been asked. The user is told the run was not stored, as of
// a save the database refuses.
TEST_F(AutoSaveTest, AFilingTheDatabaseRefusesIsToldAsARefusedSave) {
  const auto customer = AddCustomer(5, "ACME");
  const auto run = StartRun();
  AddStep(run->GetId(), 1, 1);
  const Strings before = Rows("SELECT * FROM Measurement");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(sqlite3_db_filename(ResultsDatabase(), "main"), &other), SQLITE_OK);
  // Its write lock: the run can still be read, not filed.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_busy_timeout(ResultsDatabase(), 0);  // the program's wait, cut short

  EXPECT_EQ(Save(customer), 1);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  sqlite3_busy_timeout(ResultsDatabase(), 5000);
  for (const auto& e : sqlErrors_.Errors()) {
    if (e.message.find("locked") != std::string::npos) sqlErrors_.Expect("locked");
  }
  EXPECT_EQ(lastLog_->refusals.load(), 1) << "the refused filing was not told";
  EXPECT_EQ(lastLog_->saveSounds.load(), 0);
  EXPECT_EQ(lastLog_->finishes.load(), 0);
  EXPECT_EQ(Rows("SELECT * FROM Measurement"), before) << "a refused filing changed the stored rows";
}

// ---- The filed run -------------------------------------------------------------------
// ---- The filed run -------------------------------------------------------------------

TEST_F(AutoSaveTest, RowsAreNumberedByTheCountersRule) {
  // The own row comes first and shares the first step's number; a number
  // the customer already holds is never given again.
  struct Case {
    const char* what;
    int held;  // a number customer 5 holds already; 0: none
    Strings numbers;  // own row, step 1, step 2
    int next;
  };
  const Case cases[] = {
      {"free numbers", 0, {"17", "17", "18"}, 19},
      {"18 held", 18, {"17", "17", "19"}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExecNarrowSql("DELETE FROM Measurement");
    ExecNarrowSql("DELETE FROM Customer WHERE Customer_ID = 5");
    const auto customer = AddCustomer(5, "ACME");
    if (c.held) {
      ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID) VALUES (?, 1, 5)",
                    {c.held});
    }
    SaveStoredCountSetting(17);
    const auto run = StartRun();
    const int first = AddStep(run->GetId(), 1, 1);
    const int second = AddStep(run->GetId(), 2, 1);
    ASSERT_EQ(Save(customer, false), 1);
    auto number = [](int measurementId) {
      return One("SELECT Measurement_Counter FROM Measurement WHERE Measurement_ID = " +
                 std::to_string(measurementId));
    };
    EXPECT_EQ((Strings{number(run->GetMeasurementId()), number(first), number(second)}),
              c.numbers);
    EXPECT_EQ(GetIntSetting(kStoredCountSettingId)->GetValue(), c.next);
    EXPECT_EQ(One("SELECT last_counter, autoTest_counter FROM Customer WHERE Customer_ID = 5"),
              std::to_string(c.next) + "|2");
  }
}

TEST_F(AutoSaveTest, FiledRunBelongsToTheCustomerAndItsCopyBecomesTheWorkingRun) {
  const auto customer = AddCustomer(5, "ACME");
  const auto run = StartRun();
  const int i = run->GetId();
  const int own = run->GetMeasurementId();
  AddStep(i, 1, 1);
  AddStep(i, 2, 0);
  const std::string copyOwn = std::to_string(SelectInt("SELECT MAX(Measurement_ID) FROM Measurement") + 1);

  ASSERT_EQ(Save(customer), 1);
  const int copy = menu_->NewInstanceId();
  EXPECT_EQ(copy, i + 1);
  EXPECT_EQ(lastLog_->finishes.load(), 1);
  EXPECT_EQ(lastLog_->saveSounds.load(), 1);

  // The filed run: every row under customer 5 with the name as its level-2
  // text, the flags, and the own row's verdict, comment, recall mark and
  // operator.
  EXPECT_EQ(Rows("SELECT Measurement_Type, Customer_ID, Marker_2_Text, Marker_3_Text, MARKER_2_ID, "
                 "AUTO_TEST_FINISHED, AUTO_TEST_SAVED, FOLDER_NAME FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = " +
                 std::to_string(i) + " ORDER BY Measurement_ID"),
            (Strings{"49|5|LINE001||1|1|1|ACME_1412260930_90550", "1|5|LINE001||1|1|1|ACME_1412260930_90550",
                     "2|5|LINE001||1|1|1|ACME_1412260930_90550"}));
  EXPECT_EQ(One("SELECT MEAS_PASSED, Comment, last_recall, Operator_name, DateTime FROM Measurement WHERE "
                "Measurement_ID = " + std::to_string(own)),
            "0|note|1|Ann|2026.12.14 09:30:00 ");
  EXPECT_EQ(One("SELECT PASS_STEP_NUM, FAIL_STEP_NUM, LAST_EDIT FROM AUTOTESTResults WHERE ID = " +
                std::to_string(i)),
            "1|1|0");

  // The copy: a new instance of the built-in customer without numbers or
  // flags, marked last edited, pointing at the copy of the own row, and
  // emptied of its steps by the reset that follows.
  EXPECT_EQ(Rows("SELECT Measurement_ID, Measurement_Type, Customer_ID, Measurement_Counter, Marker_2_Text, "
                 "AUTO_TEST_FINISHED, AUTO_TEST_SAVED, AUTO_TEST_ID FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = " +
                 std::to_string(copy)),
            Strings{copyOwn + "|49|-1|-1||0|0|" + std::to_string(kTestId)});
  EXPECT_EQ(One("SELECT Measurement_ID, LAST_EDIT, NAME_AUTO_TEST, CURR_STEP_NUM, PASS_STEP_NUM, FAIL_STEP_NUM "
                "FROM AUTOTESTResults WHERE ID = " + std::to_string(copy)),
            copyOwn + "|1|LINE|0|0|0");
  EXPECT_EQ(menu_->RunningInstanceId(), copy);

  // Saving the same run twice is not possible.
  EXPECT_FALSE(menu_->CanSaveInstance());
  EXPECT_EQ(Save(customer), 0);
}

TEST_F(AutoSaveTest, InstanceNamesCountTheCustomersSavedRuns) {
  const auto acme = AddCustomer(5, "ACME");
  SaveStoredCountSetting(1);
  auto run = StartRun();
  AddStep(run->GetId(), 1, 1);
  ASSERT_EQ(Save(acme), 1);
  AddStep(menu_->RunningInstanceId(), 1, 1);
  ASSERT_EQ(Save(acme), 1);
  AddStep(menu_->RunningInstanceId(), 1, 1);
  const auto other = AddCustomer(6, "BETA");
  ASSERT_EQ(Save(other), 1);
  EXPECT_EQ(Rows("SELECT Customer_ID, Marker_2_Text, Measurement_Counter FROM Measurement WHERE Measurement_Type = 49 "
                 "AND AUTO_TEST_SAVED = 1 ORDER BY Measurement_ID"),
            (Strings{"5|LINE001|1", "5|LINE002|2", "6|LINE001|3"}));
}

TEST_F(AutoSaveTest, OwnVerdictNeedsEveryStepPassed) {
  struct Case {
    const char* what;
    std::vector<int> verdicts;
    std::string passed;
  };
  const Case cases[] = {
      {"all passed", {1, 1}, "1"},
      {"one failed", {1, 0}, "0"},
      {"one missing", {1}, "0"},
      {"a starred pass is a pass", {1, 3}, "1"},
      {"a starred pass and a fail", {3, 0}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto customer = AddCustomer(5 + steps_, "ACME" + std::to_string(steps_));
    const auto run = StartRun(2);
    for (int v : c.verdicts) AddStep(run->GetId(), 1, v);
    ASSERT_EQ(Save(customer, false), 1);
    EXPECT_EQ(One("SELECT MEAS_PASSED FROM Measurement WHERE Measurement_ID = " +
                  std::to_string(run->GetMeasurementId())),
              c.passed);
  }
}

// The filing leaves its copy with the steps it had filed until the page's
// reset after the headers: a program killed in between found the run filed
// and still open with every step, and SAVE filed it a second time.
TEST_F(AutoSaveTest, FilingKeepsEachStepsResultRowAndLeavesTheCopyEmpty) {
  const auto customer = AddCustomer(5, "ACME");
  // Counted as the run counts its four passed steps, so that a copy left
  // with the filed run's counts shows.
  const auto run = StartRun(4, 4, 4);
  const int i = run->GetId();
  for (int type : {1, 2, 3, 50}) AddStep(i, type, 1);

  ASSERT_EQ(Save(customer, false), 1);  // without the page's own reset
  EXPECT_TRUE(ResultSaved.load()) << "the filed result is not marked saved";
  const std::string copy = std::to_string(menu_->NewInstanceId());
  struct Case {
    int type;
    const char* table;
    const char* text;
  };
  const Case cases[] = {
      {1, "RPE2WIREResults", "0.01 Ohm"},
      {2, "RPE4WIREResults", "0.02 Ohm"},
      {3, "RISOResults", nullptr},
      {50, "VISUAL_INSPResults", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string filedRow = One("SELECT Measurement_ID FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = " +
                                     std::to_string(i) + " AND Measurement_Type = " + std::to_string(c.type));
    EXPECT_EQ(One(std::string("SELECT COUNT(*) FROM ") + c.table + " WHERE Measurement_ID = " + filedRow), "1");
    if (c.text) {
      EXPECT_EQ(One(std::string("SELECT Result_TEXT FROM ") + c.table + " WHERE Measurement_ID = " + filedRow),
                c.text);
    }
    // Every result row belongs to a stored measurement of the filed run.
    EXPECT_EQ(One(std::string("SELECT COUNT(*) FROM ") + c.table +
                  " WHERE Measurement_ID NOT IN (SELECT Measurement_ID FROM Measurement WHERE "
                  "AUTO_TEST_ID_INSTANCE = " + std::to_string(i) + ")"),
              "0");
  }
  // The copy is the working run's own row alone, with nothing counted.
  EXPECT_EQ(Rows("SELECT Measurement_Type FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = " + copy),
            (Strings{"49"}));
  EXPECT_EQ(One("SELECT CURR_STEP_NUM || '|' || PASS_STEP_NUM || '|' || FAIL_STEP_NUM FROM AUTOTESTResults "
                "WHERE ID = " + copy),
            "0|0|0");
  // Nothing of the temporary tables stays.
  EXPECT_EQ(One("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table'"), "0");
}

// ---- Headers -------------------------------------------------------------------------

TEST(StepHeaderPatch, GoldenBytesForOrdinaryAndBarcodeCustomers) {
  store::StepHeaderRow row;
  row.counter = 0x0123;
  row.comment = u"checked";
  row.marker2Id = 0x0102;  // low 8 bits stored
  row.level2Text = u"LINE001";
  row.level3Text = u"";  // byte 206 = 0, the old text bytes stay

  struct Case {
    const char* what;
    store::StepHeaderCustomer customer;
    Bytes runs;
  };
  std::vector<std::uint8_t> barcodeName(24, 0);
  for (int k = 0; k < 8; ++k) barcodeName[k] = static_cast<std::uint8_t>("40012345"[k]);
  const Case cases[] = {
      {"ordinary",
       {false, 261, u"ACME"},
       {{0, {'3'}},
        {4, {0x23, 0x01}},
        {91, Wide(u"checked", 30)},
        {156, {5}},
        {157, Wide(u"ACME", 12)},
        {181, {2}},
        {182, Wide(u"LINE001", 12)},
        {206, {0}}}},
      {"barcode",
       {true, 7, u"40012345"},
       {{0, {'4'}},
        {4, {0x23, 0x01}},
        {91, Wide(u"checked", 30)},
        {156, {7}},
        {157, barcodeName},
        {181, {2}},
        {182, Wide(u"LINE001", 12)},
        {206, {0}}}},
  };
  for (const Case& c : cases) {
    std::string header(kSafetyHeaderSize, '\x11');
    store::PatchStepSafetyHeader(header, c.customer, row);
    ExpectBytes(header, Expected(kSafetyHeaderSize, 0x11, c.runs), c.what);
  }
}

TEST(StepHeaderPatch, EmptyLevel2ZeroesItsNumberAndKeepsItsText) {
  store::StepHeaderRow row;
  row.level3Text = u"Hall";
  row.departmentId = 9;
  std::string header(kSafetyHeaderSize, '\x11');
  store::PatchStepSafetyHeader(header, {false, 1, u"A"}, row);
  EXPECT_EQ(header[181], '\0');
  EXPECT_EQ(header.substr(182, 24), std::string(24, '\x11'));
  EXPECT_EQ(header[206], '\x09');
  std::vector<std::uint8_t> hall = Wide(u"Hall", 12);
  EXPECT_EQ(header.substr(207, 24), std::string(hall.begin(), hall.end()));
}

TEST(InstanceFolder, NameAndTimeWithColonAndSlashReplaced) {
  EXPECT_EQ(platform::WideToUtf8(store::InstanceFolderName(u"A:B/C", {2024, 3, 4, 7, 9, 5, 41, 0})),
            "A_B_C_0703240905_90550");
}

TEST_F(AutoSaveTest, HeadersOfTheFiledRunAreRewrittenForTheCustomer) {
  const auto customer = AddCustomer(5, "A:B/C");
  SaveStoredCountSetting(17);
  const auto run = StartRun(2);
  const int own = run->GetMeasurementId();
  const int step = AddStep(run->GetId(), 1, 1, "", "checked");
  ASSERT_EQ(Save(customer), 1);

  // The step's header: only the patched fields changed.
  ExpectBytes(BlobOf("SAFETY_HEADER", step),
              Expected(kSafetyHeaderSize, 0x11,
                       {{0, {'3'}},
                        {4, {17, 0}},
                        {91, Wide(u"checked", 30)},
                        {156, {5}},
                        {157, Wide(u"A:B/C", 12)},
                        {181, {1}},
                        {182, Wide(u"LINE001", 12)},
                        {206, {0}}}),
              "step header");
  EXPECT_EQ(One("SELECT DISTINCT FOLDER_NAME FROM Measurement WHERE Customer_ID = 5"), "A_B_C_1412260930_90550");

  // The own header (350 bytes) and hex (80 bytes) of the filed run.
  const std::string header = BlobOf("SAFETY_HEADER", own);
  ASSERT_EQ(header.size(), kInstanceHeaderSize);
  ExpectBytes(header.substr(0, 6), {0x33, 0x80, 0x3E, 1, 17, 0}, "code and number");
  ExpectBytes(header.substr(91, 60), Wide(u"", 30), "comment of blanks");
  ExpectBytes(header.substr(151, 30), Expected(30, 0, {{0, {26, 12, 14, 9, 30, 5}}, {6, Wide(u"A:B/C", 12)}}),
              "time and customer");
  ExpectBytes(header.substr(232, 24), Wide(u"Ann", 12), "operator");
  ExpectBytes(header.substr(256), Expected(94, 0, {{41, {1, 126, 0}}}), "verdict count and step list");
  ExpectBytes(BlobOf("MEASUREMENT_HEX", own),
              Expected(kInstanceHexSize, 0, {{0, Wide(u"LINE", 10)}, {30, {2}}, {34, {1}}}), "hex");
}

TEST_F(AutoSaveTest, BarcodeCustomerGetsItsNameAsNarrowText) {
  const auto customer = AddCustomer(7, "40012345", 1);
  const auto run = StartRun(1);
  const int step = AddStep(run->GetId(), 1, 1);
  ASSERT_EQ(Save(customer), 1);
  const std::string header = BlobOf("SAFETY_HEADER", step);
  ASSERT_EQ(header.size(), kSafetyHeaderSize);
  EXPECT_EQ(header[0], '4');
  EXPECT_EQ(header.substr(157, 24), std::string("40012345") + std::string(16, '\0'));
}

TEST_F(AutoSaveTest, HeadersBeforeAnySaveAreThoseOfTheBuiltInCustomer) {
  // END then YES on a run never saved: the headers, folder name and operator
  // for customer -1; nothing is numbered, moved or copied.
  const auto run = StartRun(2);
  const int step = AddStep(run->GetId(), 1, 1);
  ExecNarrowSql("UPDATE Measurement SET Marker_2_Text = 'Hall', MARKER_2_ID = 4 WHERE Measurement_ID = ?", {step});
  platform::SetLocalTime(kSaveTime);
  SetCurrentOperator(std::make_shared<Operator>(2, u"Bob"));
  EXPECT_EQ(menu_->UpdateSavedInstanceHeaders(), 0);

  ExpectBytes(BlobOf("SAFETY_HEADER", step),
              Expected(kSafetyHeaderSize, 0x11,
                       {{0, {'3'}},
                        {4, {0xFF, 0xFF}},
                        {91, Wide(u"", 30)},
                        {156, {0xFF}},
                        {157, Wide(u"auto", 12)},
                        {181, {4}},
                        {182, Wide(u"Hall", 12)},
                        {206, {0}}}),
              "step header");
  EXPECT_EQ(Rows("SELECT Customer_ID, Measurement_Counter, FOLDER_NAME, ifnull(Operator_name, '') FROM Measurement "
                 "WHERE AUTO_TEST_ID_INSTANCE = " + std::to_string(run->GetId()) + " ORDER BY Measurement_ID"),
            (Strings{"-1|-1|auto_1412260930_90550|Bob", "-1|-1|auto_1412260930_90550|Ann"}));
  EXPECT_EQ(One("SELECT COUNT(*) FROM AUTOTESTResults"), "1");
}

// ---- The copy that does not get its ID -------------------------------------------------

TEST_F(AutoSaveTest, CopyWithoutItsIdRollsEverythingBack) {
  // A row that moves away as soon as it is inserted stands for an ID the
  // database did not give: the copy's row then is not the new instance.
  const auto customer = AddCustomer(5, "ACME");
  const auto run = StartRun();
  const int i = run->GetId();
  AddStep(i, 1, 1);
  AddStep(i, 2, 1);
  ExecNarrowSql("CREATE TEMP TRIGGER moved AFTER INSERT ON AUTOTESTResults WHEN NEW.ID > " + std::to_string(i) +
                " BEGIN UPDATE AUTOTESTResults SET ID = NEW.ID + 100 WHERE ID = NEW.ID; END");
  const Strings measurements = Rows("SELECT * FROM Measurement ORDER BY Measurement_ID");
  const Strings runs = Rows("SELECT * FROM AUTOTESTResults ORDER BY ID");
  const Strings customers = Rows("SELECT * FROM Customer ORDER BY Customer_ID");
  const int counter = GetIntSetting(kStoredCountSettingId)->GetValue();
  ResultSaved = true;  // as the save page sets it when the save starts
  Sounds();

  ASSERT_EQ(Save(customer), 1);
  EXPECT_EQ(Sounds(), (Strings{"disabled", "disabled", "disabled", "disabled"}));
  EXPECT_NE(temp_.Read("dev/debug.log").find("lastInsertedID !=  newAutoInstanceId ERROR!"), std::string::npos);
  EXPECT_EQ(lastLog_->finishes.load(), 0) << "the rest of the action ran";
  EXPECT_EQ(lastLog_->saveSounds.load(), 0) << "a save that stored nothing sounded as one";

  EXPECT_EQ(Rows("SELECT * FROM Measurement ORDER BY Measurement_ID"), measurements);
  EXPECT_EQ(Rows("SELECT * FROM AUTOTESTResults ORDER BY ID"), runs);
  EXPECT_EQ(Rows("SELECT * FROM Customer ORDER BY Customer_ID"), customers);
  EXPECT_EQ(GetIntSetting(kStoredCountSettingId)->GetValue(), counter);
  EXPECT_EQ(One("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table'"), "0");

  // The run is whole and may be saved again.
  EXPECT_EQ(menu_->RunningInstanceId(), i);
  ASSERT_TRUE(menu_->RunningInstance());
  EXPECT_EQ(menu_->RunningInstance()->GetCustomer()->GetId(), kAutoCustomerId);
  EXPECT_EQ(menu_->RunningInstance()->GetAutoTestSavedFlag(), 0);
  EXPECT_FALSE(ResultSaved.load());
  EXPECT_TRUE(menu_->CanSaveInstance());
}

// ---- The program's own rows ------------------------------------------------------------

TEST_F(AutoSaveTest, ProgramsSaveThreadRowsFileTheRunAndShowTheEmptiedCopy) {
  InstallPageSwitchActions();
  const auto customer = AddCustomer(5, "ACME");
  const auto run = StartRun();
  AddStep(run->GetId(), 1, 1);
  platform::SetLocalTime(kSaveTime);
  ASSERT_EQ(menu_->SaveInstance(customer), 1);
  ASSERT_TRUE(PumpUntil([&] { return temp_.Read("dev/debug.log").find("BeepSave_") != std::string::npos; }, 20000))
      << "the save thread never played the save sound";
  EXPECT_TRUE(PumpUntil(
      [&] { return !menu_->CanSaveInstance() && menu_->RunningInstanceId() == menu_->NewInstanceId(); }))
      << "the emptied copy never became the running instance";
  EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement WHERE AUTO_TEST_SAVED = 1 AND Customer_ID = 5"), "2");
  EXPECT_EQ(One("SELECT COUNT(*) FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = " +
                std::to_string(menu_->NewInstanceId())),
            "1");
  EXPECT_EQ(menu_->View(), AUTOMenu::kStepView);
}

}  // namespace
}  // namespace autotest_test

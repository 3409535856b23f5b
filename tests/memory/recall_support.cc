/*
 * Builds what the recall tests run on: a language database with known texts, the three recall
 * pages placed in the host grid, and rows written straight into the results database. Setup runs
 * the base fixture first, then the texts, then the registration of the recalled records, and
 * creates the pages last. The measurement helpers end in one insert function that builds its SQL
 * from name and value pairs, so a test may leave out columns it has no interest in. The last
 * helpers turn a text block's inlines into plain vectors that a test can compare.
 */
#include <sqlite3.h>

#include <filesystem>

#include "platform/core/text.h"

#include "app/registration.h"
#include "measure/continuity/rpe_results.h"
#include "measure/earth/ra_results.h"
#include "measure/insulation/hv_results.h"
#include "measure/insulation/riso_results.h"
#include "measure/loop/zline_results.h"
#include "measure/power/power_results.h"
#include "measure/rcd/rcd_results.h"
#include "measure/supply/supply_pages.h"
#include "store/database.h"
#include "store/language.h"
#include "tests/memory/recall_fixture.h"
#include "tests/support/store_support.h"

namespace memory_test {

// Replaces RECALL.db under the test's root and enters it in settings row 44 by its device path,
// with backslashes and without the root. The language database is closed before the file is
// removed and opened again after the rows and the setting are written. ASSERT leaves only this
// function on failure, so the caller has to check for a fatal failure itself.
void UseRecallTexts(const std::string& root, const std::vector<TextRow>& rows) {
  const std::string folder = root + "/FlashDisk/Melkaris/Lang";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/RECALL.db";
  CloseLanguageDatabase();
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << "cannot create " << path;
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA encoding = \"UTF-16\"; CREATE TABLE TEXTS (ID INTEGER, TEXT1 TEXT, TEXT2 TEXT, "
                         "TEXT3 TEXT, TEXT4 TEXT, TEXT5 TEXT, TEXT6 TEXT)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO TEXTS VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
  for (const TextRow& row : rows) {
    sqlite3_bind_int(st, 1, row.id);
    // Parameter 1 is the ID, so column c binds to parameter c + 2. For text 173, {"Z", "LINE"},
    // that fills TEXT1 and TEXT2 and leaves TEXT3 to TEXT6 null.
    for (int c = 0; c < 6; ++c) {
      if (c < static_cast<int>(row.columns.size()) && !row.columns[c].empty()) {
        sqlite3_bind_text(st, c + 2, row.columns[c].c_str(), -1, SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(st, c + 2);
      }
    }
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << "text " << row.id;
    // A reset readies the statement for the next row but keeps its bindings. That is why the loop
    // binds null explicitly: without it a short row would inherit the pieces of the row before.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (44, ?)",
                                 {"\\FlashDisk\\Melkaris\\Lang\\RECALL.db"});
  OpenLanguageDatabase();
}

namespace {

// Creates the control by its class name, adds it to the grid hidden and registers it under the
// page id. The result is null when creation fails or the control is not a T; EXPECT does not stop
// the test, so SetUp's closing ASSERT does.
template <class T>
Ref<T> MakeRecallPage(PageId id, std::u16string_view className, const Ref<platform::ui::Grid>& grid) {
  Ref<UserControl> c;
  EXPECT_EQ(CreateControl(className, &c), platform::S_OK) << platform::ui::LastLoadError();
  if (!c) return nullptr;
  c->SetVisibility(Visibility::Collapsed);
  grid->AddChild(c);
  SetPage(id, c);
  return std::dynamic_pointer_cast<T>(c);
}

}  // namespace

// The texts the recall tests recognise; a label text keeps its pieces in
// several columns as the language rows do.
const std::vector<TextRow> kRecallTexts = {
    {1, {"RPE 2-WIRE"}},  {2, {"RPE 4-WIRE"}}, {9, {"POWER"}},       {16, {"OPERATOR"}},
    {26, {"DATE"}},       {47, {"MODE"}},      {48, {"LIMIT"}},      {64, {"MANUAL"}},
    {65, {"TIMER"}},      {136, {"MATERIAL"}}, {173, {"Z", "LINE"}}, {174, {"FUSE"}},
    {176, {"SECTION"}},   {177, {"LENGTH"}},   {178, {"MAT4"}},      {179, {"STANDARD"}},
    {247, {"SEARCH"}},    {258, {"SCREEN %d/%d"}}, {262, {"COMMENT"}}, {264, {"RECALL"}},
    {267, {"LIST %s"}},   {275, {"FIND %s"}},  {277, {"T277"}},      {284, {"WARNING"}},
    {318, {"YES"}},       {319, {"NO"}},       {321, {"NO PRINTER"}}, {412, {"AUTO"}},
    {413, {"VERDICT"}},   {414, {"FUNCTION"}}, {415, {"RESULT"}},    {416, {"MEAS TIME"}},
    // The other functions' headers, names and captions.
    {3, {"RISO"}},        {4, {"HV FLASH"}},   {7, {"RA"}},          {8, {"URES"}},
    {10, {"PHASE"}},      {11, {"CLAMP"}},     {12, {"LEAK"}},       {49, {"RANGE"}},
    {52, {"POL"}},        {89, {"CONNECTION"}}, {94, {"LIMIT T"}},   {105, {"LOOP L/L"}},
    {106, {"LOOP L/N"}},  {107, {"LOOP L/PE"}}, {108, {"LINE L/L"}}, {109, {"LINE L/N"}},
    {110, {"LINE L/PE"}}, {111, {"ULL"}},      {112, {"ULN"}},       {113, {"ULPE"}},
    {114, {"IPSC"}},      {115, {"IK MAX"}},   {116, {"IK MIN"}},    {126, {"PROT"}},
    {130, {"TYPE"}},      {134, {"CROSS"}},    {138, {"RCD MODE"}},  {149, {"RCD T 1/2"}},
    {150, {"RCD T 1X"}},  {151, {"RCD T 5X"}}, {152, {"RCD AUTO"}},  {154, {"RCD UC"}},
    {155, {"RCD T 2X"}},  {156, {"RCD RAMP"}}, {162, {"CHAR"}},      {163, {"APP"}},
    {164, {"REAL"}},      {222, {"FAILED"}},   {223, {"PASSED"}},    {280, {"POLARITY"}},
    {100, {"OFF"}},       {137, {"RCD TYPE"}},
};

void RecallTest::SetUp() {
  MemoryTest::SetUp();
  // A fatal failure in the base's SetUp returns only from that function, so it is checked here
  // before root_ and hostGrid_ are used.
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(UseRecallTexts(root_, kRecallTexts));
  continuity::RegisterRpeRecalledRecords();
  insulation::RegisterRisoRecalledRecord();
  insulation::RegisterHvRecalledRecord();
  power::RegisterPowerRecalledRecord();
  supply::RegisterSupplyRecalledRecords();
  rcd::RegisterRcdRecalledRecord();
  loop::RegisterZlineRecalledRecord();
  earth::RegisterRaRecalledRecord();
  menu_ = MakeRecallPage<OnRecallMenu>(kRecallMenuPage, u"OnRecallMenu", hostGrid_);
  recallCustomers_ = MakeRecallPage<RecallSelectCustomer>(kRecallSelectCustomerPage, u"RecallSelectCustomer", hostGrid_);
  viewer_ = MakeRecallPage<STDRecallMeasurement>(kViewerPage, u"STDRecallMeasurement", hostGrid_);
  ASSERT_TRUE(menu_ && recallCustomers_ && viewer_);
}

// The page references go before the base is torn down, so this fixture no longer holds a page
// while that runs.
void RecallTest::TearDown() {
  menu_.reset();
  recallCustomers_.reset();
  viewer_.reset();
  MemoryTest::TearDown();
}

// Two columns, Measurement_ID and Limit_Type, give "(Measurement_ID, Limit_Type) VALUES (?, ?)".
// Table and column names are pasted into the SQL and only the values are bound. Columns left out
// take the table's defaults, and at least one must be given, as SQLite rejects empty parentheses.
int RecallTest::InsertRow(const std::string& table, const Columns& columns) {
  std::string names, marks;
  for (const auto& [name, value] : columns) {
    names += (names.empty() ? "" : ", ") + name;
    marks += marks.empty() ? "?" : ", ?";
  }
  const std::string sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
  Statement st(ResultsDatabase(), std::string_view(sql));
  // Texts are bound wide, from the test's UTF-8, as the program stores them.
  std::vector<std::u16string> texts;
  // With the space reserved, push_back never moves the strings already bound, so they keep their
  // address until the step.
  texts.reserve(columns.size());
  int index = 1;
  for (const auto& [name, value] : columns) {
    if (const int* i = std::get_if<int>(&value)) {
      st.BindOne(index++, SqlArg(*i));
    } else if (const double* d = std::get_if<double>(&value)) {
      st.BindOne(index++, SqlArg(*d));
    } else {
      texts.push_back(platform::Utf8ToWide(std::get<std::string>(value)));
      st.BindOne(index++, SqlArg(texts.back()));
    }
  }
  st.Step();
  EXPECT_EQ(st.LastResult(), SQLITE_DONE) << sql;
  // For a table with an INTEGER PRIMARY KEY this is the new row's key. After a failed insert it
  // would still be the id of an earlier one, but the EXPECT above has then failed the test.
  return static_cast<int>(sqlite3_last_insert_rowid(ResultsDatabase()));
}

// An id of 0 or less leaves Measurement_ID out, so that the database assigns it; InsertMeasurement
// relies on this by passing 0.
int RecallTest::InsertMeasurementWithId(int measurementId, const StoredMeasurement& m) {
  Columns columns = {{"Measurement_Counter", m.counter}, {"Measurement_Type", m.type},
                     {"Operator_name", m.op},            {"DateTime", m.dateTime},
                     {"Customer_ID", m.customerId},      {"last_save", m.lastSave},
                     {"last_recall", m.lastRecall},      {"Comment", m.comment},
                     {"Marker_2_Text", m.marker2},       {"Marker_3_Text", m.marker3},
                     {"AUTO_TEST_ID_INSTANCE", m.instance}};
  if (measurementId > 0) columns.insert(columns.begin(), {"Measurement_ID", measurementId});
  return InsertRow("Measurement", columns);
}

int RecallTest::InsertMeasurement(const StoredMeasurement& m) { return InsertMeasurementWithId(0, m); }

int RecallTest::AddRecallCustomer(const std::u16string& name) {
  const int id = AddCustomer(name);
  MarkRecallCustomer(id);
  return id;
}

// Clears the mark on every customer before setting it on one, so at most one row carries it. An id
// that does not exist leaves none marked.
void RecallTest::MarkRecallCustomer(int customerId) {
  ExecNarrowSql("UPDATE Customer SET last_recall = 0");
  ExecNarrowSql("UPDATE Customer SET last_recall = 1 WHERE Customer_ID = ?", {customerId});
}

// The container is neither added to the grid nor registered as a page. It is null if creation
// fails, so a test has to check it before use.
Ref<RecallDataContainer> RecallTest::NewContainer() {
  Ref<UserControl> control;
  EXPECT_EQ(CreateControl(u"RecallDataContainer", &control), platform::S_OK) << platform::ui::LastLoadError();
  return std::dynamic_pointer_cast<RecallDataContainer>(control);
}

std::string RecallTest::Joined(const platform::ui::TextBlock& block) { return Utf8(block.Text()); }

// One size for each inline, in the same order as Runs gives the texts: a label "Im " and "NOM" can
// give {22, 15}. A block without inlines gives an empty vector.
std::vector<double> RecallTest::Sizes(const platform::ui::TextBlock& block) {
  std::vector<double> sizes;
  for (std::size_t i = 0; i < block.InlineCount(); ++i) sizes.push_back(block.InlineAt(i)->FontSize());
  return sizes;
}

std::vector<std::string> RecallTest::Runs(const platform::ui::TextBlock& block) {
  std::vector<std::string> runs;
  for (std::size_t i = 0; i < block.InlineCount(); ++i) runs.push_back(Utf8(block.InlineAt(i)->Text()));
  return runs;
}

}  // namespace memory_test

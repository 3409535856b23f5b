// Fixture of the recall tests: the memory fixture's device root, UI runtime,
// overlays and save pages, plus a language file with the recall texts (the
// label texts in several columns, as the language rows keep a subscript) and
// helpers that write stored rows straight into the database.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/registration.h"
#include "memory/recall_containers.h"
#include "memory/recall_menu.h"
#include "memory/recall_select_customer.h"
#include "memory/recall_viewer.h"
#include "tests/memory/memory_fixture.h"

namespace memory_test {

// One language row: its id and its columns 1 to 6 ("" for NULL).
struct TextRow {
  int id;
  std::vector<std::string> columns;
};

// A column value of a row written straight into the database.
using ColumnValue = std::variant<int, double, std::string>;
using Columns = std::vector<std::pair<std::string, ColumnValue>>;

// A Measurement row as the save thread writes it; the fields a test leaves
// get the values below.
struct StoredMeasurement {
  int customerId = 1;
  int counter = 1;
  int type = 1;
  int lastRecall = 0;
  int lastSave = 0;
  std::string dateTime = "2024.03.07 09:05:02 ";
  std::string op = "ANNA";
  std::string comment = "NOTE";
  std::string marker2 = "HALL";
  std::string marker3 = "PUMP";
  int instance = -1;
};

class RecallTest : public MemoryTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a row into a table; returns its row id.
  static int InsertRow(const std::string& table, const Columns& columns);
  // A Measurement row; returns its Measurement_ID.
  static int InsertMeasurement(const StoredMeasurement& m);
  // A Measurement row with a given Measurement_ID.
  static int InsertMeasurementWithId(int measurementId, const StoredMeasurement& m);
  // A customer row marked last_recall (and not last_save); returns its id.
  static int AddRecallCustomer(const std::u16string& name);
  static void MarkRecallCustomer(int customerId);

  Ref<OnRecallMenu> menu_;
  Ref<RecallSelectCustomer> recallCustomers_;
  Ref<STDRecallMeasurement> viewer_;

  // A fresh data container created by its class, as the printing makes one.
  Ref<RecallDataContainer> NewContainer();
  // The texts of a label or value: its runs joined, and each run's size.
  static std::string Joined(const platform::ui::TextBlock& block);
  static std::vector<double> Sizes(const platform::ui::TextBlock& block);
  static std::vector<std::string> Runs(const platform::ui::TextBlock& block);
};

// The texts the recall tests recognise.
extern const std::vector<TextRow> kRecallTexts;

// Rewrites the current language file with these rows and opens it again.
void UseRecallTexts(const std::string& root, const std::vector<TextRow>& rows);

}  // namespace memory_test

// What the store's benchmarks measure against: a device root in a temporary
// folder whose results database holds a given number of stand-alone stored
// measurements (both blobs and a result row each, 100 a customer, as a
// device in use carries them), and a result record's save as a measurement
// page runs it; and the lines that print a comparison timed side by side.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/registration.h"
#include "store/backup.h"
#include "store/columns.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/save_measurement.h"
#include "store/schema.h"
#include "store/settings.h"

namespace bench_support {

constexpr int kMeasurementsPerCustomer = 100;

// The stored blobs: a 300-byte header and a 100-byte measurement record.
inline const std::string& StoredHeader() {
  static const std::string header(300, '\x11');
  return header;
}
inline const std::string& StoredHex() {
  static const std::string hex(100, '\x22');
  return hex;
}

// The results database of a device root made for the benchmark, removed with
// it. The rows are written in one transaction; `fill` adds the benchmark's
// own rows inside it.
class StoredResults {
 public:
  explicit StoredResults(int measurements) {
    char tmpl[] = "/tmp/kalvor-bench-XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("KALVOR_ROOT", root_.c_str(), 1);
    std::filesystem::create_directories(root_ + "/FlashDisk/Melkaris/Lang");
    std::filesystem::create_directories(root_ + "/USB HD");
    OpenResultsDatabase();
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();
    SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));

    store::Transaction transaction;
    const int customers = (measurements + kMeasurementsPerCustomer - 1) / kMeasurementsPerCustomer;
    for (int c = 1; c <= customers; ++c) {
      ExecNarrowSql("INSERT INTO Customer VALUES(?, ?, 0, 0, '', '', '', 1, 0, 1)",
                    {c, "Customer " + std::to_string(c)});
    }
    for (int m = 0; m < measurements; ++m) {
      const int customer = m / kMeasurementsPerCustomer + 1;
      const int id = ExecNarrowSql(
          "INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Operator_name, "
          "DateTime, Customer_ID, last_save, last_recall, FOLDER_NAME, SAFETY_HEADER, "
          "MEASUREMENT_HEX, AUTO_TEST_ID_INSTANCE, VISTORN_CODE) VALUES (?, 2, 'Ann', "
          "'2024.03.07 09:05:10 ', ?, 0, 0, ?, ?, ?, -1, 126)",
          {m % kMeasurementsPerCustomer + 1, customer,
           "Customer " + std::to_string(customer) + "_0703240905_48217",
           SqlArg::Blob(StoredHeader().data(), StoredHeader().size()),
           SqlArg::Blob(StoredHex().data(), StoredHex().size())});
      ExecNarrowSql("INSERT INTO RPE4WIREResults (Measurement_ID, Result_ID, Result_TEXT) "
                    "VALUES (?, 0.12, '0.12 _')",
                    {id});
    }
    transaction.Commit();
  }
  ~StoredResults() {
    CloseResultsDatabase();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  StoredResults(const StoredResults&) = delete;
  StoredResults& operator=(const StoredResults&) = delete;

 private:
  std::string root_;
};

// The save operation of a result record, as a measurement page's record
// runs it: number, Measurement row, result row, columns, both blobs, then
// the save's end (commit and flush). True when all of it was stored: a
// benchmark that timed a save rolled back would time less than the work.
class BenchRecord : public SaveMeasurement {
 public:
  BenchRecord() { SetType(2); }
  bool SaveOperation(Customer& customer) {
    if (!Save(&customer)) return false;
    store::Transaction transaction;
    int row = InsertResultRow("RPE4WIREResults");
    ResultValue(1.0f).Store(row, "RPE4WIREResults");
    TextColumn(u"0.12 \u03A9", "RPE4WIREResults", "Result_TEXT").Save(row);
    FloatColumn(0.12f, "RPE4WIREResults", "Result_ID").Save(row);
    WriteSafetyHeader(126);
    MeasurementHex hex{};
    hex[0] = 'M';
    PutHexValue(hex.data(), 1, 0.12f);
    StoreMeasurementHex(hex);
    transaction.Commit();
    return EndSave() == SaveOutcome::kStored;
  }
};

// One whole save for the customer as the save thread makes it, waits
// excluded: the record's save operation, the integrity check and the backup
// into BackupDB\Last (the number before it set to 5, so the next is 6 and
// only that copy is made). Its time in ms; the saved row is deleted after
// the timing, so the database keeps its size. Nothing when nothing was
// stored.
inline std::optional<double> TimeOneSave(Customer& customer) {
  using Clock = std::chrono::steady_clock;
  SaveStoredCountSetting(5);
  BenchRecord record;
  const auto t0 = Clock::now();
  if (!record.SaveOperation(customer)) return std::nullopt;
  CheckDatabaseIntegrity();
  BackupDatabase();
  const auto t1 = Clock::now();
  ExecNarrowSql("DELETE FROM Measurement WHERE Measurement_ID = ?", {record.GetId()});
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Prints a comparison timed side by side in one run: the median of each side
// under its own name, and the first over the second as "ratio" (0 when the
// second has no figure). Returns the first side's median.
inline double ReportMedians(benchmark::State& state, const char* name, const std::vector<double>& ms,
                            const char* againstName, const std::vector<double>& againstMs) {
  const double median = Median(ms), against = Median(againstMs);
  state.counters[name] = median;
  state.counters[againstName] = against;
  state.counters["ratio"] = against > 0 ? median / against : 0.0;
  return median;
}

}  // namespace bench_support

// Every statement the remote-message library runs on the results database,
// in one place. The library sits on the platform alone (it is loaded into
// the remote-API service's process, not the main program's), so it keeps its
// own small connection instead of the main program's store; the statement
// texts are those the PC command set fixes, integers formatted in, names only
// ever bound.
//
// Failures are empty answers: a connection that did not open, a statement
// that fails, or no row gives nullopt, an empty list or 0. One connection
// belongs to one call of the library at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace lunetra::sql {

// How long a statement waits for the main program's write lock before it
// gives up (its answer is then the empty one).
constexpr std::uint32_t kBusyTimeoutMs = 2000;

class Connection {
 public:
  Connection() = default;
  ~Connection() { Close(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens an existing database read-write; a missing file stays missing
  // (the open fails and every query answers empty).
  bool Open(const std::string& hostPath);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::uint64_t busySince_ = 0;  // when the current statement first met a lock
};

std::optional<std::u16string> SettingText(Connection& db, int settingId);
std::vector<long long> CustomerIds(Connection& db);
std::optional<std::u16string> CustomerName(Connection& db, int customerId);
std::vector<long long> MeasurementCounters(Connection& db, int customerId);
enum class Blob { SafetyHeader, MeasurementHex };
// The blob of the last row that carries the counter (over all customers and
// measurement types); nullopt when no row does.
std::optional<std::string> MeasurementBlob(Connection& db, Blob which, int counter);
long long CountMeasurements(Connection& db, int customerId);
// Level 1 customers, 2 locations, 3 departments; any other level no names.
std::vector<std::u16string> LevelNames(Connection& db, int level);
// One statement on its own, committed at once; the result is not reported.
// A first customer that would get id 0 is renumbered to 1.
void InsertCustomer(Connection& db, std::u16string_view name);

}  // namespace lunetra::sql

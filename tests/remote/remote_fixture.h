// A device root with a small results database for the remote-message
// library, and calls into the library in this process.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/heap.h"
#include "remote/entry.h"
#include "tests/support/temp_root.h"

namespace remote_test {

// Gives each test a small SQLite database under the temporary root and runs the library's entry in
// the same process. SetUp opens db_ and creates the tables; a test fills them with Exec or
// AddMeasurement, sends a request through Call and reads the outcome back with Rows. The database
// helpers share db_, so they work only between SetUp and TearDown. Bytes keeps zeros, so Bytes({1,
// 0, 255}) has length 3.
inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// The tables the library reads, with the main program's column names.
inline const char kSchema[] =
    "CREATE TABLE Settings (SettingID INTEGER NOT NULL PRIMARY KEY, SettingValue VARCHAR(40));"
    "CREATE TABLE Customer (Customer_ID INTEGER PRIMARY KEY, Customer_name TEXT, last_save INTEGER, "
    "last_recall INTEGER, Level_2_Text TEXT, Level_3_Text TEXT, Comment_Text TEXT, last_counter INTEGER, "
    "bar INTEGER, autoTest_counter INTEGER);"
    "CREATE TABLE Location (Location_ID INTEGER PRIMARY KEY, Location_name TEXT, last_save INTEGER, "
    "last_recall INTEGER);"
    "CREATE TABLE Department (Department_ID INTEGER PRIMARY KEY, Department_name TEXT, last_save INTEGER, "
    "last_recall INTEGER, last_counter INTEGER);"
    "CREATE TABLE Measurement (Measurement_ID INTEGER PRIMARY KEY, Measurement_Counter INTEGER, "
    "Measurement_Type INTEGER, Customer_ID INTEGER, SAFETY_HEADER BLOB, MEASUREMENT_HEX BLOB);";

class RemoteTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    // The folder comes first because sqlite3_open creates a missing file but not a missing
    // directory.
    temp_.MakeDir("FlashDisk/Melkaris");
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &db_), SQLITE_OK);
    Exec(kSchema);
  }
  // sqlite3_close refuses while a statement is still open, which is why AddMeasurement and Rows
  // finalize theirs.
  void TearDown() override { sqlite3_close(db_); }

  std::string DbPath() const { return root_ + "/FlashDisk/Melkaris/melkaris.db"; }

  void Exec(const std::string& sql) {
    char* error = nullptr;
    // A failed ASSERT leaves only this helper; the calling test carries on unless it checks for
    // the failure.
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << sql << ": " << (error ? error : "");
  }
  void AddMeasurement(int counter, int type, int customer, const std::string& header, const std::string& hex) {
    sqlite3_stmt* st = nullptr;
    // Measurement_ID is left out, so SQLite numbers the row itself: 1 in an empty table, then one
    // above the highest.
    ASSERT_EQ(sqlite3_prepare_v2(db_,
                                 "INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, "
                                 "SAFETY_HEADER, MEASUREMENT_HEX) VALUES (?,?,?,?,?)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    sqlite3_bind_int(st, 1, counter);
    sqlite3_bind_int(st, 2, type);
    sqlite3_bind_int(st, 3, customer);
    sqlite3_bind_blob(st, 4, header.data(), static_cast<int>(header.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 5, hex.data(), static_cast<int>(hex.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
  }
  // Rows of a query, columns joined by '|'.
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
    // A failed prepare leaves st null, so the result is empty after the expectation has reported
    // it.
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (i) row += "|";
        // Numbers come back as text and SQL NULL as a null pointer: a row of 7, NULL and 'a'
        // becomes 7|NULL|a.
        const auto* text = sqlite3_column_text(st, i);
        row += text ? reinterpret_cast<const char*>(text) : "NULL";
      }
      rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
  }

  // One call of the library's entry: the reply bytes, nullopt for no reply.
  // Checks the block's hand-over: zero-filled beyond the reply, from the
  // process's local heap (freed here with its free).
  std::optional<std::string> Call(const std::string& request) {
    // Neither output starts at its "no reply" value, so a null block with size 0 can only have
    // come from Serve.
    std::uint32_t size = 12345;
    std::uint8_t* block = reinterpret_cast<std::uint8_t*>(&size);
    lunetra::Serve(static_cast<std::uint32_t>(request.size()), reinterpret_cast<const std::uint8_t*>(request.data()),
                   &size, &block);
    if (block == nullptr) {
      EXPECT_EQ(size, 0u);
      return std::nullopt;
    }
    // Copied by size, since a reply may hold zero bytes, and before the block is freed. A non-null
    // block of size 0 gives an empty string, not nullopt.
    std::string reply(reinterpret_cast<const char*>(block), size);
    platform::LocalFree(block);
    return reply;
  }

  sqlite3* db_ = nullptr;
};

}  // namespace remote_test

// A fresh device root per test with the results database open, and small
// helpers that read the database back with plain SQLite.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/database.h"
#include "store/language.h"
#include "store/program_state.h"
#include "store/schema.h"
#include "tests/support/temp_root.h"

class StoreTest : public ::testing::Test {
 public:
  // A fresh root per SetUp, so a test may run TearDown and SetUp again to
  // start over on a new device.
  void SetUp() override {
    temp_.emplace();
    root_ = temp_->path();
    std::filesystem::create_directories(root_ + "/FlashDisk/Melkaris/Lang");
    AutoEditMode = false;
    AutoRunMode = false;
    BarcodeEntry = false;
    NewDatabase = false;
    SetCeddkHardware(false);
  }

  void TearDown() override {
    CloseLanguageDatabase();
    CloseResultsDatabase();
    AutoEditMode = false;
    AutoRunMode = false;
    BarcodeEntry = false;
    temp_.reset();
  }

  // Opens the database and runs the start-up schema step on it.
  void StartDatabase() {
    ASSERT_TRUE(OpenResultsDatabase());
    CreateOrUpgradeDatabase();
  }

  std::string DbFile() const { return root_ + "/FlashDisk/Melkaris/melkaris.db"; }

  // Rows of a query on the program's connection, each column as text
  // ("NULL" for a null), joined by '|'.
  static std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(ResultsDatabase(), sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot prepare: " << sql << ": " << sqlite3_errmsg(ResultsDatabase());
      return rows;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (i) row += '|';
        const unsigned char* t = sqlite3_column_text(st, i);
        row += t ? reinterpret_cast<const char*>(t) : "NULL";
      }
      rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
  }

  static std::string One(const std::string& sql) {
    auto rows = Rows(sql);
    return rows.empty() ? std::string("<no row>") : rows.back();
  }

  // A language file under Lang\ with text 1 of each id (values bound), made
  // the current language through SettingID 44.
  void UseLanguageTexts(const std::vector<std::pair<int, std::string>>& rows,
                        const std::string& file = "ENGLISH.db") {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root_ + "/FlashDisk/Melkaris/Lang/" + file).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE TEXTS (ID INTEGER, TEXT1 TEXT, TEXT2 TEXT, TEXT3 "
                               "TEXT, TEXT4 TEXT, TEXT5 TEXT, TEXT6 TEXT)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO TEXTS (ID, TEXT1) VALUES (?, ?)", -1, &st, nullptr);
    for (const auto& [id, text] : rows) {
      sqlite3_bind_int(st, 1, id);
      sqlite3_bind_text(st, 2, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (44, ?)",
                  {"\\FlashDisk\\Melkaris\\Lang\\" + file});
    OpenLanguageDatabase();
  }

  std::optional<testing_support::TempRoot> temp_;
  std::string root_;
};

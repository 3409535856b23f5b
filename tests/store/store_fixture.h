// A fresh device root per test with the results database open, and small
// helpers that read the database back with plain SQLite. A test fails on an
// SQL error it did not announce with sqlErrors_.Expect.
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
#include "tests/support/store_support.h"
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
    sqlErrors_.Verify();
    CloseLanguageDatabase();
    CloseResultsDatabase();
    AutoEditMode = false;
    AutoRunMode = false;
    BarcodeEntry = false;
    temp_.reset();
  }

  // Opens the database and runs the start-up schema step on it.
  void StartDatabase() { ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase()); }

  std::string DbFile() const { return root_ + "/FlashDisk/Melkaris/melkaris.db"; }

  // Rows of a query on the program's connection, each column as text
  // ("NULL" for a null), joined by '|'.
  static std::vector<std::string> Rows(const std::string& sql) {
    return testing_support::Rows(sql);
  }

  static std::string One(const std::string& sql) {
    auto rows = Rows(sql);
    return rows.empty() ? std::string("<no row>") : rows.back();
  }

  // A language file under Lang\ with text 1 of each id, made the current
  // language through SettingID 44.
  void UseLanguageTexts(const std::vector<std::pair<int, std::string>>& rows,
                        const std::string& file = "ENGLISH.db") {
    ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(root_, rows, file));
  }

  testing_support::SqlErrorWatch sqlErrors_;
  std::optional<testing_support::TempRoot> temp_;
  std::string root_;
};

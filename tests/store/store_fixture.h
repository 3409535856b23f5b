// A fresh device root per test with the results database open, and small
// helpers that read the database back with plain SQLite. A test fails on an
// SQL error it did not announce with sqlErrors_.Expect.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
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
#include "platform/core/hardware.h"

// The rows a run of statements inserted into Settings, each as its
// SettingID, and into Operator, each as "Operator", in the order they ran.
inline std::vector<std::string> InsertedSettings(const std::vector<std::string>& statements) {
  const std::string settings = "INSERT INTO Settings(SettingID,SettingValue) VALUES(";
  std::vector<std::string> rows;
  for (const std::string& sql : statements) {
    if (sql.rfind(settings, 0) == 0) {
      rows.push_back(sql.substr(settings.size(), sql.find(',', settings.size()) - settings.size()));
    } else if (sql.rfind("INSERT INTO Operator", 0) == 0) {
      rows.push_back("Operator");
    }
  }
  return rows;
}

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
    platform::SetCeddkHardware(false);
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

  // The file change counter of the database header (bytes 24..27): every
  // commit that writes the file raises it, one that changes nothing leaves it.
  std::uint32_t FileChangeCounter() const {
    std::ifstream in(DbFile(), std::ios::binary);
    unsigned char b[28] = {};
    in.read(reinterpret_cast<char*>(b), sizeof b);
    return (std::uint32_t{b[24]} << 24) | (std::uint32_t{b[25]} << 16) |
           (std::uint32_t{b[26]} << 8) | b[27];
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

// Set-up and read-back helpers for tests that run on the program's results
// and language databases inside a temporary device root (see temp_root.h).
// Called on the test's thread. They report through GoogleTest assertions;
// wrap a call in ASSERT_NO_FATAL_FAILURE where later steps depend on it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/registration.h"
#include "store/database.h"
#include "store/language.h"
#include "store/schema.h"
#include "tests/support/bin_dir.h"

namespace testing_support {

// Watches the store's SQL errors while it lives (one watch at a time) and
// fails the running test on each one the test did not announce. A fixture
// that runs on the results database holds one and calls Verify in its
// TearDown; a test that runs a statement SQLite must refuse says so with
// Expect. Errors arrive from any thread; Verify runs on the test's thread
// after the test's own threads have ended.
class SqlErrorWatch {
 public:
  SqlErrorWatch() : state_(std::make_shared<State>()) {
    SetSqlErrorObserver([state = state_](const SqlError& error) {
      std::lock_guard<std::mutex> lock(state->mutex);
      state->errors.push_back(error);
    });
  }
  ~SqlErrorWatch() { SetSqlErrorObserver({}); }
  SqlErrorWatch(const SqlErrorWatch&) = delete;
  SqlErrorWatch& operator=(const SqlErrorWatch&) = delete;

  // Announces `times` errors whose SQLite message contains `messagePart`;
  // Verify fails when one did not come.
  void Expect(const std::string& messagePart, int times = 1) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    for (int i = 0; i < times; ++i) state_->expected.push_back(messagePart);
  }

  // The errors reported so far.
  std::vector<SqlError> Errors() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->errors;
  }

  // Adds a failure for each error nobody announced and for each announced
  // one that never came, then starts over.
  void Verify() {
    std::vector<SqlError> errors;
    std::vector<std::string> expected;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      errors.swap(state_->errors);
      expected.swap(state_->expected);
    }
    for (const SqlError& e : errors) {
      auto match = std::find_if(expected.begin(), expected.end(), [&](const std::string& part) {
        return e.message.find(part) != std::string::npos;
      });
      if (match != expected.end()) {
        expected.erase(match);
      } else {
        ADD_FAILURE() << "unexpected SQL error " << e.code << ": " << e.message << " in: " << e.sql;
      }
    }
    for (const std::string& part : expected) ADD_FAILURE() << "the expected SQL error \"" << part << "\" never came";
  }

 private:
  struct State {
    std::mutex mutex;
    std::vector<SqlError> errors;       // guarded by mutex
    std::vector<std::string> expected;  // guarded by mutex
  };
  std::shared_ptr<State> state_;
};

// Language texts by id: TEXT1 of each row.
using LanguageTexts = std::vector<std::pair<int, std::string>>;

// Opens the results database at its device path under KALVOR_ROOT (its
// folder must exist) and runs the start-up schema step on it, as the program
// does on a new device: after registering the program's measurement
// functions, whose tables and page settings the schema step creates.
inline void StartResultsDatabase() {
  RegisterMeasurementFunctions();
  ASSERT_TRUE(OpenResultsDatabase()) << "the results database could not be opened";
  CreateOrUpgradeDatabase();
}

// The statements the program's results connection runs while it lives, as
// SQLite expands them with their bound values, in the order they ran.
class StatementTrace {
 public:
  StatementTrace() { sqlite3_trace_v2(ResultsDatabase(), SQLITE_TRACE_STMT, &StatementTrace::Trace, this); }
  ~StatementTrace() { sqlite3_trace_v2(ResultsDatabase(), 0, nullptr, nullptr); }
  StatementTrace(const StatementTrace&) = delete;
  StatementTrace& operator=(const StatementTrace&) = delete;

  std::vector<std::string> Texts() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }

 private:
  static int Trace(unsigned, void* self, void* statement, void*) {
    auto* trace = static_cast<StatementTrace*>(self);
    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    std::lock_guard<std::mutex> lock(trace->mutex_);
    trace->texts_.push_back(sql ? sql : "");
    sqlite3_free(sql);
    return 0;
  }
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;  // guarded by mutex_
};

// "T<id>" for each id: texts a test can recognise on screen.
inline LanguageTexts IdTexts(const std::vector<int>& ids) {
  LanguageTexts texts;
  for (int id : ids) texts.push_back({id, "T" + std::to_string(id)});
  return texts;
}

// Writes a language file at a host path: a TEXTS table in UTF-16, as the
// device's files are, with TEXT1 of each id and the other texts NULL.
inline void WriteLanguageFile(const std::string& hostPath, const LanguageTexts& texts) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(hostPath.c_str(), &db), SQLITE_OK) << "cannot create " << hostPath;
  const char* create =
      "PRAGMA encoding = \"UTF-16\"; CREATE TABLE TEXTS (ID INTEGER, TEXT1 TEXT, TEXT2 TEXT, "
      "TEXT3 TEXT, TEXT4 TEXT, TEXT5 TEXT, TEXT6 TEXT)";
  if (sqlite3_exec(db, create, nullptr, nullptr, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot create the texts table in " << hostPath << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return;
  }
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO TEXTS (ID, TEXT1) VALUES (?, ?)", -1, &st, nullptr);
  for (const auto& [id, text] : texts) {
    sqlite3_bind_int(st, 1, id);
    sqlite3_bind_text(st, 2, text.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << "text " << id << ": " << sqlite3_errmsg(db);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Writes Lang\<file> under the device root at rootPath, makes it the
// current language (SettingID 44) and opens it. The results database must be
// open. The setting is written directly, so no flash flush is counted.
inline void UseLanguage(const std::string& rootPath, const LanguageTexts& texts,
                        const std::string& file = "ENGLISH.db") {
  const std::string folder = rootPath + "/FlashDisk/Melkaris/Lang";
  std::filesystem::create_directories(folder);
  ASSERT_NO_FATAL_FAILURE(WriteLanguageFile(folder + "/" + file, texts));
  ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (44, ?)",
                {"\\FlashDisk\\Melkaris\\Lang\\" + file});
  OpenLanguageDatabase();
}

// The demo device's English table, as the build lays it down, copied under
// the device root at rootPath and made the current language, as UseLanguage.
inline void UseBuiltEnglish(const std::string& rootPath) {
  namespace fs = std::filesystem;
  const fs::path built = fs::path(BinDir()).parent_path() / "Lang" / "ENGLISH.db";
  const fs::path lang = fs::path(rootPath) / "FlashDisk/Melkaris/Lang";
  fs::create_directories(lang);
  ASSERT_TRUE(fs::copy_file(built, lang / "ENGLISH.db", fs::copy_options::overwrite_existing))
      << "no built English table at " << built;
  ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (44, ?)", {"\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db"});
  OpenLanguageDatabase();
}

// Rows of a query on the program's connection, each column as text ("NULL"
// for a null), joined by '|'.
inline std::vector<std::string> Rows(const std::string& sql) {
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

}  // namespace testing_support

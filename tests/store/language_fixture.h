// A results database and two small language databases (English, German)
// in a fresh device root.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "store/language.h"
#include "store/settings.h"
#include "tests/store/store_fixture.h"

// Gives a test two language files to read and a way to choose between them. SetUp writes both
// files but opens neither, so a test that reads a text before SelectLanguage runs meets the
// unopened state. SelectLanguage stores the path as setting 44 and then opens the language
// database, which takes its path from that setting.
class LanguageTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    StartDatabase();
    // A global that outlives a test, so an index left by an earlier one is cleared here.
    LanguageIndex = 0;
    WriteLanguage("ENGLISH.db", {
        {"1", "'Save'", "NULL", "NULL", "NULL", "NULL", "NULL"},
        {"2", "'Line one' || char(13)", "'two' || char(13)", "'three'", "'four'", "'five'", "'six'"},
        {"3", "'One line'", "''", "''", "''", "''", "''"},
        {"4", "'100% sure %s %d'", "NULL", "NULL", "NULL", "NULL", "NULL"},
        {"5", "'" + std::string(130, 'L') + "'", "NULL", "NULL", "NULL", "NULL", "NULL"},
        {"6", "'Accept'", "NULL", "NULL", "NULL", "NULL", "NULL"},
    });
    WriteLanguage("GERMAN.db", {{"1", "'Speichern'", "NULL", "NULL", "NULL", "NULL", "NULL"}});
  }

  // A language database as the device gets it: table TEXTS, UTF-16.
  void WriteLanguage(const std::string& file, const std::vector<std::vector<std::string>>& rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root_ + "/FlashDisk/Melkaris/Lang/" + file).c_str(), &db), SQLITE_OK);
    std::string sql =
        "PRAGMA encoding = \"UTF-16\"; CREATE TABLE TEXTS (ID INTEGER, TEXT1 TEXT, TEXT2 TEXT, "
        "TEXT3 TEXT, TEXT4 TEXT, TEXT5 TEXT, TEXT6 TEXT);";
    for (const auto& r : rows) {
      // Cells are pasted as SQL expressions: texts bring their own quotes, and NULL stays distinct
      // from ''.
      sql += "INSERT INTO TEXTS VALUES(" + r[0];
      for (std::size_t i = 1; i < r.size(); ++i) sql += ", " + r[i];
      sql += ");";
    }
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  static void SelectLanguage(const char* devicePath) {
    SaveNarrowStringSetting(Setting::SettingNarrowText(44, devicePath));
    OpenLanguageDatabase();
  }
};

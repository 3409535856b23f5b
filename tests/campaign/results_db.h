// The harness's own reading of the program's results database: a read-only
// connection of its own (the program may be running), rows as byte strings
// so that blobs compare exactly.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace campaign {

using Row = std::vector<std::string>;

// The rows of `sql`, every column as its bytes (NULL as "<null>"); `ok` is
// false when the file could not be read.
inline std::vector<Row> ReadRows(const std::string& file, const std::string& sql, bool* ok = nullptr) {
  std::vector<Row> rows;
  sqlite3* db = nullptr;
  bool good = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  sqlite3_stmt* st = nullptr;
  if (good) {
    sqlite3_busy_timeout(db, 5000);
    good = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
  }
  int rc = SQLITE_DONE;
  while (good && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    Row row;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
      if (sqlite3_column_type(st, c) == SQLITE_NULL) {
        row.push_back("<null>");
        continue;
      }
      const void* bytes = sqlite3_column_blob(st, c);
      const int n = sqlite3_column_bytes(st, c);
      row.emplace_back(static_cast<const char*>(bytes), static_cast<std::size_t>(bytes ? n : 0));
    }
    rows.push_back(std::move(row));
  }
  good = good && rc == SQLITE_DONE;
  sqlite3_finalize(st);
  sqlite3_close(db);
  if (ok) *ok = good;
  return rows;
}

// The first column of the first row, or `missing`.
inline std::string ReadOne(const std::string& file, const std::string& sql, const std::string& missing = "<no row>") {
  auto rows = ReadRows(file, sql);
  return rows.empty() || rows[0].empty() ? missing : rows[0][0];
}

}  // namespace campaign

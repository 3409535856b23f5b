// Reading a results database as another process would: a read-only
// connection of its own that waits up to 2 s for the writer (the running
// program in a system test; the program's own connection in a store test).
#pragma once

#include <sqlite3.h>

#include <string>

namespace testing_support {

// The first column of the first row of sql on the results database under
// the device root at root, as text; "<no row>" when there is none or the
// database cannot be read. `storage` is the program's folder under the
// root: "FlashDisk/Melkaris", "Mounted_Volume" on the CEDDK hardware.
inline std::string QueryDevice(const std::string& root, const std::string& sql,
                               const std::string& storage = "FlashDisk/Melkaris") {
  sqlite3* db = nullptr;
  const std::string path = root + "/" + storage + "/melkaris.db";
  std::string out = "<no row>";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(st, 0);
      out = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

}  // namespace testing_support

// Builds a language database (table TEXTS: ID and six texts, UTF-16) from a
// tab-separated text table: lang_build TABLE.tsv OUTPUT.db. Each line holds a
// text id and up to six texts; lines starting with '#' and blank lines are
// skipped. Missing texts are stored as NULL. The output is written to a
// temporary file and renamed into place. Exit status 0 on success.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::cerr << "lang_build: " << (err ? err : "error") << "\n";
    sqlite3_free(err);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lang_build TABLE.tsv OUTPUT.db\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "lang_build: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string tmp = std::string(argv[2]) + ".tmp";
  std::remove(tmp.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) {
    std::cerr << "lang_build: cannot create " << tmp << "\n";
    sqlite3_close(db);
    return 1;
  }
  bool ok = Exec(db, "PRAGMA encoding = \"UTF-16\"") &&
            Exec(db,
                 "CREATE TABLE TEXTS (ID INTEGER PRIMARY KEY, TEXT1 TEXT, TEXT2 TEXT, TEXT3 TEXT, "
                 "TEXT4 TEXT, TEXT5 TEXT, TEXT6 TEXT)") &&
            Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  ok = ok && sqlite3_prepare_v2(db, "INSERT INTO TEXTS VALUES(?,?,?,?,?,?,?)", -1, &insert,
                                nullptr) == SQLITE_OK;
  std::string line;
  int lineNo = 0;
  while (ok && std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string f;
    while (std::getline(ss, f, '\t')) fields.push_back(f);
    char* end = nullptr;
    long id = std::strtol(fields[0].c_str(), &end, 10);
    if (fields.size() < 2 || fields.size() > 7 || *end != '\0') {
      std::cerr << argv[1] << ":" << lineNo << ": expected an id and one to six texts\n";
      ok = false;
      break;
    }
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    sqlite3_bind_int64(insert, 1, id);
    for (std::size_t i = 1; i < fields.size(); ++i) {
      sqlite3_bind_text(insert, static_cast<int>(i + 1), fields[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    if (sqlite3_step(insert) != SQLITE_DONE) {
      std::cerr << argv[1] << ":" << lineNo << ": " << sqlite3_errmsg(db) << "\n";
      ok = false;
    }
  }
  sqlite3_finalize(insert);
  ok = ok && Exec(db, "COMMIT");
  sqlite3_close(db);
  if (!ok || std::rename(tmp.c_str(), argv[2]) != 0) {
    std::remove(tmp.c_str());
    std::cerr << "lang_build: " << argv[2] << " not written\n";
    return 1;
  }
  return 0;
}

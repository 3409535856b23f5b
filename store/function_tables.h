// What the results database keeps of each measurement function, handed in by
// the function's own folder: its result table (name, creating statement and
// the table's place in the schema), the writer of its page's factory
// settings and the save thread's wait for its results. The schema, the
// clearing of the whole memory, the stored auto tests, the factory defaults
// and the save thread walk what is registered and never name a function
// (shell/measurement_functions.h forwards each function's part).
//
// Places are the order a new database has always been built in, which its
// file keeps (sqlite_master's rows, the tables' root pages, the settings'
// rows) and the memory clearing's statements follow:
//   tables   the table's number in a new database's creation order: the
//            store's own Settings 1, Customer 2, Location 3, Department 4,
//            Measurement 5, AUTOTESTResults 17, Operator 19, StandardLimits
//            20, StandardTimers 21, Translations 22, AUTOStep 24, AUTOTest 25;
//            a function's table takes a free number between them.
//   defaults the writer's number among the factory writers: the function
//            pages' writers come first (1 to 19), then the store's own last
//            function page and level captions 20, operator "Default" 21,
//            language 22, SAFETY 23, voltages 24, tester identity 25,
//            measurement counter 27, language again 28, sound 29.
// Equal places keep their registration order.
//
// Threads: registration runs once at start-up, before the database's
// schema step; the look-ups are safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

// Ends the creating statement of every result table: its Measurement_ID
// links the row to its Measurement row, which takes it along when deleted.
#define STORE_MEASUREMENT_FOREIGN_KEY                                            \
  ", FOREIGN KEY(Measurement_ID) REFERENCES Measurement(Measurement_ID) ON DELETE " \
  "CASCADE ON UPDATE CASCADE"

namespace store {

// How the schema treats a function's result table.
struct ResultTableSchema {
  // "CREATE TABLE IF NOT EXISTS <table> (...)"; texts and column order are an
  // external format (stored files, the remote library, the PC application).
  const char* create = nullptr;
  int place = 0;  // see above
  // An older database gains the table at start-up when it lacks it.
  bool createdOnUpgrade = false;
  // Emptied by its own statement when the whole memory is cleared; a table
  // without one is emptied by the cascade from Measurement alone.
  bool clearedWithMemory = true;
  // An older layout declared its Measurement_ID REAL, which SQLite refuses as
  // the child key of Measurement's INTEGER PRIMARY KEY while foreign keys are
  // on: the upgrade rebuilds such a table with INTEGER, its rows kept.
  bool measurementIdOnceReal = false;
};

// The function page's factory settings: a writer that stores its SettingIDs
// with the Save writers (store/settings.h), in its own order.
struct FactoryDefaults {
  void (*write)() = nullptr;
  int place = 0;  // see above
};

// How long the save thread waits before it stores a result of the type, on
// top of the wait every save makes: the board's last lines of some
// functions arrive that much later.
struct SaveWait {
  std::uint32_t autoTestMs = 0;  // while an auto test runs
  std::uint32_t alwaysMs = 0;    // in every mode
};

// Names the result table of a measurement type, replacing an earlier name.
// The name is a constant text that outlives the program's use of it.
void RegisterResultTable(int type, const char* table);
// The table's creation and clearing, replacing an earlier one of the type.
void RegisterResultTableSchema(int type, ResultTableSchema schema);
// The type's factory settings writer, replacing an earlier one.
void RegisterFactoryDefaults(int type, FactoryDefaults defaults);
// The type's save wait, replacing an earlier one.
void RegisterSaveWait(int type, SaveWait wait);

// The registered result table of a measurement type; null for the auto-test
// type 49 and any other type without one, whose rows have no result row to
// copy.
const char* ResultTableOfType(int type);

struct RegisteredTable {
  const char* table = nullptr;
  ResultTableSchema schema;
};
// The registered save wait of a measurement type; none for a type without
// one.
SaveWait SaveWaitOfType(int type);

// The registered tables with a creating statement, by place.
std::vector<RegisteredTable> RegisteredResultTables();
// The registered writers, by place.
std::vector<FactoryDefaults> RegisteredFactoryDefaults();

}  // namespace store

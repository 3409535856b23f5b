// The results database's schema: creation of a new database with its factory
// settings and built-in rows, and the in-place upgrade of an older one.
//
// Stored files, the remote library and the PC application read this database:
// table and column names, their order and declared types are an external
// format and are kept exactly, historic spellings included.
#pragma once

#include <optional>

#include "store/database.h"

// Runs once per program start on the UI thread, after the database is open
// and tested and before the language database is opened, with no transaction
// open on this thread. Switches foreign keys
// on; when the Settings table can be created the database is new: every table,
// the factory settings, the operator "Default" and the built-in rows are
// written and NewDatabase is set. Otherwise the upgrade statements run, and a
// result table registered as once declaring its Measurement_ID REAL
// (store/function_tables.h) that still does is rebuilt with INTEGER, its rows
// kept. Every failing statement is ignored. Returns whether the database was
// new. With no measurement function registered the database is refused: it
// is left untouched and false is returned.
bool CreateOrUpgradeDatabase();
// The same, leaving `writes` (empty on entry) open on this thread for the
// caller to commit, followed by the flash flush: a new database's tables and
// settings are part of it, so they commit with what the caller writes next,
// whole or not at all. The upgrade of an older database runs before it is
// opened: the foreign-key switch and the rebuild cannot run inside a
// transaction.
bool CreateOrUpgradeDatabase(std::optional<store::Transaction>& writes);


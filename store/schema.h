// The results database's schema: creation of a new database with its factory
// settings and built-in rows, and the in-place upgrade of an older one.
//
// Stored files, the remote library and the PC application read this database:
// table and column names, their order and declared types are an external
// format and are kept exactly, historic spellings included.
#pragma once

// Runs once per program start on the UI thread, after the database is open
// and tested and before the language database is opened. Switches foreign keys
// on; when the Settings table can be created the database is new: every table,
// the factory settings, the operator "Default" and the built-in rows are
// written and NewDatabase is set. Otherwise the upgrade statements run, and an
// HVFlashResults whose Measurement_ID is still declared REAL is rebuilt with
// INTEGER, its rows kept. Every failing statement is ignored. Returns whether
// the database was new.
bool CreateOrUpgradeDatabase();


// Program-wide flags and captions that the data store reads or writes, or
// that writers in different layers share, and that the shell, the pages and
// the save thread read. They live here, below every library that uses them,
// so that every library above can reach them.
// Flags are atomics, safe from any thread; the captions are guarded by
// a mutex of their own.
#pragma once

#include <atomic>
#include <mutex>
#include <string_view>
#include <string>

// An auto test is being built or edited (settings writers are then skipped).
extern std::atomic<bool> AutoEditMode;
// An auto test is being run (settings writers are then skipped).
extern std::atomic<bool> AutoRunMode;
// An auto test is being built, edited or run: the page settings, presets and
// selections it changes are then not stored.
inline bool AutoTestMode() { return AutoEditMode.load() || AutoRunMode.load(); }
// The text being entered came from the barcode reader (a customer added now
// gets bar = 1).
extern std::atomic<bool> BarcodeEntry;
// The database was missing at start, or its Settings table was just created.
extern std::atomic<bool> NewDatabase;
// The HV test may start without the password. Kept here because its writers
// sit in three layers that cannot reach one another: start-up (from the
// stored SAFETY setting), the SAFETY settings page, and the HV page's
// password pad; the HV page's START reads it.
extern std::atomic<bool> HvUnlocked;

// The auto-test modes, the barcode flag and the HV unlock cleared, as
// before start-up (NewDatabase belongs to the database's opening and stays).
void ResetStoreProgramState();

// Captions of the three memory levels (19 characters at most), loaded at
// start-up from SettingIDs 34, 35 and 36 and changed by SetLevel1Name ...
// Read with LevelCaption(n) from any thread.
std::u16string LevelCaption(int level);  // level 1..3; empty for others
void SetLevelCaption(int level, std::u16string_view text);  // cut to 19
// Reads SettingIDs 34, 35, 36 into the three captions.
void LoadLevelCaptions();

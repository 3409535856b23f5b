// Language texts: every user-visible message, caption and label is a text id
// looked up in the language database named by SettingID 44 (a read-only
// SQLite file with the table TEXTS: the id and six texts).
//
// Threads: safe from any thread. The text buffers are kept per thread, so the
// save and export threads never overwrite a text the UI thread is using;
// within one thread the next GetText replaces the text GetText returned, and
// GetText2 keeps its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

struct sqlite3;

// The current language, from the path of SettingID 44: ENGLISH 0, ITALIAN 1,
// GERMAN 2, FRENCH 3, SPANISH 4; a path that is none of the five keeps it.
extern std::atomic<int> LanguageIndex;

// Buffer sizes, in characters with the terminator.
constexpr std::size_t kTextLineSize = 60;
constexpr std::size_t kGetTextSize = 100;

// Reads SettingID 44 from the results database, sets LanguageIndex from it,
// closes the previous language connection and opens the file it names. A
// missing or unreadable file leaves every text empty.
void OpenLanguageDatabase();
// Opens the factory language file (the one a new database names), for a
// start whose results database is too damaged to name one.
void OpenDefaultLanguageDatabase();
// Whether a language file is open (texts can have words).
bool LanguageDatabaseOpen();
void CloseLanguageDatabase();

// Empties this thread's six line buffers, reads the row of the id and copies
// its texts 1 to 6 into out1 .. out6 (each `size` characters with the
// terminator; a NULL text or a missing row leaves its output as it was), then
// removes one trailing carriage return from each output.
void LoadTextRow(int textId, char16_t* out1, char16_t* out2, char16_t* out3, char16_t* out4,
                 char16_t* out5, char16_t* out6, std::size_t size);

// Reads the row of the id into this thread's six line buffers.
void LoadSharedTextLines(int textId);

// Text 1 of the id in the current language, empty when the id has no row;
// texts 2 to 6 land in this thread's line buffers 2 to 6. Valid until this
// thread's next GetText.
const char16_t* GetText(int textId);
// The same with a buffer of its own.
const char16_t* GetText2(int textId);
// This thread's line buffer n (1 to 6); empty for other n.
const char16_t* SharedTextLine(int line);

// Reads many texts as one: while it lives the language file stays under one
// read lock, instead of each text taking the lock and checking the file
// again, and an id read before is not read again (a language's captions for
// every page are several hundred texts of under two hundred ids).
// Texts other threads read meanwhile are read under it too; a language
// switch meanwhile ends it. Nested batches are part of the outer one.
class LanguageReadBatch {
 public:
  LanguageReadBatch();
  ~LanguageReadBatch();
  LanguageReadBatch(const LanguageReadBatch&) = delete;
  LanguageReadBatch& operator=(const LanguageReadBatch&) = delete;

 private:
  sqlite3* connection_ = nullptr;  // the connection it began on
};

// The device paths of the five language files of the running hardware.
std::u16string LanguageFilePath(std::u16string_view fileName);  // "ENGLISH.db" -> full path

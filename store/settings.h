// The settings store: every user setting is one row of the table Settings,
// addressed by its SettingID, its value kept as text ("5", "5.000000",
// "CUSTOMER"). Readers return a new record; writers take a record and leave it
// to the caller.
//
// Threads: settings are read and written on the UI thread; the save thread
// reads and raises the stored-count setting; the last function is written on
// a thread of its own (SaveLastFunction). All functions are safe from any
// thread (they run on the serialized results connection); a Setting record
// itself belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// One setting: a SettingID and a value of the kind its SettingID has
// (integer, float, narrow or wide text). The record carries no kind tag: code
// that builds or reads a record knows the kind of its setting. A text record
// borrows its text (the builder keeps it alive), except a record returned by
// GetStringSetting, which owns a copy of the stored text.
class Setting {
 public:
  Setting() = default;  // SettingID -1
  Setting(int settingId, int value);
  static Setting SettingFloat(int settingId, float value);
  static Setting SettingNarrowText(int settingId, const char* text);
  static Setting SettingWideText(int settingId, const char16_t* text);

  int GetId() const { return id_; }
  // The value word as an integer (a float record yields its bit pattern).
  int GetValue() const { return static_cast<int>(word_); }
  void SetValue(int value) { word_ = static_cast<std::uint32_t>(value); }
  float GetFloatValue() const;
  void SetFloatValue(float value);
  // The wide text the record refers to (null for none).
  const char16_t* GetText() const { return wide_; }
  // Makes the record refer to `text`; copies nothing and frees nothing.
  void SetText(const char16_t* text) { wide_ = text; }
  const char* GetNarrowText() const { return narrow_; }

 private:
  friend std::unique_ptr<Setting> GetStringSetting(int settingId);
  int id_ = -1;
  std::uint32_t word_ = 0;
  const char* narrow_ = nullptr;
  const char16_t* wide_ = nullptr;
  std::shared_ptr<std::u16string> owned_;  // the copy of GetStringSetting
};

// Longest text GetStringSetting returns.
constexpr std::size_t kSettingTextMax = 49;

// --- Readers: "SELECT * FROM Settings WHERE SettingID = %d;", last row wins;
// a missing row or a value that is no number reads as 0, 0.0 or "".
std::unique_ptr<Setting> GetIntSetting(int settingId);
std::unique_ptr<Setting> GetFloatSetting(int settingId);
std::unique_ptr<Setting> GetStringSetting(int settingId);
// The stored text in the device's 8-bit code page, cut to the buffer and
// terminated; the buffer is left unchanged when there is no row.
void ReadSettingText(int settingId, char* buffer, std::size_t size);

// A Save or Update writer whose row holds the value already (the same text)
// writes and flushes nothing: the file is left exactly as it was.

// --- Save writers: UPDATE when the row exists, else INSERT and flush.
void SaveIntSetting(const Setting& setting);
void SaveFloatSetting(const Setting& setting);
void SaveNarrowStringSetting(const Setting& setting);
void SaveStringSetting(const Setting& setting);

// --- Update writers: UPDATE then flush; nothing is written or flushed while
// an auto test is being edited or run (AutoEditMode, AutoRunMode).
void UpdateIntSetting(const Setting& setting);
void UpdateFloatSetting(const Setting& setting);
void UpdateNarrowStringSetting(const Setting& setting);
void UpdateStringSetting(const Setting& setting);
// The same UPDATE and flush, never skipped (not even for an unchanged value).
void UpdateIntSettingAlways(const Setting& setting);

// The language choice: the file's path (SettingID 44, none when null) and
// the chosen button (SettingID 82) written as Update writers write them,
// in one transaction, so that a write cut short never leaves the two naming
// different languages.
void StoreLanguageChoice(const char* path, int index);

// Stores SettingID 33 = pageId as UpdateIntSetting does (nothing while an
// auto test is edited or run: the guard is read now, on the caller's thread),
// on the settings writer's thread: a page switch stores its function without
// waiting for the disk, whose syncs can take a second while another program
// writes to it. The writes keep their order and the last value handed over
// wins: one that is still waiting is replaced by a later one. Each is one
// commit of its own (it never lands in another thread's transaction) followed
// by the flash flush. A thread with a transaction open writes at once, in
// that transaction (the start-up's correction commits with its other writes).
// Safe from any thread.
void SaveLastFunction(int pageId);
// Waits until every last function handed over is stored (or found stored
// already); on a thread with a transaction open it writes the waiting one in
// that transaction instead. The program calls it before it ends, and closing
// or replacing the results connection calls it, so a value handed over lands
// in the file it was meant for. Safe from any thread.
void FinishSettingWrites();

// --- Factory defaults. Each measurement function registers the writer of
// its page's settings (store/function_tables.h); the store's own writers
// follow, each storing its SettingIDs with the Save writers in its own order.
void WriteDefaultStartPageAndLevelNames();  // 33, 34, 35, 36
void WriteDefaultLanguage();                // 44, 82
void WriteDefaultSafetySetting();
void WriteDefaultVoltageSettings();
void WriteDefaultTesterIdentity();  // 70 .. 76
void WriteDefaultMeasurementCounter();  // 81; becomes StoredCountSetting
void WriteDefaultSoundSetting();
// One factory value through SaveIntSetting or SaveFloatSetting: what a
// function's registered writer is made of.
void SaveIntDefault(int settingId, int value);
void SaveFloatDefault(int settingId, float value);

// A new database's factory settings and operator "Default": the registered
// function pages' writers and the store's own, in their places.
void WriteNewDatabaseDefaults();

// The data part of the factory reset: empties StandardLimits and
// StandardTimers and runs the registered function pages' writers and the
// SAFETY, voltage and sound writers, in their places. SettingIDs 33-36, 44,
// 70-76, 81, 82 and the operators keep their values; all of it commits as
// one. The button sound, the wait and the messages around it belong to the
// setup page.
void WriteFactoryResetDefaults();


// --- The stored-count setting (SettingID 81): the number the next stored
// measurement gets. One program-wide record, replaced between saves.
// Safe from any thread: the record is handed out as a shared pointer.
std::shared_ptr<Setting> StoredCountSetting();
// Makes `setting` the program-wide record (GetNextMeasurementNumber uses it).
void SetStoredCountSetting(std::shared_ptr<Setting> setting);
// Replaces the record with a new one for SettingID 81 whose value is 0.
void NewStoredCountSetting();
// Sets the record's value and writes it with UpdateIntSettingAlways.
void SaveStoredCountSetting(int value);

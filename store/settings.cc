#include "store/settings.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/hardware.h"
#include "platform/core/text.h"
#include "store/database.h"
#include "store/function_tables.h"
#include "store/operators.h"
#include "store/program_state.h"

// --- Setting ------------------------------------------------------------------

Setting::Setting(int settingId, int value)
    : id_(settingId), word_(static_cast<std::uint32_t>(value)) {}

Setting Setting::SettingFloat(int settingId, float value) {
  Setting s;
  s.id_ = settingId;
  s.SetFloatValue(value);
  return s;
}

Setting Setting::SettingNarrowText(int settingId, const char* text) {
  Setting s;
  s.id_ = settingId;
  s.narrow_ = text;
  return s;
}

Setting Setting::SettingWideText(int settingId, const char16_t* text) {
  Setting s;
  s.id_ = settingId;
  s.wide_ = text;
  return s;
}

float Setting::GetFloatValue() const { return std::bit_cast<float>(word_); }
void Setting::SetFloatValue(float value) { word_ = std::bit_cast<std::uint32_t>(value); }

// --- Readers ------------------------------------------------------------------------

namespace {

constexpr int kLastFunctionSettingId = 33;

// A value handed to the settings writer and not committed yet (SaveLastFunction):
// the readers give it as the row will hold it, so that a reader never sees
// the value it replaces (the FUNCTION key stops the last function stored).
std::optional<int> PendingIntValue(int settingId);

// Reads column 1 of the last row of the setting; false when there is none.
template <typename Take>
bool ReadSettingRow(int settingId, Take take) {
  char sql[200];
  platform::FormatBounded(sql, sizeof sql, "SELECT * FROM Settings WHERE SettingID = %d;",
                          settingId);
  Statement st(ResultsDatabase(), std::string_view(sql));
  bool found = false;
  while (st.NextRowWithText()) {
    take(st);
    found = true;
  }
  return found;
}

std::string IntText(int v) { return platform::Format("%d", v); }
std::string FloatText(float v) { return platform::Format("%f", static_cast<double>(v)); }

const char* NarrowOf(const Setting& s) { return s.GetNarrowText() ? s.GetNarrowText() : ""; }
const char16_t* WideOf(const Setting& s) { return s.GetText() ? s.GetText() : u""; }

}  // namespace

std::unique_ptr<Setting> GetIntSetting(int settingId) {
  if (const std::optional<int> pending = PendingIntValue(settingId)) {
    return std::make_unique<Setting>(settingId, *pending);
  }
  int value = 0;
  ReadSettingRow(settingId, [&](const Statement& st) { value = st.ColumnInt(1); });
  return std::make_unique<Setting>(settingId, value);
}

std::unique_ptr<Setting> GetFloatSetting(int settingId) {
  if (const std::optional<int> pending = PendingIntValue(settingId)) {
    return std::make_unique<Setting>(Setting::SettingFloat(settingId, static_cast<float>(*pending)));
  }
  float value = 0.0f;
  ReadSettingRow(settingId,
                 [&](const Statement& st) { value = static_cast<float>(st.ColumnDouble(1)); });
  return std::make_unique<Setting>(Setting::SettingFloat(settingId, value));
}

std::unique_ptr<Setting> GetStringSetting(int settingId) {
  auto text = std::make_shared<std::u16string>();
  if (const std::optional<int> pending = PendingIntValue(settingId)) {
    *text = platform::Utf8ToWide(IntText(*pending));
  } else {
    ReadSettingRow(settingId, [&](const Statement& st) { *text = st.ColumnWide(1); });
  }
  if (text->size() > kSettingTextMax) text->resize(kSettingTextMax);
  auto s = std::make_unique<Setting>(Setting::SettingWideText(settingId, nullptr));
  s->owned_ = text;
  s->SetText(text->c_str());
  return s;
}

void ReadSettingText(int settingId, char* buffer, std::size_t size) {
  auto copy = [&](const std::string& text) {
    if (!buffer || size == 0) return;
    std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  };
  if (const std::optional<int> pending = PendingIntValue(settingId)) return copy(IntText(*pending));
  ReadSettingRow(settingId, [&](const Statement& st) { copy(st.ColumnNarrow(1)); });
}

// --- Writers ----------------------------------------------------------------------------

namespace {

// Whether the setting's row already holds exactly this value (the same text,
// byte for byte). Writing it again would change nothing in the file, yet its
// commit and the flash flush after it would each wait for the disk: pages set
// their controls up through the same writers a user's change goes through,
// so every start would otherwise rewrite dozens of settings to what they hold.
bool HoldsValue(int settingId, const SqlArg& value) {
  char sql[200];
  platform::FormatBounded(sql, sizeof sql,
                          "SELECT COUNT(*) FROM Settings WHERE SettingID = %d AND SettingValue = ?",
                          settingId);
  return SelectInt(std::string_view(sql), {value}) > 0;
}

// UPDATE when the row exists (learnt from the rows the UPDATE changed), else
// INSERT and flush. A row that holds the value already is left alone.
void SaveValue(int settingId, const SqlArg& value) {
  if (HoldsValue(settingId, value)) return;
  char update[200];
  platform::FormatBounded(update, sizeof update,
                          "UPDATE Settings SET SettingValue = ? WHERE SettingID = %d", settingId);
  if (ExecChanges(std::string_view(update), {value}) > 0) return;
  char insert[200];
  platform::FormatBounded(insert, sizeof insert,
                          "INSERT INTO Settings(SettingID,SettingValue) VALUES(%d,?)", settingId);
  ExecNarrowSql(insert, {value});
  FlushFlashDisk();
}

// The UPDATE of a setting's row; false when the row holds the value already
// and `always` is not set (nothing is written then).
bool UpdateRow(int settingId, const SqlArg& value, bool always) {
  if (!always && HoldsValue(settingId, value)) return false;
  char update[200];
  platform::FormatBounded(update, sizeof update,
                          "UPDATE Settings SET SettingValue = ? WHERE SettingID = %d", settingId);
  ExecChanges(std::string_view(update), {value});
  return true;
}

// UPDATE then flush; `always` writes even a value the row holds already.
void UpdateValue(int settingId, const SqlArg& value, bool always = false) {
  if (UpdateRow(settingId, value, always)) FlushFlashDisk();
}

void SaveWideValue(int settingId, std::u16string_view value) {
  if (HoldsValue(settingId, value)) return;
  std::u16string update = platform::FormatW(
      u"UPDATE Settings SET SettingValue = ? WHERE SettingID = %d", settingId);
  if (ExecChanges(std::u16string_view(update), {value}) > 0) return;
  std::u16string insert = platform::FormatW(
      u"INSERT INTO Settings(SettingID,SettingValue) VALUES(%d,?)", settingId);
  InsertSql(insert, {value});
  FlushFlashDisk();
}

void UpdateWideValue(int settingId, std::u16string_view value) {
  if (HoldsValue(settingId, value)) return;
  std::u16string update = platform::FormatW(
      u"UPDATE Settings SET SettingValue = ? WHERE SettingID = %d", settingId);
  ExecChanges(std::u16string_view(update), {value});
  FlushFlashDisk();
}

}  // namespace

// Numbers are formatted into text here ("%d", "%f" with '.') and bound as text,
// so the stored values read "5" and "5.000000" whatever the locale.
void SaveIntSetting(const Setting& s) { SaveValue(s.GetId(), IntText(s.GetValue())); }
void SaveFloatSetting(const Setting& s) { SaveValue(s.GetId(), FloatText(s.GetFloatValue())); }
void SaveNarrowStringSetting(const Setting& s) { SaveValue(s.GetId(), NarrowOf(s)); }
void SaveStringSetting(const Setting& s) { SaveWideValue(s.GetId(), WideOf(s)); }

void UpdateIntSetting(const Setting& s) {
  if (AutoTestMode()) return;
  UpdateValue(s.GetId(), IntText(s.GetValue()));
}

void UpdateFloatSetting(const Setting& s) {
  if (AutoTestMode()) return;
  UpdateValue(s.GetId(), FloatText(s.GetFloatValue()));
}

void UpdateNarrowStringSetting(const Setting& s) {
  if (AutoTestMode()) return;
  UpdateValue(s.GetId(), NarrowOf(s));
}

void UpdateStringSetting(const Setting& s) {
  if (AutoTestMode()) return;
  UpdateWideValue(s.GetId(), WideOf(s));
}

// Never skipped, not even for a value the row holds already.
void UpdateIntSettingAlways(const Setting& s) {
  UpdateValue(s.GetId(), IntText(s.GetValue()), /*always=*/true);
}

void StoreLanguageChoice(const char* path, int index) {
  store::Transaction together;
  if (path) UpdateNarrowStringSetting(Setting::SettingNarrowText(44, path));
  UpdateIntSetting(Setting(82, index));
  together.CommitWhole();
}

// --- The last function ---------------------------------------------------------------------

namespace {

// The settings writer: a thread of its own, started with the first value
// handed to it, that stores the last function. It never ends: the program
// ends with its process, a test with its main.
struct LastFunctionWriter {
  std::mutex mutex;                 // guards the four fields below
  std::condition_variable changed;  // a value handed over, or one stored
  std::optional<int> waiting;       // the value to store next
  std::optional<int> inHand;        // the value being stored, until committed
  bool storing = false;             // the writer is storing (and flushing)
  bool started = false;
};

LastFunctionWriter& Writer() {
  static auto* writer = new LastFunctionWriter;  // its thread outlives static destruction
  return *writer;
}

// Takes the waiting value, if any. Only a thread that holds the transaction
// turn takes one: a value the writer took is then never stored after one
// that another thread's transaction stored later.
std::optional<int> TakeWaiting(LastFunctionWriter& w, bool byWriter) {
  std::lock_guard<std::mutex> lock(w.mutex);
  std::optional<int> value = std::exchange(w.waiting, std::nullopt);
  if (value && byWriter) w.inHand = value;
  return value;
}

void WriteLastFunctions() {
  LastFunctionWriter& w = Writer();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(w.mutex);
      w.changed.wait(lock, [&] { return w.waiting.has_value(); });
      w.storing = true;
    }
    bool written = false;
    {
      // A commit of its own: a statement run while another thread's
      // transaction is open would join it, and go with its rollback.
      store::Transaction turn;
      if (const std::optional<int> value = TakeWaiting(w, /*byWriter=*/true)) {
        written = UpdateRow(kLastFunctionSettingId, IntText(*value), /*always=*/false);
        turn.Commit();
      }
    }
    {
      std::lock_guard<std::mutex> lock(w.mutex);
      w.inHand.reset();
    }
    if (written) FlushFlashDisk();
    {
      std::lock_guard<std::mutex> lock(w.mutex);
      w.storing = false;
    }
    w.changed.notify_all();
  }
}

// The last function handed to the writer and not committed yet: what the
// row is about to hold.
std::optional<int> HandedOverLastFunction() {
  LastFunctionWriter& w = Writer();
  std::lock_guard<std::mutex> lock(w.mutex);
  return w.waiting ? w.waiting : w.inHand;
}

std::optional<int> PendingIntValue(int settingId) {
  if (settingId != kLastFunctionSettingId) return std::nullopt;
  return HandedOverLastFunction();
}

// Stores the waiting value on this thread: in its open transaction (while
// this thread holds the turn the writer holds no value, so nothing it stores
// later is older than this), or when no writer thread could be started.
void FinishSettingWritesHere(LastFunctionWriter& w) {
  if (const std::optional<int> value = TakeWaiting(w, /*byWriter=*/false)) {
    UpdateValue(kLastFunctionSettingId, IntText(*value));
  }
  w.changed.notify_all();
}

}  // namespace

void SaveLastFunction(int pageId) {
  if (AutoTestMode()) return;
  LastFunctionWriter& w = Writer();
  if (store::TransactionOpenOnThisThread()) {
    // A waiting value is older than this one.
    TakeWaiting(w, /*byWriter=*/false);
    UpdateValue(kLastFunctionSettingId, IntText(pageId));
    w.changed.notify_all();
    return;
  }
  bool writerRuns = true;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    w.waiting = pageId;
    if (!w.started) {
      try {
        std::thread(WriteLastFunctions).detach();
        w.started = true;
      } catch (const std::system_error&) {
        writerRuns = false;  // no thread to be had: stored here, as before
      }
    }
  }
  w.changed.notify_all();
  if (!writerRuns) FinishSettingWritesHere(w);
}

void FinishSettingWrites() {
  LastFunctionWriter& w = Writer();
  // With this thread's transaction open the writer would wait for its turn.
  if (store::TransactionOpenOnThisThread()) return FinishSettingWritesHere(w);
  std::unique_lock<std::mutex> lock(w.mutex);
  w.changed.wait(lock, [&] { return !w.waiting && !w.storing; });
}

// --- Factory defaults ----------------------------------------------------------------------

namespace {

void SaveInt(int id, int value) { SaveIntSetting(Setting(id, value)); }
void SaveFloat(int id, float value) { SaveFloatSetting(Setting::SettingFloat(id, value)); }
void SaveNarrow(int id, const char* text) {
  SaveNarrowStringSetting(Setting::SettingNarrowText(id, text));
}
void SaveWide(int id, const char16_t* text) {
  SaveStringSetting(Setting::SettingWideText(id, text));
}

std::mutex g_storedCountMutex;
std::shared_ptr<Setting> g_storedCount;  // guarded by g_storedCountMutex

}  // namespace

void WriteDefaultStartPageAndLevelNames() {
  SaveInt(33, 55);  // the factory start page as shipped
  SaveNarrow(34, "CUSTOMER");
  SaveNarrow(35, "LOCATION");
  SaveNarrow(36, "MACHINE");
}

void WriteDefaultLanguage() {
  SaveNarrow(44, platform::IsCeddkHardware() ? "\\Mounted_Volume\\Lang\\ITALIAN.db"
                                   : "\\FlashDisk\\Melkaris\\Lang\\ITALIAN.db");
  SaveInt(82, 2);
}

void WriteDefaultSafetySetting() { SaveInt(48, 0); }

void WriteDefaultVoltageSettings() {
  SaveInt(53, 1);
  SaveInt(54, 0);
}

void WriteDefaultTesterIdentity() {
  SaveWide(70, u"");
  SaveWide(71, u"B03.M01.V01");
  SaveWide(72, u"");
  SaveWide(73, u"MELKRIS3");
  SaveInt(74, 22);
  SaveInt(75, 4);
  SaveInt(76, 2013);
}

void WriteDefaultMeasurementCounter() {
  auto record = std::make_shared<Setting>(81, 1);
  SaveIntSetting(*record);
  SetStoredCountSetting(record);
}

void WriteDefaultSoundSetting() { SaveInt(83, 1); }

void SaveIntDefault(int settingId, int value) { SaveInt(settingId, value); }
void SaveFloatDefault(int settingId, float value) { SaveFloat(settingId, value); }

namespace {

// The store's own factory writers at their places among the registered
// function pages' writers (store/function_tables.h).
struct OwnDefaults {
  void (*write)();
  int place;
  bool atFactoryReset;  // the reset keeps the others' values
};
constexpr OwnDefaults kOwnDefaults[] = {
    {WriteDefaultStartPageAndLevelNames, 20, false},
    {InsertDefaultOperator, 21, false},
    {WriteDefaultLanguage, 22, false},
    {WriteDefaultSafetySetting, 23, true},
    {WriteDefaultVoltageSettings, 24, true},
    {WriteDefaultTesterIdentity, 25, false},
    {WriteDefaultMeasurementCounter, 27, false},
    {WriteDefaultLanguage, 28, false},
    {WriteDefaultSoundSetting, 29, true},
};

// Every registered writer and the own ones (those of the factory reset alone
// when `reset`), in their places; an own writer goes first at an equal place.
void WriteDefaults(bool reset) {
  std::vector<std::pair<void (*)(), int>> writers;
  for (const OwnDefaults& d : kOwnDefaults) {
    if (!reset || d.atFactoryReset) writers.emplace_back(d.write, d.place);
  }
  for (const store::FactoryDefaults& d : store::RegisteredFactoryDefaults()) writers.emplace_back(d.write, d.place);
  std::stable_sort(writers.begin(), writers.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  for (const auto& [write, place] : writers) write();
}

}  // namespace

void WriteNewDatabaseDefaults() { WriteDefaults(/*reset=*/false); }

void WriteFactoryResetDefaults() {
  // One commit: a reset cut short leaves every setting as it was, not some
  // reset and the limits gone.
  bool committed = false;
  {
    store::Transaction together;
    SelectInt("DELETE FROM StandardLimits");
    SelectInt("DELETE FROM StandardTimers");
    WriteDefaults(/*reset=*/true);
    committed = together.CommitWhole();
  }
  if (committed) FlushFlashDisk();
}

// --- Stored count -------------------------------------------------------------------------------

std::shared_ptr<Setting> StoredCountSetting() {
  std::lock_guard<std::mutex> lock(g_storedCountMutex);
  return g_storedCount;
}

void SetStoredCountSetting(std::shared_ptr<Setting> setting) {
  std::lock_guard<std::mutex> lock(g_storedCountMutex);
  g_storedCount = std::move(setting);
}

void NewStoredCountSetting() { SetStoredCountSetting(std::make_shared<Setting>(81, 0)); }

void SaveStoredCountSetting(int value) {
  // A fresh record rather than a change of the shared one: the save thread
  // may be reading the record it holds.
  auto record = std::make_shared<Setting>(81, value);
  SetStoredCountSetting(record);
  UpdateIntSettingAlways(*record);
}

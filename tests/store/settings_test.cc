// The settings store: stored texts, the Save/Update writer rules, the auto-test
// guard, the flushes and the factory reset.
#include <locale.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/hardware.h"
#include "platform/core/text.h"
#include "store/database.h"
#include "store/language.h"
#include "store/operators.h"
#include "store/settings.h"
#include "tests/store/store_fixture.h"

namespace {

class SettingsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    StartDatabase();
  }
  static std::string Stored(int id) {
    return One("SELECT SettingValue FROM Settings WHERE SettingID = " + std::to_string(id));
  }
};

TEST_F(SettingsTest, MissingRowsReadAsZeroAndEmptyWithTheRequestedId) {
  ExecNarrowSql("INSERT INTO Settings VALUES(90, 'not a number')");
  for (int id : {29, 86, 90}) {
    EXPECT_EQ(GetIntSetting(id)->GetId(), id);
    EXPECT_EQ(GetIntSetting(id)->GetValue(), 0) << id;
    EXPECT_EQ(GetFloatSetting(id)->GetFloatValue(), 0.0f) << id;
  }
  auto text = GetStringSetting(29);
  EXPECT_EQ(text->GetId(), 29);
  EXPECT_EQ(std::u16string(text->GetText()), u"");

  char buffer[8] = "keep";
  ReadSettingText(29, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "keep");
  ReadSettingText(44, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "\\FlashD");  // cut to the buffer and terminated
}

TEST_F(SettingsTest, SaveWritersUpdateAnExistingRowElseInsertAndFlush) {
  struct Case {
    const char* what;
    std::function<void()> write;
    int id;
    const char* stored;
    bool inserts;
  };
  static const char16_t kWide[] = u"Wide \u00e9";
  const Case cases[] = {
      {"int over a row", [] { SaveIntSetting(Setting(3, 1)); }, 3, "1", false},
      {"int, new row", [] { SaveIntSetting(Setting(29, -7)); }, 29, "-7", true},
      {"float over a row", [] { SaveFloatSetting(Setting::SettingFloat(4, 5.0f)); }, 4,
       "5.000000", false},
      {"float, new row", [] { SaveFloatSetting(Setting::SettingFloat(86, 0.125f)); }, 86,
       "0.125000", true},
      {"narrow over a row", [] { SaveNarrowStringSetting(Setting::SettingNarrowText(34, "O'K")); },
       34, "O'K", false},
      {"narrow, new row", [] { SaveNarrowStringSetting(Setting::SettingNarrowText(87, "%")); }, 87,
       "%", true},
      {"wide over a row", [] { SaveStringSetting(Setting::SettingWideText(70, kWide)); }, 70,
       "Wide \xC3\xA9", false},
      {"wide, new row", [] { SaveStringSetting(Setting::SettingWideText(88, u"x'y")); }, 88,
       "x'y", true},
  };
  for (const Case& c : cases) {
    std::uint64_t flushes = FlushFlashDiskCount();
    c.write();
    EXPECT_EQ(Stored(c.id), c.stored) << c.what;
    EXPECT_EQ(One("SELECT COUNT(*) FROM Settings WHERE SettingID = " + std::to_string(c.id)), "1")
        << c.what;
    EXPECT_EQ(FlushFlashDiskCount() - flushes, c.inserts ? 1u : 0u) << c.what;
  }
  EXPECT_EQ(GetFloatSetting(86)->GetFloatValue(), 0.125f);
  EXPECT_EQ(std::u16string(GetStringSetting(70)->GetText()), kWide);
}

TEST_F(SettingsTest, UpdateWritersAreSkippedWhileAnAutoTestIsEditedOrRun) {
  static const char16_t kCaption[] = u"SITE";
  struct Writer {
    const char* what;
    std::function<void()> write;
    int id;
    const char* before;
    const char* after;
  } const writers[] = {
      {"int", [] { UpdateIntSetting(Setting(1, 45)); }, 1, "30", "45"},
      {"float", [] { UpdateFloatSetting(Setting::SettingFloat(8, 2.5f)); }, 8, "5.000000",
       "2.500000"},
      {"narrow", [] { UpdateNarrowStringSetting(Setting::SettingNarrowText(36, "BAY")); }, 36,
       "MACHINE", "BAY"},
      {"wide", [] { UpdateStringSetting(Setting::SettingWideText(35, kCaption)); }, 35,
       "LOCATION", "SITE"},
      // The last function is stored on the settings writer's thread.
      {"last function", [] { SaveLastFunction(4); FinishSettingWrites(); }, 33, "55", "4"},
  };
  struct Mode {
    bool edit, run;
  } const modes[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  for (const Mode& m : modes) {
    AutoEditMode = m.edit;
    AutoRunMode = m.run;
    bool skipped = m.edit || m.run;
    for (const Writer& w : writers) {
      std::uint64_t flushes = FlushFlashDiskCount();
      w.write();
      EXPECT_EQ(Stored(w.id), skipped ? w.before : w.after)
          << w.what << " edit=" << m.edit << " run=" << m.run;
      EXPECT_EQ(FlushFlashDiskCount() - flushes, skipped ? 0u : 1u) << w.what;
    }
  }
  // An update never inserts a missing row.
  UpdateIntSetting(Setting(29, 1));
  EXPECT_EQ(One("SELECT COUNT(*) FROM Settings WHERE SettingID = 29"), "0");
}

// Pages set their controls up through the writers at every start: a value the
// row holds already (the same text) must neither commit nor flush.
TEST_F(SettingsTest, WritingTheValueARowHoldsLeavesTheFileUntouched) {
  static const char16_t kWide[] = u"B03.M01.V01";
  struct Writer {
    const char* what;
    std::function<void()> same;    // the value the new database holds
    std::function<void()> change;  // a value it does not hold
    int id;
    const char* changed;
    bool updateFlushes;  // an Update writer flushes after its UPDATE
  } const writers[] = {
      {"save int", [] { SaveIntSetting(Setting(1, 30)); }, [] { SaveIntSetting(Setting(1, 31)); },
       1, "31", false},
      {"save float", [] { SaveFloatSetting(Setting::SettingFloat(4, 5.0f)); },
       [] { SaveFloatSetting(Setting::SettingFloat(4, 5.5f)); }, 4, "5.500000", false},
      {"save narrow", [] { SaveNarrowStringSetting(Setting::SettingNarrowText(34, "CUSTOMER")); },
       [] { SaveNarrowStringSetting(Setting::SettingNarrowText(34, "CLIENT")); }, 34, "CLIENT",
       false},
      {"save wide", [] { SaveStringSetting(Setting::SettingWideText(71, kWide)); },
       [] { SaveStringSetting(Setting::SettingWideText(71, u"B04.M01.V01")); }, 71,
       "B04.M01.V01", false},
      {"update int", [] { UpdateIntSetting(Setting(83, 1)); },
       [] { UpdateIntSetting(Setting(83, 0)); }, 83, "0", true},
      {"update float", [] { UpdateFloatSetting(Setting::SettingFloat(8, 5.0f)); },
       [] { UpdateFloatSetting(Setting::SettingFloat(8, 0.5f)); }, 8, "0.500000", true},
      {"update narrow", [] { UpdateNarrowStringSetting(Setting::SettingNarrowText(36, "MACHINE")); },
       [] { UpdateNarrowStringSetting(Setting::SettingNarrowText(36, "BAY")); }, 36, "BAY", true},
      {"update wide", [] { UpdateStringSetting(Setting::SettingWideText(73, u"MELKRIS3")); },
       [] { UpdateStringSetting(Setting::SettingWideText(73, u"MELKRIS4")); }, 73, "MELKRIS4",
       true},
      {"last function", [] { SaveLastFunction(55); FinishSettingWrites(); },
       [] { SaveLastFunction(3); FinishSettingWrites(); }, 33, "3", true},
      // The same number in another text is another value: 69 holds "0".
      {"float over an integer text", [] { SaveIntSetting(Setting(69, 0)); },
       [] { SaveFloatSetting(Setting::SettingFloat(69, 0.0f)); }, 69, "0.000000", false},
  };
  for (const Writer& w : writers) {
    const std::string before = Stored(w.id);
    const std::uint32_t counter = FileChangeCounter();
    const std::uint64_t flushes = FlushFlashDiskCount();
    w.same();
    EXPECT_EQ(Stored(w.id), before) << w.what;
    EXPECT_EQ(FileChangeCounter(), counter) << w.what << ": the unchanged value was written";
    EXPECT_EQ(FlushFlashDiskCount(), flushes) << w.what << ": the unchanged value was flushed";

    w.change();
    EXPECT_EQ(Stored(w.id), w.changed) << w.what;
    EXPECT_GT(FileChangeCounter(), counter) << w.what << ": a new value was not written";
    EXPECT_EQ(FlushFlashDiskCount() - flushes, w.updateFlushes ? 1u : 0u) << w.what;
  }

  // The writer that is never skipped flushes even the value it finds.
  const std::uint64_t flushes = FlushFlashDiskCount();
  UpdateIntSettingAlways(Setting(81, 1));
  EXPECT_EQ(Stored(81), "1");
  EXPECT_EQ(FlushFlashDiskCount() - flushes, 1u);
}

// Another program holding the database file, as a slow disk holds a commit.
class FileHolder {
 public:
  explicit FileHolder(const std::string& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~FileHolder() { Release(); }
  void Release() {
    if (!db_) return;
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

// A function switch waited for the disk: storing the last function ran on
// the switching thread, which stalled while the file was busy (and, past the
// busy timeout, lost the value).
TEST_F(SettingsTest, LastFunctionIsHandedOverWithoutWaitingForTheFile) {
  FileHolder other(DbFile());
  SaveLastFunction(3);
  SaveLastFunction(4);
  // The readers give what the row is about to hold.
  EXPECT_EQ(GetIntSetting(33)->GetValue(), 4);
  other.Release();
  FinishSettingWrites();
  EXPECT_EQ(Stored(33), "4") << "two quick switches store the last one";
}

// The start-up stores its corrected start page inside its own transaction,
// and a value still waiting for the writer is older than that one.
TEST_F(SettingsTest, LastFunctionInAnOpenTransactionCommitsWithItAndWinsOverAWaitingOne) {
  {
    FileHolder other(DbFile());
    SaveLastFunction(3);
    other.Release();
    store::Transaction writes;
    SaveLastFunction(7);
    EXPECT_EQ(GetIntSetting(33)->GetValue(), 7);
    writes.Commit();
  }
  FinishSettingWrites();
  EXPECT_EQ(Stored(33), "7");
}

TEST_F(SettingsTest, UpdateIntSettingAlwaysAndStoredCountIgnoreTheAutoModes) {
  AutoRunMode = true;
  AutoEditMode = true;
  std::uint64_t flushes = FlushFlashDiskCount();
  UpdateIntSettingAlways(Setting(84, 9));
  EXPECT_EQ(Stored(84), "9");
  EXPECT_EQ(FlushFlashDiskCount() - flushes, 1u);

  NewStoredCountSetting();
  EXPECT_EQ(StoredCountSetting()->GetId(), 81);
  EXPECT_EQ(StoredCountSetting()->GetValue(), 0);
  auto held = StoredCountSetting();
  SaveStoredCountSetting(17);
  EXPECT_EQ(Stored(81), "17");
  EXPECT_EQ(StoredCountSetting()->GetValue(), 17);
  EXPECT_EQ(held->GetValue(), 0) << "a record a thread holds was changed under it";
}

TEST_F(SettingsTest, FactoryResetRestoresPageSettingsAndKeepsTheRest) {
  ExecNarrowSql("INSERT INTO StandardLimits VALUES(NULL, 7.0, 1, 0, 0, 0)");
  ExecNarrowSql("INSERT INTO StandardTimers VALUES(NULL, 7, 1, 0, 0, 0)");
  SaveIntSetting(Setting(3, 1));
  SaveFloatSetting(Setting::SettingFloat(24, 9.0f));
  SaveIntSetting(Setting(83, 0));
  const std::pair<int, const char*> kept[] = {
      {33, "4"}, {34, "KUNDE"}, {35, "ORT"}, {36, "GERAET"}, {44, "\\FlashDisk\\Melkaris\\Lang\\GERMAN.db"},
      {70, "SN1"}, {71, "B05.M01.V01"}, {72, "x"}, {73, "TAG"}, {74, "1"}, {75, "2"},
      {76, "2020"}, {81, "321"}, {82, "1"}};
  for (const auto& [id, text] : kept) {
    SaveNarrowStringSetting(Setting::SettingNarrowText(id, text));
  }
  AddOperator(u"Ann");

  WriteFactoryResetDefaults();

  EXPECT_EQ(Stored(3), "0");
  EXPECT_EQ(Stored(24), "5.000000");
  EXPECT_EQ(Stored(83), "1");
  for (const auto& [id, text] : kept) EXPECT_EQ(Stored(id), text) << "SettingID " << id;
  EXPECT_EQ(Rows("SELECT Operator_Name, last_used FROM Operator ORDER BY Operator_ID"),
            (std::vector<std::string>{"Default|0", "Ann|1"}));
  EXPECT_EQ(One("SELECT COUNT(*) FROM StandardTimers"), "0");
  // The reset stores no HV presets and sends no statement the database refuses.
  EXPECT_EQ(One("SELECT COUNT(*) FROM StandardLimits"), "0");
}

// The reset writes the page settings in the order every device has written
// them: the writers each function registers with its folder take their
// places among the store's SAFETY, voltage and sound writers.
TEST_F(SettingsTest, FactoryResetWritesThePageSettingsInTheirOrder) {
  ExecNarrowSql("DELETE FROM Settings");
  std::vector<std::string> statements;
  {
    testing_support::StatementTrace trace;
    WriteFactoryResetDefaults();
    statements = trace.Texts();
  }
  const std::vector<std::string> expected = {
      "0",  "1",  "2",  "5",  "3",  "4",  "50", "51", "57", "58", "59", "69", "6",  "7",  "8",  "52",
      "55", "56", "9",  "10", "11", "38", "49", "12", "13", "14", "15", "16", "18", "17", "32", "39",
      "60", "61", "62", "63", "64", "65", "68", "67", "66", "19", "20", "21", "40", "22", "23", "24",
      "30", "37", "25", "26", "27", "31", "43", "84", "85", "28", "45", "46", "47", "41", "42", "80",
      "48", "53", "54", "77", "78", "79", "83"};
  EXPECT_EQ(InsertedSettings(statements), expected);
}

TEST_F(SettingsTest, WideTextsReadBackCutToTheirLength) {
  std::u16string longText(60, u'w');
  longText[48] = u'L';
  UpdateStringSetting(Setting::SettingWideText(70, longText.c_str()));
  auto s = GetStringSetting(70);
  EXPECT_EQ(std::u16string(s->GetText()), longText.substr(0, 49));

  // SetText makes the record show another text; the record still frees only
  // its own copy.
  static const char16_t kOther[] = u"other";
  s->SetText(kOther);
  EXPECT_EQ(s->GetText(), kOther);
  s.reset();
  EXPECT_EQ(std::u16string(kOther), u"other");
}

TEST(SettingRecord, CarriesOneValueWordWithoutAKindTag) {
  Setting none;
  EXPECT_EQ(none.GetId(), -1);
  Setting f = Setting::SettingFloat(4, 1.0f);
  EXPECT_EQ(f.GetValue(), 0x3F800000);  // the float's bit pattern
  EXPECT_EQ(f.GetFloatValue(), 1.0f);
  static const char kText[] = "const";
  {
    Setting n = Setting::SettingNarrowText(44, kText);
    EXPECT_EQ(n.GetNarrowText(), kText);
  }
  EXPECT_STREQ(kText, "const");
}

// Numbers in SQL do not follow the process locale.
TEST_F(SettingsTest, NumbersAreTheSameUnderACommaDecimalLocale) {
  locale_t comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
  std::string localeDir;
  if (!comma) {
    // Not installed: compile it from the system's locale sources.
    localeDir = root_ + "/locale";
    std::filesystem::create_directories(localeDir);
    std::string cmd = "localedef -i de_DE -f UTF-8 " + localeDir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) {
      setenv("LOCPATH", localeDir.c_str(), 1);
      comma = newlocale(LC_ALL_MASK, "de_DE.UTF-8", nullptr);
      unsetenv("LOCPATH");
    }
  }
  if (!comma) GTEST_SKIP() << "no comma-decimal locale is installed or can be compiled here";
  locale_t previous = uselocale(comma);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 2.5);
  EXPECT_STREQ(probe, "2,5") << "the test locale does not use a decimal comma";

  SaveFloatSetting(Setting::SettingFloat(4, 2.5f));
  SaveFloatSetting(Setting::SettingFloat(86, -0.75f));
  UpdateFloatSetting(Setting::SettingFloat(8, 1234.5f));
  float back4 = GetFloatSetting(4)->GetFloatValue();
  float back8 = GetFloatSetting(8)->GetFloatValue();
  float value = 0;
  bool found = SelectFloatWhere("Settings", value, "SettingValue", "SettingID", 86);

  uselocale(previous);
  freelocale(comma);
  EXPECT_EQ(Stored(4), "2.500000");
  EXPECT_EQ(Stored(86), "-0.750000");
  EXPECT_EQ(Stored(8), "1234.500000");
  EXPECT_EQ(back4, 2.5f);
  EXPECT_EQ(back8, 1234.5f);
  EXPECT_TRUE(found);
  EXPECT_EQ(value, -0.75f);
}

}  // namespace

namespace {

// The CEDDK hardware keeps its files under "\Mounted_Volume\" and never
// flushes.
TEST_F(StoreTest, CeddkHardwareUsesItsVolumeAndNeverFlushes) {
  platform::SetCeddkHardware(true);
  EXPECT_EQ(ResultsDatabasePath(), u"\\Mounted_Volume\\melkaris.db");
  EXPECT_EQ(LanguageFilePath(u"ENGLISH.db"), u"\\Mounted_Volume\\Lang\\ENGLISH.db");
  std::filesystem::create_directories(root_ + "/Mounted_Volume");
  std::uint64_t flushes = FlushFlashDiskCount();
  StartDatabase();
  UpdateIntSetting(Setting(1, 5));
  EXPECT_EQ(FlushFlashDiskCount(), flushes);
  EXPECT_TRUE(std::filesystem::exists(root_ + "/Mounted_Volume/melkaris.db"));
  EXPECT_EQ(One("SELECT SettingValue FROM Settings WHERE SettingID = 44"),
            "\\Mounted_Volume\\Lang\\ITALIAN.db");
  platform::SetCeddkHardware(false);
}

}  // namespace

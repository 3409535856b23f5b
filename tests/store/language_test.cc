// Language texts from fixture language databases.
#include <thread>

#include "platform/ui/element.h"
#include "store/language.h"
#include "store/settings.h"
#include "store/text_elements.h"
#include "tests/store/store_fixture.h"

namespace {

namespace ui = platform::ui;

class LanguageTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    StartDatabase();
    LanguageIndex = 0;
    WriteLanguage("ENGLISH.db", {
        {"1", "'Save'", "NULL", "NULL", "NULL", "NULL", "NULL"},
        {"2", "'Line one' || char(13)", "'two' || char(13)", "'three'", "'four'", "'five'", "'six'"},
        {"3", "'One line'", "''", "''", "''", "''", "''"},
        {"4", "'100% sure %s %d'", "NULL", "NULL", "NULL", "NULL", "NULL"},
        {"5", "'" + std::string(130, 'L') + "'", "NULL", "NULL", "NULL", "NULL", "NULL"},
        {"6", "'Accept'", "NULL", "NULL", "NULL", "NULL", "NULL"},
    });
    WriteLanguage("GERMAN.db", {{"1", "'Speichern'", "NULL", "NULL", "NULL", "NULL", "NULL"}});
  }

  // A language database as the device gets it: table TEXTS, UTF-16.
  void WriteLanguage(const std::string& file, const std::vector<std::vector<std::string>>& rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root_ + "/FlashDisk/Melkaris/Lang/" + file).c_str(), &db), SQLITE_OK);
    std::string sql =
        "PRAGMA encoding = \"UTF-16\"; CREATE TABLE TEXTS (ID INTEGER, TEXT1 TEXT, TEXT2 TEXT, "
        "TEXT3 TEXT, TEXT4 TEXT, TEXT5 TEXT, TEXT6 TEXT);";
    for (const auto& r : rows) {
      sql += "INSERT INTO TEXTS VALUES(" + r[0];
      for (std::size_t i = 1; i < r.size(); ++i) sql += ", " + r[i];
      sql += ");";
    }
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  static void SelectLanguage(const char* devicePath) {
    SaveNarrowStringSetting(Setting::SettingNarrowText(44, devicePath));
    OpenLanguageDatabase();
  }
};

TEST_F(LanguageTest, GetTextReadsTheCurrentLanguageWithoutCarriageReturns) {
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  EXPECT_EQ(std::u16string(GetText(1)), u"Save");
  EXPECT_EQ(std::u16string(GetText(2)), u"Line one");
  const char16_t* const expectedLines[] = {u"", u"two", u"three", u"four", u"five", u"six"};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(std::u16string(SharedTextLine(i)), expectedLines[i - 1]);

  // A stray '%' in a text is plain text.
  EXPECT_EQ(std::u16string(GetText(4)), u"100% sure %s %d");
  // Cut to the 100-character buffer.
  EXPECT_EQ(std::u16string(GetText(5)), std::u16string(99, u'L'));

  // An id without a row gives empty texts, not the previous ones.
  EXPECT_EQ(std::u16string(GetText(999)), u"");
  EXPECT_EQ(std::u16string(SharedTextLine(2)), u"");
}

TEST_F(LanguageTest, GetTextReusesItsBufferAndGetText2KeepsItsOwn) {
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  const char16_t* first = GetText(1);
  const char16_t* other = GetText2(6);
  const char16_t* second = GetText(3);
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::u16string(first), u"One line");
  EXPECT_EQ(std::u16string(other), u"Accept");

  // Another thread's texts never land in this thread's buffers.
  std::thread([] { GetText(2); }).join();
  EXPECT_EQ(std::u16string(first), u"One line");
  EXPECT_EQ(std::u16string(SharedTextLine(2)), u"");
}

TEST_F(LanguageTest, LoadTextRowIsBoundedByTheCallersBuffersAndKeepsThemForNull) {
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  char16_t out[6][20];
  for (auto& o : out) std::u16string(u"old").copy(o, 4);
  for (auto& o : out) o[3] = 0;
  LoadTextRow(1, out[0], out[1], out[2], out[3], out[4], out[5], 20);
  EXPECT_EQ(std::u16string(out[0]), u"Save");
  EXPECT_EQ(std::u16string(out[1]), u"old");  // NULL leaves the output as it was
  LoadTextRow(5, out[0], out[1], out[2], out[3], out[4], out[5], 20);
  EXPECT_EQ(std::u16string(out[0]), std::u16string(19, u'L'));
  LoadTextRow(2, out[0], out[1], out[2], out[3], out[4], out[5], 20);
  EXPECT_EQ(std::u16string(out[1]), u"two");
}

TEST_F(LanguageTest, LanguageIndexFollowsTheStoredPath) {
  struct Case {
    const char* path;
    int index;
  } const cases[] = {
      {"\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db", 0}, {"\\FlashDisk\\Melkaris\\Lang\\GERMAN.db", 2},
      {"\\FlashDisk\\Melkaris\\Lang\\SPANISH.db", 4}, {"\\Other\\Lang\\ENGLISH.db", 4},
      {"\\FlashDisk\\Melkaris\\Lang\\ITALIAN.db", 1}, {"\\FlashDisk\\Melkaris\\Lang\\FRENCH.db", 3},
      {"", 3},
  };
  for (const Case& c : cases) {
    SelectLanguage(c.path);
    EXPECT_EQ(LanguageIndex, c.index) << c.path;
  }
}

TEST_F(LanguageTest, SwitchingLanguageChangesTheTextsAtOnce) {
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  EXPECT_EQ(std::u16string(GetText(1)), u"Save");
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\GERMAN.db");
  EXPECT_EQ(LanguageIndex, 2);
  EXPECT_EQ(std::u16string(GetText(1)), u"Speichern");
}

TEST_F(LanguageTest, MissingFileOrSettingGivesEmptyTexts) {
  EXPECT_EQ(std::u16string(GetText(1)), u"");  // not opened yet
  // A new database names the Italian file, which this device does not have.
  OpenLanguageDatabase();
  EXPECT_EQ(LanguageIndex, 1);
  EXPECT_EQ(std::u16string(GetText(1)), u"");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/FlashDisk/Melkaris/Lang/ITALIAN.db"))
      << "opening a missing language file created it";

  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  ExecNarrowSql("DELETE FROM Settings WHERE SettingID = 44");
  OpenLanguageDatabase();
  EXPECT_EQ(std::u16string(GetText(1)), u"");
  EXPECT_EQ(std::u16string(GetText2(1)), u"");
}

TEST_F(LanguageTest, ElementSettersPutTheTextsIntoElements) {
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  auto button = std::make_shared<ui::Button>();
  auto radio = std::make_shared<ui::RadioButton>();
  SetButtonTextById(button, 1);
  SetButtonContentById(button, 6);
  SetRadioButtonTextById(radio, 6);
  SetRadioButtonContentById(radio, 1);
  EXPECT_EQ(button->Text(), u"Save");
  EXPECT_EQ(button->Content(), u"Accept");
  EXPECT_EQ(radio->Text(), u"Accept");
  EXPECT_EQ(radio->Content(), u"Save");

  auto block = std::make_shared<ui::TextBlock>();
  for (int i = 0; i < 7; ++i) {
    auto run = std::make_shared<ui::Run>();
    run->SetText(u"r" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    ASSERT_EQ(block->AddInline(run), platform::S_OK);
  }
  auto runs = [&] {
    std::vector<std::u16string> texts;
    for (std::size_t i = 0; i < block->InlineCount(); ++i) texts.push_back(block->InlineAt(i)->Text());
    return texts;
  };
  SetTextBlockLinesById(block, 2);
  EXPECT_EQ(runs(), (std::vector<std::u16string>{u"Line one", u"two", u"three", u"four", u"five",
                                                 u"six", u"r6"}));
  // A one-line text blanks runs 1 and 2 and leaves runs 3 to 5.
  SetTextBlockLinesById(block, 3);
  EXPECT_EQ(runs(), (std::vector<std::u16string>{u"One line", u"", u"", u"four", u"five", u"six",
                                                 u"r6"}));
  // An empty text 1 leaves run 0.
  SetTextBlockLinesById(block, 999);
  EXPECT_EQ(runs()[0], u"One line");

  auto twoRuns = std::make_shared<ui::TextBlock>();
  twoRuns->AddInline(std::make_shared<ui::Run>());
  twoRuns->AddInline(std::make_shared<ui::Run>());
  SetTextBlockLinesById(twoRuns, 2);
  EXPECT_EQ(twoRuns->Text(), u"Line onetwo");
}

}  // namespace

namespace {

// The demo device's English table, as the build lays it down.
TEST_F(LanguageTest, BuiltEnglishTableServesTheProgramsTexts) {
  const char* bin = std::getenv("KALVOR_BIN");
  ASSERT_NE(bin, nullptr) << "KALVOR_BIN is not set";
  std::filesystem::path built = std::filesystem::path(bin).parent_path() / "Lang" / "ENGLISH.db";
  ASSERT_TRUE(std::filesystem::exists(built)) << built << " was never built";
  std::filesystem::copy_file(built, root_ + "/FlashDisk/Melkaris/Lang/ENGLISH.db",
                             std::filesystem::copy_options::overwrite_existing);
  SelectLanguage("\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db");
  EXPECT_EQ(std::u16string(GetText(277)), u"No stored measurements.");
  EXPECT_EQ(std::u16string(GetText(318)), u"YES");
  EXPECT_EQ(std::u16string(GetText(14)), u"LANGUAGE");
  EXPECT_EQ(std::u16string(SharedTextLine(2)), u"Select the display language");
  EXPECT_EQ(std::u16string(SharedTextLine(3)), u"");
  EXPECT_EQ(std::u16string(GetText(27)), u"");  // an id the program never uses
}

}  // namespace

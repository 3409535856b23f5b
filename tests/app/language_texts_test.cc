// The demo device's English table (sim/lang/english.tsv, built into
// Lang/ENGLISH.db) holds a readable text for every text id the program asks
// for: the ids of the page-text table and every id the code names as a
// constant (GetText calls with a number, the text-taking helpers, and the
// `k...TextId = N` constants).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/registration.h"
#include "shell/page_texts.h"
#include "tests/support/bin_dir.h"

namespace {

namespace fs = std::filesystem;

// Where each id was found, for the failure message.
using IdSources = std::map<int, std::string>;

void Note(IdSources& ids, int id, const std::string& where) {
  auto [it, added] = ids.emplace(id, where);
  if (!added && it->second.size() < 200) it->second += ", " + where;
}

IdSources PageTableIds() {
  // The measurement pages' rows come with their functions.
  RegisterMeasurementFunctions();
  IdSources ids;
  for (const PageTexts& page : PageTextTable()) {
    for (const PageTextRow& row : page.rows) {
      Note(ids, row.textId, "page " + std::to_string(PageSlot(page.pageId)) + " texts");
    }
  }
  return ids;
}

// The source folders of the program (not the simulators or the tests).
constexpr const char* kProgramFolders[] = {"app",     "shell",   "controls", "store", "instrument",
                                           "measure", "memory",  "settings", "autotest"};

// Calls whose argument is a text id, and the named text-id constants.
const std::regex& TextIdPattern() {
  static const std::regex pattern(
      R"((?:\bGetText2?|\bShowWarning|\bShowHeaderWarning|\bShowStayingWarning|\bShowShellMessage|)"
      R"(\bShowOkMessage|\bLoadSharedTextLines)\(\s*(\d+)\s*[,)])"
      R"(|(?:By[Ii]d)\([^,()]+,\s*(\d+)\s*\))"
      R"(|\bk\w*TextId\w*\s*=\s*(\d+)\s*;)");
  return pattern;
}

IdSources SourceIds() {
  IdSources ids;
  const fs::path top = KALVOR_SOURCE_DIR;
  for (const char* folder : kProgramFolders) {
    if (!fs::exists(top / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(top / folder)) {
      const fs::path& p = entry.path();
      if (p.extension() != ".cc" && p.extension() != ".h") continue;
      std::ifstream in(p);
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      for (std::sregex_iterator m(source.begin(), source.end(), TextIdPattern()), end; m != end; ++m) {
        for (int group = 1; group <= 3; ++group) {
          if ((*m)[group].matched) Note(ids, std::stoi((*m)[group].str()), fs::relative(p, top).string());
        }
      }
    }
  }
  return ids;
}

// The first text of every row of the built English database.
std::map<int, std::string> EnglishTexts() {
  std::map<int, std::string> texts;
  const fs::path db = fs::path(testing_support::BinDir()).parent_path() / "Lang" / "ENGLISH.db";
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "the built English database " << db << " could not be opened";
    sqlite3_close(handle);
    return texts;
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(handle, "SELECT ID, TEXT1 FROM TEXTS", -1, &st, nullptr);
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(st, 1);
    texts[sqlite3_column_int(st, 0)] = t ? reinterpret_cast<const char*>(t) : "";
  }
  sqlite3_finalize(st);
  sqlite3_close(handle);
  return texts;
}

TEST(EnglishTexts, EveryTextIdTheProgramAsksForHasAText) {
  const std::map<int, std::string> english = EnglishTexts();
  ASSERT_FALSE(english.empty()) << "the English database holds no texts";
  IdSources ids = PageTableIds();
  for (const auto& [id, where] : SourceIds()) Note(ids, id, where);
  // The walk finds the ids of the settings pages among others: a scan that
  // finds nothing would pass vacuously.
  for (int id : {13, 27, 289, 298, 299, 313, 404}) EXPECT_TRUE(ids.count(id)) << "text id " << id << " was not found";
  for (const auto& [id, where] : ids) {
    auto it = english.find(id);
    if (it == english.end()) {
      ADD_FAILURE() << "text id " << id << " (" << where << ") is missing from english.tsv";
    } else if (it->second.empty()) {
      ADD_FAILURE() << "text id " << id << " (" << where << ") is empty in english.tsv";
    }
  }
}

// A caption says what its element shows: a table of elements and the words
// their English caption must carry.
struct CaptionCase {
  int textId;
  const char* mustContain;
};

TEST(EnglishTexts, CaptionsAgreeWithTheElementsThatShowThem) {
  const std::map<int, std::string> english = EnglishTexts();
  const CaptionCase cases[] = {
      {6, "LOOP"},            // BootScreen BOOTLOOP
      {7, "EARTH"},           // BootScreen BOOTRA, earth-resistance header
      {12, "LEAKAGE"},        // BootScreen BOOTLEAK, leakage page
      {13, "MEMORY"},         // settings menu ButtoMemory
      {14, "LANGUAGE"},       // ButtonLanguage, language page header
      {15, "SETUP"},          // ButtonSetup, setup menu header
      {16, "OPERATOR"},       // ButtonDateOperator
      {17, "TESTER"},         // ButtonTesterInfo, tester information header
      {25, "LEVEL"},          // ButtonLevelNames
      {26, "DATE"},           // SetDate
      {27, "NOMINAL"},        // NominalVoltage, nominal-voltage header
      {28, "CONTACT"},        // ContactVoltage, contact-voltage header
      {37, "ENTER"},          // SelectOperator, AddOperator
      {39, "NEW"},            // NewOperator
      {40, "DELETE"},         // DeleteOperator, and the level pages' delete question
      {41, "SPACE"},          // Space
      {43, "FIRMWARE"},       // FirmWare label
      {44, "HARDWARE"},       // HardWare label
      {45, "SERIAL"},         // SerialNumber label
      {46, "CATALOG"},        // CatNumber label
      {58, "ENGLISH"},        // Lang1
      {114, "Isc"},           // the loop page's current caption with no limit (Un / Z)
      {115, "MAX"},           // ... with the kA and I2t limits (the largest current)
      {116, "MIN"},           // ... with the trip-current and Ut limits (the smallest)
      {270, "SAFETY"},        // SafetyHeader
      {274, "SOUND"},         // SoundMenu button and header
      {294, "25 V"},          // UcLimit after 25 V
      {295, "50 V"},          // UcLimit after 50 V
      {337, "DONE"},          // AUTOComplete and the run's end button (StepExeEnd)
      {404, "SAFETY"},        // SafetyMenu
      {238, "earth"},         // the board's protective-earth fault at start-up
  };
  for (const CaptionCase& c : cases) {
    auto it = english.find(c.textId);
    ASSERT_NE(it, english.end()) << "text id " << c.textId << " is missing";
    EXPECT_NE(it->second.find(c.mustContain), std::string::npos)
        << "text " << c.textId << " reads \"" << it->second << "\", not a caption with \"" << c.mustContain << "\"";
  }
}

}  // namespace

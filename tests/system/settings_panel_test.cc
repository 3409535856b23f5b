// The settings pages of the real Kalvor with the board simulator, driven
// through the panel on a device root laid out by scripts/device: the menus,
// what each choice stores in the device's database, the speaker, the
// factory reset, the tester information and the operators.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/registration.h"
#include "sim/board/board_sim.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/operators.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/support/device_logs.h"
#include "tests/support/store_support.h"
#include "tests/support/device_db.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

class SettingsPanelTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override { LayOutDevice(root_); }
  void TearDown() override {
    kalvor_.QuitExpectingZero();
    board_.Stop();
  }
  // Stored rows before the start: the program then reads them at start-up.
  void Prepare(const std::function<void()>& rows) {
    ASSERT_TRUE(OpenResultsDatabase());
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();
    rows();
    CloseResultsDatabase();
  }
  void Start() {
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start("Kalvor", {"KALVOR_WINDOW=0"});
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 1; }, 30000))
        << "the start page never came up";
  }
  std::string Command(const std::string& command) {
    auto lines = PanelClient(root_).Command(command);
    return lines.empty() ? "<no answer>" : lines.back();
  }
  std::string Line(const std::string& path) {
    for (const std::string& l : kalvor_.Show()) {
      if (l.rfind(path + " ", 0) == 0) return l;
    }
    return "";
  }
  bool WaitForPage(int page, int timeoutMs = 8000) {
    return testing_support::WaitFor([&] { return kalvor_.ShownPage() == page; }, timeoutMs);
  }
  void Menu() {
    ASSERT_TRUE(kalvor_.PressKeyUntil("MENU", [&] { return kalvor_.ShownPage() == 24; })) << "MENU never showed page 24";
  }
  void Exit(int expectedPage) {
    ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() == expectedPage; }))
        << "EXIT never led to page " << expectedPage << " from page " << kalvor_.ShownPage() << "; debug log:\n"
        << Tail(temp_.Read("dev/debug.log"));
  }
  void ClickTo(const std::string& element, int page) {
    ASSERT_EQ(Command("click " + element), "ok") << element;
    ASSERT_TRUE(WaitForPage(page)) << element << " never led to page " << page;
  }
  std::string Query(const std::string& sql) const { return testing_support::QueryDevice(root_, sql); }
  std::string Setting(int id) const {
    return Query("SELECT SettingValue FROM Settings WHERE SettingID = " + std::to_string(id));
  }
  static std::string Tail(const std::string& text) { return text.size() > 2500 ? text.substr(text.size() - 2500) : text; }
  // The click sounds asked for so far (the debug line every click writes;
  // the sound itself may fall in the 200 ms gap after the one before).
  std::size_t SoundCount() const { return testing_support::Count(temp_.Read("dev/debug.log"), "BeepEnabled_"); }

  sim::board::BoardSim board_;
  KalvorProcess kalvor_{root_};
};

TEST_F(SettingsPanelTest, MenusLeadToEveryPageWithAClickAndExitFollowsEachPagesWay) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Case {
    const char* button;
    int page;
    int exitTo;
  };
  const Case fromMenu[] = {{"ButtonLanguage", 36, 24}, {"ButtonDateOperator", 34, 24},
                           {"ButtonTesterInfo", 37, 24}, {"SoundMenu", 43, 24}, {"ButtonSetup", 26, 24}};
  for (const Case& c : fromMenu) {
    SCOPED_TRACE(c.button);
    ASSERT_NO_FATAL_FAILURE(Menu());
    const std::size_t before = SoundCount();
    ASSERT_NO_FATAL_FAILURE(ClickTo(c.button, c.page));
    EXPECT_GT(SoundCount(), before) << "the click sound";
    ASSERT_NO_FATAL_FAILURE(Exit(c.exitTo));
  }
  const Case fromSetup[] = {{"SafetyMenu", 39, 26}, {"ContactVoltage", 40, 26}, {"NominalVoltage", 41, 26}};
  for (const Case& c : fromSetup) {
    SCOPED_TRACE(c.button);
    ASSERT_NO_FATAL_FAILURE(Menu());
    ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonSetup", 26));
    ASSERT_NO_FATAL_FAILURE(ClickTo(c.button, c.page));
    ASSERT_NO_FATAL_FAILURE(Exit(c.exitTo));
  }
  EXPECT_EQ(Line("BarCodeMode"), "") << "never shown";
  EXPECT_EQ(Line("ButtonLevelNames127"), "");
  ASSERT_NO_FATAL_FAILURE(ClickTo("SetDate", 35));
  ASSERT_NO_FATAL_FAILURE(Menu());
  ASSERT_NO_FATAL_FAILURE(Exit(0));
}

TEST_F(SettingsPanelTest, VoltageSafetyAndSoundChoicesAreStored) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Menu());
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonSetup", 26));
  ASSERT_NO_FATAL_FAILURE(ClickTo("ContactVoltage", 40));
  EXPECT_NE(Line("ContactVoltage50V").find(" checked "), std::string::npos) << Line("ContactVoltage50V");
  ASSERT_NO_FATAL_FAILURE(ClickTo("ContactVoltage25V", 26));
  EXPECT_EQ(Setting(53), "0");
  const std::pair<const char*, const char*> nominal[] = {{"NominalVoltage240V", "1"}, {"NominalVoltage133V", "5"},
                                                         {"NominalVoltage220V", "6"}};
  for (const auto& [button, value] : nominal) {
    ASSERT_NO_FATAL_FAILURE(ClickTo("NominalVoltage", 41));
    ASSERT_NO_FATAL_FAILURE(ClickTo(button, 26));
    EXPECT_EQ(Setting(54), value) << button;
  }
  ASSERT_NO_FATAL_FAILURE(ClickTo("SafetyMenu", 39));
  EXPECT_NE(Line("SafetyDisabled").find(" checked "), std::string::npos) << Line("SafetyDisabled");
  ASSERT_NO_FATAL_FAILURE(ClickTo("SafetyEnabled", 26));
  EXPECT_EQ(Setting(48), "1");

  // Sound OFF: the click, then the speaker pin low, then page 24.
  ASSERT_NO_FATAL_FAILURE(Menu());
  ASSERT_NO_FATAL_FAILURE(ClickTo("SoundMenu", 43));
  ASSERT_NO_FATAL_FAILURE(ClickTo("SoundOFFButton", 24));
  EXPECT_EQ(Setting(83), "0");
  std::string speaker;
  for (const auto& line : testing_support::ParseGpioLog(temp_.Read("dev/gpio.log"))) {
    if (line.pin == 45) speaker = line.what;
  }
  EXPECT_EQ(speaker, "0") << "the speaker pin was not switched off last";
  ASSERT_NO_FATAL_FAILURE(ClickTo("SoundMenu", 43));
  EXPECT_NE(Line("SoundOFFButton").find(" checked "), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(ClickTo("SoundONButton", 24));
  EXPECT_EQ(Setting(83), "1");
}

// The speaker by SettingID 83: switched off at start-up when 83 is 0, on
// again by the second START key (83 = 1, the sound page then marks ON), off
// by the sound page's OFF only after its click sound, and after a restart
// as the stored choice says. A stored nominal voltage outside the page's
// seven (54 = 7) checks none of its buttons.
TEST_F(SettingsPanelTest, SecondStartSwitchesTheSoundOnAndARestartKeepsTheChoice) {
  ASSERT_NO_FATAL_FAILURE(Prepare([] {
    UpdateIntSettingAlways(::Setting(83, 0));
    UpdateIntSettingAlways(::Setting(54, 7));
  }));
  ASSERT_NO_FATAL_FAILURE(Start());
  // On the BootScreen the START the second key also presses starts nothing.
  ASSERT_NO_FATAL_FAILURE(Exit(0));
  const auto speaker = [&] {
    std::pair<std::uint64_t, std::string> last{0, ""};
    for (const auto& line : testing_support::ParseGpioLog(temp_.Read("dev/gpio.log"))) {
      if (line.pin == 45) last = {line.ms, line.what};
    }
    return last;
  };
  EXPECT_EQ(speaker().second, "0") << "83 = 0 keeps the speaker off at start-up";
  // Keys are taken once the start-up's board greeting is over.
  ASSERT_TRUE(kalvor_.PressKeyUntil("START2", [&] { return Setting(83) == "1"; })) << "SettingID 83: " << Setting(83);
  EXPECT_TRUE(testing_support::WaitFor([&] { return speaker().second == "1"; })) << "the speaker never came on";
  ASSERT_NO_FATAL_FAILURE(Menu());
  ASSERT_NO_FATAL_FAILURE(ClickTo("SoundMenu", 43));
  EXPECT_NE(Line("SoundONButton").find(" checked "), std::string::npos) << Line("SoundONButton");

  // OFF: the click sound is asked for before the speaker goes off.
  ASSERT_NO_FATAL_FAILURE(ClickTo("SoundOFFButton", 24));
  ASSERT_TRUE(testing_support::WaitFor([&] { return speaker().second == "0"; })) << "the speaker never went off";
  std::uint64_t click = 0;
  std::istringstream debug(temp_.Read("dev/debug.log"));
  for (std::string line; std::getline(debug, line);) {
    if (line.find("BeepEnabled_") != std::string::npos) click = std::stoull(line);
  }
  EXPECT_LE(click, speaker().first) << "the speaker went off before the OFF button's click";

  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonSetup", 26));
  ASSERT_NO_FATAL_FAILURE(ClickTo("NominalVoltage", 41));
  for (const std::string& line : kalvor_.Show()) {
    if (line.rfind("NominalVoltage", 0) == 0) { EXPECT_EQ(line.find(" checked "), std::string::npos) << line; }
  }

  // A restart switches the speaker by the stored choice (now off).
  ASSERT_EQ(kalvor_.Quit(), 0);
  board_.Stop();
  const std::size_t before = testing_support::ParseGpioLog(temp_.Read("dev/gpio.log")).size();
  ASSERT_NO_FATAL_FAILURE(Start());
  const auto lines = testing_support::ParseGpioLog(temp_.Read("dev/gpio.log"));
  std::string afterRestart;
  for (std::size_t i = before; i < lines.size(); ++i) {
    if (lines[i].pin == 45) afterRestart = lines[i].what;
  }
  EXPECT_EQ(afterRestart, "0") << "the restart did not keep the speaker off";
}

// Two language databases of distinct texts: a language chosen on page 36
// stores its index and path and applies its texts to every page at once,
// the pages not shown among them; the first language brings its own back.
TEST_F(SettingsPanelTest, ALanguageChosenAppliesItsTextsToEveryPage) {
  const std::string german = root_ + "/FlashDisk/Melkaris/Lang/GERMAN.db";
  std::filesystem::remove(german);
  testing_support::LanguageTexts texts;
  for (int id = 1; id <= 500; ++id) texts.push_back({id, "DE" + std::to_string(id)});
  ASSERT_NO_FATAL_FAILURE(testing_support::WriteLanguageFile(german, texts));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Menu());
  const std::string english = Line("ButtonLanguage");
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonLanguage", 36));
  ASSERT_EQ(Command("click Lang2"), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Setting(82) == "1"; })) << "SettingID 82: " << Setting(82);
  EXPECT_EQ(Setting(44), "\\FlashDisk\\Melkaris\\Lang\\GERMAN.db");
  ASSERT_NO_FATAL_FAILURE(Menu());
  EXPECT_NE(Line("ButtonLanguage").find("\"DE14\""), std::string::npos) << Line("ButtonLanguage");
  // The function menu was not shown when the language changed.
  ASSERT_TRUE(kalvor_.PressKeyUntil("FUNCTION", [&] { return kalvor_.ShownPage() == 0; }));
  bool german0 = false;
  for (const std::string& line : kalvor_.Show()) german0 = german0 || line.find("\"DE") != std::string::npos;
  EXPECT_TRUE(german0) << "the function menu kept its old texts";

  ASSERT_NO_FATAL_FAILURE(Menu());
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonLanguage", 36));
  EXPECT_NE(Line("Lang2").find(" checked "), std::string::npos) << "the next visit checks the choice: " << Line("Lang2");
  ASSERT_EQ(Command("click Lang1"), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Setting(82) == "0"; })) << "SettingID 82: " << Setting(82);
  ASSERT_NO_FATAL_FAILURE(Menu());
  EXPECT_EQ(Line("ButtonLanguage"), english);
}

TEST_F(SettingsPanelTest, FactoryResetNoKeepsTheTablesYesWritesTheDefaultsAndStays) {
  ASSERT_NO_FATAL_FAILURE(Prepare([] {
    UpdateIntSettingAlways(::Setting(23, 900));
    UpdateIntSettingAlways(::Setting(81, 42));
    ExecNarrowSql("INSERT INTO StandardTimers VALUES (1, 60, 1, 1, 0, 0)");
  }));
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string tables = "SELECT group_concat(SettingID || '=' || SettingValue, ';') FROM Settings";
  const std::string before = Query(tables);
  const std::string timersBefore = Query("SELECT group_concat(ID || '/' || TimerValue, ';') FROM StandardTimers");
  const std::string limitsBefore = Query("SELECT COUNT(*) FROM StandardLimits");
  ASSERT_NO_FATAL_FAILURE(Menu());
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonSetup", 26));
  ASSERT_EQ(Command("click Reset"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("MessageYes").empty(); })) << "the question never came";
  ASSERT_EQ(Command("click MessageNo"), "ok");
  EXPECT_EQ(Query(tables), before);
  const std::string timers = "SELECT group_concat(ID || '/' || TimerValue, ';') FROM StandardTimers";
  const std::string limits = "SELECT COUNT(*) FROM StandardLimits";
  EXPECT_EQ(Query(timers), timersBefore);
  EXPECT_EQ(Query(limits), limitsBefore);
  ASSERT_NO_FATAL_FAILURE(Exit(24)) << "keys work again after NO";

  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonSetup", 26));
  ASSERT_EQ(Command("click Reset"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("MessageYes").empty(); }));
  // The click's answer comes when its handler ends, after the 2 s wait; EXIT
  // pressed meanwhile acts at once on the key-poll thread and shows page 24.
  std::string yesAnswer;
  std::thread yes([&] { yesAnswer = Command("click MessageYes"); });
  ASSERT_TRUE(testing_support::WaitFor([&] { return Query("SELECT SettingValue FROM Settings WHERE SettingID = 23") == "500"; }))
      << "YES never wrote the factory values";
  const bool exited = kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() == 24; }, 1500, 1);
  yes.join();
  EXPECT_EQ(yesAnswer, "ok");
  ASSERT_TRUE(exited) << "EXIT during the wait never showed page 24; debug log:\n" << Tail(temp_.Read("dev/debug.log"));
  ASSERT_TRUE(testing_support::WaitFor([&] {
    for (const std::string& l : kalvor_.Show()) {
      if (l.find("Restart the tester") != std::string::npos) return true;
    }
    return false;
  }, 8000)) << "the reset's message never came";
  EXPECT_EQ(kalvor_.ShownPage(), 24);
  EXPECT_EQ(Setting(23), "500");
  EXPECT_EQ(Setting(81), "42");
  EXPECT_EQ(Setting(24), "5.000000");
  EXPECT_EQ(Setting(29), "<no row>");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM StandardTimers"), "0");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM StandardLimits"), "0");
  // The reset's HV writer sent preset inserts the database refuses.
  EXPECT_EQ(temp_.Read("dev/debug.log").find("SQL error"), std::string::npos) << Tail(temp_.Read("dev/debug.log"));
  // Keys are refused from now on: a key taken would click (MENU) or leave
  // page 24 for the BootScreen (EXIT), so each key here must end in the
  // refusal sound, and the last MENU comes after EXIT would have left.
  const auto count = [&](const char* line) { return testing_support::Count(temp_.Read("dev/debug.log"), line); };
  const std::size_t clicks = count("BeepEnabled_");
  std::size_t refusals = count("BeepDisabled_");
  for (const char* key : {"MENU", "EXIT", "MENU"}) {
    ASSERT_EQ(Command(std::string("key ") + key), "ok");
    ASSERT_TRUE(testing_support::WaitFor([&] { return count("BeepDisabled_") > refusals; }))
        << key << " was not refused; debug log:\n" << Tail(temp_.Read("dev/debug.log"));
    refusals = count("BeepDisabled_");
  }
  EXPECT_EQ(count("BeepEnabled_"), clicks) << "a key was taken after the reset";
  EXPECT_EQ(kalvor_.ShownPage(), 24);
}

TEST_F(SettingsPanelTest, TesterInformationOnANewDatabaseAndTheBoardsVersionReport) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(testing_support::WaitFor([&] { return Setting(71) == "B45.M02.V07NS"; }, 15000))
      << "the board's version report never completed SettingID 71: " << Setting(71);
  EXPECT_EQ(Setting(70), "xxxxxxxxx");
  EXPECT_EQ(Setting(72), "xx");
  ASSERT_NO_FATAL_FAILURE(Menu());
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonTesterInfo", 37));
  EXPECT_NE(Line("FirmWare").find("\"B45.M02.V07NS\""), std::string::npos) << Line("FirmWare");
  EXPECT_NE(Line("SerialNumber").find("\"xxxxxxxxx\""), std::string::npos) << Line("SerialNumber");
  EXPECT_NE(Line("HardWare").find("\"xx\""), std::string::npos) << Line("HardWare");
}

TEST_F(SettingsPanelTest, OperatorsAreAddedChosenAndDeleted) {
  ASSERT_NO_FATAL_FAILURE(Prepare([] { AddOperator(u"O'NEIL"); }));
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Menu());
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonDateOperator", 34));
  EXPECT_EQ(Line("OperatorNames#0"), "OperatorNames#0 ListBoxItem enabled \"O'NEIL\"");
  EXPECT_EQ(Line("OperatorNames#1"), "OperatorNames#1 ListBoxItem enabled \"Default\"");
  ASSERT_EQ(Command("click NewOperator"), "ok");
  for (const char* key : {"KeyA", "KeyL"}) ASSERT_EQ(Command(std::string("click ") + key), "ok");
  ASSERT_EQ(Command("click AddOperator"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Line("OperatorNames#0").find("\"AL\"") != std::string::npos; }))
      << "the new name never came to the top";
  EXPECT_EQ(Query("SELECT Operator_Name FROM Operator WHERE last_used = 1"), "AL");
  // Two taps on Default choose it.
  ASSERT_EQ(Command("click OperatorNames#2"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Line("OperatorNames").find("selected 2") != std::string::npos; }));
  EXPECT_EQ(kalvor_.ShownPage(), 34);
  ASSERT_EQ(Command("click OperatorNames#2"), "ok");
  ASSERT_TRUE(WaitForPage(24)) << "the second tap never confirmed Default";
  EXPECT_EQ(Query("SELECT Operator_Name FROM Operator WHERE last_used = 1"), "Default");
}

// The external keyboard on the operators page: typed letters and its Enter
// add the name, as the on-screen ENTER does; in the list view its Enter does
// nothing, also after an entry was opened and closed.
TEST_F(SettingsPanelTest, TheExternalKeyboardsEnterAddsAnOperatorOnlyFromTheEntry) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(Menu());
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonDateOperator", 34));
  const auto count = [&] { return Query("SELECT COUNT(*) FROM Operator"); };
  const std::string before = count();
  ASSERT_EQ(Command("scan 0x5a"), "ok");
  EXPECT_EQ(count(), before) << "Enter in the list view added something";
  ASSERT_EQ(Command("click NewOperator"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("QWERTYKeyboard").empty(); })) << "no name entry";
  ASSERT_EQ(Command("scan 0x32 0x44 0x32"), "ok");  // B O B
  ASSERT_TRUE(testing_support::WaitFor([&] {
    for (const std::string& l : kalvor_.Show()) {
      if (l.find("\"BOB") != std::string::npos) return true;
    }
    return false;
  })) << "the typed letters never reached the entry";
  ASSERT_EQ(Command("scan 0x5a"), "ok");  // Enter
  ASSERT_TRUE(testing_support::WaitFor([&] { return Query("SELECT Operator_Name FROM Operator WHERE last_used = 1") == "BOB"; }))
      << "the external Enter never added the typed name: "
      << Query("SELECT group_concat(Operator_Name) FROM Operator");
  const std::string added = count();
  ASSERT_EQ(Command("scan 0x5a"), "ok");
  EXPECT_EQ(count(), added) << "Enter in the list view after an entry added something";
  EXPECT_EQ(kalvor_.ShownPage(), 34);
}

// The chosen operator and the tester identity reach a saved RPE 4-wire
// result: Operator_name, and the SAFETY_HEADER's serial text (bytes 42-57),
// the firmware text as loaded at start-up (58-85) and the tester date
// (86-88); the next run's header carries the text the board completed.
class SavedIdentityTest : public SettingsPanelTest {
 protected:
  void StartOnFourWire() {
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start("Kalvor", {"KALVOR_WINDOW=0"});
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_TRUE(WaitForPage(2, 30000)) << "the 4-wire page never came up";
  }
  // A manual 4-wire run started and ended with START, then SAVE twice: the
  // save page, then the stored result.
  void SaveAResult(const std::string& count) {
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("RPEMeasurement").empty(); }, 30000));
    // The board simulator keeps the lines of the earlier run: only a new
    // start line counts.
    const auto starts = [&] {
      const auto lines = board_.Received();
      return std::count(lines.begin(), lines.end(), std::string(">01S110::248"));
    };
    const auto before = starts();
    ASSERT_TRUE(kalvor_.StartRpeRun(
        [&](int ms) { return testing_support::WaitFor([&] { return starts() > before; }, ms); }))
        << "START never sent the manual 4-wire start";
    // Stopped before its first value, a run leaves nothing to save.
    ASSERT_TRUE(testing_support::WaitFor(
        [&] { return Line("rezultat.textBlock").find("\"0.123\"") != std::string::npos; }, 15000))
        << "the run never showed its value: " << Line("rezultat.textBlock");
    ASSERT_TRUE(kalvor_.PressKeyUntil(
        "START", [&] { return Line("RPEMeasurement").find(" enabled ") != std::string::npos; }, 8000))
        << "the run never ended";
    ASSERT_TRUE(testing_support::WaitFor([&] { return Line("MessageBox").empty(); }));
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; })) << "no save page";
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return Query("SELECT COUNT(*) FROM Measurement") == count; }, 8000))
        << "the result was never stored";
    ASSERT_TRUE(WaitForPage(2, 15000));
  }
  std::string HeaderHex(int from, int bytes, const std::string& order) {
    return Query("SELECT hex(substr(SAFETY_HEADER, " + std::to_string(from + 1) + ", " + std::to_string(bytes) +
                 ")) FROM Measurement ORDER BY Measurement_ID " + order + " LIMIT 1");
  }
  static std::string Utf16BeHex(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) out += std::string("00") + digits[c >> 4] + digits[c & 15];
    return out;
  }
};

TEST_F(SavedIdentityTest, TheSavedHeaderCarriesThePagesIdentityAndTheOperator) {
  ASSERT_NO_FATAL_FAILURE(Prepare([] {
    UpdateIntSettingAlways(::Setting(33, 2));
    Customer alpha;
    ASSERT_EQ(alpha.Add(u"ALPHA"), kNameDone);
  }));
  ASSERT_NO_FATAL_FAILURE(StartOnFourWire());
  ASSERT_NO_FATAL_FAILURE(Menu());
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonDateOperator", 34));
  ASSERT_EQ(Command("click NewOperator"), "ok");
  for (const char* key : {"KeyZ", "KeyO", "KeyE"}) ASSERT_EQ(Command(std::string("click ") + key), "ok");
  ASSERT_EQ(Command("click AddOperator"), "ok");
  ASSERT_NO_FATAL_FAILURE(Exit(24));
  ASSERT_NO_FATAL_FAILURE(Exit(0));
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonRpe4Wire", 2));
  ASSERT_NO_FATAL_FAILURE(SaveAResult("1"));
  EXPECT_EQ(Query("SELECT Operator_name FROM Measurement"), "ZOE");
  EXPECT_EQ(HeaderHex(42, 16, "DESC"), Utf16BeHex("xxxxxxxx"));
  EXPECT_EQ(HeaderHex(58, 28, "DESC"), Utf16BeHex("B03.M01.V01   "));
  EXPECT_EQ(HeaderHex(86, 3, "DESC"), "0D0416") << "2013 + 48 in a byte, April, the 22nd";

  // The next run: the header takes the text the board completed before.
  ASSERT_EQ(kalvor_.Quit(), 0);
  board_.Stop();
  ASSERT_NO_FATAL_FAILURE(StartOnFourWire());
  ASSERT_NO_FATAL_FAILURE(SaveAResult("2"));
  EXPECT_EQ(HeaderHex(58, 28, "DESC"), Utf16BeHex("B45.M02.V07NS "));
}

}  // namespace
}  // namespace system_test

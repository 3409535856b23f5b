// The MEMORY menu, the memory information, the level names and the
// whole-memory clearing of the real Kalvor with the board simulator, driven
// through the panel on a device root laid out by scripts/device.
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/registration.h"
#include "sim/board/board_sim.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/support/device_logs.h"
#include "tests/support/device_db.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

// Each test gets its own device root, filled with a small database by this process before the
// program starts on it. From then on the tests steer the program with keys and clicks over the
// panel, and judge it by the screen lines, by the files under the root and by direct queries on
// the database.
class MemoryPagesPanelTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    LayOutDevice(root_);
    ASSERT_TRUE(OpenResultsDatabase());
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();
    // One customer, one location, no machine and one measurement: these are the counts 1, 1, 0 and
    // 1 that the memory information test expects, so another row here changes that test too.
    Customer acme;
    ASSERT_EQ(acme.Add(u"ACME"), kNameDone);
    Location hall;
    ASSERT_EQ(hall.Add(u"HALL"), kNameDone);
    // The export writes the blobs of a row under its folder name.
    const std::string header(300, 'H'), hex(100, 'X');
    // The three placeholders take the customer's ID, the 300 byte header and the 100 byte hex
    // blob, in that order. The ID exists only once Add has succeeded. The folder name comes back
    // as the archive name ACME_0703240905.zbs in the export test.
    ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, FOLDER_NAME, "
                  "SAFETY_HEADER, MEASUREMENT_HEX) VALUES (1, 1, ?, 'ACME_0703240905', ?, ?)",
                  {acme.GetId(), SqlArg::Blob(header.data(), header.size()), SqlArg::Blob(hex.data(), hex.size())});
    // The rows are complete and this process has let go of the database before the program opens
    // it.
    CloseResultsDatabase();
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start("Kalvor", {"KALVOR_WINDOW=0"});
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    // An answering panel does not yet mean that the start page is up, and every test begins by
    // pressing MENU from page 1.
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 1; }, 30000))
        << "the start page never came up";
  }
  // This also runs when an assertion in SetUp failed, so the program may not have been started.
  // The program ends before the board does, so it does not lose its board while still running.
  void TearDown() override {
    kalvor_.QuitExpectingZero();
    board_.Stop();
  }
  // Gives the last line of the answer. An empty answer becomes a visible text, so a comparison
  // with "ok" fails with a readable message.
  std::string Command(const std::string& command) {
    auto lines = PanelClient(root_).Command(command);
    return lines.empty() ? "<no answer>" : lines.back();
  }
  // The space after the path keeps a name from matching a longer one that begins with it. An empty
  // result means the element is not on the screen, which the tests use to see that a message has
  // gone. Each call fetches the screen anew, so two calls may see different states.
  std::string Line(const std::string& path) {
    for (const std::string& l : kalvor_.Show()) {
      if (l.rfind(path + " ", 0) == 0) return l;
    }
    return "";
  }
  bool WaitForPage(int page, int timeoutMs = 8000) {
    return testing_support::WaitFor([&] { return kalvor_.ShownPage() == page; }, timeoutMs);
  }
  // A fatal assertion leaves only this helper, not the test that called it; hence the callers wrap
  // it in ASSERT_NO_FATAL_FAILURE. The same holds for ClickTo.
  void Key(const std::string& key, int page) {
    ASSERT_TRUE(kalvor_.PressKeyUntil(key, [&] { return kalvor_.ShownPage() == page; }))
        << key << " never led to page " << page << " from page " << kalvor_.ShownPage();
  }
  // The answer "ok" only acknowledges the click; the page change is waited for separately.
  void ClickTo(const std::string& element, int page) {
    ASSERT_EQ(Command("click " + element), "ok") << element;
    ASSERT_TRUE(WaitForPage(page)) << element << " never led to page " << page;
  }
  std::string Query(const std::string& sql) const { return testing_support::QueryDevice(root_, sql); }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }

  // Members are destroyed in reverse order, so the process object goes before the board, as in
  // TearDown.
  sim::board::BoardSim board_;
  KalvorProcess kalvor_{root_};
};

TEST_F(MemoryPagesPanelTest, MenuInformationAndTheWayBack) {
  ASSERT_NO_FATAL_FAILURE(Key("MENU", 24));
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtoMemory", 25));
  EXPECT_EQ(Line("ButtonSendToUsb"), "ButtonSendToUsb Button enabled \"SEND TO USB\"");
  EXPECT_EQ(Line("ButtonClear"), "ButtonClear Button enabled \"CLEAR MEMORY\"");
  EXPECT_EQ(Line("ButtonMemoryinfo"), "ButtonMemoryinfo Button enabled \"MEMORY INFO\"");
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonMemoryinfo", 29));
  // The page number can change before the counts are filled in, so the first count is waited for
  // and the others are read after it.
  ASSERT_TRUE(testing_support::WaitFor([&] { return Line("Level1Count").find("\"1\"") != std::string::npos; }))
      << Line("Level1Count");
  EXPECT_EQ(Line("Level1Count"), "Level1Count Button enabled \"1\" caption \"CUSTOMER\"");
  EXPECT_EQ(Line("Level2Count"), "Level2Count Button enabled \"1\" caption \"LOCATION\"");
  EXPECT_EQ(Line("Level3Count"), "Level3Count Button enabled \"0\" caption \"MACHINE\"");
  EXPECT_EQ(Line("ResultsTextBox"), "ResultsTextBox Button enabled \"1\" caption \"RESULTS\"");
  ASSERT_NO_FATAL_FAILURE(Key("EXIT", 25));
  ASSERT_NO_FATAL_FAILURE(Key("EXIT", 24));
}

TEST_F(MemoryPagesPanelTest, SendToUsbWithoutADiskWarns) {
  ASSERT_NO_FATAL_FAILURE(Key("MENU", 24));
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtoMemory", 25));
  ASSERT_EQ(Command("click ButtonSendToUsb"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Joined(kalvor_.Show()).find("No USB disk found.") != std::string::npos; }))
      << "text 297 never showed; the screen:\n" << Joined(kalvor_.Show());
  // Checked only after the warning has appeared; before that, a missing question would prove
  // nothing.
  EXPECT_EQ(Line("MessageYes"), "") << "no question is asked";
}

TEST_F(MemoryPagesPanelTest, SendToUsbWithADiskAsksThenExportsAndTheMessageHidesItself) {
  // The disk comes while the program runs, before the menu is opened.
  temp_.MakeDir("USB HD");
  temp_.Write("dev/DSK3", "");
  // The seeded row's folder name plus .zbs, inside the folder that serves as the disk.
  const std::filesystem::path archive = temp_ / "USB HD/ACME_0703240905.zbs";
  ASSERT_NO_FATAL_FAILURE(Key("MENU", 24));
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtoMemory", 25));
  ASSERT_EQ(Command("click ButtonSendToUsb"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Line("MessageYes") != ""; }))
      << "SEND TO USB never asked; the screen:\n" << Joined(kalvor_.Show());
  EXPECT_NE(Line("MessageText").find("\"TRANSFER?\""), std::string::npos) << Line("MessageText");
  ASSERT_EQ(Command("click MessageNo"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Line("MessageYes") == ""; })) << "NO never hid the question";
  EXPECT_FALSE(std::filesystem::exists(archive)) << "NO exported";

  // The wait above saw the first question disappear, so a MessageYes found now belongs to this
  // second click.
  ASSERT_EQ(Command("click ButtonSendToUsb"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Line("MessageYes") != ""; })) << "the second question never showed";
  ASSERT_EQ(Command("click MessageYes"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Joined(kalvor_.Show()).find("Exporting to USB disk...") != std::string::npos; }))
      << "text 296 never showed; the screen:\n" << Joined(kalvor_.Show());
  EXPECT_EQ(Line("WarningOK"), "") << "the export message offers an OK";
  // The file may exist before it is fully written, so its size is checked only after the message
  // has gone.
  ASSERT_TRUE(testing_support::WaitFor([&] { return std::filesystem::exists(archive); }, 10000))
      << "the customer's archive never reached the disk";
  // 3000 ms after the export the message goes by itself, and the keys work
  // again.
  ASSERT_TRUE(testing_support::WaitFor(
      [&] { return Joined(kalvor_.Show()).find("Exporting to USB disk...") == std::string::npos; }, 10000))
      << "the export message never hid itself";
  EXPECT_GT(std::filesystem::file_size(archive), 0u);
  ASSERT_NO_FATAL_FAILURE(Key("EXIT", 24));
}

TEST_F(MemoryPagesPanelTest, LevelNameIsEditedStoredAndShown) {
  ASSERT_NO_FATAL_FAILURE(Key("MENU", 24));
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonSetup", 26));
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonLevelNames", 27));
  EXPECT_EQ(Line("Level2Name"), "Level2Name Button enabled \"LOCATION\" caption \"LEVEL 2 NAME\"");
  ASSERT_NO_FATAL_FAILURE(ClickTo("Level2Name", 28));
  // The box starts out empty although typed letters are added to the stored name: LOCATION has 8
  // letters, and SITE brings it to 12.
  EXPECT_EQ(Line("NameTextBox"), "NameTextBox Button enabled \"\" caption \"LEVEL 2 NAME\"");
  // Four letters after LOCATION make twelve: a thirteenth is refused.
  for (const char* key : {"KeyS", "KeyI", "KeyT", "KeyE"}) ASSERT_EQ(Command("click " + std::string(key)), "ok");
  // Counted just before the extra key, so that only a new entry in the log satisfies the wait.
  const std::size_t disabledBefore = testing_support::Count(temp_.Read("dev/debug.log"), "BeepDisabled_");
  // A refused key is answered with "ok" as well, so the refusal has to be seen in the debug log.
  ASSERT_EQ(Command("click KeyX"), "ok");
  ASSERT_TRUE(testing_support::WaitFor(
      [&] { return testing_support::Count(temp_.Read("dev/debug.log"), "BeepDisabled_") > disabledBefore; }))
      << "the thirteenth character was not refused with the disabled sound";
  ASSERT_NO_FATAL_FAILURE(ClickTo("Enter", 27));
  // Had the X been taken, the name would read LOCATIONSITEX.
  EXPECT_EQ(Line("Level2Name"), "Level2Name Button enabled \"LOCATIONSITE\" caption \"LEVEL 2 NAME\"");
  EXPECT_EQ(Query("SELECT SettingValue FROM Settings WHERE SettingID = 35"), "LOCATIONSITE");

  // EXIT keeps it.
  ASSERT_NO_FATAL_FAILURE(ClickTo("Level2Name", 28));
  ASSERT_EQ(Command("click KeyA"), "ok");
  ASSERT_NO_FATAL_FAILURE(Key("EXIT", 27));
  EXPECT_EQ(Query("SELECT SettingValue FROM Settings WHERE SettingID = 35"), "LOCATIONSITE");

  // The memory information shows the new caption.
  ASSERT_NO_FATAL_FAILURE(Key("MENU", 24));
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtoMemory", 25));
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonMemoryinfo", 29));
  ASSERT_TRUE(testing_support::WaitFor([&] { return Line("Level2Count").find("LOCATIONSITE") != std::string::npos; }))
      << Line("Level2Count");
}

TEST_F(MemoryPagesPanelTest, ClearingTheWholeMemoryAsksThenEmptiesIt) {
  ASSERT_NO_FATAL_FAILURE(Key("MENU", 24));
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtoMemory", 25));
  ASSERT_NO_FATAL_FAILURE(ClickTo("ButtonClear", 23));
  // Despite the element's name, the question that follows is about all measurements.
  ASSERT_EQ(Command("click ClearLocation"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Line("MessageYes") != ""; })) << "the question never showed";
  EXPECT_NE(Line("MessageText").find("Clear all measurements?"), std::string::npos) << Line("MessageText");
  ASSERT_EQ(Command("click MessageYes"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Query("SELECT COUNT(*) FROM Measurement") == "0"; }))
      << "the measurements were never deleted";
  // The list holds every remaining ID, so this fails both when ACME's row is left and when the row
  // with ID -1 is gone. This and the location count are read once, without waiting: both tables
  // must already be cleared when the measurement count reaches 0.
  EXPECT_EQ(Query("SELECT group_concat(Customer_ID) FROM Customer"), "-1");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Location"), "0");
  // Clearing leaves the page as it was; EXIT then returns to the memory menu it was opened from.
  EXPECT_EQ(kalvor_.ShownPage(), 23);
  ASSERT_NO_FATAL_FAILURE(Key("EXIT", 25));
}

}  // namespace
}  // namespace system_test

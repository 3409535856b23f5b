// The save path of the real Kalvor, driven through the panel socket: a
// finished measurement, SAVE to the save page, the customer, location and
// comment pages, a scanned customer, and the stored measurement in the
// device's database.
//
// The save page is reached from the RPE 4-wire page after a manual run; a
// program without that page has no way in, and the tests are skipped.
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/registration.h"
#include "sim/board/board_sim.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/support/device_db.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

constexpr int kMeasurementPage = 2;

class MemoryPanelTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    LayOutDevice(root_);
    ASSERT_TRUE(OpenResultsDatabase());
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();
    UpdateIntSettingAlways(Setting(33, kMeasurementPage));
    UpdateIntSettingAlways(Setting(81, 7));
    Customer alpha;
    ASSERT_EQ(alpha.Add(u"ALPHA"), kNameDone);
    Customer beta;
    ASSERT_EQ(beta.Add(u"BETA"), kNameDone);
    beta.SetLevel2Text(u"HALL");
    for (const char16_t* name : {u"HALL", u"YARD"}) {
      Location l;
      ASSERT_EQ(l.Add(name), kNameDone);
    }
    CloseResultsDatabase();
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start("Kalvor");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kMeasurementPage; }, 20000))
        << "the measurement page was never shown";
    const auto shown = kalvor_.Show();
    ASSERT_GT(shown.size(), 2u) << "the measurement page shows no elements";
  }
  void TearDown() override {
    kalvor_.QuitExpectingZero();
    board_.Stop();
  }

  std::string Command(const std::string& command) {
    auto lines = PanelClient(root_).Command(command);
    return lines.empty() ? "<no answer>" : lines.back();
  }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
  static std::string Tail(const std::string& text) { return text.size() > 3000 ? text.substr(text.size() - 3000) : text; }
  // The `show` line of an element path, or "".
  std::string Line(const std::string& path) {
    for (const std::string& l : kalvor_.Show()) {
      if (l.rfind(path + " ", 0) == 0) return l;
    }
    return "";
  }
  bool Shows(const std::string& text) {
    auto lines = kalvor_.Show();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  bool WaitForPage(int page, int timeoutMs = 5000) {
    return testing_support::WaitFor([&] { return kalvor_.ShownPage() == page; }, timeoutMs);
  }
  // The message overlay's auto-hide has taken a message down.
  bool WaitForNoMessage() {
    return testing_support::WaitFor([&] { return Line("MessageBox").empty(); }, 5000);
  }
  // Clicks each character's key on the on-screen keyboard.
  void Type(const std::string& text) {
    for (char c : text) {
      std::string key = std::string("Key") + c;
      if (c == '/') key = "KeySlash";
      if (c == ' ') key = "SpaceButton";
      ASSERT_EQ(Command("click " + key), "ok") << "typing " << c;
    }
  }

  // The `show` line whose path ends in `name` ("rezultat.textBlock"), or "".
  std::string LineEndingIn(const std::string& name) {
    std::string found;
    for (const std::string& l : kalvor_.Show()) {
      const std::string p = l.substr(0, l.find(' '));
      if (p == name || (p.size() > name.size() && p.compare(p.size() - name.size() - 1, std::string::npos, "." + name) == 0)) {
        found = l;
      }
    }
    return found;
  }

  // A manual 4-wire run started and ended with START, then SAVE.
  void ReachSavePage() {
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("RPEMeasurement").empty(); }, 30000))
        << "the measurement page never came up";
    ASSERT_TRUE(kalvor_.StartRpeRun([&](int ms) { return board_.WaitForLine(">01S110::248", ms); }))
        << "START never sent the manual 4-wire start";
    ASSERT_TRUE(testing_support::WaitFor([&] { return LineEndingIn("rezultat.textBlock").find("\"0.123\"") != std::string::npos; },
                                         15000))
        << "the run never showed its value";
    ASSERT_TRUE(kalvor_.PressKeyUntil(
        "START", [&] { return Line("RPEMeasurement").find(" enabled ") != std::string::npos; }, 8000))
        << "the run never ended";
    ASSERT_TRUE(WaitForNoMessage());
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; }))
        << "SAVE never opened the save page after a measurement; show:\n"
        << Joined(kalvor_.Show()) << "debug log:\n" << Tail(temp_.Read("dev/debug.log"));
  }

  // The first column of the first row of a query on the device's database.
  std::string Query(const std::string& sql) const { return testing_support::QueryDevice(root_, sql); }

  sim::board::BoardSim board_;
  KalvorProcess kalvor_{root_};
};

TEST_F(MemoryPanelTest, SaveShowsWhereTheResultGoesStoresItOnceAndRefusesTheSecond) {
  ASSERT_NO_FATAL_FAILURE(ReachSavePage());
  EXPECT_EQ(Line("CustomerName"), "CustomerName Button enabled \"BETA\" caption \"CUSTOMER\"");
  EXPECT_EQ(Line("LocationName"), "LocationName Button enabled \"HALL\" caption \"LOCATION\"");
  EXPECT_EQ(Line("DepartmentName"), "DepartmentName Button enabled \"\" caption \"MACHINE\"");
  EXPECT_EQ(Line("MeasurementNOName").rfind("MeasurementNOName Button enabled \"007\"", 0), 0u) << Line("MeasurementNOName");

  ASSERT_TRUE(kalvor_.PressKeyUntil(
      "SAVE",
      [&] { return Query("SELECT COUNT(*) FROM Measurement WHERE Measurement_Counter = 7 AND Marker_2_Text = 'HALL'") == "1"; },
      8000))
      << "the measurement was never stored under HALL with number 7; show:\n"
      << Joined(kalvor_.Show()) << "debug log:\n" << Tail(temp_.Read("dev/debug.log"));
  ASSERT_TRUE(WaitForPage(kMeasurementPage, 15000)) << "the save never returned to the measurement page";
  ASSERT_TRUE(WaitForNoMessage());
  EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return Shows("Result already saved."); }))
      << "a second SAVE of the same result must say so";
  EXPECT_EQ(kalvor_.ShownPage(), kMeasurementPage);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement"), "1");
}

TEST_F(MemoryPanelTest, LevelListsSelectConfirmAddAndDelete) {
  ASSERT_NO_FATAL_FAILURE(ReachSavePage());
  // Customers newest first; a first press selects, a second confirms.
  ASSERT_EQ(Command("click CustomerName"), "ok");
  ASSERT_TRUE(WaitForPage(14));
  EXPECT_EQ(Line("LevelNamesList#0"), "LevelNamesList#0 ListBoxItem enabled \"BETA\"");
  EXPECT_EQ(Line("LevelNamesList#1"), "LevelNamesList#1 ListBoxItem enabled \"ALPHA\"");
  ASSERT_EQ(Query("SELECT COUNT(*) FROM Customer WHERE Customer_name = 'ALPHA' AND last_save = 1"), "0");
  ASSERT_EQ(Command("click LevelNamesList#1"), "ok");
  // The press is handled after a short delay on the UI thread: it makes the
  // pressed customer the last saved one, and in the same step it would
  // confirm. Once the mark is written, a `show` (answered on the UI thread
  // after that step) tells whether it confirmed.
  ASSERT_TRUE(testing_support::WaitFor(
      [&] { return Query("SELECT COUNT(*) FROM Customer WHERE Customer_name = 'ALPHA' AND last_save = 1") == "1"; }, 5000))
      << "the first press never made ALPHA the last saved customer";
  EXPECT_EQ(kalvor_.ShownPage(), 14) << "a first press only selects";
  ASSERT_EQ(Command("click LevelNamesList#1"), "ok");
  ASSERT_TRUE(WaitForPage(13)) << "a second press on the selected row confirms";
  EXPECT_EQ(Line("CustomerName"), "CustomerName Button enabled \"ALPHA\" caption \"CUSTOMER\"");

  // Locations newest first, then BLANK.
  ASSERT_EQ(Command("click LocationName"), "ok");
  ASSERT_TRUE(WaitForPage(15));
  EXPECT_EQ(Line("LevelNamesList#0"), "LevelNamesList#0 ListBoxItem enabled \"YARD\"");
  EXPECT_EQ(Line("LevelNamesList#2"), "LevelNamesList#2 ListBoxItem enabled \"BLANK\"");

  // Adding: an empty name, an existing one, twelve characters at most.
  ASSERT_EQ(Command("click AddNewCustomerB"), "ok");
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Command("click KeyAMD"), "ok");  // "YARD" out
  ASSERT_EQ(Command("click AddCustomer"), "ok");
  EXPECT_TRUE(Shows("Enter a name.")) << "an empty name needs text 260";
  ASSERT_TRUE(WaitForNoMessage());
  Type("HALL");
  ASSERT_EQ(Command("click AddCustomer"), "ok");
  EXPECT_TRUE(Shows("This name exists already.")) << "an existing name needs text 261";
  ASSERT_TRUE(WaitForNoMessage());
  for (int i = 0; i < 4; ++i) ASSERT_EQ(Command("click KeyAMD"), "ok");
  Type("DOCKSIDEAREAX");
  EXPECT_EQ(Line("TNameTextBox"), "TNameTextBox TextBox enabled \"DOCKSIDEAREA\"") << "the 13th character is refused";
  ASSERT_EQ(Command("click AddCustomer"), "ok");
  ASSERT_TRUE(WaitForPage(13));
  EXPECT_EQ(Line("LocationName"), "LocationName Button enabled \"DOCKSIDEAREA\" caption \"LOCATION\"");

  // Deleting the chosen location through the yes/no page.
  ASSERT_EQ(Command("click LocationName"), "ok");
  ASSERT_TRUE(WaitForPage(15));
  EXPECT_EQ(Line("LevelNamesList#0"), "LevelNamesList#0 ListBoxItem enabled \"DOCKSIDEAREA\"");
  ASSERT_EQ(Command("click Delete"), "ok");
  EXPECT_TRUE(Shows("DELETE DOCKSIDEAREA?"));
  ASSERT_EQ(Command("click MessageYes"), "ok");
  EXPECT_EQ(Line("LevelNamesList#0"), "LevelNamesList#0 ListBoxItem enabled \"YARD\"");
  EXPECT_EQ(Query("SELECT Level_2_Text FROM Customer WHERE Customer_name = 'ALPHA'"), "")
      << "the customer must not keep a deleted location";

  // A customer name with a refused character.
  ASSERT_EQ(Command("key EXIT"), "ok");
  ASSERT_TRUE(WaitForPage(13));
  ASSERT_EQ(Command("click CustomerName"), "ok");
  ASSERT_TRUE(WaitForPage(14));
  ASSERT_EQ(Command("click AddNewCustomerB"), "ok");
  Type("A/B");
  ASSERT_EQ(Command("click AddCustomer"), "ok");
  EXPECT_TRUE(Shows("not allowed")) << "a customer name with '/' needs text 324";
}

TEST_F(MemoryPanelTest, CommentIsStoredUntrimmedAndAScanAddsACustomer) {
  ASSERT_NO_FATAL_FAILURE(ReachSavePage());
  ASSERT_EQ(Command("click SaveInsertComment"), "ok");
  ASSERT_TRUE(WaitForPage(22));
  Type("AB  ");
  ASSERT_EQ(Command("click Enter"), "ok");
  ASSERT_TRUE(WaitForPage(13));
  EXPECT_EQ(Line("SaveInsertComment"), "SaveInsertComment Button enabled \"AB  \" caption \"COMMENT\"");
  EXPECT_EQ(Query("SELECT Comment_Text FROM Customer WHERE Customer_name = 'BETA'"), "AB  ");

  ASSERT_EQ(Command("click CustomerName"), "ok");
  ASSERT_TRUE(WaitForPage(14));
  ASSERT_EQ(Command("click AddNewCustomerB"), "ok");
  // 30 characters, A and B in turns, between the reader's frame codes.
  std::string scan = "scan 65";
  std::string name;
  for (int i = 0; i < 30; ++i) {
    scan += i % 2 ? " 0x32" : " 0x1C";
    name += i % 2 ? 'B' : 'A';
  }
  ASSERT_EQ(Command(scan + " 85"), "ok");
  ASSERT_TRUE(WaitForPage(13)) << "the scanned customer was not added";
  name.resize(24);
  EXPECT_EQ(Line("CustomerName"), "CustomerName Button enabled \"" + name + "\" caption \"CUSTOMER\"");
  EXPECT_EQ(Query("SELECT bar FROM Customer WHERE Customer_name = '" + name + "'"), "1");
}

}  // namespace
}  // namespace system_test

// The recall customer page (18) on the real Kalvor through the panel: the
// customers listed, a tap that selects and a second that chooses, the
// arrows, the search with typed letters and the external keyboard, EXIT;
// and the recall menu with no customer recalled.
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

// Fixture with a laid-out device root, the board simulator and the Kalvor process. SetUp only lays
// out the files. Each test calls Start itself, because the database contents depend on the
// `recalled` argument and must be in place before the program runs.
class RecallCustomerTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override { LayOutDevice(root_); }
  // The program is quit while the board simulator still runs, and the simulator stops only
  // afterwards.
  void TearDown() override {
    kalvor_.QuitExpectingZero();
    board_.Stop();
  }

  // ALPHA, BETA and GAMMA with a stored RPE result each; GAMMA's is the
  // recalled one unless `recalled` is false.
  void Start(bool recalled = true) {
    // The test process fills the database itself through the store code, then closes it before
    // Kalvor starts on the same root.
    ASSERT_TRUE(OpenResultsDatabase());
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();
    // Setting 33 selects the page the program starts on. The wait for page 2 at the end of Start
    // relies on it.
    UpdateIntSettingAlways(Setting(33, 2));
    // Runs in step with the names, so ALPHA gets measurement 1, BETA 2 and GAMMA 3. The test
    // `counter == 3` below therefore means GAMMA.
    int counter = 1;
    for (const char16_t* name : {u"ALPHA", u"BETA", u"GAMMA"}) {
      Customer c;
      ASSERT_EQ(c.Add(name), kNameDone);
      ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, last_save, "
                    "last_recall) VALUES (?, 1, ?, 0, ?)",
                    {counter, c.GetId(), recalled && counter == 3 ? 1 : 0});
      ++counter;
    }
    // Both flags are cleared on every customer first, so that afterwards either GAMMA alone or
    // nobody is marked recalled, whatever adding the customers left behind.
    ExecNarrowSql("UPDATE Customer SET last_recall = 0, last_save = 0");
    if (recalled) ExecNarrowSql("UPDATE Customer SET last_recall = 1 WHERE Customer_name = 'GAMMA'");
    CloseResultsDatabase();
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start("Kalvor");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_TRUE(WaitForPage(2, 30000)) << "the measurement page was never shown";
  }

  // Returns the last line of the panel's answer. An empty answer becomes a visible text, so a
  // failed comparison with "ok" prints something useful.
  std::string Command(const std::string& command) {
    auto lines = PanelClient(root_).Command(command);
    return lines.empty() ? "<no answer>" : lines.back();
  }
  // The space after the path keeps a path from matching a longer one: "LevelNamesList" finds the
  // list itself and not "LevelNamesList#0". An element that is not shown gives "", which the tests
  // also use to see that something has closed.
  std::string Line(const std::string& path) {
    for (const std::string& l : kalvor_.Show()) {
      if (l.rfind(path + " ", 0) == 0) return l;
    }
    return "";
  }
  // Callers pass the quotes as part of `text`, so "\"ETA\"" does not match an element showing
  // "BETA", and "\"\"" matches an element whose text is empty.
  bool Shows(const std::string& path, const std::string& text) { return Line(path).find(text) != std::string::npos; }
  bool WaitForPage(int page, int timeoutMs = 8000) {
    return testing_support::WaitFor([&] { return kalvor_.ShownPage() == page; }, timeoutMs);
  }
  std::string Query(const std::string& sql) const { return testing_support::QueryDevice(root_, sql); }
  // Reads the database and not the screen, so it proves that a choice was stored and not merely
  // displayed.
  std::string Recalled() const { return Query("SELECT Customer_name FROM Customer WHERE last_recall = 1"); }
  // The log keeps growing, so the count means something only against one taken before the action.
  std::size_t Refusals() const { return testing_support::Count(temp_.Read("dev/debug.log"), "BeepDisabled_"); }

  // A failed ASSERT leaves only this helper, not the test that called it. Callers wrap it, like
  // CustomerPage and Start, in ASSERT_NO_FATAL_FAILURE to stop there.
  void RecallMenu() {
    ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 17; }))
        << "RECALL never showed the recall menu";
  }
  void CustomerPage() {
    ASSERT_EQ(Command("click CustomerName"), "ok");
    ASSERT_TRUE(WaitForPage(18)) << "CustomerName never opened the customer page";
  }

  sim::board::BoardSim board_;
  // root_ belongs to the base class and so exists before this initializer uses it. Members are
  // destroyed in reverse order, so the process object goes before the board.
  KalvorProcess kalvor_{root_};
};

TEST_F(RecallCustomerTest, CustomersAreChosenByTapsArrowsAndSearch) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(RecallMenu());
  EXPECT_TRUE(Shows("CustomerName", "\"GAMMA\"")) << Line("CustomerName");
  ASSERT_NO_FATAL_FAILURE(CustomerPage());
  // Newest row first, the recall customer selected.
  EXPECT_TRUE(Shows("LevelNamesList#0", "\"GAMMA\"")) << Line("LevelNamesList#0");
  EXPECT_TRUE(Shows("LevelNamesList#1", "\"BETA\""));
  EXPECT_TRUE(Shows("LevelNamesList#2", "\"ALPHA\""));
  EXPECT_TRUE(Shows("LevelNamesList", "selected 0")) << Line("LevelNamesList");

  // A first tap selects, a second chooses and returns with that customer.
  ASSERT_EQ(Command("click LevelNamesList#2"), "ok");
  // The selection has to be seen before the second tap. Page 18 still being shown then proves that
  // the first tap alone chose nothing.
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("LevelNamesList", "selected 2"); }))
      << Line("LevelNamesList");
  EXPECT_EQ(kalvor_.ShownPage(), 18);
  ASSERT_EQ(Command("click LevelNamesList#2"), "ok");
  ASSERT_TRUE(WaitForPage(17)) << "the second tap never chose the customer";
  EXPECT_TRUE(Shows("CustomerName", "\"ALPHA\"")) << Line("CustomerName");
  EXPECT_EQ(Recalled(), "ALPHA");

  // The arrows step by Customer_ID, each marking its customer recalled; the
  // highest one refuses the right arrow.
  ASSERT_NO_FATAL_FAILURE(CustomerPage());
  // The page opens on ALPHA, chosen just before, so the steps run right to BETA, left to ALPHA,
  // then twice right to GAMMA.
  ASSERT_EQ(Command("click NavBut.RightNavigation"), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Recalled() == "BETA"; })) << Recalled();
  EXPECT_TRUE(testing_support::WaitFor([&] { return Shows("NameTextBox", "\"BETA\""); })) << Line("NameTextBox");
  ASSERT_EQ(Command("click NavBut.LeftNavigation"), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Recalled() == "ALPHA"; })) << Recalled();
  ASSERT_EQ(Command("click NavBut.RightNavigation"), "ok");
  ASSERT_EQ(Command("click NavBut.RightNavigation"), "ok");
  // The two clicks before this are sent without a wait between them. Reaching GAMMA shows that
  // both were taken.
  EXPECT_TRUE(testing_support::WaitFor([&] { return Recalled() == "GAMMA"; })) << Recalled();
  // Taken before the click, so that only a new refusal ends the wait below.
  const std::size_t refusals = Refusals();
  ASSERT_EQ(Command("click NavBut.RightNavigation"), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] { return Refusals() > refusals; })) << "no refusal past the last customer";
  EXPECT_EQ(Recalled(), "GAMMA");

  // SEARCH: a letter typed finds by prefix; the external keyboard's Enter
  // takes the customer found.
  ASSERT_EQ(Command("click Enter"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("QWERTYKeyboard").empty(); })) << "SEARCH never opened";
  ASSERT_EQ(Command("click QWERTYKeyboard.KeyB"), "ok");
  // B is the typed prefix of the name found, BETA, and the element shows the rest of it, "ETA".
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("OstanekTexta", "\"ETA\""); })) << Line("OstanekTexta");
  ASSERT_EQ(Command("scan 0x5a"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Recalled() == "BETA"; }))
      << "the external Enter never took the customer found: " << Recalled();
  // The search ends; the page stays with the customer chosen.
  EXPECT_TRUE(testing_support::WaitFor([&] { return Line("QWERTYKeyboard").empty(); })) << "the search stayed open";
  // Choosing by search differs here from the second tap in the list, which went back to page 17 at
  // once.
  EXPECT_EQ(kalvor_.ShownPage(), 18);
  EXPECT_TRUE(Shows("NameTextBox", "\"BETA\"")) << Line("NameTextBox");
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() == 17; }));
  EXPECT_TRUE(Shows("CustomerName", "\"BETA\"")) << Line("CustomerName");

  // EXIT closes a search, and in the list view marks the page customer
  // recalled and shows the recall menu.
  ASSERT_NO_FATAL_FAILURE(CustomerPage());
  ASSERT_EQ(Command("click Enter"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("QWERTYKeyboard").empty(); }));
  ASSERT_EQ(Command("scan 0x1c"), "ok");  // A
  // The first EXIT ends only the search and leaves page 18 shown. A second one is needed to reach
  // the recall menu.
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return Line("QWERTYKeyboard").empty(); }))
      << "EXIT never closed the search";
  EXPECT_EQ(kalvor_.ShownPage(), 18);
  // The letter A matches ALPHA, so a search that took its find on EXIT would show up here as ALPHA
  // instead of BETA.
  EXPECT_EQ(Recalled(), "BETA") << "closing the search chose nothing";
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() == 17; }));
  EXPECT_TRUE(Shows("CustomerName", "\"BETA\"")) << Line("CustomerName");
}

// The three customers and their measurements exist here too; only the recalled marks are missing.
TEST_F(RecallCustomerTest, WithNoRecallCustomerTheMenuWarnsAndRecallRefuses) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  ASSERT_NO_FATAL_FAILURE(RecallMenu());
  EXPECT_TRUE(Shows("CustomerName", "\"\"")) << Line("CustomerName");
  ASSERT_EQ(Command("click CustomerName"), "ok");
  EXPECT_TRUE(testing_support::WaitFor([&] {
    for (const std::string& l : kalvor_.Show()) {
      if (l.find("CANT SELECT EMPTY LOCATION") != std::string::npos) return true;
    }
    return false;
  })) << "the customer button never warned";
  EXPECT_EQ(kalvor_.ShownPage(), 17);
  // No key or tap is sent in between, so the warning has to go away by itself before RECALL is
  // tried.
  ASSERT_TRUE(testing_support::WaitFor([&] {
    for (const std::string& l : kalvor_.Show()) {
      if (l.find("CANT SELECT EMPTY LOCATION") != std::string::npos) return false;
    }
    return true;
  })) << "the warning never hid";
  ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] {
    for (const std::string& l : kalvor_.Show()) {
      if (l.find("No stored measurements") != std::string::npos) return true;
    }
    return false;
  })) << "RECALL with nothing recalled never showed text 277";
  EXPECT_EQ(kalvor_.ShownPage(), 17);
}

}  // namespace
}  // namespace system_test

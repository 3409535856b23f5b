// Recall on the real Kalvor through the panel: an RPE 4-wire result saved
// through the save page, RECALL to the recall menu, the viewer on it with
// its screens, EXIT back to the measurement page, and a picture of the
// viewer.
#include <algorithm>
#include <string>
#include <vector>

#include "app/registration.h"
#include "platform/draw/canvas.h"
#include "sim/board/board_sim.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/support/device_db.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

// Used both for setting 33, the start page, and for the page the tests expect to return to, so the
// two cannot drift apart.
constexpr int kRecallMeasurementPage = 2;

// Fixture that brings the whole system up in SetUp: device files, then the database, then the
// board, then the program. The test starts with the measurement page already shown.
class RecallPanelTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    LayOutDevice(root_);
    ASSERT_TRUE(OpenResultsDatabase());
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();
    UpdateIntSettingAlways(Setting(33, kRecallMeasurementPage));
    // Gives the next stored measurement its number. The recall menu later lists it as "007", so
    // changing the 7 means changing that text too.
    UpdateIntSettingAlways(Setting(81, 7));
    // The only customer in the database. Being marked recalled, it is also the one the recall menu
    // names after the save.
    Customer beta;
    ASSERT_EQ(beta.Add(u"BETA"), kNameDone);
    beta.SetLevel2Text(u"HALL");
    beta.MarkLastRecalled();
    // The test's own connection is closed before the program opens the same database.
    CloseResultsDatabase();
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start("Kalvor");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kRecallMeasurementPage; }, 20000))
        << "the measurement page was never shown";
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
  // The `show` line whose path ends in `name`, or "".
  std::string LineEndingIn(const std::string& name) {
    // The loop does not stop at a match, so the last matching line wins when several paths end in
    // the same name.
    std::string found;
    for (const std::string& l : kalvor_.Show()) {
      const std::string p = l.substr(0, l.find(' '));
      // Matches the whole path or a complete tail after a dot. For path "a.DataName3" and name
      // "DataName3" the comparison starts at 11 - 9 - 1 = 1, on ".DataName3", while "aDataName3"
      // is rejected. The size check comes first because the unsigned subtraction would wrap for a
      // shorter path.
      if (p == name || (p.size() > name.size() && p.compare(p.size() - name.size() - 1, std::string::npos, "." + name) == 0)) {
        found = l;
      }
    }
    return found;
  }
  // Searches every line of the panel's output, so it says that a text is shown somewhere, not in
  // which element.
  bool Shows(const std::string& text) {
    auto lines = kalvor_.Show();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  bool WaitForPage(int page, int timeoutMs = 8000) {
    return testing_support::WaitFor([&] { return kalvor_.ShownPage() == page; }, timeoutMs);
  }
  bool WaitForNoMessage() {
    return testing_support::WaitFor([&] { return LineEndingIn("MessageBox").empty(); }, 5000);
  }

  // A manual 4-wire run, stored through the save page under BETA as number 7.
  void SaveOneRun() {
    // Proves a save by the Measurement count reaching 1. That holds for one call on a fresh
    // database; after an earlier save the condition would be true from the start.
    ASSERT_TRUE(testing_support::WaitFor([&] { return !LineEndingIn("RPEMeasurement").empty(); }, 30000));
    // The callback is what counts as started: the board must have received the start line,
    // whatever the screen shows.
    ASSERT_TRUE(kalvor_.StartRpeRun([&](int ms) { return board_.WaitForLine(">01S110::248", ms); }))
        << "START never sent the manual 4-wire start";
    ASSERT_TRUE(testing_support::WaitFor(
        [&] { return LineEndingIn("rezultat.textBlock").find("\"0.123\"") != std::string::npos; }, 15000));
    // START also ends a manual run. The element being enabled again is the sign that it ended, and
    // only then is SAVE pressed.
    ASSERT_TRUE(kalvor_.PressKeyUntil(
        "START", [&] { return LineEndingIn("RPEMeasurement").find(" enabled ") != std::string::npos; }, 8000));
    ASSERT_TRUE(WaitForNoMessage());
    // SAVE is needed twice: the first press opens page 13, the second stores the result.
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; }));
    ASSERT_TRUE(kalvor_.PressKeyUntil(
        "SAVE", [&] { return testing_support::QueryDevice(root_, "SELECT COUNT(*) FROM Measurement") == "1"; }, 8000))
        << "the run was never stored";
    ASSERT_TRUE(WaitForPage(kRecallMeasurementPage, 15000)) << "the save never returned to the measurement page";
    ASSERT_TRUE(WaitForNoMessage());
  }

  sim::board::BoardSim board_;
  KalvorProcess kalvor_{root_};
};

// Follows one result through save, recall menu (17), viewer (47) and back, checking the same value
// "0.123" in the viewer and again on the measurement page.
TEST_F(RecallPanelTest, RecallListsTheSavedRunAndTheViewerShowsIt) {
  ASSERT_NO_FATAL_FAILURE(SaveOneRun());
  ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 17; }))
      << "RECALL never showed the recall menu; show:\n" << Joined(kalvor_.Show());
  EXPECT_TRUE(Shows("\"007 - RPE 4-WIRE\"")) << Joined(kalvor_.Show());
  EXPECT_NE(LineEndingIn("CustomerName").find("\"BETA\""), std::string::npos) << LineEndingIn("CustomerName");

  ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 47; }))
      << "RECALL on the recall menu never opened the viewer; show:\n" << Joined(kalvor_.Show());
  EXPECT_NE(LineEndingIn("rezultat.textBlock").find("\"0.123\""), std::string::npos)
      << LineEndingIn("rezultat.textBlock");
  EXPECT_FALSE(LineEndingIn("Rpe4WireHeader").empty());
  const std::string date = testing_support::QueryDevice(root_, "SELECT DateTime FROM Measurement");
  // The substr calls below need the full 19 characters: 10 of date, a space and 8 of time. For
  // example "2030.06.15 10:20:30" becomes "15.06.2030    10:20:30".
  ASSERT_GE(date.size(), 19u);
  // Stored "YYYY.MM.DD hh:mm:ss", shown "DD.MM.YYYY    hh:mm:ss".
  const std::string shownDate = date.substr(8, 2) + "." + date.substr(5, 2) + "." + date.substr(0, 4) + "    " +
                                date.substr(11, 8);
  EXPECT_NE(LineEndingIn("RecallDateTime").find("\"" + shownDate + "\""), std::string::npos)
      << LineEndingIn("RecallDateTime");

  const std::string picture = root_ + "/recall_viewer.png";
  ASSERT_EQ(Command("snap " + picture), "ok");
  // Reading the file back shows that it is a picture that decodes, not just that the command
  // answered "ok".
  EXPECT_TRUE(platform::draw::Canvas::ReadPng(picture)) << "snap wrote no picture";

  ASSERT_EQ(Command("key RECALL"), "ok");
  // Inside the viewer RECALL changes the screen and not the page, so the data rows appearing are
  // the evidence, not a page number.
  ASSERT_TRUE(testing_support::WaitFor([&] { return !LineEndingIn("MeasurementData.DataName3").empty(); }, 5000))
      << "RECALL never showed the data rows; show:\n" << Joined(kalvor_.Show());
  EXPECT_NE(LineEndingIn("MeasurementData.DataValue1").find("RPE-4WIRE 25A"), std::string::npos)
      << LineEndingIn("MeasurementData.DataValue1");

  // EXIT goes back one level at a time, from the viewer to the recall menu and then to the
  // measurement page.
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() == 17; }));
  ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() == kRecallMeasurementPage; }));
  EXPECT_NE(LineEndingIn("rezultat.textBlock").find("\"0.123\""), std::string::npos)
      << "the measurement page keeps its shown result";
}

}  // namespace
}  // namespace system_test

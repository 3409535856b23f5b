// Printing on the real Kalvor with the board simulator and printer
// simulators on its printer ports, through the panel: the viewer's print
// screen in its cycle of screens, which port a printout goes to when one or
// two printers are plugged in, and a printer pulled out while the recall
// customer page prints every customer.
#include <algorithm>
#include <string>
#include <vector>

#include "app/registration.h"
#include "sim/board/board_sim.h"
#include "sim/printer/printer_sim.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/support/device_db.h"
#include "tests/system/kalvor_process.h"
#include "tests/system/printout_reading.h"

namespace system_test {
namespace {

using sim::printer::PrinterSim;

class PrintPanelTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    LayOutDevice(root_);
    ASSERT_TRUE(OpenResultsDatabase());
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();
    UpdateIntSettingAlways(Setting(33, 1));
    // Four customers with RPE 2-wire results: A holds 1 and 2, B 3 and 4,
    // C 5, D 6. B is the recall customer, its 4 the recalled result.
    const std::vector<std::pair<std::u16string, std::vector<int>>> stored = {
        {u"A", {1, 2}}, {u"B", {3, 4}}, {u"C", {5}}, {u"D", {6}}};
    for (const auto& [name, counters] : stored) {
      Customer customer;
      ASSERT_EQ(customer.Add(name), kNameDone);
      for (int counter : counters) {
        const int id = InsertSql(
            u"INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, Operator_name, "
            u"DateTime, Comment, Marker_2_Text, Marker_3_Text, last_save, last_recall) "
            u"VALUES (?, 1, ?, 'ANNA', '2024.03.07 09:05:02', 'NOTE', 'HALL', 'PUMP', 0, ?)",
            {counter, customer.GetId(), counter == 4 ? 1 : 0});
        ExecNarrowSql("INSERT INTO RPE2WIREResults (Measurement_ID, Result_TEXT, Limit_ID) VALUES (?, '0.09', 0.3)",
                      {id});
      }
      if (name == u"B") customer.MarkLastRecalled();
    }
    CloseResultsDatabase();
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
  }
  void StartKalvor() {
    kalvor_.Start("Kalvor", {"KALVOR_WINDOW=0"});
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 1; }, 30000))
        << "the start page never came up";
  }
  void TearDown() override {
    kalvor_.QuitExpectingZero();
    for (PrinterSim* printer : {&lpt1_, &lpt2_}) printer->Stop();
    board_.Stop();
  }

  std::string Command(const std::string& command) {
    auto lines = PanelClient(root_).Command(command);
    return lines.empty() ? "<no answer>" : lines.back();
  }
  // The `show` line whose path ends in `name`, or "".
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
  bool Shows(const std::string& text) {
    const auto lines = kalvor_.Show();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  std::string Screen() {
    std::string s;
    for (const auto& l : kalvor_.Show()) s += l + "\n";
    return s;
  }
  bool WaitForPage(int page, int timeoutMs = 8000) {
    return testing_support::WaitFor([&] { return kalvor_.ShownPage() == page; }, timeoutMs);
  }
  void StartPrinter(PrinterSim& printer, const std::string& device) {
    std::string error;
    ASSERT_TRUE(printer.Start(device, &error)) << device << ": " << error;
  }
  // Waits until the printer got `ends` ends of printout.
  static bool WaitForEnds(const PrinterSim& printer, std::size_t ends, int timeoutMs = 30000) {
    return testing_support::WaitFor([&] { return EndsOfPrintout(Str(printer.Received())).size() >= ends; },
                                    timeoutMs);
  }
  std::string Query(const std::string& sql) const { return testing_support::QueryDevice(root_, sql); }

  // From the start page to the recall customer page (18).
  void OpenRecallCustomerPage() {
    ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 17; }))
        << "RECALL never showed the recall menu";
    ASSERT_EQ(Command("click CustomerName"), "ok");
    ASSERT_TRUE(WaitForPage(18)) << "the customer button never showed the recall customer page";
  }
  // The viewer's RECALL until it offers its print screen.
  void ShowPrintScreen() {
    ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return !LineEndingIn("PrintButton").empty(); }, 4000, 6))
        << "the viewer never offered its print screen; the screen:\n" << Screen();
  }

  // From the start page to the viewer on the recalled result (B's 004).
  void OpenViewer() {
    ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 17; }))
        << "RECALL never showed the recall menu";
    ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 47; }))
        << "RECALL on the recall menu never opened the viewer";
    ASSERT_EQ(ViewerScreen(), "results") << Screen();
  }
  // Which of the viewer's screens is up: "results", "print", or the data
  // rows with their screen indicator ("rows Screen 2/3").
  std::string ViewerScreen() {
    const bool results = !LineEndingIn("rezultat.textBlock").empty();
    const bool print = !LineEndingIn("PrintButton").empty();
    const bool rows1 = !LineEndingIn("MeasurementData.DataName3").empty();
    const bool rows2 = !LineEndingIn("MeasurementData.DataName12").empty();
    if (results + print + rows1 + rows2 != 1) return "mixed";
    if (results) return "results";
    if (print) return "print";
    const std::string box = LineEndingIn("RCDBoxPage2");
    const std::size_t at = box.find("Screen ");
    return std::string(rows1 ? "rows1 " : "rows2 ") + (at == std::string::npos ? box : box.substr(at, 10));
  }
  // One RECALL on the viewer, and the screen it must give.
  void Recall(const std::string& screen) {
    const std::string before = ViewerScreen();
    ASSERT_EQ(Command("key RECALL"), "ok");
    ASSERT_TRUE(testing_support::WaitFor([&] { return ViewerScreen() == screen; }, 4000))
        << "RECALL on the " << before << " screen never showed the " << screen << " screen but "
        << ViewerScreen() << "; the screen:\n"
        << Screen();
  }

  sim::board::BoardSim board_;
  PrinterSim lpt1_, lpt2_;
  KalvorProcess kalvor_{root_};
};

// The recalled RPE 2-wire result writes rows past 9, so the viewer has three
// screens; a printer adds its print screen once per cycle, before the data
// rows, and RECALL there goes on to the rows it stood in front of.
TEST_F(PrintPanelTest, WithAPrinterThePrintScreenIsOfferedOncePerCycleOfScreens) {
  ASSERT_NO_FATAL_FAILURE(StartPrinter(lpt1_, "LPT1"));
  ASSERT_NO_FATAL_FAILURE(StartKalvor());
  ASSERT_NO_FATAL_FAILURE(OpenViewer());
  for (int cycle = 1; cycle <= 2; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    ASSERT_NO_FATAL_FAILURE(Recall("print"));
    ASSERT_NO_FATAL_FAILURE(Recall("rows1 Screen 2/3"));
    ASSERT_NO_FATAL_FAILURE(Recall("rows2 Screen 3/3"));
    ASSERT_NO_FATAL_FAILURE(Recall("results"));
  }
  EXPECT_EQ(lpt1_.Count(), 0u) << "the offer alone printed:\n" << sim::printer::Decode(lpt1_.Received());
}

TEST_F(PrintPanelTest, WithoutAPrinterThePrintScreenIsNeverShown) {
  ASSERT_NO_FATAL_FAILURE(StartKalvor());
  ASSERT_NO_FATAL_FAILURE(OpenViewer());
  for (int cycle = 1; cycle <= 2; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    ASSERT_NO_FATAL_FAILURE(Recall("rows1 Screen 2/3"));
    ASSERT_NO_FATAL_FAILURE(Recall("rows2 Screen 3/3"));
    ASSERT_NO_FATAL_FAILURE(Recall("results"));
  }
}

// The printer is looked for when the viewer steps into its first data screen,
// not before: one plugged in on the data rows is found after the wrap.
TEST_F(PrintPanelTest, APrinterPluggedInWhileViewingIsFoundOnTheStepIntoTheDataRows) {
  ASSERT_NO_FATAL_FAILURE(StartKalvor());
  ASSERT_NO_FATAL_FAILURE(OpenViewer());
  ASSERT_NO_FATAL_FAILURE(Recall("rows1 Screen 2/3"));
  ASSERT_NO_FATAL_FAILURE(StartPrinter(lpt1_, "LPT1"));
  ASSERT_NO_FATAL_FAILURE(Recall("rows2 Screen 3/3"));
  ASSERT_NO_FATAL_FAILURE(Recall("results"));
  ASSERT_NO_FATAL_FAILURE(Recall("print"));
  ASSERT_NO_FATAL_FAILURE(Recall("rows1 Screen 2/3"));
  ASSERT_NO_FATAL_FAILURE(Recall("rows2 Screen 3/3"));
  ASSERT_NO_FATAL_FAILURE(Recall("results"));
  ASSERT_NO_FATAL_FAILURE(Recall("print"));
}

TEST_F(PrintPanelTest, TheSecondPortTakesThePrintoutWhileItsPrinterIsThere) {
  ASSERT_NO_FATAL_FAILURE(StartPrinter(lpt2_, "LPT2"));
  ASSERT_NO_FATAL_FAILURE(StartPrinter(lpt1_, "LPT1"));
  ASSERT_NO_FATAL_FAILURE(StartKalvor());
  ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 17; }));
  ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 47; }))
      << "RECALL on the recall menu never opened the viewer";
  ASSERT_NO_FATAL_FAILURE(ShowPrintScreen());
  ASSERT_EQ(Command("click PrintButton"), "ok");
  ASSERT_TRUE(WaitForEnds(lpt2_, 1)) << "LPT2 never got a whole printout; it holds:\n"
                                     << sim::printer::Decode(lpt2_.Received());
  const std::string printed = Str(lpt2_.Received());
  EXPECT_NE(printed.find("004"), std::string::npos) << "not the recalled result:\n" << sim::printer::Decode(printed);
  EXPECT_NE(printed.find("PUMP"), std::string::npos) << sim::printer::Decode(printed);
  EXPECT_EQ(lpt1_.Count(), 0u) << "LPT1 got bytes while LPT2 was there:\n" << sim::printer::Decode(lpt1_.Received());

  // LPT2 pulled out: the next printout goes to LPT1, the same bytes.
  lpt2_.Stop();
  lpt2_.Clear();
  ASSERT_NO_FATAL_FAILURE(ShowPrintScreen());
  ASSERT_EQ(Command("click PrintButton"), "ok");
  ASSERT_TRUE(WaitForEnds(lpt1_, 1)) << "LPT1 never got a whole printout; it holds:\n"
                                     << sim::printer::Decode(lpt1_.Received());
  EXPECT_EQ(Str(lpt1_.Received()), printed) << "got:\n"
                                            << sim::printer::Decode(lpt1_.Received()) << "\nwanted:\n"
                                            << sim::printer::Decode(printed);
  EXPECT_EQ(lpt2_.Count(), 0u);
}

TEST_F(PrintPanelTest, APrinterPulledOutWhileEveryCustomerPrintsEndsTheRun) {
  ASSERT_NO_FATAL_FAILURE(StartPrinter(lpt1_, "LPT1"));
  ASSERT_NO_FATAL_FAILURE(StartKalvor());
  ASSERT_NO_FATAL_FAILURE(OpenRecallCustomerPage());

  // A whole run first: every customer, each ending with its end of printout.
  ASSERT_EQ(Command("click Print"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return !LineEndingIn("MessageYes").empty(); }))
      << "PRINT never asked; the screen:\n" << Screen();
  ASSERT_EQ(Command("click MessageYes"), "ok");
  ASSERT_TRUE(WaitForEnds(lpt1_, 4)) << "the printer never got the four customers; it holds:\n"
                                     << sim::printer::Decode(lpt1_.Received());
  ASSERT_TRUE(testing_support::WaitFor([&] { return LineEndingIn("MessageYes").empty() && kalvor_.ShownPage() == 18; }))
      << "the run never gave page 18 back; the screen:\n" << Screen();
  EXPECT_NE(LineEndingIn("NameTextBox").find("\"D\""), std::string::npos) << LineEndingIn("NameTextBox");
  EXPECT_EQ(Query("SELECT group_concat(Customer_name) FROM Customer WHERE last_recall = 1"), "B")
      << "the recall mark did not go back to the customer chosen at PRINT";
  const std::string whole = Str(lpt1_.Received());
  const std::vector<std::size_t> ends = EndsOfPrintout(whole);
  ASSERT_EQ(ends.size(), 4u);

  // Again, with the printer pulled out in the middle of B's first result.
  lpt1_.Stop();
  const std::size_t unplugAt = ends[0] + (ends[1] - ends[0]) / 4;
  PrinterSim pulled(sim::printer::Knobs{.pace = false, .unplugAfterBytes = static_cast<long long>(unplugAt)});
  ASSERT_NO_FATAL_FAILURE(StartPrinter(pulled, "LPT1"));
  ASSERT_EQ(Command("click Print"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return !LineEndingIn("MessageYes").empty(); }))
      << "PRINT never asked the second time; the screen:\n" << Screen();
  ASSERT_EQ(Command("click MessageYes"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return pulled.Unplugged(); }))
      << "the printer never reached " << unplugAt << " bytes; it holds:\n" << sim::printer::Decode(pulled.Received());
  ASSERT_TRUE(testing_support::WaitFor([&] { return LineEndingIn("MessageYes").empty() && kalvor_.ShownPage() == 18; }))
      << "the run never gave page 18 back after the printer was pulled out; the screen:\n" << Screen();
  EXPECT_EQ(Str(pulled.Received()), whole.substr(0, unplugAt));
  // The run stopped at C, the customer after the one being printed; a run
  // that went on into the missing printer would have come to D.
  EXPECT_NE(LineEndingIn("NameTextBox").find("\"C\""), std::string::npos) << LineEndingIn("NameTextBox");
  // PRINT chose D, the row the first run left selected, and D gets the mark
  // back.
  EXPECT_EQ(Query("SELECT group_concat(Customer_name) FROM Customer WHERE last_recall = 1"), "D")
      << "the recall mark did not go back to the customer chosen at PRINT";

  // The program goes on: the next PRINT finds no printer.
  ASSERT_EQ(Command("click Print"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("No printer connected."); }))
      << "text 321 never showed; the screen:\n" << Screen();
  EXPECT_TRUE(LineEndingIn("MessageYes").empty()) << "PRINT asked without a printer";
  pulled.Stop();
}

}  // namespace
}  // namespace system_test

// Printing from the stored-measurement viewer: the rows the printer reads
// from a rendered container (rows beyond the screen included), and the
// PRINT button sending the shown measurement to the printer simulator on a
// real pseudo-terminal, or warning without a printer.
#include <algorithm>

#include "memory/printer_port.h"
#include "memory/printout.h"
#include "memory/recall_printing.h"
#include "shell/message_boxes.h"
#include "shell/page_ids.h"
#include "shell/program_flags.h"
#include "shell/usb_disks.h"
#include "sim/printer/printer_sim.h"
#include "tests/memory/recall_viewer_fixture.h"

namespace memory_test {
namespace {

// Building the string from the whole byte range, not from a C string, keeps any zero byte in the
// printer stream, so comparisons cover everything that was received.
std::string ReceivedText(const sim::printer::Bytes& b) { return std::string(b.begin(), b.end()); }

class RecallPrintingTest : public RecallViewerTest {
 protected:
  // The program's link to the port goes before the simulator behind it, and the fixture comes
  // last. PrinterLink() is reached without an object, so a link left behind could reach a later
  // test, such as the one that expects none when no printer runs.
  void TearDown() override {
    RemovePrinterLink();
    printer_.Stop();
    RecallViewerTest::TearDown();
  }
  // The printed rows (label, value) of the viewer's container.
  std::vector<std::pair<std::string, std::string>> PrintedRows() const {
    // The two fixed arguments are not taken from the record shown, so only the rows are handed on;
    // callers must not conclude anything about its type or number.
    const printing::PrintedMeasurement m = ReadPrintedMeasurement(*viewer_->MeasurementData(), 1, 1);
    std::vector<std::pair<std::string, std::string>> rows;
    for (const printing::PrintRow& r : m.rows) rows.emplace_back(r.label, r.value);
    return rows;
  }
  sim::printer::PrinterSim printer_;
};

TEST_F(RecallPrintingTest, ThePrinterReadsEveryRowWrittenEvenBeyondTheScreen) {
  RpeRow r;
  r.mode = 1;
  r.timer = 75;
  r.limitType = 0;
  StoreRpe(1, r);
  Open();
  // The screen holds 18 rows; the renderer wrote 20, the date row last.
  ASSERT_EQ(Rows().size(), 18u);
  // Indexes count from 0, so rows 18 and 19 are the nineteenth and twentieth written, the two the
  // screen has no place for. Reading the container instead of the screen brings them into the
  // printout.
  const auto rows = PrintedRows();
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"FUNCTION", "RPE-2WIRE"}));
  EXPECT_EQ(rows[18], (std::pair<std::string, std::string>{"OPERATOR", "ANNA"}));
  EXPECT_EQ(rows[19], (std::pair<std::string, std::string>{"DATE", "07.03.2024 / 09:05:02"}));
  // A later measurement with fewer rows forgets them.
  StoreRpe(2, RpeRow{});
  // Had the last two rows of the first record stayed in the container, the printed count would
  // exceed the shown count and the equality below would fail.
  Open();
  EXPECT_EQ(PrintedRows().size(), Rows().size());
  EXPECT_EQ(PrintedRows().back().first, "DATE");
}

TEST_F(RecallPrintingTest, PrintSendsTheShownMeasurementThenShowsTheDataRows) {
  StoreRpe(1, RpeRow{}, StoredMeasurement{.counter = 42});
  Open();
  std::string error;
  ASSERT_TRUE(printer_.Start("LPT1", &error)) << error;
  // Whatever the simulator may have taken in while starting is dropped, so that the byte for byte
  // comparison covers the printout alone.
  printer_.Clear();
  viewer_->PrintShownMeasurement();
  // The expected stream from the stored values, laid out by the printout
  // rules (their bytes are tested on their own).
  printing::PrintedMeasurement m;
  m.type = 1;
  m.number = 42;
  const std::string c1 = Utf8(LevelCaption(1)), c2 = Utf8(LevelCaption(2)), c3 = Utf8(LevelCaption(3));
  const std::string ohm = printing::RunTextToBytes(u"\u03A9");
  // The order is that of the viewer's rows and matters, since whole streams are compared. The
  // level captions come from LevelCaption, so they follow the language texts in use.
  m.rows = {{"FUNCTION", "RPE-2WIRE"}, {"VERDICT", "OK"},   {"RESULT", "0.09"},
            {"LIMIT", "0.30 " + ohm},  {"Im NOM", "25 A"},  {"MODE", "MANUAL"},
            {"CAL", "0.02 " + ohm},    {"Im", "24.9 A"},     {c1, "ACME"},
            {c2, "HALL"},              {c3, "PUMP"},         {"COMMENT", "NOTE"},
            {"OPERATOR", "ANNA"},      {"DATE", "07.03.2024 / 09:05:02"}};
  // Both flags are globals which the viewer's printout may have left set. With one still set, the
  // reference printout could begin with other bytes than the real one.
  PrintFeedPending = false;  // as at the start of the printout
  PrintWideSymbolPending = false;
  printing::StringOutput out;
  printing::Printout want(out);
  want.Measurement(m);
  want.End();
  // Bytes cross the pseudo-terminal in their own time, so the expected number is awaited before
  // the contents are compared.
  ASSERT_TRUE(printer_.WaitForCount(out.Bytes().size()))
      << "the printer never got the printout; it holds:\n" << sim::printer::Decode(ReceivedText(printer_.Received()));
  EXPECT_EQ(ReceivedText(printer_.Received()), out.Bytes()) << "got:\n"
                                                   << sim::printer::Decode(ReceivedText(printer_.Received())) << "\nwanted:\n"
                                                   << sim::printer::Decode(out.Bytes());
  // A null link ends the test here, before the next line would call through it.
  ASSERT_TRUE(PrinterLink());
  EXPECT_FALSE(PrinterLink()->IsOpen()) << "the port stays open after the printout";
  EXPECT_TRUE(Shown(u"SecoundPage"));
  EXPECT_FALSE(Shown(u"PrintPage"));
  EXPECT_EQ(viewer_->CurrentScreen(), 2);
  EXPECT_TRUE(RecallPrintPageShown.load());
  EXPECT_EQ(Text(u"RCDBoxPage2"), "SCREEN 2/3");
}

TEST_F(RecallPrintingTest, PrintWithoutAPrinterWarnsAndStillMovesOn) {
  StoreRpe(1, RpeRow{});
  Open();
  viewer_->PrintShownMeasurement();
  EXPECT_FALSE(PrinterLink());
  EXPECT_TRUE(Shown(u"SecoundPage"));
  EXPECT_EQ(viewer_->CurrentScreen(), 2);
}


// ---- PRINT on the recall customer page ---------------------------------------------------

class CustomerPrintTest : public RecallPrintingTest {
 protected:
  void SetUp() override {
    RecallPrintingTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so without this check the texts
    // would be set up on a half-built fixture.
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(UseRecallTexts(root_, WithPrintTexts()));
  }
  static std::vector<TextRow> WithPrintTexts() {
    // Works on a copy, which leaves the shared table as it is for other tests. Text 327 has no
    // question mark: the program adds it, as the expected "PRINT ALL CUSTOMERS?" shows.
    std::vector<TextRow> texts = kRecallTexts;
    texts.push_back({56, {"ALL"}});
    texts.push_back({326, {"THIS"}});
    texts.push_back({327, {"PRINT ALL CUSTOMERS"}});
    return texts;
  }
  // An RPE 2-wire result of the customer with its number and level texts.
  void StoreOf(int customerId, int counter, const std::string& marker2, const std::string& marker3) {
    // The measurement goes in first because the result row refers to it by the id returned here.
    const int id = InsertMeasurement(
        {.customerId = customerId, .counter = counter, .type = 1, .marker2 = marker2, .marker3 = marker3});
    InsertRow("RPE2WIREResults", {{"Measurement_ID", id}, {"Result_TEXT", "0.09"}, {"Limit_ID", 0.3}});
  }
  void OpenPage18() {
    // The shared_ptr takes over the customer that the loader returns. The customer is chosen by
    // its stored recall mark, so a test that wants another one must set the mark before this call.
    recallCustomers_->SetCustomer(std::shared_ptr<Customer>(LoadLastRecalledCustomer()));
    recallCustomers_->InitView();
    CurrentPageId = kRecallSelectCustomerPage;
  }
  Ref<YesNoMeassageBox> Box() const {
    return std::dynamic_pointer_cast<YesNoMeassageBox>(GetPage(kYesNoMessagePage));
  }
  // The measurement numbers in the order their titles were printed, and
  // how many ends of printout came.
  std::vector<int> PrintedNumbers(int* ends) const {
    // Looks for the title of each number from 1 to 99 and sorts the hits by position. Titles of 2
    // at offset 0 and of 1 at offset 300 give {2, 1}. Searching on from at + 1 finds repeats too,
    // so a measurement printed twice appears twice. Counters above 99 and other functions are not
    // found.
    const std::string got = ReceivedText(printer_.Received());
    std::vector<std::pair<std::size_t, int>> found;
    for (int n = 1; n <= 99; ++n) {
      const std::string title = printing::TitleLine(n, "RPE-2WIRE");
      for (std::size_t at = got.find(title); at != std::string::npos; at = got.find(title, at + 1)) {
        found.emplace_back(at, n);
      }
    }
    std::sort(found.begin(), found.end());
    std::vector<int> numbers;
    for (const auto& f : found) numbers.push_back(f.second);
    const std::string end = "\n" + std::string(32, '*') + "\n\n\n";
    *ends = 0;
    for (std::size_t at = got.find(end); at != std::string::npos; at = got.find(end, at + 1)) ++*ends;
    return numbers;
  }
  bool WaitForEnds(int n) const {
    // An end follows the measurements it closes, so once it has arrived their titles have too. The
    // numbers themselves are thrown away here and read again by the test.
    return testing_support::WaitFor([&] {
      int ends = 0;
      PrintedNumbers(&ends);
      return ends >= n;
    });
  }
};

TEST_F(CustomerPrintTest, WithoutAPrinterPrintWarnsAndAsksNothing) {
  StoreOf(customer_, 1, "HALL", "PUMP");
  OpenPage18();
  recallCustomers_->OnPrintClick(nullptr, {});
  EXPECT_EQ(Message(), "NO PRINTER");
  EXPECT_FALSE(recallCustomers_->PrintQuestionOpen());
  EXPECT_FALSE(Box()->IsVisible());
}

TEST_F(CustomerPrintTest, NoPrintsThePageCustomerOrderedByLevelTextsEachOnce) {
  StoreOf(customer_, 1, "HALL", "PUMP");
  StoreOf(customer_, 2, "ATTIC", "ZONE");
  StoreOf(customer_, 3, "HALL", "BOILER");
  StoreOf(customer_, 4, "ATTIC", "ZONE");
  std::string error;
  ASSERT_TRUE(printer_.Start("LPT1", &error)) << error;
  OpenPage18();
  recallCustomers_->OnPrintClick(nullptr, {});
  ASSERT_TRUE(recallCustomers_->PrintQuestionOpen());
  ASSERT_TRUE(Box()->IsVisible());
  EXPECT_EQ(Utf8(Box()->MessageText()->Text()), "PRINT ALL CUSTOMERS?");
  EXPECT_EQ(Utf8(Box()->YesButton()->Content()), "ALL");
  EXPECT_EQ(Utf8(Box()->NoButton()->Content()), "THIS");
  ASSERT_TRUE(Click(Box()->NoButton()));
  ASSERT_TRUE(WaitForEnds(1)) << sim::printer::Decode(ReceivedText(printer_.Received()));
  int ends = 0;
  // Sorted by the second level and then the third: ATTIC/ZONE holds 2 and 4, HALL/BOILER holds 3
  // and HALL/PUMP holds 1. Equal texts leave 2 before 4.
  EXPECT_EQ(PrintedNumbers(&ends), (std::vector<int>{2, 4, 3, 1}));
  EXPECT_EQ(ends, 1) << "one end of printout, after the last measurement";
  EXPECT_FALSE(Box()->IsVisible());
  EXPECT_FALSE(MessageShown.load());
  EXPECT_EQ(CurrentPageId.load(), kRecallSelectCustomerPage);
  EXPECT_FALSE(recallCustomers_->PrintQuestionOpen());
}

TEST_F(CustomerPrintTest, AWalkThatEndsEarlyPrintsEachMeasurementOnce) {
  // Two rows with one number: the walk by number ends after two of the
  // three rows counted, and the unfilled third must not print again.
  StoreOf(customer_, 1, "HALL", "PUMP");
  StoreOf(customer_, 2, "HALL", "PUMP");
  StoreOf(customer_, 2, "HALL", "PUMP");
  std::string error;
  ASSERT_TRUE(printer_.Start("LPT1", &error)) << error;
  OpenPage18();
  recallCustomers_->OnPrintClick(nullptr, {});
  ASSERT_TRUE(Click(Box()->NoButton()));
  ASSERT_TRUE(WaitForEnds(1)) << sim::printer::Decode(ReceivedText(printer_.Received()));
  int ends = 0;
  // Number 2 appears once although two rows carry it; a leftover entry printed again would add a
  // third title.
  EXPECT_EQ(PrintedNumbers(&ends), (std::vector<int>{1, 2}));
  EXPECT_EQ(ends, 1);
}

TEST_F(CustomerPrintTest, YesPrintsEveryCustomerInOrdinalNameOrderAndGivesTheMarkBack) {
  // The names differ in case to tell an ordinal order from an alphabetical one: "B" (66) comes
  // before "a" (97) and "b" (98), while ignoring case would put "a" first.
  const int b = AddCustomer(u"b");
  const int bigB = AddCustomer(u"B");
  const int a = AddCustomer(u"a");
  StoreOf(b, 1, "X", "Y");
  StoreOf(bigB, 2, "X", "Y");
  StoreOf(a, 3, "X", "Y");
  MarkRecallCustomer(customer_);  // ACME, without measurements
  std::string error;
  ASSERT_TRUE(printer_.Start("LPT1", &error)) << error;
  OpenPage18();
  recallCustomers_->OnPrintClick(nullptr, {});
  ASSERT_TRUE(Box()->IsVisible());
  ASSERT_TRUE(Click(Box()->YesButton()));
  ASSERT_TRUE(WaitForEnds(3)) << sim::printer::Decode(ReceivedText(printer_.Received()));
  int ends = 0;
  // ACME prints nothing but its end; then B, a, b.
  EXPECT_EQ(PrintedNumbers(&ends), (std::vector<int>{2, 3, 1}));
  // The two queries together rule out both a second mark and a single mark left on one of the
  // customers walked through.
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM Customer WHERE last_recall = 1"), 1);
  EXPECT_EQ(SelectInt("SELECT Customer_ID FROM Customer WHERE last_recall = 1"), customer_);
  EXPECT_FALSE(Box()->IsVisible());
  EXPECT_EQ(CurrentPageId.load(), kRecallSelectCustomerPage);
}

TEST_F(CustomerPrintTest, ExitWhileTheQuestionIsUpPrintsNothing) {
  StoreOf(customer_, 1, "HALL", "PUMP");
  std::string error;
  ASSERT_TRUE(printer_.Start("LPT1", &error)) << error;
  OpenPage18();
  recallCustomers_->OnPrintClick(nullptr, {});
  ASSERT_TRUE(Box()->IsVisible());
  // The printer is running here, so an empty stream comes from the closed question and not from a
  // missing port.
  EXPECT_TRUE(recallCustomers_->OnExitKeyPressed());
  EXPECT_FALSE(Box()->IsVisible());
  EXPECT_FALSE(recallCustomers_->PrintQuestionOpen());
  EXPECT_EQ(CurrentPageId.load(), kRecallSelectCustomerPage);
  EXPECT_TRUE(printer_.Received().empty());
}

}  // namespace
}  // namespace memory_test

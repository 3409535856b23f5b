// Printing from the stored-measurement viewer: the rows the printer reads
// from a rendered container (rows beyond the screen included), and the
// PRINT button sending the shown measurement to the printer simulator on a
// real pseudo-terminal, or warning without a printer.
#include "memory/printer_port.h"
#include "memory/printout.h"
#include "memory/recall_printing.h"
#include "shell/program_flags.h"
#include "shell/usb_disks.h"
#include "sim/printer/printer_sim.h"
#include "tests/memory/recall_viewer_fixture.h"

namespace memory_test {
namespace {

std::string Str(const sim::printer::Bytes& b) { return std::string(b.begin(), b.end()); }

class RecallPrintingTest : public RecallViewerTest {
 protected:
  void TearDown() override {
    RemovePrinterLink();
    printer_.Stop();
    RecallViewerTest::TearDown();
  }
  // The printed rows (label, value) of the viewer's container.
  std::vector<std::pair<std::string, std::string>> PrintedRows() const {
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
  const auto rows = PrintedRows();
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"FUNCTION", "RPE-2WIRE"}));
  EXPECT_EQ(rows[18], (std::pair<std::string, std::string>{"OPERATOR", "ANNA"}));
  EXPECT_EQ(rows[19], (std::pair<std::string, std::string>{"DATE", "07.03.2024 / 09:05:02"}));
  // A later measurement with fewer rows forgets them.
  StoreRpe(2, RpeRow{});
  Open();
  EXPECT_EQ(PrintedRows().size(), Rows().size());
  EXPECT_EQ(PrintedRows().back().first, "DATE");
}

TEST_F(RecallPrintingTest, PrintSendsTheShownMeasurementThenShowsTheDataRows) {
  StoreRpe(1, RpeRow{}, StoredMeasurement{.counter = 42});
  Open();
  std::string error;
  ASSERT_TRUE(printer_.Start("LPT1", &error)) << error;
  printer_.Clear();
  viewer_->PrintShownMeasurement();
  // The expected stream from the stored values, laid out by the printout
  // rules (their bytes are tested on their own).
  printing::PrintedMeasurement m;
  m.type = 1;
  m.number = 42;
  const std::string c1 = Utf8(LevelCaption(1)), c2 = Utf8(LevelCaption(2)), c3 = Utf8(LevelCaption(3));
  const std::string ohm = printing::RunTextToBytes(u"\u03A9");
  m.rows = {{"FUNCTION", "RPE-2WIRE"}, {"VERDICT", "OK"},   {"RESULT", "0.09"},
            {"LIMIT", "0.30 " + ohm},  {"Im NOM", "25 A"},  {"MODE", "MANUAL"},
            {"CAL", "0.02 " + ohm},    {"Im", "24.9 A"},     {c1, "ACME"},
            {c2, "HALL"},              {c3, "PUMP"},         {"COMMENT", "NOTE"},
            {"OPERATOR", "ANNA"},      {"DATE", "07.03.2024 / 09:05:02"}};
  PrintFeedPending = false;  // as at the start of the printout
  PrintWideSymbolPending = false;
  printing::StringOutput out;
  printing::Printout want(out);
  want.Measurement(m);
  want.End();
  ASSERT_TRUE(printer_.WaitForCount(out.Bytes().size()))
      << "the printer never got the printout; it holds:\n" << sim::printer::Decode(Str(printer_.Received()));
  EXPECT_EQ(Str(printer_.Received()), out.Bytes()) << "got:\n"
                                                   << sim::printer::Decode(Str(printer_.Received())) << "\nwanted:\n"
                                                   << sim::printer::Decode(out.Bytes());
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

}  // namespace
}  // namespace memory_test

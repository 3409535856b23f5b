// What the verdict tables share: a verdict as each place shows it, a table's
// rows and the board rules that answer them, and the fixture that judges one
// reading in all five places.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "sim/printer/printer_sim.h"
#include "tests/system/auto_menu_test.h"
#include "tests/system/printout_reading.h"

namespace system_test {
namespace {


// A verdict as each place shows it. `pcKind` is the kind bits (0xE0) of the
// result's format byte in MEASUREMENT_HEX, in hex: none for a pass, 0x20 for
// a starred pass, 0x60 for a fail.
struct Verdict {
  const char* icon;     // the page's and the viewer's status image
  const char* stored;   // MEAS_PASSED
  const char* printed;  // the printout's verdict row, the first labelled RESULT
  const char* pcKind;
};

constexpr Verdict kPass{"OK", "1", "OK", "00"};
constexpr Verdict kFail{"NOTOK", "0", "NOT OK", "60"};
// A pass under the function's starred condition (RPE: a test current below
// the range's threshold).
constexpr Verdict kStarred{"OKS", "3", "OK*", "20"};
// The insulation test that passed without reaching its test voltage keeps the
// box's pass as its stored outcome and its plain verdict row; the status
// images and the record carry the star.
constexpr Verdict kStarredInsulation{"OKS", "1", "OK", "20"};
// A run that ends without a value: no verdict, and nothing to store.
constexpr Verdict kNoVerdict{"", "", "", ""};

// A reading of one row and what it must give.
struct Row {
  const char* name;
  std::vector<const char*> values;  // the board's value fields, per function (see each test)
  const char* shown;                // the page's result text, as `show` quotes it
  Verdict verdict;
};

// The rules that answer the rows in turn: the n-th `start` frame takes state
// "ROWn" and answers with `onStart`; while in that state the read request
// `read` is answered with `onRead` (each a list of scenario statements, with
// the row's value fields put in for $0, $1, ...).
std::string Fill(std::string text, const Row& row) {
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    const std::string key = "$" + std::to_string(i);
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
      text.replace(at, key.size(), row.values[i]);
      at += std::string(row.values[i]).size();
    }
  }
  return text;
}
std::string RowRules(const std::vector<Row>& rows, const std::string& start, const std::string& onStart,
                     const std::string& read, const std::string& onRead) {
  std::string rules;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const std::string state = "ROW" + std::to_string(n);
    rules += "once " + start + "\n  state " + state + "\n" + Fill(onStart, rows[n]);
    if (!read.empty()) rules += "on " + read + " when " + state + "\n" + Fill(onRead, rows[n]);
  }
  return rules;
}

class VerdictTableTest : public AutoMenuTest {
 protected:
  void StopOtherPeers() override { printer_.Stop(); }

  // The program on `page` with the printer plugged in, the board answering
  // by `rules`, the database changed by `statements`.
  void StartFunction(int page, const std::string& rules, const std::vector<std::string>& statements = {}) {
    std::string error;
    ASSERT_TRUE(printer_.Start("LPT1", &error)) << error;
    ASSERT_NO_FATAL_FAILURE(StartOnPage(page, rules, statements));
  }

  // The status image shown by the control `control` ("statusicon"): "OK",
  // "OKS", "NOTOK", "NOTOKS", or "" for none; "several" when more than one.
  std::string ShownIcon(const std::string& control) {
    std::string shown;
    for (const char* icon : {"OK", "OKS", "NOTOK", "NOTOKS"}) {
      if (!Line(control + "." + icon).empty()) shown = shown.empty() ? icon : "several";
    }
    return shown;
  }
  void ExpectIcon(const std::string& control, const std::string& icon, const std::string& where) {
    EXPECT_TRUE(testing_support::WaitFor([&] { return ShownIcon(control) == icon; }, 8000))
        << where << " shows the status image \"" << ShownIcon(control) << "\", not \"" << icon << "\"";
  }

  // The newest Measurement row's column or expression.
  std::string Newest(const std::string& what) {
    return Query("SELECT " + what + " FROM Measurement ORDER BY Measurement_ID DESC LIMIT 1");
  }
  // The kind bits of the newest record's byte at `offset`, in hex.
  std::string PcKind(int offset) { return KindBits(Newest(HexByte(offset))); }
  static std::string HexByte(int offset) { return "hex(substr(MEASUREMENT_HEX, " + std::to_string(offset + 1) + ", 1))"; }
  static std::string KindBits(const std::string& hex) {
    if (hex.size() != 2) return "<no byte: " + hex + ">";
    char out[3];
    std::snprintf(out, sizeof out, "%02X", static_cast<unsigned>(std::strtoul(hex.c_str(), nullptr, 16) & 0xE0));
    return out;
  }

  // RECALL on the viewer opens its print screen and PRINT sends the shown
  // record to the printer: `printout` is what the printer got of it.
  void PrintFromTheViewer(std::string* printout) {
    ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return !Line("PrintButton").empty(); }, 4000, 6))
        << "the viewer never offered its print screen";
    const std::size_t ends = EndsOfPrintout(Str(printer_.Received())).size();
    Do("click PrintButton");
    ASSERT_TRUE(testing_support::WaitFor(
        [&] { return EndsOfPrintout(Str(printer_.Received())).size() > ends; }, 30000))
        << "the printer never got the printout; it holds:\n" << sim::printer::Decode(printer_.Received());
    const std::string all = Str(printer_.Received());
    const std::vector<std::size_t> at = EndsOfPrintout(all);
    *printout = all.substr(ends == 0 ? 0 : at[ends - 1], at[ends] - (ends == 0 ? 0 : at[ends - 1]));
  }

  // The run of a row has ended on page `page` with its result shown: the
  // page's verdict; SAVE stores it; the viewer on it (RECALL twice) and its
  // printout; then back to the page.
  void Judge(int page, const std::string& pageIcon, const Verdict& v, int pcOffset,
             const std::function<void()>& onViewer = {}) {
    ExpectIcon(pageIcon, v.icon, "the page");
    const int before = std::atoi(Query("SELECT COUNT(*) FROM Measurement").c_str());
    if (!*v.icon) {
      EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return !Line("MessageBox").empty(); }, 4000))
          << "SAVE never answered";
      EXPECT_NE(kalvor_.ShownPage(), 13) << "SAVE offered a run without a value for saving";
      EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement"), std::to_string(before)) << "a run without a value was stored";
      return;
    }
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; }, 4000))
        << "SAVE never opened the save page; the message box shows: " << Line("MessageBox");
    ASSERT_TRUE(kalvor_.PressKeyUntil(
        "SAVE", [&] { return Query("SELECT COUNT(*) FROM Measurement") == std::to_string(before + 1); }, 8000))
        << "the result was never stored";
    ASSERT_TRUE(testing_support::WaitFor([&] { return Newest("length(MEASUREMENT_HEX)") != ""; }, 20000))
        << "the record for the PC was never stored";
    EXPECT_EQ(Newest("MEAS_PASSED"), v.stored) << "the stored verdict";
    EXPECT_EQ(PcKind(pcOffset), v.pcKind) << "the verdict bits of the record for the PC";
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == page; }, 15000))
        << "the save never returned to page " << page;

    ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 17; }))
        << "RECALL never showed the recall menu";
    ASSERT_TRUE(kalvor_.PressKeyUntil("RECALL", [&] { return kalvor_.ShownPage() == 47; }))
        << "RECALL on the recall menu never opened the viewer";
    ExpectIcon("statusicon", v.icon, "the viewer");
    if (onViewer) onViewer();
    std::string printout;
    ASSERT_NO_FATAL_FAILURE(PrintFromTheViewer(&printout));
    EXPECT_EQ(PrintedValue(printout, "RESULT"), v.printed) << "the printout:\n" << sim::printer::Decode(printout);

    ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() == 17; }))
        << "EXIT never left the viewer";
    ASSERT_TRUE(kalvor_.PressKeyUntil("EXIT", [&] { return kalvor_.ShownPage() == page; }))
        << "EXIT never went back to page " << page;
  }


  // Test `name`, whose one step `step` is measured on `page` (started with
  // `start`, stopped with START until `end`), run from the AUTO menu: the
  // step's stored verdict, its record for the PC and its row's image in the
  // step list.
  void RunAutoStep(const std::string& name, int page, const std::string& start, const std::string& end,
                   const std::string& shown, int step, const Verdict& v, int pcOffset) {
    ASSERT_NO_FATAL_FAILURE(OpenRunMode());
    Do("click EnterAutoTest");
    ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("Header", "\"Running: " + name + "\""); }, 5000))
        << Line("Header");
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return kalvor_.ShownPage() == page; }, 4000))
        << "START on the AUTO menu never showed the step's page";
    PressStart(start);
    WaitShows("rezultat.textBlock", shown);
    const int ends = CountReceived(end);
    EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(end) > ends; }, 8000))
        << "START never stopped the step's run";
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 49; }, 20000))
        << "the AUTO menu never came back after the step";
    const std::string ofStep = " FROM Measurement WHERE AUTO_STEP_ID = " + std::to_string(step);
    ASSERT_TRUE(testing_support::WaitFor([&] { return Query("SELECT length(MEASUREMENT_HEX)" + ofStep) != "<no row>" &&
                                                      Query("SELECT length(MEASUREMENT_HEX)" + ofStep) != ""; },
                                         20000))
        << "the step and its record for the PC were never stored";
    EXPECT_EQ(Query("SELECT MEAS_PASSED" + ofStep), v.stored) << "the step's stored verdict";
    EXPECT_EQ(KindBits(Query("SELECT " + HexByte(pcOffset) + ofStep)), v.pcKind)
        << "the verdict bits of the step's record for the PC";
    // The step list's image of a stored verdict: 1 Ok, 3 MehOk, 0 notOk.
    const std::string image = std::string(v.stored) == "3" ? "ItemImageSTEP_MehOk_1"
                              : std::string(v.stored) == "1" ? "ItemImageSTEP_Ok_1"
                                                              : "ItemImageSTEP_notOk_1";
    WaitShows(image, "Image");
    for (const char* other :
         {"ItemImageSTEP_Ok_1", "ItemImageSTEP_notOk_1", "ItemImageSTEP_MehOk_1", "ItemImageSTEP_MehNotOk_1"}) {
      if (other != image) {
        EXPECT_EQ(Line(other), "") << "the step's row shows " << other;
      }
    }
  }

  sim::printer::PrinterSim printer_;

  // Power (page 5): each row a run started with YES and stopped with START,
  // its largest apparent power judged against `limit` VA. Value fields: the
  // apparent power (VA) and the real power (W).
  void RunPowerRows(const std::vector<Row>& rows, const std::string& limit) {
    const std::string set = "  reply >10R800:$0:\n  reply >10R801:$1:\n  reply >10R802:0.93:\n  reply >10R803:230.0:\n"
                            "  reply >10R804:0.03:\n  reply >10R805:0.0008:\n";
    ASSERT_NO_FATAL_FAILURE(StartFunction(
        5, RowRules(rows, ">01S802::000", "  delay 50\n  reply >10K803::\n  delay 100\n" + set, ">01R800::253", set),
        {"UPDATE StandardLimits SET LimitValue = " + limit + " WHERE MenuID = 5"}));
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const int starts = CountReceived(">01S802::000");
      const int reads = CountReceived(">01R800::253");
      const int ends = CountReceived(">01E800::240");
      ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("MessageYes").empty(); }, 4000))
          << "START never asked";
      Do("click MessageYes");
      ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01S802::000") > starts; }, 5000))
          << "YES never started the run";
      ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(">01R800::253") > reads; }, 5000))
          << "the run's readings never started the read requests";
      ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(">01E800::240") >= ends + 3; }, 5000))
          << "STOP never ended the run";
      WaitShows("MaxInidicator", "-MAX-");
      WaitShows("rezultat.textBlock", row.shown);
      ASSERT_NO_FATAL_FAILURE(Judge(5, "statusicon", row.verdict, 152));
    }
  }
};

}  // namespace
}  // namespace system_test

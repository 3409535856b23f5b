// The board's bytes as a slow or noisy line times them, through the real
// serial port of the Kalvor program with the board simulator on COM1: each
// row sends raw bytes with pauses between them, and the page must show,
// judge, sound and store only what the board's whole lines said, in their
// order, for the run they belong to.
#include <string>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

// A row: the page, the bytes the board sends (scenario statements) and what
// the run must give.
struct TimingRow {
  const char* name;
  int page;             // 1: RPE 2-wire, 9: loop (limit OFF)
  std::string onStart;  // after the start's confirmation: the readings
  std::string onStop;   // the answer to the stop frame (RPE only)
  const char* shown;    // the result box, as `show` quotes it
  const char* icon;     // the verdict image: "OK", "NOTOK", "" for none
  bool goodSound;       // the good-result sound, else the bad-result one
  const char* passed;   // the stored MEAS_PASSED
  std::vector<const char*> storedFloats;  // floats the PC record holds, as hex bytes low first
};

// RPE 2-wire at 200 mA against the new device's limit: 0.50 ohm fails, 0.13
// passes. Every row first sends a whole failing reading; what follows must
// not turn it into a pass. A piece comes a moment after the line before it,
// so that it begins a read of its own.
const std::string kFailing = "  send >10R000:0.500:000\\r\\n\n";
const std::string kPiece = "  delay 50\n  send >10R000:0.\n";
const std::string kConfirm = "  reply >10K080::\n";

std::vector<TimingRow> Rows() {
  const std::string loopLines[] = {">10R501:1.5:000\\r\\n", ">10R503:153:000\\r\\n", ">10R504:1.2:000\\r\\n",
                                   ">10R505:0.9:000\\r\\n", ">10R506:50.0:000\\r\\n"};
  // In separate reads the loop value comes well before the rest, as a slow
  // board sends it: whatever ends the run before the rest has come stores
  // another run's R and X.
  std::string oneRead = "  send ", separate;
  for (const std::string& l : loopLines) {
    oneRead += l;
    separate += "  send " + l + (l == loopLines[0] ? "\n  delay 1500\n" : "\n  delay 20\n");
  }
  oneRead += "\n";
  const std::vector<const char*> loopRX = {"9A99993F", "6666663F"};  // R 1.2, X 0.9
  return {
      {"WholeLines", 1, kFailing, kConfirm, "\"0.50\"", "NOTOK", false, "0", {}},
      {"RestAfter5ms", 1, kFailing + kPiece + "  delay 5\n  send 125:217\\r\\n\n", kConfirm, "\"0.13\"", "OK", true,
       "1", {}},
      {"RestAfter101ms", 1, kFailing + kPiece + "  delay 101\n  send 125:217\\r\\n\n", kConfirm, "\"0.50\"",
       "NOTOK", false, "0", {}},
      {"RestAfter600ms", 1, kFailing + kPiece + "  delay 600\n  send 125:217\\r\\n\n", kConfirm, "\"0.50\"",
       "NOTOK", false, "0", {}},
      {"RestAfter1500ms", 1, kFailing + kPiece + "  delay 1500\n  send 09:232\\r\\n\n", kConfirm, "\"0.50\"",
       "NOTOK", false, "0", {}},
      // A line that parses before its end, whose end then comes too late.
      {"PieceThatParses", 1, "  send >10R000:0.500:000\\r\\n>10R000:0.100:000\n  delay 200\n  send 5\\r\\n\n",
       kConfirm, "\"0.50\"", "NOTOK", false, "0", {}},
      // Noise took the start of a line; its rest comes one read request later.
      {"LineWhoseStartNoiseTook", 1, kFailing + kPiece + "  delay 500\n  send 000:232\\r\\n\n", kConfirm,
       "\"0.50\"", "NOTOK", false, "0", {}},
      {"ReadingAfterTheStopConfirmationInOneRead", 1, kFailing,
       "  send >10K080::246\\r\\n>10R000:0.001:000\\r\\n\n", "\"0.50\"", "NOTOK", false, "0", {}},
      {"ReadingsAfterTheStopConfirmation", 1, kFailing,
       "  send >10K080::246\\r\\n\n  send >10R000:0.001:000\\r\\n\n  send >10R000:0.001:000\\r\\n\n"
       "  send >10R000:0.001:000\\r\\n\n",
       "\"0.50\"", "NOTOK", false, "0", {}},
      {"LoopResultInOneRead", 9, oneRead, "", "\"1.50\"", "", true, "1", loopRX},
      {"LoopResultInSeparateReads", 9, separate, "", "\"1.50\"", "", true, "1", loopRX},
  };
}

// The current reading ends each RPE row's start: once the page shows it,
// every byte before it has been taken.
constexpr const char* kMarkCurrent = "  reply >10R001:0.220:\n";

std::string Rules(const std::vector<TimingRow>& rows) {
  std::string rules;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const TimingRow& row = rows[n];
    const std::string state = "ROW" + std::to_string(n);
    if (row.page == 1) {
      rules += "once >01S000::246\n  state " + state + "\n  reply >10K007::\n  delay 300\n" + row.onStart +
               kMarkCurrent;
      rules += "on >01R000::245 when " + state + "\n" + kMarkCurrent;
      rules += "on >01E000::232 when " + state + "\n" + row.onStop;
    } else {
      rules += "once >01S500::251\n  state " + state + "\n  delay 300\n" + row.onStart;
    }
  }
  return rules;
}

class KalvorBoardTimingTest : public BoardPageTest {
 protected:
  std::string ShownIcon() {
    std::string shown;
    for (const char* icon : {"OK", "OKS", "NOTOK", "NOTOKS"}) {
      if (!Line(std::string("statusicon.") + icon).empty()) shown = shown.empty() ? icon : "several";
    }
    return shown;
  }
  bool TabsEnabled() { return Line("RPEMeasurement").find(" enabled ") != std::string::npos; }

  // One row's run on its page, to its stored record.
  void RunRow(const TimingRow& row) {
    const bool rpe = row.page == 1;
    const std::string start = rpe ? ">01S000::246" : ">01S500::251";
    const std::string stop = rpe ? ">01E000::232" : ">01E500::237";
    if (!rpe) WaitShows("ReadyText", "\"READY\"");
    const int stops = CountReceived(stop);
    ASSERT_NO_FATAL_FAILURE(PressStart(start));
    if (rpe) {
      WaitShows("RPE2WireIm", "\"220\"");
      // START once more stops the run; the board confirms the stop.
      ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(stop) > stops; }, 8000))
          << "START never stopped the run";
      ASSERT_TRUE(testing_support::WaitFor([&] { return TabsEnabled(); }, 10000)) << "the run never ended";
    } else {
      // The loop's run ends by itself with its result.
      ASSERT_TRUE(testing_support::WaitFor([&] { return CountReceived(stop) > stops; }, 15000))
          << "the run never ended";
    }
    const char* sound = row.goodSound ? kGoodSoundAsked : kBadSoundAsked;
    const char* other = row.goodSound ? kBadSoundAsked : kGoodSoundAsked;
    EXPECT_TRUE(testing_support::WaitFor([&] { return CountDebugAfterSent(stop, sound) > 0; }, 5000))
        << sound << " was never asked for after the end";
    EXPECT_EQ(CountDebugAfterSent(stop, other), 0u) << other << " was asked for";
    EXPECT_TRUE(Shows("rezultat.textBlock", row.shown)) << Line("rezultat.textBlock");
    EXPECT_EQ(ShownIcon(), row.icon);

    // SAVE at once: what is stored is what the run ended with.
    const int before = std::atoi(Query("SELECT COUNT(*) FROM Measurement").c_str());
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == kSavePage; }, 4000))
        << "SAVE never opened the save page; the message box shows: " << Line("MessageBox");
    ASSERT_TRUE(kalvor_.PressKeyUntil(
        "SAVE", [&] { return Query("SELECT COUNT(*) FROM Measurement") == std::to_string(before + 1); }, 8000))
        << "the result was never stored";
    const std::string newest = " FROM Measurement ORDER BY Measurement_ID DESC LIMIT 1";
    EXPECT_EQ(Query("SELECT MEAS_PASSED" + newest), row.passed);
    if (!row.storedFloats.empty()) {
      ASSERT_TRUE(testing_support::WaitFor([&] { return Query("SELECT length(MEASUREMENT_HEX)" + newest) != ""; },
                                           20000))
          << "the record for the PC was never stored";
      const std::string hex = Query("SELECT hex(MEASUREMENT_HEX)" + newest);
      for (const char* f : row.storedFloats) EXPECT_NE(hex.find(f), std::string::npos) << f << " not in " << hex;
    }
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == row.page; }, 10000))
        << "the save never returned to the page";
  }
};

TEST_F(KalvorBoardTimingTest, OnlyWholeLinesOfTheRunInTheirOrderAreShownJudgedSoundedAndStored) {
  const std::vector<TimingRow> rows = Rows();
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer({}, Rules(rows)));
  ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());
  int page = 1;
  for (const TimingRow& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.page != page) {
      ASSERT_TRUE(kalvor_.PressKeyUntil("FUNCTION", [&] { return !Line("ButtonZLineLopp").empty(); }, 3000, 5))
          << "the function menu never came up";
      Do("click ButtonZLineLopp");
      ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == row.page; }, 5000))
          << "page " << row.page << " never came up";
      page = row.page;
    }
    ASSERT_NO_FATAL_FAILURE(RunRow(row));
  }
}

}  // namespace
}  // namespace system_test

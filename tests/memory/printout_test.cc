// The printer byte stream, sent through the program's printer link to the
// printer simulator on a real pseudo-terminal and compared byte for byte
// with streams built here from the layout rules: the printer commands and
// bit images, the text replacements, the title, level, data, closing and
// date/time rows, whole measurements, an auto-test instance with its steps,
// rows beyond the screen, too few rows, and the link's faults (no port, a
// hung-up line, no link).
#include "shell/program_reset.h"
#include "memory/printout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "instrument/serial_link.h"
#include "memory/printer_port.h"
#include "shell/program_flags.h"
#include "shell/usb_disks.h"
#include "sim/printer/printer_sim.h"
#include "store/database.h"
#include "store/language.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "platform/core/hardware.h"

namespace printing {
namespace {

// Copies by iterator range, so zero bytes inside an image or a printout stay in the string instead
// of ending it.
std::string Str(const sim::printer::Bytes& b) { return std::string(b.begin(), b.end()); }

const std::string kDelta = Str(sim::printer::DeltaImage());
const std::string kHalf = Str(sim::printer::HalfImage());
const std::string kRamp = Str(sim::printer::RampImage());  // with its line feed
// ESC, 'J' and 0x20, the bytes of symbol kind 4. The rows send them after a line that held a bit
// image, and the flag PrintFeedPending remembers that they are still owed.
const std::string kFeed = "\x1B\x4A\x20";
// What PrintEnd sends: a line feed, a rule of 32 asterisks (the width of a title line) and three
// line feeds. It comes once, at the very end, so WaitForEnding can take it as proof that a
// printout is complete.
const std::string kEnd = "\n" + std::string(32, '*') + "\n\n\n";
// Written after a case's bytes: everything before it is the case's.
const std::string kSentinel = std::string("\x00\x01SENTINEL", 10);
// Row texts with the marks of the bit-image symbols.
std::string WithMarks(std::string text) {
  // Marks are written as '~' for the delta and '^' for the half to keep the tables readable. Both
  // are replaced wherever they occur, so a text passed through here cannot hold a literal '~' or
  // '^'.
  for (char& c : text) {
    if (c == '~') c = kDeltaMark;
    if (c == '^') c = kHalfMark;
  }
  return text;
}

// Puts a printer simulator on LPT1 and an open printer link in front of it for each test. Capture
// suits output that leaves the port open; a printout finished by PrintEnd closes the port, so
// those tests wait on the simulator itself with WaitForCount or WaitForEnding.
class PrintoutTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    // The pending flags, the printer link and the message flag are program-wide, so a test must
    // not inherit them from the one before. TearDown resets them again.
    ResetProgramState();
    temp_.MakeDir("dev");
    temp_.MakeDir("FlashDisk/Melkaris");
    ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
    // Text 354 is the heading above the steps of an auto test;
    // StepsHeadingIsTheLanguageTextOnThePort expects it back as "Steps:".
    ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(root_, {{321, "T321"}, {354, "Steps"}}));
    std::string error;
    // The order matters from here: the simulator has to be on LPT1 and the link has to be set
    // before OpenPrinterPort can open the one through the other.
    ASSERT_TRUE(printer_.Start("LPT1", &error)) << error;
    SetPrinterLink(std::make_shared<instrument::SerialLink>());
    ASSERT_TRUE(OpenPrinterPort()) << "the printer port did not open";
  }
  void TearDown() override {
    // The link goes first, while the simulator still holds the other end of the line; the
    // databases close after the program state is reset.
    RemovePrinterLink();
    printer_.Stop();
    ResetProgramState();
    CloseLanguageDatabase();
    CloseResultsDatabase();
  }

  // What `print` sent to the printer.
  std::string Capture(const std::function<void(Printout&)>& print) {
    // Drops what earlier captures left, so the result holds the bytes of this `print` alone. A
    // loop can therefore call Capture once per case.
    printer_.Clear();
    PrinterLinkOutput out;
    Printout printout(out);
    print(printout);
    auto link = PrinterLink();
    // A write on a hung-up line drops the link. The sentinel could not be sent then, so whatever
    // has arrived is returned as it is.
    if (!link) return Str(printer_.Received());
    // The sentinel follows the case's bytes down the same line, so once it stands at the end of
    // the buffer everything before it has arrived too. This also proves that a case sent nothing,
    // which waiting for a count of 0 could not. The size is passed because the sentinel starts
    // with a zero byte.
    link->WriteBytes(kSentinel.data(), kSentinel.size());
    const bool done = testing_support::WaitFor([&] {
      const std::string got = Str(printer_.Received());
      // The size test comes first: with fewer bytes than the sentinel, the unsigned subtraction
      // would wrap round and compare would throw.
      return got.size() >= kSentinel.size() && got.compare(got.size() - kSentinel.size(), kSentinel.size(), kSentinel) == 0;
    });
    std::string got = Str(printer_.Received());
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. After a
    // timeout the bytes go back uncut, so the caller's comparison shows them as well.
    EXPECT_TRUE(done) << "the printer never took the bytes; it holds:\n" << sim::printer::Decode(got);
    if (done) got.resize(got.size() - kSentinel.size());
    return got;
  }
  static std::string Readable(const std::string& bytes) { return sim::printer::Decode(bytes); }
  // Waits until what `printer` received ends with `tail` (the bytes cross a
  // real line: a count alone can be reached halfway through a printout).
  static bool WaitForEnding(const sim::printer::PrinterSim& printer, const std::string& tail) {
    // The tail must be one that does not occur earlier in the printout, or the wait could end too
    // soon. kEnd meets this.
    return testing_support::WaitFor([&] {
      const std::string got = Str(printer.Received());
      return got.size() >= tail.size() && got.compare(got.size() - tail.size(), tail.size(), tail) == 0;
    });
  }

  // The simulator on LPT1. Tests that print on another port start a second simulator and use this
  // one's count to show that LPT1 got nothing.
  sim::printer::PrinterSim printer_;
};

// Shows both streams decoded when they differ. The arguments are evaluated again for that message,
// so a Capture call written as an argument prints a second time on a failure. Callers add the
// semicolon and may append more text with <<.
#define EXPECT_BYTES(got, want) \
  EXPECT_EQ(got, want) << "got:\n" << Readable(got) << "\nwanted:\n" << Readable(want)

// Kinds 1 to 3 are bit images: PrintSymbol returns true for them and leaves PrintFeedPending set.
// The other kinds return false and leave the flag alone, whether they send a command, a single
// character or, as 5 and 10 do, nothing.
TEST_F(PrintoutTest, SymbolsSendTheirCommands) {
  struct Case {
    int kind;
    std::string bytes;
    bool image;
  };
  const Case cases[] = {
      {0, "\n", false},     {1, kDelta, true},    {2, kHalf, true},     {3, kRamp, true},
      {4, kFeed, false},    {5, "", false},       {6, "\xEA", false},   {7, "\x9A", false},
      {8, "\x99", false},   {9, "\x8E", false},   {10, "", false},
  };
  for (const Case& c : cases) {
    // The flag outlives a call: without this reset, kind 4 would find it still set by the image of
    // kind 3 and fail.
    PrintFeedPending = false;
    // Starts as the wrong answer, so the check below also fails if PrintSymbol was never reached.
    bool result = !c.image;
    const std::string got = Capture([&](Printout& p) { result = p.PrintSymbol(c.kind); });
    EXPECT_BYTES(got, c.bytes);
    EXPECT_EQ(result, c.image) << "kind " << c.kind;
    EXPECT_EQ(PrintFeedPending.load(), c.image) << "kind " << c.kind;
  }
}

// PrintLine sends the blanks first, then the text with its marks turned into images, and adds no
// line end. Bytes below a blank and 0x7F become '?', so a stored text cannot send the printer a
// command.
TEST_F(PrintoutTest, LineTextReplacesSymbolsAndControlBytes) {
  struct Case {
    std::string text;
    int blanks;
    std::string bytes;
    bool wide;
  };
  // Of the two images only the half raises PrintWideSymbolPending; the delta does not. In the
  // control-byte case the literal is split after \x1B because the following 'B' would be read as
  // part of the hex number, and the length 8 keeps its zero byte.
  const Case cases[] = {
      {"R \xEA", 0, "R \xEA", false},                // Ω: printer bytes pass as they are
      {"\x9A\x99\x8E", 1, " \x9A\x99\x8E", false},   // Ü Ö Ä
      {WithMarks("I~n"), 0, "I" + kDelta + "n", false},  // Δ
      {WithMarks("U^"), 2, "  U" + kHalf, true},         // ½
      {"5 \xE6s", 0, "5 \xE6s", false},              // μ
      {std::string("A\x1B" "B\n\x00\x1D\x7F" "C", 8), 0, "A?B????C", false},
      {"", 3, "   ", false},
  };
  for (const Case& c : cases) {
    // PrintLine sets the flag for a half and does not use it up; the row that pads the label does.
    // The case after the half would otherwise see it still set.
    PrintWideSymbolPending = false;
    const std::string got = Capture([&](Printout& p) { EXPECT_TRUE(p.PrintLine(c.text, c.blanks)); });
    EXPECT_BYTES(got, c.bytes);
    EXPECT_EQ(PrintWideSymbolPending.load(), c.wide) << Readable(c.text);
  }
}

// Pins TitleLine against literal lines, which lets the later tests build their expected titles
// with TitleLine itself.
TEST_F(PrintoutTest, TitleLineNumbersCentresAndMasksControlBytes) {
  struct Case {
    int number;
    std::string name;
    std::string line;
  };
  const std::string name25(25, 'N');
  // The number has at least three digits, and a longer one is printed whole. An odd remainder goes
  // to the right: " 1234 - Z _" is 11 characters, which leaves 21, so 10 underscores come before
  // it and 11 after.
  const Case cases[] = {
      // " 007 - " + 9 + " _" = 18 characters: 7 underscores either side.
      {7, "RPE 2wire", "_______ 007 - RPE 2wire ________"},
      {42, "RPE 2wire", "_______ 042 - RPE 2wire ________"},
      {123, "RPE 2wire", "_______ 123 - RPE 2wire ________"},
      {1234, "Z", "__________ 1234 - Z ____________"},
      // 32 characters: no underscore of padding.
      {5, "A2345678901234567890123", " 005 - A2345678901234567890123 _"},
      // Longer: cut to 32.
      {5, name25, " 005 - " + name25},
      // No images in the title: the symbol marks print as '?'.
      {9, WithMarks("R\xEA\x9A\x99~^"), "________ 009 - R\xEA\x9A\x99?? __________"},
  };
  for (const Case& c : cases) {
    // Checks the table and not the program: a miscounted underscore in an expected line stops here
    // with a clear message.
    ASSERT_EQ(c.line.size(), 32u) << c.line;
    EXPECT_EQ(TitleLine(c.number, c.name), c.line) << c.number << " " << c.name;
    const std::string got = Capture([&](Printout& p) { p.Title(c.number, c.name); });
    EXPECT_BYTES(got, c.line + "\n\n");
  }
}

// A level row pads its label to 11 characters before the ':'; the other rows do the same behind an
// indent of two. A longer label is not cut but pushes the ':' to the right.
TEST_F(PrintoutTest, RowLayouts) {
  enum Kind { Level, Data, Closing, DateTime };
  struct Case {
    const char* what;
    Kind kind;
    PrintRow row;
    std::string bytes;
  };
  // The two lengths on either side of the closing row's break: 19 characters stay on one line,
  // while 20 are split after the 18th and the last two go below, indented by 14 to start under the
  // value.
  const std::string v19 = "abcdefghijklmnopqrs";
  const std::string v20 = v19 + "t";
  // An image in a data row adds kFeed after the line. If the delta is the last character of the
  // value, kRamp takes the place of the line feed, as in "I~"; with text behind it, as in "~t",
  // the plain line feed stays. A date/time row with a slash in its label becomes two rows, and the
  // date keeps the blank before its slash. With one label the value stays whole if it fits;
  // otherwise the time goes below, under the date.
  const Case cases[] = {
      {"level row", Level, {"Customer", "ACME"}, "Customer   :ACME\n"},
      {"level row, long label", Level, {"Departments", "D"}, "Departments:D\n"},
      {"data row", Data, {"R", "0.09 \xEA"}, "  R          :0.09 \xEA\n"},
      {"data row, label of 11", Data, {"ABCDEFGHIJK", "1"}, "  ABCDEFGHIJK:1\n"},
      {"data row, label of 12", Data, {"ABCDEFGHIJKL", "1"}, "  ABCDEFGHIJKL:1\n"},
      {"data row, I and delta", Data, {"Trip", WithMarks("I~")}, "  Trip       :I" + kDelta + kRamp + kFeed},
      {"data row, delta in the value", Data, {"t", WithMarks("~t")}, "  t          :" + kDelta + "t\n" + kFeed},
      {"data row, half in the label", Data, {WithMarks("I^"), "1"}, "  I" + kHalf + "        :1\n" + kFeed},
      {"data row, half in a long label", Data, {WithMarks("ABCDEFGHIJ^"), "1"},
       "  ABCDEFGHIJ" + kHalf + ":1\n" + kFeed},
      {"closing row of 19", Closing, {"Comment", v19}, "  Comment    :" + v19 + "\n"},
      {"closing row of 20", Closing, {"Comment", v20}, "  Comment    :" + v19.substr(0, 18) + "\n" +
                                                           std::string(14, ' ') + "st\n"},
      {"date/time row", DateTime, {"Date/Time", "14.12.2026 / 16:41:21"},
       "  Date       :14.12.2026 \n  Time       :16:41:21\n"},
      {"date/time row without a slash", DateTime, {"Date", "14.12.2026"}, "  Date       :14.12.2026\n"},
      {"date/time row, one label, fits", DateTime, {"Date", "1.1.26 / 9:05"}, "  Date       :1.1.26 / 9:05\n"},
      // One label and the stored date and time would be 35 columns, and 37
      // with the English table's label.
      {"date/time row, one label", DateTime, {"DATE", "14.12.2026 / 16:41:21"},
       "  DATE       :14.12.2026\n" + std::string(14, ' ') + "16:41:21\n"},
      {"date/time row, one long label", DateTime, {"DATE AND TIME", "14.12.2026 / 16:41:21"},
       "  DATE AND TIME:14.12.2026\n" + std::string(16, ' ') + "16:41:21\n"},
  };
  for (const Case& c : cases) {
    // A feed left pending by an earlier case would come out after this case's data row and spoil
    // its bytes.
    PrintFeedPending = false;
    PrintWideSymbolPending = false;
    const std::string got = Capture([&](Printout& p) {
      switch (c.kind) {
        case Level: p.LevelRow(&c.row); break;
        case Data: p.DataRow(&c.row); break;
        case Closing: p.ClosingRow(&c.row); break;
        case DateTime: p.DateTimeRow(&c.row); break;
      }
    });
    EXPECT_BYTES(got, c.bytes) << c.what;
    // A row must use up the wide flag it raised, or the next label would be padded one blank
    // short.
    EXPECT_FALSE(PrintWideSymbolPending.load()) << c.what;
  }
}

TEST_F(PrintoutTest, HalfOnADataRowKeepsTheColonInColumnFourteen) {
  // The ½ takes two character cells; its row's ':' lands where a plain one's does.
  const std::string plain = Capture([](Printout& p) {
    const PrintRow row{"Ia", "1"};
    p.DataRow(&row);
  });
  const std::string half = Capture([](Printout& p) {
    const PrintRow row{WithMarks("I^"), "1"};
    p.DataRow(&row);
  });
  EXPECT_EQ(plain.find(':'), 13u);
  // The offset counts bytes, so the whole image size goes in although the paper shows two cells.
  // One cell for the 'I', two for the half and 8 blanks fill the 11 of the label.
  EXPECT_EQ(half.find(':'), 3 + kHalf.size() + 8);  // "  I", the image (2 cells), 8 blanks: cell 14
}

// A level row with an image does not feed by itself. PrintFeedPending stays set across the blank
// line and the first data row, Function, sends the feed. The "I~n" row then sends its own, and the
// row after it sends none.
TEST_F(PrintoutTest, DeltaOnALevelRowFeedsAfterTheFirstDataRow) {
  PrintedMeasurement m;
  // Rows are placed by counting back from the last row N: levels at N-5 to N-3, then comment,
  // operator and date/time, with data in rows 1 to N-6. Here N is 9, so rows 1 to 3 are data and 4
  // to 6 are levels. The value of row 1 is also the name in the title.
  m.number = 3;
  m.rows = {{"Function", "RCD"},  {WithMarks("I~n"), "30 mA"}, {"t", "20 ms"}, {"Customer", WithMarks("C~")},
            {"Location", "L"},    {"Department", "D"}, {"Comment", "c"},   {"Operator", "o"},
            {"Date/Time", "01.02.2026 / 03:04:05"}};
  const std::string got = Capture([&](Printout& p) { p.Measurement(m); });
  const std::string want = "\n" + TitleLine(3, "RCD") + "\n\n" +
                           "Customer   :C" + kDelta + "\n" +
                           "Location   :L\n"
                           "Department :D\n"
                           "\n"
                           "  Function   :RCD\n" + kFeed +
                           "  I" + kDelta + "n        :30 mA\n" + kFeed +
                           "  t          :20 ms\n"
                           "\n"
                           "  Comment    :c\n"
                           "  Operator   :o\n"
                           "  Date       :01.02.2026 \n"
                           "  Time       :03:04:05\n"
                           "\n";
  EXPECT_BYTES(got, want);
}

// The rows of a stored RPE result as the viewer writes them.
PrintedMeasurement RpeResult(int number) {
  // Twelve rows: 1 to 6 are data, 7 to 9 levels and 10 to 12 the closing rows. Tests index into
  // this order, so a row added or moved here changes them too.
  PrintedMeasurement m;
  m.type = 1;
  m.number = number;
  // The false on "Mode" keeps that row off the paper, yet it still counts when the rows are placed
  // from the end.
  m.rows = {{"Function", "RPE 2-wire"}, {"Result", "0.09 \xEA"},    {"Limit", "0.30 \xEA"},
            {"Im", "150 mA"},           {"Mode", "MANUAL", false}, {"Time", "5 s"},
            {"Customer", "ACME"},       {"Location", "Hall"},      {"Department", "Lab"},
            {"Comment", "Cable 3 m"},   {"Operator", "Ana"},       {"Date/Time", "14.12.2026 / 16:41:21"}};
  return m;
}

// Rows 10 to 12 of RpeResult as printed, with the blank line that ends a measurement.
const std::string kRpeFooter =
    "  Comment    :Cable 3 m\n"
    "  Operator   :Ana\n"
    "  Date       :14.12.2026 \n"
    "  Time       :16:41:21\n"
    "\n";

// Goes through PrintMeasurement and PrintEnd instead of Capture: the end closes the port, so no
// sentinel could follow. The title is spelled out: " 042 - RPE 2-wire _" is 19 characters, leaving
// 13, which gives 6 underscores on the left and 7 more on the right.
TEST_F(PrintoutTest, WholeMeasurementOnThePortThenTheEndClosesIt) {
  const PrintedMeasurement m = RpeResult(42);
  printer_.Clear();
  ASSERT_TRUE(PrintMeasurement(m));
  PrintEnd();
  const std::string want = "\n" "______ 042 - RPE 2-wire ________\n\n"
                           "Customer   :ACME\n"
                           "Location   :Hall\n"
                           "Department :Lab\n"
                           "\n"
                           "  Function   :RPE 2-wire\n"
                           "  Result     :0.09 \xEA\n"
                           "  Limit      :0.30 \xEA\n"
                           "  Im         :150 mA\n"
                           "  Time       :5 s\n"
                           "\n" + kRpeFooter + kEnd;
  ASSERT_TRUE(printer_.WaitForCount(want.size())) << Readable(Str(printer_.Received()));
  EXPECT_BYTES(Str(printer_.Received()), want);
  auto link = PrinterLink();
  // The end closes the port but keeps the link object, unlike a fault, which drops the link.
  ASSERT_TRUE(link);
  EXPECT_FALSE(link->IsOpen()) << "the end of the printout leaves the port open";
}

TEST_F(PrintoutTest, RowsWrittenBeyondTheScreenKeepTheFooterInPlace) {
  // A result that writes 20 rows: rows 15 to 20 are its footer.
  PrintedMeasurement m = RpeResult(7);
  std::vector<PrintRow> extra;
  for (int i = 0; i < 8; ++i) extra.push_back({"X" + std::to_string(i), std::to_string(i)});
  // Index 6 is the "Customer" row, so the eight extra rows become rows 7 to 14, the last of the
  // data. Levels move to 15 to 17 and the closing rows to 18 to 20.
  m.rows.insert(m.rows.begin() + 6, extra.begin(), extra.end());
  ASSERT_EQ(m.LastRow(), 20);
  const std::string got = Capture([&](Printout& p) { p.Measurement(m); });
  std::string want = "\n" + TitleLine(7, "RPE 2-wire") + "\n\n" +
                     "Customer   :ACME\nLocation   :Hall\nDepartment :Lab\n\n" +
                     "  Function   :RPE 2-wire\n  Result     :0.09 \xEA\n  Limit      :0.30 \xEA\n"
                     "  Im         :150 mA\n  Time       :5 s\n";
  for (int i = 0; i < 8; ++i) want += "  X" + std::to_string(i) + "         :" + std::to_string(i) + "\n";
  want += "\n" + kRpeFooter;
  EXPECT_BYTES(got, want);
}

TEST_F(PrintoutTest, FewerThanSixRowsPrintOnlyWhatExists) {
  // A type the viewer cannot render: its header rows only.
  PrintedMeasurement m;
  m.type = 77;
  m.number = 5;
  // "Customer" is row 2 of 3, the operator's place, so it comes out indented as a closing row and
  // not as a level row.
  m.rows = {{"Function", "?"}, {"Customer", "ACME"}, {"Date/Time", "01.01.2026 / 00:00:00"}};
  const std::string got = Capture([&](Printout& p) { p.Measurement(m); });
  // N = 3: level rows -2 ... 0 and data rows up to -3 print nothing; the
  // comment row is row 1, the operator row 2, the date row 3.
  const std::string want = "\n" + TitleLine(5, "?") + "\n\n" + "\n" + "\n" +
                           "  Function   :?\n"
                           "  Customer   :ACME\n"
                           "  Date       :01.01.2026 \n  Time       :00:00:00\n"
                           "\n";
  EXPECT_BYTES(got, want);
  // Without any row the frame remains: the title with number 0 and no name, then the blank lines
  // after the levels, after the data and at the end.
  const PrintedMeasurement empty;
  EXPECT_BYTES(Capture([&](Printout& p) { p.Measurement(empty); }),
               "\n" + TitleLine(0, "") + "\n\n" + "\n" + "\n" + "\n");
}

TEST_F(PrintoutTest, AutoTestInstancePrintsItsStepsWithoutItsOwnLevelThreeAndComment) {
  PrintedMeasurement instance;
  // The type selects the auto-test layout; for other types the same rows would print with their
  // department and comment.
  instance.type = kAutoTestInstanceType;
  instance.number = 10;
  instance.rows = {{"Function", "AUTO"},  {"Customer", "ACME"},  {"Location", "Hall"}, {"Department", "Lab"},
                   {"Comment", "inst"},   {"Operator", "Ana"},   {"Date/Time", "14.12.2026 / 16:41:21"}};
  PrintedMeasurement step1 = RpeResult(11);
  // Index 9 is the comment row. A distinct text shows that each step prints its own comment and
  // not the instance's "inst".
  step1.rows[9].value = "first";
  PrintedMeasurement step2;
  step2.type = 2;
  step2.number = 12;
  step2.rows = {{"Function", "RPE 4-wire"}, {"Result", "0.12 \xEA"}, {"Customer", "ACME"}, {"Location", "Hall"},
                {"Department", "Lab"},      {"Comment", "second"},  {"Operator", "Ana"},
                {"Date/Time", "14.12.2026 / 16:42:00"}};
  // The heading ends in an ESC character, which must print as '?'. Steps are headed by their
  // position, 1 and 2, and not by their stored numbers 11 and 12. They give their data rows and
  // comment, without levels, operator or date.
  const std::string got = Capture([&](Printout& p) { p.Measurement(instance, u"Steps\x001B", {step1, step2}); });
  const std::string want = "\n" + TitleLine(10, "AUTO") + "\n\n" +
                           // Rows N-5 and N-4 only: the instance has no level-3 row of its own.
                           "Customer   :ACME\nLocation   :Hall\n\n" +
                           // Data row 1 (N - 6 = 1).
                           "  Function   :AUTO\n" +
                           "\nSteps?:\n" +
                           "1:\n"
                           "  Function   :RPE 2-wire\n  Result     :0.09 \xEA\n  Limit      :0.30 \xEA\n"
                           "  Im         :150 mA\n  Time       :5 s\n"
                           "  Comment    :first\n"
                           "2:\n"
                           "  Function   :RPE 4-wire\n  Result     :0.12 \xEA\n"
                           "  Comment    :second\n"
                           "\n\n"
                           // No comment row of its own: operator and date/time.
                           "  Operator   :Ana\n  Date       :14.12.2026 \n  Time       :16:41:21\n"
                           "\n";
  EXPECT_BYTES(got, want);
}

// No heading is passed here, unlike in the test above: PrintMeasurement takes it from the language
// table that SetUp loaded. With no rows and no steps, the heading still prints.
TEST_F(PrintoutTest, StepsHeadingIsTheLanguageTextOnThePort) {
  PrintedMeasurement instance;
  instance.type = kAutoTestInstanceType;
  instance.number = 1;
  printer_.Clear();
  ASSERT_TRUE(PrintMeasurement(instance, {}));
  const std::string want = "\n" + TitleLine(1, "") + "\n\n" + "\n" + "\nSteps:\n" + "\n\n" + "\n";
  ASSERT_TRUE(printer_.WaitForCount(want.size())) << Readable(Str(printer_.Received()));
  EXPECT_BYTES(Str(printer_.Received()), want);
}

TEST_F(PrintoutTest, RowTextIsThePrinterBytesOfTheFirstSixRuns) {
  // Delta and half become marks and not bytes, because the printer needs images for them;
  // PrintLine swaps them in later. U+011B has no match and turns into '?'.
  EXPECT_EQ(RunTextToBytes(u"R\u03A9\u00DC\u0394\u00BD\u03BC\u011B"), WithMarks("R\xEA\x9A~^\xE6?"));
  // The seventh run is left out without an error.
  EXPECT_EQ(RowText({u"a", u"b", u"c", u"d", u"e", u"f", u"g"}), "abcdef");
  EXPECT_EQ(RowText({u"0.09 ", u"\u03A9"}), "0.09 \xEA");
  // U+011B's low byte is ESC: it never reaches the printer as one.
  const PrintRow row{"Customer", RowText({u"Ko\u011Bice"})};
  EXPECT_BYTES(Capture([&](Printout& p) { p.LevelRow(&row); }), "Customer   :Ko?ice\n");
}

// The printer was sent each character's low 8 bits: "\u0141\u00F3d\u017A" printed as
// "A\u2264dz" and "Zo\u00EB \u00C5ngstr\u00F6m" as "Zo\u03B4 \u253Cngstr\u00F7m".
TEST_F(PrintoutTest, NamesPrintInThePrintersCharacterSetWithQuestionMarksForWhatItLacks) {
  // Some literals are split, as in "\xA2" "d?", because a following letter from a to f would be
  // taken into the hex number. The last name ends in a surrogate pair: two UTF-16 units, but a
  // single '?'.
  const struct {
    std::u16string name;
    std::string bytes;  // code page 437
  } names[] = {
      {u"\u0141\u00F3d\u017A", "?\xA2" "d?"},                          // Łódź
      {u"Zo\u00EB \u00C5ngstr\u00F6m", "Zo\x89 \x8Fngstr\x94m"},         // Zoë Ångström
      {u"M\u00FCller Stra\u00DFe", "M\x81ller Stra\xE1" "e"},            // Müller Straße
      {u"Fran\u00E7ois Cr\u00E8me", "Fran\x87ois Cr\x8A" "me"},          // François Crème
      {u"Nu\u00F1ez \u00C9cija", "Nu\xA4" "ez \x90" "cija"},              // Nuñez Écija
      {u"Dvo\u0159\u00E1k", "Dvo?\xA0k"},                                // Dvořák
      {u"\u00D6L \u00C4 \u00DC", "\x99L \x8E \x9A"},                        // ÖL Ä Ü
      {u"\u0410\u043D\u043D\u0430", "????"},                              // Анна
      {u"Pump \U0001F600", "Pump ?"},                                   // one character beyond the plane
  };
  for (const auto& n : names) {
    const PrintRow row{"Customer", RowText({n.name})};
    EXPECT_BYTES(Capture([&](Printout& p) { p.LevelRow(&row); }), "Customer   :" + n.bytes + "\n");
  }
}

// The first write finds the fault and drops the link. Everything after it, including PrintEnd,
// must cope with having no link, and PrintMeasurement reports false.
TEST_F(PrintoutTest, HungUpLineDropsTheLinkAndLaterWritesDoNothing) {
  printer_.Stop();  // the printer pulled out
  PrinterLinkOutput out;
  Printout p(out);
  p.PrintLine("lost", 0);
  EXPECT_FALSE(PrinterLink()) << "a write on a hung-up line must drop the printer link";
  p.PrintLine("also lost", 0);
  PrintEnd();  // no link: nothing
  EXPECT_FALSE(PrintMeasurement(RpeResult(1)));
  EXPECT_EQ(printer_.Count(), 0u);
}

TEST_F(PrintoutTest, NoPortThatOpensGivesTheWarningAndDropsTheLink) {
  // SetUp has already opened a link on LPT1. It has to go, so that PrintMeasurement must look for
  // a port with the fresh link set below.
  RemovePrinterLink();
  printer_.Stop();
  // dev/LPT1 is there but cannot be opened as a port; no dev/LPT2.
  temp_.MakeDir("dev/LPT1");
  SetPrinterLink(std::make_shared<instrument::SerialLink>());
  // Cleared just before the call, so a set flag can come only from this attempt to open a port.
  MessageShown = false;
  EXPECT_FALSE(PrintMeasurement(RpeResult(1)));
  EXPECT_TRUE(MessageShown.load()) << "no warning for a printer that does not open";
  EXPECT_FALSE(PrinterLink());
  PrintEnd();  // without a link: nothing, and no crash
}

TEST_F(PrintoutTest, SecondPortIsTriedFirst) {
  sim::printer::PrinterSim second;
  std::string error;
  ASSERT_TRUE(second.Start("LPT2", &error)) << error;
  // The link from SetUp is already open on LPT1 and would simply be used. A new, unopened one
  // makes PrintMeasurement choose a port while both simulators are running.
  RemovePrinterLink();
  SetPrinterLink(std::make_shared<instrument::SerialLink>());
  printer_.Clear();
  ASSERT_TRUE(PrintMeasurement(RpeResult(1)));
  PrintEnd();
  ASSERT_TRUE(WaitForEnding(second, kEnd)) << "the printout never ended on LPT2:\n" << Readable(Str(second.Received()));
  // LPT1 saw nothing: LPT2's whole printout arrived first, and LPT1 was never opened.
  EXPECT_EQ(printer_.Count(), 0u);
}

TEST_F(PrintoutTest, CeddkHardwarePrintsOnTheSharedPort) {
  sim::printer::PrinterSim shared;
  std::string error;
  ASSERT_TRUE(shared.Start("COM0", &error)) << error;
  // Must be set before PrintMeasurement opens the new link, as it decides which port is tried.
  // LPT1 is still running, so its zero count below shows that it was passed over and not merely
  // absent.
  platform::SetCeddkHardware(true);
  RemovePrinterLink();
  SetPrinterLink(std::make_shared<instrument::SerialLink>());
  printer_.Clear();
  ASSERT_TRUE(PrintMeasurement(RpeResult(1)));
  PrintEnd();
  ASSERT_TRUE(WaitForEnding(shared, kEnd)) << "the printout never ended on COM0:\n" << Readable(Str(shared.Received()));
  // WaitForEnding looks at the tail alone; this checks that the start arrived too: the line feed
  // and the first underscore of the title.
  EXPECT_EQ(Str(shared.Received()).substr(0, 2), "\n_");
  EXPECT_EQ(printer_.Count(), 0u);
}

}  // namespace
}  // namespace printing

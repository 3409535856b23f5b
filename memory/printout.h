// The printer byte stream of a stored result: a measurement as the viewer
// rendered it (its labelled rows, the last six the record's footer) laid out
// for the 32-column line printer. Everything here only builds bytes and hands
// them to a PrinterOutput, so the layout is tested without a port;
// printer_port.h sends them to the printer link.
//
// The stream: a line feed; the title line (the measurement number and the
// function name centred in underscores) and two line feeds; the level rows
// (rows N-5, N-4 and, unless the measurement is an auto-test instance, N-3)
// and a line feed; the data rows 1 to N-6; for an instance the heading and
// each step's data rows and comment row; the comment (not for an instance),
// operator and date/time rows; a closing line feed. N is the last row the
// viewer wrote, which may lie beyond the 18 rows of its screen: counting only
// the shown rows would move a data row among the footer rows and lose the
// date. A row number below 1 prints nothing (a measurement of a type the
// viewer cannot render has its header rows only).
//
// Text bytes. The printer's character set is code page 437: a row text is
// one printer byte per character, '?' for a character the printer lacks
// (a name in Polish or Czech prints its missing letters as '?', never as
// the unrelated character that shares their low byte). Δ and ½ are printed
// as bit images and stand in a row text as the marks kDeltaMark and
// kHalfMark. Control characters, and any other byte below 0x20 or 0x7F that
// reaches a line, are sent as '?': a stored name holding one would otherwise
// send ESC, GS or a line feed into the printer's command stream.
//
// Two program-wide flags (shell/program_flags.h) carry the bit images'
// effects across rows: PrintFeedPending (a 32-dot feed ends the next data
// row) and PrintWideSymbolPending (one blank fewer after a data row's label).
//
// Threads: printing runs on the UI thread; a Printout is used by one thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace printing {

inline constexpr int kPaperColumns = 32;
inline constexpr int kLabelWidth = 11;
inline constexpr int kShownRows = 18;
// Text runs of a row element read for its row text.
inline constexpr int kRowTextRuns = 6;
inline constexpr int kAutoTestInstanceType = 49;
// A closing-row value up to this many bytes stays on one line.
inline constexpr std::size_t kClosingValueOnOneLine = 19;

// The marks of the two bit-image symbols in a row text (control bytes,
// which no character converts to).
inline constexpr char kDeltaMark = '\x01';  // Δ
inline constexpr char kHalfMark = '\x02';   // ½

// Printer commands (PrintSymbol's kinds).
enum PrintSymbolKind {
  kLineFeed = 0,
  kDeltaSymbol = 1,
  kHalfSymbol = 2,
  kRampSymbol = 3,
  kFeed32 = 4,
  kOmegaSymbol = 6,
  kUUmlautSymbol = 7,
  kOUmlautSymbol = 8,
  kAUmlautSymbol = 9,
};

// One row of a rendered measurement: its label and value as row texts.
struct PrintRow {
  std::string label;
  std::string value;
  bool visible = true;
};

// A measurement as the viewer rendered it: row 1 (the function name in its
// value) first, up to the last row written.
struct PrintedMeasurement {
  int type = 0;
  int number = 0;  // the record's Measurement_Counter
  std::vector<PrintRow> rows;

  int LastRow() const { return static_cast<int>(rows.size()); }
  // Row n (1-based); null outside 1 ... LastRow().
  const PrintRow* Row(int n) const;
};

// Each character to its code page 437 byte; Δ and ½ to their marks; a
// control character or one the printer lacks to '?' (a character outside
// the basic plane is one '?').
std::string RunTextToBytes(std::u16string_view run);
// A row element's text: its first six runs, each converted, in order.
std::string RowText(const std::vector<std::u16string>& runs);

// Where the bytes go.
class PrinterOutput {
 public:
  virtual ~PrinterOutput() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Collects the bytes (tests, and a whole printout built before sending).
class StringOutput : public PrinterOutput {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The title text, exactly 32 bytes: " 00%i - " (below 10), " 0%i - " (10 to
// 99) or " %i - ", the function name and " _", cut to 32, centred in
// underscores; the symbol marks and control bytes as '?'.
std::string TitleLine(int number, std::string_view functionName);

class Printout {
 public:
  explicit Printout(PrinterOutput& out) : out_(out) {}

  // Sends one printer command; true for the bit images (kinds 1 to 3),
  // which set PrintFeedPending. Unknown kinds send nothing.
  bool PrintSymbol(int kind);
  // Sends `blanks` blanks, then the text with the two marks as their bit
  // images and control bytes as '?'. The ½ sets PrintWideSymbolPending.
  bool PrintLine(std::string_view text, int blanks);

  void Title(int number, std::string_view functionName);  // the line and two line feeds
  void LevelRow(const PrintRow* row);
  void DataRow(const PrintRow* row);
  void ClosingRow(const PrintRow* row);
  // A label with a '/' ("Date/Time") splits the row in two at the value's
  // '/'. A label without one keeps the row on one line when it fits the
  // paper; else the time goes below the date, under it.
  void DateTimeRow(const PrintRow* row);

  // Rows N-5, N-4 and (not for an instance) N-3, then a line feed.
  void PrintLevelRows(const PrintedMeasurement& m, int lastRow);
  // The shown rows among 1 ... N-6.
  void PrintDataRows(const PrintedMeasurement& m, int lastRow);
  // Not for an instance: a line feed and the comment row N-2. Then the
  // operator row N-1 and the date/time row N.
  void PrintClosingRows(const PrintedMeasurement& m, int lastRow);
  // For an instance: a line feed, the heading (text 354 as "%S:", in printer
  // bytes), a line feed; for the k-th step "%d:", a line feed, its data
  // rows 1 ... M-6 and its comment row M-2; two line feeds after the last.
  void PrintSteps(std::u16string_view heading, const std::vector<PrintedMeasurement>& steps);

  // One measurement from its first line feed to its closing line feed.
  // `steps` and `stepsHeading` are read only for an auto-test instance.
  void Measurement(const PrintedMeasurement& m, std::u16string_view stepsHeading = {},
                   const std::vector<PrintedMeasurement>& steps = {});
  // The end of a printout: a line feed, 32 asterisks, three line feeds.
  void End();

 private:
  void Send(std::string_view bytes) { out_.Write(bytes); }
  void LabelAndColon(std::string_view label, int lead, int fewer);

  PrinterOutput& out_;
};

}  // namespace printing

/*
 * Turns a rendered measurement into the byte stream of a 32-column printer. Measurement drives the
 * layout: it prints the title, then level, data and closing rows picked by their distance from the
 * last row, with the steps in between for an auto-test instance. Rows reach the output through
 * PrintLine, which replaces control bytes and hands the two symbol marks to PrintSymbol as bit
 * images. The images leave two program-wide flags behind that DataRow reads and clears, so the
 * order of calls within a row matters.
 */
#include "memory/printout.h"

#include <algorithm>
#include <cstdio>

#include "shell/program_flags.h"

namespace printing {
namespace {

constexpr char kLf = '\n';

// Columns as byte triples, top dots first, most significant bit on top.
constexpr unsigned char kDelta[12 * 3] = {
    0x00, 0x00, 0x00, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0xE0, 0x01, 0xFC, 0x20, 0x03, 0xE0, 0x20, 0x0E, 0x00, 0x20,
    0x0E, 0x00, 0x20, 0x03, 0xE0, 0x20, 0x01, 0xFC, 0x20, 0x00, 0x1F, 0xE0, 0x00, 0x03, 0xE0, 0x00, 0x00, 0x00,
};
constexpr unsigned char kHalf[24 * 3] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x06, 0x06, 0x00, 0x0C, 0x0C, 0x04, 0x18, 0x18, 0x04, 0x30,
    0x3F, 0xFC, 0x60, 0x3F, 0xFC, 0xC0, 0x00, 0x05, 0x80, 0x00, 0x07, 0x00, 0x00, 0x06, 0x00, 0x00, 0x0C, 0x00,
    0x00, 0x18, 0x00, 0x00, 0x32, 0x04, 0x00, 0x6F, 0x0C, 0x00, 0xDD, 0x1C, 0x01, 0x18, 0x3C, 0x03, 0x18, 0x6C,
    0x06, 0x18, 0xCC, 0x0C, 0x1F, 0x8C, 0x18, 0x1F, 0x0C, 0x30, 0x00, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// The ramp: four empty columns, six steps of four columns rising to the
// right, five full columns; bottom aligned on dot 21.
std::string RampColumns() {
  // Three bytes make one column of 24 dots. With four empty columns, six steps of four and five
  // full ones, the ramp is 4 + 24 + 5 = 33 columns or 99 bytes.
  static const unsigned char kSteps[6][3] = {{0x00, 0x00, 0x78}, {0x00, 0x01, 0xF8}, {0x00, 0x0F, 0xF8},
                                             {0x00, 0x7F, 0xF8}, {0x03, 0xFF, 0xF8}, {0x1F, 0xFF, 0xF8}};
  std::string columns(4 * 3, '\0');
  for (const auto& step : kSteps) {
    // The explicit length is needed because most steps begin with zero bytes, which would end a C
    // string at once.
    for (int i = 0; i < 4; ++i) columns.append(reinterpret_cast<const char*>(step), 3);
  }
  for (int i = 0; i < 5; ++i) columns += "\xFF\xFF\xF8";
  return columns;
}

// Wraps columns in the printer's image command. The width is counted in columns and sent low byte
// first: the 36 bytes of kDelta are 12 columns, sent as 0C 00. The input must consist of whole
// triples, or the count would not match the data that follows.
std::string BitImage(std::string_view columns) {
  const std::size_t count = columns.size() / 3;
  std::string out = "\x1B\x2A\x21";
  out += static_cast<char>(count & 0xFF);
  out += static_cast<char>(count >> 8);
  out.append(columns);
  // The length 3 keeps the final zero byte, which the C string form would lose.
  out.append("\x1D\x2F\x00", 3);
  return out;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The symbol marks are control bytes too: where no image can go they print
// as '?'.
char Printable(unsigned char c) { return IsControl(c) ? '?' : static_cast<char>(c); }

// Code page 437, bytes 0x80 to 0xFF: the character each one prints.
constexpr char16_t kCp437High[128] = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',  // 80
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',  // 88
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',  // 90
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',  // 98
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',  // A0
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',  // A8
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',  // B0
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',  // B8
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',  // C0
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',  // C8
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',  // D0
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',  // D8
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',  // E0
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',  // E8
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',  // F0
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',  // F8
};

// The printer byte of one character (not a surrogate).
char PrinterByte(char16_t c) {
  if (c < 0x20 || c == 0x7F) return '?';
  if (c < 0x7F) return static_cast<char>(c);
  // These cases must come before the table search. The table also holds ½, at 0xAB, and would
  // return that byte instead of the mark that selects the bit image. The Greek mu and the ohm sign
  // are not in the table and would end up as '?'.
  switch (c) {
    case u'\u0394': return kDeltaMark;
    case u'\u00BD': return kHalfMark;
    case u'\u03BC': return '\xE6';  // the Greek mu of the units prints as the micro sign
    case u'\u2126': return '\xEA';  // the ohm sign as the omega
    default: break;
  }
  // The position in the table gives the byte: Ä is entry 14, so it becomes 0x80 + 14 = 0x8E.
  for (int i = 0; i < 128; ++i) {
    if (kCp437High[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

// A negative count becomes 0; cast to an unsigned size as it stands, it would ask for an enormous
// string.
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

// Blanks needed to bring a label to 11 bytes: a label of 4 gets 7, and one of 11 or more gets
// none. A symbol mark counts as one byte.
int PadTo(std::size_t length) { return length >= kLabelWidth ? 0 : kLabelWidth - static_cast<int>(length); }

}  // namespace

const PrintRow* PrintedMeasurement::Row(int n) const {
  // Callers compute row numbers backwards from the last row, which falls below 1 in a short
  // measurement. The null returned for those makes the row printers skip them.
  if (n < 1 || n > LastRow()) return nullptr;
  return &rows[static_cast<std::size_t>(n - 1)];
}

std::string RunTextToBytes(std::u16string_view run) {
  std::string out;
  out.reserve(run.size());
  for (std::size_t i = 0; i < run.size(); ++i) {
    const char16_t unit = run[i];
    // A valid pair such as D83D DE00 is consumed together and gives one '?'; a lone surrogate also
    // gives one.
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A character outside the basic plane is one character the printer lacks.
      if (unit <= 0xDBFF && i + 1 < run.size() && run[i + 1] >= 0xDC00 && run[i + 1] <= 0xDFFF) ++i;
      out += '?';
      continue;
    }
    out += PrinterByte(unit);
  }
  return out;
}

std::string RowText(const std::vector<std::u16string>& runs) {
  std::string out;
  const std::size_t n = std::min<std::size_t>(runs.size(), kRowTextRuns);
  for (std::size_t i = 0; i < n; ++i) out += RunTextToBytes(runs[i]);
  return out;
}

// For number 7 and the name "ABCD" the text is " 007 - ABCD _", 13 bytes long. Of the 19 remaining
// columns 9 go in front and 10 behind, so an odd column falls on the right.
std::string TitleLine(int number, std::string_view functionName) {
  const char* form = number < 10 ? " 00%i - " : number < 100 ? " 0%i - " : " %i - ";
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, form, number);
  std::string text = prefix;
  text.append(functionName);
  text += " _";
  // The cut has to precede the centring below, where the subtraction is unsigned and would wrap
  // round for a longer text.
  if (text.size() > kPaperColumns) text.resize(kPaperColumns);
  for (char& c : text) c = Printable(static_cast<unsigned char>(c));
  std::string line((kPaperColumns - text.size()) / 2, '_');
  line += text;
  line.resize(kPaperColumns, '_');
  return line;
}

bool Printout::PrintSymbol(int kind) {
  switch (kind) {
    case kLineFeed: Send("\n"); return false;
    case kDeltaSymbol:
      Send(BitImage(std::string_view(reinterpret_cast<const char*>(kDelta), sizeof kDelta)));
      PrintFeedPending = true;
      return true;
    case kHalfSymbol:
      Send(BitImage(std::string_view(reinterpret_cast<const char*>(kHalf), sizeof kHalf)));
      PrintFeedPending = true;
      return true;
    case kRampSymbol:
      // Unlike the other two images, the ramp brings its own line feed, so a row ending with it
      // must not send another.
      Send(BitImage(RampColumns()) + kLf);
      PrintFeedPending = true;
      return true;
    case kFeed32: Send("\x1B\x4A\x20"); return false;
    case kOmegaSymbol: Send("\xEA"); return false;
    case kUUmlautSymbol: Send("\x9A"); return false;
    case kOUmlautSymbol: Send("\x99"); return false;
    case kAUmlautSymbol: Send("\x8E"); return false;
    default: return false;
  }
}

bool Printout::PrintLine(std::string_view text, int blanks) {
  std::string plain = Blanks(blanks);
  // Ordinary bytes are collected and sent in one piece. They have to go out before an image, or
  // the symbol would be printed ahead of the text to its left.
  auto flush = [&] {
    if (!plain.empty()) Send(plain);
    plain.clear();
  };
  for (char c : text) {
    // Every other byte is already the printer's own (code page 437).
    const int kind = c == kDeltaMark ? kDeltaSymbol : c == kHalfMark ? kHalfSymbol : -1;
    if (kind < 0) {
      plain += Printable(static_cast<unsigned char>(c));
      continue;
    }
    flush();
    PrintSymbol(kind);
    // DataRow uses this to correct the colon's position after a label containing ½, whose image is
    // 24 dot columns wide against 12 for Δ.
    if (kind == kHalfSymbol) PrintWideSymbolPending = true;
  }
  flush();
  return true;
}

void Printout::Title(int number, std::string_view functionName) {
  Send(TitleLine(number, functionName));
  PrintSymbol(kLineFeed);
  PrintSymbol(kLineFeed);
}

void Printout::LabelAndColon(std::string_view label, int lead, int fewer) {
  PrintLine(label, lead);
  // Padding stands between label and colon so that the colons line up. With a lead of 2 and a
  // label of 4 bytes, 7 blanks follow and the colon is the 14th character; a label of 11 or more
  // has the colon directly behind it.
  PrintLine(":", std::max(PadTo(label.size()) - fewer, 0));
}

void Printout::LevelRow(const PrintRow* row) {
  if (!row) return;
  LabelAndColon(row->label, 0, 0);
  PrintLine(row->value, 0);
  PrintSymbol(kLineFeed);
}

void Printout::DataRow(const PrintRow* row) {
  if (!row) return;
  PrintLine(row->label, 2);
  // Read after the label and cleared before the value is printed, so a ½ in the value does not
  // affect this row's colon.
  const int fewer = PrintWideSymbolPending ? 1 : 0;
  PrintLine(":", std::max(PadTo(row->label.size()) - fewer, 0));
  PrintWideSymbolPending = false;
  PrintLine(row->value, 0);
  // A value of exactly "I" and the delta mark gets the ramp drawn behind it, and the ramp ends the
  // line itself; every other value needs the line feed.
  if (row->value == std::string{'I', kDeltaMark}) {
    PrintSymbol(kRampSymbol);
  } else {
    PrintSymbol(kLineFeed);
  }
  // However many images came before, the row gets one extra feed, and clearing the flag keeps it
  // from being repeated after the next row.
  if (PrintFeedPending) {
    PrintSymbol(kFeed32);
    PrintFeedPending = false;
  }
  // Drops a flag set by a ½ in the value, which would otherwise shorten the padding of the next
  // data row's label.
  PrintWideSymbolPending = false;
}

void Printout::ClosingRow(const PrintRow* row) {
  if (!row) return;
  LabelAndColon(row->label, 2, 0);
  const std::string& value = row->value;
  if (value.size() <= kClosingValueOnOneLine) {
    PrintLine(value, 0);
  } else {
    // The value starts after 2 blanks, 11 label columns and the colon, which leaves 32 - 14 = 18
    // columns. A value of 25 bytes therefore puts 18 on this line and 7 on the next, indented by
    // 14 to stand under the first part.
    PrintLine(std::string_view(value).substr(0, kClosingValueOnOneLine - 1), 0);
    PrintSymbol(kLineFeed);
    PrintLine(std::string_view(value).substr(kClosingValueOnOneLine - 1), 14);
  }
  PrintSymbol(kLineFeed);
}

void Printout::DateTimeRow(const PrintRow* row) {
  if (!row) return;
  const std::size_t labelSlash = row->label.find('/');
  const std::size_t valueSlash = row->value.find('/');
  if (labelSlash == std::string::npos || valueSlash == std::string::npos) {
    // One label: one line, unless the label is longer than the paper leaves
    // room for ("DATE AND TIME" with "07.03.2024 / 09:05:02" is 37 columns
    // on 32). Then the date stays beside the label and the time goes below
    // it; the paper would otherwise wrap the line wherever it ends.
    const std::size_t valueColumn = 2 + std::max<std::size_t>(row->label.size(), kLabelWidth) + 1;
    LabelAndColon(row->label, 2, 0);
    // A value without a slash cannot be divided and stays on one line whatever its length. With a
    // label of up to 11 bytes the value column is 14, so 18 bytes still fit.
    if (valueSlash == std::string::npos || valueColumn + row->value.size() <= kPaperColumns) {
      PrintLine(row->value, 0);
      PrintSymbol(kLineFeed);
      return;
    }
    // The blanks around the slash are removed so that date and time start in the same column.
    const auto trimmed = [](std::string_view v) {
      while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
      while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
      return v;
    };
    const std::string_view value(row->value);
    PrintLine(trimmed(value.substr(0, valueSlash)), 0);
    PrintSymbol(kLineFeed);
    PrintLine(trimmed(value.substr(valueSlash + 1)), static_cast<int>(valueColumn));
    PrintSymbol(kLineFeed);
    return;
  }
  const std::string_view label(row->label);
  const std::string_view value(row->value);
  // Skips the slash and the one character after it: in "07.03.2024 / 09:05:02" the slash is at 11
  // and the time starts at 13. The size test covers a value that ends at the slash, where substr
  // would throw.
  const std::string_view secondValue = valueSlash + 2 < value.size() ? value.substr(valueSlash + 2) : "";
  LabelAndColon(label.substr(0, labelSlash), 2, 0);
  PrintLine(value.substr(0, valueSlash), 0);
  PrintSymbol(kLineFeed);
  LabelAndColon(label.substr(labelSlash + 1), 2, 0);
  PrintLine(secondValue, 0);
  PrintSymbol(kLineFeed);
}

void Printout::PrintLevelRows(const PrintedMeasurement& m, int lastRow) {
  // With 18 rows these are rows 13, 14 and 15, which leaves 1 to 12 as data and 16 to 18 for the
  // closing part. The three functions share this division, so a change to one offset concerns them
  // all.
  LevelRow(m.Row(lastRow - 5));
  LevelRow(m.Row(lastRow - 4));
  if (m.type != kAutoTestInstanceType) LevelRow(m.Row(lastRow - 3));
  PrintSymbol(kLineFeed);
}

void Printout::PrintDataRows(const PrintedMeasurement& m, int lastRow) {
  // With six rows or fewer the loop does not run, as there is nothing before the footer.
  for (int n = 1; n <= lastRow - 6; ++n) {
    const PrintRow* row = m.Row(n);
    if (row && row->visible) DataRow(row);
  }
}

void Printout::PrintClosingRows(const PrintedMeasurement& m, int lastRow) {
  if (m.type != kAutoTestInstanceType) {
    PrintSymbol(kLineFeed);
    ClosingRow(m.Row(lastRow - 2));
  }
  ClosingRow(m.Row(lastRow - 1));
  DateTimeRow(m.Row(lastRow));
}

void Printout::PrintSteps(std::u16string_view heading, const std::vector<PrintedMeasurement>& steps) {
  PrintSymbol(kLineFeed);
  std::string text = RunTextToBytes(heading);
  // Send does not filter as PrintLine does, so the heading is cleaned here. Symbol marks in it
  // become '?' as well, not images.
  for (char& c : text) c = Printable(static_cast<unsigned char>(c));
  Send(text + ":");
  PrintSymbol(kLineFeed);
  int k = 0;
  for (const PrintedMeasurement& step : steps) {
    Send(std::to_string(++k) + ":");
    PrintSymbol(kLineFeed);
    // Each step is divided by its own row count, not by that of the instance, as steps may differ
    // in length.
    PrintDataRows(step, step.LastRow());
    ClosingRow(step.Row(step.LastRow() - 2));
  }
  PrintSymbol(kLineFeed);
  PrintSymbol(kLineFeed);
}

void Printout::Measurement(const PrintedMeasurement& m, std::u16string_view stepsHeading,
                           const std::vector<PrintedMeasurement>& steps) {
  PrintSymbol(kLineFeed);
  const int lastRow = m.LastRow();
  // A measurement without rows still gets a title line, with its number and an empty name.
  const PrintRow* first = m.Row(1);
  Title(m.number, first ? std::string_view(first->value) : std::string_view());
  PrintLevelRows(m, lastRow);
  PrintDataRows(m, lastRow);
  if (m.type == kAutoTestInstanceType) PrintSteps(stepsHeading, steps);
  PrintClosingRows(m, lastRow);
  PrintSymbol(kLineFeed);
}

void Printout::End() {
  PrintSymbol(kLineFeed);
  Send(std::string(kPaperColumns, '*'));
  PrintSymbol(kLineFeed);
  PrintSymbol(kLineFeed);
  PrintSymbol(kLineFeed);
}

}  // namespace printing

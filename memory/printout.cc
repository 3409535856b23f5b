#include "memory/printout.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/text.h"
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
  static const unsigned char kSteps[6][3] = {{0x00, 0x00, 0x78}, {0x00, 0x01, 0xF8}, {0x00, 0x0F, 0xF8},
                                             {0x00, 0x7F, 0xF8}, {0x03, 0xFF, 0xF8}, {0x1F, 0xFF, 0xF8}};
  std::string columns(4 * 3, '\0');
  for (const auto& step : kSteps) {
    for (int i = 0; i < 4; ++i) columns.append(reinterpret_cast<const char*>(step), 3);
  }
  for (int i = 0; i < 5; ++i) columns += "\xFF\xFF\xF8";
  return columns;
}

std::string BitImage(std::string_view columns) {
  const std::size_t count = columns.size() / 3;
  std::string out = "\x1B\x2A\x21";
  out += static_cast<char>(count & 0xFF);
  out += static_cast<char>(count >> 8);
  out.append(columns);
  out.append("\x1D\x2F\x00", 3);
  return out;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

char Printable(unsigned char c) { return IsControl(c) ? '?' : static_cast<char>(c); }

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

int PadTo(std::size_t length) { return length >= kLabelWidth ? 0 : kLabelWidth - static_cast<int>(length); }

}  // namespace

const PrintRow* PrintedMeasurement::Row(int n) const {
  if (n < 1 || n > LastRow()) return nullptr;
  return &rows[static_cast<std::size_t>(n - 1)];
}

std::string RunTextToBytes(std::u16string_view run) {
  std::string out;
  out.reserve(run.size());
  for (char16_t unit : run) out += static_cast<char>(unit & 0xFF);
  return out;
}

std::string RowText(const std::vector<std::u16string>& runs) {
  std::string out;
  const std::size_t n = std::min<std::size_t>(runs.size(), kRowTextRuns);
  for (std::size_t i = 0; i < n; ++i) out += RunTextToBytes(runs[i]);
  return out;
}

std::string TitleLine(int number, std::string_view functionName) {
  const char* form = number < 10 ? " 00%i - " : number < 100 ? " 0%i - " : " %i - ";
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, form, number);
  std::string text = prefix;
  text.append(functionName);
  text += " _";
  if (text.size() > kPaperColumns) text.resize(kPaperColumns);
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0xA9) {
      c = static_cast<char>(0xEA);
    } else if (b == 0xDC) {
      c = static_cast<char>(0x9A);
    } else {
      c = Printable(b);
    }
  }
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
  auto flush = [&] {
    if (!plain.empty()) Send(plain);
    plain.clear();
  };
  for (char c : text) {
    int kind = -1;
    switch (static_cast<unsigned char>(c)) {
      case 0xA9: kind = kOmegaSymbol; break;
      case 0xDC: kind = kUUmlautSymbol; break;
      case 0xD6: kind = kOUmlautSymbol; break;
      case 0xC4: kind = kAUmlautSymbol; break;
      case 0x94: kind = kDeltaSymbol; break;
      case 0xBD: kind = kHalfSymbol; break;
      default: break;
    }
    if (kind < 0) {
      plain += Printable(static_cast<unsigned char>(c));
      continue;
    }
    flush();
    PrintSymbol(kind);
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
  const int fewer = PrintWideSymbolPending ? 1 : 0;
  PrintLine(":", std::max(PadTo(row->label.size()) - fewer, 0));
  PrintWideSymbolPending = false;
  PrintLine(row->value, 0);
  if (row->value == "I\x94") {
    PrintSymbol(kRampSymbol);
  } else {
    PrintSymbol(kLineFeed);
  }
  if (PrintFeedPending) {
    PrintSymbol(kFeed32);
    PrintFeedPending = false;
  }
  PrintWideSymbolPending = false;
}

void Printout::ClosingRow(const PrintRow* row) {
  if (!row) return;
  LabelAndColon(row->label, 2, 0);
  const std::string& value = row->value;
  if (value.size() <= kClosingValueOnOneLine) {
    PrintLine(value, 0);
  } else {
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
    // Nothing to split: one line.
    LabelAndColon(row->label, 2, 0);
    PrintLine(row->value, 0);
    PrintSymbol(kLineFeed);
    return;
  }
  const std::string_view label(row->label);
  const std::string_view value(row->value);
  const std::string_view secondValue = valueSlash + 2 < value.size() ? value.substr(valueSlash + 2) : "";
  LabelAndColon(label.substr(0, labelSlash), 2, 0);
  PrintLine(value.substr(0, valueSlash), 0);
  PrintSymbol(kLineFeed);
  LabelAndColon(label.substr(labelSlash + 1), 2, 0);
  PrintLine(secondValue, 0);
  PrintSymbol(kLineFeed);
}

void Printout::PrintLevelRows(const PrintedMeasurement& m, int lastRow) {
  LevelRow(m.Row(lastRow - 5));
  LevelRow(m.Row(lastRow - 4));
  if (m.type != kAutoTestInstanceType) LevelRow(m.Row(lastRow - 3));
  PrintSymbol(kLineFeed);
}

void Printout::PrintDataRows(const PrintedMeasurement& m, int lastRow) {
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
  std::string text = platform::WideToAnsi(heading);
  for (char& c : text) c = Printable(static_cast<unsigned char>(c));
  Send(text + ":");
  PrintSymbol(kLineFeed);
  int k = 0;
  for (const PrintedMeasurement& step : steps) {
    Send(std::to_string(++k) + ":");
    PrintSymbol(kLineFeed);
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

#include "instrument/board_protocol.h"

#include <cmath>
#include <cstdarg>

#include "platform/core/text.h"

namespace instrument {
namespace {

// Letters the board may send; anything else is refused.
constexpr std::string_view kReceivedLetters = "ANDSERKF";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Value of the leading digits of `s`; 0 when it starts with no digit.
int LeadingDigits(std::string_view s) {
  int value = 0;
  for (char c : s) {
    if (!IsDigit(c)) break;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::uint8_t BoardChecksum(std::string_view text) {
  unsigned sum = 0;
  for (char c : text) sum += static_cast<unsigned char>(c);
  return static_cast<std::uint8_t>(sum % 256);
}

std::string BuildBoardFrame(std::string_view head) {
  const unsigned sum = BoardChecksum(head);
  std::string frame(head);
  frame += static_cast<char>('0' + sum / 100);
  frame += static_cast<char>('0' + sum / 10 % 10);
  frame += static_cast<char>('0' + sum % 10);
  frame += "\r\n";
  return frame;
}

std::string BoardFrame(const char* headFormat, ...) {
  va_list args;
  va_start(args, headFormat);
  std::string head = platform::FormatV(headFormat, args);
  va_end(args);
  return BuildBoardFrame(head);
}

bool BoardMessage::Parse(const char* text) {
  if (text == nullptr) {
    valid_ = false;
    aCode_ = false;
    dCode_ = false;
    return false;
  }
  return Parse(std::string_view(text));
}

bool BoardMessage::Parse(std::string_view text) {
  valid_ = false;
  aCode_ = false;
  dCode_ = false;

  // The protocol's texts are zero-terminated.
  if (auto zero = text.find('\0'); zero != std::string_view::npos) text = text.substr(0, zero);

  if (text.empty()) return false;
  if (text.front() != '>') {
    std::size_t colons = 0;
    for (char c : text) colons += (c == ':');
    if (colons < 2) return false;
  }

  std::string_view line = text.substr(0, kMaxText);
  if (auto cr = line.find('\r'); cr != std::string_view::npos) line = line.substr(0, cr);

  if (line.empty() || line.front() != '>') return false;
  // A line holds one start: a second '>' means the line was cut and the
  // next one began inside it, so what stands between the colons is no
  // parameter of either.
  if (line.find('>', 1) != std::string_view::npos) return false;
  if (line.size() >= 3 && line[1] == '1' && line[2] == '2') return false;
  if (line.size() < 4 || kReceivedLetters.find(line[3]) == std::string_view::npos) return false;

  const std::size_t last = line.rfind(':');
  if (last == std::string_view::npos || line.size() - last - 1 < 3) return false;

  letter_ = line[3];
  const std::string_view codeText = line.substr(4, 3);
  if (!codeText.empty() && codeText.front() == 'A') {
    aCode_ = true;
    code_ = LeadingDigits(codeText.substr(1));
  } else if (!codeText.empty() && codeText.front() == 'D') {
    dCode_ = true;
    code_ = LeadingDigits(codeText.substr(1));
  } else {
    code_ = LeadingDigits(codeText);
  }

  const std::size_t first = line.find(':');
  if (first == last) return false;

  parameter_.clear();
  for (std::size_t i = first + 1; i < last; ++i) {
    parameter_ += static_cast<char16_t>(static_cast<unsigned char>(line[i]));
  }
  valid_ = true;
  return true;
}

std::optional<float> BoardMessage::GetFloatValue() const {
  const std::optional<double> value = platform::LeadingNumber(std::u16string_view(parameter_));
  if (!value) return std::nullopt;
  // A number beyond the float range reads as an infinity, which no page can
  // show, judge or store: it is no reading, like a text without a number.
  const float reading = static_cast<float>(*value);
  if (!std::isfinite(reading)) return std::nullopt;
  return reading;
}

}  // namespace instrument

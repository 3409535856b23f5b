// The measurement board's line protocol: frame checksum, frame builders and
// the parsed record of one received line. Pure functions over bytes; nothing
// here touches a port.
//
// Frame layout (one line of 8-bit characters, both directions):
//
//   pos 0      '>'
//   pos 1-2    address: the program sends "01", the board answers "10"
//   pos 3      letter (A N D S M E R K P F)
//   pos 4-6    code: three digits, or "A"/"D" and two digits
//   pos 7      ':'
//   pos 8...   parameter text, possibly empty ("25.0", "230", "1:2")
//   next       ':'
//   next 3     checksum: sum of the bytes from '>' through this second ':',
//              modulo 256, as three decimal digits ("008", "252", "000")
//   end        CR LF
//
// Received checksums are not verified: the board's digits are taken as they
// come. Lines addressed "12" are refused, and so is a line with a second
// '>': a line cut by noise with the start of the next one inside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace instrument {

// Fixed frames the program sends.
inline constexpr std::string_view kBoardSelectAFrame = ">01SA00::007\r\n";  // start-up report
inline constexpr std::string_view kFirmwareMPartRequest = ">01FD00::253\r\n";
inline constexpr std::string_view kFirmwareVPartRequest = ">01FD01::254\r\n";

// Sum of the bytes of `text` modulo 256 (0 to 255).
std::uint8_t BoardChecksum(std::string_view text);

// Completes a frame: `head` is the text through the second ':' (">01S600::",
// ">01S700:500:"); appends its checksum as three digits and CR LF.
std::string BuildBoardFrame(std::string_view head);

// Formats the head with the project's locale-independent printf rules, then
// completes it as BuildBoardFrame does: BoardFrame(">01S700:%d:", 500).
std::string BoardFrame(const char* headFormat, ...);

// One parsed board line. Copied by value; a new record is empty (letter 0,
// not valid, code 0, no prefix flags, empty parameter). Not shared between
// threads while it changes.
class BoardMessage {
 public:
  static constexpr std::size_t kMaxText = 99;  // characters of a line that are parsed

  // Parses one line (a CR and what follows it are ignored; a zero byte ends
  // the text; only the first 99 characters count; a '>' after the first
  // character refuses it). Returns whether the line
  // is a valid board message. A refused line leaves the record not valid;
  // its letter, code and flags may already have changed and mean nothing.
  bool Parse(std::string_view text);
  // Null is refused.
  bool Parse(const char* text);

  char Letter() const { return letter_; }
  int GetCode() const { return code_; }
  // Sets the code only: synthetic messages handed to a page carry just a code.
  void SetCode(int code) { code_ = code; }

  bool IsValid() const { return valid_; }
  bool IsNak() const { return letter_ == 'N'; }
  bool IsAckLetter() const { return letter_ == 'A'; }
  bool IsResult() const { return letter_ == 'R'; }
  bool IsIntermediate() const { return letter_ == 'K'; }
  // The code carried the prefix "A" (start-up state) or "D" (firmware parts);
  // GetCode then holds the value of its two digits.
  bool IsACode() const { return aCode_; }
  bool IsDCode() const { return dCode_; }

  // The text between the first and the last ':', one code unit per byte.
  const std::u16string& Parameter() const { return parameter_; }
  // The parameter read as a decimal number (its leading number, "12.5 V"
  // reads 12.5). A parameter with no digit where the number starts (empty,
  // blanks, "abc", "nan") is no reading: none, never 0, so that no page can
  // show, judge or save a reading the board did not send.
  std::optional<float> GetFloatValue() const;

 private:
  char letter_ = 0;
  bool valid_ = false;
  int code_ = 0;
  bool aCode_ = false;
  bool dCode_ = false;
  std::u16string parameter_;
};

}  // namespace instrument

// Readers of the device root's logs (dev/debug.log, dev/gpio.log,
// dev/sound.log), each line of which starts with its time in ms: tests that
// look at what was logged, not when, read the lines without it.
#pragma once

#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// A log's text with the time and blank at the start of every line taken away:
// dev/debug.log then reads as the debug strings with their line ends made
// "\n" ("BeepEnabled_\r" reads "BeepEnabled_\n").
inline std::string WithoutTimes(const std::string& log) {
  std::string out;
  out.reserve(log.size());
  for (std::size_t at = 0; at < log.size();) {
    std::size_t end = log.find('\n', at);
    end = end == std::string::npos ? log.size() : end + 1;
    std::size_t text = at;
    while (text < end && std::isdigit(static_cast<unsigned char>(log[text]))) ++text;
    if (text > at && text < end && log[text] == ' ') {
      ++text;
    } else {
      text = at;  // a line without a time is kept whole
    }
    out.append(log, text, end - text);
    at = end;
  }
  return out;
}

// The lines of a log without their times ("play 0x00020001 \FlashDisk\...").
inline std::vector<std::string> LinesWithoutTimes(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(WithoutTimes(log));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One line of dev/gpio.log: "<ms> <pin> [<name> ]<what>".
struct GpioLogLine {
  std::uint64_t ms = 0;
  unsigned pin = 0;
  std::string name;  // empty for a pin without a name
  std::string what;  // "0", "1", "dir out", "dir in"
};

inline std::vector<GpioLogLine> ParseGpioLog(const std::string& log) {
  std::vector<GpioLogLine> lines;
  std::istringstream in(log);
  for (std::string text; std::getline(in, text);) {
    std::istringstream words(text);
    GpioLogLine l;
    words >> l.ms >> l.pin >> std::ws;
    std::string rest;
    std::getline(words, rest);
    // A level is a digit and a direction starts with "dir "; anything else
    // before them is the pin's name.
    if (!rest.empty() && rest != "0" && rest != "1" && rest.rfind("dir ", 0) != 0) {
      const std::size_t blank = rest.find(' ');
      l.name = rest.substr(0, blank);
      rest = blank == std::string::npos ? "" : rest.substr(blank + 1);
    }
    l.what = rest;
    lines.push_back(l);
  }
  return lines;
}

}  // namespace testing_support

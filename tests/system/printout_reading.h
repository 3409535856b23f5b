// Reading what a printer simulator took: the end that closes every
// printout, where the printouts end, and a row's value as printed.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "sim/printer/printer_sim.h"

namespace system_test {

// What the printer gets at the end of every printout: a line feed, 32 '*'
// and three line feeds.
inline const std::string kEndOfPrintout = "\n" + std::string(32, '*') + "\n\n\n";

inline std::string Str(const sim::printer::Bytes& b) { return std::string(b.begin(), b.end()); }

// Where each end of printout stops in the bytes, in order.
inline std::vector<std::size_t> EndsOfPrintout(const std::string& bytes) {
  std::vector<std::size_t> ends;
  for (std::size_t at = bytes.find(kEndOfPrintout); at != std::string::npos;
       at = bytes.find(kEndOfPrintout, at + 1)) {
    ends.push_back(at + kEndOfPrintout.size());
  }
  return ends;
}

// The value printed beside the first row labelled `label` (the text after
// its colon up to the end of the line, blanks at either end dropped);
// "<no row>" when no line starts with the label.
inline std::string PrintedValue(const std::string& bytes, const std::string& label) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    const std::string line = bytes.substr(at, end - at);
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && line.compare(first, label.size(), label) == 0) {
      const std::size_t colon = line.find(':', first + label.size());
      if (colon != std::string::npos) {
        const std::size_t from = line.find_first_not_of(' ', colon + 1);
        const std::size_t to = line.find_last_not_of(' ');
        return from == std::string::npos ? std::string() : line.substr(from, to - from + 1);
      }
    }
    at = end + 1;
  }
  return "<no row>";
}

}  // namespace system_test

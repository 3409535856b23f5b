// Command line: [options and image words] port baud crystal.
#include <cctype>
#include <cstdio>
#include <string>

#include "flasher/flasher.h"

namespace flasher {
namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter because tolower is undefined for negative char values other than EOF.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool StartsNoCase(std::string_view word, std::string_view prefix) {
  return word.size() >= prefix.size() && SameNoCase(word.substr(0, prefix.size()), prefix);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// atol-like: optional sign and digits at the start; 0 when there are none.
long LeadingNumber(std::string_view s) {
  // The loop's bound of 100000000 keeps the result at 999999999 or less, which fits a 32-bit long;
  // digits after the ninth significant one are ignored.
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  long value = 0;
  while (i < s.size() && IsDigit(s[i]) && value < 100000000) value = value * 10 + (s[i++] - '0');
  return negative ? -value : value;
}

// Words are handled from left to right and act at once, so an image word counts only if hexFormat
// is already 1 when it is reached. Exact comparison keeps "-control" from also catching
// "-controlswap"; only -debug and -try match by prefix, because a number may be attached.
void HandleOption(FlasherJob& job, std::string_view word) {
  if (SameNoCase(word, "-wipe")) {
    job.wipe = 1;
  } else if (SameNoCase(word, "-bin")) {
    job.hexFormat = 0;
  } else if (SameNoCase(word, "-hex")) {
    job.hexFormat = 1;
  } else if (SameNoCase(word, "-logfile")) {
    job.logFile = 1;
  } else if (SameNoCase(word, "-detectonly")) {
    job.detectOnly = 1;
    job.program = 0;
  } else if (StartsNoCase(word, "-debug")) {
    // Skips anything before the first digit, so "-debug3" and "-debug=3" both give 3; without a
    // digit the level is 4.
    std::string_view rest = word.substr(6);
    std::size_t digit = 0;
    while (digit < rest.size() && !IsDigit(rest[digit])) ++digit;
    job.debugLevel = digit < rest.size() ? static_cast<int>(LeadingNumber(rest.substr(digit))) : 4;
  } else if (SameNoCase(word, "-boothold")) {
    job.bootHold = 1;
  } else if (SameNoCase(word, "-donotstart")) {
    job.doNotStart = 1;
  } else if (StartsNoCase(word, "-try")) {
    long tries = LeadingNumber(word.substr(4));
    // A missing or non-positive number is reported and leaves syncTries as it was; parsing goes
    // on.
    if (tries < 1) {
      std::string message = "invalid argument for -try: \"" + std::string(word) + "\"\n";
      std::fputs(message.c_str(), stderr);
      std::fflush(stderr);
    } else {
      job.syncTries = static_cast<std::int32_t>(tries);
    }
  } else if (SameNoCase(word, "-control")) {
    job.controlLines = 1;
  } else if (SameNoCase(word, "-controlswap")) {
    job.controlSwap = 1;
  } else if (SameNoCase(word, "-controlinv")) {
    job.controlInvert = 1;
  } else if (SameNoCase(word, "-halfduplex")) {
    job.halfDuplex = 1;
  } else if (SameNoCase(word, "-ADARM")) {
    job.targetKind = 1;
  } else if (SameNoCase(word, "-NXPARM") || SameNoCase(word, "-PHILIPSARM")) {
    job.targetKind = 0;
  } else if (SameNoCase(word, "-Verify")) {
    job.verify = 1;
  } else if (!word.empty() && word[0] == '-') {
    // Unknown options are ignored.
  } else if (job.hexFormat == 1) {
    AddHexImageFile(job, word);
  }
}

}  // namespace

// Needs job.build to be set before the options are parsed. Each call appends one more entry.
int AddHexImageFile(FlasherJob& job, std::string_view /*word*/) {
  // Only the build's own image may be programmed, whatever the caller names.
  job.images.emplace_back(job.build->imagePath);
  return 0;
}

// The last three arguments are fixed by position, and at least one word must come before them.
// With argc 5, firstFixed is 2: argv[1] goes to HandleOption, argv[2] is the port, argv[3] the
// baud rate and argv[4] the crystal.
int ParseFlasherOptions(FlasherJob& job, int argc, const char* const* argv) {
  if (argc - 1 < 4) return kExitBadInput;
  const int firstFixed = argc - 3;
  for (int i = 1; i < firstFixed; ++i) HandleOption(job, argv[i] ? argv[i] : "");

  std::string_view crystal = argv[argc - 1] ? argv[argc - 1] : "";
  std::size_t n = 0;
  // Takes at most five leading digits, so job.crystal needs six characters with the closing zero.
  // "120000" is cut to "12000", and a word without leading digits gives an empty text.
  while (n < crystal.size() && n < 5 && IsDigit(crystal[n])) {
    job.crystal[n] = crystal[n];
    ++n;
  }
  job.crystal[n] = '\0';

  job.portWord = argv[argc - 3] ? argv[argc - 3] : "";
  job.baudWord = argv[argc - 2] ? argv[argc - 2] : "";
  return 0;
}

}  // namespace flasher

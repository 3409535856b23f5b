#include "sim/board/scenario.h"

#include <charconv>


namespace sim::board {
namespace {

constexpr std::string_view kDefaultScenario = R"(# Default measurement board.
#
# Start-up greeting: the board reports its state as A-codes. A00 and A01
# are the two measured start-up values, A02 a count, A03 the board status
# (1 good), A04 the fuse F1 (1 good), A05 the variant (0 the full one).
on >01SA00::007
  delay 20
  reply >10RA00:230.0:
  reply >10RA01:50.0:
  reply >10RA02:0:
  reply >10RA03:1:
  reply >10RA04:1:
  reply >10RA05:0:

# Firmware version, asked for after A05: the M and V parts.
on >01FD00::253
  reply >10RD00:2:
on >01FD01::254
  reply >10RD01:7:

# RPE 2-wire (function 1): every start is confirmed with K007, then the first
# readings follow on their own (polling starts with the first result): the
# resistance (R000) and the test current in A (R001; 0.15 A at 200 mA, 24.6 A
# at 25 A). Timed starts (S004, S014) also serve the lead compensation.
# The read requests get the resistance; the end frame is confirmed with K080.
on >01S000::246
  delay 50
  reply >10K007::
  delay 300
  reply >10R000:0.085:
  delay 20
  reply >10R001:0.150:
on >01S004::250
  delay 50
  reply >10K007::
  delay 300
  reply >10R000:0.085:
  delay 20
  reply >10R001:0.150:
on >01S010::247
  delay 50
  reply >10K007::
  delay 300
  reply >10R000:0.085:
  delay 20
  reply >10R001:24.6:
on >01S014::251
  delay 50
  reply >10K007::
  delay 300
  reply >10R000:0.085:
  delay 20
  reply >10R001:24.6:
on >01R000::245
  reply >10R000:0.085:
on >01E000::232
  delay 10
  reply >10K080::

# RPE 4-wire (function 2): the same with K107, R100 (resistance), R101
# (test current in A) and the end confirmed with K180.
on >01S110::248
  delay 50
  reply >10K107::
  delay 300
  reply >10R100:0.123:
  delay 20
  reply >10R101:24.8:
on >01S114::252
  delay 50
  reply >10K107::
  delay 300
  reply >10R100:0.123:
  delay 20
  reply >10R101:24.8:
on >01R100::246
  reply >10R100:0.123:
on >01E100::233
  delay 10
  reply >10K180::

# Earth resistance (function 10). The idle mode >01S592::006 reports the
# board ready (K500) after a short delay; each read request >01R500::250
# gets the mains voltage (R500). The contact-voltage frames (>01P501) need
# no answer. A start (>01S502) counts down (K509, in a block of its own,
# since a K line ends the handling of its block), then sends the voltage,
# RA (R502) and the frequency (R506), and when the countdown has run, the
# contact voltage Uc (R503), which ends the run.
on >01S592::006
  delay 150
  reply >10K500::
on >01R500::250
  reply >10R500:230.0:
on >01S502:*
  delay 50
  reply >10K509:6.0:
  delay 100
  reply >10R500:230.0:
  delay 20
  reply >10R502:12.3:
  delay 20
  reply >10R506:50.0:
  delay 3000
  reply >10R503:0.4:

# Power (function 5): either start (polarity 0 >01S802, polarity 1 >01S800)
# reports the run started with K803 (a code outside the events), then the
# first set R800 to R805 (VA, W, PF, V, A, IPE in A); the set is shown when
# R805 arrives, which also starts the read requests >01R800::253, each
# answered with the next, slightly different set.
on >01S802::000
  delay 50
  reply >10K803::
  delay 100
  reply >10R800:1500.0:
  reply >10R801:1400.0:
  reply >10R802:0.93:
  reply >10R803:230.0:
  reply >10R804:6.5:
  reply >10R805:0.0008:
on >01S800::254
  delay 50
  reply >10K803::
  delay 100
  reply >10R800:1500.0:
  reply >10R801:1400.0:
  reply >10R802:0.93:
  reply >10R803:230.0:
  reply >10R804:6.5:
  reply >10R805:0.0008:
once >01R800::253
  reply >10R800:1512.0:
  reply >10R801:1409.0:
  reply >10R802:0.93:
  reply >10R803:231.0:
  reply >10R804:6.6:
  reply >10R805:0.0009:
once >01R800::253
  reply >10R800:1495.0:
  reply >10R801:1392.0:
  reply >10R802:0.92:
  reply >10R803:229.0:
  reply >10R804:6.5:
  reply >10R805:0.0008:
on >01R800::253
  reply >10R800:1505.0:
  reply >10R801:1401.0:
  reply >10R802:0.93:
  reply >10R803:230.0:
  reply >10R804:6.5:
  reply >10R805:0.0008:
)";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// \r \n \t \0 \\ and \xHH; anything else after a backslash is an error.
// A reply line as the board sends it: the text through the second ':', then
// the sum of those bytes modulo 256 as three decimal digits, then CR LF. The
// simulator completes its own frames, so a fault in the program's frame
// builder shows up against it instead of being shared.
std::string CompleteReply(std::string_view head) {
  unsigned sum = 0;
  for (char c : head) sum += static_cast<unsigned char>(c);
  sum %= 256;
  std::string frame(head);
  frame += static_cast<char>('0' + sum / 100);
  frame += static_cast<char>('0' + sum / 10 % 10);
  frame += static_cast<char>('0' + sum % 10);
  frame += "\r\n";
  return frame;
}

bool Unescape(std::string_view text, std::string* out, std::string* why) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *out += text[i];
      continue;
    }
    if (++i >= text.size()) {
      *why = "a backslash ends the text";
      return false;
    }
    switch (text[i]) {
      case 'r': *out += '\r'; break;
      case 'n': *out += '\n'; break;
      case 't': *out += '\t'; break;
      case '0': *out += '\0'; break;
      case '\\': *out += '\\'; break;
      case 'x': {
        const int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          *why = "\\x needs two hex digits";
          return false;
        }
        *out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        *why = std::string("unknown escape \\") + text[i];
        return false;
    }
  }
  return true;
}

}  // namespace

bool ParseScenario(std::string_view text, Scenario* scenario, std::string* error) {
  Scenario result;
  std::vector<Action>* block = nullptr;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };

  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNo;

    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t space = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, space);
    const std::string_view arg = space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));

    if (word == "start") {
      if (!arg.empty()) return fail("start takes nothing");
      block = &result.start;
    } else if (word == "on" || word == "once") {
      if (arg.empty()) return fail(std::string(word) + " needs a pattern");
      result.rules.push_back(Rule{std::string(arg), word == "once", {}});
      block = &result.rules.back().actions;
    } else if (word == "delay" || word == "reply" || word == "send") {
      if (!block) return fail(std::string(word) + " outside a start, on or once block");
      Action action;
      if (word == "delay") {
        action.kind = Action::Kind::Delay;
        const auto [ptr, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), action.ms);
        if (arg.empty() || ec != std::errc() || ptr != arg.data() + arg.size()) {
          return fail("delay needs a number of milliseconds");
        }
      } else {
        std::string bytes, why;
        if (arg.empty()) return fail(std::string(word) + " needs a text");
        if (!Unescape(arg, &bytes, &why)) return fail(why);
        action.bytes = word == "reply" ? CompleteReply(bytes) : bytes;
      }
      block->push_back(std::move(action));
    } else {
      return fail("unknown word \"" + std::string(word) + "\"");
    }
  }
  *scenario = std::move(result);
  return true;
}

std::string_view DefaultScenarioText() { return kDefaultScenario; }

Scenario DefaultScenario() {
  Scenario scenario;
  std::string error;
  ParseScenario(kDefaultScenario, &scenario, &error);
  return scenario;
}

bool MatchPattern(std::string_view pattern, std::string_view line) {
  // Greedy glob with backtracking to the last '*'.
  std::size_t p = 0, l = 0, star = std::string_view::npos, resume = 0;
  while (l < line.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = l;
    } else if (p < pattern.size() && pattern[p] == line[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      l = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

ScenarioEngine::ScenarioEngine(Scenario scenario)
    : scenario_(std::move(scenario)), used_(scenario_.rules.size(), false) {}

std::vector<Action> ScenarioEngine::Receive(std::string_view bytes, std::vector<std::string>* lines) {
  std::vector<Action> actions;
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      if (partial_.empty()) continue;
      std::string line = std::move(partial_);
      partial_.clear();
      std::vector<Action> answer = Answer(line);
      actions.insert(actions.end(), answer.begin(), answer.end());
      if (lines) lines->push_back(std::move(line));
      continue;
    }
    // A runaway line without an end is dropped, and reading goes on.
    if (partial_.size() >= kMaxLine) partial_.clear();
    partial_ += c;
  }
  return actions;
}

std::vector<Action> ScenarioEngine::Answer(const std::string& line) {
  for (std::size_t i = 0; i < scenario_.rules.size(); ++i) {
    const Rule& rule = scenario_.rules[i];
    if (used_[i] || !MatchPattern(rule.pattern, line)) continue;
    if (rule.once) used_[i] = true;
    return rule.actions;
  }
  return {};
}

}  // namespace sim::board

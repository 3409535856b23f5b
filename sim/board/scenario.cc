/*
 * Turns scenario text into ordered rules and matches received bytes against them. Parsing goes
 * line by line: a block word picks the action list that the following delay, reply and send lines
 * fill, and reply texts get a computed checksum. At run time bytes gather in a partial line until
 * a CR or LF; then the rules are tried from the top and the first live match hands over its
 * actions. The engine carries out no delay or output itself but returns them as a list. Between
 * calls it keeps the unfinished line, the current state name and the marks of used-up once rules.
 */
#include "sim/board/scenario.h"

#include <charconv>


namespace sim::board {
namespace {

// Order matters here, because the first live match answers: >01S707:* must stand above >01S70*,
// and >01R500::250 when LL above the same pattern without a state. Repeated patterns make
// sequences: the two once blocks for >01R800::253 are used up one after the other, then the on
// block below them answers. In state LEAK the earlier block takes that request instead and uses up
// neither of them. There is no start block, so this text sends nothing before a line has come in.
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

# Insulation resistance (function 3). The entry frame >01S499::012, the end
# frame >01E400::236 and the leave frame >01E499::254 are taken silently.
# Every start (>01S4 + voltage digit + mode digit) is followed, unasked, by
# a first voltage reading (R400), which starts the polling; timed starts
# (mode digit 3) also get K406, the start of the timed phase. Each read
# request gets the voltage, the resistance in megohm (R402) and Vpn (R403):
# a voltage above every test voltage and a resistance well above the
# default limits, so every run passes.
on >01S403::*
  delay 50
  reply >10R400:1025:
  delay 20
  reply >10K406::
on >01S413::*
  delay 50
  reply >10R400:1025:
  delay 20
  reply >10K406::
on >01S423::*
  delay 50
  reply >10R400:1025:
  delay 20
  reply >10K406::
on >01S433::*
  delay 50
  reply >10R400:1025:
  delay 20
  reply >10K406::
on >01S40*
  delay 50
  reply >10R400:1025:
on >01S41*
  delay 50
  reply >10R400:1025:
on >01S42*
  delay 50
  reply >10R400:1025:
on >01S43*
  delay 50
  reply >10R400:1025:
on >01R400::249
  reply >10R400:1025:
  reply >10R402:85.3:
  reply >10R403:1020:

# HV flash (function 4). The limit and preparation frames (>01P70x) are
# taken silently. Every start (>01S70x:volts:) is followed by a first
# voltage reading (R702); each read request gets the apparent current
# (R700, mA), the real current (R701) and the voltage (R702), well below the
# default trip limit. The stop >01E799::001 is confirmed with K780. A PULSE
# start (S707, S708) ends by itself with K780 about a second later.
on >01S707:*
  delay 50
  reply >10R702:510:
  delay 1000
  reply >10K780::
on >01S708:*
  delay 50
  reply >10R702:510:
  delay 1000
  reply >10K780::
on >01S70*
  delay 50
  reply >10R702:510:
on >01R700::252
  reply >10R700:0.8:
  reply >10R701:0.5:
  reply >10R702:510:
on >01E799::001
  delay 10
  reply >10K780::
# RCD (function 8), a well-behaved board with a general device. The readout
# frame is answered with the ready status (K200); every read request gets the
# frequency (R209), U L-PE (R200) and U L-N (R201). The parameter frames
# (>01P25x) and the exit frames (>01E299, >01E200) are taken silently.
on >01S299::010
  delay 20
  reply >10K200::
on >01R200::247
  reply >10R209:50.0:
  reply >10R200:229:
  reply >10R201:230:
# The half-IDn tests (single and AUTO steps 0, 1): the device does not trip.
on >01S20*
  delay 200
  reply >10R205:1000:
# 2 x, 1 x and 5 x IDn (single tests and AUTO steps 2 to 5): a trip time, then
# the device reads off (K201) until it is switched on again (K200). The K
# lines come after a delay: a K line ends the handling of its block.
on >01S22*
  delay 200
  reply >10R203:21.0:
  delay 300
  reply >10K201::
  delay 300
  reply >10K200::
on >01S21*
  delay 200
  reply >10R203:24.5:
  delay 300
  reply >10K201::
  delay 300
  reply >10K200::
on >01S23*
  delay 200
  reply >10R203:18.0:
  delay 300
  reply >10K201::
  delay 300
  reply >10K200::
# Ramp: the trip time, then the trip current in mA.
on >01S24*
  delay 200
  reply >10R203:19.0:
  delay 50
  reply >10R204:22.5:
  delay 300
  reply >10K201::
  delay 300
  reply >10K200::
on >01M2*
  delay 200
  reply >10R203:24.5:
# Phase rotation (function 12): the arm is confirmed with K300 (the three
# phases are present); every read request gets the three line voltages
# (R300 L1-L2, R301 L2-L3, R302 L3-L1); the sequence test answers 300 ms
# after its start with R305, the passing sequence "1.2.3".
on >01S399::011
  delay 20
  reply >10K300::
on >01R300::248
  reply >10R300:398:
  reply >10R301:401:
  reply >10R302:399:
on >01S300::249
  delay 300
  reply >10R305::
on >01E399::253
  delay 10
  reply >10K399::

# Clamp current (function 6) and the leakage page's clamp mode: each range's
# start is followed by the current in A, sent unasked and then on every
# read request; the stop is confirmed with K999.
on >01S900::255
  delay 100
  reply >10R900:0.0025:
on >01S901::000
  delay 100
  reply >10R900:5.5:
on >01S902::001
  delay 100
  reply >10R900:120.5:
on >01R900::254
  reply >10R900:0.0025:
on >01E999::003
  delay 10
  reply >10K999::

# Leakage current in socket mode (function 11): either polarity's start is
# followed by the mains voltage (R803) and the leakage current in A (R805),
# unasked and then on every read request.
on >01S803::001
  state LEAK
  delay 100
  reply >10R803:229:
  reply >10R805:0.0021:
on >01S801::255
  state LEAK
  delay 100
  reply >10R803:229:
  reply >10R805:0.0021:
on >01R800::253 when LEAK
  reply >10R803:229:
  reply >10R805:0.0021:

# Residual voltage (function 7): the first arming (stop, nominal voltage,
# start) runs one measurement: K600 ready, K603 measuring, the input and
# trigger voltages, the residual voltage, the unit and the board's verdict
# R602 (pass). Later armings only report ready.
once >01S60*
  delay 50
  reply >10K600::
  delay 300
  reply >10K603::
  delay 50
  reply >10R600:231:
  reply >10R601:215:
  reply >10R604:31:
  reply >10R605::
  delay 20
  reply >10R602::
on >01S60*
  delay 50
  reply >10K600::
on >01R600::251
  reply >10R600:231:
# Loop impedance (function 9). Each sub-mode frame reports the board ready
# (K500) a moment later and sets the voltage the read requests report:
# line to line after the L-L sub-mode (400.0 V), line to neutral or earth
# otherwise (230.0 V). These two frames (the read request ">01R500::250" and
# the end of a sub-mode ">01E599::255") are the function digit 5's own and
# serve every page that uses it. A start frame gets the loop impedance
# (R501), the short-circuit current in A (R503), R and X of the loop (R504,
# R505) and the mains frequency (R506), consistent with the sub-mode's
# voltage (442 A at 230 V, 769 A at 400 V on L-L). The end frames ">01E500::237" and
# ">01E599::255" get nothing.
on >01S593::007
  state LL
  delay 100
  reply >10K500::
on >01S590::004
  state LN
  delay 100
  reply >10K500::
on >01S591::005
  state LPE
  delay 100
  reply >10K500::
on >01R500::250 when LL
  reply >10R500:400.0:
on >01R500::250
  reply >10R500:230.0:
on >01S500::251
  delay 300
  reply >10R501:0.52:
  reply >10R503:442:
  reply >10R504:0.50:
  reply >10R505:0.14:
  reply >10R506:50.0:
on >01S501::252
  delay 300
  reply >10R501:0.52:
  reply >10R503:442:
  reply >10R504:0.50:
  reply >10R505:0.14:
  reply >10R506:50.0:
on >01S503::254
  delay 300
  reply >10R501:0.52:
  reply >10R503:769:
  reply >10R504:0.50:
  reply >10R505:0.14:
  reply >10R506:50.0:
# Earth resistance (function 10). The idle mode >01S592::006 reports the
# board ready (K500) after a short delay; each read request >01R500::250
# gets the mains voltage (R500), by the loop's rule above. The contact-voltage frames (>01P501) need
# no answer. A start (>01S502) counts down (K509, in a block of its own,
# since a K line ends the handling of its block), then sends the voltage,
# RA (R502) and the frequency (R506), and when the countdown has run, the
# contact voltage Uc (R503), which ends the run.
on >01S592::006
  delay 150
  reply >10K500::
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
  state POWER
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
  state POWER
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

// CR is stripped at the back only, which lets files with CR LF line ends parse like those with LF.
// The result is a view into the caller's text and lives no longer than that text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Returns -1 for a character that is no hex digit, which Unescape uses to refuse a malformed \x.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// \r \n \t \0 \\ and \xHH; anything else after a backslash is an error.
bool Unescape(std::string_view text, std::string* out, std::string* why) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *out += text[i];
      continue;
    }
    // Steps onto the character after the backslash; without the bounds check a text ending in a
    // backslash would be read past its end.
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
        // A digit beyond the end counts as -1, so "\x4" fails just like "\x4g". For "\x41" hi is 4
        // and lo is 1, giving 4 * 16 + 1 = 65, the byte 'A'.
        const int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          *why = "\\x needs two hex digits";
          return false;
        }
        *out += static_cast<char>(hi * 16 + lo);
        // Leaves i on the second digit; the loop's own increment then moves past it.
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

// The simulator completes its own frames, so a fault in the program's frame
// builder shows up against it instead of being shared.
std::string CompleteReply(std::string_view head) {
  // The whole head is summed, including its '>' and colons. For ">10RA03:1:" the bytes add up to
  // 570, and 570 modulo 256 is 58, so the frame becomes ">10RA03:1:058" and CR LF.
  unsigned sum = 0;
  for (char c : head) sum += static_cast<unsigned char>(c);
  sum %= 256;
  std::string frame(head);
  // After the modulo the sum is at most 255, so three digits are enough, and small sums keep their
  // leading zeros: 58 gives 0, 5 and 8.
  frame += static_cast<char>('0' + sum / 100);
  frame += static_cast<char>('0' + sum / 10 % 10);
  frame += static_cast<char>('0' + sum % 10);
  frame += "\r\n";
  return frame;
}

// Builds the scenario in a local and moves it out after the last line has parsed, so a failure
// leaves *scenario as it was. Parsing stops at the first bad line. A null error is allowed;
// scenario must not be null.
bool ParseScenario(std::string_view text, Scenario* scenario, std::string* error) {
  Scenario result;
  // The action list that delay, reply and send lines append to; null until the first block word.
  // It points into result.rules, whose elements may move when a rule is added, so it has to be set
  // again after each push_back.
  std::vector<Action>* block = nullptr;
  int lineNo = 0;
  // Captures lineNo by reference, so the message names the line being parsed at the time of the
  // call. It returns false so that callers can write "return fail(...)".
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };

  while (!text.empty()) {
    // The last line needs no '\n': find then gives npos, substr takes all that is left, and text
    // becomes empty, which ends the loop.
    const std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNo;

    // A '#' starts a comment only as the first non-blank character; further along a line it
    // belongs to the pattern or text.
    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t space = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, space);
    const std::string_view arg = space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));

    if (word == "start") {
      if (!arg.empty()) return fail("start takes nothing");
      // A second start block appends to the same list instead of replacing the first.
      block = &result.start;
    } else if (word == "on" || word == "once") {
      if (arg.empty()) return fail(std::string(word) + " needs a pattern");
      // The pattern is the whole argument for now, inner blanks included; a when clause found
      // below cuts it down.
      Rule rule{std::string(arg), word == "once", {}, {}, {}};
      // "on PATTERN when STATE": the block answers only in that state.
      std::size_t when = arg.find(" when");
      // Passes over a " when" that merely begins a longer word. In "X whenever when LL" the hit at
      // 1 is followed by 'e', so the search goes on to the hit at 10, giving the pattern "X
      // whenever" and the state "LL". A " when" at the very end stops the loop too and is refused
      // below for its empty state.
      while (when != std::string_view::npos && when + 5 < arg.size() && arg[when + 5] != ' ' &&
             arg[when + 5] != '\t') {
        when = arg.find(" when", when + 1);
      }
      if (when != std::string_view::npos) {
        rule.pattern = std::string(Trim(arg.substr(0, when)));
        rule.when = std::string(Trim(arg.substr(when + 5)));
        if (rule.pattern.empty() || rule.when.empty() || rule.when.find_first_of(" \t") != std::string::npos) {
          return fail("when needs a pattern before it and one state name after it");
        }
      }
      result.rules.push_back(std::move(rule));
      // Must follow the push_back, which may have moved all the rules to new storage.
      block = &result.rules.back().actions;
    } else if (word == "state") {
      // The empty test comes first because back() on an empty vector is undefined. Comparing the
      // pointers also refuses a state line in a start block that follows some rules.
      if (result.rules.empty() || block != &result.rules.back().actions) {
        return fail("state outside an on or once block");
      }
      if (arg.empty() || arg.find_first_of(" \t") != std::string_view::npos) return fail("state needs one name");
      // Belongs to the rule, not to its action list: the state changes when the rule matches,
      // wherever the line stands among the delays and replies. A second state line in the block
      // replaces the first.
      result.rules.back().setState = std::string(arg);
    } else if (word == "delay" || word == "reply" || word == "send") {
      if (!block) return fail(std::string(word) + " outside a start, on or once block");
      Action action;
      if (word == "delay") {
        action.kind = Action::Kind::Delay;
        const auto [ptr, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), action.ms);
        // from_chars stops at the first character that is no digit, so the ptr test is what
        // refuses "20ms". A minus sign, or a value too large for the 32-bit ms, already shows in
        // ec.
        if (arg.empty() || ec != std::errc() || ptr != arg.data() + arg.size()) {
          return fail("delay needs a number of milliseconds");
        }
      } else {
        std::string bytes, why;
        if (arg.empty()) return fail(std::string(word) + " needs a text");
        // Escapes are resolved before the checksum is made, so it covers the bytes that go on the
        // line. Since the argument was trimmed earlier, a blank at the end of a text has to be
        // written as \x20.
        if (!Unescape(arg, &bytes, &why)) return fail(why);
        // A send text goes out exactly as written, with neither checksum nor CR LF added.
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

// The view refers to a constant with static storage, so it stays valid for the whole run.
std::string_view DefaultScenarioText() { return kDefaultScenario; }

// The parse result is not looked at: an edit to the built-in text that does not parse yields an
// empty scenario, without any rules, and no message.
Scenario DefaultScenario() {
  Scenario scenario;
  std::string error;
  ParseScenario(kDefaultScenario, &scenario, &error);
  return scenario;
}

// The pattern has to cover the whole line, and there is no way to ask for a literal '*'. Trace of
// "a*bc" on "abbc": the star first takes nothing, 'b' matches, then 'c' fails on the second 'b';
// the star takes one character more, and "bc" matches the rest.
bool MatchPattern(std::string_view pattern, std::string_view line) {
  // Greedy glob with backtracking to the last '*'.
  std::size_t p = 0, l = 0, star = std::string_view::npos, resume = 0;
  while (l < line.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // Lets the star match nothing at first and notes where to come back to. Forgetting an
      // earlier star is sound, as its shortest match leaves the most of the line for what follows.
      star = p++;
      resume = l;
    } else if (p < pattern.size() && pattern[p] == line[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      // Gives the last star one more character and retries the pattern just behind it.
      p = star + 1;
      l = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The line is used up, so whatever remains of the pattern after trailing stars means no match.
  return p == pattern.size();
}

// Sizing used_ from the member works because scenario_ is declared before it and so is initialised
// first; the parameter has been moved from by then.
ScenarioEngine::ScenarioEngine(Scenario scenario)
    : scenario_(std::move(scenario)), used_(scenario_.rules.size(), false) {}

// A line may arrive in pieces: ">01R80" and then "0::253" with a CR give one line, answered in the
// second call. Matching runs ahead of the actions: all complete lines in bytes are answered before
// the caller sees the first delay.
std::vector<Action> ScenarioEngine::Receive(std::string_view bytes, std::vector<std::string>* lines) {
  std::vector<Action> actions;
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      // In a CR LF pair the CR ends the line and the LF finds nothing gathered, so the pair yields
      // one line, not two.
      if (partial_.empty()) continue;
      std::string line = std::move(partial_);
      partial_.clear();
      // Answering in order of arrival lets a state set by one line apply to the next, even within
      // the same call.
      std::vector<Action> answer = Answer(line);
      actions.insert(actions.end(), answer.begin(), answer.end());
      // Lines that no rule answers are logged too. The move has to come after Answer, which still
      // reads the line.
      if (lines) lines->push_back(std::move(line));
      continue;
    }
    // A runaway line without an end is dropped, and reading goes on.
    if (partial_.size() >= kMaxLine) partial_.clear();
    // The character that hits the limit starts the new partial line, so the tail of an overlong
    // line counts as a line of its own: 4100 characters and a CR leave the last 4.
    partial_ += c;
  }
  return actions;
}

std::vector<Action> ScenarioEngine::Answer(const std::string& line) {
  for (std::size_t i = 0; i < scenario_.rules.size(); ++i) {
    const Rule& rule = scenario_.rules[i];
    if (used_[i] || !MatchPattern(rule.pattern, line)) continue;
    // Comes before the once mark, so a once rule passed over for its state stays live for later.
    // Until a rule has set a state, state_ is empty and no rule with a when can answer.
    if (!rule.when.empty() && rule.when != state_) continue;
    if (rule.once) used_[i] = true;
    // The state lasts until another matching rule names one. After >01S593::007 it is LL and
    // >01R500::250 reports 400.0; after >01S590::004 it is LN and the block without a state
    // reports 230.0.
    if (!rule.setState.empty()) state_ = rule.setState;
    return rule.actions;
  }
  // An unmatched line gets no actions, so the board stays silent.
  return {};
}

}  // namespace sim::board

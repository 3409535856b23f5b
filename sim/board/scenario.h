// Scenarios of the measurement-board simulator: which lines the board
// expects and what it answers, with delays. The text format is described in
// sim/board/README.md. Parsing and matching are pure; BoardSim runs them on a
// pseudo-terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim::board {

struct Action {
  enum class Kind { Delay, Send };
  Kind kind = Kind::Send;
  std::uint32_t ms = 0;  // Delay
  std::string bytes;     // Send: exactly what goes on the line
};

struct Rule {
  std::string pattern;  // a received line without its CR/LF; '*' matches any run
  bool once = false;    // answers the first matching line only
  std::vector<Action> actions;
  std::string when;      // answers only while the simulator is in this state; empty: in any
  std::string setState;  // the state the simulator takes when the block answers; empty: unchanged
};

struct Scenario {
  std::vector<Action> start;  // run once when the simulator starts
  std::vector<Rule> rules;    // tried in order; the first live match answers
};

// A reply line as the board sends it, as `reply HEAD` makes it: the text
// through the second ':', then the sum of those bytes modulo 256 as three
// decimal digits, then CR LF (">10K504::" gives ">10K504::247\r\n").
std::string CompleteReply(std::string_view head);

// Parses the text format. On failure returns false and sets *error to
// "line N: why".
bool ParseScenario(std::string_view text, Scenario* scenario, std::string* error);

// The board's default behaviour: the start-up greeting answered with the
// A00 to A05 state lines and the firmware version requests with D00, D01.
std::string_view DefaultScenarioText();
Scenario DefaultScenario();

// Whether `line` matches `pattern`; '*' stands for any run of characters.
bool MatchPattern(std::string_view pattern, std::string_view line);

// Turns received bytes into lines and lines into the actions that answer
// them. Lines end at CR or LF; empty ones are skipped. A line that grows past
// kMaxLine without an end is dropped. Not thread-safe: one reader feeds it.
class ScenarioEngine {
 public:
  static constexpr std::size_t kMaxLine = 4096;

  explicit ScenarioEngine(Scenario scenario);

  const std::vector<Action>& StartActions() const { return scenario_.start; }
  // Every complete line of `bytes` (with what earlier calls left) is logged
  // and answered by the first matching rule that is not used up; the actions
  // of all of them come back in order.
  std::vector<Action> Receive(std::string_view bytes, std::vector<std::string>* lines = nullptr);

 private:
  std::vector<Action> Answer(const std::string& line);

  Scenario scenario_;
  std::vector<bool> used_;
  std::string state_;  // set by the `state` of the last block that answered
  std::string partial_;
};

}  // namespace sim::board

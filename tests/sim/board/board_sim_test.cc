/*
 * Checks the simulated board on two levels. The scenario tests hand text straight to the parser,
 * the pattern matcher and the engine, and compare the rules built or the actions returned, with no
 * serial port between. The board tests play whole conversations over the simulated COM1: the
 * simulator runs first, then the link opens as the system's end, and what comes back gathers in a
 * receiver that the test polls for complete lines before it compares bytes. Rules, states and
 * half-received lines live on in the engine between calls, so the order of the frames within a
 * test matters. The last two tests run the board-sim program itself as a separate process.
 */
#include "sim/board/board_sim.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "instrument/board_protocol.h"
#include "instrument/serial_link.h"
#include "platform/core/clock.h"
#include "sim/board/scenario.h"
#include "tests/support/bin_dir.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_root.h"

namespace sim::board {
namespace {

using namespace std::literals;

using testing_support::WaitFor;

// Gathers the bytes of the link in arrival order without regard to how they were cut into blocks.
// The mutex is held for each access because blocks come in while the test thread is polling.
class Collecting : public instrument::LinkReceiver {
 public:
  bool OnBlock(instrument::SerialLink&, const std::uint8_t* block, std::size_t n) override {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.append(reinterpret_cast<const char*>(block), n);
    return true;
  }
  std::string Bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }
  // Counts line feeds, the last byte of a CR LF pair, so a reply still lacking its end does not
  // count. Tests wait on this number before they compare bytes.
  std::size_t LineCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (char c : bytes_) n += (c == '\n');
    return n;
  }

 private:
  std::mutex mutex_;
  std::string bytes_;
};

// A test's BoardSim is a local variable, so it is destroyed when the test body ends, before
// TearDown closes the link.
class BoardSimTest : public testing_support::TempRootTest {
 protected:
  void TearDown() override { link_.Close(); }

  // The system's side, set up as the board link is.
  void OpenBoardLink() {
    // The receiver goes in before the port opens, so no early block can arrive without one. Event
    // character 13 is the carriage return that ends a board line, and the EV_RXFLAG mask asks for
    // the event it raises. A failed ASSERT here leaves only this helper; the calling test goes on.
    link_.SetReceiver(received_);
    ASSERT_EQ(link_.Open("COM1:"), 0u);
    ASSERT_EQ(link_.SetLine(115200, 8, 0, 0), 0u);
    ASSERT_EQ(link_.SetEventCharacter(13, false), 0u);
    ASSERT_EQ(link_.SetEventMask(platform::SerialPort::EV_RXFLAG), 0u);
  }

  // Works on one copy of the received bytes, so blocks arriving meanwhile cannot shift the
  // offsets. Each message is parsed without its CR LF, and an unfinished tail is left out:
  // "A\r\nB\r\nC" gives two messages, A and B.
  std::vector<instrument::BoardMessage> ReceivedMessages() {
    std::vector<instrument::BoardMessage> messages;
    const std::string bytes = received_->Bytes();
    std::size_t start = 0;
    while (start < bytes.size()) {
      std::size_t end = bytes.find("\r\n", start);
      if (end == std::string::npos) break;
      instrument::BoardMessage m;
      m.Parse(std::string_view(bytes).substr(start, end - start));
      messages.push_back(m);
      start = end + 2;
    }
    return messages;
  }

  instrument::SerialLink link_;
  std::shared_ptr<Collecting> received_ = std::make_shared<Collecting>();
};

// The scenario is a raw string, so its backslashes reach the parser as written and the parser has
// to decode them. The once block's reply is indented by a tab where the others use spaces; both
// must be taken.
TEST(Scenario, ParsesBlocksAndBuildsReplies) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario(R"(# a comment
start
  send hello\r\n
on >01S600::252
  delay 250
  reply >10K600:1:
once >01R600::*
	reply >10R600:230.5:
  send \x15\0x
)",
                            &s, &error))
      << error;
  ASSERT_EQ(s.start.size(), 1u);
  EXPECT_EQ(s.start[0].bytes, "hello\r\n");
  ASSERT_EQ(s.rules.size(), 2u);
  EXPECT_EQ(s.rules[0].pattern, ">01S600::252");
  EXPECT_FALSE(s.rules[0].once);
  ASSERT_EQ(s.rules[0].actions.size(), 2u);
  EXPECT_EQ(s.rules[0].actions[0].kind, Action::Kind::Delay);
  EXPECT_EQ(s.rules[0].actions[0].ms, 250u);
  // 62+49+48+75+54+48+48+58+49+58 = 549; 549 % 256 = 37.
  EXPECT_EQ(s.rules[0].actions[1].bytes, ">10K600:1:037\r\n");
  EXPECT_TRUE(s.rules[1].once);
  ASSERT_EQ(s.rules[1].actions.size(), 2u);
  // The s suffix keeps the length of the literal. As a plain C string it would end at the NUL, and
  // the check would compare one byte instead of three.
  EXPECT_EQ(s.rules[1].actions[1].bytes, "\x15\0x"s);
}

TEST(Scenario, RefusesMistakesWithTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"reply >10R000::", "line 1: reply outside a start, on or once block"},
      {"on >01R000::245\n  delay soon", "line 2: delay needs a number of milliseconds"},
      {"on >01R000::245\n  delay 10ms", "line 2: delay needs a number of milliseconds"},
      {"on\n", "line 1: on needs a pattern"},
      {"\n\nstart\n  send \\q", "line 4: unknown escape \\q"},
      {"start\n  send \\x1", "line 2: \\x needs two hex digits"},
      {"start\n  reply", "line 2: reply needs a text"},
      {"expect >01R000::245", "line 1: unknown word \"expect\""},
      {"start\n  state LL", "line 2: state outside an on or once block"},
      {"on P\n  state", "line 2: state needs one name"},
      {"on P\n  state L L", "line 2: state needs one name"},
      {"on P when", "line 1: when needs a pattern before it and one state name after it"},
      {"on P when A B", "line 1: when needs a pattern before it and one state name after it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Scenario s;
    std::string error;
    EXPECT_FALSE(ParseScenario(c.text, &s, &error));
    EXPECT_EQ(error, c.error);
  }
}

// A star stands for any run of characters, including none, which is why * matches the empty line.
// Text without a star must fit from the first character to the last. For a*b*c the second star has
// to stretch over YbZ in aXbYbZc; stopping at the first b that fits would be no fault there, but
// aXbYbZ still fails for want of a final c.
TEST(Scenario, PatternsMatchWholeLinesWithStars) {
  const struct {
    const char* pattern;
    const char* line;
    bool match;
  } cases[] = {
      {">01R000::245", ">01R000::245", true},  {">01R000::245", ">01R000::24", false},
      {">01S700:*", ">01S700:500:123", true},  {">01S700:*:*", ">01S700:500:123", true},
      {"*", "", true},                         {"*::245", ">01R000::245", true},
      {">01S*::000", ">01S433::000", true},    {">01S*::000", ">01S433::001", false},
      {"a*b*c", "aXbYbZc", true},              {"a*b*c", "aXbYbZ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.line);
    EXPECT_EQ(MatchPattern(c.pattern, c.line), c.match);
  }
}

TEST(Scenario, OnceRulesAnswerInTurnThenTheRepeatingOne) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario("once P\n send 1\nonce P\n send 2\non P\n send 3\non *\n send ?\n", &s, &error)) << error;
  ScenarioEngine engine(s);
  std::string answers;
  // The first piece completes one P and leaves a second one open; the CR that opens the next piece
  // completes it. These two use up the once blocks, giving 1 and 2, and the two P lines after them
  // get 3 each. Q falls to the star block. That block would fit an empty line as well, so the lack
  // of further question marks shows that blank lines are dropped before matching.
  std::vector<std::string> lines;
  // Lines arrive in pieces and with both line ends.
  for (std::string_view piece : {"P\r\nP"sv, "\rP\nP\r\n"sv, "Q\r\n"sv, "\r\n\r\n"sv}) {
    for (const Action& a : engine.Receive(piece, &lines)) answers += a.bytes;
  }
  EXPECT_EQ(answers, "1233?");
  EXPECT_EQ(lines, (std::vector<std::string>{"P", "P", "P", "P", "Q"}));
}

// Traced through the pieces: R gives 0 while no state is set; A answers A and sets a, so R gives
// 1; B is silent and sets b, so R gives 2 twice; A and R then give A1 again. The block without a
// when also fits in states a and b, yet adds no 0 there: one block answers a line, and the
// conditional ones stand before it.
TEST(Scenario, StatesChooseBetweenBlocksOfOnePattern) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario("on A\n state a\n send A\n"
                            "on B\n state b\n"
                            "on R when a\n send 1\n"
                            "on R when b\n send 2\n"
                            "on R\n send 0\n",
                            &s, &error))
      << error;
  ASSERT_EQ(s.rules.size(), 5u);
  EXPECT_EQ(s.rules[2].pattern, "R");
  EXPECT_EQ(s.rules[2].when, "a");
  EXPECT_EQ(s.rules[0].setState, "a");
  ScenarioEngine engine(s);
  std::string answers;
  // No state before the first `state`; a block that only changes the state
  // answers nothing.
  for (std::string_view piece : {"R\n"sv, "A\nR\n"sv, "B\nR\nR\n"sv, "A\nR\n"sv}) {
    for (const Action& a : engine.Receive(piece)) answers += a.bytes;
  }
  EXPECT_EQ(answers, "0A122A1");
}

TEST(Scenario, DefaultLoopRulesFollowTheSubMode) {
  ScenarioEngine engine(DefaultScenario());
  // Adds the line end and joins the bytes of the returned actions. The engine is shared by all
  // calls, so the sub-mode chosen by one frame decides the reading that a later one gets.
  auto answer = [&](std::string_view line) {
    std::string out;
    for (const Action& a : engine.Receive(std::string(line) + "\r\n")) out += a.bytes;
    return out;
  };
  // The same request reads 230.0, then 400.0 after the S593 frame, then 230.0 again after S590.
  // The checksums follow the values: the characters up to the last colon add up to 749 for 230.0,
  // leaving 237 modulo 256, and to 748 for 400.0, leaving 236.
  EXPECT_EQ(answer(">01R500::250"), ">10R500:230.0:237\r\n");
  EXPECT_EQ(answer(">01S593::007"), ">10K500::243\r\n") << "the L-L sub-mode is ready";
  EXPECT_EQ(answer(">01R500::250"), ">10R500:400.0:236\r\n") << "L-L reads the line-to-line voltage";
  EXPECT_EQ(answer(">01E599::255"), "");
  EXPECT_EQ(answer(">01S590::004"), ">10K500::243\r\n");
  EXPECT_EQ(answer(">01R500::250"), ">10R500:230.0:237\r\n");
  const std::string result = answer(">01S500::251");
  EXPECT_NE(result.find(">10R501:0.52:"), std::string::npos);
  const std::size_t r503 = result.find(">10R503:442:");
  const std::size_t r504 = result.find(">10R504:0.50:");
  const std::size_t r505 = result.find(">10R505:0.14:");
  const std::size_t r506 = result.find(">10R506:50.0:");
  ASSERT_NE(r503, std::string::npos);
  // A missing line is found at npos, the largest value, so the last comparison below would pass if
  // the 506 line were absent. A gap at 504 or 505 shows by itself, because npos is less than
  // nothing.
  ASSERT_NE(r506, std::string::npos);
  EXPECT_LT(result.find(">10R501:"), r503);
  EXPECT_LT(r503, r504);
  EXPECT_LT(r504, r505);
  EXPECT_LT(r505, r506);
  EXPECT_EQ(answer(">01E500::237"), "");
}

TEST(Scenario, RunawayLineIsDroppedAndReadingGoesOn) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario("on ok\n send yes\n", &s, &error));
  ScenarioEngine engine(s);
  std::vector<std::string> lines;
  // The overlong run has no line end yet. The CR that opens the next piece ends it, and ok must
  // then be read as a line of its own instead of as the tail of the run.
  engine.Receive(std::string(ScenarioEngine::kMaxLine + 10, 'x'), &lines);
  const std::vector<Action> actions = engine.Receive("\rok\r", &lines);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].bytes, "yes");
  // Looks at the last line only, so the test leaves open whether the dropped run is listed.
  EXPECT_EQ(lines.back(), "ok");
}

TEST_F(BoardSimTest, DefaultScenarioAnswersTheGreetingWithTheStartUpState) {
  BoardSim sim;
  std::string error;
  ASSERT_TRUE(sim.Start("COM1", &error)) << error;
  OpenBoardLink();

  link_.SendText("\r\n");
  link_.SendText(std::string(instrument::kBoardSelectAFrame));
  ASSERT_TRUE(WaitFor([&] { return received_->LineCount() >= 6; })) << "the six A-code lines never arrived";

  const std::vector<instrument::BoardMessage> messages = ReceivedMessages();
  ASSERT_EQ(messages.size(), 6u);
  // The replies must come in code order, as the index into the messages serves as the expected
  // code.
  for (int code = 0; code <= 5; ++code) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(messages[code].IsValid());
    EXPECT_TRUE(messages[code].IsResult());
    EXPECT_TRUE(messages[code].IsACode());
    EXPECT_EQ(messages[code].GetCode(), code);
  }
  // The fallback of -1 equals none of the expected values, so a message without a number fails
  // instead of passing as 0.
  EXPECT_FLOAT_EQ(messages[3].GetFloatValue().value_or(-1.0f), 1.0f);  // board status good
  EXPECT_FLOAT_EQ(messages[4].GetFloatValue().value_or(-1.0f), 1.0f);  // fuse good
  EXPECT_FLOAT_EQ(messages[5].GetFloatValue().value_or(-1.0f), 0.0f);  // full variant
  // The board's own checksums are right, though the system never checks them.
  const std::string bytes = received_->Bytes();
  // 62+49+48+82+65+48+48+58 + 50+51+48+46+48+58 = 761; 761 % 256 = 249.
  EXPECT_EQ(bytes.substr(0, bytes.find("\r\n") + 2), ">10RA00:230.0:249\r\n");

  // The bare CR LF sent first is not listed, since empty lines do not count as received. The
  // frame's own checksum covers both colons around its empty value: the sum is 519, and 519 % 256
  // = 7.
  EXPECT_EQ(sim.Received(), (std::vector<std::string>{">01SA00::007"}));
}

TEST_F(BoardSimTest, DefaultScenarioReportsTheFirmwareParts) {
  BoardSim sim;
  ASSERT_TRUE(sim.Start());
  OpenBoardLink();
  // Both requests go out without waiting in between; the answers must still come in the order of
  // the requests.
  link_.SendText(std::string(instrument::kFirmwareMPartRequest));
  link_.SendText(std::string(instrument::kFirmwareVPartRequest));
  ASSERT_TRUE(WaitFor([&] { return received_->LineCount() >= 2; })) << "the firmware parts never arrived";
  const std::vector<instrument::BoardMessage> messages = ReceivedMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(messages[0].IsDCode());
  EXPECT_EQ(messages[0].GetCode(), 0);
  EXPECT_TRUE(messages[1].IsDCode());
  EXPECT_EQ(messages[1].GetCode(), 1);
}

// The insulation and HV functions of the default scenario: what each frame
// of the system gets back, in order, as whole lines. Frames listed without
// an answer are taken silently: the next frame's answer arrives alone.
TEST_F(BoardSimTest, DefaultScenarioPlaysAPassingInsulationAndHvTest) {
  BoardSim sim;
  ASSERT_TRUE(sim.Start());
  OpenBoardLink();
  const struct {
    const char* frame;
    std::vector<std::string> answer;
  } cases[] = {
      {">01S499::012\r\n", {}},
      {">01S420::252\r\n", {">10R400:1025:193"}},
      {">01R400::249\r\n", {">10R400:1025:193", ">10R402:85.3:201", ">10R403:1020:191"}},
      {">01E400::236\r\n", {}},
      {">01S433::000\r\n", {">10R400:1025:193", ">10K406::248"}},
      {">01S401::251\r\n", {">10R400:1025:193"}},
      {">01E499::254\r\n", {}},
      {">01P700:5:047\r\n", {}},
      {">01P702::252\r\n", {}},
      {">01S700:500:146\r\n", {">10R702:510:148"}},
      {">01S706:2500:", {}},  // half a frame: the line ends with the next one
      {"\r\n", {">10R702:510:148"}},
      {">01R700::252\r\n", {">10R700:0.8:146", ">10R701:0.5:144", ">10R702:510:148"}},
      {">01E799::001\r\n", {">10K780::253"}},
      {">01S708:1000:198\r\n", {">10R702:510:148", ">10K780::253"}},
  };
  // Holds everything expected since the link opened, not just the latest answer. A frame that
  // should be silent but is answered therefore shows up as extra bytes at the next comparison.
  std::string expected;
  std::size_t lines = 0;
  for (const auto& c : cases) {
    link_.SendText(c.frame);
    for (const std::string& l : c.answer) expected += l + "\r\n";
    lines += c.answer.size();
    // There is nothing to wait for after a silent frame, so its check is left to the next row that
    // has an answer. The last row needs one for this reason.
    if (c.answer.empty()) continue;
    ASSERT_TRUE(WaitFor([&] { return received_->LineCount() >= lines; }))
        << "no complete answer to " << c.frame << "; got so far:\n" << received_->Bytes();
    EXPECT_EQ(received_->Bytes(), expected) << "after " << c.frame;
  }
}

// The fault scenarios the system tests play are kept in the source tree;
// each parses in front of the default rules, as the tests play it.
TEST(Scenario, FaultScenarioFilesParse) {
  const std::filesystem::path folder = std::filesystem::path(KALVOR_SOURCE_DIR) / "sim/board/scenarios";
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".scenario") continue;
    ++files;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Scenario s;
    std::string error;
    // The added line feed keeps the last line of a file without a final line end from running into
    // the first default line. EXPECT lets the loop go on, so one run names each file that fails.
    EXPECT_TRUE(ParseScenario(text + "\n" + std::string(DefaultScenarioText()), &s, &error))
        << entry.path().filename() << ": " << error;
  }
  // With no file found the loop would check nothing and the test would pass.
  EXPECT_GT(files, 0u) << "no scenario file in " << folder;
}

TEST_F(BoardSimTest, ScenarioDelaysTheAnswerAndIgnoresUnknownLines) {
  // The send text spells out its own checksum and line end, while reply gets both added, as the
  // comparison at the end shows.
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario("start\n delay 200\n send >10E099::250\\r\\n\n"
                            "on >01S600::252\n delay 300\n reply >10R600:12.5:\n",
                            &s, &error))
      << error;
  // The delays run on the virtual clock, which moves only when this test
  // advances it: an answer cannot come before its delay has been advanced.
  platform::VirtualClock clock;
  BoardSim sim(s);
  ASSERT_TRUE(sim.Start());
  OpenBoardLink();  // a port starts empty, so the start line waits for the link
  const std::uint64_t started = clock.Now();
  ASSERT_TRUE(WaitFor([&] {
    // Time moves by 10 ms with each poll. The clock may run past the delay before the line has
    // travelled through the port, so the test can hold the answer only to a lower bound.
    clock.Advance(10);
    return received_->LineCount() >= 1;
  })) << "the start line never arrived";
  EXPECT_GE(clock.Now() - started, 200u) << "the start line came before its delay";

  link_.SendText(">01R000::245\r\n");
  // Makes sure the unknown line was read before the next frame goes out. The full comparison at
  // the end then proves that it drew no reply.
  ASSERT_TRUE(sim.WaitForLine(">01R000::245", 5000)) << "the simulator never saw the unknown line";
  const std::uint64_t sent = clock.Now();
  link_.SendText(">01S600::252\r\n");
  ASSERT_TRUE(WaitFor([&] {
    clock.Advance(10);
    return received_->LineCount() >= 2;
  })) << "the delayed answer never arrived";
  EXPECT_GE(clock.Now() - sent, 300u) << "the answer came before its delay";
  // The reply's checksum: 62+49+48+82+54+48+48+58 + 49+50+46+53+58 = 705;
  // 705 % 256 = 193.
  EXPECT_EQ(received_->Bytes(), ">10E099::250\r\n>10R600:12.5:193\r\n");
}

TEST_F(BoardSimTest, StopCutsADelayShortAndRemovesTheLine) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario("on *\n delay 60000\n send late\n", &s, &error));
  platform::VirtualClock clock;
  BoardSim sim(s);
  ASSERT_TRUE(sim.Start());
  // The path is taken while the simulator runs, to check after Stop that the link is gone.
  const std::string link = sim.LinkPath();
  OpenBoardLink();
  link_.SendText("go\r\n");
  ASSERT_TRUE(sim.WaitForLine("go", 5000));
  // On the virtual clock the minute's delay never runs out by itself, so
  // Stop returns only by cutting it short.
  std::atomic<bool> stopped{false};
  // Stop runs on its own thread so that the test can notice when it blocks. The result is kept in
  // a variable and the thread joined before it is judged, because destroying a thread that is
  // still joinable ends the whole process.
  std::thread stopper([&] {
    sim.Stop();
    stopped = true;
  });
  const bool cut = WaitFor([&] { return stopped.load(); });
  if (!cut) clock.Advance(60000);  // lets a Stop that waits for the delay end
  stopper.join();
  EXPECT_TRUE(cut) << "Stop waited for the delay";
  // symlink_status looks at the link itself. A plain exists would follow it and report a dangling
  // link as absent.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
  EXPECT_EQ(received_->Bytes(), "");
}

// The program as the run command starts it: the scenario file first, the
// default answers after it.
TEST_F(BoardSimTest, ProgramAnswersTheGreetingAndEndsOnSigterm) {
  const std::string bin = testing_support::BinDir();
  const std::string program = bin + "/board-sim";
  const std::string scenarioPath = root_ + "/greeting.txt";
  {
    // The enclosing block closes the stream, so the whole scenario is written before the program
    // opens it.
    std::ofstream out(scenarioPath);
    out << "on >01SA00::007\n  reply >10RA03:1:\n";
  }

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  testing_support::ChildGuard guard(pid);  // a failed check never leaves board-sim running
  if (pid == 0) {
    execl(program.c_str(), "board-sim", "--scenario", scenarioPath.c_str(), static_cast<char*>(nullptr));
    // Reached only if the program could not be started. _exit leaves the child without running
    // destructors, so the child's copy of the guard does nothing.
    _exit(127);
  }
  const std::string devLink = root_ + "/dev/COM1";
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(devLink); })) << "board-sim never made dev/COM1";
  OpenBoardLink();
  link_.SendText(std::string(instrument::kBoardSelectAFrame));
  EXPECT_TRUE(WaitFor([&] { return received_->LineCount() >= 1; })) << "board-sim never answered the greeting";
  // 62+49+48+82+65+48+51+58+49+58 = 570; 570 % 256 = 58.
  EXPECT_EQ(received_->Bytes(), ">10RA03:1:058\r\n");
  // What the file does not answer, the default answers do.
  link_.SendText(">01FD00::253\r\n");
  EXPECT_TRUE(WaitFor([&] { return received_->LineCount() >= 2; })) << "board-sim left the version request unanswered";
  EXPECT_NE(received_->Bytes().find(">10RD00:2:"), std::string::npos) << received_->Bytes();

  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(guard.Wait(&status), pid);
  // A process killed by an unhandled SIGTERM counts as signalled, not as exited. This holds only
  // if the program caught the signal and returned by its own path, which the removed device link
  // confirms.
  ASSERT_TRUE(WIFEXITED(status)) << "board-sim did not exit by itself";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(devLink)));
}

TEST_F(BoardSimTest, ProgramRefusesABadScenario) {
  const std::string bin = testing_support::BinDir();
  const std::string scenarioPath = root_ + "/bad.txt";
  {
    std::ofstream out(scenarioPath);
    out << "on x\n  wait 5\n";
  }
  const std::string command =
      bin + "/board-sim --scenario " + scenarioPath + " 2>" + root_ + "/err.txt";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not the bare exit code. A shell that cannot find the
  // program exits with 127, so the 1 expected next comes from the program's own refusal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream err(root_ + "/err.txt");
  std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_NE(message.find("line 2: unknown word \"wait\""), std::string::npos) << message;
}

}  // namespace
}  // namespace sim::board

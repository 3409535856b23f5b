/*
 * Feeds board text to a BoardReceiver and compares the calls that reach the recording hooks with
 * an expected list. The fixture tests send their bytes through a pseudo-terminal and an open
 * SerialLink, then wait until the counting receiver has handled them. The tests of cut and noisy
 * lines call HandleText directly, with a virtual clock and an unopened link, so that the gap
 * between reads is exact. The hooks hold both the state the dispatch asks for and the log of its
 * calls, so they are reset before a case and read after its last block. The remaining tests call
 * the line splitter, the parser and the text helpers without a receiver.
 */
#include "instrument/board_dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "instrument/board_protocol.h"
#include "link_fixture.h"
#include "recording_hooks.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "sim/common/pty_peer.h"

namespace instrument {
namespace {

using testing::RecordingHooks;
using testing::WaitFor;
using namespace std::literals;

// Hands blocks to the board receiver and counts the bytes it has handled,
// so a test knows when the dispatch is done with what it wrote.
class CountingBoardReceiver : public LinkReceiver {
 public:
  // Takes the hooks as a shared pointer because the test keeps its own reference, to set the state
  // and read the calls while the receiver is using them.
  explicit CountingBoardReceiver(std::shared_ptr<BoardDispatchHooks> hooks) : board(std::move(hooks)) {}
  // The count goes up after the board has returned, not before. A test that sees the new count
  // therefore also finds the hook calls of those bytes recorded. The board's answer is passed on
  // unchanged, so the link behaves as it would without the counting.
  bool OnBlock(SerialLink& link, const std::uint8_t* block, std::size_t n) override {
    const bool more = board.OnBlock(link, block, n);
    handled += n;
    return more;
  }
  BoardReceiver board;
  // Atomic because the test polls it while the receiver adds to it. It counts bytes rather than
  // blocks, since one write may arrive in several reads.
  std::atomic<std::size_t> handled{0};
};

// Joins a pseudo-terminal peer, playing the board, to a real link. A test sets the state with
// hooks_->Reset, writes with Feed, then reads hooks_->Calls. The receiver lives as long as the
// test, so a begun line or a refusal count passes from one case of a table to the next unless the
// cases prevent it.
class BoardDispatchTest : public testing::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    // The receiver is set before the line is opened, so the first bytes already find it in place.
    receiver_ = std::make_shared<CountingBoardReceiver>(hooks_);
    link_.SetReceiver(receiver_);
    OpenLine(peer_, link_, "COM1");
  }
  void TearDown() override {
    // The link closes before the base class takes down what its SetUp prepared, the reverse of the
    // order in SetUp.
    link_.Close();
    DeviceRootTest::TearDown();
  }

  // Writes a block from the board's side and waits until it is handled.
  void Feed(std::string_view bytes) {
    // The target is worked out before the write. Read afterwards, the counter might already
    // include these bytes, and the wait would then be for bytes that were not sent. With 40 bytes
    // handled and 15 to write, the wait ends at 55.
    const std::size_t target = receiver_->handled + bytes.size();
    // A failed ASSERT in a helper leaves Feed but not the test that called it, so the caller goes
    // on to its own checks after a failure here.
    ASSERT_TRUE(peer_.Write(bytes));
    ASSERT_TRUE(WaitFor([&] { return receiver_->handled >= target; }))
        << "the dispatch never handled the block " << bytes;
  }

  std::shared_ptr<RecordingHooks> hooks_ = std::make_shared<RecordingHooks>();
  sim::PtyPeer peer_;
  SerialLink link_;
  std::shared_ptr<CountingBoardReceiver> receiver_;
};

// One state, one block and the complete list of hook calls it must cause. The whole list is
// compared, so an extra call, a missing one or a changed order fails the case.
struct DispatchCase {
  const char* name;
  RecordingHooks::State state;
  std::string_view block;
  std::vector<std::string> calls;
};

// The state is filled by position: page, run going, polling started, run ended, end handled,
// calibration mode. Running leaves polling not started, so a first result may start it. A case
// that needs another flag spells out all six values.
const RecordingHooks::State Running(int page) { return {page, true, false, false, false, false}; }
const RecordingHooks::State Idle(int page) { return {page, false, false, false, false, false}; }

// The hooks' state changes while a block is handled, so a later line can be treated differently
// from an equal earlier one. In the first case R000 finds polling not started and causes
// SetPollingStarted and StartBoardPolling; R001 finds it started and causes neither. Likewise the
// first K5 sets the end as handled, and the second is dropped. Codes are recorded as numbers, so
// 005 appears as K5. A last field of 000 is accepted as well as one such as 217.
const DispatchCase kDispatchCases[] = {
    {"first results of an RPE 2-wire run start polling once",
     Running(1),
     ">10R000:0.125:217\r\n>10R001:0.2:000\r\n",
     {"ClearAnswerPending", "SetPollingStarted", "StartBoardPolling", "ClearResultSaved", "SetStartTime",
      "Result 1 R0:0.125", "ClearAnswerPending", "ClearResultSaved", "SetStartTime", "Result 1 R1:0.2"}},
    {"code 403 does not start polling",
     Running(1),
     ">10R403:1:000\r\n",
     {"ClearAnswerPending", "ClearResultSaved", "SetStartTime", "Result 1 R403:1"}},
    {"a run that has ended does not start polling",
     {1, true, false, true, false, false},
     ">10R000:1:000\r\n",
     {"ClearAnswerPending", "ClearResultSaved", "SetStartTime", "Result 1 R0:1"}},
    {"the power page starts polling only with 805",
     Running(5),
     ">10R800:1:000\r\n>10R805:2:000\r\n",
     {"ClearAnswerPending", "ClearResultSaved", "SetStartTime", "Result 5 R800:1", "ClearAnswerPending",
      "SetPollingStarted", "StartBoardPolling", "ClearResultSaved", "SetStartTime", "Result 5 R805:2"}},
    {"residual voltage takes results without polling or start time",
     Running(7),
     ">10R600:12:000\r\n",
     {"ClearAnswerPending", "ClearResultSaved", "Result 7 R600:12"}},
    {"insulation result 402 marks the result seen",
     Running(3),
     ">10R402:500:000\r\n",
     {"ClearAnswerPending", "SetPollingStarted", "StartBoardPolling", "ClearResultSaved", "Result 3 R402:500",
      "MarkResultSeen 3"}},
    {"the R line after a K line is handed on after it",
     Running(2),
     ">10K101:3:000\r\n>10R100:0.1:000\r\n",
     {"Pass 2 K101:3", "ClearAnswerPending", "SetPollingStarted", "StartBoardPolling", "ClearResultSaved",
      "SetStartTime", "Result 2 R100:0.1"}},
    {"K and R lines of a block go on in the order they came",
     {4, true, true, false, false, false},
     ">10K700:1:000\r\n>10R700:2:000\r\n>10K701:3:000\r\n",
     {"Pass 4 K700:1", "ClearAnswerPending", "ClearResultSaved", "SetStartTime", "Result 4 R700:2",
      "Pass 4 K701:3"}},
    {"the end code reaches the RPE 2-wire page once",
     Running(1),
     ">10K5::000\r\n>10K005::000\r\n",
     {"SetEndHandled", "Pass 1 K5:"}},
    {"the end code is not passed once the end was handled",
     {1, true, false, false, true, false},
     ">10K005::000\r\n>10K002:7:000\r\n",
     {"Pass 1 K2:7"}},
    {"insulation 406 records the start time first",
     Running(3),
     ">10K406:1:000\r\n",
     {"SetStartTime", "Pass 3 K406:1"}},
    {"the clamp page takes no intermediate messages",
     Running(6),
     ">10K900:1:000\r\n",
     {}},
    {"an A-code goes to the A-code handler and no further",
     Idle(0),
     ">10RA03:1:000\r\n",
     {"ClearAnswerPending", "ACode R3:1"}},
    {"an A-code with the letter A does nothing at all",
     Idle(1),
     ">10AA03:1:000\r\n",
     {}},
    {"an acknowledge stops the measurement-page timer",
     Idle(2),
     ">10A100::000\r\n",
     {"StopMeasurementPageTimer"}},
    {"D-codes patch the firmware parts and go on",
     Idle(9),
     ">10RD00:3.9:000\r\n>10RD01:7:000\r\n",
     {"ClearAnswerPending", "FirmwareM 3", "Result 9 R0:3.9", "ClearAnswerPending", "FirmwareV 7",
      "Result 9 R1:7"}},
    {"without a run only pages 7 to 10 and 12 take messages",
     Idle(8),
     ">10R203:1:000\r\n>10E200::000\r\n",
     {"ClearAnswerPending", "Result 8 R203:1"}},
    {"the phase page takes any letter with the start time",
     Idle(12),
     ">10E399::000\r\n",
     {"SetStartTime", "Result 12 E399:"}},
    {"lines that do not parse are skipped",
     Running(1),
     ">12R000:1:000\r\n>10X000:1:000\r\ngarbage\r\n",
     {}},
    {"CR and LF both end lines and a last line needs no end",
     Idle(9),
     "\r\n\n>10R500:1:000\n\r>10R501:2:000",
     {"ClearAnswerPending", "Result 9 R500:1", "ClearAnswerPending", "Result 9 R501:2"}},
    {"results during a run record the start time first on pages 4, 6, 8, 9, 11 and 12",
     Running(4),
     ">10R700:1:000\r\n",
     {"ClearAnswerPending", "SetPollingStarted", "StartBoardPolling", "ClearResultSaved", "SetStartTime",
      "Result 4 R700:1"}},
    {"the clamp's first result starts polling",
     Running(6),
     ">10R900:1:000\r\n",
     {"ClearAnswerPending", "SetPollingStarted", "StartBoardPolling", "ClearResultSaved", "SetStartTime",
      "Result 6 R900:1"}},
    {"the RCD page polls itself",
     Running(8),
     ">10R200:1:000\r\n",
     {"ClearAnswerPending", "ClearResultSaved", "SetStartTime", "Result 8 R200:1"}},
    {"the loop page polls itself",
     Running(9),
     ">10R500:1:000\r\n",
     {"ClearAnswerPending", "ClearResultSaved", "SetStartTime", "Result 9 R500:1"}},
    {"earth resistance takes results without polling or start time",
     Running(10),
     ">10R502:1:000\r\n",
     {"ClearAnswerPending", "ClearResultSaved", "Result 10 R502:1"}},
    {"leakage results start polling and record the start time",
     Running(11),
     ">10R900:1:000\r\n",
     {"ClearAnswerPending", "SetPollingStarted", "StartBoardPolling", "ClearResultSaved", "SetStartTime",
      "Result 11 R900:1"}},
    {"phase results during a run start polling and record the start time",
     Running(12),
     ">10R300:1:000\r\n",
     {"ClearAnswerPending", "SetPollingStarted", "StartBoardPolling", "ClearResultSaved", "SetStartTime",
      "Result 12 R300:1"}},
    {"a page without a result handler starts polling and clears the saved mark only",
     Running(50),
     ">10R000:1:000\r\n",
     {"ClearAnswerPending", "SetPollingStarted", "StartBoardPolling", "ClearResultSaved"}},
    {"a message other than R during a run goes by the table of other messages",
     Running(9),
     ">10E500::000\r\n>10E500::000\r\n",
     {"Result 9 E500:", "Result 9 E500:"}},
    {"without a run pages 7 and 10 take R only",
     Idle(7),
     ">10R600:1:000\r\n>10E600::000\r\n",
     {"ClearAnswerPending", "Result 7 R600:1"}},
    {"without a run the earth-resistance page takes R only",
     Idle(10),
     ">10E500::000\r\n>10R503:2:000\r\n",
     {"ClearAnswerPending", "Result 10 R503:2"}},
    {"without a run the other pages take nothing",
     Idle(3),
     ">10R402:1:000\r\n>10R000:1:000\r\n",
     {"ClearAnswerPending", "ClearAnswerPending"}},
    {"without a run the leakage page takes nothing",
     Idle(11),
     ">10R900:1:000\r\n",
     {"ClearAnswerPending"}},
    {"the other measurement pages pass their intermediate messages",
     Running(5),
     ">10K800:1:000\r\n",
     {"Pass 5 K800:1"}},
    {"the residual-voltage page passes intermediate messages",
     Idle(7),
     ">10K600:1:000\r\n",
     {"Pass 7 K600:1"}},
    {"the RCD page passes intermediate messages",
     Idle(8),
     ">10K201:1:000\r\n",
     {"Pass 8 K201:1"}},
    {"the loop page passes intermediate messages",
     Idle(9),
     ">10K590::000\r\n",
     {"Pass 9 K590:"}},
    {"the earth-resistance page passes intermediate messages",
     Idle(10),
     ">10K501::000\r\n",
     {"Pass 10 K501:"}},
    {"the leakage page passes intermediate messages",
     Idle(11),
     ">10K900::000\r\n",
     {"Pass 11 K900:"}},
    {"the phase page passes intermediate messages",
     Idle(12),
     ">10K303::000\r\n",
     {"Pass 12 K303:"}},
    {"the RPE 4-wire end code reaches the page once",
     Running(2),
     ">10K105::000\r\n>10K105::000\r\n",
     {"SetEndHandled", "Pass 2 K105:"}},
    {"the HV end code is passed every time",
     {4, true, false, false, true, false},
     ">10K701::000\r\n>10K701::000\r\n",
     {"Pass 4 K701:", "Pass 4 K701:"}},
    {"the board's stop confirmation is acknowledged before the page takes it",
     Running(1),
     ">10K080::000\r\n>10K180::000\r\n",
     {"AcknowledgeStop", "Pass 1 K80:", "Pass 1 K180:"}},
    {"each function has its own stop confirmation",
     Running(4),
     ">10K780::000\r\n",
     {"AcknowledgeStop", "Pass 4 K780:"}},
    {"a page without a message handler drops intermediate messages",
     Running(50),
     ">10K005::000\r\n",
     {}},
    {"in calibration mode the board's text goes to the adapter unchanged",
     {1, true, false, false, false, true},
     ">10R000:1:000\r\n",
     {"Forward >10R000:1:000\r\n"}},
};

TEST_F(BoardDispatchTest, HandlesBlocksFromTheListener) {
  for (const DispatchCase& c : kDispatchCases) {
    SCOPED_TRACE(c.name);
    hooks_->Reset(c.state);
    // The block ends with a CR so the listener wakes for it.
    std::string block(c.block);
    // The test for an empty block comes first because back() on an empty string is undefined. In
    // this table the block ending in R501:2:000 is the one that gets the CR. With its last line
    // ended, no block leaves a piece behind for the next case, which uses the same receiver.
    if (block.empty() || block.back() != '\n') block += '\r';
    Feed(block);
    EXPECT_EQ(hooks_->Calls(), c.calls);
  }
}

// Eleven lines, R500 to R510 with the values 0 to 10, go out in one write because the limit
// applies to a block. The tenth, R509 with value 9, must be the last one handed on; R510 is
// dropped.
TEST_F(BoardDispatchTest, HandlesTenLinesOfABlockAndDropsTheRest) {
  hooks_->Reset(Idle(9));
  std::string block;
  for (int code = 500; code <= 510; ++code) block += BoardFrame(">10R%d:%d:", code, code - 500);
  Feed(block);
  std::vector<std::string> results;
  for (const std::string& call : hooks_->Calls()) {
    // rfind with position 0 can match only at the start of the string, so this is a prefix test.
    // It leaves out calls such as ClearAnswerPending, which come with the results but are not
    // under test here.
    if (call.rfind("Result", 0) == 0) results.push_back(call);
  }
  // ASSERT rather than EXPECT, since front() and back() below need a vector that is not empty.
  ASSERT_EQ(results.size(), 10u);
  EXPECT_EQ(results.front(), "Result 9 R500:0");
  EXPECT_EQ(results.back(), "Result 9 R509:9");
}

struct CutCase {
  const char* name;
  std::vector<std::string_view> reads;  // each holds a CR, so the listener wakes for it
  std::vector<std::string> results;
};

TEST_F(BoardDispatchTest, ALineCutByTheEndOfAReadIsHandledWithItsRest) {
  // A read that ended inside a line dropped both of its pieces: the earth
  // resistance cut after R500 never reached the page, and the run ended on
  // Uc with an empty result and no verdict.
  const CutCase cases[] = {
      {"a result cut after the line before it",
       {">10R500:230.0:000\r\n>10R502:12.", "3:000\r\n>10R503:0.4:000\r\n"},
       {"Result 10 R500:230.0", "Result 10 R502:12.3", "Result 10 R503:0.4"}},
      {"a result cut in its checksum",
       {">10R502:12.3:000\r\n>10R503:0.4:0", "00\r\n"},
       {"Result 10 R502:12.3", "Result 10 R503:0.4"}},
      {"a line cut between its CR and LF",
       {">10R502:12.3:000\r", "\n>10R503:0.4:000\r\n"},
       {"Result 10 R502:12.3", "Result 10 R503:0.4"}},
      {"a line that parses without its end waits for it",
       {">10R502:12.3:000\r\n>10R503:0.4:000", "\r\n"},
       {"Result 10 R502:12.3", "Result 10 R503:0.4"}},
      {"a line that parses is nothing without its end",
       {">10R502:12.3:000\r\n>10R503:0.4:000"},
       {"Result 10 R502:12.3"}},
      {"a begun line that the next read does not go on with is dropped",
       {">10R502:12.3:000\r\n>10R50", ">10R503:0.4:000\r\n"},
       {"Result 10 R502:12.3", "Result 10 R503:0.4"}},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    hooks_->Reset(Idle(10));
    // Feed waits until a read is handled before the next one is written, so the pieces arrive as
    // separate blocks instead of merging in the terminal. In the first case "12." and "3:000" must
    // become the value 12.3. The case without a line end leaves its R503 piece in the receiver;
    // the next case begins with a new '>', so the piece is dropped and not joined.
    for (std::string_view read : c.reads) Feed(read);
    std::vector<std::string> results;
    for (const std::string& call : hooks_->Calls()) {
      if (call.rfind("Result", 0) == 0) results.push_back(call);
    }
    EXPECT_EQ(results, c.results);
  }
}

// The empty pieces between a CR and an LF give no entry, so text made of line ends alone gives an
// empty list. The second argument caps the count: with 2, "3" and "4" are left out. The results
// are views into the argument, which must outlive them.
TEST(BoardDispatch, SplitsLinesAtCrAndLf) {
  EXPECT_EQ(SplitBoardLines("a\r\nb\n\rc"), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_EQ(SplitBoardLines("\r\n\r\n"), std::vector<std::string_view>{});
  EXPECT_EQ(SplitBoardLines("1\r2\r3\r4", 2), (std::vector<std::string_view>{"1", "2"}));
}

// A refused line still takes a place, as an invalid record, so the index of a record matches the
// position of its line. "noise" is therefore record 1, and the K line stays record 2.
TEST(BoardDispatch, ParsedBlockKeepsRefusedLinesInPlace) {
  const std::vector<BoardMessage> records = ParseBoardBlock(">10R000:1:000\r\nnoise\r\n>10K406:2:000\r\n");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(records[0].IsValid());
  EXPECT_FALSE(records[1].IsValid());
  EXPECT_TRUE(records[2].IsIntermediate());
}

// The value is written with at least two digits, and the first two replace the characters at the
// position: 7 becomes 07, and 123 becomes 12. Text after them, such as NS, stays. The M part's
// digits begin at index 5 and the V part's at index 9, so "B3" gets seven spaces before its 04.
TEST(FirmwareText, PatchesTheTwoDigitsAtTheirPositions) {
  const struct {
    std::u16string text;
    int value;
    std::size_t position;
    std::u16string patched;
  } cases[] = {
      {u"B03.M01.V01", 7, kFirmwareVPartPosition, u"B03.M01.V07"},
      {u"B03.MXX.VXX", 12, kFirmwareMPartPosition, u"B03.M12.VXX"},
      {u"B03.MXX.VXXNS", 3, kFirmwareVPartPosition, u"B03.MXX.V03NS"},
      {u"B03.M01.V01", 123, kFirmwareMPartPosition, u"B03.M12.V01"},  // only the first two characters
      {u"B03.M", 5, kFirmwareMPartPosition, u"B03.M05"},                // short text padded, never overrun
      {u"B3", 4, kFirmwareVPartPosition, u"B3       04"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::WideToUtf8(c.text));
    EXPECT_EQ(PatchFirmwareText(c.text, c.value, c.position), c.patched);
  }
}

// The fraction is cut towards zero, so 7.9 gives 7 and -2.5 gives -2, not -3. Text that is no
// number gives 0, and so does 1e30, which an int cannot hold.
TEST(FirmwareText, ValueIsCutToAnInteger) {
  const struct {
    const char* line;
    int value;
  } cases[] = {{">10RD01:7.9:000", 7}, {">10RD01:-2.5:000", -2}, {">10RD01:x:000", 0}, {">10RD01:1e30:000", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    BoardMessage m;
    ASSERT_TRUE(m.Parse(c.line));
    EXPECT_EQ(TruncatedValue(m), c.value);
  }
}

// Line ends before the text are dropped, the byte 0xDC is taken out, and the result ends in one CR
// LF. Input of nothing but CRs still sends a bare line end. In the literal, the space after \xDC
// also ends the hex escape; a hex digit there would be read as part of it.
TEST(CalibPassThrough, AdapterTextReachesTheBoardWithLf) {
  const struct {
    std::string_view received;
    std::string sent;
  } cases[] = {
      {"\rCAL 1\r", "CAL 1\r\n"},
      {"\nCAL\xDC 2\r"sv, "CAL 2\r\n"},
      {"CAL 3\r", "CAL 3\r\n"},
      {"\r\r", "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.received));
    EXPECT_EQ(CalibAdapterToBoardText(c.received), c.sent);
  }
}

// NAKs from the board: the link's own last text goes out again, at most
// twice in a row; the third refusal ends a running measurement.
TEST_F(BoardDispatchTest, NakResendsTheLastTextTwiceThenEndsTheRun) {
  // A run must be going, because the third refusal ends one. The text sent next gives the link
  // something to repeat, and reading it back at the peer leaves the line empty, so whatever is
  // read in the loop must be a resend.
  hooks_->Reset(Running(1));
  link_.SendText(">01S110::248\r\n");
  ASSERT_EQ(peer_.ReadUntil('\n', 5000), ">01S110::248\r\n");

  for (int resend = 1; resend <= 2; ++resend) {
    Feed(">10N110::000\r\n");
    EXPECT_EQ(peer_.ReadUntil('\n', 5000), ">01S110::248\r\n") << "resend " << resend << " never came";
    EXPECT_EQ(receiver_->board.NakCounter(), resend);
  }
  Feed(">10N110::000\r\n");
  // The dispatch is done with the refusal: a resend would come before this.
  link_.SendText("sentinel\r\n");
  // Bytes arrive in the order they were sent, so reading the sentinel first proves that no third
  // resend went out, without waiting for a timeout.
  EXPECT_EQ(peer_.ReadUntil('\n', 5000), "sentinel\r\n") << "a third resend went out";
  // The list holds a single entry, so the two refusals answered by a resend made no hook call at
  // all. The count is back at 0 afterwards, and a later refusal starts a new series.
  EXPECT_EQ(hooks_->Calls(), (std::vector<std::string>{"ShowBoardErrorAndStop"}));
  EXPECT_EQ(receiver_->board.NakCounter(), 0);
}

TEST_F(BoardDispatchTest, ValidMessageClearsTheNakCount) {
  hooks_->Reset(Idle(0));
  link_.SendText(">01R000::245\r\n");
  peer_.ReadUntil('\n', 5000);
  Feed(">10N000::000\r\n");
  ASSERT_EQ(peer_.ReadUntil('\n', 5000), ">01R000::245\r\n");
  EXPECT_EQ(receiver_->board.NakCounter(), 1);

  // A valid message from the board clears the count even on page 0 without a run, where the result
  // goes to no page. The link's last text is unchanged, so the refusals below repeat the same
  // line.
  Feed(">10R000:1:000\r\n");
  EXPECT_EQ(receiver_->board.NakCounter(), 0);

  // Without a run the board's refusals end nothing once the resends are used.
  for (int i = 0; i < 3; ++i) Feed(">10N000::000\r\n");
  // Two resends of 14 bytes make the 28 read here. The third of the three refusals must add
  // nothing, which the sentinel then shows.
  EXPECT_EQ(peer_.ReadExactly(28, 5000), ">01R000::245\r\n>01R000::245\r\n");
  link_.SendText("sentinel\r\n");
  EXPECT_EQ(peer_.ReadUntil('\n', 5000), "sentinel\r\n") << "a third resend went out";
  // The valid message made hook calls of its own, so the list is not empty, and the check is for
  // the absence of this one call.
  for (const std::string& call : hooks_->Calls()) EXPECT_NE(call, "ShowBoardErrorAndStop");
}


// ---- Lines cut by noise, and pieces kept for their rest ----------------------------------
// The reads are handed to the receiver directly under the virtual clock, so
// the time between two reads is exact and takes no real time.

struct NoisyRead {
  std::uint64_t afterMs;  // virtual time since the read before
  std::string_view bytes;
};

// The reads are handed over in order to a receiver made for the case, so no piece left by one case
// can reach another.
struct NoisyCase {
  const char* name;
  std::vector<NoisyRead> reads;
  std::vector<std::string> results;  // what reaches the RPE 2-wire page
};

TEST(BoardNoisyLines, EachLineHoldsOneStartAndAPieceWaitsOnlyBrieflyForItsRest) {
  // A line cut by noise and followed by the next one was read as one line:
  // the cut ">10R000:0." and the next reading's end made a result of 0 ohm,
  // and a piece kept for seconds was joined to whatever came next.
  const std::string_view whole = ">10R000:5.000:232\r\n";
  // The cases place the limit for a waiting piece: its rest is joined after 50 ms and refused
  // after 100 ms. Joined, "0." and "125" give 0.125; refused, the late text has no start of its
  // own and gives nothing. A new '>' drops what stood before it at any age, so the cut reading
  // adds no result to the 5.000 that follows.
  const NoisyCase cases[] = {
      {"the whole line alone", {{0, whole}}, {"Result 1 R0:5.000"}},
      {"a noise byte before the line", {{0, "\xFF>10R000:5.000:232\r\n"}}, {"Result 1 R0:5.000"}},
      {"a cut line, a noise byte and the next line in one read",
       {{0, ">10R000:0.\xFF>10R000:5.000:232\r\n"}},
       {"Result 1 R0:5.000"}},
      {"a cut line and the next line in one read, no noise",
       {{0, ">10R000:0.>10R000:5.000:232\r\n"}},
       {"Result 1 R0:5.000"}},
      {"a cut line, then the noise byte and the next line", {{0, ">10R000:0."}, {5, "\xFF>10R000:5.000:232\r\n"}},
       {"Result 1 R0:5.000"}},
      {"a cut line, the noise byte, the next line: three reads",
       {{0, ">10R000:0."}, {5, "\xFF"}, {5, whole}},
       {"Result 1 R0:5.000"}},
      {"a line ending in the next read at once", {{0, ">10R000:0."}, {5, "125:217\r\n"}}, {"Result 1 R0:0.125"}},
      {"a line ending in a read 50 ms later", {{0, ">10R000:0."}, {50, "125:217\r\n"}}, {"Result 1 R0:0.125"}},
      {"a piece followed 100 ms later by text that would end it", {{0, ">10R000:0."}, {100, "125:217\r\n"}}, {}},
      {"a piece followed 8 s later by text that would end it", {{0, ">10R000:0."}, {8000, "125:217\r\n"}}, {}},
      {"a piece followed 101 ms later by text that would end it", {{0, ">10R000:0."}, {101, "125:217\r\n"}}, {}},
      {"a piece followed 8 s later by the noise byte and a line",
       {{0, ">10R000:0."}, {8000, "\xFF>10R000:5.000:232\r\n"}},
       {"Result 1 R0:5.000"}},
      {"a cut line's start with noise before it waits for its rest",
       {{0, ">10R001:0.2:000\r\n\xFF>10R000:5."}, {5, "000:232\r\n"}},
       {"Result 1 R1:0.2", "Result 1 R0:5.000"}},
  };
  // Time runs on through all the cases, which does no harm: what counts is the gap between two
  // reads of one case, and each case has its own receiver.
  platform::VirtualClock clock;
  for (const NoisyCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto hooks = std::make_shared<RecordingHooks>();
    hooks->Reset({1, true, true, false, false, false});
    BoardReceiver receiver(hooks);
    SerialLink link;  // never opened: nothing here answers the board
    for (const NoisyRead& read : c.reads) {
      // The clock moves before the read is handed over, so afterMs is the age of a waiting piece
      // when its possible rest arrives.
      clock.Advance(read.afterMs);
      receiver.HandleText(link, read.bytes);
    }
    std::vector<std::string> results;
    for (const std::string& call : hooks->Calls()) {
      if (call.rfind("Result", 0) == 0) results.push_back(call);
    }
    EXPECT_EQ(results, c.results);
  }
}

TEST(BoardNoisyLines, ALineBegunBeforeTheCalibrationPassThroughIsNeverJoinedAfterIt) {
  // A begun line waits for its rest; the pass-through's traffic between
  // them belongs to the PC, so the first block after it must not complete
  // the line begun before it, however soon it comes.
  platform::VirtualClock clock;  // no time passes: only the pass-through drops the piece
  // One receiver serves the whole test, since the begun line is kept inside it. The state is
  // switched through the hooks: the last flag turns the pass-through on for the second text and
  // off again for the third.
  auto hooks = std::make_shared<RecordingHooks>();
  BoardReceiver receiver(hooks);
  SerialLink link;
  hooks->Reset({9, false, false, false, false, false});
  receiver.HandleText(link, ">10R500:0.");
  hooks->Reset({9, false, false, false, false, true});
  receiver.HandleText(link, "CAL 1 OK\r\n");
  // Reset also empties the log, so this list covers the pass-through alone: the text is forwarded
  // whole and no line in it is dispatched.
  EXPECT_EQ(hooks->Calls(), std::vector<std::string>{"Forward CAL 1 OK\r\n"});
  hooks->Reset({9, false, false, false, false, false});
  // Had the piece been kept, this would complete it to R500 with the value 0.125. The complete
  // line after it shows that the receiver takes results again, so the single expected entry is not
  // due to a receiver that has stopped working.
  receiver.HandleText(link, "125:217\r\n");
  receiver.HandleText(link, ">10R500:7:000\r\n");
  std::vector<std::string> results;
  for (const std::string& call : hooks->Calls()) {
    if (call.rfind("Result", 0) == 0) results.push_back(call);
  }
  EXPECT_EQ(results, std::vector<std::string>{"Result 9 R500:7"})
      << "the piece begun before the pass-through was joined to the block after it";
}

}  // namespace
}  // namespace instrument

// The board link against the board simulator: frames out through the real
// link, answers back through the listener and the dispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/board_dispatch.h"
#include "instrument/board_protocol.h"
#include "instrument/serial_link.h"
#include "link_fixture.h"
#include "recording_hooks.h"

namespace instrument {
namespace {

using testing::RecordingHooks;
using testing::WaitFor;

// Runs the real serial link against the simulated board. Each test starts the board with a
// scenario, sets up the recording hooks, sends text over the link and then waits for the answers,
// which come back asynchronously through the receiver into the hooks' call list. The hooks must be
// reset before the first send, since an answer may arrive at once.
class BoardLinkSimTest : public testing::BoardSimTest {
 protected:
  // Hides the base function of the same name, so the call inside has to be qualified. A null
  // scenario is passed on unchanged.
  void StartBoard(const char* scenarioText) {
    BoardSimTest::StartBoard(scenarioText, std::make_shared<BoardReceiver>(hooks_));
  }

  // Shared with the receiver, so the test can read the calls while the link is still delivering
  // lines.
  std::shared_ptr<RecordingHooks> hooks_ = std::make_shared<RecordingHooks>();
};

TEST_F(BoardLinkSimTest, GreetingBringsTheStartUpStateToTheACodeHandler) {
  StartBoard(nullptr);
  hooks_->Reset({});
  link_.SendText("\r\n");
  link_.SendText(std::string(kBoardSelectAFrame));

  const std::vector<std::string> expected = {"ClearAnswerPending", "ACode R0:230.0", "ClearAnswerPending",
                                             "ACode R1:50.0",      "ClearAnswerPending", "ACode R2:0",
                                             "ClearAnswerPending", "ACode R3:1",         "ClearAnswerPending",
                                             "ACode R4:1",         "ClearAnswerPending", "ACode R5:0"};
  // Waiting for at least twelve calls, two per A-code line, lets a surplus call end the wait too;
  // the exact comparison then reports it.
  EXPECT_TRUE(WaitFor([&] { return hooks_->Calls().size() >= expected.size(); }))
      << "the six A-code lines never reached the handler";
  EXPECT_EQ(hooks_->Calls(), expected);
}

// The two "once" replies refuse the first two frames and the "on" reply accepts the third: one
// send plus two repeats gives three receipts. The refusals themselves leave no hook call.
TEST_F(BoardLinkSimTest, RefusedFrameIsSentAgainUntilTheBoardAcceptsIt) {
  StartBoard(
      "once >01S110::248\n  reply >10N110::\n"
      "once >01S110::248\n  reply >10N110::\n"
      "on >01S110::248\n  reply >10A110::\n");
  hooks_->Reset({2, true, false, false, false, false});
  link_.SendText(">01S110::248\r\n");

  ASSERT_TRUE(WaitFor([&] { return !hooks_->Calls().empty(); })) << "the board's acknowledge never arrived";
  EXPECT_EQ(hooks_->Calls(), (std::vector<std::string>{"StopMeasurementPageTimer"}));
  EXPECT_EQ(TimesReceived(">01S110::248"), 3u);
}

// Here every frame is refused, so the third refusal ends the run instead of causing a fourth send.
TEST_F(BoardLinkSimTest, BoardThatKeepsRefusingEndsTheRunWithTheBoardError) {
  StartBoard("on >01S110::248\n  reply >10N110::\n");
  hooks_->Reset({2, true, false, false, false, false});
  link_.SendText(">01S110::248\r\n");

  ASSERT_TRUE(WaitFor([&] { return !hooks_->Calls().empty(); })) << "the run was never ended";
  EXPECT_EQ(hooks_->Calls(), (std::vector<std::string>{"ShowBoardErrorAndStop"}));
  // A board line after the refusals: once the dispatch has taken it, it is
  // done with the third refusal, and the link's sentinel then follows
  // anything that refusal sent.
  ASSERT_TRUE(sim_->Send(BuildBoardFrame(">10R100:1:")));
  // The second call comes from the R100 line, after the board error already recorded.
  ASSERT_TRUE(WaitFor([&] { return hooks_->Calls().size() == 2; })) << "the board's line after the refusals never arrived";
  WaitForEarlierFrames();
  EXPECT_EQ(TimesReceived(">01S110::248"), 3u) << "the frame went out other than once and twice again";
}

}  // namespace
}  // namespace instrument

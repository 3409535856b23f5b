// A board status (K) line and the result lines after it, in one read.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "instrument/board_dispatch.h"
#include "instrument/board_protocol.h"
#include "recording_hooks.h"

namespace instrument {
namespace {

using testing::RecordingHooks;

// The pages' answer to one status code: the residual-voltage page starts its
// run on K603, a power event ends the run, and the end of an auto step shows
// the next step's page with its run going.
class StatusHooks : public RecordingHooks {
 public:
  struct After {
    int code = -1;  // the status code that changes the state; -1: none does
    int page = 0;
    bool running = false;
  };
  explicit StatusHooks(After after) : after_(after) {}

  int ShownPage() override { return passed_ ? after_.page : RecordingHooks::ShownPage(); }
  bool MeasurementRunning() override { return passed_ ? after_.running : RecordingHooks::MeasurementRunning(); }
  void PassIntermediate(int page, BoardMessage& m) override {
    RecordingHooks::PassIntermediate(page, m);
    if (m.GetCode() == after_.code) passed_ = true;
  }

 private:
  After after_;
  bool passed_ = false;
};

struct BatchCase {
  const char* name;
  RecordingHooks::State state;
  StatusHooks::After after;
  std::string_view read;
  std::vector<std::string> calls;  // what reaches the pages and the polling, in order
};

TEST(BoardBatchedLines, AStatusAndTheResultsAfterItInOneReadAreAllHandedOnInOrder) {
  // A status line followed by result lines in the same read lost the
  // results: the power run's first set never started the read requests, and
  // the residual voltage never showed its result or verdict.
  const BatchCase cases[] = {
      {"power: the run's start and its first set",
       {5, true, false, false, false, false},
       {},
       ">10K803::000\r\n>10R800:1500.0:000\r\n>10R801:1400.0:000\r\n>10R802:0.93:000\r\n"
       ">10R803:230.0:000\r\n>10R804:6.5:000\r\n>10R805:0.0008:000\r\n",
       {"Pass 5 K803:", "Result 5 R800:1500.0", "Result 5 R801:1400.0", "Result 5 R802:0.93",
        "Result 5 R803:230.0", "Result 5 R804:6.5", "StartBoardPolling", "Result 5 R805:0.0008"}},
      {"residual voltage: measuring, then the results and the verdict",
       {7, false, false, false, false, false},
       {603, 7, true},
       ">10K603::000\r\n>10R600:231:000\r\n>10R601:215:000\r\n>10R604:31:000\r\n>10R605::000\r\n"
       ">10R602::000\r\n",
       {"Pass 7 K603:", "Result 7 R600:231", "Result 7 R601:215", "Result 7 R604:31", "Result 7 R605:",
        "Result 7 R602:"}},
      {"residual voltage: ready and measuring, then a result",
       {7, false, false, false, false, false},
       {603, 7, true},
       ">10K600::000\r\n>10K603::000\r\n>10R604:31:000\r\n",
       {"Pass 7 K600:", "Pass 7 K603:", "Result 7 R604:31"}},
      {"a status between results keeps its place",
       {4, true, true, false, false, false},
       {},
       ">10R700:0.8:000\r\n>10K706::000\r\n>10R702:510:000\r\n",
       {"Result 4 R700:0.8", "Pass 4 K706:", "Result 4 R702:510"}},
      {"results after the status that ended the run are no readings of it",
       {5, true, true, false, false, false},
       {800, 5, false},
       ">10K800::000\r\n>10R800:1500.0:000\r\n",
       {"Pass 5 K800:"}},
      {"results after a status that moved to another page do not reach that page",
       {5, true, true, false, false, false},
       {800, 1, true},
       ">10K800::000\r\n>10R800:1500.0:000\r\n>10R805:0.0008:000\r\n",
       {"Pass 5 K800:"}},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto hooks = std::make_shared<StatusHooks>(c.after);
    hooks->Reset(c.state);
    BoardReceiver receiver(hooks);
    SerialLink link;  // never opened: nothing here answers the board
    EXPECT_FALSE(receiver.HandleText(link, c.read)) << "a read with a status ends the reading of its event";
    std::vector<std::string> calls;
    for (const std::string& call : hooks->Calls()) {
      if (call.rfind("Result", 0) == 0 || call.rfind("Pass", 0) == 0 || call == "StartBoardPolling") {
        calls.push_back(call);
      }
    }
    EXPECT_EQ(calls, c.calls);
  }
}

}  // namespace
}  // namespace instrument

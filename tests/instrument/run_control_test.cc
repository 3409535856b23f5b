// Run control over its real state, timers and board link: routines are
// registered as a page would, the shell is a recording stand-in, and frames
// go through a real link to the board simulator.
#include "instrument/run_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "instrument/board_dispatch.h"
#include "link_fixture.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace instrument {
namespace {

using testing::WaitFor;
using Calls = std::vector<std::string>;

// Stands in for the shell; every call and every routine call lands in one log.
class TestShell : public RunShell {
 public:
  // The atomics let a test change these answers while a timer or board thread is asking for them.
  std::atomic<int> page{0};
  // Kept apart from `page`: starts and stops go by the page, while the poll timer and the
  // no-answer check go by the function.
  std::atomic<int> function{0};
  std::atomic<bool> autoRun{false};
  std::atomic<bool> autoEdit{false};
  std::atomic<bool> messageShown{false};
  std::atomic<int> zlineMode{0};
  std::atomic<int> leakMode{0};
  std::u16string hardware = u"07";
  // LnMeas hands out the address of this object, so the code under test writes straight into it
  // and tests read the results here.
  LnMeasValues ln;
  // Keeps each warning whole, since the log holds only its text id. TakeCalls does not empty it,
  // so warnings add up over a test.
  std::vector<Warning> warnings;

  void Log(std::string call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
  }
  // Swapping under the lock empties the log in the same step, so each result holds just the calls
  // since the last one. Tests also call it to throw away what their preparation logged.
  Calls TakeCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    Calls out;
    out.swap(calls_);
    return out;
  }

  int CurrentPageId() override { return page; }
  int CurrentFunction() override { return function; }
  bool AutoRunMode() override { return autoRun; }
  bool AutoEditMode() override { return autoEdit; }
  bool MessageShown() override { return messageShown; }
  void ShowWarning(const Warning& w) override {
    // Log locks mutex_ itself, so it must be finished before the lock below is taken; the other
    // way round would block on the non-recursive mutex.
    Log("ShowWarning " + std::to_string(w.textId));
    std::lock_guard<std::mutex> lock(mutex_);
    warnings.push_back(w);
  }
  void StartMeasurementPageTimer() override { Log("StartMeasurementPageTimer"); }
  void StopMeasurementPageTimer() override { Log("StopMeasurementPageTimer"); }
  void StepCurrentPageTimer() override { Log("StepCurrentPageTimer"); }
  void SetIndicatorOn(int type) override { Log("SetIndicatorOn " + std::to_string(type)); }
  void SetIndicatorOff(int type) override { Log("SetIndicatorOff " + std::to_string(type)); }
  void PlayButtonSound() override { Log("PlayButtonSound"); }
  int ZlineMode() override { return zlineMode; }
  int LeakMode() override { return leakMode; }
  LnMeasValues* LnMeas() override { return &ln; }
  std::u16string HardwareVersion() override { return hardware; }
  // Both arguments go into one entry: reduced without type B reads "SetBoardVariant reduced, no
  // type B", and a full board reads "SetBoardVariant full".
  void SetBoardVariant(bool reduced, bool rcdTypeBUnavailable) override {
    Log(std::string("SetBoardVariant ") + (reduced ? "reduced" : "full") +
        (rcdTypeBUnavailable ? ", no type B" : ""));
  }

 private:
  std::mutex mutex_;
  Calls calls_;
};

class RunControlTest : public testing::BoardSimTest {
 protected:
  // Run state is reached through the global Run(), so it is reset before each test or one test's
  // flags would carry into the next. The shell is set after the reset.
  void SetUp() override {
    BoardSimTest::SetUp();
    ResetRunControl();
    SetRunShell(&shell_);
  }
  // The reset comes first, while the shell and the link that run control was given still exist.
  void TearDown() override {
    ResetRunControl();
    BoardSimTest::TearDown();
  }

  // Routines that log their calls; `start` and `stop` give the results.
  void Register(int page, bool startResult, std::function<bool()> stop = nullptr) {
    // The routines capture the fixture, so they may be called only while it lives. Registering a
    // page again replaces its routines, which the tables below rely on when a page has several
    // rows.
    RunRoutines r;
    r.start = [this, startResult] {
      shell_.Log("start");
      return startResult;
    };
    // A stop routine returns false to let the run end and true to keep it going. A routine passed
    // in replaces the logging default completely, so it must log "stop" itself if the test looks
    // for that entry.
    r.stop = stop ? stop : [this] {
      shell_.Log("stop");
      return false;
    };
    r.onBoardMessage = [this](BoardMessage& m) { shell_.Log("OnBoardMessage " + std::to_string(m.GetCode())); };
    r.onMeasurementEnded = [this] { shell_.Log("OnMeasurementEnded"); };
    RegisterRunRoutines(page, std::move(r));
  }

  // The board link wired as the program wires it, with `hooks` receiving.
  void StartBoard(const char* scenarioText, std::shared_ptr<BoardDispatchHooks> hooks) {
    // The receiver is made here and takes over this reference to the hooks. Run control is given
    // the link only after the link has been started.
    BoardSimTest::StartBoard(scenarioText, std::make_shared<BoardReceiver>(std::move(hooks)));
    SetBoardLink(&link_);
  }

  TestShell shell_;
};

// The order differs by page. kRpe2Wire and kRpe4Wire call the start routine first, and a false
// result ends the run before the page timer starts. kRiso starts the timer first, and neither
// kRiso nor kPower ends the run on a false result.
TEST_F(RunControlTest, StartMeasurementRunsTheShownPagesStepsInOrder) {
  // `startResult` is what the page's start routine returns, and `calls` is the complete log
  // expected from one start. `running` also gives the expected StopAllowed, because the two must
  // agree after a start.
  struct Case {
    int page;
    bool startResult;
    bool autoEdit;
    Calls calls;
    bool running;
    bool runEnded;
  };
  // Editing an auto test skips the start routine for kUres but not for kZline. Pages 0 and 37 get
  // routines too, yet a start there calls none of them and still marks the run as running.
  const Case cases[] = {
      {kRpe2Wire, true, false, {"start", "StartMeasurementPageTimer", "SetIndicatorOff 1"}, true, false},
      {kRpe2Wire, false, false, {"start"}, false, true},
      {kRpe4Wire, true, false, {"start", "StartMeasurementPageTimer", "SetIndicatorOff 1"}, true, false},
      {kRpe4Wire, false, false, {"start"}, false, true},
      {kRiso, true, false, {"StartMeasurementPageTimer", "SetIndicatorOff 1", "start"}, true, false},
      {kRiso, false, false, {"StartMeasurementPageTimer", "SetIndicatorOff 1", "start"}, true, false},
      {kHvFlash, true, false, {}, true, false},
      {kPower, true, false, {"start"}, true, false},
      {kPower, false, false, {"start"}, true, false},
      {kClamp, true, false, {"start", "StartMeasurementPageTimer"}, true, false},
      {kUres, true, false, {"start", "StartMeasurementPageTimer", "SetIndicatorOff 1"}, true, false},
      {kUres, true, true, {"StartMeasurementPageTimer", "SetIndicatorOff 1"}, true, false},
      {kRcd, true, false, {"start", "StartMeasurementPageTimer", "SetIndicatorOff 1"}, true, false},
      {kZline, true, false, {"start", "StartMeasurementPageTimer", "SetIndicatorOff 1"}, true, false},
      {kZline, true, true, {"start", "StartMeasurementPageTimer", "SetIndicatorOff 1"}, true, false},
      {kRa, true, false, {"PlayButtonSound", "start", "SetIndicatorOff 1"}, true, false},
      {kLeak, true, false, {"start", "StartMeasurementPageTimer"}, true, false},
      {kPhase, true, false, {"start"}, true, false},
      {kVisualInspection, true, false, {}, true, false},
      {0, true, false, {}, true, false},
      {37, true, false, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page));
    Register(c.page, c.startResult);
    shell_.page = c.page;
    shell_.autoEdit = c.autoEdit;
    instrument::Run().RunEnded = true;  // left from the previous run
    instrument::Run().StopAcknowledged = true;
    StartMeasurement();
    // Taking the calls also empties the log, so the next row starts from nothing although no stop
    // runs between rows.
    EXPECT_EQ(shell_.TakeCalls(), c.calls);
    EXPECT_EQ(instrument::Run().MeasurementRunning.load(), c.running);
    EXPECT_EQ(StopAllowed(), c.running);
    EXPECT_EQ(instrument::Run().RunEnded.load(), c.runEnded);
    EXPECT_FALSE(instrument::Run().StopAcknowledged) << "a stale acknowledgement survived the start";
    // The kLeak row follows kRa with no stop between them, so it also shows that a start clears
    // the flag left by the run before.
    EXPECT_EQ(instrument::Run().StartTimeTaken.load(), c.page == kRa) << "only earth resistance takes its time at the start";
  }
}

TEST_F(RunControlTest, AutoTestPausesBeforeTheStart) {
  // Virtual time moves only by Advance and by sleeps in the code under test, so the pause can be
  // compared exactly instead of within a range.
  platform::VirtualClock clock;
  Register(kPower, true);
  shell_.page = kPower;
  shell_.autoRun = true;
  const std::uint64_t before = clock.Now();
  StartMeasurement();
  EXPECT_EQ(clock.Now() - before, kAutoStartPauseMs);
  shell_.autoRun = false;
  // With auto test off the clock must not move at all, which shows that the pause belongs to that
  // mode and not to every start.
  const std::uint64_t again = clock.Now();
  StartMeasurement();
  EXPECT_EQ(clock.Now(), again);
}

TEST_F(RunControlTest, AutoTestPausesBeforeTheStartRoutineOfEveryFunctionButHvAndRcd) {
  platform::VirtualClock clock;
  const struct {
    int page;
    std::uint64_t pauseMs;
  } cases[] = {
      {kRpe2Wire, 400}, {kRpe4Wire, 400}, {kRiso, 400}, {kHvFlash, 0},  {kPower, 400},
      {kClamp, 400},    {kUres, 400},     {kRcd, 0},    {kZline, 400},  {kRa, 400},
      {kLeak, 400},     {kPhase, 400},    {kVisualInspection, 0},        {0, 0},
  };
  shell_.autoRun = true;
  for (const auto& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page));
    std::uint64_t before = clock.Now();
    // Stays 0 when the page has no start routine called, as for kHvFlash, kVisualInspection and
    // page 0. The order check below is then skipped.
    std::uint64_t atStart = 0;
    RunRoutines r;
    // Reading the clock inside the routine separates a pause before the start from one after it;
    // the total alone would be 400 ms in both cases. The routine refers to locals of this pass, so
    // it must not be called once the pass is over.
    r.start = [&] {
      atStart = clock.Now();
      return true;
    };
    RegisterRunRoutines(c.page, std::move(r));
    shell_.page = c.page;
    StartMeasurement();
    EXPECT_EQ(clock.Now() - before, c.pauseMs);
    if (atStart != 0) {
      EXPECT_EQ(atStart - before, c.pauseMs) << "the pause did not come before the start routine";
    }
  }
}

// Each row runs a whole start and stop. The three result pages kRpe2Wire, kRpe4Wire and kRiso
// leave RunEnded set, and kUres, kRcd, kZline and kRa leave polling on, because there the page's
// own stop routine has to switch it off.
TEST_F(RunControlTest, CompletedStopEndsTheRunAndSwitchesPollingByFunction) {
  const struct {
    int page;
    bool routine;      // the page's stop routine is called
    bool runEnded;     // late results must not start polling again
    bool pollingKept;  // the page stops polling itself
  } cases[] = {
      {kRpe2Wire, true, true, false}, {kRpe4Wire, true, true, false}, {kRiso, true, true, false},
      {kHvFlash, true, false, false}, {kPower, true, false, false},   {kClamp, true, false, false},
      {kUres, true, false, true},     {kRcd, true, false, true},      {kZline, true, false, true},
      {kRa, true, false, true},       {kLeak, true, false, false},    {kPhase, true, false, false},
      {kVisualInspection, true, false, false},                        {0, false, false, false},
      {37, false, false, false},
  };
  for (const auto& c : cases) {
    const int page = c.page;
    SCOPED_TRACE("page " + std::to_string(page));
    Register(page, true);
    shell_.page = page;
    StartMeasurement();
    // Polling and the two flags are switched on by hand, so that the checks after the stop can
    // tell cleared from never set.
    StartBoardPolling();
    instrument::Run().PollingStarted = true;
    instrument::Run().Indicator2On = true;
    shell_.TakeCalls();

    StopMeasurement();
    // The stop routine runs before the common winding down, hence "stop" goes in at the front.
    // Pages 0 and 37 have no routine called and log just these three entries. The entry for
    // indicator 2 is there because Indicator2On was set above.
    Calls expected = {"StepCurrentPageTimer", "SetIndicatorOn 1", "SetIndicatorOff 2"};
    if (c.routine) expected.insert(expected.begin(), "stop");
    EXPECT_EQ(shell_.TakeCalls(), expected);
    EXPECT_FALSE(instrument::Run().MeasurementRunning);
    EXPECT_FALSE(StopAllowed());
    EXPECT_FALSE(instrument::Run().PollingStarted);
    EXPECT_FALSE(instrument::Run().Indicator2On);
    EXPECT_EQ(instrument::Run().RunEnded.load(), c.runEnded);
    EXPECT_EQ(instrument::Run().BoardPollingOn.load(), c.pollingKept) << "polling was switched by the wrong side";

    // The first stop already ended the run, so this one must return without calling the routine or
    // touching the timer and indicators.
    StopMeasurement();
    EXPECT_EQ(shell_.TakeCalls(), Calls{}) << "a second stop found a run to stop";
  }
}

TEST_F(RunControlTest, DeferringRoutineStopsAtTheSecondRequestOrAtOnceWithAMessageShown) {
  // DeferStop returns true for a first request, which the routine passes on to keep the run going.
  // It returns false for the second request, or at once while a message is shown, and then the
  // routine does its real stop.
  Register(kZline, true, [this] {
    if (DeferStop()) return true;
    shell_.Log("stop");
    return false;
  });
  shell_.page = kZline;

  StartMeasurement();
  StopMeasurement();
  EXPECT_TRUE(instrument::Run().MeasurementRunning) << "the first STOP ended a deferring run";
  EXPECT_TRUE(instrument::Run().StopRequested);
  EXPECT_TRUE(StopAllowed());
  // Drops what the start and the deferred stop logged, so that the front entry checked below comes
  // from the second stop.
  shell_.TakeCalls();
  StopMeasurement();
  EXPECT_FALSE(instrument::Run().MeasurementRunning) << "the second STOP did not end the run";
  EXPECT_FALSE(instrument::Run().StopRequested);
  EXPECT_EQ(shell_.TakeCalls().front(), "stop");

  StartMeasurement();
  // This run has had no STOP yet, so without the shown message the request below would be deferred
  // like the first one above.
  shell_.messageShown = true;
  StopMeasurement();
  EXPECT_FALSE(instrument::Run().MeasurementRunning) << "a STOP under a shown message was deferred";
}

TEST_F(RunControlTest, StopThatKeepsTheRunGoingClearsPollingStartedOnlyForThePhaseRotation) {
  for (int page : {kPhase, kZline, kVisualInspection}) {
    SCOPED_TRACE("page " + std::to_string(page));
    // This routine always asks for the run to go on, so no stop in this test reaches the winding
    // down and the log stays empty.
    Register(page, true, [] { return true; });
    shell_.page = page;
    StartMeasurement();
    instrument::Run().PollingStarted = true;
    shell_.TakeCalls();
    StopMeasurement();
    EXPECT_TRUE(instrument::Run().MeasurementRunning);
    EXPECT_TRUE(StopAllowed()) << "a run that goes on cannot be stopped again";
    // For kPhase a refused stop still clears PollingStarted; for kZline and kVisualInspection the
    // flag stays as it was set above.
    EXPECT_EQ(instrument::Run().PollingStarted.load(), page != kPhase);
    EXPECT_EQ(shell_.TakeCalls(), Calls{}) << "a run that goes on was wound down";
  }
}

TEST_F(RunControlTest, ConcurrentStopsRunTheStopRoutineOnce) {
  std::atomic<int> stops{0};
  Register(kRpe4Wire, true, [&] {
    ++stops;
    // Holds the routine open for 30 ms so that the other threads ask for a stop while the first
    // one is still inside it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return false;
  });
  shell_.page = kRpe4Wire;
  for (int round = 0; round < 5; ++round) {
    StartMeasurement();
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      // The threads spin on `go` so that they reach StopMeasurement close together, not one by one
      // as they are created.
      threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        StopMeasurement();
      });
    }
    go = true;
    for (auto& t : threads) t.join();
    // The exchange reads the count and sets it back to 0 for the next round. All threads are
    // joined by now, so no late stop can add to it.
    EXPECT_EQ(stops.exchange(0), 1) << "round " << round;
    EXPECT_FALSE(instrument::Run().MeasurementRunning);
  }
}

// The inner call comes on the same thread as the outer one, so a plain lock held around the
// routine would wait for itself. The inner call must also not start the routine again, or it would
// recurse without end; a count of 1 shows both.
TEST_F(RunControlTest, StopReachedAgainFromInsideTheStopRoutineDoesNotDeadlock) {
  int stops = 0;
  Register(kHvFlash, true, [&] {
    ++stops;
    StopMeasurement();  // the HV end path comes back here
    return false;
  });
  shell_.page = kHvFlash;
  StartMeasurement();
  StopMeasurement();
  EXPECT_EQ(stops, 1);
}

TEST_F(RunControlTest, PollFrameByFunctionAndPageMode) {
  struct Case {
    int function;
    bool running;
    int zline;
    int leak;
    std::string_view frame;
  };
  // kHvFlash is polled only while its run is going. kZline gives a frame in mode 5 but none in
  // modes 11 and 13. kLeak borrows a frame by mode: 16 gives the one of kPower, 15 the one of
  // kClamp. An empty frame means there is nothing to send.
  const Case cases[] = {
      {kRpe2Wire, false, 0, 0, ">01R000::245\r\n"}, {kRpe4Wire, false, 0, 0, ">01R100::246\r\n"},
      {kRiso, false, 0, 0, ">01R400::249\r\n"},     {kHvFlash, false, 0, 0, ""},
      {kHvFlash, true, 0, 0, ">01R700::252\r\n"},   {kPower, false, 0, 0, ">01R800::253\r\n"},
      {kClamp, false, 0, 0, ">01R900::254\r\n"},    {kUres, false, 0, 0, ">01R600::251\r\n"},
      {kRcd, false, 0, 0, ">01R200::247\r\n"},      {kZline, false, 5, 0, ">01R500::250\r\n"},
      {kZline, false, 11, 0, ""},                   {kZline, false, 13, 0, ""},
      {kRa, false, 0, 0, ">01R500::250\r\n"},       {kLeak, false, 0, 16, ">01R800::253\r\n"},
      {kLeak, false, 0, 15, ">01R900::254\r\n"},    {kPhase, false, 0, 0, ">01R300::248\r\n"},
      {kVisualInspection, true, 0, 0, ""},          {0, true, 0, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PollFrame(c.function, c.running, c.zline, c.leak), c.frame)
        << "function " << c.function << " zline mode " << c.zline << " leak mode " << c.leak;
  }
}

TEST_F(RunControlTest, PollTimerWritesTheReadRequestEvery500MsWhilePollingIsOn) {
  StartBoard("", std::make_shared<RunDispatchHooks>());
  platform::VirtualClock clock;
  shell_.function = kRpe2Wire;
  StartBoardPollTimer();

  // The ticks at 500 and 1000 ms find polling off and send nothing, so the next one is due at
  // 1500.
  clock.Advance(1200);
  // Frames cross a real link, so the count is read only after those already sent have arrived;
  // otherwise an unwanted frame still on its way would be missed.
  WaitForEarlierFrames();
  EXPECT_EQ(TimesReceived(">01R000::245"), 0u) << "a request went out with polling off";

  // A tick that polls writes after its 100 ms pause and re-arms after that:
  // ticks at 1500 and 2100 write at 1600 and 2200.
  StartBoardPolling();
  // Moves the clock from 1200 to 2400 ms, past both writes at 1600 and 2200. The tick after that
  // is due 500 ms after the second write, at 2700.
  clock.Advance(1200);
  EXPECT_TRUE(WaitFor([&] { return TimesReceived(">01R000::245") == 2; }))
      << "two ticks never brought two read requests; got " << TimesReceived(">01R000::245");

  shell_.function = kRiso;
  // Ends at 3000 ms: the tick at 2700 writes at 2800 and re-arms for 3300, so exactly one kRiso
  // request goes out.
  clock.Advance(600);  // tick at 2700
  EXPECT_TRUE(sim_->WaitForLine(">01R400::249", 5000)) << "the request did not follow CurrentFunction";

  // From here the ticks find either editing in progress or polling off. Polling is still on during
  // the first stretch, so editing alone has to hold the requests back.
  shell_.autoEdit = true;
  clock.Advance(1200);
  shell_.autoEdit = false;
  StopBoardPolling();
  clock.Advance(2000);
  // The clock has settled: every tick due has written what it writes.
  WaitForEarlierFrames();
  EXPECT_EQ(TimesReceived(">01R400::249"), 1u) << "a request went out while editing or with polling off";
  EXPECT_EQ(TimesReceived(">01R000::245"), 2u);
}

TEST_F(RunControlTest, TimeOutStopsTheRunFromItsOwnThreadAtTheLimit) {
  platform::VirtualClock clock;
  // Written on the time-out's thread and read on the test's, hence atomic.
  std::atomic<bool> requestedAtStop{false};
  Register(kRiso, true, [&] {
    requestedAtStop = instrument::Run().StopRequested.load();
    shell_.Log("stop");
    return false;
  });
  shell_.page = kRiso;
  StartMeasurement();
  InitTimeoutTimer(3);

  // The chain steps once a second and counts from 1. The steps at 1000 and 2000 ms bring
  // TimeoutElapsed to 3, and the one at 3000 ms is the expiry, so 2999 is the last moment at which
  // the run must still be going.
  clock.Advance(2999);
  EXPECT_TRUE(instrument::Run().MeasurementRunning) << "the run stopped before its time-out";
  EXPECT_EQ(instrument::Run().TimeoutElapsed.load(), 3);
  clock.Advance(1);
  // The stop runs on a thread of its own, so Advance can return before it is done and the test has
  // to wait for it.
  EXPECT_TRUE(WaitFor([] { return !instrument::Run().MeasurementRunning; })) << "the time-out never stopped the run";
  EXPECT_TRUE(requestedAtStop) << "the stop routine ran without StopRequested";
  EXPECT_TRUE(instrument::Run().RunTimedOut);
  EXPECT_TRUE(instrument::Run().TimeoutReached);
  const std::string log = DebugLog();
  // The log texts are matched to the letter, including the two spaces before the line break, so a
  // change to the wording in run control has to be made here too.
  EXPECT_NE(log.find("InitTimeoutTimer( 3 s)  \n"), std::string::npos);
  EXPECT_NE(log.find("---->>TimerTimeOut naprozimo se enkrat 2  \n"), std::string::npos);
  EXPECT_NE(log.find("---->>TimerTimeOut naprozimo se enkrat 3  \n"), std::string::npos);

  StartMeasurement();
  EXPECT_FALSE(instrument::Run().RunTimedOut) << "the start kept the last run's time-out";
}

TEST_F(RunControlTest, SkippedTimeOutEndsTheChainWithoutStopping) {
  platform::VirtualClock clock;
  Register(kRpe2Wire, true);
  shell_.page = kRpe2Wire;
  StartMeasurement();
  // The expiry uses this flag up: it is false again afterwards, so it spares one time-out and not
  // the ones after it.
  instrument::Run().SkipNextTimeout = true;
  InitTimeoutTimer(2);
  // Goes far past the 2 s limit. The count stays at 2, reached by the step at 1000 ms, which shows
  // that no step followed the expiry at 2000.
  clock.Advance(10000);
  EXPECT_TRUE(instrument::Run().MeasurementRunning);
  EXPECT_FALSE(instrument::Run().SkipNextTimeout);
  EXPECT_FALSE(instrument::Run().TimeoutReached);
  EXPECT_EQ(instrument::Run().TimeoutElapsed.load(), 2) << "the chain went on after the skipped expiry";
}

TEST_F(RunControlTest, ReplacedOrStoppedTimeOutNeverFires) {
  platform::VirtualClock clock;
  Register(kRpe2Wire, true);
  shell_.page = kRpe2Wire;
  StartMeasurement();
  InitTimeoutTimer(2);
  clock.Advance(1500);
  InitTimeoutTimer(5);
  // The clock now stands at 5500 ms. The first chain would have expired at 2000, and the second,
  // set at 1500, is due at 6500, so a run that still goes on shows the first was dropped.
  clock.Advance(4000);
  EXPECT_TRUE(instrument::Run().MeasurementRunning) << "the replaced chain still counted";
  StopTimeoutTimer();
  // Runs on to 10500 ms, well past the 6500 at which the stopped chain would have expired.
  clock.Advance(5000);
  EXPECT_TRUE(instrument::Run().MeasurementRunning) << "a stopped time-out fired";
}

TEST_F(RunControlTest, RefreshStepsThePageEachSecondUntilTheRunEnds) {
  platform::VirtualClock clock;
  // The flag is set by hand instead of through StartMeasurement, so that only the refresh timer
  // adds to the log.
  instrument::Run().MeasurementRunning = true;
  StartRefreshTimer();
  clock.Advance(3000);
  EXPECT_EQ(shell_.TakeCalls(), (Calls{"StepCurrentPageTimer", "StepCurrentPageTimer", "StepCurrentPageTimer"}));
  instrument::Run().MeasurementRunning = false;
  // One tick that finds no run ends the chain for good. Setting the flag again below does not
  // revive it; a new run needs StartRefreshTimer again.
  clock.Advance(1000);
  instrument::Run().MeasurementRunning = true;
  clock.Advance(5000);
  EXPECT_EQ(shell_.TakeCalls(), Calls{}) << "the refresh went on after the run ended";
}

TEST_F(RunControlTest, NoAnswerCheckHandsTheEndCodeOnceAfterTheGrace) {
  platform::VirtualClock clock;
  RunDispatchHooks hooks;
  // Each pair is a function and the code its page is given when the board does not answer: 5, 105
  // and 701.
  for (const auto& [function, code] : {std::pair{kRpe2Wire, 5}, std::pair{kRpe4Wire, 105}, std::pair{kHvFlash, 701}}) {
    SCOPED_TRACE("function " + std::to_string(function));
    Register(function, true);
    shell_.function = function;
    // As the start routines do.
    instrument::Run().NoAnswerTicks = 0;
    instrument::Run().EndHandled = false;
    ArmNoAnswerCheck();

    // The check ticks every 2000 ms. The first tick falls within the grace and reports nothing,
    // though no answer has come.
    clock.Advance(2000);
    EXPECT_EQ(shell_.TakeCalls(), Calls{}) << "reported within the grace";
    hooks.ClearAnswerPending();  // a result arrived
    clock.Advance(2000);
    EXPECT_EQ(shell_.TakeCalls(), Calls{}) << "reported although the board answered";
    // The third tick, at 6000 ms, is the first past the grace with no answer since the tick
    // before, so the page gets its code and then its end.
    clock.Advance(2000);
    EXPECT_EQ(shell_.TakeCalls(), (Calls{"OnBoardMessage " + std::to_string(code), "OnMeasurementEnded"}));
    // Five more ticks bring the count to 8. They go on counting but report nothing, because the
    // end of this run has been handled.
    clock.Advance(10000);
    EXPECT_EQ(shell_.TakeCalls(), Calls{}) << "the missing answer was reported twice in one run";
    EXPECT_EQ(instrument::Run().NoAnswerTicks.load(), 8);
    KillNoAnswerTimer();
    clock.Advance(4000);
    EXPECT_EQ(instrument::Run().NoAnswerTicks.load(), 8) << "the killed check went on";
  }
}

TEST_F(RunControlTest, NoAnswerCountWrapsToTenAndOtherFunctionsGetNothing) {
  Register(kRcd, true);
  shell_.function = kRcd;
  instrument::Run().NoAnswerTicks = 99;
  // Set so that an answer counts as missing; the log then stays empty because kRcd has no code to
  // hand over, not because the board answered.
  instrument::Run().AnswerPending = true;
  OnNoAnswerTimer();
  EXPECT_EQ(instrument::Run().NoAnswerTicks.load(), 100);
  OnNoAnswerTimer();
  // The count goes from 100 back to 10 and not to 0, so wrapping does not bring the grace of the
  // first tick back in the middle of a run.
  EXPECT_EQ(instrument::Run().NoAnswerTicks.load(), 10);
  EXPECT_EQ(shell_.TakeCalls(), Calls{});
}

TEST_F(RunControlTest, UnansweredStopGivesUpAfterTenAttemptsAndEndsThePage) {
  StartBoard("", std::make_shared<RunDispatchHooks>());
  platform::VirtualClock clock;
  Register(kRpe2Wire, true);
  const std::uint64_t before = clock.Now();
  EXPECT_FALSE(StopHandshake(kRpe2Wire, ">01E000::232\r\n", 200, 5));
  // Each attempt takes 40 ms plus the 200 ms wait passed in, so ten attempts take 2400 ms of
  // virtual time.
  EXPECT_EQ(clock.Now() - before, 10u * (40 + 200)) << "the handshake did not take its ten attempts";
  // Three frames go out in each attempt, which makes thirty for ten attempts. They cross the real
  // link, so the test waits for them to arrive.
  EXPECT_TRUE(WaitFor([&] { return TimesReceived(">01E000::232") == 30; }))
      << "thirty stop frames never reached the board; got " << TimesReceived(">01E000::232");
  // The code 5 passed to the handshake reaches the page as a board message before the page is told
  // of the end.
  EXPECT_EQ(shell_.TakeCalls(), (Calls{"OnBoardMessage 5", "OnMeasurementEnded"}));
  EXPECT_FALSE(instrument::Run().StopUnanswered);
  EXPECT_TRUE(instrument::Run().EndHandled);

  // Once the end is handled, a second stop sends nothing and ends nothing.
  EXPECT_FALSE(StopHandshake(kRpe2Wire, ">01E000::232\r\n", 200, 5));
  EXPECT_EQ(shell_.TakeCalls(), Calls{});
  WaitForEarlierFrames();
  EXPECT_EQ(TimesReceived(">01E000::232"), 30u) << "a stop whose end was handled sent its frames again";
}

// One row of the table for unconfirmed stops. The two times place the board's last answer before
// or during the tries, and `calls` is the whole log the stop must leave.
struct SilenceCase {
  const char* name;
  std::uint64_t silentMs;    // since the board's last answer, before the stop
  std::uint64_t answerAtMs;  // when the board answers a read request during the stop's tries; 0: never
  Calls calls;
};

TEST_F(RunControlTest, ReadingOfABoardThatFellSilentIsDroppedBeforeThePageEnds) {
  // A run the board stopped answering ended with the reading from before the
  // silence, which the page then judged and an auto test stored as a pass.
  platform::VirtualClock clock;
  RunDispatchHooks hooks;
  // Unlike Register, this sets a dropReading routine and leaves out start and stop, which neither
  // part of the test goes through.
  const auto registerDropping = [this] {
    RunRoutines r;
    r.onBoardMessage = [this](BoardMessage& m) { shell_.Log("OnBoardMessage " + std::to_string(m.GetCode())); };
    r.dropReading = [this] { shell_.Log("DropReading"); };
    r.onMeasurementEnded = [this] { shell_.Log("OnMeasurementEnded"); };
    RegisterRunRoutines(kRpe2Wire, std::move(r));
  };
  shell_.function = kRpe2Wire;

  // The no-answer check: the board answered once, then never again.
  registerDropping();
  instrument::Run().NoAnswerTicks = 0;
  instrument::Run().EndHandled = false;
  ArmNoAnswerCheck();
  // Stands for an answer from the board and fixes the moment from which its silence is measured.
  hooks.ClearAnswerPending();
  clock.Advance(4000);
  // The reading is dropped after the message and before the end, since the page judges what it
  // holds when it is told that the run has ended.
  EXPECT_EQ(shell_.TakeCalls(), (Calls{"OnBoardMessage 5", "DropReading", "OnMeasurementEnded"}));
  KillNoAnswerTimer();

  // A stop the board never confirms: its run's reading goes when the board
  // had been silent for a whole no-answer period before the stop, or is by
  // the end of the stop's tries (2.4 s). A timed run whose board fell silent
  // less than a period before its time ran out ended with the reading from
  // before the silence: the page said the board does not answer, then passed
  // the reading and SAVE stored it.
  const SilenceCase cases[] = {
      {"answering through the stop's tries", 0, 1000, {"OnBoardMessage 5", "OnMeasurementEnded"}},
      {"answered just before the stop", 0, 0, {"OnBoardMessage 5", "DropReading", "OnMeasurementEnded"}},
      {"silent for less than a period", 1999, 0, {"OnBoardMessage 5", "DropReading", "OnMeasurementEnded"}},
      {"silent for a whole period", 2000, 0, {"OnBoardMessage 5", "DropReading", "OnMeasurementEnded"}},
  };
  for (const SilenceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the end handled by the row before would make the handshake return at once,
    // sending nothing and logging nothing.
    instrument::Run().EndHandled = false;
    hooks.ClearAnswerPending();
    clock.Advance(c.silentMs);
    if (c.answerAtMs > 0) {
      const std::uint64_t at = c.answerAtMs;
      // The handshake blocks this thread, so the answer during its tries has to come from another
      // one. At 1000 ms of the 2400 it leaves 1400 ms of silence, less than the 2000 ms period,
      // and the reading stays. With no answer even the row with 0 ms before the stop ends at 2400
      // and loses its reading.
      ASSERT_TRUE(platform::StartThread([&hooks, at] {
        platform::Sleep(static_cast<std::uint32_t>(at));
        hooks.ClearAnswerPending();
      }));
    }
    EXPECT_FALSE(StopHandshake(kRpe2Wire, ">01E000::232\r\n", 200, 5));
    EXPECT_EQ(shell_.TakeCalls(), c.calls);
  }
}

// A run of a function without a no-answer code of its own whose board stopped
// answering its read requests went on with the last reading, which the stop
// then judged and SAVE stored as a pass.
TEST_F(RunControlTest, APolledRunItsBoardLeavesUnansweredEndsWithoutItsReading) {
  platform::VirtualClock clock;
  RunDispatchHooks hooks;
  // The reading is dropped and the result marked as seen before the stop routine runs, so the stop
  // has no old reading to judge. The warning comes last.
  const Calls ended = {"DropReading", "ResultSeen", "stop", "ShowWarning 187"};
  const struct {
    const char* name;
    int function;
    bool running;
    std::uint64_t silentMs;  // since the board's last reading
    bool statusLate;         // a status 1000 ms before the check
    Calls calls;
  } cases[] = {
      {"insulation silent for the grace and a period", kRiso, true, 4000, false, ended},
      {"power silent for the grace and a period", kPower, true, 4000, false, ended},
      {"clamp silent for the grace and a period", kClamp, true, 4000, false, ended},
      {"leakage silent for longer", kLeak, true, 9000, false, ended},
      {"silent for a period, within the grace", kClamp, true, 3999, false, {}},
      {"a status since the reading", kPower, true, 4500, true, {}},
      {"no run", kClamp, false, 5000, false, {}},
      {"a function with a no-answer code of its own", kRpe2Wire, true, 5000, false, {}},
      {"a function that does not poll while it runs", kRa, true, 5000, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunRoutines r;
    r.stop = [this] {
      shell_.Log("stop");
      return false;
    };
    r.dropReading = [this] { shell_.Log("DropReading"); };
    r.onResultSeen = [this] { shell_.Log("ResultSeen"); };
    RegisterRunRoutines(c.function, std::move(r));
    // Both are set because the check goes by the function, while the stop it causes takes its
    // routine from the shown page.
    shell_.function = c.function;
    shell_.page = c.function;
    instrument::Run().MeasurementRunning = c.running;
    // Marks this run's silence as not yet dealt with; left set by an earlier row, it would keep
    // this row's run from being ended.
    instrument::Run().SilenceHandled = false;
    SetStopAllowed(c.running);
    // Switching polling off and on again makes it begin at this row's time, so the grace does not
    // count from an earlier row.
    StopBoardPolling();
    StartBoardPolling();
    hooks.ClearAnswerPending();
    if (c.statusLate) {
      // For 4500 ms the status comes at 3500, which leaves 1000 ms of silence at the check. That
      // is less than a period, although the last reading is older than grace and period together.
      clock.Advance(c.silentMs - 1000);
      NoteBoardStatus();
      clock.Advance(1000);
    } else {
      clock.Advance(c.silentMs);
    }
    shell_.TakeCalls();
    EXPECT_EQ(EndRunLeftUnanswered(), !c.calls.empty());
    Calls seen;
    for (const std::string& call : shell_.TakeCalls()) {
      // Keeps the entries this test is about and leaves out the timer and indicator calls of the
      // common stop. The rfind with position 0 is a test for the prefix, so any warning id is kept
      // and compared.
      if (call == "DropReading" || call == "ResultSeen" || call == "stop" || call.rfind("ShowWarning", 0) == 0) {
        seen.push_back(call);
      }
    }
    EXPECT_EQ(seen, c.calls);
    // Once per run: the stopped run's next tick finds nothing to end.
    instrument::Run().MeasurementRunning = c.running;
    EXPECT_FALSE(EndRunLeftUnanswered());
    UnregisterRunRoutines(c.function);
  }
}

// A run that waits for its result without polling ended without it: the
// board's silence is told only when it lasted a whole no-answer period and no
// other message is up.
TEST_F(RunControlTest, AnEndWithoutTheAwaitedResultTellsABoardSilentForAPeriod) {
  platform::VirtualClock clock;
  RunDispatchHooks hooks;
  const struct {
    const char* name;
    std::uint64_t silentMs;
    bool messageShown;
    bool told;
  } cases[] = {
      {"silent for a period", 2000, false, true},
      {"answered less than a period ago", 1999, false, false},
      {"another message is up", 5000, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hooks.ClearAnswerPending();
    clock.Advance(c.silentMs);
    shell_.messageShown = c.messageShown;
    shell_.TakeCalls();
    // The return value tells whether the warning was shown, so it has to agree with the log below.
    EXPECT_EQ(ReportUnansweredEnd(), c.told);
    EXPECT_EQ(shell_.TakeCalls(), c.told ? Calls{"ShowWarning 187"} : Calls{});
  }
}

// The page's message handler confirms the stop on the board's K answer.
class AckHooks : public RunDispatchHooks {
 public:
  // Replaces the base class's handling completely. Setting the flag is the whole confirmation: the
  // handshake stops trying once it sees it.
  void PassIntermediate(int, BoardMessage& m) override {
    if (m.GetCode() == 799) instrument::Run().StopAcknowledged = true;
  }
};

TEST_F(RunControlTest, ConfirmedStopEndsAfterTheFirstAttempt) {
  // The simulator answers each stop frame with K799. There is no virtual clock here, so the
  // handshake's wait leaves real time for the reply to cross the link.
  StartBoard("on >01E799::001\n  reply >10K799::\n", std::make_shared<AckHooks>());
  Register(kHvFlash, true);
  shell_.page = kHvFlash;
  instrument::Run().MeasurementRunning = true;
  EXPECT_FALSE(StopHandshake(kHvFlash, ">01E799::001\r\n", 300, 701));
  // A confirmed stop gives the page its end only; the code 701 passed in is for a board that never
  // confirms.
  EXPECT_EQ(shell_.TakeCalls(), Calls{"OnMeasurementEnded"});
  EXPECT_TRUE(WaitFor([&] { return TimesReceived(">01E799::001") == 3; })) << "the first attempt's frames never arrived";
  // Waits for frames still on their way before counting again, so that a second attempt could not
  // go unnoticed.
  WaitForEarlierFrames();
  EXPECT_EQ(TimesReceived(">01E799::001"), 3u) << "the board's confirmation did not end the attempts";
  // The handshake also leaves its frame and its wait in the run state, where they can be read
  // after it has returned.
  EXPECT_EQ(StopFrame(), ">01E799::001\r\n");
  EXPECT_EQ(instrument::Run().StopWait.load(), 300);
}

TEST_F(RunControlTest, BoardsStopConfirmationReachesTheHandshakeThroughTheDispatch) {
  // The hooks are the program's own this time, so the K080 answer has to become an acknowledgement
  // inside the dispatch and not in a test handler.
  StartBoard("on >01E000::232\n  reply >10K080::\n", std::make_shared<RunDispatchHooks>());
  Register(kRpe2Wire, true);
  shell_.page = kRpe2Wire;
  instrument::Run().MeasurementRunning = true;
  EXPECT_FALSE(StopHandshake(kRpe2Wire, ">01E000::232\r\n", 200, 5));
  EXPECT_EQ(shell_.TakeCalls(), Calls{"OnMeasurementEnded"}) << "the confirmed stop did not end the page";
  WaitForEarlierFrames();
  EXPECT_EQ(TimesReceived(">01E000::232"), 3u) << "the board's confirmation did not end the attempts";
}

TEST_F(RunControlTest, TimeLimitRefusesOnlyLongTimedRunsAtTheHighRange) {
  struct Case {
    int mode;
    bool high;
    int seconds;
    bool refused;
  };
  // A run is refused only when all three hold: mode 1, the high range and more than 300 s. The
  // first row meets them, and each of the others fails one.
  const Case cases[] = {{1, true, 301, true}, {1, true, 300, false}, {1, false, 3600, false}, {0, true, 3600, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(RefusedByTimeLimit(c.mode, c.high, c.seconds), c.refused)
        << "mode " << c.mode << " high " << c.high << " " << c.seconds << " s";
  }
  // One warning after four rows means that only the refused run warned. The assertion also guards
  // the indexing below.
  ASSERT_EQ(shell_.warnings.size(), 1u);
  EXPECT_EQ(shell_.warnings[0].textId, kTimeLimitTextId);
  EXPECT_TRUE(shell_.warnings[0].autoHide);
  EXPECT_TRUE(shell_.warnings[0].setMessageShown);
}

// Regression: the board's answers to the firmware requests reach the
// listener while the test ends, and the receiver once called hooks that had
// already gone with the test's stack.
TEST_F(RunControlTest, StartUpGreetingFillsTheBoardStateAndAsksForTheFirmware) {
  StartBoard(nullptr, std::make_shared<RunDispatchHooks>());
  SendBoardSelectA();
  // The count of >01FD00 at the end has no wait of its own, so it relies on that request arriving
  // before this one.
  EXPECT_TRUE(sim_->WaitForLine(">01FD01::254", 5000)) << "the firmware requests never followed A05";
  // The requests go out on A05, but the values are filled in on another thread, so the count of
  // five is waited for before any of them is read.
  EXPECT_TRUE(WaitFor([&] { return shell_.ln.count == 5; })) << "A00 to A04 were not all counted";
  // Both values are whole numbers that a float holds exactly, so plain equality is enough.
  EXPECT_EQ(shell_.ln.value0.load(), 230.0f);
  EXPECT_EQ(shell_.ln.value1.load(), 50.0f);
  EXPECT_TRUE(shell_.ln.status3);
  EXPECT_TRUE(shell_.ln.fuseStatus4);
  EXPECT_TRUE(shell_.warnings.empty());
  EXPECT_EQ(TimesReceived(">01FD00::253"), 1u);
}

TEST_F(RunControlTest, BoardThatKeepsRefusingTheStartShowsTheBoardErrorAndStopsTheRun) {
  // The board refuses every start frame it gets, including the ones sent again, so the run can end
  // only by giving up.
  StartBoard("on >01S110::248\n  reply >10N110::\n", std::make_shared<RunDispatchHooks>());
  RunRoutines r;
  // The routine sends the frame once. The two repeats counted below are not sent from here, and
  // the third refusal brings the error.
  r.start = [this] {
    shell_.Log("start");
    link_.SendText(">01S110::248\r\n");
    return true;
  };
  r.stop = [this] {
    shell_.Log("stop");
    return false;
  };
  RegisterRunRoutines(kRpe4Wire, std::move(r));
  shell_.page = kRpe4Wire;

  StartMeasurement();
  ASSERT_TRUE(WaitFor([] { return !instrument::Run().MeasurementRunning; }))
      << "the board's third refusal never ended the run";
  EXPECT_EQ(TimesReceived(">01S110::248"), 3u) << "the start frame was not sent once and resent twice";
  // The log shows the complete path: the start, then the warning, then an ordinary stop. There is
  // no entry for indicator 2, because nothing set Indicator2On in this run.
  EXPECT_EQ(shell_.TakeCalls(), (Calls{"start", "StartMeasurementPageTimer", "SetIndicatorOff 1", "ShowWarning 245",
                                       "stop", "StepCurrentPageTimer", "SetIndicatorOn 1"}));
  ASSERT_EQ(shell_.warnings.size(), 1u);
  EXPECT_TRUE(shell_.warnings[0].header);
  EXPECT_EQ(shell_.warnings[0].ok, Warning::OkButton::Refresh);
}

TEST_F(RunControlTest, BadBoardStateShowsItsWarningAndReducedVariantWithdrawsTypeB) {
  // Turns a line into a message as the receiver would. A line that does not parse fails the test
  // with its text, but the message is still returned and the test goes on.
  auto code = [](const char* line) {
    BoardMessage m;
    EXPECT_TRUE(m.Parse(line)) << line;
    return m;
  };
  // The messages are handed over directly, without a link, so the warnings are complete as soon as
  // the calls return. A 0 in A03 or A04 reports a bad state.
  OnBoardACode(code(">10RA03:0:000"));
  OnBoardACode(code(">10RA04:0:000"));
  ASSERT_EQ(shell_.warnings.size(), 2u);
  EXPECT_EQ(shell_.warnings[0].textId, kBoardStatusTextId);
  EXPECT_EQ(shell_.warnings[0].ok, Warning::OkButton::Hide);
  EXPECT_TRUE(shell_.warnings[0].setMessageShown);
  EXPECT_EQ(shell_.warnings[1].text, u"FUSE F1!");
  EXPECT_TRUE(shell_.warnings[1].header);
  EXPECT_TRUE(instrument::Run().BoardStatusError);
  EXPECT_FALSE(shell_.ln.status3);
  EXPECT_FALSE(shell_.ln.fuseStatus4);
  // Drops the two warning entries, so that the first row below compares only its own calls.
  shell_.TakeCalls();

  struct Case {
    const char* hardware;
    const char* line;
    Calls calls;
  };
  // The value after A05 picks the variant: 1 and 2 mean reduced and 0 means full, while 3 changes
  // nothing. Type B is withdrawn in the row with hardware 03 and value 1 but not in the one with
  // 06 and value 2.
  const Case cases[] = {
      {"03", ">10RA05:1:000", {"SetBoardVariant reduced, no type B"}},
      {"06", ">10RA05:2:000", {"SetBoardVariant reduced"}},
      {"03", ">10RA05:0:000", {"SetBoardVariant full"}},
      {"03", ">10RA05:3:000", {}},
  };
  platform::VirtualClock clock;  // the two 200 ms pauses
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    shell_.hardware = platform::Utf8ToWide(c.hardware);
    OnBoardACode(code(c.line));
    EXPECT_EQ(shell_.TakeCalls(), c.calls);
  }
}

TEST_F(RunControlTest, StartTimeIsTakenOncePerRunAndTheDifferenceIsTheRunsLength) {
  platform::VirtualClock clock;
  Register(kPower, true);
  shell_.page = kPower;
  StartMeasurement();
  // A start on kPower does not take the time itself, so this call is the first to set it, as a
  // first result would.
  SetStartTime();
  const platform::SystemTime first = RunStartTime();
  // 65432 ms is 1 minute, 5 seconds and 432 ms, the three parts checked below.
  clock.Advance(65432);
  SetStartTime();
  EXPECT_EQ(RunStartTime().second, first.second) << "a later result moved the start time";
  EXPECT_EQ(RunStartTime().milliseconds, first.milliseconds);
  EXPECT_TRUE(instrument::Run().StartTimeValid);
  SetStopTime();

  platform::SystemTime diff;
  ASSERT_TRUE(TimeDifference(&diff, RunStopTime(), RunStartTime()));
  EXPECT_EQ(diff.minute, 1);
  EXPECT_EQ(diff.second, 5);
  EXPECT_EQ(diff.milliseconds, 432);
  platform::SystemTime untouched;
  // A mark that shows whether a refused conversion writes to its output: the 7 must still be there
  // after the call with start and stop swapped.
  untouched.hour = 7;
  EXPECT_FALSE(TimeDifference(&untouched, RunStartTime(), RunStopTime())) << "a negative difference converted";
  EXPECT_EQ(untouched.hour, 7);
  EXPECT_NE(DebugLog().find("---->>timediff 1:5:432 \n"), std::string::npos);

  StopMeasurement();
  EXPECT_FALSE(instrument::Run().StartTimeTaken);
  // Checked before the next run, which is stopped without a start time and is expected to write
  // this very message.
  EXPECT_EQ(DebugLog().find("SetStartTime was not called"), std::string::npos);
  StopMeasurement();
  // This run never calls SetStartTime, so its stop finds no time taken and says so in the log.
  StartMeasurement();
  StopMeasurement();
  EXPECT_NE(DebugLog().find("---->>SetStartTime was not called. FAIL!!!! It's OK if function is not realy started!"),
            std::string::npos);
}

TEST_F(RunControlTest, ResetLeavesTheRunAsAtProgramStart) {
  Register(kRpe2Wire, true);
  shell_.page = kRpe2Wire;
  StartMeasurement();
  SetStartTime();
  // Changes a value kept outside MeasurementRun, so the test also covers what the reset must clear
  // apart from the run's own flags.
  SetStopFrame(">01E000::232\r\n");
  instrument::Run().NoAnswerTicks = 7;
  instrument::Run().StopRequested = true;
  ResetRunControl();

  const MeasurementRun& run = instrument::Run();
  EXPECT_FALSE(run.MeasurementRunning);
  EXPECT_FALSE(StopAllowed());
  EXPECT_FALSE(run.StopRequested);
  EXPECT_FALSE(run.StartTimeTaken);
  EXPECT_EQ(run.NoAnswerTicks.load(), 0);
  EXPECT_EQ(StopFrame(), "");
  // A year of 0 stands for no start time held; the time taken above has a real year.
  EXPECT_EQ(RunStartTime().year, 0) << "the last run's start time survived the reset";
}

}  // namespace
}  // namespace instrument

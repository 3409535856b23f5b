/*
 * Carries a measurement from start to stop and watches the board meanwhile. The state is the one
 * MeasurementRun behind Run(), shared by timer callbacks, stop threads and the message dispatch,
 * which reports through RunDispatchHooks. A page's FunctionRow decides which steps apply, and its
 * registered RunRoutines do the page's own work. Four timer chains poll the board, count the
 * time-out, refresh the page and look for missing answers. Stops pass through StopMeasurement,
 * whose StopAllowed gate admits one at a time. RunControlLock is taken before timesMutex where
 * both are held.
 */
#include "instrument/run_control.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

#include "platform/core/debug.h"
#include "platform/core/text.h"

namespace instrument {
namespace {

// A self re-arming one-shot timer whose handle run control keeps and kills.
// Each arming carries the chain's generation; Kill and Start move the
// generation on, so a callback already running when its chain was killed or
// replaced cannot re-arm it (a killed timer's callback may still run).
class TimerChain {
 public:
  TimerChain(std::uint32_t delayMs, std::uint32_t resolutionMs, bool (*tick)())
      : delayMs_(delayMs), resolutionMs_(resolutionMs), tick_(tick) {}

  void Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Moved on before the new arming, so a callback of the old chain finds a foreign generation
    // and returns without a tick.
    ++generation_;
    platform::TimeKillEvent(id_);
    ArmLocked(generation_);
  }
  void Kill() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++generation_;
    platform::TimeKillEvent(id_);
    id_ = 0;
  }
  // Kill, then wait (bounded) until no callback of the chain runs any more,
  // so none can write the run state after a reset. From inside the chain's
  // own callback it does not wait.
  void KillAndWait() {
    Kill();
    std::unique_lock<std::mutex> lock(mutex_);
    // A tick that calls this is itself counted in running_, so it waits for 1 rather than 0;
    // otherwise it would wait for its own end until the limit.
    const int self = t_inside == this ? 1 : 0;
    platform::WaitUntil(lock, idle_, platform::MonotonicMs() + kDrainLimitMs,
                        [&] { return running_ <= self; });
  }

 private:
  static constexpr std::uint64_t kDrainLimitMs = 10000;

  void ArmLocked(std::uint64_t generation) {
    // The callback holds a bare this, so a chain must outlive its timers; the four chains below
    // are function statics.
    id_ = platform::TimeSetEvent(
        delayMs_, resolutionMs_, [this, generation](platform::TimerId) { Fire(generation); },
        platform::TimerKind::OneShot);
  }
  void Fire(std::uint64_t generation) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // A stale callback leaves before it is counted and before it touches id_, which may already
      // belong to the new timer.
      if (generation != generation_) return;
      id_ = 0;
      ++running_;
    }
    // The lock is not held here: the tick may stop a run, which kills chains.
    TimerChain* const outer = t_inside;
    // Marks this thread for KillAndWait while the tick runs; the earlier value is put back
    // afterwards.
    t_inside = this;
    const bool again = tick_();
    t_inside = outer;
    std::lock_guard<std::mutex> lock(mutex_);
    // The generation is compared again because a Kill or Start may have come during the unlocked
    // tick. Arming only now means that the delay counts from the end of the tick, so a slow tick
    // stretches the period.
    if (again && generation == generation_) ArmLocked(generation);
    --running_;
    platform::NotifyWaiters(idle_);
  }

  static thread_local TimerChain* t_inside;  // the chain whose tick this thread runs

  const std::uint32_t delayMs_;
  const std::uint32_t resolutionMs_;
  bool (*const tick_)();
  std::mutex mutex_;  // guards generation_, id_ and running_
  std::condition_variable idle_;
  std::uint64_t generation_ = 0;
  platform::TimerId id_ = 0;
  // A count and not a flag: a Start during a tick arms a new timer, whose tick can overlap the old
  // one.
  int running_ = 0;  // ticks in progress
};

thread_local TimerChain* TimerChain::t_inside = nullptr;

// The StopMeasurementThread threads; a reset waits until none still runs.
// Never destroyed: a stop thread may outlive the static destructors.
platform::CountedThreads& StopThreads() {
  static auto* const threads = new platform::CountedThreads;
  return *threads;
}

// Built at first use, like the three chains below; the tick functions are the chain's only link to
// the run state.
TimerChain& PollChain() {
  static TimerChain chain(kPollPeriodMs, 10, &OnBoardPollTimer);
  return chain;
}
TimerChain& TimeoutChain() {
  static TimerChain chain(kTimeoutStepMs, 20, &TimerTimeOut);
  return chain;
}
TimerChain& RefreshChain() {
  static TimerChain chain(kRefreshPeriodMs, 100, &OnRefreshTimer);
  return chain;
}
TimerChain& NoAnswerChain() {
  static TimerChain chain(kNoAnswerPeriodMs, 10, &OnNoAnswerTimer);
  return chain;
}

std::atomic<RunShell*> g_shell{nullptr};
std::atomic<SerialLink*> g_boardLink{nullptr};

std::mutex& RoutinesMutex() {  // guards Routines()
  static std::mutex m;
  return m;
}
std::map<int, RunRoutines>& Routines() {
  static std::map<int, RunRoutines> table;
  return table;
}

// With no shell set, a default RunShell answers, so callers need no null test.
RunShell& Shell() {
  static RunShell defaults;
  RunShell* shell = g_shell.load();
  return shell ? *shell : defaults;
}

RunRoutines RoutinesFor(int pageId) {
  // The caller gets a copy and runs it with the mutex released, so a routine may itself register
  // or unregister pages. An unknown page gives an empty set, which is why callers test a routine
  // before calling it.
  std::lock_guard<std::mutex> lock(RoutinesMutex());
  auto it = Routines().find(pageId);
  return it == Routines().end() ? RunRoutines{} : it->second;
}

void WriteBoard(std::string_view frame) {
  // Without a link the frame is dropped silently; the callers go on as if it had been sent.
  if (SerialLink* link = g_boardLink.load()) link->SendText(frame);
}

// The synthetic end code to the page, then its end routine. A run the board
// stopped answering has its reading put away in between: the message has
// stopped the run, so no late result can bring it back.
void HandEndCode(const RunRoutines& routines, int code, bool boardSilent) {
  BoardMessage message;
  message.SetCode(code);
  if (routines.onBoardMessage) routines.onBoardMessage(message);
  if (boardSilent && routines.dropReading) routines.dropReading();
  if (routines.onMeasurementEnded) routines.onMeasurementEnded();
}

// The board's no-answer warning, as the pages with a no-answer code of their
// own show it: a blinking header that hides itself.
void ShowNoAnswerWarning() {
  Warning warning;
  warning.textId = kNoAnswerTextId;
  warning.header = true;
  warning.ok = Warning::OkButton::Hide;
  warning.autoHide = true;
  warning.setMessageShown = true;
  Shell().ShowWarning(warning);
}

void AutoPause() {
  // Sleeps on the thread that starts the run.
  if (Shell().AutoRunMode()) platform::Sleep(kAutoStartPauseMs);
}

void StartEffects(const FunctionRow& row) {
  if (row.pageTimer) Shell().StartMeasurementPageTimer();
  if (row.indicatorOff) Shell().SetIndicatorOff(1);
}

// Runs the start routine with the row's steps around it; false when the
// routine refused and the row lets that end the run.
bool RunStartSteps(const FunctionRow& row, const RunRoutines& routines) {
  RunShell& shell = Shell();
  if (row.buttonSound) shell.PlayButtonSound();
  if (row.autoPause) AutoPause();
  if (row.startTimeAtStart) SetStartTime();
  if (row.effectsBeforeStart) StartEffects(row);
  bool started = true;
  // A routine left out, because the page is being edited or none is registered, counts as started
  // and not as refused.
  if ((row.startWhileEditing || !shell.AutoEditMode()) && routines.start) started = routines.start();
  // A refusal that ends the run skips the later effects, but effects already started before the
  // routine stay. A refusal the row does not let end the run goes on like a success.
  if (!started && row.refusalEndsRun) return false;
  if (!row.effectsBeforeStart) StartEffects(row);
  return true;
}

// Polls with the page modes given, in place of the shown pages'.
class GivenModes : public RunShell {
 public:
  // Overrides just the two modes; anything else PollFrameOf may ask gets RunShell's own answer.
  GivenModes(int zlineMode, int leakMode) : zlineMode_(zlineMode), leakMode_(leakMode) {}
  int ZlineMode() override { return zlineMode_; }
  int LeakMode() override { return leakMode_; }

 private:
  const int zlineMode_;
  const int leakMode_;
};

}  // namespace

MeasurementRun& Run() {
  // One instance for the whole program, built at first use.
  static MeasurementRun run;
  return run;
}

void MeasurementRun::Reset() {
  for (std::atomic<bool>* flag :
       {&MeasurementRunning, &BoardPollingOn, &StopRequested, &RunEnded, &PollingStarted, &AnswerPending,
        &EndHandled, &StopAcknowledged, &StopUnanswered, &TimeoutReached, &RunTimedOut, &SkipNextTimeout,
        &StartTimeTaken, &StartTimeValid, &Indicator2On, &ForcedStop, &BoardStatusError, &SilenceHandled}) {
    *flag = false;
  }
  // StopAllowed belongs to RunControlLock, not to timesMutex, so the caller must hold that lock,
  // as ResetRunState does.
  StopAllowed = false;
  for (std::atomic<int>* count : {&NoAnswerTicks, &StopWait, &TimeoutLimit, &TimeoutElapsed}) *count = 0;
  LastAnswerMs = 0;
  PollingSinceMs = 0;
  LastStatusMs = 0;
  // Guards the stop frame and the two times, which are not atomic.
  std::lock_guard<std::mutex> lock(timesMutex);
  StopFrame.clear();
  RunStartTime = RunStopTime = platform::SystemTime{};
}

platform::CriticalSection& RunControlLock() {
  static platform::CriticalSection lock;
  return lock;
}

bool StopAllowed() {
  std::lock_guard<platform::CriticalSection> lock(RunControlLock());
  return Run().StopAllowed;
}

void SetStopAllowed(bool allowed) {
  std::lock_guard<platform::CriticalSection> lock(RunControlLock());
  Run().StopAllowed = allowed;
}

void SetStopFrame(std::string_view frame) {
  MeasurementRun& run = Run();
  std::lock_guard<std::mutex> lock(run.timesMutex);
  run.StopFrame = frame;
}

std::string StopFrame() {
  MeasurementRun& run = Run();
  std::lock_guard<std::mutex> lock(run.timesMutex);
  // Returned as a copy, so a later SetStopFrame cannot change the text under the caller.
  return run.StopFrame;
}

platform::SystemTime RunStartTime() {
  MeasurementRun& run = Run();
  std::lock_guard<std::mutex> lock(run.timesMutex);
  return run.RunStartTime;
}
platform::SystemTime RunStopTime() {
  MeasurementRun& run = Run();
  std::lock_guard<std::mutex> lock(run.timesMutex);
  return run.RunStopTime;
}

// The pointer is not owned. The shell must live until another value is stored and no callback is
// still using it; the same goes for the link below.
void SetRunShell(RunShell* shell) { g_shell.store(shell); }
void SetBoardLink(SerialLink* link) { g_boardLink.store(link); }

void RegisterRunRoutines(int pageId, RunRoutines routines) {
  std::lock_guard<std::mutex> lock(RoutinesMutex());
  // A second registration for a page replaces the first.
  Routines()[pageId] = std::move(routines);
}

void UnregisterRunRoutines(int pageId) {
  std::lock_guard<std::mutex> lock(RoutinesMutex());
  // Copies that RoutinesFor has already handed out still run after this, so what the routines
  // refer to must outlast a call in progress.
  Routines().erase(pageId);
}

void StartMeasurement() {
  MeasurementRun& run = Run();
  RunShell& shell = Shell();
  run.RunTimedOut = false;
  // Flags a previous run may have left behind must not steer this one: a
  // stale acknowledgement would end the page at the next stop, a stale
  // request would skip the deferral of the first STOP.
  run.StopAcknowledged = false;
  run.StopUnanswered = false;
  run.StopRequested = false;
  run.SilenceHandled = false;
  // The run counts as running and may be stopped before the start routine is called, so a stop
  // that comes during the routine is not turned away.
  run.MeasurementRunning = true;
  SetStopAllowed(true);
  run.RunEnded = false;
  // Cleared ahead of the start steps so that SetStartTime takes a new time for this run.
  run.StartTimeTaken = false;

  const int page = shell.CurrentPageId();
  const FunctionRow& row = FunctionRowFor(page);
  // Without a start routine in the row the run simply stays marked as running.
  if (!row.startRoutine) return;
  if (!RunStartSteps(row, RoutinesFor(page))) {
    // A refused start is undone by hand: StopMeasurement is not called, so no stop routine runs
    // and no stop time is taken.
    run.MeasurementRunning = false;
    SetStopAllowed(false);
    run.RunEnded = true;
  }
}

void StopMeasurement() {
  MeasurementRun& run = Run();
  {
    std::lock_guard<platform::CriticalSection> lock(RunControlLock());
    // Test and clear happen under one lock, so of two threads stopping at once only one goes on. A
    // stop called from within the page's stop routine returns here too.
    if (!run.StopAllowed) return;
    SetStopTime();
    run.StopAllowed = false;
  }
  // Killed before the stop routine, which may take long. A run that goes on after it therefore has
  // no time-out left unless one is started again.
  StopTimeoutTimer();

  RunShell& shell = Shell();
  const int page = shell.CurrentPageId();
  const FunctionRow& row = FunctionRowFor(page);
  bool goesOn = false;
  if (row.stopRoutine) {
    const RunRoutines routines = RoutinesFor(page);
    // A page without a registered stop routine counts as finished.
    goesOn = routines.stop ? routines.stop() : false;
  }
  if (row.clearPollingAfterStop) run.PollingStarted = false;
  if (goesOn) {
    // The page wants to continue: the gate opens again and MeasurementRunning stays true. The stop
    // time just taken is overwritten by the next stop.
    SetStopAllowed(true);
    return;
  }

  if (row.stopEndsRun) run.RunEnded = true;
  run.MeasurementRunning = false;
  run.StartTimeTaken = false;
  // Where the row says so, ending the polling is left to the page.
  if (!row.pageStopsPolling) StopBoardPolling();
  shell.StepCurrentPageTimer();
  run.PollingStarted = false;
  shell.SetIndicatorOn(1);
  if (run.Indicator2On) shell.SetIndicatorOff(2);
  run.Indicator2On = false;
}

// Gives the stop its own thread, because the stop frame's repeats sleep between tries and a timer
// callback should not be held up by them.
void StartStopMeasurementThread() { StopThreads().Start(&StopMeasurement); }

bool WaitForStopMeasurementThreads(std::uint32_t timeoutMs) { return StopThreads().WaitForNone(timeoutMs); }

void ShowBoardErrorAndStop() {
  Warning warning;
  warning.textId = kBoardErrorTextId;
  warning.header = true;
  warning.ok = Warning::OkButton::Refresh;
  Shell().ShowWarning(warning);
  StopMeasurement();
}

bool DeferStop() {
  MeasurementRun& run = Run();
  // With no message shown, the first call notes the request and answers true, and the second
  // clears it and answers false. Setting StopRequested beforehand, as the time-out does, therefore
  // gets a stop through at once.
  if (run.StopRequested || Shell().MessageShown()) {
    run.StopRequested = false;
    return false;
  }
  run.StopRequested = true;
  return true;
}

void StartBoardPolling() {
  // Only the change from off to on sets the time. Repeated calls during a run would otherwise keep
  // pushing back the point at which the board counts as silent.
  if (!Run().BoardPollingOn.exchange(true)) Run().PollingSinceMs = platform::MonotonicMs();
}
// Clears the flag only; the poll timer keeps ticking and sends nothing until polling is on again.
void StopBoardPolling() { Run().BoardPollingOn = false; }

void StartBoardPollTimer() { PollChain().Start(); }
void StopBoardPollTimer() { PollChain().Kill(); }

bool OnBoardPollTimer() {
  // The silence check goes first: when it has just ended the run, no further request is sent in
  // this tick.
  if (Run().BoardPollingOn && !EndRunLeftUnanswered()) PollBoard();
  return true;
}

bool BoardSilentForAPeriod() {
  // After a reset LastAnswerMs is 0, so the board counts as silent as soon as the clock itself
  // reads a full period.
  return platform::MonotonicMs() - Run().LastAnswerMs.load() >= kNoAnswerPeriodMs;
}

bool EndRunLeftUnanswered() {
  MeasurementRun& run = Run();
  RunShell& shell = Shell();
  const int function = shell.CurrentFunction();
  // Applies only to functions whose row expects answers to read requests, and only while the
  // function's own page is shown.
  if (!FunctionRowFor(function).answersReadRequests || shell.CurrentPageId() != function) return false;
  if (!run.MeasurementRunning || !run.BoardPollingOn) return false;
  // The latest of the three counts: an answer at 5000, a status at 7000 and polling since 1000
  // give 7000. The start of polling keeps a new run from being judged by the last answer of an
  // older one.
  const std::uint64_t owedSince =
      std::max({run.LastAnswerMs.load(), run.LastStatusMs.load(), run.PollingSinceMs.load()});
  if (platform::MonotonicMs() - owedSince < kUnansweredPollingMs) return false;
  // Taken only after the time test, so it is not used up early; it allows one such ending until
  // StartMeasurement clears it.
  if (run.SilenceHandled.exchange(true)) return false;
  // The reading goes before the stop, whose end routine judges what the page
  // shows; the board sends nothing more, so nothing can bring one back.
  const RunRoutines routines = RoutinesFor(function);
  if (routines.dropReading) routines.dropReading();
  if (routines.onResultSeen) routines.onResultSeen();
  // Makes DeferStop answer false, so this stop is not put off.
  run.StopRequested = true;
  StopMeasurement();
  // After the stop, whose end routine may take warnings down.
  ShowNoAnswerWarning();
  return true;
}

// Kept apart from LastAnswerMs: a status puts off EndRunLeftUnanswered but does not make
// BoardSilentForAPeriod false.
void NoteBoardStatus() { Run().LastStatusMs = platform::MonotonicMs(); }

bool ReportUnansweredEnd() {
  // A message already on the screen is left alone, and false tells the caller that no warning was
  // put up.
  if (!BoardSilentForAPeriod() || Shell().MessageShown()) return false;
  ShowNoAnswerWarning();
  return true;
}

std::string_view PollFrame(int function, bool running, int zlineMode, int leakMode) {
  GivenModes modes(zlineMode, leakMode);
  return PollFrameOf(FunctionRowFor(function), running, modes);
}

void PollBoard() {
  // The pause comes before the state is read, so the frame fits the page and run as they are when
  // it is sent. It also lengthens the poll period, since the chain arms itself after the tick.
  platform::Sleep(kPollPauseMs);
  RunShell& shell = Shell();
  if (shell.AutoEditMode()) return;
  const FunctionRow& row = FunctionRowFor(shell.CurrentFunction());
  const std::string_view frame = PollFrameOf(row, Run().MeasurementRunning, shell);
  // An empty frame means there is nothing to ask in this state.
  if (!frame.empty()) WriteBoard(frame);
}

void InitTimeoutTimer(int seconds) {
  platform::DebugOutA(platform::Format("InitTimeoutTimer( %d s)  \r", seconds));
  platform::TimeBeginPeriod(100);
  // The count starts at 1, so the time-out comes on tick number `seconds`: with 3, two ticks raise
  // it to 2 and 3, and the third finds 3 < 3 false. A limit of 1 or less ends on the first tick.
  Run().TimeoutElapsed = 1;
  Run().TimeoutLimit = seconds;
  // A new time-out replaces the old one; two chains would count twice as
  // fast.
  TimeoutChain().Start();
}

void StartTimeoutTimer(int seconds) { InitTimeoutTimer(seconds); }
void StopTimeoutTimer() { TimeoutChain().Kill(); }

bool TimerTimeOut() {
  MeasurementRun& run = Run();
  if (run.TimeoutElapsed < run.TimeoutLimit) {
    const int elapsed = ++run.TimeoutElapsed;
    platform::DebugOutA(platform::Format("---->>TimerTimeOut naprozimo se enkrat %d  \r", elapsed));
    return true;
  }
  // A skipped time-out is used up and also ends the chain; the run then has none until the timer
  // is started again.
  if (run.SkipNextTimeout.exchange(false)) return false;
  run.TimeoutReached = true;
  run.RunTimedOut = true;
  // Keeps the no-answer check from starting new ticks while the stop waits for the board.
  KillNoAnswerTimer();
  // Must be set before the thread starts, or DeferStop could put the stop off.
  run.StopRequested = true;
  StartStopMeasurementThread();
  return false;
}

void StartRefreshTimer() { RefreshChain().Start(); }
void StartPageRefresh() { StartRefreshTimer(); }

bool OnRefreshTimer() {
  // The chain ends itself once the run is over, so a later run has to start it again.
  if (!Run().MeasurementRunning) return false;
  Shell().StepCurrentPageTimer();
  return true;
}

void ArmNoAnswerCheck() {
  KillNoAnswerTimer();
  Run().AnswerPending = true;
  // Counts as an answer at this moment, which gives the board a full period before it is called
  // silent.
  Run().LastAnswerMs = platform::MonotonicMs();
  NoAnswerChain().Start();
}

void KillNoAnswerTimer() { NoAnswerChain().Kill(); }

bool OnNoAnswerTimer() {
  MeasurementRun& run = Run();
  // From a count of 0 the first tick only raises it to 1 and sets AnswerPending. If no answer
  // clears that flag, the second tick ends the run.
  if (run.AnswerPending && run.NoAnswerTicks > 0 && !run.EndHandled) {
    const int function = Shell().CurrentFunction();
    const int code = FunctionRowFor(function).endCode;
    // Set before the end code goes out: a StopHandshake reached from the page's routines then
    // skips its tries and hands out no second end code.
    run.EndHandled = true;
    if (code >= 0) HandEndCode(RoutinesFor(function), code, true);
  }
  int ticks = run.NoAnswerTicks + 1;
  // Falls back to 10 and not to 0, because a count of 0 would switch the check above off for one
  // tick.
  if (ticks > kNoAnswerTicksWrap) ticks = 10;
  run.NoAnswerTicks = ticks;
  run.AnswerPending = true;
  return true;
}

void SendStopFrameThrice() {
  // One copy serves the three sends, so they are the same even if the stop frame is replaced
  // between them.
  const std::string frame = StopFrame();
  WriteBoard(frame);
  platform::Sleep(kStopFramePauseMs);
  WriteBoard(frame);
  platform::Sleep(kStopFramePauseMs);
  WriteBoard(frame);
}

void RepeatStop() {
  MeasurementRun& run = Run();
  // An acknowledgement from an earlier stop would end the loop before anything is sent.
  run.StopAcknowledged = false;
  for (int attempt = 0; attempt < kStopAttempts && !run.StopAcknowledged; ++attempt) {
    SendStopFrameThrice();
    // The wait is cut into ten parts so that an acknowledgement ends it early: 1000 ms becomes ten
    // sleeps of 100 ms.
    const std::uint32_t step = static_cast<std::uint32_t>(run.StopWait.load()) / 10;
    for (int wait = 0; wait < 10 && !run.StopAcknowledged; ++wait) platform::Sleep(step);
  }
  if (!run.StopAcknowledged) run.StopUnanswered = true;
}

bool StopHandshake(int function, std::string_view stopFrame, int stopWaitMs, int endCode) {
  MeasurementRun& run = Run();
  KillNoAnswerTimer();
  // Taken before the stop's own tries, which wait for the board too.
  const bool silentBefore = BoardSilentForAPeriod();
  SetStopFrame(stopFrame);
  run.StopWait = stopWaitMs;
  const RunRoutines routines = RoutinesFor(function);
  // The exchange settles whether this stop or the no-answer check hands out the end code; killing
  // the timer does not halt a tick already running.
  if (!run.EndHandled.exchange(true)) {
    RepeatStop();
    // The read requests go on through the tries: a board that answered none
    // of them either, for a whole period since its last reading, has fallen
    // silent, even when the run's own time ended it sooner than the
    // no-answer check would have.
    if (run.StopUnanswered.exchange(false)) {
      HandEndCode(routines, endCode, silentBefore || BoardSilentForAPeriod());
    }
  }
  // Serves the acknowledged stop; for an unanswered one HandEndCode has called the end routine
  // already. The false returned below tells StopMeasurement that the run does not go on.
  if (run.StopAcknowledged && routines.onMeasurementEnded) routines.onMeasurementEnded();
  return false;
}

bool RefusedByTimeLimit(int measureMode, bool highRange, int testTimeS) {
  // The limit itself is still allowed; only a longer test in mode 1 with the high range is
  // refused.
  if (measureMode != 1 || !highRange || testTimeS <= kLongestTimedTestS) return false;
  Warning warning;
  warning.textId = kTimeLimitTextId;
  warning.autoHide = true;
  warning.setMessageShown = true;
  Shell().ShowWarning(warning);
  return true;
}

void SendBoardSelectA() { WriteBoard(kBoardSelectAFrame); }

void OnBoardACode(BoardMessage message) {
  MeasurementRun& run = Run();
  RunShell& shell = Shell();
  LnMeasValues* ln = shell.LnMeas();
  // A message without a number counts as 0.
  const float value = message.GetFloatValue().value_or(0.0f);
  const int code = message.GetCode();
  if (code >= 0 && code <= 4 && ln) ++ln->count;
  switch (code) {
    case 0:
      if (ln) ln->value0 = value;
      break;
    case 1:
      if (ln) ln->value1 = value;
      break;
    case 2:
      if (ln) ln->value2 = TruncatedValue(message);
      break;
    case 3: {
      const bool good = TruncatedValue(message) == 1;
      if (ln) ln->status3 = good;
      if (!good) {
        Warning warning;
        warning.textId = kBoardStatusTextId;
        warning.header = true;
        warning.ok = Warning::OkButton::Hide;
        warning.setMessageShown = true;
        shell.ShowWarning(warning);
        // Not taken back here by a later good status; it stays set until it is cleared elsewhere,
        // as a reset does.
        run.BoardStatusError = true;
      }
      break;
    }
    case 4: {
      const bool good = TruncatedValue(message) == 1;
      if (ln) ln->fuseStatus4 = good;
      if (!good) {
        // A bad fuse makes an earlier good status 3 invalid as well.
        if (ln) ln->status3 = false;
        Warning warning;
        warning.text = u"FUSE F1!";
        warning.header = true;
        warning.ok = Warning::OkButton::Hide;
        warning.setMessageShown = true;
        shell.ShowWarning(warning);
      }
      break;
    }
    case 5: {
      // The sleeps keep the two requests apart and hold up the calling thread for 400 ms in all.
      platform::Sleep(200);
      WriteBoard(kFirmwareMPartRequest);
      platform::Sleep(200);
      WriteBoard(kFirmwareVPartRequest);
      // Values other than 0, 1 and 2 leave the board variant as it was.
      if (value == 0.0f) {
        shell.SetBoardVariant(false, false);
      } else if (value == 1.0f || value == 2.0f) {
        const std::u16string hw = shell.HardwareVersion();
        // Compared as text, so "1" does not match "01".
        const bool early = hw == u"01" || hw == u"02" || hw == u"03" || hw == u"04" || hw == u"05";
        shell.SetBoardVariant(true, early);
      }
      break;
    }
    default:
      break;
  }
}

void SetStartTime() {
  MeasurementRun& run = Run();
  std::lock_guard<std::mutex> lock(run.timesMutex);
  // The first call of a run wins and later ones change nothing. The test lies inside the lock so
  // that two callers cannot both take the time.
  if (run.StartTimeTaken) return;
  run.RunStartTime = platform::GetLocalTime();
  run.StartTimeTaken = true;
  run.StartTimeValid = true;
}

void SetStopTime() {
  MeasurementRun& run = Run();
  // A missing start time is only logged; the stop time is recorded all the same.
  if (!run.StartTimeTaken) {
    platform::DebugOutA(
        "---->>SetStartTime was not called. FAIL!!!! It's OK if function is not realy started!");
  }
  platform::SystemTime t = platform::GetLocalTime();
  {
    std::lock_guard<std::mutex> lock(run.timesMutex);
    run.RunStopTime = t;
  }
  platform::DebugOutA(platform::Format("---->>SetStopTime %d:%d:%d  \r", t.minute, t.second, t.milliseconds));
}

bool TimeDifference(platform::SystemTime* out, const platform::SystemTime& later,
                    const platform::SystemTime& earlier) {
  std::uint64_t a = 0, b = 0;
  if (!platform::SystemTimeToFileTime(later, &a) || !platform::SystemTimeToFileTime(earlier, &b)) return false;
  // Checked before the unsigned subtraction, which would wrap to a huge value.
  if (a < b) return false;  // a negative count has no record
  platform::SystemTime diff;
  // The difference is turned back into a calendar time, so only the time-of-day fields read as a
  // duration: 10:02:05 minus 10:00:35 gives minute 1, second 30. A day or more moves into the date
  // fields.
  if (!platform::FileTimeToSystemTime(a - b, &diff)) return false;
  platform::DebugOutA(
      platform::Format("---->>timediff %d:%d:%d \r", diff.minute, diff.second, diff.milliseconds));
  // *out is written only on success; a caller that gets false still has its old value.
  CopySystemTime(diff, out);
  return true;
}

const platform::SystemTime& CopySystemTime(const platform::SystemTime& source, platform::SystemTime* target) {
  *target = source;
  return source;
}

void ResetRunControl() {
  // Nothing that already runs may write the state after it is cleared.
  PollChain().KillAndWait();
  TimeoutChain().KillAndWait();
  RefreshChain().KillAndWait();
  NoAnswerChain().KillAndWait();
  // Comes after the timers because a time-out tick can start a stop thread, and before the
  // routines and the shell go because a stop uses both.
  StopThreads().WaitForNone(10000);
  {
    std::lock_guard<std::mutex> lock(RoutinesMutex());
    Routines().clear();
  }
  g_shell.store(nullptr);
  g_boardLink.store(nullptr);
  ResetRunState();
}

void ResetRunState() {
  // Reset writes StopAllowed and relies on this lock being held.
  std::lock_guard<platform::CriticalSection> lock(RunControlLock());
  Run().Reset();
}

int RunDispatchHooks::ShownPage() { return Shell().CurrentPageId(); }
bool RunDispatchHooks::MeasurementRunning() { return Run().MeasurementRunning; }
bool RunDispatchHooks::PollingStarted() { return Run().PollingStarted; }
void RunDispatchHooks::SetPollingStarted() { Run().PollingStarted = true; }
bool RunDispatchHooks::RunEnded() { return Run().RunEnded; }
bool RunDispatchHooks::EndHandled() { return Run().EndHandled; }
void RunDispatchHooks::SetEndHandled() { Run().EndHandled = true; }
void RunDispatchHooks::ClearAnswerPending() {
  // Feeds both silence checks: the time serves BoardSilentForAPeriod, the flag below serves
  // OnNoAnswerTimer.
  Run().LastAnswerMs = platform::MonotonicMs();
  Run().AnswerPending = false;
}
// Ends the waiting in RepeatStop, so it has to come from a thread other than the one waiting
// there.
void RunDispatchHooks::AcknowledgeStop() { Run().StopAcknowledged = true; }
bool RunDispatchHooks::StopAcknowledged() { return Run().StopAcknowledged; }
void RunDispatchHooks::MarkResultSeen(int page) {
  if (const RunRoutines routines = RoutinesFor(page); routines.onResultSeen) routines.onResultSeen();
}
// The namespace is written out because the bare name would find this member and call itself
// without end; the same holds for the like-named calls below.
void RunDispatchHooks::StartBoardPolling() { instrument::StartBoardPolling(); }
void RunDispatchHooks::SetStartTime() { instrument::SetStartTime(); }
void RunDispatchHooks::StopMeasurementPageTimer() { Shell().StopMeasurementPageTimer(); }
void RunDispatchHooks::ShowBoardErrorAndStop() { instrument::ShowBoardErrorAndStop(); }
void RunDispatchHooks::OnBoardACode(BoardMessage message) { instrument::OnBoardACode(std::move(message)); }

}  // namespace instrument

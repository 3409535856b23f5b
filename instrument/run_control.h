// Run control: starts and stops the measurement of the shown page, keeps the
// board answering while a run is on (500 ms read requests), and ends a run
// that the board no longer answers or that has run too long.
//
// It is a set of free functions over one program-wide run state
// (MeasurementRun). Every flag shared without a lock is std::atomic;
// StopAllowed is tested and changed only under RunControlLock, a recursive
// critical section (a stop may reach StopMeasurement again from inside a stop
// routine).
//
// The seam. Run control owns no page. What it needs of the shell (page
// navigator, overlays, window timers, indicators, auto-test modes) goes
// through RunShell, installed once by the program (tests install their own).
// Each measurement function's own routines (start, stop, the page's message
// handler and end routine) arrive with its page through RegisterRunRoutines,
// keyed by page id (= MeasurementType). What else differs per function (read
// request, end codes, the steps around a start and a stop) is the function's
// row (function_rows.h). StartMeasurement and StopMeasurement choose by
// CurrentPageId; PollBoard and the no-answer check by CurrentFunction. Both
// ids belong to the shell; run control never changes them.
//
// Threads. StartMeasurement: UI or key-poll thread. StopMeasurement: any
// thread (UI, key poll, board listener, timer threads, stop threads); exactly
// one concurrent caller runs the stop routine. Timer callbacks (poll,
// time-out, refresh, no-answer) run on timer threads. Everything else is safe
// from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "instrument/board_dispatch.h"
#include "instrument/board_protocol.h"
#include "instrument/function_rows.h"
#include "instrument/serial_link.h"
#include "platform/core/clock.h"
#include "platform/core/thread.h"
#include "platform/timers/timers.h"

namespace instrument {

// Text ids shown by run control.
inline constexpr int kBoardErrorTextId = 245;
inline constexpr int kTimeLimitTextId = 405;
inline constexpr int kBoardStatusTextId = 238;
inline constexpr int kNoAnswerTextId = 187;

// Timing.
inline constexpr std::uint32_t kPollPeriodMs = 500;
inline constexpr std::uint32_t kPollPauseMs = 100;
inline constexpr std::uint32_t kAutoStartPauseMs = 400;
inline constexpr std::uint32_t kNoAnswerPeriodMs = 2000;
// The longest silence the no-answer check can leave unreported is its grace
// plus a period: a polled run whose board stays silent that long has lost it.
inline constexpr std::uint32_t kUnansweredPollingMs = 2 * kNoAnswerPeriodMs;
inline constexpr std::uint32_t kTimeoutStepMs = 1000;
inline constexpr std::uint32_t kRefreshPeriodMs = 1000;
inline constexpr std::uint32_t kStopFramePauseMs = 20;
inline constexpr int kStopAttempts = 10;
inline constexpr int kNoAnswerTicksWrap = 100;  // above it the count restarts at 10
inline constexpr int kLongestTimedTestS = 300;  // at the high current range

// The program-wide run state. Read and written by the UI thread, the key-poll
// thread, the board listener and timer threads without locks; each field is
// written by one logical owner at a time. StopAllowed is the exception: only
// under RunControlLock.
struct MeasurementRun {
  std::atomic<bool> MeasurementRunning{false};
  bool StopAllowed = false;  // guarded by RunControlLock
  std::atomic<bool> BoardPollingOn{false};
  std::atomic<bool> StopRequested{false};
  std::atomic<bool> RunEnded{false};
  std::atomic<bool> PollingStarted{false};
  std::atomic<bool> AnswerPending{false};
  // When the board last answered a run (an R message, or the start that
  // began waiting for one); MonotonicMs.
  std::atomic<std::uint64_t> LastAnswerMs{0};
  // When board polling last went on (MonotonicMs): a run's read requests
  // are owed answers from then on.
  std::atomic<std::uint64_t> PollingSinceMs{0};
  // When the board last sent a status (a K message) to the shown page.
  std::atomic<std::uint64_t> LastStatusMs{0};
  // The run was ended as one its board left unanswered (the poll tick's
  // check, for the functions whose row asks for answers); once per run.
  std::atomic<bool> SilenceHandled{false};
  std::atomic<bool> EndHandled{false};
  std::atomic<int> NoAnswerTicks{0};
  std::atomic<bool> StopAcknowledged{false};
  std::atomic<bool> StopUnanswered{false};
  std::atomic<int> StopWait{0};  // ms per attempt
  std::atomic<int> TimeoutLimit{0};
  std::atomic<int> TimeoutElapsed{0};
  std::atomic<bool> TimeoutReached{false};
  std::atomic<bool> RunTimedOut{false};
  std::atomic<bool> SkipNextTimeout{false};
  std::atomic<bool> StartTimeTaken{false};
  std::atomic<bool> StartTimeValid{false};
  std::atomic<bool> Indicator2On{false};
  // The START key is stopping a running measurement (set and cleared around
  // the key's own stop; read by the stop routines).
  std::atomic<bool> ForcedStop{false};
  std::atomic<bool> BoardStatusError{false};

  // The stop frame and the run's times are not atomic: they are read and
  // written under `timesMutex`, through StopFrame(), SetStopFrame(),
  // RunStartTime() and the other accessors below.
  std::mutex timesMutex;
  std::string StopFrame;  // the frame RepeatStop sends
  platform::SystemTime RunStartTime;
  platform::SystemTime RunStopTime;

  // Back to the state at program start: every flag clear, every count 0,
  // no stop frame, no times. StopAllowed too, so the caller holds
  // RunControlLock; nothing else may write the run meanwhile.
  void Reset();
};

MeasurementRun& Run();
platform::CriticalSection& RunControlLock();

// StopAllowed under RunControlLock.
bool StopAllowed();
void SetStopAllowed(bool allowed);

// The stop frame RepeatStop writes.
void SetStopFrame(std::string_view frame);
std::string StopFrame();

platform::SystemTime RunStartTime();
platform::SystemTime RunStopTime();

// The values of the board's start-up state, kept by the LNMeas control
// (page 38). Written on the board listener, read anywhere.
struct LnMeasValues {
  std::atomic<float> value0{0.0f};  // A00
  std::atomic<float> value1{0.0f};  // A01
  std::atomic<int> value2{0};       // A02
  std::atomic<bool> status3{false};     // A03, true = good
  std::atomic<bool> fuseStatus4{false};  // A04, true = good
  std::atomic<int> count{0};        // A00 to A04 received
};

// One WarningMessage overlay (page 52) as run control asks for it.
struct Warning {
  enum class OkButton { Unchanged, Refresh, Hide };
  int textId = 0;          // shown through GetText; 0: `text` is shown
  std::u16string text;
  bool header = false;     // the warning header shown
  OkButton ok = OkButton::Unchanged;
  bool autoHide = false;   // StartAutoHide after showing
  bool setMessageShown = false;
};

// What run control needs of the shell. The program installs one; each call
// may come from any thread (documented per caller above). Defaults read as
// "no page, no mode" and do nothing.
class RunShell {
 public:
  virtual ~RunShell() = default;
  virtual int CurrentPageId() { return 0; }
  virtual int CurrentFunction() { return 0; }
  virtual bool AutoRunMode() { return false; }   // an auto test is running
  virtual bool AutoEditMode() { return false; }  // an auto test is being edited
  virtual bool MessageShown() { return false; }
  virtual void ShowWarning(const Warning& warning) { (void)warning; }
  virtual void StartMeasurementPageTimer() {}
  virtual void StopMeasurementPageTimer() {}
  virtual void StepCurrentPageTimer() {}
  virtual void SetIndicatorOn(int type) { (void)type; }
  virtual void SetIndicatorOff(int type) { (void)type; }
  virtual void PlayButtonSound() {}
  // Polling conditions that the pages decide: the loop page's mode (an
  // adapter mode 11-13 writes no read request) and the leakage page's mode.
  virtual int ZlineMode() { return 0; }
  virtual int LeakMode() { return 0; }
  // Page 38's store, or null while the page does not exist.
  virtual LnMeasValues* LnMeas() { return nullptr; }
  // Content of HardWare on the tester information page (page 37).
  virtual std::u16string HardwareVersion() { return u""; }
  // The board's variant as its start-up state reports it (A05), to the
  // pages that keep it. reduced: it measures phase to phase (the power
  // page's RCDPOL and the leakage page's PolairtyTab disabled, showing
  // "P-P"). rcdTypeBUnavailable: early hardware with the reduced variant
  // cannot test RCD type B (a selected type 2, 5 or 7 becomes 1, setting
  // written; TypeB disabled).
  virtual void SetBoardVariant(bool reduced, bool rcdTypeBUnavailable) {
    (void)reduced;
    (void)rcdTypeBUnavailable;
  }
};

// Installs the shell (null: the defaults). Not owned; outlives its use.
void SetRunShell(RunShell* shell);
// The board link (BoardLink). Null: frames go nowhere.
void SetBoardLink(SerialLink* link);

// The routines of one measurement function, registered by its page. Each may
// be empty.
struct RunRoutines {
  // True when started; false refuses the start where the function's row
  // lets a refusal end the run (RPE 2-wire and 4-wire, RCD), and is ignored
  // elsewhere.
  std::function<bool()> start;
  // True: the run goes on; false: stopped.
  std::function<bool()> stop;
  // The page's message handler and end routine, used by the no-answer check
  // and the stop handshake to hand the page a synthetic end code.
  std::function<void(BoardMessage&)> onBoardMessage;
  std::function<void()> onMeasurementEnded;
  // The function's result-seen code arrived (board dispatch).
  std::function<void()> onResultSeen;
  // The board stopped answering: the readings the page shows are from before
  // the silence and are no result, so the page puts them away before its end
  // routine runs (the run ends as one that ended without a value).
  std::function<void()> dropReading;
};
void RegisterRunRoutines(int pageId, RunRoutines routines);
void UnregisterRunRoutines(int pageId);

// Starts the run of the shown page's function. UI or key-poll thread.
void StartMeasurement();
// Stops the running measurement once; concurrent callers other than the first
// return at once. Any thread.
void StopMeasurement();
// Starts StopMeasurement on a thread of its own (the caller does not block).
void StartStopMeasurementThread();
// Waits up to timeoutMs of the platform clock until no thread that
// StartStopMeasurementThread started still runs; false when one does. What
// such a thread posts to the UI thread is then queued. Any thread but the UI
// thread while a stop there waits for it.
bool WaitForStopMeasurementThreads(std::uint32_t timeoutMs);
// The board keeps refusing frames: warning 245 with header and OK button,
// then StopMeasurement.
void ShowBoardErrorAndStop();

// Deferred stop, for the deferring stop routines: returns true (set
// StopRequested; the run goes on) unless a stop was already requested or a
// message is shown, in which case StopRequested is cleared and false says
// "stop now".
bool DeferStop();

void StartBoardPolling();
void StopBoardPolling();
// Arms the program-long 500 ms poll chain; StopBoardPollTimer ends it (at
// shutdown).
void StartBoardPollTimer();
void StopBoardPollTimer();
// The timer callbacks below return whether their chain re-arms. A chain that
// was killed or replaced while its callback ran is not re-armed.
bool OnBoardPollTimer();
// Sleeps 100 ms, then writes the read request of CurrentFunction (nothing
// while an auto test is edited).
void PollBoard();
// A running function whose row asks answers to its read requests, polled
// for kUnansweredPollingMs without an R message or a status since its
// polling's start, has lost its board: the
// reading from before the silence is put away (routines.dropReading), a
// stop waiting for a result is let go (routines.onResultSeen), the run is
// stopped at once and the no-answer warning (text 187) shown. Once per run.
// True when it ended the run. The poll tick calls it before each request.
bool EndRunLeftUnanswered();
// No R message for a whole no-answer period.
bool BoardSilentForAPeriod();
// The board sent the shown page a status (board listener): a board that
// reports a state answers, though with no reading.
void NoteBoardStatus();
// A run that ended without the result its function waits for (a function
// that does not poll while it runs): when the board had been silent for a
// whole no-answer period, it is said not to answer (text 187), unless
// another message is shown. True when the warning was shown.
bool ReportUnansweredEnd();
// The read request PollBoard writes for a function, or empty.
std::string_view PollFrame(int function, bool running, int zlineMode, int leakMode);

void InitTimeoutTimer(int seconds);
void StartTimeoutTimer(int seconds);
void StopTimeoutTimer();
bool TimerTimeOut();

void StartRefreshTimer();
void StartPageRefresh();
bool OnRefreshTimer();

// Kills the no-answer timer, sets AnswerPending, takes the start as the
// board's last answer and arms the 2 s check.
void ArmNoAnswerCheck();
void KillNoAnswerTimer();
bool OnNoAnswerTimer();

// Stop handshake of RPE 2-wire, RPE 4-wire and HV flash.
void SendStopFrameThrice();
void RepeatStop();
// The common stop of those functions: kills the no-answer check, sets
// StopFrame and StopWait, runs RepeatStop once per run, hands the page the
// end code when the board never confirmed, and runs the page's end routine
// when it did. An unconfirmed end of a run whose board had been silent for a
// whole no-answer period, before the stop or by the end of its tries, is a
// run the board stopped answering: its reading is dropped as the no-answer
// check drops it. Returns false (stopped).
bool StopHandshake(int function, std::string_view stopFrame, int stopWaitMs, int endCode);

// The refusal by time limit of the RPE starts: timed mode (1) at the high
// range with more than 300 s shows text 405 and returns true.
bool RefusedByTimeLimit(int measureMode, bool highRange, int testTimeS);

// Writes the start-up frame ">01SA00::007\r\n".
void SendBoardSelectA();
// The board's start-up state (A00 to A05). Board listener thread.
void OnBoardACode(BoardMessage message);

void SetStartTime();
void SetStopTime();
// later - earlier as a local-time record (1601-01-01 plus the difference);
// false and `out` untouched when a record is invalid or earlier is later.
bool TimeDifference(platform::SystemTime* out, const platform::SystemTime& later,
                    const platform::SystemTime& earlier);
const platform::SystemTime& CopySystemTime(const platform::SystemTime& source, platform::SystemTime* target);

// Kills every run-control timer, waits (at most 10 s each) for timer
// callbacks and stop threads that are still running, then clears the run
// state, the routines and the installed shell and link. For shutdown and
// tests; not from a stop thread.
void ResetRunControl();
// The run's flags and counters alone (Run(), StopAllowed) back to their
// start: no timer, thread, routine or installed shell is touched. Part of
// ResetRunControl.
void ResetRunState();

// The dispatch's calls that are run control's own, over the real run state;
// the shell's and the pages' calls (results, K passes, firmware, calibration
// forwarding) stay with a subclass.
class RunDispatchHooks : public BoardDispatchHooks {
 public:
  int ShownPage() override;
  bool MeasurementRunning() override;
  bool PollingStarted() override;
  void SetPollingStarted() override;
  bool RunEnded() override;
  bool EndHandled() override;
  void SetEndHandled() override;
  void ClearAnswerPending() override;
  void AcknowledgeStop() override;
  bool StopAcknowledged() override;
  void MarkResultSeen(int page) override;
  void StartBoardPolling() override;
  void SetStartTime() override;
  void StopMeasurementPageTimer() override;
  void ShowBoardErrorAndStop() override;
  void OnBoardACode(BoardMessage message) override;
};

}  // namespace instrument

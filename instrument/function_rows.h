// What run control and the receive dispatch do differently per measurement
// function, as one row per function: the read request, the codes of the stop
// handshake, the side effects of a start and a stop, and which board
// messages the function's page takes. A new function is one row here plus its
// page (which registers its routines and handlers); the machinery that reads
// the rows never asks which function it runs.
//
// Rows are found by page id (= MeasurementType): StartMeasurement,
// StopMeasurement and the receive dispatch look up the shown page,
// PollBoard and the no-answer check the current function. A page without a
// row gets kNoFunctionRow.
//
// The table is constant; every function here is safe from any thread.
#pragma once

#include <span>
#include <string_view>

namespace instrument {

class RunShell;

// Page ids of the measurement functions (the MeasurementType numbers).
enum Function : int {
  kRpe2Wire = 1,
  kRpe4Wire = 2,
  kRiso = 3,
  kHvFlash = 4,
  kPower = 5,
  kClamp = 6,
  kUres = 7,
  kRcd = 8,
  kZline = 9,
  kRa = 10,
  kLeak = 11,
  kPhase = 12,
  kVisualInspection = 50,
};

// What the receive dispatch hands the page when no run is on, or when the
// letter is not R.
enum class IdleMessages {
  None,     // nothing
  Results,  // R messages only
  All,      // every letter
};

struct FunctionRow {
  int function = 0;

  // StartMeasurement, in this order: the button sound, the AUTO pause (in an
  // auto test), the start time, then the start routine; the page timer and
  // indicator 1 off follow the routine, or come before it with
  // `effectsBeforeStart`.
  bool startRoutine = false;  // false: nothing at all (the START key action or the page starts)
  bool buttonSound = false;
  bool autoPause = false;
  bool startTimeAtStart = false;
  bool effectsBeforeStart = false;
  bool pageTimer = false;
  bool indicatorOff = false;
  bool refusalEndsRun = false;     // a false start routine refuses the run
  bool startWhileEditing = true;   // false: no start routine while an auto test is edited

  // StopMeasurement.
  bool stopRoutine = false;        // false: no routine, the run counts as stopped
  bool clearPollingAfterStop = false;  // PollingStarted cleared after the routine, even when the run goes on
  bool stopEndsRun = false;        // a completed stop sets RunEnded
  bool pageStopsPolling = false;   // a completed stop leaves board polling to the page

  // PollBoard: the read request, and where it depends on the page's state
  // or the run, the routine that picks it (empty: nothing is written).
  std::string_view pollFrame;
  std::string_view (*pickPollFrame)(const FunctionRow& row, bool running, RunShell& shell) = nullptr;

  // The stop handshake and the no-answer check: the code the page takes for
  // a missing answer (-1: none), and the board's stop confirmation.
  int endCode = -1;
  int stopAckCode = -1;
  // While a run polls, the board answers its read requests: a run it leaves
  // unanswered for longer than the no-answer check allows ends as one
  // without a value (run control's poll tick; the functions without an end
  // code of their own).
  bool answersReadRequests = false;

  // Receive dispatch, results during a run (letter R).
  bool takesResults = false;
  bool startTimeBeforeResult = false;
  int resultSeenCode = -1;         // this result marks the result seen (insulation)
  bool firstResultStartsPolling = true;
  int pollingStartCode = -1;       // only this code's result starts polling; -1: any
  // Intermediate messages (letter K).
  bool takesIntermediates = false;
  bool endCodeOncePerRun = false;  // `endCode` reaches the page once per run
  int intermediateStartTimeCode = -1;  // this code records the start time first
  // Other messages.
  IdleMessages idle = IdleMessages::None;
  bool idleStartTime = false;      // the start time is recorded before each
};

// The row of pages without a measurement function.
inline constexpr FunctionRow kNoFunctionRow{};

// Every function's row.
std::span<const FunctionRow> FunctionRows();
// The row of a page id; kNoFunctionRow when there is none.
const FunctionRow& FunctionRowFor(int function);

// The read request of a row, as PollBoard writes it.
std::string_view PollFrameOf(const FunctionRow& row, bool running, RunShell& shell);

}  // namespace instrument

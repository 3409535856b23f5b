/*
 * Keeps the constant table of what run control does per measurement function and looks rows up by
 * page id. A lookup returns a reference, either into the table or to the shared default row, so a
 * caller never has to test for a missing row. The read request takes a second step: PollFrameOf
 * returns the row's fixed frame unless the row names a picker, which then decides from the run
 * flag or from a mode read from the shell. The pickers stand above the table because its
 * initializers refer to them.
 */
#include "instrument/function_rows.h"

#include "instrument/run_control.h"

namespace instrument {
namespace {

// The HV read request asks for the running test's values; between tests the
// board has none.
std::string_view WhileRunning(const FunctionRow& row, bool running, RunShell&) {
  // The empty view is how a picker says that nothing is to be written this time.
  return running ? row.pollFrame : std::string_view{};
}

// In the loop adapter modes (11 to 13) the adapter measures, not the board.
std::string_view UnlessAdapterMode(const FunctionRow& row, bool, RunShell& shell) {
  // Read once into a local, so both bounds test the same value. Mode 12 yields the empty view,
  // modes 10 and 14 the row's own frame.
  const int mode = shell.ZlineMode();
  return mode >= 11 && mode <= 13 ? std::string_view{} : row.pollFrame;
}

// The socket mode (16) measures on the power channel.
constexpr int kLeakSocketMode = 16;
// The same text as the kPower row's pollFrame; a change to one has to be made in the other too.
constexpr std::string_view kLeakSocketPollFrame = ">01R800::253\r\n";
std::string_view ByLeakMode(const FunctionRow& row, bool, RunShell& shell) {
  // Any mode but 16 falls back to the row's frame, which for kLeak is the R900 request.
  return shell.LeakMode() == kLeakSocketMode ? kLeakSocketPollFrame : row.pollFrame;
}

// Designated initializers must follow the declaration order of FunctionRow, or the table does not
// compile. A field left out takes its default there, and that is not false throughout:
// startWhileEditing and firstResultStartsPolling default to true, the codes to -1. The order of
// the rows themselves is free, since they are found by id.
constexpr FunctionRow kRows[] = {
    {.function = kRpe2Wire,
     .startRoutine = true, .autoPause = true, .pageTimer = true, .indicatorOff = true, .refusalEndsRun = true,
     .stopRoutine = true, .stopEndsRun = true,
     .pollFrame = ">01R000::245\r\n",
     .endCode = 5, .stopAckCode = 80,
     .takesResults = true, .startTimeBeforeResult = true,
     .takesIntermediates = true, .endCodeOncePerRun = true},
    {.function = kRpe4Wire,
     .startRoutine = true, .autoPause = true, .pageTimer = true, .indicatorOff = true, .refusalEndsRun = true,
     .stopRoutine = true, .stopEndsRun = true,
     .pollFrame = ">01R100::246\r\n",
     .endCode = 105, .stopAckCode = 180,
     .takesResults = true, .startTimeBeforeResult = true,
     .takesIntermediates = true, .endCodeOncePerRun = true},
    {.function = kRiso,
     .startRoutine = true, .autoPause = true, .effectsBeforeStart = true, .pageTimer = true, .indicatorOff = true,
     .stopRoutine = true, .stopEndsRun = true,
     .pollFrame = ">01R400::249\r\n",
     .answersReadRequests = true,
     .takesResults = true, .resultSeenCode = 402,
     .takesIntermediates = true, .intermediateStartTimeCode = 406},
    {.function = kHvFlash,  // the START key action starts the HV test itself
     .stopRoutine = true,
     .pollFrame = ">01R700::252\r\n", .pickPollFrame = WhileRunning,
     .endCode = 701, .stopAckCode = 780,
     .takesResults = true, .startTimeBeforeResult = true,
     .takesIntermediates = true},
    {.function = kPower,
     .startRoutine = true, .autoPause = true,
     .stopRoutine = true,
     .pollFrame = ">01R800::253\r\n",
     .answersReadRequests = true,
     .takesResults = true, .startTimeBeforeResult = true, .pollingStartCode = 805,
     .takesIntermediates = true},
    {.function = kClamp,
     .startRoutine = true, .autoPause = true, .pageTimer = true,
     .stopRoutine = true,
     .pollFrame = ">01R900::254\r\n",
     .answersReadRequests = true,
     .takesResults = true, .startTimeBeforeResult = true},
    {.function = kUres,
     .startRoutine = true, .autoPause = true, .pageTimer = true, .indicatorOff = true, .startWhileEditing = false,
     .stopRoutine = true, .pageStopsPolling = true,
     .pollFrame = ">01R600::251\r\n",
     .takesResults = true, .firstResultStartsPolling = false,
     .takesIntermediates = true,
     .idle = IdleMessages::Results},
    {.function = kRcd,
     .startRoutine = true, .pageTimer = true, .indicatorOff = true, .refusalEndsRun = true,
     .stopRoutine = true, .pageStopsPolling = true,
     .pollFrame = ">01R200::247\r\n",
     .takesResults = true, .startTimeBeforeResult = true, .firstResultStartsPolling = false,
     .takesIntermediates = true,
     .idle = IdleMessages::Results},
    {.function = kZline,
     .startRoutine = true, .autoPause = true, .pageTimer = true, .indicatorOff = true,
     .stopRoutine = true, .pageStopsPolling = true,
     .pollFrame = ">01R500::250\r\n", .pickPollFrame = UnlessAdapterMode,
     .takesResults = true, .startTimeBeforeResult = true, .firstResultStartsPolling = false,
     .takesIntermediates = true,
     .idle = IdleMessages::All},
    {.function = kRa,
     .startRoutine = true, .buttonSound = true, .autoPause = true, .startTimeAtStart = true, .indicatorOff = true,
     .stopRoutine = true, .pageStopsPolling = true,
     .pollFrame = ">01R500::250\r\n",
     .takesResults = true, .firstResultStartsPolling = false,
     .takesIntermediates = true,
     .idle = IdleMessages::Results},
    {.function = kLeak,
     .startRoutine = true, .autoPause = true, .pageTimer = true,
     .stopRoutine = true,
     .pollFrame = ">01R900::254\r\n", .pickPollFrame = ByLeakMode,
     .answersReadRequests = true,
     .takesResults = true, .startTimeBeforeResult = true,
     .takesIntermediates = true},
    {.function = kPhase,
     .startRoutine = true, .autoPause = true,
     .stopRoutine = true, .clearPollingAfterStop = true,
     .pollFrame = ">01R300::248\r\n",
     .takesResults = true, .startTimeBeforeResult = true,
     .takesIntermediates = true,
     .idle = IdleMessages::All, .idleStartTime = true},
    {.function = kVisualInspection,  // the inspection page ends its run itself
     .stopRoutine = true,
     .pollFrame = ""},
};

}  // namespace

// The span covers the table rows alone; kNoFunctionRow is not among them. It stays valid for the
// whole run of the program because kRows has static storage.
std::span<const FunctionRow> FunctionRows() { return kRows; }

// Searches instead of indexing because the ids have a gap: 1 to 12, then 50. If an id were entered
// twice, the first row would win.
const FunctionRow& FunctionRowFor(int function) {
  for (const FunctionRow& row : kRows) {
    if (row.function == function) return row;
  }
  // The default row has no start routine, an empty frame and takes no messages, so an unknown page
  // id such as 13 turns into "do nothing". Its function is 0, an id no table row uses.
  return kNoFunctionRow;
}

std::string_view PollFrameOf(const FunctionRow& row, bool running, RunShell& shell) {
  // A picker's answer is final, with no fallback to the fixed frame: kHvFlash between runs gives
  // an empty view although its pollFrame is set. Rows without a picker never touch the shell.
  return row.pickPollFrame ? row.pickPollFrame(row, running, shell) : row.pollFrame;
}

}  // namespace instrument

// Between the clock and StartThread: the record that lets the virtual clock
// know when a thread it woke is waiting again or has ended. Not for use
// outside platform/core.
#pragma once

namespace platform::detail {

struct ThreadRecord;

// Called by StartThread before the thread starts; the thread counts as busy
// when the virtual clock is installed.
ThreadRecord* RegisterThread();
// Called on the new thread before its function runs.
void AttachThread(ThreadRecord* record);
// Called when the thread's function has returned (or the start failed).
void UnregisterThread(ThreadRecord* record);

}  // namespace platform::detail

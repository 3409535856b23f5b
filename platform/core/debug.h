// The platform's debug output: $KALVOR_ROOT/dev/debug.log, and stderr as well
// when KALVOR_DEBUG=1.
//
// The log is kept as lines a person can read beside dev/gpio.log and
// dev/sound.log: every line starts with its time (LogTimeMs, clock.h) and a
// blank, and ends in "\n". The text of a call is written as it stands except
// for its line ends: "\r\n", "\n\r", a lone "\r" and a lone "\n" each end one
// line, so that no bare carriage return overwrites a line on a terminal. A
// call whose text does not end a line leaves it open, and the next call (of
// any process of the root) carries it on without a new time. Each call is
// one whole append even between processes.
//
// The log is bounded: past 8 MiB it becomes dev/debug.old and a new log
// begins. When debug.old cannot be replaced, the full log takes no more text
// but one line that says so, until the rotation succeeds.
//
// Safe from any thread; failures are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

void DebugOut(std::u16string_view text);
void DebugOutA(std::string_view text);

// The lines a call appends: `text` with its line ends made "\n" and the time
// `ms` before each line that starts in it; `atLineStart` says whether the log
// ends at the start of a line. Pure; the debug output's format in one place.
std::string FormatDebugLines(std::string_view text, bool atLineStart, std::uint64_t ms);

}  // namespace platform

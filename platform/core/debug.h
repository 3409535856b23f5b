// The platform's debug output: appended verbatim (no line end added) to
// $KALVOR_ROOT/dev/debug.log, each call as one whole append even between
// processes, and to stderr as well when KALVOR_DEBUG=1. Safe from any thread;
// failures are ignored.
#pragma once

#include <string_view>

namespace platform {

void DebugOut(std::u16string_view text);
void DebugOutA(std::string_view text);

}  // namespace platform

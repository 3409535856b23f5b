// The parts of the library's entry that touch the device: the log file, the
// process requests and one whole call. The frames and command rules are in
// frames.h and commands.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/fs/files.h"

namespace lunetra {

// "\FlashDisk\Melkaris\log.txt" is renamed to "log.old" (replacing an older
// one) when a call finds it larger than this, so that the log cannot fill the
// flash disk the main program saves to.
constexpr std::uint64_t kLogRotateBytes = 1024 * 1024;

// The log opened for appending ("a+"), rotated first when too large; null
// when it does not open (the call goes on without it).
platform::FilePtr OpenLog();

void StartMainProgram();
void StartPcUpdater();
void KillProcessByName(std::u16string_view name);

// One request, as elaboraMessaggio serves it.
std::uint32_t Serve(std::uint32_t inputSize, const std::uint8_t* input, std::uint32_t* replySize,
                    std::uint8_t** reply);

}  // namespace lunetra

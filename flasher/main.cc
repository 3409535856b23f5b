// One of the four flasher programs; the build picks the hardware
// configuration and the target board. Codes beyond 8 bits (-1, 4097 and up)
// reach a platform parent whole through ExitProcess.
#include "flasher/flasher.h"
#include "platform/core/root.h"
#include "platform/proc/process.h"

#if defined(DRAVIK_CEDDK) && defined(DRAVIK_VARIAC)
#define DRAVIK_BUILD flasher::kDravikVariacCeddk
#elif defined(DRAVIK_CEDDK)
#define DRAVIK_BUILD flasher::kDravikCeddk
#elif defined(DRAVIK_VARIAC)
#define DRAVIK_BUILD flasher::kDravikVariacQ57
#else
#define DRAVIK_BUILD flasher::kDravikQ57
#endif

int main(int argc, char** argv) {
  platform::KeepCreatedFilesPrivate();
  platform::ExitProcess(static_cast<std::uint32_t>(flasher::RunFlasher(DRAVIK_BUILD, argc, argv)));
}

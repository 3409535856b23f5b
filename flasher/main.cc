// One of the four flasher programs; the build picks the hardware
// configuration and the target board.
#include "flasher/flasher.h"

#if __has_include("platform/proc/process.h")
#include "platform/proc/process.h"
#define DRAVIK_HAVE_PROC 1
#endif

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
  int code = flasher::RunFlasher(DRAVIK_BUILD, argc, argv);
#ifdef DRAVIK_HAVE_PROC
  platform::ExitProcess(code);
#else
  return code >= 0 && code <= 255 ? code : 255;
#endif
}

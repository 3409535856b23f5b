// proc_test_child OUTFILE CODE [SLEEP_MS] [ARGS...]
// Writes to OUTFILE (relative names land in the working folder): its pid, the
// working folder, KALVOR_ROOT, then every argument after SLEEP_MS, one a
// line. Then sleeps and ends with ExitProcess(CODE); CODE may be negative.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/proc/process.h"

int main(int argc, char** argv) {
  if (argc < 3) return 100;
  std::string tmp = std::string(argv[1]) + ".part";
  std::FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return 101;
  char cwd[4096] = {};
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
  const char* root = getenv("KALVOR_ROOT");
  std::fprintf(f, "%d\n%s\n%s\n", static_cast<int>(getpid()), cwd, root ? root : "");
  for (int i = 4; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fclose(f);
  // Renamed whole, so a reader never sees half the record.
  std::rename(tmp.c_str(), argv[1]);
  long sleepMs = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 0;
  if (sleepMs > 0) usleep(static_cast<useconds_t>(sleepMs) * 1000);
  platform::ExitProcess(static_cast<std::uint32_t>(std::strtoll(argv[2], nullptr, 10)));
}

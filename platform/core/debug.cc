#include "platform/core/debug.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/core/root.h"
#include "platform/core/text.h"

namespace platform {
namespace {

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void DebugOutA(std::string_view text) {
  if (text.empty()) return;
  // One write per call on an O_APPEND descriptor: the text lands whole even
  // when several processes of the root write at once.
  std::string path = DevPath("debug.log");
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    WriteAll(fd, text.data(), text.size());
    ::close(fd);
  }
  const char* flag = std::getenv("KALVOR_DEBUG");
  if (flag && std::strcmp(flag, "1") == 0) WriteAll(STDERR_FILENO, text.data(), text.size());
}

void DebugOut(std::u16string_view text) { DebugOutA(WideToUtf8(text)); }

}  // namespace platform

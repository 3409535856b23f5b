#include "platform/core/debug.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/core/clock.h"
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

// Whether the file ends at the start of a line (empty or ending in "\n").
bool EndsAtLineStart(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size == 0) return true;
  char last = '\n';
  return ::pread(fd, &last, 1, st.st_size - 1) != 1 || last == '\n';
}

// Orders this process's threads between the look at the file's end and the
// append; the file lock does the same between processes (a write under way
// in another process may already show its new size).
std::mutex gAppendMutex;

}  // namespace

std::string FormatDebugLines(std::string_view text, bool atLineStart, std::uint64_t ms) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%" PRIu64 " ", ms);
  std::string out;
  out.reserve(text.size() + 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (atLineStart) out += stamp;
    atLineStart = false;
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    // A pair of different line-end characters is one line end.
    if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
    out += '\n';
    atLineStart = true;
  }
  return out;
}

void DebugOutA(std::string_view text) {
  if (text.empty()) return;
  const char* flag = std::getenv("KALVOR_DEBUG");
  const bool toStderr = flag && std::strcmp(flag, "1") == 0;
  std::lock_guard<std::mutex> lock(gAppendMutex);
  // One write per call on an O_APPEND descriptor: the text lands whole even
  // when several processes of the root write at once.
  std::string path = DevPath("debug.log");
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  const bool atLineStart = fd < 0 || EndsAtLineStart(fd);
  const std::string lines = FormatDebugLines(text, atLineStart, LogTimeMs());
  if (fd >= 0) {
    WriteAll(fd, lines.data(), lines.size());
    ::close(fd);  // and with it the lock
  }
  if (toStderr) WriteAll(STDERR_FILENO, lines.data(), lines.size());
}

void DebugOut(std::u16string_view text) { DebugOutA(WideToUtf8(text)); }

}  // namespace platform

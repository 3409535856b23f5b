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
#include <string>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/core/root.h"
#include "platform/core/text.h"

namespace platform {
namespace {

// The log's bound (stated in the README): a call that finds debug.log at
// this size or more first renames it to debug.old, replacing the previous
// one, and starts a new log; the two together stay below twice the bound.
// When the rename fails the log takes nothing more but one notice.
constexpr off_t kDebugLogLimit = 8 * 1024 * 1024;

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

// Opens the log for appending and takes its file lock. Another process may
// have rotated the log while this one waited for the lock: the descriptor
// then names debug.old, and the new log is opened instead. -1 on failure.
int OpenLockedLog(const std::string& path) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = OpenDevFile(path, O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat held {}, named {};
    if (::fstat(fd, &held) != 0) {
      ::close(fd);
      return -1;
    }
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (::stat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev) return fd;
    ::close(fd);
  }
  return -1;
}

// Said once when the log is full and cannot be rotated (debug.old cannot be
// replaced: a folder of that name, a read-only dev/): nothing is appended
// after it, so that the log stays within its bound plus this line, and its
// being the log's last line tells every process of the root that it was said.
constexpr std::string_view kFullNotice =
    "debug log: full, and debug.old cannot be replaced; nothing more is logged until it can";

// Whether the log's last line is the full notice (after its time).
bool EndsWithFullNotice(int fd) {
  struct stat st {};
  const off_t tail = static_cast<off_t>(kFullNotice.size() + 1);
  if (::fstat(fd, &st) != 0 || st.st_size < tail) return false;
  std::string last(static_cast<std::size_t>(tail), '\0');
  if (::pread(fd, last.data(), last.size(), st.st_size - tail) != tail) return false;
  return last == std::string(kFullNotice) + "\n";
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
  const std::string path = DevPath("debug.log");
  int fd = OpenLockedLog(path);
  // A board that floods the line must not fill the flash disk: past the
  // bound the log becomes debug.old (replacing the one before) and a new
  // log begins, under the lock so that one process rotates it once.
  struct stat st {};
  bool full = false;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size >= kDebugLogLimit) {
    if (::rename(path.c_str(), DevPath("debug.old").c_str()) == 0) {
      ::close(fd);
      fd = OpenLockedLog(path);
    } else {
      // Reopening the same file would let it grow without a bound: the text
      // is dropped, and the log says why once.
      full = true;
    }
  }
  const bool atLineStart = fd < 0 || EndsAtLineStart(fd);
  const std::string lines = FormatDebugLines(text, atLineStart, LogTimeMs());
  if (full) {
    if (!EndsWithFullNotice(fd)) {
      const std::string notice = FormatDebugLines(std::string(atLineStart ? "" : "\n") + std::string(kFullNotice) + "\n",
                                                  atLineStart, LogTimeMs());
      WriteAll(fd, notice.data(), notice.size());
    }
    ::close(fd);
  } else if (fd >= 0) {
    WriteAll(fd, lines.data(), lines.size());
    ::close(fd);  // and with it the lock
  }
  if (toStderr) WriteAll(STDERR_FILENO, lines.data(), lines.size());
}

void DebugOut(std::u16string_view text) { DebugOutA(WideToUtf8(text)); }

}  // namespace platform

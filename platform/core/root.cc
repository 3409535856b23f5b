/*
 * Finds the device root from the environment, builds paths under its dev folder, opens regular
 * files there and takes the single-instance lock. The functions build on each other:
 * LockDeviceRoot uses DevPath and OpenDevFile, and DevPath uses DeviceRoot. What outlasts a call
 * is the process umask and the descriptor that a held lock leaves open.
 */
#include "platform/core/root.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

std::string WorkingDirectory() {
  std::string buf(4096, '\0');
  // ERANGE means the buffer is too small, so it doubles and the call repeats; another failure
  // falls back to "/".
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return "/";
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

// mkdir -p; an existing folder is fine, every other failure is left for the
// caller's own open to report.
void MakeFolders(const std::string& path) {
  // For "/a/dev" this makes "/a" and then "/a/dev"; starting at 1 skips the leading slash.
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
  }
}

}  // namespace

std::string DeviceRoot() {
  const char* env = std::getenv("KALVOR_ROOT");
  std::string root = env && *env ? env : "device";
  if (root.front() != '/') {
    std::string cwd = WorkingDirectory();
    if (cwd.back() != '/') cwd.push_back('/');
    root = cwd + root;
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::string DevPath(std::string_view entry) {
  std::string dev = DeviceRoot();
  if (dev.back() != '/') dev.push_back('/');
  dev += "dev";
  MakeFolders(dev);
  std::string path = dev;
  if (!entry.empty()) {
    path.push_back('/');
    path.append(entry);
  }
  return path;
}

int OpenDevFile(std::string_view entry, int flags) {
  const std::string path = !entry.empty() && entry.front() == '/' ? std::string(entry) : DevPath(entry);
  // Not blocking on the open itself: a FIFO there would wait for a reader.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  // Checks the open descriptor and not the path, so the file tested is the file returned.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  // O_NONBLOCK was needed for the open alone, so it is cleared again unless the caller asked for
  // it.
  if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void KeepCreatedFilesPrivate() {
  // The umask can be read only by setting it, hence two calls; the OR keeps bits that were already
  // stricter.
  const mode_t inherited = ::umask(077);
  ::umask(inherited | 077);
}

bool LockDeviceRoot(std::string_view name, std::string* problem) {
  const std::string path = DevPath(std::string(name) + ".lock");
  const auto fail = [problem](std::string why) {
    if (problem) *problem = std::move(why);
    return false;
  };
  const int fd = OpenDevFile(path, O_RDWR | O_CREAT);
  if (fd < 0) {
    // Saved first because lstat below may overwrite errno.
    const int err = errno;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return fail("it is a folder");
      if (S_ISLNK(st.st_mode)) return fail("it is a link");
      if (!S_ISREG(st.st_mode)) return fail("it is not a regular file");
    }
    return fail(std::strerror(err));
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) {
      const int err = errno;
      ::close(fd);
      // EWOULDBLOCK means another holder has the lock, which is reported as an empty problem text.
      return fail(err == EWOULDBLOCK ? std::string() : std::string(std::strerror(err)));
    }
  }
  // Left open on purpose: the lock lasts as long as the process.
  return true;
}

}  // namespace platform

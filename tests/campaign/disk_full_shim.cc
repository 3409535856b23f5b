// Preloaded into the program by the full-disk cases: the file system under
// the watched folder fills up when the harness says so. A full disk refuses
// what would take more room, so a write that makes a file longer (or a
// truncate or allocation that grows it) fails with ENOSPC; writes within a
// file's length still land, as they do on a full flash disk.
//
//   KALVOR_FULL_TREE  the watched folder (absolute, no trailing '/')
//   KALVOR_FULL_AT    a file holding a number N: the disk takes N more
//                     lengthening writes, then refuses every further one
//                     until the file is removed or holds -1. Read again
//                     whenever it changes.
//   KALVOR_FULL_LOG   optional: one line "refused <path>" per refusal
// Without the first two the shim only forwards the calls.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct Disk {
  std::string tree, at, log;
  bool on = false;
  // What the budget was read from: inode, size and change time of the file.
  ino_t ino = 0;
  off_t size = -1;
  long mtimeSec = 0, mtimeNsec = 0;
  long budget = -1;  // lengthening writes left; -1: room
};

std::mutex g_mutex;

Disk& State() {
  static Disk* d = [] {
    auto* s = new Disk;
    const char* tree = std::getenv("KALVOR_FULL_TREE");
    const char* at = std::getenv("KALVOR_FULL_AT");
    const char* log = std::getenv("KALVOR_FULL_LOG");
    if (tree && at && *tree && *at) {
      s->tree = tree;
      s->at = at;
      s->log = log ? log : "";
      s->on = true;
    }
    return s;
  }();
  return *d;
}

// Whether the open file is under the watched folder.
bool Watched(int fd, std::string* path) {
  const Disk& d = State();
  if (!d.on) return false;
  char link[64], buf[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, buf, sizeof buf - 1);
  if (n <= 0) return false;
  path->assign(buf, static_cast<std::size_t>(n));
  return path->size() > d.tree.size() && path->compare(0, d.tree.size(), d.tree) == 0 &&
         (*path)[d.tree.size()] == '/';
}

// Reads the budget again when the harness changed its file.
void Refresh(Disk& d) {
  struct stat st;
  if (stat(d.at.c_str(), &st) != 0) {
    d.size = -1;
    d.budget = -1;
    return;
  }
  if (st.st_ino == d.ino && st.st_size == d.size && st.st_mtim.tv_sec == d.mtimeSec &&
      st.st_mtim.tv_nsec == d.mtimeNsec)
    return;
  d.ino = st.st_ino;
  d.size = st.st_size;
  d.mtimeSec = st.st_mtim.tv_sec;
  d.mtimeNsec = st.st_mtim.tv_nsec;
  d.budget = -1;
  const int fd = open(d.at.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buf[32] = {};
  if (read(fd, buf, sizeof buf - 1) > 0) d.budget = std::strtol(buf, nullptr, 10);
  close(fd);
}

// False (errno ENOSPC) when the disk is full and the call on `fd` would
// make its file reach past `end`.
bool Room(int fd, off_t end) {
  std::string path;
  if (!Watched(fd, &path)) return true;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || end <= st.st_size) return true;
  std::lock_guard<std::mutex> lock(g_mutex);
  Disk& d = State();
  Refresh(d);
  if (d.budget < 0) return true;
  if (d.budget > 0) {
    --d.budget;
    return true;
  }
  if (!d.log.empty()) {
    const int log = open(d.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (log >= 0) {
      const std::string line = "refused " + path + "\n";
      (void)!write(log, line.data(), line.size());
      close(log);
    }
  }
  errno = ENOSPC;
  return false;
}

off_t Position(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_APPEND)) {
    struct stat st;
    return fstat(fd, &st) == 0 ? st.st_size : 0;
  }
  const off_t at = lseek(fd, 0, SEEK_CUR);
  return at < 0 ? 0 : at;
}

std::size_t Total(const struct iovec* iov, int n) {
  std::size_t t = 0;
  for (int i = 0; i < n; ++i) t += iov[i].iov_len;
  return t;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (n > 0 && !Room(fd, Position(fd) + static_cast<off_t>(n))) return -1;
  return real(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (n > 0 && !Room(fd, at + static_cast<off_t>(n))) return -1;
  return real(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  if (n > 0 && !Room(fd, static_cast<off_t>(at + static_cast<off64_t>(n)))) return -1;
  return real(fd, buf, n, at);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
  static auto real = Next<ssize_t (*)(int, const struct iovec*, int)>("writev");
  const std::size_t n = Total(iov, count);
  if (n > 0 && !Room(fd, Position(fd) + static_cast<off_t>(n))) return -1;
  return real(fd, iov, count);
}

ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t at) {
  static auto real = Next<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev");
  const std::size_t n = Total(iov, count);
  if (n > 0 && !Room(fd, at + static_cast<off_t>(n))) return -1;
  return real(fd, iov, count, at);
}

int ftruncate(int fd, off_t to) {
  static auto real = Next<int (*)(int, off_t)>("ftruncate");
  if (!Room(fd, to)) return -1;
  return real(fd, to);
}

int ftruncate64(int fd, off64_t to) {
  static auto real = Next<int (*)(int, off64_t)>("ftruncate64");
  if (!Room(fd, static_cast<off_t>(to))) return -1;
  return real(fd, to);
}

int fallocate(int fd, int mode, off_t at, off_t n) {
  static auto real = Next<int (*)(int, int, off_t, off_t)>("fallocate");
  if (!Room(fd, at + n)) return -1;
  return real(fd, mode, at, n);
}

int fallocate64(int fd, int mode, off64_t at, off64_t n) {
  static auto real = Next<int (*)(int, int, off64_t, off64_t)>("fallocate64");
  if (!Room(fd, static_cast<off_t>(at + n))) return -1;
  return real(fd, mode, at, n);
}

int posix_fallocate(int fd, off_t at, off_t n) {
  static auto real = Next<int (*)(int, off_t, off_t)>("posix_fallocate");
  if (!Room(fd, at + n)) return ENOSPC;
  return real(fd, at, n);
}

int posix_fallocate64(int fd, off64_t at, off64_t n) {
  static auto real = Next<int (*)(int, off64_t, off64_t)>("posix_fallocate64");
  if (!Room(fd, static_cast<off_t>(at + n))) return ENOSPC;
  return real(fd, at, n);
}

}  // extern "C"

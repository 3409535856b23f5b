// Preloaded into the program by the power-cut harness. It keeps, beside the
// device's files, what a flash disk would still hold if the power went now:
// each time a file under the watched folder is synced (fsync, fdatasync) its
// whole content is copied to the same name under the shadow folder, and a
// sync of the whole file system copies every changed file. Renames and
// deletions move or drop the copies (folder entries count as kept at once).
// Writes made after a file's last sync never reach its copy, so putting the
// copies back (power_cut.h) drops exactly what was not synced.
//
//   KALVOR_CUT_TREE    the watched folder (absolute, no trailing '/')
//   KALVOR_CUT_SHADOW  the shadow folder (absolute)
//   KALVOR_CUT_LOG     optional: one line per sync ("N call name"), so that
//                      the harness knows how many syncs a step makes
//   KALVOR_CUT_AT      optional: a file holding a number N; the program
//                      dies (SIGKILL) as it enters its N-th sync, so that
//                      the cut lands exactly where the writes since the
//                      last sync are still unsafe
// Without the first two the shim only forwards the calls.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace {

using FdCall = int (*)(int);
using VoidCall = void (*)();
using RenameCall = int (*)(const char*, const char*);
using RenameAtCall = int (*)(int, const char*, int, const char*);
using RenameAt2Call = int (*)(int, const char*, int, const char*, unsigned);
using PathCall = int (*)(const char*);
using UnlinkAtCall = int (*)(int, const char*, int);
using LinkCall = int (*)(const char*, const char*);

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct Shadow {
  std::string tree;
  std::string shadow;
  bool on = false;
  // What each copy was taken from: inode, size and change time; an
  // unchanged file is not copied again on a whole-disk sync.
  std::map<std::string, std::tuple<ino_t, off_t, long, long>> taken;
};

std::recursive_mutex g_mutex;

Shadow& State() {
  static Shadow* s = [] {
    auto* st = new Shadow;
    const char* tree = std::getenv("KALVOR_CUT_TREE");
    const char* shadow = std::getenv("KALVOR_CUT_SHADOW");
    if (tree && shadow && *tree && *shadow) {
      st->tree = tree;
      st->shadow = shadow;
      st->on = true;
    }
    return st;
  }();
  return *s;
}

// The name relative to the watched folder, or false when outside it or an
// installed program (never written by the program, and large).
bool Relative(const std::string& path, std::string* rel) {
  const Shadow& s = State();
  if (!s.on || path.size() <= s.tree.size() + 1 || path.compare(0, s.tree.size(), s.tree) != 0 ||
      path[s.tree.size()] != '/')
    return false;
  *rel = path.substr(s.tree.size() + 1);
  auto ends = [&](const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return rel->size() >= n && rel->compare(rel->size() - n, n, suffix) == 0;
  };
  return !ends(".exe") && !ends(".dll");
}

// An absolute, lexically plain path for a name given to a call.
std::string Absolute(int dirfd, const char* name) {
  if (!name) return "";
  if (name[0] == '/') return name;
  std::string base;
  if (dirfd == AT_FDCWD) {
    char buf[4096];
    if (!getcwd(buf, sizeof buf)) return "";
    base = buf;
  } else {
    char link[64], buf[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    ssize_t n = readlink(link, buf, sizeof buf - 1);
    if (n <= 0) return "";
    base.assign(buf, static_cast<std::size_t>(n));
  }
  std::string path = base + "/" + name;
  // "a/./b" and "a//b" only; the program forms no "..".
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '/' && !out.empty() && out.back() == '/') continue;
    if (path[i] == '.' && !out.empty() && out.back() == '/' && (i + 1 == path.size() || path[i + 1] == '/')) {
      ++i;
      continue;
    }
    out += path[i];
  }
  return out;
}

void MakeParents(const std::string& file) {
  for (std::size_t at = State().shadow.size() + 1; (at = file.find('/', at)) != std::string::npos; ++at) {
    mkdir(file.substr(0, at).c_str(), 0777);
  }
}

// Copies the file at `path` (relative name `rel`) into the shadow folder.
void Take(const std::string& path, const std::string& rel, bool onlyChanged) {
  Shadow& s = State();
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  auto key = std::make_tuple(st.st_ino, st.st_size, static_cast<long>(st.st_mtim.tv_sec),
                             static_cast<long>(st.st_mtim.tv_nsec));
  auto it = s.taken.find(rel);
  // Change times are coarse on some file systems: a file written in the
  // last second is copied even when its stamp looks unchanged.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const bool recent = now.tv_sec - st.st_mtim.tv_sec < 2;
  if (onlyChanged && !recent && it != s.taken.end() && it->second == key) return;
  int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  const std::string dst = s.shadow + "/" + rel;
  const std::string part = dst + ".cut-part";
  MakeParents(dst);
  int out = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  bool ok = out >= 0;
  char buf[1 << 16];
  while (ok) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = write(out, buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      ok = w > 0;
      done += w > 0 ? w : 0;
    }
  }
  close(in);
  if (out >= 0) close(out);
  static RenameCall realRename = Next<RenameCall>("rename");
  if (ok && realRename(part.c_str(), dst.c_str()) == 0) {
    s.taken[rel] = key;
  } else {
    static PathCall realUnlink = Next<PathCall>("unlink");
    realUnlink(part.c_str());
  }
}

std::atomic<long> g_syncs{0};

// One more sync: logged, and the end of the program when it is the chosen
// one (before anything of it is kept).
void SyncPoint(const char* call, const std::string& name) {
  const long n = ++g_syncs;
  static const char* log = std::getenv("KALVOR_CUT_LOG");
  static const char* at = std::getenv("KALVOR_CUT_AT");
  if (log && *log) {
    char line[4200];
    int len = std::snprintf(line, sizeof line, "%ld %s %s\n", n, call, name.c_str());
    int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (len > 0) (void)!write(fd, line, static_cast<std::size_t>(std::min<int>(len, sizeof line - 1)));
      close(fd);
    }
  }
  if (at && *at) {
    int fd = open(at, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      char buf[32] = {};
      ssize_t got = read(fd, buf, sizeof buf - 1);
      close(fd);
      if (got > 0 && std::atol(buf) == n) raise(SIGKILL);
    }
  }
}

void TakeFd(int fd, const char* call) {
  if (!State().on) return;
  char link[64], buf[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, buf, sizeof buf - 1);
  if (n <= 0) return;
  std::string path(buf, static_cast<std::size_t>(n));
  std::string rel;
  if (!Relative(path, &rel)) return;
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  SyncPoint(call, rel);
  Take(path, rel, false);
}

void TakeFolder(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    const std::string path = folder + "/" + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      TakeFolder(path);
    } else if (S_ISREG(st.st_mode)) {
      std::string rel;
      if (Relative(path, &rel)) Take(path, rel, true);
    }
  }
  closedir(d);
}

void TakeAll(const char* call) {
  if (!State().on) return;
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  SyncPoint(call, "*");
  TakeFolder(State().tree);
}

// After a rename the copy follows the name; a file renamed before it was
// ever synced leaves its new name with nothing kept.
void Moved(const std::string& from, const std::string& to) {
  Shadow& s = State();
  if (!s.on) return;
  std::string relFrom, relTo;
  const bool inFrom = Relative(from, &relFrom), inTo = Relative(to, &relTo);
  if (!inTo) {
    if (inFrom) {
      std::lock_guard<std::recursive_mutex> lock(g_mutex);
      static PathCall realUnlink = Next<PathCall>("unlink");
      realUnlink((s.shadow + "/" + relFrom).c_str());
      s.taken.erase(relFrom);
    }
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  static RenameCall realRename = Next<RenameCall>("rename");
  static PathCall realUnlink = Next<PathCall>("unlink");
  const std::string dst = s.shadow + "/" + relTo;
  MakeParents(dst);
  if (inFrom && realRename((s.shadow + "/" + relFrom).c_str(), dst.c_str()) == 0) {
    s.taken[relTo] = s.taken[relFrom];
    s.taken.erase(relFrom);
  } else {
    realUnlink(dst.c_str());
    s.taken.erase(relTo);
  }
}

void Removed(const std::string& path) {
  Shadow& s = State();
  std::string rel;
  if (!Relative(path, &rel)) return;
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  static PathCall realUnlink = Next<PathCall>("unlink");
  realUnlink((s.shadow + "/" + rel).c_str());
  s.taken.erase(rel);
}

// A hard link shares the content: the new name gets the kept copy too.
void Linked(const std::string& from, const std::string& to) {
  Shadow& s = State();
  std::string relFrom, relTo;
  if (!Relative(to, &relTo)) return;
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  static PathCall realUnlink = Next<PathCall>("unlink");
  const std::string dst = s.shadow + "/" + relTo;
  realUnlink(dst.c_str());
  s.taken.erase(relTo);
  if (Relative(from, &relFrom)) {
    MakeParents(dst);
    if (link((s.shadow + "/" + relFrom).c_str(), dst.c_str()) == 0) s.taken[relTo] = s.taken[relFrom];
  }
}

}  // namespace

extern "C" {

// The copy is taken as the call begins: what was written before it is what
// the sync makes safe.
int fsync(int fd) {
  static FdCall real = Next<FdCall>("fsync");
  TakeFd(fd, "fsync");
  return real(fd);
}

int fdatasync(int fd) {
  static FdCall real = Next<FdCall>("fdatasync");
  TakeFd(fd, "fdatasync");
  return real(fd);
}

int syncfs(int fd) {
  static FdCall real = Next<FdCall>("syncfs");
  TakeAll("syncfs");
  return real(fd);
}

void sync() {
  static VoidCall real = Next<VoidCall>("sync");
  TakeAll("sync");
  real();
}

int rename(const char* from, const char* to) {
  static RenameCall real = Next<RenameCall>("rename");
  const std::string a = Absolute(AT_FDCWD, from), b = Absolute(AT_FDCWD, to);
  int rc = real(from, to);
  if (rc == 0) Moved(a, b);
  return rc;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  static RenameAtCall real = Next<RenameAtCall>("renameat");
  const std::string a = Absolute(fromDir, from), b = Absolute(toDir, to);
  int rc = real(fromDir, from, toDir, to);
  if (rc == 0) Moved(a, b);
  return rc;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  static RenameAt2Call real = Next<RenameAt2Call>("renameat2");
  const std::string a = Absolute(fromDir, from), b = Absolute(toDir, to);
  int rc = real(fromDir, from, toDir, to, flags);
  if (rc == 0) Moved(a, b);
  return rc;
}

int unlink(const char* name) {
  static PathCall real = Next<PathCall>("unlink");
  const std::string a = Absolute(AT_FDCWD, name);
  int rc = real(name);
  if (rc == 0) Removed(a);
  return rc;
}

int unlinkat(int dir, const char* name, int flags) {
  static UnlinkAtCall real = Next<UnlinkAtCall>("unlinkat");
  const std::string a = Absolute(dir, name);
  int rc = real(dir, name, flags);
  if (rc == 0 && !(flags & AT_REMOVEDIR)) Removed(a);
  return rc;
}

int remove(const char* name) {
  static PathCall real = Next<PathCall>("remove");
  const std::string a = Absolute(AT_FDCWD, name);
  int rc = real(name);
  if (rc == 0) Removed(a);
  return rc;
}

int link(const char* from, const char* to) {
  static LinkCall real = Next<LinkCall>("link");
  const std::string a = Absolute(AT_FDCWD, from), b = Absolute(AT_FDCWD, to);
  int rc = real(from, to);
  if (rc == 0) Linked(a, b);
  return rc;
}

}  // extern "C"

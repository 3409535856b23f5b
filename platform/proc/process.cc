/*
 * Starts programs from the device root, waits for them and carries 32-bit exit codes past the 8
 * bits of a wait status. ExitProcess leaves a code that does not fit in dev/exit under its pid and
 * ends with a status derived from it; Collect, given the wait status, returns the filed code only
 * if ExitStatusFor maps it to that same status. Both sides must therefore use the same mapping and
 * the same root, which Spawn hands to the child in KALVOR_ROOT. Separate helpers check that a file
 * is an ELF program for this machine and kill programs under the root by file name.
 */
#include "platform/proc/process.h"

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/fs/host_path.h"

extern char** environ;

namespace platform {

namespace {

std::string ExitFolder(const std::string& root) { return root + "/dev/exit"; }

std::string ExitFile(const std::string& root, pid_t pid) {
  return ExitFolder(root) + "/" + std::to_string(pid);
}

std::uint32_t ErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case ENOEXEC: return ERROR_ACCESS_DENIED;
    default: return ERROR_GEN_FAILURE;
  }
}

// Reads and deletes the full code a child left; the code only counts when it
// matches the status, so a stale file of an earlier process with the same
// pid is never taken for this one.
std::uint32_t Collect(const std::string& root, pid_t pid, int status) {
  std::string file = ExitFile(root, pid);
  std::optional<std::uint32_t> full;
  if (std::FILE* f = std::fopen(file.c_str(), "r")) {
    unsigned long v = 0;
    if (std::fscanf(f, "%lu", &v) == 1 && v <= 0xFFFFFFFFul) full = static_cast<std::uint32_t>(v);
    std::fclose(f);
    // Removed even when its content was no usable number, so it cannot be met again by a later
    // process with this pid.
    unlink(file.c_str());
  }
  if (WIFEXITED(status)) {
    auto s = static_cast<std::uint32_t>(WEXITSTATUS(status));
    // For example, a child ending with 0x1003 files 4099 and exits with 195; ExitStatusFor(4099)
    // is 195, so 4099 is returned. Had the status been 1, the file would be stale and 1 the
    // answer.
    if (full && ExitStatusFor(*full) == s) return *full;
    return s;
  }
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    // SIGKILL gives plain 9, other signals 128 plus their number: SIGSEGV (11) gives 139.
    return sig == SIGKILL ? 9u : 128u + static_cast<std::uint32_t>(sig);
  }
  return ERROR_GEN_FAILURE;
}

// Retries when a signal interrupts the wait. On other failures it returns -1 and *status holds
// nothing useful, so callers compare the result with the pid first.
pid_t WaitChild(pid_t pid, int* status) {
  pid_t r;
  do {
    r = waitpid(pid, status, 0);
  } while (r < 0 && errno == EINTR);
  return r;
}

// The pid is valid only when error is ERROR_SUCCESS. The root is kept so that the exit file is
// later sought where this child was told to put it, even if DeviceRoot has changed by then.
struct Spawned {
  std::uint32_t error = ERROR_GEN_FAILURE;
  pid_t pid = -1;
  std::string root;
};

Spawned Spawn(const DevicePath& program, std::u16string_view commandLine) {
  Spawned out;
  out.root = DeviceRoot();
  auto host = MapPathUtf8(program.Utf8());
  if (!host) {
    out.error = ERROR_ACCESS_DENIED;
    return out;
  }
  struct stat st;
  if (stat(host->c_str(), &st) != 0) {
    out.error = ErrorFromErrno(errno);
    return out;
  }
  if (!S_ISREG(st.st_mode) || !HostPathInsideRoot(*host)) {
    out.error = ERROR_ACCESS_DENIED;
    return out;
  }

  std::vector<std::string> args{*host};
  for (const auto& a : SplitCommandLine(commandLine)) args.push_back(WideToUtf8(a));
  std::vector<char*> argv;
  // Taken only once args is complete: a growing vector moves its strings, which would leave
  // earlier pointers dangling. The same holds for rootVar below, which must live until posix_spawn
  // returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string rootVar = "KALVOR_ROOT=" + out.root;
  std::vector<char*> envp;
  // An inherited KALVOR_ROOT is dropped, so the child finds exactly one entry, the root used here.
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "KALVOR_ROOT=", 12) != 0) envp.push_back(*e);
  envp.push_back(rootVar.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addchdir_np(&actions, out.root.c_str());
  // The child keeps only descriptors 0 to 2; an inherited socket or file would otherwise stay open
  // as long as the child runs.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none;
  // An empty mask, because the child would otherwise inherit the signals blocked in the calling
  // thread.
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, host->c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns its error number and does not report it through errno.
  if (rc != 0) {
    out.error = ErrorFromErrno(rc);
    return out;
  }
  out.error = ERROR_SUCCESS;
  out.pid = pid;
  return out;
}

// This build's own ELF kind.
#if UINTPTR_MAX == 0xFFFFFFFFu
using ElfHeader = Elf32_Ehdr;
using ElfProgramHeader = Elf32_Phdr;
constexpr unsigned char kElfClass = ELFCLASS32;
#else
using ElfHeader = Elf64_Ehdr;
using ElfProgramHeader = Elf64_Phdr;
constexpr unsigned char kElfClass = ELFCLASS64;
#endif
constexpr unsigned char kElfData = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// Reads exactly n bytes or fails; an end of file before that is a failure, so a short file never
// passes for a whole header.
bool ReadAt(int fd, void* out, std::size_t n, std::uint64_t at) {
  auto* p = static_cast<char*>(out);
  while (n > 0) {
    ssize_t got = pread(fd, p, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
    at += static_cast<std::uint64_t>(got);
  }
  return true;
}

// The machine this process was built for, from its own ELF header.
std::optional<std::uint16_t> OwnMachine() {
  // Worked out once per process. A failure is kept as well, and IsProgramFile then answers false
  // from there on.
  static const std::optional<std::uint16_t> machine = []() -> std::optional<std::uint16_t> {
    int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ElfHeader h{};
    const bool ok = ReadAt(fd, &h, sizeof h, 0);
    ::close(fd);
    if (!ok) return std::nullopt;
    return h.e_machine;
  }();
  return machine;
}

}  // namespace

bool IsProgramFile(const DevicePath& path) {
  auto host = MapPathUtf8(path.Utf8());
  const auto machine = OwnMachine();
  if (!host || !machine) return false;
  int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  ElfHeader h{};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadAt(fd, &h, sizeof h, 0);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // ET_DYN is accepted because position-independent executables carry that type. Both header
  // tables must end within the file: 13 program headers of 56 bytes at offset 64 need at least 792
  // bytes.
  ok = ok && std::memcmp(h.e_ident, ELFMAG, SELFMAG) == 0 && h.e_ident[EI_CLASS] == kElfClass &&
       h.e_ident[EI_DATA] == kElfData && h.e_machine == *machine && (h.e_type == ET_EXEC || h.e_type == ET_DYN) &&
       h.e_phnum > 0 && h.e_phentsize == sizeof(ElfProgramHeader) &&
       std::uint64_t{h.e_phoff} + std::uint64_t{h.e_phnum} * h.e_phentsize <= size &&
       std::uint64_t{h.e_shoff} + std::uint64_t{h.e_shnum} * h.e_shentsize <= size;
  // Each segment's bytes must lie within the file too, which catches a program copied only in
  // part. The first bad entry ends the loop.
  for (std::uint16_t i = 0; ok && i < h.e_phnum; ++i) {
    ElfProgramHeader ph{};
    ok = ReadAt(fd, &ph, sizeof ph, std::uint64_t{h.e_phoff} + std::uint64_t{i} * h.e_phentsize) &&
         std::uint64_t{ph.p_offset} + ph.p_filesz <= size;
  }
  ::close(fd);
  return ok;
}

// Quotes only switch whether blanks separate words; they are dropped and may stand inside a word.
// So a "b c"d "" gives three arguments: a, b cd and an empty one. There is no escape character,
// and an unclosed quote runs to the end.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine) {
  std::vector<std::u16string> args;
  std::u16string current;
  bool inWord = false, quoted = false;
  for (char16_t c : commandLine) {
    if (c == u'"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == u' ' || c == u'\t')) {
      if (inWord) args.push_back(std::move(current));
      // Needed after the move, which leaves the string with unspecified content.
      current.clear();
      inWord = false;
    } else {
      current.push_back(c);
      inWord = true;
    }
  }
  if (inWord) args.push_back(std::move(current));
  return args;
}

// Returns as soon as the child runs. The detached thread reaps it, so no zombie stays behind, and
// calls Collect just to delete the exit file. As that thread takes the wait status, a caller
// cannot count on waiting for *pid itself.
std::uint32_t StartProcess(const DevicePath& program, std::u16string_view commandLine, pid_t* pid) {
  Spawned s = Spawn(program, commandLine);
  if (s.error != ERROR_SUCCESS) return s.error;
  if (pid) *pid = s.pid;
  try {
    std::thread([pid = s.pid, root = s.root] {
      int status = 0;
      if (WaitChild(pid, &status) == pid) Collect(root, pid, status);
    }).detach();
  } catch (...) {
    // No thread for the reaper: the child runs on and is reaped when this
    // process ends. Starting it has still succeeded.
  }
  return ERROR_SUCCESS;
}

// The return value tells whether the program was started and waited for; the program's own result
// goes to *exitCode, which is left alone on failure. There is no time limit.
std::uint32_t StartProcessAndWait(const DevicePath& program, std::u16string_view commandLine,
                                  std::uint32_t* exitCode) {
  Spawned s = Spawn(program, commandLine);
  if (s.error != ERROR_SUCCESS) return s.error;
  int status = 0;
  if (WaitChild(s.pid, &status) != s.pid) return ERROR_GEN_FAILURE;
  std::uint32_t code = Collect(s.root, s.pid, status);
  if (exitCode) *exitCode = code;
  return ERROR_SUCCESS;
}

std::uint32_t StartProcessAndWait(const DevicePath& program, std::u16string_view commandLine,
                                  std::uint32_t* exitCode, std::uint32_t limitMs) {
  Spawned s = Spawn(program, commandLine);
  if (s.error != ERROR_SUCCESS) return s.error;
  const std::uint64_t deadline = HostMonotonicMs() + limitMs;
  int status = 0;
  for (;;) {
    // Polled every 10 ms, since waitpid takes no timeout. The child is looked at before the clock,
    // so one that has ended by the deadline still counts as finished.
    const pid_t r = waitpid(s.pid, &status, WNOHANG);
    if (r == s.pid) break;
    if (r < 0 && errno != EINTR) return ERROR_GEN_FAILURE;
    if (HostMonotonicMs() >= deadline) {
      kill(s.pid, SIGKILL);
      // The killed child is still reaped and its exit file removed, but *exitCode stays untouched
      // on a timeout.
      if (WaitChild(s.pid, &status) == s.pid) Collect(s.root, s.pid, status);
      return ERROR_TIMEOUT;
    }
    usleep(10000);
  }
  std::uint32_t code = Collect(s.root, s.pid, status);
  if (exitCode) *exitCode = code;
  return ERROR_SUCCESS;
}

// The programs' own codes are 0-255, -1, and the flasher's step codes: 0x1000
// plus a step number, or 0x1100-0x18FF (a refused command group in the high
// byte, the boot loader's return code in the low). Each kind gets a status
// of its own above the small codes the programs use, so a shell or a test
// harness that sees only 8 bits still tells the failures apart.
std::uint8_t ExitStatusFor(std::uint32_t code) {
  if (code <= 255) return static_cast<std::uint8_t>(code);
  if (code == 0xFFFFFFFFu) return 255;
  // The bounds exclude 0x1000 itself, which falls to the last line: 4096 % 23 is 2, giving 234.
  if (code > 0x1000 && code < 0x1020) return static_cast<std::uint8_t>(192 + (code - 0x1000));  // 193-223
  // 0x1234 gives 224 + (0x12 - 0x11) = 225. The low byte is lost here and survives only in the
  // exit file.
  if (code >= 0x1100 && code <= 0x18FF) return static_cast<std::uint8_t>(224 + ((code >> 8) - 0x11));  // 224-231
  return static_cast<std::uint8_t>(232 + code % 23);  // 232-254
}

// For callers that do their own waiting. It deletes the exit file, so a second call for the same
// pid can give only the plain status.
std::uint32_t CollectExitCode(pid_t pid, int waitStatus) { return Collect(DeviceRoot(), pid, waitStatus); }

void ExitProcess(std::uint32_t code) {
  // Done by hand because _exit below skips the stdio flush and the atexit handlers.
  std::fflush(nullptr);
  std::uint8_t status = ExitStatusFor(code);
  if (status == code) {
    // The status says it all; an old entry of an earlier process with this
    // pid must not be taken for this one's code.
    unlink(ExitFile(DeviceRoot(), getpid()).c_str());
  } else {
    // Codes above 255 come here, -1 among them: its status 255 alone would read as the code 255.
    // The mkdir results are not checked because the folders usually exist, and a real failure
    // shows when the file is opened.
    std::string root = DeviceRoot();
    std::string folder = ExitFolder(root);
    mkdir((root + "/dev").c_str(), 0777);
    mkdir(folder.c_str(), 0777);
    std::string file = ExitFile(root, getpid());
    // Written under a second name and renamed, so a reader finds a whole code or no file at all.
    std::string tmp = file + ".tmp";
    const int fd = OpenDevFile(tmp, O_WRONLY | O_CREAT | O_TRUNC);
    std::FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    // A failed fdopen leaves the descriptor with this function; after a successful one, fclose
    // closes it.
    if (!f && fd >= 0) ::close(fd);
    if (f) {
      std::fprintf(f, "%lu\n", static_cast<unsigned long>(code));
      // Buffered output may reach the disk only here, so a full disk shows in this result. The
      // file is then dropped and the parent is left with the 8-bit status.
      bool ok = std::fclose(f) == 0;
      if (!ok || rename(tmp.c_str(), file.c_str()) != 0) unlink(tmp.c_str());
    }
  }
  _exit(status);
}

// Matches the executable each /proc entry links to, not the process title. The root is resolved
// first because those links hold real paths. Returns how many processes were sent SIGKILL, without
// waiting for them to end.
int KillProcessByName(std::u16string_view exeName) {
  auto realRoot = RealPath(DeviceRoot());
  if (!realRoot || exeName.empty()) return 0;
  std::string name = WideToUtf8(exeName);
  // The closing slash keeps a root /a/dev from matching programs under /a/dev2; the root / already
  // ends in one.
  std::string prefix = *realRoot == "/" ? "/" : *realRoot + "/";
  int killed = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (dirent* e = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end) continue;
    char buf[4096];
    std::string link = std::string("/proc/") + e->d_name + "/exe";
    ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) continue;  // gone, a zombie, a kernel thread or not ours to see
    std::string exe(buf, static_cast<std::size_t>(n));
    // Linux adds this to the link once the file has been unlinked or replaced, so a program
    // updated while it runs is still found by its name.
    const std::string deleted = " (deleted)";
    if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
      exe.resize(exe.size() - deleted.size());
    if (exe.compare(0, prefix.size(), prefix) != 0) continue;
    if (exe.substr(exe.rfind('/') + 1) != name) continue;
    if (kill(static_cast<pid_t>(pid), SIGKILL) == 0) ++killed;
  }
  closedir(proc);
  return killed;
}

}  // namespace platform

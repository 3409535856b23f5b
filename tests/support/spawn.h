// Starting a program from a test process that runs threads of its own (a
// simulator answering on its line, a watcher of the debug log). Between
// fork and exec the child may make system calls only: a malloc there, from a
// putenv, a std::string or a freopen, waits forever on any allocator lock
// another thread of the parent held at the moment of the fork (the
// sanitizers' allocators take such locks), and the program then never
// starts. So the argument list, the environment and the output file are all
// made before the fork.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace testing_support {

struct SpawnOptions {
  // "NAME=value" entries that the child's environment adds or replaces; a
  // bare "NAME" takes the variable away.
  std::vector<std::string> env;
  // The file the child's output is appended to (created when missing);
  // empty: the test's own output.
  std::string output;
  // Standard error goes to `output` too.
  bool errorsToOutput = true;
  // A process group of its own, so that one kill ends whatever the program
  // started as well.
  bool ownGroup = false;
  // The child is killed when the forking thread ends. The kernel sends the
  // signal when that thread ends, not the process, so only a fork on the
  // test's main thread should ask for it.
  bool dieWithParent = false;
};

// `name` looked up along PATH when it holds no slash; `name` itself when
// nothing there is executable (the exec then fails with 127).
inline std::string ProgramPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = (end == at ? "." : dirs.substr(at, end - at)) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return name;
}

// Starts `program` (a path, or a name looked up along PATH) with `args`
// (argv[0] first); the child's pid, or -1 when the output file cannot be
// opened or the fork fails. A child whose exec fails ends with 127.
inline pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
                   const SpawnOptions& options = {}) {
  const std::string exe = ProgramPath(program);
  auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> env;
  for (const std::string& own : options.env) {
    if (own.find('=') != std::string::npos) env.push_back(own);
  }
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const std::string& own : options.env) replaced = replaced || nameOf(own) == nameOf(*e);
    if (!replaced) env.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = args.empty() ? std::vector<std::string>{program} : args;
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out = -1;
  if (!options.output.empty()) {
    out = ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out < 0) return -1;
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (options.ownGroup) ::setpgid(0, 0);
    if (options.dieWithParent && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)) ::_exit(127);
    if (out >= 0) {
      // dup2 leaves the new descriptors open across the exec.
      ::dup2(out, STDOUT_FILENO);
      if (options.errorsToOutput) ::dup2(out, STDERR_FILENO);
    }
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  if (out >= 0) ::close(out);
  return pid;
}

}  // namespace testing_support

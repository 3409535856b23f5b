// Process-wide state a test changes, put back when the test ends however it
// ends: environment variables, signal dispositions, and child processes,
// which are ended and reaped rather than left running after a failed check.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace testing_support {

// Keeps an environment variable's value (or its absence) and restores it on
// destruction; the constructor may set a new value at once.
class ScopedEnv {
 public:
  explicit ScopedEnv(std::string name) : name_(std::move(name)) {
    if (const char* old = getenv(name_.c_str())) saved_ = old;
  }
  ScopedEnv(std::string name, std::optional<std::string> value) : ScopedEnv(std::move(name)) { Set(value); }
  ~ScopedEnv() { Set(saved_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // A value, or nullopt to remove the variable.
  void Set(const std::optional<std::string>& value) const {
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// Sets a signal's handler and restores the previous one on destruction.
class ScopedSignal {
 public:
  ScopedSignal(int signal, void (*handler)(int)) : signal_(signal) {
    struct sigaction now {};
    now.sa_handler = handler;
    sigemptyset(&now.sa_mask);
    sigaction(signal_, &now, &saved_);
  }
  ~ScopedSignal() { sigaction(signal_, &saved_, nullptr); }
  ScopedSignal(const ScopedSignal&) = delete;
  ScopedSignal& operator=(const ScopedSignal&) = delete;

 private:
  int signal_;
  struct sigaction saved_ {};
};

// Owns a child process: the destructor kills (SIGKILL) and reaps it unless
// Wait already reaped it, so a failed check never leaves it running.
class ChildGuard {
 public:
  ChildGuard() = default;
  explicit ChildGuard(pid_t pid) : pid_(pid) {}
  ~ChildGuard() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ChildGuard(const ChildGuard&) = delete;
  ChildGuard& operator=(const ChildGuard&) = delete;

  void Adopt(pid_t pid) { pid_ = pid; }
  pid_t pid() const { return pid_; }
  // Reaps the child (blocking); returns waitpid's result, -1 without a child.
  pid_t Wait(int* status) {
    if (pid_ <= 0) return -1;
    const pid_t r = waitpid(pid_, status, 0);
    if (r == pid_) pid_ = -1;
    return r;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace testing_support

// A fresh device root per test: a mkdtemp folder set as KALVOR_ROOT for the
// test's duration and removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/device_logs.h"

namespace testing_support {

// A file's bytes (empty when it cannot be read), read in blocks: a character
// at a time costs seconds on the sanitized programs of tens of megabytes.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class TempRoot {
 public:
  TempRoot() {
    char tmpl[] = "/tmp/kalvor-root-XXXXXX";
    const char* made = mkdtemp(tmpl);
    EXPECT_NE(made, nullptr) << "could not create a temporary device root";
    path_ = made ? made : "/tmp";
    const char* old = getenv("KALVOR_ROOT");
    if (old) saved_ = old;
    hadOld_ = old != nullptr;
    setenv("KALVOR_ROOT", path_.c_str(), 1);
  }
  ~TempRoot() {
    if (hadOld_) {
      setenv("KALVOR_ROOT", saved_.c_str(), 1);
    } else {
      unsetenv("KALVOR_ROOT");
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::string& path() const { return path_; }
  // Host path of a relative name under the root ("FlashDisk/Melkaris").
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  // Creates folders and a file with the given bytes under the root.
  void Write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::path p = path_ + "/" + rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& rel) const { return ReadWholeFile(path_ + "/" + rel); }
  void MakeDir(const std::string& rel) const {
    std::filesystem::create_directories(path_ + "/" + rel);
  }

 private:
  std::string path_;
  std::string saved_;
  bool hadOld_ = false;
};

// A test fixture with its own device root; root_ is its host path.
class TempRootTest : public ::testing::Test {
 protected:
  std::string ReadFile(const std::string& hostPath) const { return ReadWholeFile(hostPath); }

  TempRoot temp_;
  const std::string root_ = temp_.path();
};

// How often `what` (not empty) stands in `text`, matches not overlapping:
// e.g. a debug line in the device's dev/debug.log.
inline std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Polls pred every 10 ms for at most timeoutMs of real time.
inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return pred();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Polls pred every 10 ms for as long as the work it waits on moves: false
// only once progress() has held one value for stallMs. For long transfers
// whose total time a loaded machine can stretch far beyond any fixed bound.
inline bool WaitWhileProgressing(const std::function<bool()>& pred, const std::function<std::uint64_t()>& progress,
                                 int stallMs) {
  std::uint64_t seen = progress();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stallMs);
  while (!pred()) {
    const std::uint64_t now = progress();
    if (now != seen) {
      seen = now;
      deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(stallMs);
    } else if (std::chrono::steady_clock::now() >= deadline) {
      return pred();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace testing_support

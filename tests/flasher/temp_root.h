// A fresh device root per test, set as KALVOR_ROOT.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace flasher::testing {

// Points KALVOR_ROOT at a new directory with a dev folder while the object lives. The variable
// belongs to the whole process, so keep one at a time.
class TempRoot {
 public:
  TempRoot() {
    char tmpl[] = "/tmp/kalvor-flasher-XXXXXX";
    const char* made = mkdtemp(tmpl);
    EXPECT_NE(made, nullptr) << "could not make a temporary device root";
    path_ = made ? made : "/tmp";
    setenv("KALVOR_ROOT", path_.c_str(), 1);
    std::filesystem::create_directories(path_ + "/dev");
  }
  ~TempRoot() {
    // Passing an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    unsetenv("KALVOR_ROOT");
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace flasher::testing

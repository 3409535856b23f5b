// A fresh device root per test: a mkdtemp folder named by KALVOR_ROOT for the
// test's lifetime, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace platform::testing {

class TempRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kalvor-core-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    setenv("KALVOR_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KALVOR_ROOT");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  std::string ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string root_;
};

}  // namespace platform::testing

// The build's bin folder, where the programs and tools the tests start lie.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testing_support {

// KALVOR_BIN when CTest set it; otherwise the folder of the running test,
// which the build puts beside the programs.
inline std::string BinDir() {
  if (const char* bin = std::getenv("KALVOR_BIN")) return bin;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

}  // namespace testing_support

// What the fuzz targets share: a device root of their own, and the virtual
// clock, so that the waits of the code under test take no real time.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/clock.h"

namespace fuzz {

// A fresh device root in memory (/dev/shm, else /tmp), set as KALVOR_ROOT
// for the whole run and removed when the run ends: the code under test
// syncs its files, which on a disk would make most of a run's time. Its logs
// (debug, sound, GPIO) go to /dev/null: a run of millions of inputs would
// otherwise fill the disk with them.
inline const std::string& DeviceRoot() {
  static const std::string root = [] {
    char shm[] = "/dev/shm/kalvor-fuzz-XXXXXX";
    char tmp[] = "/tmp/kalvor-fuzz-XXXXXX";
    const char* made = mkdtemp(shm);
    if (!made) made = mkdtemp(tmp);
    if (!made) abort();
    std::string path = made;
    setenv("KALVOR_ROOT", path.c_str(), 1);
    std::filesystem::create_directories(path + "/dev");
    std::filesystem::create_directories(path + "/FlashDisk/Melkaris/Lang");
    for (const char* log : {"debug.log", "sound.log", "gpio.log"}) {
      if (symlink("/dev/null", (path + "/dev/" + log).c_str()) != 0) abort();
    }
    static std::string toRemove;
    toRemove = path;
    atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(toRemove, ec);
    });
    return path;
  }();
  return root;
}

// Reads every byte of a result, as its receiver would.
inline volatile std::uint8_t touched = 0;
inline void Touch(const void* bytes, std::size_t n) {
  std::uint8_t x = 0;
  for (std::size_t i = 0; i < n; ++i) x ^= static_cast<const std::uint8_t*>(bytes)[i];
  touched = x;
}

// Installs the virtual clock on the fuzzing thread for the rest of the run.
// Call from LLVMFuzzerTestOneInput (the thread every input runs on).
inline platform::VirtualClock& UseVirtualClock() {
  static platform::VirtualClock* clock = new platform::VirtualClock();
  return *clock;
}

// Reads an input from its front: the fixed fields first, then the bytes of
// the parser under test, so that a seed file reads as what it stands for.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  // The next byte; 0 past the end.
  std::uint8_t Byte() { return Empty() ? 0 : data_[at_++]; }
  // The next n bytes, fewer at the end.
  std::string Take(std::size_t n) {
    const std::size_t k = n < size_ - at_ ? n : size_ - at_;
    std::string out(reinterpret_cast<const char*>(data_) + at_, k);
    at_ += k;
    return out;
  }
  std::string Rest() { return Take(size_ - at_); }
  // One read of a serial link: a count byte (0 for a whole block of
  // `blockSize`), then that many bytes.
  std::string Read(std::size_t blockSize) {
    const std::size_t n = Byte();
    return Take(n == 0 ? blockSize : n);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A received block as a serial link's listener hands it to its receiver:
// `n` bytes, then filler up to `size`.
inline std::vector<std::uint8_t> Block(const std::uint8_t* data, std::size_t n, std::size_t size,
                                       std::uint8_t filler) {
  std::vector<std::uint8_t> block(size, filler);
  for (std::size_t i = 0; i < n && i < size; ++i) block[i] = data[i];
  return block;
}

}  // namespace fuzz

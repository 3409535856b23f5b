/*
 * Tracks which sound counts as playing without producing any audio. PlayAsync logs the request,
 * works out the file's length from its RIFF chunks and records the path with an end time. No timer
 * clears that record, so SoundingNow drops a finished sound when asked. The record is shared under
 * gMutex, while the volume is a separate atomic that playback ignores.
 */
#include "platform/sound/sound.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/core/clock.h"
#include "platform/core/root.h"
#include "platform/fs/files.h"

namespace platform {

namespace {

std::mutex gMutex;  // guards gSounding, gLooped, gEndMs
std::optional<std::u16string> gSounding;
bool gLooped = false;
// Meaningful only while gSounding is set and gLooped is false.
std::uint64_t gEndMs = 0;
std::atomic<std::uint32_t> gVolume{0xFFFFFFFFu};

void Log(const std::string& line) {
  int fd = OpenDevFile("sound.log", O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) return;
  // One write per line keeps lines whole between threads and processes.
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

// The caller must ensure at + 4 <= b.size(). The unsigned char step keeps bytes from 0x80 up from
// sign-extending into the higher bits.
std::uint32_t Le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Length in ms of a RIFF/WAVE file, or nullopt when it is not one.
std::optional<std::uint64_t> WaveLengthMs(const std::string& b) {
  if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return std::nullopt;
  std::uint32_t byteRate = 0;
  std::optional<std::uint32_t> dataSize;
  for (std::size_t pos = 12; pos + 8 <= b.size();) {
    std::uint32_t size = Le32(b, pos + 4);
    if (b.compare(pos, 4, "fmt ") == 0 && size >= 16 && pos + 8 + 16 <= b.size()) byteRate = Le32(b, pos + 16);
    if (b.compare(pos, 4, "data") == 0) dataSize = size;
    // Chunks are padded to even length: a size of 5 advances 8 + 5 + 1 = 14.
    pos += 8 + static_cast<std::size_t>(size) + (size & 1);
  }
  if (byteRate == 0 || !dataSize) return std::nullopt;
  // Widened first, as the product can exceed 32 bits; 176400 bytes at 88200 per second give 2000
  // ms.
  return static_cast<std::uint64_t>(*dataSize) * 1000 / byteRate;
}

}  // namespace

bool PlayAsync(const DevicePath& path, std::uint32_t flags) {
  char head[48];
  std::snprintf(head, sizeof head, "%" PRIu64 " play 0x%08" PRIX32 " ", LogTimeMs(), flags);
  Log(head + path.Utf8() + "\n");
  // Read and parsed before locking, so slow file access does not hold up SoundingNow or StopSound.
  auto bytes = ReadFile(path);
  auto length = bytes ? WaveLengthMs(*bytes) : std::nullopt;
  std::lock_guard<std::mutex> lock(gMutex);
  // The device's player ends the current sound before it looks at the file.
  gSounding.reset();
  if (!length) return false;
  gSounding = path.Wide();
  gLooped = (flags & SND_LOOP) != 0;
  gEndMs = MonotonicMs() + *length;
  return true;
}

void StopSound() {
  char line[48];
  std::snprintf(line, sizeof line, "%" PRIu64 " stop\n", LogTimeMs());
  Log(line);
  std::lock_guard<std::mutex> lock(gMutex);
  gSounding.reset();
}

std::optional<std::u16string> SoundingNow() {
  std::lock_guard<std::mutex> lock(gMutex);
  // A looped sound never expires here; it lasts until StopSound or the next PlayAsync.
  if (gSounding && !gLooped && MonotonicMs() >= gEndMs) gSounding.reset();
  return gSounding;
}

void SetWaveVolume(std::uint32_t volume) {
  gVolume.store(volume);
  char line[48];
  std::snprintf(line, sizeof line, "%" PRIu64 " volume 0x%08" PRIX32 "\n", LogTimeMs(), volume);
  Log(line);
}

std::uint32_t GetWaveVolume() { return gVolume.load(); }

}  // namespace platform

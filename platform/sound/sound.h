// The wave player and the wave output volume.
//
// Nothing is made audible: the player keeps what would be sounding and logs
// every call to $KALVOR_ROOT/dev/sound.log, one line each:
//
//   <monotonic ms> play 0x<flags, 8 hex digits> <device path as given>
//   <monotonic ms> stop
//   <monotonic ms> volume 0x<volume, 8 hex digits>
//
// The path is last, so names with blanks ("rsult OK.wav") need no quoting.
// <monotonic ms> is LogTimeMs (clock.h), the clock of dev/debug.log and
// dev/gpio.log as well (the real clock even under a test's virtual clock).
// Every play is logged, also that of a missing file, which then plays
// nothing and reports nothing.
//
// All operations are safe from any thread and never block on the sound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/fs/device_path.h"

namespace platform {

// Flag bits of a play, the device's values.
constexpr std::uint32_t SND_SYNC = 0x0000;
constexpr std::uint32_t SND_ASYNC = 0x0001;
constexpr std::uint32_t SND_NODEFAULT = 0x0002;
constexpr std::uint32_t SND_LOOP = 0x0008;
constexpr std::uint32_t SND_FILENAME = 0x00020000;

// Starts the wave file and returns at once; whatever was sounding is cut off.
// With SND_LOOP it sounds until the next play or StopSound, otherwise for the
// length its wave header gives. Returns whether the file was found and read
// as a wave file.
bool PlayAsync(const DevicePath& path, std::uint32_t flags);
// Ends any sound.
void StopSound();
// The device path of the sound now sounding (as given to PlayAsync), if any.
std::optional<std::u16string> SoundingNow();

// Wave output volume: low word the left channel, high word the right. Kept
// for the life of the process; 0xFFFFFFFF until first set.
void SetWaveVolume(std::uint32_t volume);
std::uint32_t GetWaveVolume();

}  // namespace platform

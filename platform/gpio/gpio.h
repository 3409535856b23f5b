// GPIO pins of the two hardware configurations, on one shared pin bank:
// $KALVOR_ROOT/dev/gpio holds 256 bytes, byte N the level (0 or 1) of pin N,
// shared between processes and created with every byte 1 when missing. Every
// level write and direction set-up is appended to dev/gpio.log, one line
// each:
//
//   <ms> <pin> [<name> ]<level>       e.g. "81234567 29 START 0"
//   <ms> <pin> [<name> ]dir <in|out>  e.g. "81234501 67 STATUS-LED dir out"
//
// <ms> is LogTimeMs (clock.h), the host's monotonic clock that also starts
// the lines of dev/debug.log and dev/sound.log (the real clock even under a
// test's virtual clock), so tests in other processes can compare it. The name
// is the one this process gave the pin (NameGpioPin), left out for a pin
// without one. Safe from any thread; results are those the callers expect and
// never abort. Pins 256 and up do nothing; the Q57 calls then return false
// (reads 0). A pin whose bank cannot be read (no file handle left, say) reads
// 1, the safe side of every input (a key released, the HV safety input
// open); the failure goes to the debug output once until a read succeeds.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Gives a pin its role in this process's log lines ("START", "STATUS-LED").
// A name is one word: blanks become '-'; an empty name takes the name away.
// The last name given wins. Names are the process's own: the level and the
// bank are not touched.
void NameGpioPin(std::uint32_t pin, std::string_view name);

// Q57 module library.
bool InitGPIOLib();
// alt -1 makes a plain GPIO pin; dir 1 = output, 0 = input.
bool SetPinAltFn(std::uint32_t pin, int alt, int dir);
bool SetPinLevel(std::uint32_t pin, int level);
int GetPinLevel(std::uint32_t pin);

// One press of a front-panel key (active low) as a finger gives it, for
// whatever drives the keys from outside (the panel's `key` command): the pin
// is held low for kKeyTapMs, then let go and left up as long again before
// the call returns. The key poll samples the pins every 15 ms and takes a
// press only after it has seen the key up, so a press that follows at once
// upon a release would run into the one before it. The poll does a key's
// work between its looks, so a press is held on until this process has read
// the pin since it went low (a press the poll never saw is no press), and a
// tap waits for the last tap's release on the pin to be read first; either
// wait gives up at kKeyTapUnseenMs when nothing reads the pin. Waits on the
// platform clock. False when the pin cannot be driven.
inline constexpr std::uint32_t kKeyTapMs = 100;
inline constexpr std::uint32_t kKeyTapUnseenMs = 5000;
bool TapKeyPin(std::uint32_t pin);
// The same press held for holdMs (the panel's `hold`: a key the page acts on
// only while it is down, as START of a manual HV test).
bool HoldKeyPin(std::uint32_t pin, std::uint32_t holdMs);
// A press and its release given apart (the window's keyboard keys, down as
// long as the keyboard key is). The press waits for the pin's last release
// to be read and the release for the press to be read, with the waits of a
// tap, so a keyboard key let go within one poll period is still a press.
bool PressKeyPin(std::uint32_t pin);
bool ReleaseKeyPin(std::uint32_t pin);

// CEDDK GPIO driver. Open returns a handle or -1; every call with handle -1
// (or a closed handle) does nothing, and reads give 0. With the environment
// variable KALVOR_GPIO_DRIVER=fail, open fails, so tests can reach the
// caller's "no driver" path.
using GpioHandle = std::intptr_t;
constexpr GpioHandle kInvalidGpio = -1;
GpioHandle GpioOpen();
void GpioClose(GpioHandle h);
// dir 1 = input, 0 = output (the driver's convention).
void GpioSetDirection(GpioHandle h, std::uint32_t pin, int dir);
void GpioDriveHigh(GpioHandle h, std::uint32_t pin);
void GpioDriveLow(GpioHandle h, std::uint32_t pin);
int GpioRead(GpioHandle h, std::uint32_t pin);

}  // namespace platform

// GPIO pins of the two hardware configurations, on one shared pin bank:
// $KALVOR_ROOT/dev/gpio holds 256 bytes, byte N the level (0 or 1) of pin N,
// shared between processes and created with every byte 1 when missing. Every
// level write and direction set-up is appended to dev/gpio.log as
// "<monotonic ms> <pin> <level>" (directions as "<ms> <pin> dir <in|out>").
// Safe from any thread; results are those the callers expect and never abort.
// The log's time is CLOCK_MONOTONIC in ms (the real clock even under a test's
// virtual clock), so tests in other processes can compare it. Pins 256 and up
// do nothing; the Q57 calls then return false (reads 0).
#pragma once

#include <cstdint>

namespace platform {

// Q57 module library.
bool InitGPIOLib();
// alt -1 makes a plain GPIO pin; dir 1 = output, 0 = input.
bool SetPinAltFn(std::uint32_t pin, int alt, int dir);
bool SetPinLevel(std::uint32_t pin, int level);
int GetPinLevel(std::uint32_t pin);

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

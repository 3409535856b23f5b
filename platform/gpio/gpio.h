// GPIO pins of the two hardware configurations, on one shared pin bank:
// $KALVOR_ROOT/dev/gpio holds 256 bytes, byte N the level (0 or 1) of pin N,
// shared between processes and created with every byte 1 when missing. Every
// level write and direction set-up is appended to dev/gpio.log as
// "<monotonic ms> <pin> <level>" (directions as "<ms> <pin> dir <in|out>").
// Safe from any thread; results are those the callers expect and never abort.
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
// does nothing (reads give 0).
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

// Run order of the flasher and its control lines.
//
// Lines: reset high holds the chip in reset; boot-select high at the release
// of reset starts the boot loader; target-select picks which of the two
// boards sees the lines and the port.
#include "flasher/flasher.h"
#include "platform/core/clock.h"
#include "platform/serial/serial_port.h"

namespace flasher {

const FlasherBuild kDravikQ57 = {"Dravik", "Dravik.exe", GpioAccess::Q57Library,
                                 "\\FlashDisk\\Melkaris\\update\\duzevaz.hex", 0, 43, 47, 127, true};
const FlasherBuild kDravikVariacQ57 = {"DravikVariac", "DravikVariac.exe", GpioAccess::Q57Library,
                                       "\\FlashDisk\\Melkaris\\update\\variac.hex", 1, 43, 47, 127, true};
const FlasherBuild kDravikCeddk = {"Dravik-ceddk", "Dravik.exe", GpioAccess::CeddkDriver,
                                   "\\Mounted_Volume\\update\\duzevaz.hex", 0, 130, 176, 127, false};
const FlasherBuild kDravikVariacCeddk = {"DravikVariac-ceddk", "DravikVariac.exe", GpioAccess::CeddkDriver,
                                         "\\Mounted_Volume\\update\\variac.hex", 1, 130, 176, 127, false};

FlasherJob::FlasherJob() = default;
FlasherJob::~FlasherJob() = default;

void DriveLine(FlasherJob& job, std::uint32_t pin, int level) {
  if (job.build->gpio == GpioAccess::Q57Library) {
    platform::SetPinLevel(pin, level ? 1 : 0);
  } else if (level) {
    platform::GpioDriveHigh(job.gpio, pin);
  } else {
    platform::GpioDriveLow(job.gpio, pin);
  }
}

void SetIspControlLines(FlasherJob& job, int resetLevel, int bootLevel) {
  DriveLine(job, job.build->resetPin, resetLevel);
  DriveLine(job, job.build->bootPin, bootLevel);
}

void ResetBoard(FlasherJob& job, int mode) {
  if (!job.controlLines) return;
  if (mode == 0) {
    SetIspControlLines(job, 1, 1);
    platform::Sleep(100);
    PurgeIspPort(job);
    platform::Sleep(100);
    DriveLine(job, job.build->resetPin, 0);  // boot-select stays high
    platform::Sleep(500);
    if (!job.bootHold) DriveLine(job, job.build->bootPin, 0);
  } else if (mode == 1) {
    SetIspControlLines(job, 1, 0);
    platform::Sleep(100);
    PurgeIspPort(job);
    platform::Sleep(100);
    SetIspControlLines(job, 0, 0);
    platform::Sleep(100);
  }
}

int ProgramBoard(FlasherJob& job) {
  for (int i = 0; i < 3; ++i) SetIspControlLines(job, 0, 1);
  if (job.program) {
    if (int rc = LoadImageFiles(job)) return rc;
  }
  if (int rc = OpenIspPort(job)) {
    CloseIspPort(job);
    return rc;
  }
  ResetBoard(job, 0);
  PurgeIspPort(job);
  if (job.program || job.detectOnly) {
    int rc = job.targetKind == 1 ? kExitOtherTarget : ProgramDevice(job);
    if (rc != 0) {
      CloseIspPort(job);
      return rc;
    }
  }
  // Started by the go command it keeps running; otherwise reset it into its
  // program.
  if (job.startAddress == 0) ResetBoard(job, 1);
  CloseIspPort(job);
  return 0;
}

namespace {

// Closes the CEDDK driver on every way out, as the end of the process would.
struct DriverGuard {
  FlasherJob& job;
  ~DriverGuard() {
    if (job.build->gpio == GpioAccess::CeddkDriver) platform::GpioClose(job.gpio);
    job.gpio = platform::kInvalidGpio;
  }
};

int Run(FlasherJob& job, int argc, const char* const* argv) {
  const FlasherBuild& b = *job.build;
  // Names for dev/gpio.log, so that a run reads as its line sequence.
  platform::NameGpioPin(b.selectPin, "TARGET-SELECT");
  platform::NameGpioPin(b.bootPin, "BOOT-SELECT");
  platform::NameGpioPin(b.resetPin, "RESET");
  if (b.gpio == GpioAccess::Q57Library) {
    platform::InitGPIOLib();
    platform::SetPinAltFn(b.selectPin, -1, 1);
    platform::SetPinAltFn(b.bootPin, -1, 1);
    platform::SetPinAltFn(b.resetPin, -1, 1);
  } else {
    job.gpio = platform::GpioOpen();
    platform::GpioSetDirection(job.gpio, b.selectPin, 0);
    platform::GpioSetDirection(job.gpio, b.bootPin, 0);
    platform::GpioSetDirection(job.gpio, b.resetPin, 0);
  }
  if (b.resetPulseAtStart) {
    DriveLine(job, b.resetPin, 1);
    platform::Sleep(100);
    DriveLine(job, b.resetPin, 0);
  }
  job.debugLevel = 2;
  DriveLine(job, b.resetPin, 0);
  DriveLine(job, b.selectPin, b.selectLevel);

  if (int rc = ParseFlasherOptions(job, argc, argv)) return rc;
  job.controlLines = 1;

  if (int rc = ProgramBoard(job)) return rc;

  DriveLine(job, b.selectPin, 0);
  DriveLine(job, b.bootPin, 0);
  DriveLine(job, b.resetPin, 1);
  platform::Sleep(100);
  DriveLine(job, b.resetPin, 0);
  return kExitOk;
}

}  // namespace

int RunFlasher(const FlasherBuild& build, int argc, const char* const* argv) {
  FlasherJob job;
  job.build = &build;
  DriverGuard guard{job};
  return Run(job, argc, argv);
}

}  // namespace flasher

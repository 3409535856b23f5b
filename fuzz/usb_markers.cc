// The marker files of a USB disk: "UPDATE.A" (its first word says whether
// the package is installed; otherwise the next word is offered as the
// version), then "service.a" and "usbcalib.a", read by the real disk check
// as a disk arrives. The first input byte chooses which markers lie on the
// disk and whether a measurement runs; the rest is the update marker's text.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "instrument/run_control.h"
#include "shell/usb_disks.h"
#include "platform/core/hardware.h"

namespace {

void Place(const std::string& path, bool present, const char* bytes, std::size_t n) {
  if (!present) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes, static_cast<std::streamsize>(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& root = fuzz::DeviceRoot();
  fuzz::UseVirtualClock();
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const bool ceddk = flags & 16;
  platform::SetCeddkHardware(ceddk);
  const std::string disk = root + (ceddk ? "/Hard Disk" : "/USB HD");
  static bool made = false;
  if (!made) {
    std::filesystem::create_directories(root + "/USB HD/UPDATE");
    std::filesystem::create_directories(root + "/Hard Disk/UPDATE");
    made = true;
  }
  Place(disk + "/UPDATE/UPDATE.A", flags & 1, reinterpret_cast<const char*>(data) + 1, size - 1);
  Place(disk + "/service.a", flags & 2, "", 0);
  Place(disk + "/usbcalib.a", flags & 4, "", 0);
  instrument::Run().MeasurementRunning = flags & 8;

  auto record = CheckUsbDisk(std::make_shared<UsbDisk>(), ceddk ? "Hard Disk" : "USB HD", u"DSK3:");
  if (record) record->Silence();
  instrument::Run().MeasurementRunning = false;
  ServiceMode = false;
  UsbCalibMode = false;
  return 0;
}

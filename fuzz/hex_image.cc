// The board flasher's Intel HEX loader: an image file as it lies on the
// device, loaded the way a run loads its images (whole file, then the image
// padded to whole words), for both target builds.
#include <cstdint>
#include <fstream>
#include <string>

#include "flasher/flasher.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& root = fuzz::DeviceRoot();
  {
    std::ofstream out(root + "/FlashDisk/image.hex", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const flasher::FlasherBuild* builds[] = {&flasher::kDravikQ57, &flasher::kDravikVariacQ57};
  flasher::FlasherJob job;
  job.build = builds[size % 2];
  job.images.push_back("\\FlashDisk\\image.hex");
  if (flasher::LoadImageFiles(job) == 0) {
    // What the programming steps read: every byte up to the padded length.
    if (job.image.size() < job.imageLength) __builtin_trap();
    fuzz::Touch(job.image.data(), job.imageLength);
  }
  return 0;
}

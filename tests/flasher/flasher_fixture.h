// A device root with the boot-loader simulator on COM1 and an image in the
// build's place, for runs of the flasher in-process and as a program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "flasher/flasher.h"
#include "hex_test_util.h"
#include "platform/fs/path.h"
#include "platform/gpio/gpio.h"
#include "sim/isp/isp_simulator.h"
#include "tests/support/temp_root.h"

namespace flasher::testing {

// The image as the chip must hold it: the length raised to a multiple of 4,
// short images filled to the vector table, and the vector-table checksum
// word (5 or 7) making the first eight words add up to 0.
inline std::vector<std::uint8_t> Programmed(std::vector<std::uint8_t> image, int word) {
  image.resize(std::max<std::size_t>((image.size() + 3) / 4 * 4, 32), 0xFF);
  std::uint32_t sum = 0;
  for (int w = 0; w < 8; ++w) {
    if (w == word) continue;
    sum += image[w * 4] | image[w * 4 + 1] << 8 | image[w * 4 + 2] << 16 | std::uint32_t(image[w * 4 + 3]) << 24;
  }
  std::uint32_t v = 0u - sum;
  for (int k = 0; k < 4; ++k) image[word * 4 + k] = static_cast<std::uint8_t>(v >> (8 * k));
  return image;
}

class FlasherFixture : public ::testing::Test {
 protected:
  testing_support::TempRoot root;
  sim::IspSimulator sim;

  void StartSim(const std::string& part, sim::IspFaults faults = {}, const FlasherBuild* watch = &kDravikQ57) {
    auto model = sim::FindIspChipModel(part);
    ASSERT_TRUE(model) << part;
    StartSim(*model, faults, watch);
  }
  void StartSim(const sim::IspChipModel& model, sim::IspFaults faults, const FlasherBuild* watch) {
    sim::IspSimOptions options;
    options.chip = model;
    options.faults = faults;
    if (watch) options.watchGpio = sim::IspControlPins{watch->resetPin, watch->bootPin};
    std::string error;
    ASSERT_TRUE(sim.Start(options, &error)) << "the simulator did not start: " << error;
  }

  void WriteImage(const FlasherBuild& build, const std::string& hexText) {
    auto path = platform::MapPath(std::string_view(build.imagePath));
    ASSERT_TRUE(path);
    std::filesystem::create_directories(std::filesystem::path(*path).parent_path());
    std::ofstream(*path, std::ios::binary) << hexText;
  }

  int Run(const FlasherBuild& build, std::vector<std::string> words) {
    std::vector<const char*> argv{build.installedAs};
    for (const auto& w : words) argv.push_back(w.c_str());
    return RunFlasher(build, static_cast<int>(argv.size()), argv.data());
  }

  static std::vector<std::string> Args(std::vector<std::string> options = {}) {
    options.insert(options.end(), {"c:\\duzevaz.hex", "com1", "230400", "12000"});
    return options;
  }

  // A RAM image is started without waiting for the boot loader's answer, so
  // the flasher may return before the simulator has taken the go command.
  bool WaitForStart(int timeoutMs = 5000) {
    return testing_support::WaitFor([this] { return sim.Started(); }, timeoutMs);
  }

  // Flash from the image base on (the simulator's flash starts at its base).
  std::vector<std::uint8_t> FlashPrefix(std::size_t n) {
    auto flash = sim.Flash();
    if (flash.size() < n) return flash;
    return {flash.begin(), flash.begin() + n};
  }

  // The writes of dev/gpio.log as "pin=level" and "pin out", in order.
  std::vector<std::string> GpioWrites(std::vector<std::uint64_t>* times = nullptr) {
    std::ifstream log(platform::DevPath("gpio.log"));
    std::string text(std::istreambuf_iterator<char>(log), {});
    std::vector<std::string> out;
    for (const auto& l : testing_support::ParseGpioLog(text)) {
      const std::string pin = std::to_string(l.pin);
      out.push_back(l.what.rfind("dir ", 0) == 0 ? pin + " " + l.what.substr(4) : pin + "=" + l.what);
      if (times) times->push_back(l.ms);
    }
    return out;
  }

  // Levels of select, boot-select and reset now.
  static std::string Lines(const FlasherBuild& b) {
    return "select=" + std::to_string(platform::GetPinLevel(b.selectPin)) +
           " boot=" + std::to_string(platform::GetPinLevel(b.bootPin)) +
           " reset=" + std::to_string(platform::GetPinLevel(b.resetPin));
  }
};

}  // namespace flasher::testing

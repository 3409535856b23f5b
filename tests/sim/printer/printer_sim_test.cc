// The printer simulator: what it keeps of the bytes written to it over a
// real pseudo-terminal (the system's side a serial link, as the program
// opens the printer port), its pace on the virtual clock, the unplug, the
// decoder, and the program as the run command starts it.
#include "sim/printer/printer_sim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "instrument/serial_link.h"
#include "platform/core/clock.h"
#include "tests/support/bin_dir.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_root.h"

namespace sim::printer {
namespace {

using testing_support::WaitFor;

class PrinterSimTest : public testing_support::TempRootTest {
 protected:
  void TearDown() override {
    link_.Close();
    sim_.reset();
  }
  void Start(Knobs knobs = {}, const std::string& device = "LPT1") {
    sim_ = std::make_unique<PrinterSim>(knobs);
    std::string error;
    ASSERT_TRUE(sim_->Start(device, &error)) << error;
    ASSERT_EQ(link_.Open(device + ":"), 0u);
    ASSERT_EQ(link_.SetLine(115200, 8, 0, 0), 0u);
  }
  std::uint32_t Write(const Bytes& bytes) { return link_.WriteBytes(bytes.data(), bytes.size()); }

  std::unique_ptr<PrinterSim> sim_;
  instrument::SerialLink link_;
};

TEST_F(PrinterSimTest, KeepsEveryByteValueInOrder) {
  Start();
  Bytes all;
  for (int round = 0; round < 3; ++round) {
    for (int v = 0; v < 256; ++v) all.push_back(static_cast<std::uint8_t>(round == 1 ? 255 - v : v));
  }
  ASSERT_EQ(Write(all), 0u);
  ASSERT_TRUE(sim_->WaitForCount(all.size())) << "the simulator took only " << sim_->Count() << " bytes";
  EXPECT_EQ(sim_->Received(), all);
}

TEST_F(PrinterSimTest, EachNamedDeviceIsItsOwnLine) {
  for (const char* device : {"LPT2", "COM0"}) {
    Start({}, device);
    const Bytes bytes{0x1B, '*', 0x00, 0x0A, 0x1D};
    ASSERT_EQ(Write(bytes), 0u) << device;
    ASSERT_TRUE(sim_->WaitForCount(bytes.size())) << device << " never took the bytes";
    EXPECT_EQ(sim_->Received(), bytes) << device;
    link_.Close();
    sim_.reset();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(root_ + "/dev/" + device)))
        << "stopping left dev/" << device << " behind";
  }
}

TEST_F(PrinterSimTest, PacedTakesNoMoreThanTheWireCarries) {
  platform::VirtualClock clock;
  Knobs knobs;
  knobs.pace = true;
  Start(knobs);
  const Bytes bytes(1152, 'x');  // 100 ms on the wire
  ASSERT_EQ(Write(bytes), 0u);
  // The first slice is taken at once; the wire time starts with it.
  ASSERT_TRUE(sim_->WaitForCount(1)) << "the simulator took nothing";
  // The clock moves in 10 ms steps; after each, no more than the wire has
  // carried since then (and one read's slice) has come, whenever the
  // simulator's own thread got to start its wire time.
  std::uint64_t elapsed = 0;
  while (sim_->Count() < bytes.size() && elapsed < 1000) {
    clock.Advance(10);
    elapsed += 10;
    const std::size_t carried = elapsed * kPacedBytesPerSecond / 1000;
    sim_->WaitForCount(std::min(bytes.size(), carried > 32 ? carried - 32 : 1), 200);
    ASSERT_LE(sim_->Count(), carried + 16) << "after " << elapsed << " ms";
  }
  ASSERT_TRUE(sim_->WaitForCount(bytes.size())) << "the last bytes never came after the wire time";
  EXPECT_GE(elapsed, 90u) << "the whole line came before the wire could carry it";
  EXPECT_EQ(sim_->Received(), bytes);
}

TEST_F(PrinterSimTest, UnplugAfterBytesClosesTheLineAndRemovesTheEntry) {
  Knobs knobs;
  knobs.unplugAfterBytes = 10;
  Start(knobs);
  Bytes bytes;
  for (int i = 0; i < 30; ++i) bytes.push_back(static_cast<std::uint8_t>('a' + i % 26));
  Write(bytes);  // may fail part-way: the line hangs up after ten bytes
  ASSERT_TRUE(WaitFor([&] { return sim_->Unplugged(); })) << "the simulator never unplugged";
  EXPECT_EQ(sim_->Received(), Bytes(bytes.begin(), bytes.begin() + 10));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(root_ + "/dev/LPT1")))
      << "dev/LPT1 stayed after the unplug";
  EXPECT_EQ(Write({'z'}), 31u) << "a write after the unplug must fail as a hung-up line";
}

TEST(PrinterDecode, ImagesFeedsLettersAndOtherBytes) {
  Bytes stream{'\n', ' ', 'I'};
  const Bytes delta = DeltaImage();
  stream.insert(stream.end(), delta.begin(), delta.end());
  const Bytes ramp = RampImage();
  stream.insert(stream.end(), ramp.begin(), ramp.end());
  stream.insert(stream.end(), {0x1B, 'J', 0x20, 'R', 0xEA, 0x9A, 0x99, 0x8E, 0xBC, 0x00});
  const Bytes half = HalfImage();
  stream.insert(stream.end(), half.begin(), half.end());
  stream.insert(stream.end(), {0x1B, '*', 0x21, 0x02, 0x00, 1, 2, 3, 4, 5, 6, 0x1D, '/', 0x00, '\n'});
  EXPECT_EQ(Decode(stream), "[LF]\n I[Δ][RAMP][LF]\n[FEED32]RΩÜÖÄ[xBC][x00][½][IMAGE 2][LF]\n");
}

// What was printed reached only dev/printer.bin, which nobody could read
// without a decoder of their own.
TEST(PrinterText, ShowsThePrintoutAsThePaperDoesHoweverTheBytesArrive) {
  Bytes stream;
  auto add = [&](const Bytes& b) { stream.insert(stream.end(), b.begin(), b.end()); };
  add({'\n', '_', '0', '0', '7', ' ', 'R', 'P', 'E', '\n', 'R', '=', '0', '.', '0', '9', 0xEA, ' '});
  add(DeltaImage());
  add({'\n', 'I', 0x8E, 0x99, 0x9A, 0x81, 0xF8, 'C', ' '});
  add(HalfImage());
  add(RampImage());
  add({0x1B, 'J', 0x20, 0x1B, '*', 0x21, 0x02, 0x00, 1, 2, 3, 4, 5, 6, 0x1D, '/', 0x00, 0x0D, '\n'});
  const std::string expected =
      "\n_007 RPE\nR=0.09Ω [Δ]\nIÄÖÜü°C [½][RAMP]\n\n[IMAGE 2][x0D]\n";
  EXPECT_EQ(TextRendering().Feed(stream), expected);
  // Byte by byte, as a slow line delivers them: the commands cut anywhere.
  TextRendering rendering;
  std::string shown;
  for (std::uint8_t b : stream) shown += rendering.Feed(&b, 1);
  EXPECT_EQ(shown, expected);
}

TEST(PrinterImages, HeadersSizesAndTails) {
  struct Case {
    Bytes image;
    std::size_t columns;
    bool lineFeed;
  };
  const Case cases[] = {{DeltaImage(), 12, false}, {HalfImage(), 24, false}, {RampImage(), 33, true}};
  for (const Case& c : cases) {
    ASSERT_EQ(c.image.size(), 5 + c.columns * 3 + 3 + (c.lineFeed ? 1 : 0)) << c.columns;
    EXPECT_EQ(Bytes(c.image.begin(), c.image.begin() + 5),
              (Bytes{0x1B, 0x2A, 0x21, static_cast<std::uint8_t>(c.columns), 0x00}));
    const std::size_t tail = 5 + c.columns * 3;
    EXPECT_EQ(Bytes(c.image.begin() + tail, c.image.begin() + tail + 3), (Bytes{0x1D, 0x2F, 0x00}));
  }
  // The ramp: four empty columns, the first step, and dots 1 to 21 at the end.
  const Bytes ramp = RampImage();
  EXPECT_EQ(Bytes(ramp.begin() + 5, ramp.begin() + 20),
            (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x78}));
  EXPECT_EQ(Bytes(ramp.end() - 7, ramp.end()), (Bytes{0xFF, 0xFF, 0xF8, 0x1D, 0x2F, 0x00, 0x0A}));
}

TEST_F(PrinterSimTest, ProgramWritesItsOutputAndEndsOnSigterm) {
  const std::string program = testing_support::BinDir() + "/printer-sim";
  const std::string out = root_ + "/captured.bin";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  testing_support::ChildGuard guard(pid);
  if (pid == 0) {
    dup2(ready[1], 1);
    close(ready[0]);
    execl(program.c_str(), "printer-sim", "--device", "LPT2", "--out", out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  std::string said;
  char c;
  while (said.find('\n') == std::string::npos && read(ready[0], &c, 1) == 1) said += c;
  close(ready[0]);
  EXPECT_EQ(said, "printer-sim: LPT2 ready\n");
  const std::string devLink = root_ + "/dev/LPT2";
  ASSERT_TRUE(std::filesystem::exists(devLink)) << "ready was said before dev/LPT2 existed";
  ASSERT_EQ(link_.Open("LPT2:"), 0u);
  const Bytes bytes{0x00, 0x1B, 'A', 0x0A, 0xFF};
  ASSERT_EQ(Write(bytes), 0u);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(out).size() == bytes.size(); }))
      << "the output file never held the bytes written (it holds " << ReadFile(out).size() << ")";
  EXPECT_EQ(ReadFile(out), std::string(bytes.begin(), bytes.end()));
  // Beside the bytes, the printout as text.
  EXPECT_TRUE(WaitFor([&] { return ReadFile(root_ + "/captured.txt") == "[x00][x1B]A\n\u00A0"; }))
      << "captured.txt holds: " << ReadFile(root_ + "/captured.txt");

  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(guard.Wait(&status), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the simulator did not exit by itself";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(devLink)));
}

}  // namespace
}  // namespace sim::printer

// Whole runs of the flasher in this process against the boot-loader
// simulator on a pseudo-terminal, on the real clock.
#include <gtest/gtest.h>

#include <filesystem>

#include "flasher_fixture.h"
#include "platform/serial/serial_port.h"

namespace flasher {
namespace {

using testing::HexImage;
using testing::Pattern;
using testing::Programmed;

class FlasherRun : public testing::FlasherFixture {};

struct FamilyCase {
  const char* part;
  int checksumWord;
  std::uint32_t base;
  std::size_t size;
  std::uint32_t start;
  const char* go;
};

TEST_F(FlasherRun, ProgramsOnePartOfEveryFamily) {
  const FamilyCase cases[] = {
      {"LPC4357", 7, 0x1A000000, 10000, 0x1A000301, "G 436208384 T"},
      {"LPC2148", 5, 0, 5000, 0x1F0, "G 496 A"},
      {"LPC1833", 7, 0x1A000000, 10000, 0x1A000101, "G 436207872 T"},
      {"LPC1768", 7, 0, 5000, 0x101, "G 256 T"},
      {"LPC1313", 7, 0, 5000, 0x2C5, "G 708 T"},
      {"LPC1114", 7, 0, 5000, 0, "G 0 T"},
      {"LPC810", 7, 0, 3000, 0x99, "G 0 T"},
  };
  for (const FamilyCase& c : cases) {
    SCOPED_TRACE(c.part);
    std::vector<std::uint8_t> image = Pattern(c.size, c.size);
    // XON and XOFF in the data: the raw transfer must not take them as flow control.
    image[100] = 0x13;
    image[101] = 0x11;
    image[c.size - 1] = 0x13;
    WriteImage(kDravikQ57, HexImage(image, c.base, c.start));
    StartSim(c.part);

    ASSERT_EQ(Run(kDravikQ57, Args()), 0);
    std::vector<std::uint8_t> expected = Programmed(image, c.checksumWord);
    EXPECT_EQ(FlashPrefix(expected.size()), expected);
    EXPECT_TRUE(sim.Started());
    EXPECT_EQ(sim.GoCommand(), c.go);
    EXPECT_EQ(Lines(kDravikQ57), "select=0 boot=0 reset=0");
    sim.Stop();
  }
}

// 5000 bytes on 4 KB sectors with copies of up to 4096: sector 1 first (904
// bytes in one W of 1080), sector 0 last, then the start.
TEST_F(FlasherRun, SendsTheSectorsInTheKnownOrder) {
  WriteImage(kDravikQ57, HexImage(Pattern(5000), 0, 0x2C5));
  StartSim("LPC1114");
  ASSERT_EQ(Run(kDravikQ57, Args()), 0);
  const std::vector<std::string> expected = {
      "U 23130", "K", "J",
      "P 0 0", "E 0 0",
      "P 1 1", "E 1 1", "W 268436224 1080", "P 1 1", "C 4096 268436224 1024",
      "P 0 0", "W 268436224 4140", "P 0 0", "C 0 268436224 4096",
      "G 708 T"};
  EXPECT_EQ(sim.Commands(), expected);
}

TEST_F(FlasherRun, OptionsShapeTheCommands) {
  // Sectors 0, 1 and 3 hold data, sector 2 is blank.
  std::vector<std::uint8_t> image = Pattern(4 * 4096 - 100);
  std::fill(image.begin() + 2 * 4096, image.begin() + 3 * 4096, 0xFF);
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> commands;
  };
  const std::string W = "W 268436224 4140";
  const std::string W3 = "W 268436224 4140";  // 3996 bytes raised to 23 groups
  const Case cases[] = {
      {{},
       {"U 23130", "K", "J", "P 0 0", "E 0 0",
        "P 1 1", "E 1 1", W, "P 1 1", "C 4096 268436224 4096",
        "P 2 2", "E 2 2",
        "P 3 3", "E 3 3", W3, "P 3 3", "C 12288 268436224 4096",
        "P 0 0", W, "P 0 0", "C 0 268436224 4096", "G 0 T"}},
      {{"-wipe", "-Verify", "-donotstart"},
       {"U 23130", "K", "J", "P 0 7", "E 0 7",
        "P 1 1", W, "P 1 1", "C 4096 268436224 4096", "M 4096 268436224 4096",
        "P 2 2",
        "P 3 3", W3, "P 3 3", "C 12288 268436224 4096", "M 12288 268436224 4096",
        "P 0 0", W, "P 0 0", "C 0 268436224 4096", "M 64 268436288 4032"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "no options" : c.options[0]);
    WriteImage(kDravikQ57, HexImage(image));
    StartSim("LPC1114");
    ASSERT_EQ(Run(kDravikQ57, Args(c.options)), 0);
    EXPECT_EQ(sim.Commands(), c.commands);
    std::vector<std::uint8_t> expected = Programmed(image, 7);
    EXPECT_EQ(FlashPrefix(expected.size()), expected);
    sim.Stop();
  }
}

// An image that lies wholly in the chip's RAM is written there and started,
// without copies to flash; its bytes go from 512 bytes in, which is where the
// write buffer lies in RAM. The release pulse follows the go command at once,
// as it does after every started image: the go must still reach the chip.
TEST_F(FlasherRun, RamImageIsWrittenToRamAndStarted) {
  std::vector<std::uint8_t> image = Pattern(1000);
  WriteImage(kDravikQ57, HexImage(image, 0x10000000, 0x10000201));
  StartSim("LPC1768");
  ASSERT_EQ(Run(kDravikQ57, Args()), 0);
  ASSERT_TRUE(WaitForStart()) << "the simulated chip never received the go command";
  EXPECT_EQ(sim.Commands(),
            (std::vector<std::string>{"U 23130", "K", "J", "P 0 0", "E 0 0", "W 268435968 1080", "G 268435968 T"}));
  std::vector<std::uint8_t> ram = sim.Ram();
  EXPECT_TRUE(std::equal(image.begin() + 512, image.end(), ram.begin() + 512));
  EXPECT_EQ(ram[1000], 0xFF) << "bytes past the image are sent as erased flash";
  EXPECT_TRUE(sim.Started());
}

TEST_F(FlasherRun, DoNotStartLeavesTheChipToTheResetLine) {
  WriteImage(kDravikQ57, HexImage(Pattern(300), 0, 0x101));
  StartSim("LPC1768");
  ASSERT_EQ(Run(kDravikQ57, Args({"-donotstart"})), 0);
  EXPECT_FALSE(sim.Started());
  // With a start address the chip stays in its boot loader until the final
  // reset pulse, which releases it into its program.
  EXPECT_FALSE(sim.InBootLoader());
  EXPECT_GE(sim.BootLoaderEntries(), 1);
}

TEST_F(FlasherRun, DetectOnlyIdentifiesTheChipAndWritesNothing) {
  StartSim("LPC1833");
  ASSERT_EQ(Run(kDravikQ57, Args({"-detectonly"})), 0) << "no image is needed to detect";
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"U 23130", "K", "J"}));
  EXPECT_EQ(sim.Flash(), std::vector<std::uint8_t>(sim.Flash().size(), 0xFF));
  EXPECT_EQ(Lines(kDravikQ57), "select=0 boot=0 reset=0");
  sim.Stop();

  sim::IspChipModel unknown = *sim::FindIspChipModel("LPC1768");
  unknown.id1 = 12345;
  StartSim(unknown, {}, &kDravikQ57);
  EXPECT_EQ(Run(kDravikQ57, Args({"-detectonly"})), 1);
}

TEST_F(FlasherRun, UnknownPartEndsWithCodeOneBeforeErasing) {
  WriteImage(kDravikQ57, HexImage(Pattern(100)));
  sim::IspChipModel unknown = *sim::FindIspChipModel("LPC1768");
  unknown.id1 = 12345;
  StartSim(unknown, {}, &kDravikQ57);
  EXPECT_EQ(Run(kDravikQ57, Args()), 1);
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"U 23130", "K", "J"}));
}

TEST_F(FlasherRun, RecoversFromMissedSyncsAndRefusedChecksums) {
  WriteImage(kDravikQ57, HexImage(Pattern(5000)));
  sim::IspFaults faults;
  faults.ignoreSyncs = 2;
  faults.refuseChecksums = 2;
  StartSim("LPC1768", faults);
  ASSERT_EQ(Run(kDravikQ57, Args()), 0);
  // Each failed attempt resets the chip into its boot loader again. The
  // start-up pulse may add an entry while boot-select idles high, and a
  // loaded machine that holds the simulator back longer than the 100 ms the
  // flasher waits for an answer adds attempts and entries.
  EXPECT_GE(sim.SyncRequests(), 3);
  EXPECT_GE(sim.BootLoaderEntries(), 3);
  EXPECT_EQ(sim.ChecksumsRefused(), 2);
  std::vector<std::uint8_t> expected = Programmed(Pattern(5000), 7);
  EXPECT_EQ(FlashPrefix(expected.size()), expected);
}

struct FailureCase {
  const char* what;
  std::size_t imageSize;
  sim::IspFaults faults;
  std::vector<std::string> options;
  int code;
  const char* lines;
};

TEST_F(FlasherRun, FailuresEndWithTheirCodeAndLeaveTheLines) {
  auto fail = [](char letter, int rc) {
    sim::IspFaults f;
    f.failCommand = letter;
    f.failCode = rc;
    return f;
  };
  sim::IspFaults noSync;
  noSync.ignoreSyncs = 1000;
  sim::IspFaults refuse3;
  refuse3.refuseChecksums = 3;
  sim::IspFaults halfDuplex;
  halfDuplex.halfDuplex = true;
  const FailureCase cases[] = {
      {"no synchronisation", 100, noSync, {"-try2"}, kIspNoSync, "select=0 boot=0 reset=0"},
      {"no synchronisation, boot held", 100, noSync, {"-try2", "-boothold"}, kIspNoSync,
       "select=0 boot=1 reset=0"},
      {"block checksum refused", 5000, refuse3, {}, kIspBlockChecksumRefused, "select=0 boot=0 reset=0"},
      {"last checksum refused", 100, refuse3, {}, kIspLastChecksumRefused, "select=0 boot=0 reset=0"},
      {"unlock refused", 100, fail('U', 16), {}, kIspUnlockRefused + 16, "select=0 boot=0 reset=0"},
      {"prepare refused", 100, fail('P', 7), {}, kIspPrepareRefused + 7, "select=0 boot=0 reset=0"},
      {"erase refused", 100, fail('E', 9), {}, kIspEraseRefused + 9, "select=0 boot=0 reset=0"},
      {"write refused", 100, fail('W', 13), {}, kIspWriteRefused + 13, "select=0 boot=0 reset=0"},
      {"copy refused", 100, fail('C', 9), {}, kIspCopyRefused + 9, "select=0 boot=0 reset=0"},
      {"compare refused", 100, fail('M', 10), {"-Verify"}, kIspCopyRefused + 10, "select=0 boot=0 reset=0"},
      {"go refused", 100, fail('G', 15), {}, kIspGoRefused + 15, "select=0 boot=0 reset=0"},
      {"half-duplex line, full-duplex flasher", 100, halfDuplex, {}, kIspSyncNotConfirmed,
       "select=0 boot=0 reset=0"},
      {"other target kind", 100, {}, {"-ADARM"}, kExitOtherTarget, "select=0 boot=0 reset=0"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteImage(kDravikQ57, HexImage(Pattern(c.imageSize), 0, 0x101));
    StartSim("LPC1768", c.faults);
    EXPECT_EQ(Run(kDravikQ57, Args(c.options)), c.code);
    EXPECT_EQ(Lines(kDravikQ57), c.lines);
    EXPECT_FALSE(sim.Started());
    sim.Stop();
  }
}

TEST_F(FlasherRun, HalfDuplexReadsBackEveryByte) {
  WriteImage(kDravikQ57, HexImage(Pattern(700), 0, 0x101));
  sim::IspFaults faults;
  faults.halfDuplex = true;
  StartSim("LPC1114", faults);
  ASSERT_EQ(Run(kDravikQ57, Args({"-halfduplex"})), 0);
  std::vector<std::uint8_t> expected = Programmed(Pattern(700), 7);
  EXPECT_EQ(FlashPrefix(expected.size()), expected);
  EXPECT_TRUE(sim.Started());
}

TEST_F(FlasherRun, ImageTooLargeForThePart) {
  WriteImage(kDravikQ57, HexImage(Pattern(5000)));
  StartSim("LPC810");
  EXPECT_EQ(Run(kDravikQ57, Args()), kIspImageTooLarge);
}

// An image too big for the part was refused only once the walk reached the
// missing sector, after the old firmware's first sector had been erased.
TEST_F(FlasherRun, AnImageTooBigForThePartIsRefusedBeforeAnythingIsErased) {
  StartSim("LPC810");
  const std::vector<std::uint8_t> old = Pattern(2000, 7);
  WriteImage(kDravikQ57, HexImage(old));
  ASSERT_EQ(Run(kDravikQ57, Args()), 0);
  const std::vector<std::uint8_t> before = sim.Flash();
  ASSERT_EQ(FlashPrefix(2000), Programmed(old, 7));
  std::size_t commands = sim.Commands().size();

  // 4 KB of flash: one byte too many, then far too many.
  for (std::size_t size : {4097u, 5000u}) {
    SCOPED_TRACE(size);
    WriteImage(kDravikQ57, HexImage(Pattern(size)));
    EXPECT_EQ(Run(kDravikQ57, Args()), kIspImageTooLarge);
    const std::vector<std::string> all = sim.Commands();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(commands), all.end()),
              (std::vector<std::string>{"U 23130", "K", "J"}))
        << "only the chip's identification may precede the refusal";
    commands = all.size();
    EXPECT_EQ(sim.Flash(), before) << "the old firmware was touched";
  }
  // An image that fills the flash exactly still fits.
  const std::vector<std::uint8_t> full = Pattern(4096, 9);
  WriteImage(kDravikQ57, HexImage(full));
  ASSERT_EQ(Run(kDravikQ57, Args()), 0);
  EXPECT_EQ(sim.Flash(), Programmed(full, 7));
}

// When an image ended inside a copy block, the block's bytes after the image
// came from whatever the chip's RAM buffer held (zeros, or the sector written
// before) and went into flash.
TEST_F(FlasherRun, FlashAfterTheImageEndReadsErased) {
  struct Case {
    const char* part;
    std::size_t size;
    const char* what;
  };
  const Case cases[] = {
      {"LPC1768", 3 * 4096 + 1500, "sector 3 ends inside a 4 KB copy; RAM held sector 2"},
      {"LPC1114", 100, "a 512-byte copy of a short image; RAM held zeros"},
      {"LPC1114", 4096 + 700, "sector 1 ends inside a 1 KB copy"},
      {"LPC810", 2 * 1024 + 300, "raw data: the last sector ends inside a 512-byte copy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartSim(c.part);
    const std::vector<std::uint8_t> image = Pattern(c.size, static_cast<std::uint32_t>(c.size));
    WriteImage(kDravikQ57, HexImage(image));
    ASSERT_EQ(Run(kDravikQ57, Args({"-Verify"})), 0);
    const std::vector<std::uint8_t> expected = Programmed(image, 7);
    const std::vector<std::uint8_t> flash = sim.Flash();
    ASSERT_EQ(FlashPrefix(expected.size()), expected);
    for (std::size_t i = expected.size(); i < flash.size(); ++i) {
      ASSERT_EQ(flash[i], 0xFF) << "flash byte " << i << " after an image of " << c.size << " bytes";
    }
    EXPECT_TRUE(sim.Started());
    sim.Stop();
  }
}

// An empty image file erased the board's first sector and put nothing there;
// one cut short (no end record) programmed part of an image over the old
// firmware. Both exited 0.
TEST_F(FlasherRun, AnImageWithoutDataOrEndRecordIsRefusedBeforeAnythingIsErased) {
  StartSim("LPC1768");
  const std::vector<std::uint8_t> old = Pattern(6000, 3);
  WriteImage(kDravikQ57, HexImage(old));
  ASSERT_EQ(Run(kDravikQ57, Args()), 0);
  const std::vector<std::uint8_t> before = sim.Flash();
  const std::uint64_t sent = sim.BytesFromHost();

  std::string whole = HexImage(Pattern(6000, 4));
  std::string cut = whole.substr(0, whole.size() / 2);
  cut.resize(cut.rfind('\n') + 1);  // a copy that stopped after a whole line
  std::string noEnd = whole.substr(0, whole.size() - testing::HexEnd().size());
  const std::pair<const char*, std::string> cases[] = {
      {"an empty file", ""},
      {"line ends only", "\r\n\r\n"},
      {"an end record only", testing::HexEnd()},
      {"address records only", testing::HexRecord(4, 0, {0, 0}) + testing::HexRecord(5, 0, {0, 0, 1, 1}) +
                                   testing::HexEnd()},
      {"a data record without bytes", testing::HexRecord(0, 0, {}) + testing::HexEnd()},
      {"cut after half its lines", cut},
      {"every data record but no end record", noEnd},
      {"no end record, last line without its line end", noEnd.substr(0, noEnd.size() - 2)},
      {"cut inside a line", whole.substr(0, whole.size() / 2 + 7)},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    WriteImage(kDravikQ57, text);
    EXPECT_EQ(Run(kDravikQ57, Args()), 1);
    EXPECT_EQ(sim.BytesFromHost(), sent) << "the boot loader was spoken to";
    EXPECT_EQ(sim.Flash(), before) << "the old firmware was touched";
  }
}

TEST_F(FlasherRun, RowsWithMoreSectorsThanTheirTableStopAtTheTable) {
  // The 1224.../121 row programs 32 sectors from a table of 30; an image
  // reaching sector 30 must end the run, not read past the table.
  sim::IspChipModel lpc1224 = *sim::FindIspChipModel("LPC1114");
  lpc1224.id1 = 56893483;
  lpc1224.sectorSizes.assign(32, 4096);
  lpc1224.ramBytes = 12 * 1024;
  std::vector<std::uint8_t> image(16 * 4096 + 14 * 32768 + 4, 0xFF);
  image[0] = 1;
  image.back() = 2;
  std::string first = HexImage(std::vector<std::uint8_t>(image.begin(), image.begin() + 16), 0);
  first.resize(first.size() - testing::HexEnd().size());
  WriteImage(kDravikQ57, first + HexImage(std::vector<std::uint8_t>(image.end() - 4, image.end()),
                                      static_cast<std::uint32_t>(image.size() - 4)));
  StartSim(lpc1224, {}, &kDravikQ57);
  EXPECT_EQ(Run(kDravikQ57, Args()), kIspImageTooLarge);
}

TEST_F(FlasherRun, BadImageWritesNothingToTheChip) {
  const std::pair<const char*, std::string> cases[] = {
      {"bad checksum", ":0400000001020304F3\r\n:00000001FF\r\n"},
      {"unknown record type", testing::HexRecord(6, 0, {1, 2}) + testing::HexEnd()},
      {"short line", ":04000000010203\r\n:00000001FF\r\n"},
      {"record below the image base",
       testing::HexRecord(4, 0, {0x1A, 0}) + testing::HexRecord(0, 0x100, {1, 2, 3, 4}) +
           testing::HexRecord(2, 0, {0, 0x10}) + testing::HexRecord(0, 0, {5}) + testing::HexEnd()},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    WriteImage(kDravikQ57, text);
    StartSim("LPC1768");
    EXPECT_EQ(Run(kDravikQ57, Args()), 1);
    EXPECT_EQ(sim.BytesFromHost(), 0u) << "the port must not even be opened";
    // Loading fails before the port opens: reset low, boot-select high.
    EXPECT_EQ(Lines(kDravikQ57), "select=0 boot=1 reset=0");
    sim.Stop();
  }
  std::filesystem::remove(*platform::MapPath(std::string_view(kDravikQ57.imagePath)));
  StartSim("LPC1768");
  EXPECT_EQ(Run(kDravikQ57, Args()), 1) << "a missing image";
}

TEST_F(FlasherRun, PortFailures) {
  WriteImage(kDravikVariacQ57, HexImage(Pattern(100)));
  // Nothing at COM1.
  EXPECT_EQ(Run(kDravikVariacQ57, Args()), kExitPortOpen);
  EXPECT_EQ(Lines(kDravikVariacQ57), "select=1 boot=1 reset=0");

  // COM1 still held by another program.
  StartSim("LPC1768");
  {
    platform::SerialPort holder;
    ASSERT_EQ(holder.Open("COM1:", 0, 0, false), 0u);
    EXPECT_EQ(Run(kDravikVariacQ57, Args()), kExitPortOpen);
  }
  EXPECT_EQ(sim.BytesFromHost(), 0u);
  sim.Stop();

  // Something that is not a serial line.
  std::ofstream(platform::DevPath("COM1")) << "not a terminal";
  EXPECT_EQ(Run(kDravikVariacQ57, Args()), kExitPortSetup);
  EXPECT_EQ(Lines(kDravikVariacQ57), "select=1 boot=1 reset=0");
}

TEST_F(FlasherRun, TooFewWordsEndAfterThePulseWithSelectSet) {
  EXPECT_EQ(Run(kDravikVariacQ57, {"com1", "230400", "12000"}), 1);
  EXPECT_EQ(GpioWrites(), (std::vector<std::string>{"127 out", "43 out", "47 out", "47=1", "47=0", "47=0", "127=1"}));
}

TEST_F(FlasherRun, TheGpioLogNamesTheThreeLines) {
  for (const FlasherBuild* build : {&kDravikQ57, &kDravikCeddk}) {
    std::filesystem::remove(platform::DevPath("gpio.log"));
    EXPECT_EQ(Run(*build, {"com1", "230400", "12000"}), 1);
    std::ifstream log(platform::DevPath("gpio.log"));
    const auto lines = testing_support::ParseGpioLog(std::string(std::istreambuf_iterator<char>(log), {}));
    ASSERT_FALSE(lines.empty()) << build->programName << " wrote no line";
    for (const auto& l : lines) {
      const char* name = l.pin == build->selectPin ? "TARGET-SELECT"
                         : l.pin == build->bootPin ? "BOOT-SELECT"
                         : l.pin == build->resetPin ? "RESET"
                                                    : "";
      EXPECT_EQ(l.name, name) << build->programName << ", pin " << l.pin << " " << l.what;
    }
  }
}

// The writes of one detect-only run, pin by pin, for each build.
TEST_F(FlasherRun, ControlLineSequences) {
  struct Case {
    const FlasherBuild* build;
    std::vector<std::string> writes;
  };
  const std::vector<std::string> q57Program = {
      "47=0", "43=1", "47=0", "43=1", "47=0", "43=1",  // ProgramBoard: reset low, boot high, three times
      "47=1", "43=1", "47=0", "43=0",                  // ResetBoard 0
      "47=1", "43=0", "47=0", "43=0",                  // ResetBoard 1: no start address
      "127=0", "43=0", "47=1", "47=0"};                // release
  const std::vector<std::string> ceddkProgram = {
      "176=0", "130=1", "176=0", "130=1", "176=0", "130=1",
      "176=1", "130=1", "176=0", "130=0",
      "176=1", "130=0", "176=0", "130=0",
      "127=0", "130=0", "176=1", "176=0"};
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {&kDravikQ57, join({"127 out", "43 out", "47 out", "47=1", "47=0", "47=0", "127=0"}, q57Program)},
      {&kDravikVariacQ57, join({"127 out", "43 out", "47 out", "47=1", "47=0", "47=0", "127=1"}, q57Program)},
      {&kDravikCeddk, join({"127 out", "130 out", "176 out", "176=0", "127=0"}, ceddkProgram)},
      {&kDravikVariacCeddk, join({"127 out", "130 out", "176 out", "176=0", "127=1"}, ceddkProgram)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.build->programName);
    std::filesystem::remove(platform::DevPath("gpio.log"));
    StartSim("LPC1768", {}, c.build);
    ASSERT_EQ(Run(*c.build, Args({"-detectonly"})), 0);
    std::vector<std::uint64_t> ms;
    std::vector<std::string> writes = GpioWrites(&ms);
    // A synchronisation that timed out (a loaded machine can hold the
    // simulator back longer than the 100 ms the flasher waits) repeats the
    // entry into the boot loader; the repeats are folded into the first.
    const std::size_t entry = c.build->resetPulseAtStart ? 13 : 11;  // first write of ResetBoard 0
    while (writes.size() >= entry + 8 &&
           std::equal(writes.begin() + entry, writes.begin() + entry + 4, writes.begin() + entry + 4)) {
      writes.erase(writes.begin() + entry + 4, writes.begin() + entry + 8);
      ms.erase(ms.begin() + entry + 4, ms.begin() + entry + 8);
    }
    EXPECT_EQ(writes, c.writes);
    // The Q57 start-up pulse may enter the boot loader too while
    // boot-select still idles high; the chip ends up in its program.
    EXPECT_GE(sim.BootLoaderEntries(), 1);
    EXPECT_FALSE(sim.InBootLoader());
    EXPECT_EQ(Lines(*c.build), "select=0 boot=0 reset=0");
    if (ms.size() == c.writes.size() && c.build->resetPulseAtStart) {
      EXPECT_GE(ms[4] - ms[3], 100u) << "the start-up reset pulse";
      EXPECT_GE(ms[15] - ms[14], 200u) << "reset held into the boot loader";
      EXPECT_GE(ms[16] - ms[15], 500u) << "boot-select held after reset";
      EXPECT_GE(ms.back() - ms[ms.size() - 2], 100u) << "the final reset pulse";
    }
    sim.Stop();
  }
}

}  // namespace
}  // namespace flasher

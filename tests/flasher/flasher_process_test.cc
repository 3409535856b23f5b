// The installed flasher programs run as processes against the boot-loader
// simulator, started and waited for the way the Updater does.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "flasher_fixture.h"
#include "platform/core/text.h"
#include "platform/proc/process.h"
#include "platform/serial/serial_port.h"
#include "tests/support/bin_dir.h"
#include "tests/support/spawn.h"

namespace flasher {
namespace {

using testing::HexImage;
using testing::Pattern;
using testing::Programmed;

class FlasherProgram : public testing::FlasherFixture {
 protected:
  // Installs the build's program under the device name it has there and
  // returns its device path.
  std::string Install(const FlasherBuild& build, const char* folder = "\\FlashDisk\\Melkaris\\") {
    std::string device = std::string(folder) + build.installedAs;
    auto host = platform::MapPath(std::string_view(device));
    EXPECT_TRUE(host);
    std::filesystem::create_directories(std::filesystem::path(*host).parent_path());
    std::filesystem::copy_file(testing_support::BinDir() + "/" + build.programName, *host,
                               std::filesystem::copy_options::overwrite_existing);
    return device;
  }

  // Runs the program to its end; the full exit code, and its standard error
  // in *err when asked.
  std::uint32_t Start(const std::string& program, const std::string& commandLine, std::string* err = nullptr) {
    std::string errPath = root.path() + "/stderr.txt";
    int saved = -1;
    if (err) {
      std::fflush(stderr);
      saved = ::dup(2);
      int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 2);
      ::close(fd);
    }
    std::uint32_t code = 0xDEADBEEF;
    std::uint32_t rc = platform::StartProcessAndWait(program, platform::Utf8ToWide(commandLine), &code);
    if (err) {
      ::dup2(saved, 2);
      ::close(saved);
      std::ifstream in(errPath);
      err->assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(rc, 0u) << "the program did not start";
    return code;
  }
};

TEST_F(FlasherProgram, UpdaterLineProgramsTheBoard) {
  const std::string program = Install(kDravikQ57);
  std::vector<std::uint8_t> image = Pattern(5000, 7);
  WriteImage(kDravikQ57, HexImage(image, 0, 0x101));
  StartSim("LPC1768");
  EXPECT_EQ(Start(program, "c:\\duzevaz.hex com1 230400 12000"), 0u);
  std::vector<std::uint8_t> expected = Programmed(image, 7);
  EXPECT_EQ(FlashPrefix(expected.size()), expected);
  EXPECT_EQ(sim.GoCommand(), "G 256 T");
  EXPECT_EQ(Lines(kDravikQ57), "select=0 boot=0 reset=0");
}

TEST_F(FlasherProgram, CeddkVariacBuildProgramsItsOwnImageWithSelectHigh) {
  const std::string program = Install(kDravikVariacCeddk, "\\Mounted_Volume\\");
  std::vector<std::uint8_t> image = Pattern(3000, 3);
  WriteImage(kDravikVariacCeddk, HexImage(image));
  // Another build's image in its place must not be the one programmed.
  WriteImage(kDravikCeddk, HexImage(Pattern(3000, 4)));
  StartSim("LPC2148", {}, &kDravikVariacCeddk);
  EXPECT_EQ(Start(program, "c:\\duzevaz.hex com1 230400 12000"), 0u);
  std::vector<std::uint8_t> expected = Programmed(image, 5);
  EXPECT_EQ(FlashPrefix(expected.size()), expected);
  std::vector<std::string> writes = GpioWrites();
  ASSERT_GE(writes.size(), 5u);
  EXPECT_EQ(writes[4], "127=1") << "target-select high while the variac board is programmed";
  EXPECT_EQ(Lines(kDravikVariacCeddk), "select=0 boot=0 reset=0");
}

TEST_F(FlasherProgram, ExitCodes) {
  const std::string program = Install(kDravikQ57);
  WriteImage(kDravikQ57, HexImage(Pattern(100)));

  EXPECT_EQ(Start(program, "com1 230400 12000"), 1u);
  EXPECT_EQ(Start(program, "c:\\duzevaz.hex com1 230400 12000"), 2u) << "nothing at COM1";

  sim::IspFaults noSync;
  noSync.ignoreSyncs = 1000;
  StartSim("LPC1768", noSync);
  EXPECT_EQ(Start(program, "-try1 c:\\duzevaz.hex com1 230400 12000"), 4097u);
  {
    // The main program still holds COM1.
    platform::SerialPort holder;
    ASSERT_EQ(holder.Open("COM1:", 0, 0, false), 0u);
    EXPECT_EQ(Start(program, "c:\\duzevaz.hex com1 230400 12000"), 2u);
  }
  sim.Stop();

  std::ofstream(platform::DevPath("COM1")) << "a file, not a line";
  std::string err;
  EXPECT_EQ(Start(program, "-try0 c:\\duzevaz.hex com1 230400 12000", &err), 3u);
  EXPECT_EQ(err, "invalid argument for -try: \"-try0\"\n");
}

// A boot-loader line that holds the flasher's output back (XOFF that never
// lifts, random bytes that end on one, a peer that floods and never reads)
// kept the installed flasher in a write for ever, and the Updater waiting
// for it. Every such line must end the run as a silent one does, with the
// code of the step that got no answer; flow control that lifts again is
// honoured and the board programmed.
struct HostileLine {
  const char* name;
  sim::IspLineFault line;
  bool silent;
  std::uint32_t code;
};

class FlasherOnAHostileLine : public FlasherProgram, public ::testing::WithParamInterface<HostileLine> {};

TEST_P(FlasherOnAHostileLine, EndsWithTheCodeOfALineThatDoesNotAnswer) {
  const HostileLine& c = GetParam();
  const std::string program = Install(kDravikQ57);
  std::vector<std::uint8_t> image = Pattern(3000, 5);
  WriteImage(kDravikQ57, HexImage(image, 0, 0x101));
  sim::IspSimOptions options;
  options.chip = *sim::FindIspChipModel("LPC1768");
  options.faults.silent = c.silent;
  options.watchGpio = sim::IspControlPins{kDravikQ57.resetPin, kDravikQ57.bootPin};
  options.line = c.line;
  // Random replies whose first one ends its flow-control bytes on an XOFF.
  options.seed = 18;
  std::string error;
  ASSERT_TRUE(sim.Start(options, &error)) << error;

  // Three tries instead of ten keep a silent line's run short; the
  // Updater's words follow.
  const std::string exe = *platform::MapPath(std::string_view(program));
  testing_support::SpawnOptions spawn;
  spawn.output = root.path() + "/flasher.out";
  const pid_t child =
      testing_support::Spawn(exe, {exe, "-try3", "c:\\duzevaz.hex", "com1", "230400", "12000"}, spawn);
  ASSERT_GE(child, 0);
  int status = 0;
  // Far beyond the flasher's own bounds: a run still going then never ends.
  const bool ended = testing_support::WaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 60000);
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended) << "the flasher never ended on the line";
  EXPECT_EQ(platform::CollectExitCode(child, status), c.code);
  if (c.code == 0) {
    std::vector<std::uint8_t> expected = Programmed(image, 7);
    EXPECT_EQ(FlashPrefix(expected.size()), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flasher, FlasherOnAHostileLine,
    ::testing::Values(HostileLine{"Silent", sim::IspLineFault::None, true, kIspNoSync},
                      HostileLine{"OneXoff", sim::IspLineFault::XoffOnce, false, kIspNoSync},
                      HostileLine{"XoffThenXonASecondLater", sim::IspLineFault::XoffThenXon, false, kExitOk},
                      HostileLine{"RandomReplies", sim::IspLineFault::RandomReplies, false, kIspNoSync},
                      HostileLine{"Flood", sim::IspLineFault::Flood, false, kIspNoSync}),
    [](const ::testing::TestParamInfo<HostileLine>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace flasher

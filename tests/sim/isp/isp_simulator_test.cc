#include "sim/isp/isp_simulator.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/root.h"
#include "platform/gpio/gpio.h"
#include "tests/support/temp_root.h"

namespace sim {
namespace {

constexpr std::uint32_t kReset = 47;
constexpr std::uint32_t kBoot = 43;

// The host's end of the simulated line, as a raw terminal.
class Host {
 public:
  Host() {
    fd_ = ::open(platform::DevPath("COM1").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(fd_, 0) << "the simulator's line dev/COM1 did not open";
    termios t{};
    if (fd_ >= 0 && ::tcgetattr(fd_, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(fd_, TCSANOW, &t);
    }
  }
  ~Host() {
    if (fd_ >= 0) ::close(fd_);
  }
  void Send(const std::string& bytes) {
    EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void Discard() { ::tcflush(fd_, TCIFLUSH); }
  // The boot loader's opening dialogue: autobaud, its echo and the crystal
  // frequency, each answered as the chip answers it.
  bool Synchronise() {
    Send("?");
    if (ReadUntil("\r\n") != "Synchronized\r\n") return false;
    Send("Synchronized\r\n");
    if (ReadUntil("OK\r\n") != "Synchronized\r\nOK\r\n") return false;
    Send("12000\r\n");
    return ReadUntil("OK\r\n") == "12000\r\nOK\r\n";
  }
  // Reads until the text ends with `tail` or 2 s have passed.
  std::string ReadUntil(const std::string& tail) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < tail.size() || got.compare(got.size() - tail.size(), tail.size(), tail) != 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[256];
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int fd_ = -1;
};

// A command sent right before the reset line goes high was lost: the
// simulator saw the line change before the terminal had handed over the
// bytes, and the chip, already held, ignored them. A real chip has heard them
// by then. Many rounds, since each gives the race only a short window.
TEST(IspSimulator, BytesSentBeforeAResetReachTheChip) {
  testing_support::TempRoot root;
  platform::SetPinLevel(kReset, 1);
  IspSimulator sim;
  IspSimOptions options;
  options.chip = *FindIspChipModel("LPC1768");
  options.watchGpio = IspControlPins{kReset, kBoot};
  std::string error;
  ASSERT_TRUE(sim.Start(options, &error)) << error;
  Host host;

  for (int round = 0; round < 40; ++round) {
    platform::SetPinLevel(kBoot, 1);
    platform::SetPinLevel(kReset, 0);
    ASSERT_TRUE(testing_support::WaitFor([&] { return sim.BootLoaderEntries() == round + 1; }))
        << "the chip never entered its boot loader in round " << round;
    ASSERT_TRUE(host.Synchronise()) << "the boot loader did not synchronise in round " << round;

    host.Send("K\r\n");
    platform::SetPinLevel(kReset, 1);
    ASSERT_TRUE(testing_support::WaitFor([&] { return !sim.InBootLoader(); }))
        << "the chip never saw the reset line go high in round " << round;
    ASSERT_EQ(sim.Commands().size(), static_cast<std::size_t>(round + 1))
        << "the command sent right before the reset in round " << round << " never reached the chip";
    host.Discard();  // the answer, as far as it got out
  }
}

// A replay of a recorded run must send the same batches and wait for exactly
// the bytes the chip sent back to each, across several exchanges and with
// the synchronisation request, which is not echoed.
TEST(IspSimulator, RecordsEachBatchWithTheBytesSentBack) {
  testing_support::TempRoot root;
  IspSimulator sim;
  IspSimOptions options;
  options.chip = *FindIspChipModel("LPC1768");
  options.record = true;
  std::string error;
  ASSERT_TRUE(sim.Start(options, &error)) << error;
  Host host;

  ASSERT_TRUE(host.Synchronise());
  host.Send("U 23130\r\n");
  ASSERT_EQ(host.ReadUntil("0\r\n"), "U 23130\r\n0\r\n");

  std::vector<std::pair<std::string, std::size_t>> got;
  for (const IspExchange& e : sim.Transcript()) got.emplace_back(e.fromHost, e.toHost);
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"?", 14}, {"Synchronized\r\n", 18}, {"12000\r\n", 11}, {"U 23130\r\n", 12}};
  EXPECT_EQ(got, expected);
}

// With a wire rate every byte has its time on the line in each direction:
// the last byte of an answer cannot reach the host before the request has
// crossed the line, its last byte has been echoed (one byte time after it
// arrived) and the rest of the answer has followed. A simulator that answers
// sooner makes the flasher look faster than the board lets it be.
TEST(IspSimulator, AnswersTakeTheirTimeOnTheWire) {
  testing_support::TempRoot root;
  IspSimulator sim;
  IspSimOptions options;
  options.chip = *FindIspChipModel("LPC1768");
  options.baud = 230400;
  std::string error;
  ASSERT_TRUE(sim.Start(options, &error)) << error;
  Host host;

  const std::string zeros = "M" + std::string(60, '`') + "\r\n";  // a uuencoded line of 45 zero bytes
  struct Exchange {
    std::string request;
    std::string answer;
  };
  std::vector<Exchange> exchanges = {
      {"?", "Synchronized\r\n"},
      {"Synchronized\r\n", "Synchronized\r\nOK\r\n"},
      {"12000\r\n", "12000\r\nOK\r\n"},
  };
  // Each round writes a block of four lines to RAM. Several rounds, since
  // an answer that comes a little too soon can hide behind the host's own
  // delays once.
  for (int round = 0; round < 10; ++round) {
    exchanges.push_back({"U 23130\r\n", "U 23130\r\n0\r\n"});
    exchanges.push_back({"W 268435968 180\r\n", "W 268435968 180\r\n0\r\n"});
    for (int line = 0; line < 4; ++line) exchanges.push_back({zeros, zeros});
    exchanges.push_back({"0\r\n", "0\r\nOK\r\n"});
  }
  for (const Exchange& e : exchanges) {
    SCOPED_TRACE(e.request);
    // Byte times from the request's first byte to the answer's last: an
    // echoed request's last byte comes back one byte time after it arrived,
    // the rest of the answer after it; an answer that is no echo starts
    // once the whole request has arrived.
    const bool echoed = e.answer.compare(0, e.request.size(), e.request) == 0;
    const std::size_t byteTimes = echoed ? e.answer.size() + 1 : e.request.size() + e.answer.size();
    const auto start = std::chrono::steady_clock::now();
    host.Send(e.request);
    ASSERT_EQ(host.ReadUntil(e.answer), e.answer);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    ASSERT_GE(took.count(), static_cast<double>(byteTimes) * 10.0 / options.baud);
  }
}

}  // namespace
}  // namespace sim

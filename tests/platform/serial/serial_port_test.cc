// SerialPort on real pseudo-terminals, with sim::PtyPeer as the far end.
#include "platform/serial/serial_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/result.h"
#include "sim/common/pty_peer.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_root.h"

namespace {

using platform::SerialPort;

using testing_support::WaitFor;

std::string AllByteValues(int rounds) {
  std::string s;
  for (int r = 0; r < rounds; ++r) {
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  }
  return s;
}

// A port whose handler records each event and, when asked, reads what the
// port holds at that moment (as the system's receive dispatch does).
class RecordingPort : public SerialPort {
 public:
  ~RecordingPort() override { Close(); }

  struct Wake {
    std::uint32_t event;
    std::string bytes;
  };

  bool readInHandler = true;
  bool closeInHandler = false;

  std::vector<Wake> Wakes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wakes_;
  }
  std::size_t WakeCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wakes_.size();
  }
  std::string AllRead() {
    std::string all;
    for (const auto& w : Wakes()) all += w.bytes;
    return all;
  }
  std::uint32_t closeResult = 0xFFFF;

 protected:
  void OnEvent(std::uint32_t event, std::uint32_t) override {
    Wake w{event, {}};
    if (readInHandler) {
      char buf[400];
      std::size_t got = 0;
      do {
        Read(buf, sizeof buf, &got);
        w.bytes.append(buf, got);
      } while (got == sizeof buf);
    }
    if (closeInHandler) closeResult = Close();
    std::lock_guard<std::mutex> lock(mutex_);
    wakes_.push_back(std::move(w));
  }

 private:
  std::mutex mutex_;
  std::vector<Wake> wakes_;
};

class SerialPortTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(peer_.Open("COM1", &error)) << error;
  }
  void TearDown() override { peer_.Close(); }

  // Reads from the port until `n` bytes came or the deadline passed.
  std::string ReadPort(SerialPort& port, std::size_t n, int ms = 3000) {
    std::string got;
    WaitFor([&] {
      char buf[512];
      std::size_t count = 0;
      port.Read(buf, sizeof buf, &count);
      got.append(buf, count);
      return got.size() >= n;
    }, ms);
    return got;
  }

  termios LineSettings() {
    termios t{};
    int fd = ::open(peer_.TerminalPath().c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(tcgetattr(fd, &t), 0);
    ::close(fd);
    return t;
  }

  sim::PtyPeer peer_;
};

TEST_F(SerialPortTest, PeerLinksTerminalUnderDevAndReplacesStaleLink) {
  std::string link = root_ + "/dev/COM2";
  ASSERT_EQ(symlink("/dev/pts/does-not-exist", link.c_str()), 0);
  sim::PtyPeer first;
  ASSERT_TRUE(first.Open("COM2"));
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), first.TerminalPath());
  EXPECT_TRUE(isatty(first.MasterFd()));

  // A newer peer under the same name keeps its link when the older closes.
  sim::PtyPeer second;
  ASSERT_TRUE(second.Open("COM2"));
  first.Close();
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), second.TerminalPath());
  second.Close();
  struct stat st;
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link outlived its peer";
}

TEST_F(SerialPortTest, SecondOpenIsRefused) {
  SerialPort port;
  ASSERT_EQ(port.Open("COM1:", 0, 0, false), 0u);

  EXPECT_EQ(port.Open("COM1:"), platform::ERROR_ALREADY_INITIALIZED);
  EXPECT_EQ(port.LastError(), platform::ERROR_ALREADY_INITIALIZED);
  // The first open is still in force.
  ASSERT_EQ(port.Write("ok", 2), 0u);
  EXPECT_EQ(peer_.ReadExactly(2, 3000), "ok");

  SerialPort other;
  EXPECT_EQ(other.Open("COM1:"), platform::ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(other.IsOpen());

  // Another process (the flasher while the program holds the port). No
  // thread runs here, so the child may use the port class freely.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  testing_support::ChildGuard guard(child);
  if (child == 0) {
    SerialPort p;
    _exit(static_cast<int>(p.Open("COM1:", 0, 0, false)));
  }
  int status = 0;
  ASSERT_EQ(guard.Wait(&status), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 32) << "another process opened a port that is held";

  // Once closed, the port is free for the next owner.
  EXPECT_EQ(port.Close(), 0u);
  EXPECT_EQ(other.Open("COM1:"), 0u);
}

TEST_F(SerialPortTest, OpenOfMissingOrUnsafeNameFails) {
  struct Case {
    const char* name;
    std::uint32_t expected;
  } cases[] = {
      {"COM7:", platform::ERROR_FILE_NOT_FOUND},
      {"../COM1", platform::ERROR_FILE_NOT_FOUND},
      {":", platform::ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SerialPort port;
    EXPECT_EQ(port.Open(c.name), c.expected) << c.name;
    EXPECT_FALSE(port.IsOpen()) << c.name;
  }
  // A link whose simulator has gone is a missing device as well.
  std::string stale = root_ + "/dev/COM6";
  ASSERT_EQ(symlink("/dev/pts/does-not-exist", stale.c_str()), 0);
  SerialPort port;
  EXPECT_EQ(port.Open("COM6:"), platform::ERROR_FILE_NOT_FOUND);
}

TEST_F(SerialPortTest, EveryByteValueRoundTripsBothWays) {
  for (bool listener : {true, false}) {
    SCOPED_TRACE(listener ? "with listener" : "without listener");
    SerialPort port;
    ASSERT_EQ(port.Open("COM1:", 0, 0, listener), 0u);
    ASSERT_EQ(port.Setup(115200, 8, 0, 0), 0u);
    ASSERT_EQ(port.SetHandshaking(0), 0u);
    const std::string bytes = AllByteValues(4);

    ASSERT_EQ(port.Write(bytes.data(), bytes.size()), 0u);
    EXPECT_EQ(peer_.ReadExactly(bytes.size(), 3000), bytes) << "port to peer changed bytes";

    ASSERT_TRUE(peer_.Write(bytes));
    EXPECT_EQ(ReadPort(port, bytes.size()), bytes) << "peer to port changed bytes";
    port.Close();
  }
}

TEST_F(SerialPortTest, BytesWrittenCountsWhatReachedTheLineOverEveryOpen) {
  SerialPort port;
  EXPECT_EQ(port.BytesWritten(), 0u);
  ASSERT_EQ(port.Open("COM1:"), 0u);
  const std::string bytes = AllByteValues(4);
  ASSERT_EQ(port.Write(bytes.data(), bytes.size()), 0u);
  EXPECT_EQ(port.BytesWritten(), bytes.size());
  EXPECT_EQ(peer_.ReadExactly(bytes.size(), 3000).size(), bytes.size());
  ASSERT_EQ(port.Close(), 0u);

  EXPECT_EQ(port.Write("xyz", 3), platform::ERROR_INVALID_HANDLE);
  EXPECT_EQ(port.BytesWritten(), bytes.size()) << "a write on a closed port counted";
  ASSERT_EQ(port.Open("COM1:"), 0u);
  ASSERT_EQ(port.Write("xyz", 3), 0u);
  EXPECT_EQ(port.BytesWritten(), bytes.size() + 3) << "the count goes on over a reopen";
  EXPECT_EQ(peer_.ReadExactly(3, 3000), "xyz");
}

TEST_F(SerialPortTest, EventCharacterWakesOncePerCharacterAndLineStaysWhole) {
  RecordingPort port;
  ASSERT_EQ(port.Open("COM1:"), 0u);
  ASSERT_EQ(port.SetMask(SerialPort::EV_RXFLAG), 0u);
  ASSERT_EQ(port.SetEventChar('\r', false), 0u);

  // A partial line does not wake the listener: the wakes come in the order
  // of the bytes, so a wake on the partial line would be the first one, ahead
  // of the CR's.
  ASSERT_TRUE(peer_.Write("TEMP 23"));
  ASSERT_TRUE(peer_.Write(".5\r"));
  ASSERT_TRUE(WaitFor([&] { return port.WakeCount() >= 1; })) << "the CR never woke the listener";
  auto wakes = port.Wakes();
  EXPECT_EQ(wakes[0].event, SerialPort::EV_RXFLAG);
  EXPECT_EQ(wakes[0].bytes, "TEMP 23.5\r") << "the listener woke on a line without CR, or the line was not whole";

  // Two lines in one burst: one wake per CR, nothing lost. A wake too many
  // for the burst would come before the next line's.
  ASSERT_TRUE(peer_.Write("A\rB\r"));
  ASSERT_TRUE(WaitFor([&] { return port.WakeCount() >= 3; })) << "a CR of the burst never woke the listener";
  ASSERT_TRUE(peer_.Write("C\r"));
  ASSERT_TRUE(WaitFor([&] { return port.AllRead().find('C') != std::string::npos; })) << "the next line never woke";
  EXPECT_EQ(port.WakeCount(), 4u) << "more wakes than CRs";
  EXPECT_EQ(port.AllRead(), "TEMP 23.5\rA\rB\rC\r");
}

TEST_F(SerialPortTest, DefaultMaskWakesOnAnyByte) {
  RecordingPort port;
  ASSERT_EQ(port.Open("COM1:"), 0u);
  EXPECT_EQ(port.GetEventMask(), static_cast<long>(SerialPort::kDefaultMask));
  ASSERT_TRUE(peer_.Write("+"));
  ASSERT_TRUE(WaitFor([&] { return port.WakeCount() >= 1; })) << "a received byte never woke the listener";
  EXPECT_EQ(port.Wakes()[0].event & SerialPort::EV_RXCHAR, SerialPort::EV_RXCHAR);
  EXPECT_EQ(port.AllRead(), "+");
}

TEST_F(SerialPortTest, ReadReturnsAtMostWhatIsQueued) {
  RecordingPort port;
  port.readInHandler = false;
  ASSERT_EQ(port.Open("COM1:"), 0u);
  ASSERT_EQ(port.SetEventChar('\n', true), 0u);
  ASSERT_TRUE(peer_.Write("123456789\n"));
  ASSERT_TRUE(WaitFor([&] { return port.WakeCount() >= 1; })) << "the LF never woke the listener";

  char buf[400];
  std::size_t got = 99;
  ASSERT_EQ(port.Read(buf, 4, &got), 0u);
  EXPECT_EQ(std::string(buf, got), "1234");
  ASSERT_EQ(port.Read(buf, sizeof buf, &got), 0u);
  EXPECT_EQ(std::string(buf, got), "56789\n");
  ASSERT_EQ(port.Read(buf, sizeof buf, &got), 0u);
  EXPECT_EQ(got, 0u) << "a read with nothing queued returned bytes";
}

TEST_F(SerialPortTest, PurgeDropsQueuedInput) {
  RecordingPort port;
  port.readInHandler = false;
  ASSERT_EQ(port.Open("COM1:"), 0u);
  ASSERT_EQ(port.SetEventChar('\r', true), 0u);
  ASSERT_EQ(port.SetMask(SerialPort::EV_RXFLAG), 0u);
  ASSERT_TRUE(peer_.Write("stale answer\r"));
  ASSERT_TRUE(WaitFor([&] { return port.WakeCount() >= 1; })) << "the stale line never arrived";

  ASSERT_EQ(port.Purge(15), 0u);
  ASSERT_TRUE(peer_.Write("fresh\r"));
  ASSERT_TRUE(WaitFor([&] { return port.WakeCount() >= 2; })) << "the fresh line never arrived";
  char buf[64];
  std::size_t got = 0;
  ASSERT_EQ(port.Read(buf, sizeof buf, &got), 0u);
  EXPECT_EQ(std::string(buf, got), "fresh\r");
}

TEST_F(SerialPortTest, ClosedPortOperationsReturnInvalidHandle) {
  for (bool wasOpen : {false, true}) {
    SCOPED_TRACE(wasOpen ? "after close" : "never opened");
    SerialPort port;
    if (wasOpen) {
      ASSERT_EQ(port.Open("COM1:"), 0u);
      ASSERT_EQ(port.Close(), 0u);
    }
    char buf[8];
    std::size_t got = 7;
    SerialPort::State state;
    const std::pair<const char*, std::function<std::uint32_t()>> ops[] = {
        {"Setup", [&] { return port.Setup(115200, 8, 0, 0); }},
        {"SetHandshaking", [&] { return port.SetHandshaking(0); }},
        {"SetMask", [&] { return port.SetMask(2); }},
        {"SetEventChar", [&] { return port.SetEventChar('\r', true); }},
        {"GetState", [&] { return port.GetState(&state); }},
        {"SetState", [&] { return port.SetState(state); }},
        {"SetReadTimeouts", [&] { return port.SetReadTimeouts(1, 1, 1); }},
        {"Read", [&] { return port.Read(buf, sizeof buf, &got); }},
        {"Write", [&] { return port.Write("x", 1); }},
        {"Purge", [&] { return port.Purge(); }},
    };
    for (const auto& [name, op] : ops) {
      EXPECT_EQ(op(), platform::ERROR_INVALID_HANDLE) << name;
      EXPECT_EQ(port.LastError(), platform::ERROR_INVALID_HANDLE) << name;
    }
    EXPECT_EQ(got, 0u);
    const std::pair<const char*, std::function<long()>> getters[] = {
        {"GetBaudRate", [&] { return port.GetBaudRate(); }},
        {"GetDataBits", [&] { return port.GetDataBits(); }},
        {"GetParity", [&] { return port.GetParity(); }},
        {"GetStopBits", [&] { return port.GetStopBits(); }},
        {"GetHandshaking", [&] { return port.GetHandshaking(); }},
        {"GetEventMask", [&] { return port.GetEventMask(); }},
        {"GetEventChar", [&] { return port.GetEventChar(); }},
    };
    for (const auto& [name, get] : getters) EXPECT_EQ(get(), -1) << name;
    EXPECT_EQ(port.Close(), 0u);
  }
  EXPECT_EQ(peer_.Available(), 0u) << "a closed port wrote to the line";
}

TEST_F(SerialPortTest, LineSettingsReachTheTerminalAndReopenTakesAnotherRate) {
  SerialPort port;
  ASSERT_EQ(port.Open("COM1:"), 0u);
  ASSERT_EQ(port.Setup(115200, 8, 0, 0), 0u);
  ASSERT_EQ(port.SetHandshaking(0), 0u);
  ASSERT_EQ(port.SetEventChar('\n', true), 0u);
  EXPECT_EQ(port.GetBaudRate(), 115200);
  EXPECT_EQ(port.GetDataBits(), 8);
  EXPECT_EQ(port.GetParity(), 0);
  EXPECT_EQ(port.GetStopBits(), 0);
  EXPECT_EQ(port.GetHandshaking(), 0);
  EXPECT_EQ(port.GetEventChar(), '\n');
  EXPECT_EQ(port.GetEventMask(), static_cast<long>(SerialPort::kDefaultMask | SerialPort::EV_RXFLAG));
  termios t = LineSettings();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cflag & (CSIZE | CRTSCTS), static_cast<tcflag_t>(CS8));
  EXPECT_EQ(port.Close(), 0u);

  // The loop adapter's connect sequence reopens at 9600 with fresh settings.
  ASSERT_EQ(port.Open("COM6:"), platform::ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(port.Open("COM1:"), 0u);
  EXPECT_EQ(port.GetEventMask(), static_cast<long>(SerialPort::kDefaultMask));
  ASSERT_EQ(port.Setup(9600, 8, 0, 0), 0u);
  EXPECT_EQ(port.GetBaudRate(), 9600);
  t = LineSettings();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  ASSERT_EQ(port.Write("AT\r\n", 4), 0u);
  EXPECT_EQ(peer_.ReadExactly(4, 3000), "AT\r\n");
}

TEST_F(SerialPortTest, FlasherStateSwitchesXonXoffAndAcceptsItsSettings) {
  SerialPort port;
  ASSERT_EQ(port.Open("COM1:", 32000, 32000, false), 0u);
  SerialPort::State st;
  ASSERT_EQ(port.GetState(&st), 0u);
  st.baud = 115200;
  st.xonOut = st.xonIn = true;
  ASSERT_EQ(port.SetState(st), 0u);
  termios t = LineSettings();
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  SerialPort::State back;
  ASSERT_EQ(port.GetState(&back), 0u);
  EXPECT_TRUE(back.xonOut && back.xonIn);

  back.xonOut = back.xonIn = false;
  ASSERT_EQ(port.SetState(back), 0u);
  t = LineSettings();
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);

  EXPECT_EQ(port.SetMask(SerialPort::EV_RXCHAR | SerialPort::EV_TXEMPTY), 0u);
  EXPECT_EQ(port.GetEventMask(), 5);
  EXPECT_EQ(port.Purge(15), 0u);
}

// A write that XOFF holds back waited for ever: a peer that sends XOFF
// and never XON kept the writer, and the program, in it for good.
TEST_F(SerialPortTest, AWriteHeldByXoffGivesUpAtItsWriteTimeout) {
  SerialPort port;
  ASSERT_EQ(port.Open("COM1:", 0, 0, false), 0u);
  ASSERT_EQ(port.SetHandshaking(SerialPort::kHandshakeSoftware), 0u);
  ASSERT_EQ(port.SetWriteTimeouts(0, 100), 0u);
  ASSERT_TRUE(peer_.Write(std::string_view("\x13", 1)));
  // The terminal takes the XOFF in on its own time: writes before that
  // still pass, and one that is held must then give up.
  std::uint32_t held = 0;
  std::string passed;
  // (Few enough bytes that the terminal's buffer never fills: only the XOFF
  // can hold one back.)
  for (int i = 0; i < 300 && held == 0; ++i) {
    held = port.Write("x", 1);
    if (held == 0) {
      passed += 'x';
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_EQ(held, 1460u) << "no write was held back by the XOFF";
  EXPECT_EQ(peer_.ReadExactly(passed.size(), 3000), passed);
  ASSERT_TRUE(peer_.Write(std::string_view("\x11", 1)));
  // XON lets output flow again: a write without a time-out ends.
  ASSERT_EQ(port.SetWriteTimeouts(0, 0), 0u);
  EXPECT_EQ(port.Write("y", 1), 0u);
  EXPECT_EQ(peer_.ReadExactly(1, 3000), "y");
}

TEST_F(SerialPortTest, ReadTimeoutWaitsForTheFirstByteOnlyWhenAsked) {
  for (bool listener : {false, true}) {
    SCOPED_TRACE(listener ? "with listener" : "without listener");
    SerialPort port;
    ASSERT_EQ(port.Open("COM1:", 0, 0, listener), 0u);
    char buf[16];
    std::size_t got = 9;

    // Default: a read never waits. Nothing is on its way, so a read that
    // waited would hang; the peer's byte that would end such a wait is only
    // written once the read has been given up on, and then fails the check.
    // A read that returns at once passes however slow the machine is.
    std::mutex m;
    std::condition_variable returned;
    bool done = false;
    std::thread giveUp([&] {
      std::unique_lock<std::mutex> lock(m);
      if (!returned.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) peer_.Write("!");
    });
    EXPECT_EQ(port.Read(buf, sizeof buf, &got), 0u);
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    returned.notify_one();
    giveUp.join();
    EXPECT_EQ(got, 0u) << "the read waited for a byte";
    peer_.Write("?");
    EXPECT_EQ(ReadPort(port, 1), "?");

    // (max, max, c): waits up to c ms for the first byte, then returns it
    // without waiting for the rest of the buffer.
    ASSERT_EQ(port.SetReadTimeouts(SerialPort::kMaxTimeout, SerialPort::kMaxTimeout, 5000), 0u);
    std::thread later([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      peer_.Write("S");
    });
    ASSERT_EQ(port.Read(buf, sizeof buf, &got), 0u);
    later.join();
    EXPECT_EQ(std::string(buf, got), "S") << "the read did not wait for the first byte";

    // With bytes already there it returns at once, and with none it gives up.
    ASSERT_EQ(port.SetReadTimeouts(SerialPort::kMaxTimeout, SerialPort::kMaxTimeout, 1), 0u);
    ASSERT_EQ(port.Read(buf, sizeof buf, &got), 0u);
    EXPECT_EQ(got, 0u);
    port.Close();
  }
}

TEST_F(SerialPortTest, SettingsOnSomethingNotATerminalFail) {
  std::ofstream(root_ + "/dev/COM3") << "not a terminal";
  SerialPort port;
  ASSERT_EQ(port.Open("COM3:", 0, 0, false), 0u);
  SerialPort::State st;
  EXPECT_NE(port.GetState(&st), 0u);
  EXPECT_NE(port.SetState(st), 0u);
  EXPECT_NE(port.Setup(115200, 8, 0, 0), 0u);
}

TEST_F(SerialPortTest, UnsupportedLineSettingsAreRefused) {
  SerialPort port;
  ASSERT_EQ(port.Open("COM1:"), 0u);
  ASSERT_EQ(port.Setup(9600, 8, 0, 0), 0u);
  struct Case {
    std::uint32_t baud;
    int dataBits, parity, stopBits;
  } cases[] = {{12345, 8, 0, 0}, {9600, 9, 0, 0}, {9600, 8, 7, 0}, {9600, 8, 0, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(port.Setup(c.baud, c.dataBits, c.parity, c.stopBits), platform::ERROR_INVALID_PARAMETER)
        << c.baud << " " << c.dataBits << " " << c.parity << " " << c.stopBits;
  }
  EXPECT_EQ(port.SetHandshaking(7), platform::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(port.GetBaudRate(), 9600) << "a refused setting changed the line";
  ASSERT_EQ(port.Setup(230400, 7, 2, 2), 0u);
  EXPECT_EQ(port.GetBaudRate(), 230400);
  EXPECT_EQ(port.GetDataBits(), 7);
  EXPECT_EQ(port.GetParity(), 2);
  EXPECT_EQ(port.GetStopBits(), 2);
}

TEST_F(SerialPortTest, WritesFromSeveralThreadsDoNotInterleave) {
  SerialPort port;
  ASSERT_EQ(port.Open("COM1:"), 0u);
  // Blocks larger than the terminal's buffer force partial writes inside
  // each Write.
  constexpr std::size_t kBlock = 8192;
  constexpr int kBlocks = 12;
  std::string received;
  std::thread reader([&] {
    received = peer_.ReadExactly(2 * kBlock * kBlocks, 10000);
  });
  std::vector<std::thread> writers;
  for (char letter : {'a', 'b'}) {
    writers.emplace_back([&port, letter] {
      std::string block(kBlock, letter);
      for (int i = 0; i < kBlocks; ++i) port.Write(block.data(), block.size());
    });
  }
  for (auto& w : writers) w.join();
  reader.join();
  ASSERT_EQ(received.size(), 2 * kBlock * kBlocks) << "not every written byte arrived";
  for (std::size_t at = 0; at < received.size(); at += kBlock) {
    bool uniform = std::all_of(received.begin() + at, received.begin() + at + kBlock,
                               [&](char c) { return c == received[at]; });
    ASSERT_TRUE(uniform) << "block at " << at << " mixes two writes";
  }
}

// True when no thread of this process but the caller is running or ready
// to run: each is asleep in a wait (state S, or D in the kernel).
bool OnlyThisThreadRuns() {
  const std::string self = std::to_string(static_cast<long>(::gettid()));
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream in(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) continue;  // the thread just ended
    const char state = stat[close + 2];
    if (state == 'R') return false;
  }
  return true;
}

TEST_F(SerialPortTest, PeerGoneFailsReadsAndWritesWithoutSpinning) {
  RecordingPort port;
  ASSERT_EQ(port.Open("COM1:"), 0u);
  ASSERT_TRUE(peer_.Write("last words"));
  ASSERT_TRUE(WaitFor([&] { return port.WakeCount() >= 1; })) << "the bytes before the hang-up never arrived";
  peer_.Close();

  std::uint32_t writeResult = 0;
  ASSERT_TRUE(WaitFor([&] { return (writeResult = port.Write("x", 1)) != 0; }))
      << "writes kept succeeding after the peer closed";
  char buf[16];
  std::size_t got = 0;
  EXPECT_NE(port.Read(buf, sizeof buf, &got), 0u);
  EXPECT_EQ(got, 0u);

  // A listener that spun on the hung-up line would never be seen asleep.
  // (The CPU it uses there is a figure of bench/platform.)
  EXPECT_TRUE(WaitFor(OnlyThisThreadRuns)) << "the listener spins on a hung-up line";
  EXPECT_EQ(port.Close(), 0u);
}

TEST_F(SerialPortTest, CloseFromInsideOnEventDoesNotDeadlock) {
  auto port = std::make_unique<RecordingPort>();
  port->closeInHandler = true;
  ASSERT_EQ(port->Open("COM1:"), 0u);
  ASSERT_TRUE(peer_.Write("bye"));
  ASSERT_TRUE(WaitFor([&] { return port->WakeCount() >= 1; })) << "the handler never ran to its end";
  EXPECT_EQ(port->closeResult, 0u);
  EXPECT_FALSE(port->IsOpen());

  // The port is free again and the new listener is the only one that wakes.
  port->closeInHandler = false;
  ASSERT_EQ(port->Open("COM1:"), 0u);
  ASSERT_TRUE(peer_.Write("again"));
  ASSERT_TRUE(WaitFor([&] { return port->WakeCount() >= 2; })) << "the reopened port never woke";
  // A second listener would have woken for "again" too by the time the next
  // bytes wake the new one.
  ASSERT_TRUE(peer_.Write("more"));
  ASSERT_TRUE(WaitFor([&] { return port->AllRead().find("more") != std::string::npos; })) << "the port never woke again";
  EXPECT_EQ(port->WakeCount(), 3u);
  EXPECT_EQ(port->AllRead(), "byeagainmore");
  port.reset();
}

}  // namespace

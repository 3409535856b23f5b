// The Bluetooth module link: the module dialogue and the PC requests on a
// real pseudo-terminal, and the bring-up against the module simulator on the
// virtual clock.
#include "instrument/bluetooth_link.h"
#include "shell/instrument_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "link_fixture.h"
#include "platform/core/clock.h"
#include "platform/core/hardware.h"
#include "platform/core/thread.h"
#include "sim/bluetooth/bluetooth_sim.h"
#include "sim/pc/pc_peer.h"
#include "store/database.h"
#include "tests/support/store_support.h"

namespace instrument {
namespace {

using testing::WaitFor;
using Bytes = std::vector<std::uint8_t>;

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

class BluetoothTest : public testing::DeviceRootTest {
 protected:
  void SetUp() override {
    temp_.MakeDir("dev");
    temp_.MakeDir("FlashDisk/Melkaris");
    ModuleReady = 0;
    ModuleSetupStep = 0;
    InstallInstrumentStoreReads();
  }
  void TearDown() override {
    link_.Close();
    if (sim_) sim_->Stop();
    peer_.Close();
    platform::SetCeddkHardware(false);
    SetBluetoothResetDriver(platform::kInvalidGpio);
  }

  std::size_t Reads() { return testing_support::Count(ReadFile(root_ + "/dev/debug.log"), "PREJETO:"); }

  // The module side on a bare terminal and the link with the Bluetooth
  // receiver, opened as the bring-up opens it.
  void OpenBare() {
    std::string error;
    ASSERT_TRUE(peer_.Open("COM2", &error)) << error;
    link_.SetReceiver(std::make_shared<BluetoothReceiver>());
    ASSERT_EQ(link_.Open("COM2:"), 0u);
    ASSERT_EQ(link_.SetLine(115200, 8, 0, 0), 0u);
  }

  // Writes bytes as one read of the link and waits until it has been read.
  void Feed(const std::string& bytes) {
    const std::size_t before = Reads();
    ASSERT_TRUE(peer_.Write(bytes));
    ASSERT_TRUE(WaitFor([&] { return Reads() > before; })) << "the link never read the bytes written";
  }

  // '$' probes the link has sent (each is echoed to the debug output when
  // sent; nothing the module sends here carries a '$').
  std::size_t Probes() {
    const std::string log = ReadFile(root_ + "/dev/debug.log");
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), '$'));
  }

  // Levels written to a pin, in order, from dev/gpio.log.
  std::string PinLevels(std::uint32_t pin) {
    std::istringstream in(ReadFile(root_ + "/dev/gpio.log"));
    std::string line, levels;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string s; words >> s;) w.push_back(s);
      if (w.size() >= 3 && w[1] == std::to_string(pin) && w[w.size() - 2] != "dir") levels += w.back();
    }
    return levels;
  }

  sim::PtyPeer peer_;
  SerialLink link_;
  std::unique_ptr<sim::bluetooth::ModuleSim> sim_;
};

TEST_F(BluetoothTest, ModuleDialogueStepByStep) {
  ASSERT_NO_FATAL_FAILURE(OpenBare());
  struct Step {
    const char* module;  // what the module sends
    const char* answer;  // what the program sends back ("" nothing)
    int ready, step;     // ModuleReady, ModuleSetupStep afterwards
  };
  const Step steps[] = {
      {"Z", "ECHO\r\n", 0, 0},       {"CMD", "SA,1\n", 1, 0},
      {"CMD", "SA,1\n", 1, 0},        // repeated before the first "AOK": asked again
      {"AOK", "SF,1\n", 1, 1},
      {"CMD", "", 1, 1},             {"AOK", "SA,0\n", 1, 2},         {"Z", "ECHO\r\n", 1, 2},
      {"AOK", "SN,MELKARIS3\n", 1, 3}, {"AOK", "---\n", 1, 4},        {"AOK", "", 1, 5},
      {"CMD", "", 1, 5},             {"Z", "ECHO\r\n", 1, 5},
  };
  std::string expected;
  for (const Step& s : steps) {
    ASSERT_NO_FATAL_FAILURE(Feed(s.module));
    expected += s.answer;
    // The read is logged before the receiver takes it: the state follows.
    EXPECT_TRUE(WaitFor([&] { return ModuleReady.load() == s.ready && ModuleSetupStep.load() == s.step; }))
        << "after " << s.module << ": ready " << ModuleReady.load() << ", step " << ModuleSetupStep.load();
  }
  // The last "Z" is answered after everything before it: what came is final.
  EXPECT_EQ(peer_.ReadExactly(expected.size(), 5000), expected);
  EXPECT_EQ(peer_.ReadSome(100, 100), "") << "nothing follows the last echo";
}

TEST_F(BluetoothTest, AnswerSplitOverTwoReadsIsNotActedOn) {
  ASSERT_NO_FATAL_FAILURE(OpenBare());
  ASSERT_NO_FATAL_FAILURE(Feed("CM"));
  ASSERT_NO_FATAL_FAILURE(Feed("D"));
  ASSERT_NO_FATAL_FAILURE(Feed("A"));
  ASSERT_NO_FATAL_FAILURE(Feed("OK"));
  ASSERT_NO_FATAL_FAILURE(Feed("Z"));
  EXPECT_EQ(peer_.ReadUntil('\n', 5000), "ECHO\r\n") << "only the echo is sent";
  EXPECT_EQ(ModuleReady.load(), 0);
  EXPECT_EQ(ModuleSetupStep.load(), 0);
}

// --- The bring-up on the virtual clock against the module simulator.

class BringUpTest : public BluetoothTest {
 protected:
  void StartModule(sim::bluetooth::ModuleOptions options) {
    sim_ = std::make_unique<sim::bluetooth::ModuleSim>(options);
    std::string error;
    ASSERT_TRUE(sim_->Start("COM2", &error)) << error;
  }
  void StartBringUp() {
    ASSERT_TRUE(platform::StartThread([this] {
      RunBluetoothBringUp(link_);
      done_ = true;
    }));
  }
  // Runs the clock until the bring-up has ended (at most its whole length).
  void Finish(platform::VirtualClock& clock) {
    for (int i = 0; i < 200 && !done_; ++i) clock.Advance(100);
    ASSERT_TRUE(done_) << "the bring-up never ended";
  }

  std::atomic<bool> done_{false};
};

TEST_F(BringUpTest, WaitsPulseAndProbesUntilCommandMode) {
  sim::bluetooth::ModuleOptions options;
  options.cmdOnProbe = 5;
  ASSERT_NO_FATAL_FAILURE(StartModule(options));
  platform::VirtualClock clock;
  ASSERT_NO_FATAL_FAILURE(StartBringUp());

  clock.Advance(29999);
  EXPECT_EQ(link_.PortName(), "") << "the port opened before 30 s";
  clock.Advance(1);
  EXPECT_EQ(link_.PortName(), "COM2:") << "the port was not opened at 30 s";
  clock.Advance(1999);
  EXPECT_EQ(PinLevels(63), "");
  clock.Advance(1);
  EXPECT_EQ(PinLevels(63), "1");
  clock.Advance(99);
  EXPECT_EQ(PinLevels(63), "1");
  clock.Advance(1);
  EXPECT_EQ(PinLevels(63), "10");
  clock.Advance(99);
  EXPECT_EQ(PinLevels(63), "10");
  clock.Advance(1);
  EXPECT_EQ(PinLevels(63), "101");
  clock.Advance(1999);
  EXPECT_EQ(Probes(), 0u) << "a probe before the 2 s after the pulse";
  for (std::size_t k = 1; k <= 5; ++k) {
    clock.Advance(1);
    EXPECT_EQ(Probes(), k) << "probe " << k << " not sent on time";
    clock.Advance(99);
    EXPECT_EQ(Probes(), k) << "a probe before its 100 ms";
  }
  ASSERT_TRUE(WaitFor([] { return ModuleReady.load() == 1; })) << "the module's CMD never set ModuleReady";
  clock.Advance(1);
  ASSERT_TRUE(done_) << "probing went on after CMD";
  EXPECT_EQ(Probes(), 5u);

  const std::string dialogue = "$$$$$SA,1\nSF,1\nSA,0\nSN,MELKARIS3\n---\n";
  ASSERT_TRUE(sim_->WaitForReceived([&](const std::string& r) { return r.size() >= dialogue.size(); }, 5000))
      << "the dialogue never reached its end: " << sim_->Received();
  ASSERT_TRUE(sim_->SendToProgram("Z"));
  ASSERT_TRUE(sim_->WaitForReceived([&](const std::string& r) { return r.find("ECHO") != std::string::npos; }, 5000))
      << "the module's Z was never echoed";
  EXPECT_EQ(sim_->Received(), dialogue + "ECHO\r\n");
  EXPECT_EQ(sim_->ModuleName(), "MELKARIS3");
  EXPECT_FALSE(sim_->InCommandMode());
  EXPECT_EQ(ModuleSetupStep.load(), 4);
}

// The module simulator stayed in data mode after its first dialogue: the
// next program start's reset pulse was ignored, its probes went to the PC
// side and no dialogue ran.
TEST_F(BringUpTest, ASecondStartUnderTheSameModuleRunsTheDialogueAgain) {
  ASSERT_NO_FATAL_FAILURE(StartModule({}));
  platform::VirtualClock clock;
  const std::string dialogue = "$SA,1\nSF,1\nSA,0\nSN,MELKARIS3\n---\n";
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("program start " + std::to_string(start));
    ModuleReady = 0;
    ModuleSetupStep = 0;
    done_ = false;
    link_.Close();
    ASSERT_NO_FATAL_FAILURE(StartBringUp());
    clock.Advance(34200);  // the waits, the reset pulse and the first probe
    ASSERT_TRUE(WaitFor([] { return ModuleReady.load() == 1; })) << "the module never answered CMD";
    ASSERT_NO_FATAL_FAILURE(Finish(clock));
    std::string want;
    for (int k = 0; k < start; ++k) want += dialogue;
    ASSERT_TRUE(sim_->WaitForReceived([&](const std::string& r) { return r.size() >= want.size(); }, 5000))
        << "the dialogue never reached its end: " << sim_->Received();
    EXPECT_EQ(sim_->Received(), want);
    EXPECT_EQ(sim_->Resets(), start);
    EXPECT_EQ(ModuleSetupStep.load(), 4);
  }
}

TEST_F(BringUpTest, ModuleThatNeverAnswersGetsExactlyOneHundredProbes) {
  sim::bluetooth::ModuleOptions options;
  options.cmdOnProbe = 0;
  ASSERT_NO_FATAL_FAILURE(StartModule(options));
  platform::VirtualClock clock;
  ASSERT_NO_FATAL_FAILURE(StartBringUp());
  clock.Advance(34200);
  EXPECT_EQ(Probes(), 1u);
  ASSERT_NO_FATAL_FAILURE(Finish(clock));
  EXPECT_EQ(Probes(), 100u);
  ASSERT_TRUE(sim_->WaitForReceived([](const std::string& r) { return r.size() >= 100; }, 5000));
  EXPECT_EQ(sim_->Received(), std::string(100, '$'));
  EXPECT_EQ(ModuleReady.load(), 0);
}

TEST_F(BringUpTest, CommandAnswerSplitOverTwoReadsKeepsProbing) {
  sim::bluetooth::ModuleOptions options;
  options.splitCmd = true;
  ASSERT_NO_FATAL_FAILURE(StartModule(options));
  platform::VirtualClock clock;
  ASSERT_NO_FATAL_FAILURE(StartBringUp());
  clock.Advance(34200);
  ASSERT_TRUE(WaitFor([&] { return Reads() >= 2; })) << "the two halves of CMD never arrived";
  ASSERT_NO_FATAL_FAILURE(Finish(clock));
  EXPECT_EQ(ModuleReady.load(), 0);
  EXPECT_EQ(Probes(), 100u);
  EXPECT_EQ(link_.LastSentText(), "$") << "no setting was sent";
}

TEST_F(BluetoothTest, ResetPulseOnTheCeddkDriverPin) {
  platform::SetCeddkHardware(true);
  platform::VirtualClock clock;
  PulseBluetoothReset();
  EXPECT_EQ(PinLevels(65), "") << "without a driver handle the pulse drives nothing";
  EXPECT_EQ(PinLevels(63), "");
  const platform::GpioHandle h = platform::GpioOpen();
  ASSERT_NE(h, platform::kInvalidGpio);
  SetBluetoothResetDriver(h);
  const std::uint64_t start = clock.Now();
  PulseBluetoothReset();
  EXPECT_EQ(clock.Now() - start, 200u);
  EXPECT_EQ(PinLevels(65), "101");
  EXPECT_EQ(PinLevels(63), "") << "the Q57 pin stays untouched on the CEDDK build";
  platform::GpioClose(h);
}


// --- PC requests through the link, answered from a real database.

class PcRequestTest : public BluetoothTest {
 protected:
  void SetUp() override {
    BluetoothTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
    ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (70, ?)", {"SN0042"});
    ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (71, ?)", {"B1.M02.V03NS"});
    ExecNarrowSql("INSERT INTO Customer (Customer_ID, Customer_name) VALUES (5, 'Ana')");
    const std::string header(300, '\x05');
    ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Customer_ID, SAFETY_HEADER) VALUES (5, 5, ?)",
                  {SqlArg::Blob(header.data(), header.size())});
    ASSERT_NO_FATAL_FAILURE(OpenBare());
  }
  void TearDown() override {
    BluetoothTest::TearDown();
    CloseResultsDatabase();
  }

  static std::string Raw(const Bytes& b) { return Str(b); }
  static std::string Request(const Bytes& payload) {
    Bytes frame = {0x01, static_cast<std::uint8_t>(payload.size() + 4)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    unsigned sum = 0x0A;
    for (std::uint8_t b : frame) sum += b;
    frame.push_back(static_cast<std::uint8_t>((256 - sum % 256) % 256));
    frame.push_back(0x0A);
    return Str(frame);
  }
  static std::string Expected(const Bytes& payload, bool longFrame) {
    std::array<std::uint8_t, kPcBufferSize> f{};
    const std::size_t n = longFrame ? PcLinkCommand::BuildLongFrame(payload.data(), payload.size(), f.data())
                                    : PcLinkCommand::BuildShortFrame(payload.data(), payload.size(), f.data());
    return "\x06" + std::string(f.begin(), f.begin() + static_cast<long>(n));
  }
  std::string IdentityAnswer() {
    const auto r = IdentityRecord::Make("SN0042", "B1.M02.V03NS").bytes;
    return Expected(Bytes(r.begin(), r.end()), false);
  }
  // A good request answered exactly, and nothing before or after it.
  void ExpectIdentityAnswered(const char* after) {
    ASSERT_TRUE(peer_.Write(Request({0x49})));
    const std::string want = IdentityAnswer();
    EXPECT_EQ(peer_.ReadExactly(want.size(), 5000), want) << "after " << after;
    EXPECT_EQ(peer_.ReadSome(16, 100), "") << "after " << after;
  }
};

TEST_F(PcRequestTest, RequestIsAcknowledgedThenAnswered) {
  ASSERT_NO_FATAL_FAILURE(ExpectIdentityAnswered("the start"));
  EXPECT_EQ(IdentityAnswer().size(), 41u) << "0x06 and a frame of L = 40";
  ASSERT_TRUE(peer_.Write(Request({0xC6, 0x05, 0x00})));
  const std::string header = Expected(Bytes(300, 5), true);
  EXPECT_EQ(peer_.ReadExactly(header.size(), 5000), header);
}

// The PC application waits for the 0x06 before it reads the reply frame: the
// frame follows the acknowledgement only after 50 ms on the program's clock.
TEST_F(PcRequestTest, TheReplyFrameFollowsTheAcknowledgementAfterFiftyMilliseconds) {
  platform::VirtualClock clock;
  ASSERT_TRUE(peer_.Write(Request({0x49})));
  // The program's clock stands still until this thread advances it, so the
  // acknowledgement is read before any of the wait has passed.
  ASSERT_EQ(peer_.ReadExactly(1, 5000), "\x06") << "the request was never acknowledged";
  const std::uint64_t ackAt = clock.Now();
  const std::string frame = IdentityAnswer().substr(1);
  std::string got;
  while (got.size() < frame.size() && clock.Now() - ackAt <= 1000) {
    got += peer_.ReadSome(frame.size() - got.size(), 1);
    if (got.size() < frame.size()) clock.Advance(1);
  }
  EXPECT_EQ(got, frame);
  EXPECT_GE(clock.Now() - ackAt, 50u) << "the reply frame came too soon after the acknowledgement";
}

TEST_F(PcRequestTest, MalformedTrafficNeverLeaksEarlierBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    bool acknowledged;
  };
  std::string noise(400, '\0');
  for (std::size_t i = 1; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 37) & 0xFF);
  std::string noiseRequest = noise;
  noiseRequest[0] = 0x01;
  noiseRequest[1] = static_cast<char>(0xFF);
  noiseRequest[2] = 0x77;
  const std::string whole = Request({0x49});
  std::string badEnd = Request({0xC6, 0x05, 0x00});
  badEnd[badEnd.size() - 1] ^= 1;
  const Case cases[] = {
      {"L of 0", Raw({0x01, 0x00, 0x49, 0xB1, 0x0A}), false},
      {"L of 1", Raw({0x01, 0x01, 0x49, 0xB1, 0x0A}), false},
      {"L of 2", Raw({0x01, 0x02, 0x49, 0xB1, 0x0A}), false},
      {"L of 3", Raw({0x01, 0x03, 0x49, 0xB1, 0x0A}), false},
      {"L of 4 with its payload's bytes", Raw({0x01, 0x04, 0x49, 0xB1, 0x0A}), false},
      {"a whole frame without a command byte", Request({}), true},
      {"400 bytes of noise", noise, false},
      {"400 bytes of a request with an unknown command", noiseRequest, false},
      {"an unknown command", Request({0x4A}), true},
      {"a type 2 frame", Raw({0x02, 0x05, 0x49, 0xB0, 0x0A}), false},
      // Noise leaves bytes behind in the request buffer; a request shorter
      // than its L must not take them as arguments.
      {"a request shorter than its L", Raw({0x01, 0x0A, 0xC6, 0x05}), false},
      {"a request with a wrong closing byte", badEnd, false},
      {"the first half of a request", whole.substr(0, 2), false},
      {"the second half of a request", whole.substr(2), false},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Feed(c.bytes));
    if (c.acknowledged) {
      EXPECT_EQ(peer_.ReadSome(1, 5000), "\x06") << c.what;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectIdentityAnswered(c.what));
  }
  // Two requests in one read, behind noise, are answered in turn.
  ASSERT_NO_FATAL_FAILURE(Feed(noise.substr(3, 20) + Request({0xC6, 0x05, 0x00}) + whole));
  const std::string both = Expected(Bytes(300, 5), true) + IdentityAnswer();
  EXPECT_EQ(peer_.ReadExactly(both.size(), 5000), both);
  ASSERT_NO_FATAL_FAILURE(ExpectIdentityAnswered("two requests in one read"));
}

// A PC application that sent another checksum than the link computed was
// never answered, though the request's two trailing bytes are not examined.
TEST_F(PcRequestTest, RequestsWithAChecksumOfZeroAreAnswered) {
  Bytes ids;
  for (const std::string& row : testing_support::Rows("SELECT Customer_ID FROM Customer;")) {
    ids.push_back(static_cast<std::uint8_t>(std::stoi(row) & 0xFF));
  }
  if (ids.size() == 1) ids.push_back(0);
  struct Case {
    const char* what;
    Bytes request;
    std::string answer;
  };
  const Case cases[] = {
      {"identity", {0x01, 0x05, 0x49, 0x00, 0x0A}, IdentityAnswer()},
      {"customer list", {0x01, 0x05, 0xB3, 0x00, 0x0A}, Expected(ids, false)},
      {"customer count", {0x01, 0x06, 0xC8, 0x05, 0x00, 0x0A}, Expected({1, 0}, false)},
      {"an unknown command", {0x01, 0x05, 0x4A, 0x00, 0x0A}, "\x06"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(peer_.Write(Raw(c.request))) << c.what;
    EXPECT_EQ(peer_.ReadExactly(c.answer.size(), 5000), c.answer) << c.what;
  }
  // Nothing else was sent: the next request's answer comes next.
  ASSERT_NO_FATAL_FAILURE(ExpectIdentityAnswered("the requests with checksum 0"));
}

// A request that reached the link in two reads was never answered: each read
// was taken on its own and a frame cut short dropped.
TEST_F(PcRequestTest, ARequestInTwoReadsIsJoinedWithinItsShortKeep) {
  platform::VirtualClock clock;
  // Reads on while the program's clock runs, so that the 50 ms before a
  // reply frame pass.
  const auto readOnClock = [&](std::size_t n) {
    std::string got;
    for (int i = 0; i < 5000 && got.size() < n; ++i) {
      got += peer_.ReadSome(n - got.size(), 1);
      if (got.size() < n) clock.Advance(1);
    }
    return got;
  };
  // The echo of a "Z" read after the piece shows the piece has been taken
  // (reads are handled in turn), so the clock runs only afterwards.
  const auto feedPiece = [&](const std::string& piece) {
    ASSERT_NO_FATAL_FAILURE(Feed(piece));
    ASSERT_NO_FATAL_FAILURE(Feed("Z"));
    ASSERT_EQ(peer_.ReadExactly(6, 5000), "ECHO\r\n");
  };
  const std::string identity = Request({0x49});
  const std::string count = Request({0xC8, 0x05});
  struct Case {
    const char* what;
    std::string first, second;
    std::uint64_t apartMs;
    std::string answer;  // "" none
  };
  const Case cases[] = {
      {"the type byte, then the rest, 5 ms apart", identity.substr(0, 1), identity.substr(1), 5, IdentityAnswer()},
      {"two bytes, then three, 90 ms apart", identity.substr(0, 2), identity.substr(2), 90, IdentityAnswer()},
      {"a count request in two, 60 ms apart", count.substr(0, 4), count.substr(4), 60, Expected({1, 0}, false)},
      {"two bytes, then three, 150 ms apart", identity.substr(0, 2), identity.substr(2), 150, ""},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(feedPiece(c.first)) << c.what;
    clock.Advance(c.apartMs);
    ASSERT_NO_FATAL_FAILURE(Feed(c.second)) << c.what;
    // The answer, if any, comes before that of the next whole request.
    ASSERT_TRUE(peer_.Write(count)) << c.what;
    const std::string want = c.answer + Expected({1, 0}, false);
    EXPECT_EQ(readOnClock(want.size()), want) << c.what;
  }
}

// A kept piece joined to a read that began a whole request of its own made
// the two a request of the piece's (its closing byte taken from the new
// request), which was answered in place of the new one; and a piece kept
// from in front of an answered request answered that request again.
TEST_F(PcRequestTest, AKeptPieceNeverTakesAWholeRequestOrAnswersOneAgain) {
  platform::VirtualClock clock;
  const auto readOnClock = [&](std::size_t n) {
    std::string got;
    for (int i = 0; i < 5000 && got.size() < n; ++i) {
      got += peer_.ReadSome(n - got.size(), 1);
      if (got.size() < n) clock.Advance(1);
    }
    return got;
  };
  const std::string identity = Request({0x49});
  const std::string count = Request({0xC8, 0x05});
  // An unknown command of L = 10: its second byte is the closing byte a
  // piece of three bytes lacks. It is acknowledged and not answered.
  const std::string unknown = Request({0x4A, 0x00, 0x00, 0x00, 0x00, 0x00});
  ASSERT_EQ(unknown[1], '\x0A');
  struct Case {
    const char* what;
    std::string first;
    std::string firstAnswer;  // the answer to the first read, read before the second
    std::string second;
    std::string answer;  // to the second read, "" none
  };
  const Case cases[] = {
      {"a piece, then a whole request", identity.substr(0, 3), "", unknown, "\x06"},
      {"a piece in front of a whole request, then a piece", "\x01\xFF" + identity, IdentityAnswer(),
       count.substr(0, 3), ""},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Feed(c.first)) << c.what;
    if (c.firstAnswer.empty()) {
      // The echo of a "Z" read after the first shows it has been taken.
      ASSERT_NO_FATAL_FAILURE(Feed("Z"));
      ASSERT_EQ(peer_.ReadExactly(6, 5000), "ECHO\r\n") << c.what;
    } else {
      EXPECT_EQ(readOnClock(c.firstAnswer.size()), c.firstAnswer) << c.what;
    }
    clock.Advance(5);
    ASSERT_NO_FATAL_FAILURE(Feed(c.second)) << c.what;
    // The answer, if any, comes before that of the next whole request, and
    // nothing else does.
    ASSERT_TRUE(peer_.Write(count)) << c.what;
    const std::string want = c.answer + Expected({1, 0}, false);
    EXPECT_EQ(readOnClock(want.size()), want) << c.what;
    clock.Advance(200);  // no piece is left for the next case
  }
}

// A peer that left while one read of its requests was being answered still
// had the rest of that read answered after it had gone, and what it had
// queued behind the read went to the next peer.
TEST_F(PcRequestTest, NoAnswerGoesOutAfterThePeerHasLeft) {
  platform::VirtualClock clock;
  // Reads at most `max` bytes the link sends while the program's clock runs,
  // until `done` holds or 5 s of the program's time have passed. Never more
  // than asked for: the next answer may already be on its way.
  const auto readOnClock = [&](std::size_t max, const std::function<bool(const std::string&)>& done) {
    std::string got;
    for (int i = 0; i < 5000 && !done(got) && got.size() < max; ++i) {
      got += peer_.ReadSome(max - got.size(), 1);
      if (!done(got)) clock.Advance(1);
    }
    return got;
  };
  const auto readBytes = [&](std::size_t n) {
    return readOnClock(n, [n](const std::string& got) { return got.size() >= n; });
  };
  const auto drops = [&] { return testing_support::Count(DebugLog(), "queued requests dropped"); };

  const std::string identity = Request({0x49});
  const std::string header = Request({0xC6, 0x05, 0x00});
  // One read of three requests, each answered differently from the next
  // peer's count request, so a stale answer cannot pass for that one.
  const std::string read = identity + header + identity;
  const std::string answers[] = {IdentityAnswer(), Expected(Bytes(300, 5), true), IdentityAnswer()};
  struct Case {
    const char* what;
    std::size_t leavesDuring;  // the answer under way when the peer leaves; 0 it stays
    bool ceddk;                // the connection state on the CEDDK driver's pin
  };
  const Case cases[] = {
      {"the peer stays", 0, false},
      {"the peer leaves during the first answer", 1, false},
      {"the peer leaves during the second answer", 2, false},
      {"the peer leaves during the last answer", 3, false},
      {"the peer leaves during the first answer, on the CEDDK hardware", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::SetCeddkHardware(c.ceddk);
    const platform::GpioHandle driver = c.ceddk ? platform::GpioOpen() : platform::kInvalidGpio;
    SetBluetoothResetDriver(driver);
    const std::uint32_t pin = c.ceddk ? kCeddkBluetoothLinkPin : kBluetoothLinkPin;
    ASSERT_TRUE(platform::SetPinLevel(pin, 1));  // a peer is connected
    const std::size_t dropsBefore = drops();

    ASSERT_NO_FATAL_FAILURE(Feed(read));
    const std::size_t last = c.leavesDuring == 0 ? 3 : c.leavesDuring;
    for (std::size_t k = 1; k <= last; ++k) {
      // The reply frame waits on the program's clock, which stands until
      // this thread moves it: whatever happens now happens between the
      // acknowledgement and the frame of answer k.
      ASSERT_EQ(peer_.ReadExactly(1, 5000), "\x06") << "answer " << k << " was never begun";
      if (k == std::max<std::size_t>(c.leavesDuring, 1)) {
        if (c.leavesDuring != 0) {
          ASSERT_TRUE(platform::SetPinLevel(pin, 0));
        }
        // Sent by the peer before it left; it waits in the port behind the read.
        ASSERT_TRUE(peer_.Write(identity));
      }
      const std::string frame = answers[k - 1].substr(1);
      ASSERT_EQ(readBytes(frame.size()), frame) << "answer " << k << " did not go out whole";
    }
    if (c.leavesDuring == 0) {
      EXPECT_EQ(readBytes(IdentityAnswer().size()), IdentityAnswer()) << "the request queued behind the read";
    } else {
      const std::string late = readOnClock(4096, [&](const std::string&) { return drops() > dropsBefore; });
      ASSERT_GT(drops(), dropsBefore) << "what the peer queued was never dropped when it left";
      EXPECT_EQ(late, "") << "answers went out after the peer had left";
      ASSERT_TRUE(platform::SetPinLevel(pin, 1));  // the next peer comes
    }
    // Anything still owed to the read would come before this answer.
    ASSERT_TRUE(peer_.Write(Request({0xC8, 0x05})));
    const std::string count = Expected({1, 0}, false);
    EXPECT_EQ(readBytes(count.size()), count) << "the next request";
    if (driver != platform::kInvalidGpio) platform::GpioClose(driver);
  }
}

// Ten kilobytes of requests from one peer kept the link answering them, one
// each 50 ms, long after that peer had gone: one read may hold any number of
// requests, and each was answered.
TEST_F(PcRequestTest, OneReadAnswersAtMostFourRequests) {
  std::string many;
  for (int i = 0; i < 10; ++i) many += Request({0x49});
  ASSERT_NO_FATAL_FAILURE(Feed(many));
  ASSERT_TRUE(peer_.Write(Request({0xC8, 0x05})));
  std::string want;
  for (int i = 0; i < 4; ++i) want += IdentityAnswer();
  want += Expected({1, 0}, false);
  EXPECT_EQ(peer_.ReadExactly(want.size(), 5000), want);
  EXPECT_NE(ReadFile(root_ + "/dev/debug.log").find("the rest dropped"), std::string::npos);
}

// --- The PC peer through the module simulator, as the PC reaches the link.

// After junk on the link the next requests went unanswered or got the answer
// of an earlier one: a read that started with noise ended the handling and
// left the rest in the port, and a damaged frame was answered as a request.
TEST_F(BluetoothTest, JunkFromThePcIsDroppedAndTheNextRequestAnswered) {
  ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
  ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (70, ?)", {"SN0042"});
  ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (71, ?)", {"B1.M02.V03NS"});
  ExecNarrowSql("INSERT INTO Customer (Customer_ID, Customer_name) VALUES (5, 'Ana')");
  ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Customer_ID) VALUES (5, 5)");
  sim_ = std::make_unique<sim::bluetooth::ModuleSim>();
  std::string error;
  ASSERT_TRUE(sim_->Start("COM2", &error)) << error;
  link_.SetReceiver(std::make_shared<BluetoothReceiver>());
  ASSERT_EQ(link_.Open("COM2:"), 0u);
  ASSERT_EQ(link_.SetLine(115200, 8, 0, 0), 0u);
  sim::pc::PcPeer pc;
  ASSERT_TRUE(pc.Connect(sim_->SocketPath(), &error)) << error;

  sim::pc::Bytes noise(1000);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>((i * 37 + 11) & 0xFF);
  sim::pc::Bytes damaged = sim::pc::RequestFrame({0xC8, 0x05});
  damaged[damaged.size() - 1] ^= 0x55;
  sim::pc::Bytes cut = sim::pc::RequestFrame({0xC6, 0x05, 0x00});
  cut.resize(4);
  sim::pc::Bytes noiseThenRequest(noise.begin(), noise.begin() + 30);
  const sim::pc::Bytes identity = sim::pc::RequestFrame({0x49});
  noiseThenRequest.insert(noiseThenRequest.end(), identity.begin(), identity.end());
  struct Case {
    const char* what;
    sim::pc::Bytes junk;
  };
  const Case cases[] = {
      {"1000 bytes of noise, more than one read", noise},
      {"a count request with a damaged closing byte", damaged},
      {"a header request cut short", cut},
      {"noise with a request behind it", noiseThenRequest},
  };
  const auto want = IdentityRecord::Make("SN0042", "B1.M02.V03NS").bytes;
  for (const Case& c : cases) {
    ASSERT_TRUE(pc.Send(c.junk)) << c.what;
    if (&c == &cases[3]) {
      // The request behind the noise is answered.
      const sim::pc::Reply r = pc.ReadReply(5000);
      ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
      EXPECT_EQ(r.payload, sim::pc::Bytes(want.begin(), want.end())) << c.what;
    }
    const sim::pc::Reply first = pc.Ask({0x49}, 5000);
    ASSERT_TRUE(first.ok) << "after " << c.what << ": " << first.error;
    EXPECT_EQ(first.payload, sim::pc::Bytes(want.begin(), want.end())) << "after " << c.what;
    // A stale answer would come before this one.
    const sim::pc::Reply second = pc.Ask({0xC8, 0x05}, 5000);
    ASSERT_TRUE(second.ok) << "after " << c.what << ": " << second.error;
    EXPECT_EQ(second.payload, sim::pc::Bytes({1, 0})) << "after " << c.what;
  }
  pc.Close();
  CloseResultsDatabase();
}

// The requests a peer had queued were answered after it had left, to the
// next peer, which got stale frames in front of its own.
TEST_F(BluetoothTest, WhatALeavingPeerQueuedIsNotAnsweredToTheNext) {
  ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
  ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (70, ?)", {"SN0042"});
  ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (71, ?)", {"B1.M02.V03NS"});
  ExecNarrowSql("INSERT INTO Customer (Customer_ID, Customer_name) VALUES (5, 'Ana')");
  ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Customer_ID) VALUES (5, 5)");
  sim_ = std::make_unique<sim::bluetooth::ModuleSim>();
  std::string error;
  ASSERT_TRUE(sim_->Start("COM2", &error)) << error;
  link_.SetReceiver(std::make_shared<BluetoothReceiver>());
  ASSERT_EQ(link_.Open("COM2:"), 0u);
  ASSERT_EQ(link_.SetLine(115200, 8, 0, 0), 0u);

  sim::pc::PcPeer first;
  ASSERT_TRUE(first.Connect(sim_->SocketPath(), &error)) << error;
  const sim::pc::Bytes identity = sim::pc::RequestFrame({0x49});
  sim::pc::Bytes burst;
  while (burst.size() < 10 * 1024) burst.insert(burst.end(), identity.begin(), identity.end());
  ASSERT_TRUE(first.Send(burst));
  ASSERT_TRUE(WaitFor([&] { return DebugLog().find("VistornSerialNumberMessage") != std::string::npos; }))
      << "the burst was never answered";
  first.Close();
  ASSERT_TRUE(WaitFor([&] { return DebugLog().find("queued requests dropped") != std::string::npos; }))
      << "what the first peer queued was never dropped when it left";

  sim::pc::PcPeer second;
  ASSERT_TRUE(second.Connect(sim_->SocketPath(), &error)) << error;
  const sim::pc::Reply count = second.Ask({0xC8, 0x05}, 5000);
  ASSERT_TRUE(count.ok) << count.error;
  EXPECT_EQ(count.payload, sim::pc::Bytes({1, 0})) << "the next peer got a stale frame first";
  const sim::pc::Reply again = second.Ask({0xC8, 0x05}, 5000);
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(again.payload, sim::pc::Bytes({1, 0}));
  second.Close();
  CloseResultsDatabase();
}

}  // namespace
}  // namespace instrument

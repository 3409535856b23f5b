// The loop adapter link: its frames and value decoding, the voltage windows,
// the pending-byte rules of a received block, and the voltage cycle and a
// measurement against the adapter simulator on a real pseudo-terminal, timed
// by the virtual clock.
#include "instrument/loop_adapter_link.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "instrument/run_control.h"
#include "link_fixture.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/core/thread.h"
#include "sim/loop/loop_adapter_sim.h"

namespace instrument {
namespace {

using testing::WaitFor;
using Bytes = std::vector<std::uint8_t>;

TEST(LoopAdapterFrames, FrameChecksumAndValues) {
  EXPECT_EQ(BuildAdapterFrame(Bytes{0x71}), (Bytes{0x01, 0x05, 0x71, 0x7F, 0x0A, 0x04}));
  EXPECT_EQ(BuildAdapterFrame(Bytes{0x7A}), (Bytes{0x01, 0x05, 0x7A, 0x76, 0x0A, 0x04}));
  // The sum 0x01 + 0x0A + L + data is a multiple of 256: checksum 0, not 256.
  EXPECT_EQ(AdapterChecksum(Bytes{0xF0}), 0);
  // A zero byte inside the data is written like any other.
  const Bytes six = BuildAdapterFrame(Bytes{0x7A, 0x01, 0x90, 0x00, 0xE6, 0x01});
  ASSERT_EQ(six.size(), 11u);
  EXPECT_EQ(six[1], 10);
  EXPECT_EQ(six[5], 0x00);
  unsigned sum = 0;
  for (std::size_t i = 0; i < 9; ++i) sum += six[i];
  sum += 0x0A;
  EXPECT_EQ(sum % 256, 0u) << "the checksum completes the sum of start, length, data and 0x0A";

  struct Case {
    std::uint8_t a, b, c;
    float value;
  };
  const Case cases[] = {{0x00, 0xE6, 0x00, 230.0f}, {0x01, 0x2C, 0xFE, 3.0f}, {0x08, 0xFC, 0xFF, 230.0f},
                        {0x00, 0x00, 0x00, 0.0f},   {0xFF, 0xFF, 0x00, 65535.0f}, {0x00, 0x05, 0x02, 500.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(DecodeAdapterValue(c.a, c.b, c.c), c.value) << int(c.a) << " " << int(c.b) << " " << int(c.c);
  }
}

TEST(LoopAdapterFrames, VoltageWindowsWithTheirBoundaries) {
  struct Case {
    int mode;
    float volts;
    bool idle, start;
  };
  const Case cases[] = {
      {11, 174.0f, true, true},   {11, 173.9f, false, true}, {11, 100.0f, false, true}, {11, 99.9f, false, false},
      {11, 460.0f, true, true},   {11, 460.1f, false, false}, {12, 100.0f, true, true}, {12, 265.0f, true, true},
      {12, 266.0f, false, false}, {13, 99.9f, false, false},  {13, 230.0f, true, true}, {5, 230.0f, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InAdapterIdleWindow(c.mode, c.volts), c.idle) << "mode " << c.mode << " " << c.volts << " V";
    EXPECT_EQ(InAdapterStartWindow(c.mode, c.volts), c.start) << "mode " << c.mode << " " << c.volts << " V";
  }
}

// A received block as the listener hands it: the bytes, then filler.
std::array<std::uint8_t, kReceiveBlockSize> Block(const Bytes& bytes) {
  std::array<std::uint8_t, kReceiveBlockSize> block;
  block.fill(FillerByte);
  std::memcpy(block.data(), bytes.data(), bytes.size());
  return block;
}

TEST(LoopAdapterFrames, EndOfDataIsTheFirstRunOfThreeFillers) {
  EXPECT_EQ(AdapterEndOfData(Block({0x06, 0x01}).data()), 2u);
  EXPECT_EQ(AdapterEndOfData(Block({0x06, 0xDC, 0xDC, 0x01}).data()), 4u) << "two fillers are data";
  EXPECT_EQ(AdapterEndOfData(Block({0x06, 0xDC, 0xDC, 0xDC, 0x01}).data()), 1u) << "three cut the answer";
  std::array<std::uint8_t, kReceiveBlockSize> full;
  full.fill(0x33);
  EXPECT_EQ(AdapterEndOfData(full.data()), 0u) << "a full block has no end";
}

// What the link handed to the page and the shell.
class Recorder {
 public:
  void Add(std::string entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> Entries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }
  bool Has(const std::string& entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& e : entries_) {
      if (e == entry) return true;
    }
    return false;
  }
  std::size_t Count(const std::string& entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const auto& e : entries_) n += e == entry ? 1 : 0;
    return n;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

// Run control with the loop function's deferring stop, as the loop page
// registers it: the first request only arms the stop.
class LoopRunShell : public RunShell {
 public:
  int CurrentPageId() override { return 9; }
  int CurrentFunction() override { return 9; }
  int ZlineMode() override { return mode; }
  std::atomic<int> mode{12};
};

// Hands the link's blocks to its own receiver on a thread the virtual clock
// waits for, and counts the bytes handed over. The port's listener is not
// such a thread: without this, Advance could move the clock past the
// link's answer time-out while the listener still held the answer.
class CountingReceiver : public LinkReceiver {
 public:
  explicit CountingReceiver(std::shared_ptr<LinkReceiver> inner) : inner_(std::move(inner)) {}

  bool OnBlock(SerialLink& link, const std::uint8_t* block, std::size_t n) override {
    auto copy = std::make_shared<std::array<std::uint8_t, kReceiveBlockSize>>();
    std::memcpy(copy->data(), block, kReceiveBlockSize);
    auto done = std::make_shared<Handoff>();
    std::shared_ptr<LinkReceiver> inner = inner_;
    const bool started = platform::StartThread([inner, &link, copy, n, done] {
      const bool more = inner->OnBlock(link, copy->data(), n);
      std::lock_guard<std::mutex> lock(done->mutex);
      done->more = more;
      done->finished = true;
      done->cv.notify_all();
    });
    if (!started) return inner_->OnBlock(link, block, n);
    handed_ += n;
    std::unique_lock<std::mutex> lock(done->mutex);
    done->cv.wait(lock, [&] { return done->finished; });
    return done->more;
  }
  std::size_t Handed() const { return handed_.load(); }

 private:
  struct Handoff {
    std::mutex mutex;
    std::condition_variable cv;
    bool finished = false;
    bool more = true;
  };
  std::shared_ptr<LinkReceiver> inner_;
  std::atomic<std::size_t> handed_{0};
};

class LoopAdapterLinkTest : public testing::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    ResetRunControl();
    SetRunShell(&shell_);
    RunRoutines routines;
    routines.stop = [this] {
      if (DeferStop()) return true;
      recorder_.Add("ended");
      return false;
    };
    RegisterRunRoutines(9, routines);
    LoopAdapterPresent = false;
    AdapterStopRequested = false;
    link_ = std::make_unique<LoopAdapterLink>();
    LoopAdapterHooks hooks;
    hooks.loopPageShown = [] { return true; };
    hooks.loopMode = [this] { return shell_.mode.load(); };
    hooks.handToPage = [this](int code) {
      recorder_.Add("page " + std::to_string(code));
      // The page's own table ends the run for the codes it knows.
      if (code == 551 || code == 552 || code == 554 || code == 555 || code == 556 || code == 590) {
        StopMeasurement();
      }
    };
    hooks.passToPage = [this](int code) {
      recorder_.Add("pass " + std::to_string(code));
      if (code == 551 || code == 552 || code == 554 || code == 555 || code == 556) StopMeasurement();
    };
    hooks.showResult = [this](float z, float r, float x, float u) {
      recorder_.Add(platform::Format("result %.3f %.3f %.3f %.0f", z, r, x, u));
    };
    hooks.clearSupplyOk = [this] { recorder_.Add("supply cleared"); };
    link_->SetHooks(hooks);
    link_->SetValueField([this](float v) { recorder_.Add(platform::Format("voltage %.1f", v)); });
  }
  void TearDown() override {
    link_->Shutdown();
    link_.reset();
    if (sim_) sim_->Stop();
    ResetRunControl();
    LoopAdapterPresent = false;
    DeviceRootTest::TearDown();
  }

  void Feed(const Bytes& bytes) {
    const auto block = Block(bytes);
    link_->OnAdapterBlock(block.data(), bytes.size());
  }

  static Bytes VoltageAnswer(float volts) {
    Bytes payload;
    const auto v = sim::loop::EncodeValue(volts);
    payload.assign(v.begin(), v.end());
    payload.resize(6, 0);
    Bytes answer{0x06};
    const Bytes frame = sim::loop::Frame(payload);
    answer.insert(answer.end(), frame.begin(), frame.end());
    return answer;
  }

  void StartSim(sim::loop::Knobs knobs = {}) {
    if (sim_) sim_->Stop();
    sim_ = std::make_unique<sim::loop::LoopAdapterSim>(knobs);
    std::string error;
    ASSERT_TRUE(sim_->Start("COM6", &error)) << error;
    linkSentBefore_ = link_->Port().BytesWritten();
    receiver_ = std::make_shared<CountingReceiver>(link_->MakeReceiver(nullptr));
    link_->Port().SetReceiver(receiver_);
    LoopAdapterPresent = true;
  }

  // The line between the link and the simulator is quiet: every byte the
  // link wrote has been read by the simulator, every byte the simulator
  // wrote has been handed to the link, and the simulator is not between a
  // request and its answer (waiting out its measuring time counts as quiet).
  bool LineQuiet() const {
    if (!sim_) return true;
    return sim_->Idle() && link_->Port().BytesWritten() - linkSentBefore_ == sim_->ReceivedBytes().size() &&
           (!receiver_ || receiver_->Handed() == sim_->WrittenBytes());
  }

  // Waits (real time) until the line is quiet and the threads the clock
  // counts (the link's timers, its handling of a block) have run to their
  // next wait on the clock; false when that never came.
  bool Settle(platform::VirtualClock& clock) {
    for (int round = 0; round < 100; ++round) {
      if (!WaitFor([&] { return LineQuiet(); }, 10000)) break;
      clock.Advance(0);
      if (LineQuiet()) return true;
    }
    ADD_FAILURE() << "the line never went quiet: the link wrote " << link_->Port().BytesWritten() - linkSentBefore_
                  << " bytes, the simulator read " << sim_->ReceivedBytes().size() << ", wrote " << sim_->WrittenBytes()
                  << ", the link was handed " << (receiver_ ? receiver_->Handed() : 0)
                  << (sim_->Idle() ? "" : "; the simulator is busy");
    return false;
  }

  // Moves the virtual clock in 50 ms steps until `pred` holds, each step
  // only once the line has settled, so that the real time the bytes and
  // their handling take never counts as time on the device, and `pred` is
  // judged (and the test goes on) only after what a step set off is done.
  bool AdvanceUntil(platform::VirtualClock& clock, const std::function<bool()>& pred, std::uint64_t limitMs = 20000) {
    for (std::uint64_t t = 0; t < limitMs; t += 50) {
      if (!Settle(clock)) return false;
      if (pred()) return true;
      clock.Advance(50);
    }
    return Settle(clock) && pred();
  }

  LoopRunShell shell_;
  Recorder recorder_;
  std::unique_ptr<LoopAdapterLink> link_;
  std::unique_ptr<sim::loop::LoopAdapterSim> sim_;
  std::shared_ptr<CountingReceiver> receiver_;
  // What the link wrote before the current simulator started.
  std::uint64_t linkSentBefore_ = 0;
};

TEST_F(LoopAdapterLinkTest, PendingBytesCompleteAVoltageAnswerAtTwelve) {
  const Bytes answer = VoltageAnswer(230.0f);
  ASSERT_EQ(answer.size(), 12u);
  // Cut in three reads: the signal first, then the frame in two pieces.
  Feed({answer.begin(), answer.begin() + 1});
  EXPECT_TRUE(LoopAdapterPresent) << "0x06 first in a read marks the adapter present";
  Feed({answer.begin() + 1, answer.begin() + 5});
  EXPECT_EQ(link_->PendingBytes().size(), 5u);
  EXPECT_TRUE(recorder_.Entries().empty());
  Feed({answer.begin() + 5, answer.end()});
  EXPECT_FLOAT_EQ(link_->MainsVoltage(), 230.0f);
  EXPECT_EQ(recorder_.Entries(), (std::vector<std::string>{"voltage 230.0", "page 500"}));
  EXPECT_TRUE(link_->PendingBytes().empty());

  shell_.mode = 11;
  Feed(VoltageAnswer(173.9f));
  EXPECT_TRUE(recorder_.Has("page 501")) << "173.9 V lies outside the L-L window";
}

TEST_F(LoopAdapterLinkTest, SignalsNoiseAndOverlongAnswersLoseNothing) {
  platform::VirtualClock clock;  // the refusal's 1 s pause
  // A refusal: nothing of the read is kept.
  Feed({0x01, 0x05});
  Feed({0x15, 0x01, 0x02});
  EXPECT_TRUE(link_->PendingBytes().empty());
  // Noise keeps growing the list until it passes the longest answer, and is
  // then dropped as a whole.
  Bytes noise(40, 0x33);
  Feed(noise);
  EXPECT_EQ(link_->PendingBytes().size(), 40u);
  Feed(Bytes(7, 0x44));
  EXPECT_TRUE(link_->PendingBytes().empty()) << "47 pending bytes can complete no answer";
  // A stop signal is left out of the data.
  Feed({0x10, 0x06});
  EXPECT_EQ(link_->PendingBytes(), (Bytes{0x06}));
  // An answer cut by a run of three fillers keeps only what came before.
  Feed({0x06, 0x01, 0xDC, 0xDC, 0xDC, 0x02});
  EXPECT_EQ(link_->PendingBytes(), (Bytes{0x06, 0x01}));
  // A full block without filler appends nothing.
  std::array<std::uint8_t, kReceiveBlockSize> full;
  full.fill(0x33);
  link_->OnAdapterBlock(full.data(), full.size());
  EXPECT_EQ(link_->PendingBytes(), (Bytes{0x06, 0x01}));
  // A voltage answer whose checksum is wrong is still taken by its length:
  // the link reads only its value bytes.
  EXPECT_TRUE(recorder_.Entries().empty());
  // The page stays usable: a good answer afterwards is taken.
  Feed(VoltageAnswer(231.0f));
  EXPECT_TRUE(recorder_.Has("page 500"));
}

TEST_F(LoopAdapterLinkTest, VoltageCycleAgainstTheSimulator) {
  platform::VirtualClock clock;
  StartSim();
  link_->BeginMeasurement();
  EXPECT_TRUE(link_->AdapterModeOn());
  EXPECT_TRUE(link_->CycleUnderWay());
  clock.Advance(1900);
  EXPECT_EQ(sim_->CountRequests(0x71), 0u) << "the first request comes 2 s after the arrival";
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("page 500"); }))
      << "the voltage answer never reached the page";
  EXPECT_TRUE(recorder_.Has("voltage 230.0"));
  ASSERT_TRUE(sim_->WaitForAcks(1, 5000)) << "the answer was never acknowledged";
  EXPECT_EQ(sim_->Requests(), (std::vector<Bytes>{{0x71}}));
  EXPECT_EQ(sim_->ReceivedBytes(), std::string("\x01\x05\x71\x7F\x0A\x04\x06", 7));

  // The next request follows the cycle, one per cycle, even when the page
  // asks for the cycle meanwhile.
  link_->EnsureVoltageCycle();
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return sim_->Acks() >= 2; })) << "the voltage cycle never ran again";
  EXPECT_EQ(sim_->CountRequests(0x71), 2u) << "the cycle ran twice";
  EXPECT_EQ(sim_->BadFrames(), 0);
}

TEST_F(LoopAdapterLinkTest, ArmedStartMeasuresAndEndsTheRun) {
  platform::VirtualClock clock;
  sim::loop::Knobs knobs;
  knobs.measuringMs = 800;
  StartSim(knobs);
  link_->BeginMeasurement();
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("page 500") && sim_->Acks() >= 1; }));

  link_->ArmMeasurement();
  EXPECT_TRUE(instrument::Run().MeasurementRunning);
  recorder_.Clear();
  // The next voltage answer reports 501 and starts the measurement after a
  // 1 s pause.
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("page 501"); })) << "the armed start never reported 501";
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("ended"); })) << "the adapter's result never ended the run";
  EXPECT_EQ(sim_->CountRequests(0x7A), 1u);
  EXPECT_TRUE(recorder_.Has("result 0.520 0.500 0.140 230"));
  EXPECT_TRUE(recorder_.Has("supply cleared"));
  EXPECT_FALSE(instrument::Run().MeasurementRunning);
  EXPECT_FALSE(instrument::Run().StopRequested);
  EXPECT_FALSE(link_->Armed());
  EXPECT_EQ(sim_->Requests().back(), (Bytes{0x7A}));
  // Back to the voltage cycle; no second start without a START.
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return sim_->CountRequests(0x71) >= 3 && sim_->Acks() >= 4; }))
      << "the voltage cycle never came back after the result";
  EXPECT_EQ(sim_->CountRequests(0x7A), 1u);
}

TEST_F(LoopAdapterLinkTest, StatusesEndTheRunAndTheNextStartWorks) {
  struct Case {
    int status;
    const char* passed;
  };
  // 553 has no row in the page's table: the link ends the run itself.
  const Case cases[] = {{1, "pass 551"}, {3, "pass 553"}, {6, "pass 556"}};
  platform::VirtualClock clock;
  sim::loop::Knobs knobs;
  knobs.measuringMs = 500;
  StartSim(knobs);
  link_->BeginMeasurement();
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("page 500"); }));
  std::size_t starts = 0;
  for (const Case& c : cases) {
    sim_->SetStatus(c.status);
    recorder_.Clear();
    link_->ArmMeasurement();
    ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("ended"); }))
        << "status " << c.status << " never ended the run";
    EXPECT_EQ(sim_->CountRequests(0x7A), ++starts) << "status " << c.status;
    EXPECT_TRUE(recorder_.Has(c.passed)) << "status " << c.status;
    EXPECT_FALSE(instrument::Run().MeasurementRunning);
    EXPECT_FALSE(instrument::Run().StopRequested) << "status " << c.status << " left a stop armed";
    EXPECT_FALSE(link_->Armed());
  }
}

TEST_F(LoopAdapterLinkTest, StopSignalReachesThePageAndReturnsToTheCycle) {
  // With the stop armed (as the START release arms it) and without: the
  // page hears of the signal either way, the run ends, no answer is awaited
  // and the voltage cycle comes back without a start of its own.
  platform::VirtualClock clock;
  sim::loop::Knobs knobs;
  knobs.measuringMs = 500;
  StartSim(knobs);
  link_->BeginMeasurement();
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("page 500"); }));
  std::size_t starts = 0;
  for (const bool armedStop : {true, false}) {
    sim_->StopSignalNext();
    recorder_.Clear();
    link_->ArmMeasurement();
    instrument::Run().StopRequested = armedStop;
    ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("page 590"); }))
        << "the stop signal never reached the page (stop armed: " << armedStop << ")";
    EXPECT_EQ(sim_->CountRequests(0x7A), ++starts);
    EXPECT_TRUE(recorder_.Has("ended"));
    EXPECT_FALSE(instrument::Run().MeasurementRunning);
    EXPECT_FALSE(link_->Armed());
    recorder_.Clear();
    ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("page 500"); }, 3000))
        << "the voltage cycle did not come back after the stop signal (stop armed: " << armedStop << ")";
    EXPECT_FALSE(recorder_.Has("page 501")) << "the ended measurement's answer time-out still ran";
    EXPECT_EQ(sim_->CountRequests(0x7A), starts) << "a start went out without a START";
  }
}

TEST_F(LoopAdapterLinkTest, VoltageOutsideTheStartWindowRefusesAndReturnsToTheCycle) {
  platform::VirtualClock clock;
  StartSim();
  link_->BeginMeasurement();
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("page 500"); }));
  sim_->SetVoltage(266.0f);
  link_->ArmMeasurement();
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("page 555"); })) << "266 V at START never refused";
  ASSERT_TRUE(WaitFor([&] { return recorder_.Has("ended"); })) << "the refused start never ended the run";
  EXPECT_FALSE(link_->Armed());
  const std::size_t before = sim_->CountRequests(0x71);
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return sim_->CountRequests(0x71) > before; }))
      << "the voltage cycle never came back after the refusal";
  EXPECT_EQ(sim_->CountRequests(0x7A), 0u) << "a start command went out for 266 V";
}

TEST_F(LoopAdapterLinkTest, SilenceTimesOutAndPollsAgainFiveSecondsLater) {
  platform::VirtualClock clock;
  sim::loop::Knobs knobs;
  knobs.silent = true;
  StartSim(knobs);
  link_->BeginMeasurement();
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("page 501"); }))
      << "the answer time-out never reported 501";
  EXPECT_TRUE(recorder_.Has("voltage 0.0"));
  EXPECT_EQ(sim_->CountRequests(0x71), 1u);
  sim_->SetSilent(false);
  clock.Advance(4800);
  EXPECT_EQ(sim_->CountRequests(0x71), 1u) << "polling started again before 5 s";
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("page 500"); }))
      << "polling never started again after the time-out";
  EXPECT_EQ(sim_->CountRequests(0x71), 2u);
}

TEST_F(LoopAdapterLinkTest, SilentAdapterEndsARunningMeasurement) {
  platform::VirtualClock clock;
  sim::loop::Knobs knobs;
  knobs.measuringMs = 500;
  StartSim(knobs);
  link_->BeginMeasurement();
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("page 500"); }));
  link_->ArmMeasurement();
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return sim_->CountRequests(0x7A) == 1; }));
  sim_->SetSilent(true);
  // The start command was taken before the silence: cut the answer off by
  // stopping the adapter, as if it died in the middle of the measurement.
  sim_->Stop();
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("ended"); }))
      << "the answer time-out never ended the run";
  EXPECT_FALSE(link_->Armed());
  EXPECT_FALSE(instrument::Run().StopRequested);
}

TEST_F(LoopAdapterLinkTest, RemovalAndAPortThatCannotOpen) {
  // No dev/COM6: the open fails, the adapter counts as absent, and the cycle
  // stops until the port arrives again.
  platform::VirtualClock clock;
  LoopAdapterPresent = true;
  link_->BeginMeasurement();
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return !LoopAdapterPresent; })) << "a failed open left the adapter present";
  clock.Advance(2000);
  EXPECT_TRUE(WaitFor([&] { return !link_->CycleUnderWay(); })) << "the cycle went on without a port";
  EXPECT_EQ(recorder_.Entries(), std::vector<std::string>{}) << "nothing reaches the page without a port";

  StartSim();
  link_->BeginMeasurement();
  ASSERT_TRUE(AdvanceUntil(clock, [&] { return recorder_.Has("page 500"); }));
  recorder_.Clear();
  LoopAdapterPresent = false;
  link_->OnPortRemoved();
  EXPECT_EQ(recorder_.Entries(), (std::vector<std::string>{"page 501", "voltage 0.0"}));
  EXPECT_FALSE(link_->AdapterModeOn());
}

}  // namespace
}  // namespace instrument

// The loop adapter simulator: its frames and values, its answers and knobs
// over a real pseudo-terminal (the system's side is a serial link as the
// program opens the adapter's port), and the program as the run command
// starts it.
#include "sim/loop/loop_adapter_sim.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "instrument/serial_link.h"
#include "platform/core/clock.h"
#include "tests/support/bin_dir.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_root.h"

namespace sim::loop {
namespace {

using testing_support::WaitFor;
using Bytes = std::vector<std::uint8_t>;

// Reads a value as the line carries it: a 16-bit mantissa, high byte first, then a signed power of
// ten. 59 D8 FE is 23000 and -2, so 230. Without the cast to int8_t, FE would count as 254.
float Decode(const std::array<std::uint8_t, 3>& v) {
  return static_cast<float>((v[0] * 256 + v[1]) * std::pow(10.0, static_cast<std::int8_t>(v[2])));
}

TEST(LoopAdapterProtocol, FramesAndValues) {
  // The length byte is the payload size plus 4, so 5 for one data byte. The checksum brings the
  // sum of all bytes before the final 0x04 to a multiple of 256: 01 + 05 + 71 + 7F + 0A = 0x100.
  EXPECT_EQ(Frame({0x71}), (Bytes{0x01, 0x05, 0x71, 0x7F, 0x0A, 0x04}));
  EXPECT_EQ(Frame({0x7A}), (Bytes{0x01, 0x05, 0x7A, 0x76, 0x0A, 0x04}));
  EXPECT_EQ(Frame({0xF0})[3], 0x00) << "a sum of 256 gives checksum 0";
  struct Case {
    float value;
    std::array<std::uint8_t, 3> bytes;
  };
  // The mantissa must fit 16 bits. 1000 at two decimals would be 100000, above 65535, so it goes
  // out as 10000 x 10^-1. Zero keeps the exponent -2.
  const Case cases[] = {
      {230.0f, {0x59, 0xD8, 0xFE}},  // 23000 x 10^-2
      {520.0f, {0xCB, 0x20, 0xFE}},  // 0.52 ohm in milliohm
      {3.0f, {0x01, 0x2C, 0xFE}},
      {1000.0f, {0x27, 0x10, 0xFF}},
      {0.0f, {0x00, 0x00, 0xFE}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeValue(c.value), c.bytes) << c.value;
    EXPECT_NEAR(Decode(EncodeValue(c.value)), c.value, 1e-3) << c.value;
  }
  // 123456 needs the exponent 1, and 12345.6 is rounded to 12346, which reads back as 123460.
  EXPECT_NEAR(Decode(EncodeValue(123456.0f)), 123460.0f, 1.0f) << "a large value takes a positive exponent";
}

// What arrived on the system's side of the line.
class Collecting : public instrument::LinkReceiver {
 public:
  // The mutex lets blocks be added while the test thread polls Size or calls Take.
  bool OnBlock(instrument::SerialLink&, const std::uint8_t* block, std::size_t n) override {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.insert(bytes_.end(), block, block + n);
    return true;
  }
  Bytes Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    Bytes b = std::move(bytes_);
    // A moved-from vector has no guaranteed content, so it is cleared before the next block is
    // appended.
    bytes_.clear();
    return b;
  }
  std::size_t Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_.size();
  }

 private:
  std::mutex mutex_;
  Bytes bytes_;
};

class LoopAdapterSimTest : public testing_support::TempRootTest {
 protected:
  // The system's side closes before the simulator that provides the line goes away. In the test
  // that runs the program sim_ was never set, and reset does nothing then.
  void TearDown() override {
    link_.Close();
    sim_.reset();
  }

  // The simulator has to run first, because it creates the port that the link opens. The receiver
  // is set before the link opens, so that no early byte is missed. A failed ASSERT leaves only
  // this helper, not the calling test.
  void Start(Knobs knobs = {}) {
    sim_ = std::make_unique<LoopAdapterSim>(knobs);
    std::string error;
    ASSERT_TRUE(sim_->Start("COM6", &error)) << error;
    link_.SetReceiver(received_);
    ASSERT_EQ(link_.Open("COM6:"), 0u);
    ASSERT_EQ(link_.SetLine(9600, 8, 0, 0), 0u);
  }
  void Write(const Bytes& bytes) { ASSERT_EQ(link_.WriteBytes(bytes.data(), bytes.size()), 0u); }
  // Waits until n bytes have come back, and takes them.
  Bytes Receive(std::size_t n) {
    EXPECT_TRUE(WaitFor([&] { return received_->Size() >= n; }))
        << "the simulator never sent " << n << " bytes (got " << received_->Size() << ")";
    // Takes everything that has arrived, which may be more than n bytes, so a comparison with the
    // exact answer also catches surplus bytes already here. After a timeout it returns what there
    // is.
    return received_->Take();
  }
  // Builds 12 bytes: the acknowledgement 0x06, then a frame whose six data bytes are the encoded
  // voltage and three zeros (6 + 5 bytes around them).
  static Bytes VoltageAnswer(float volts) {
    Bytes payload{};
    const auto v = EncodeValue(volts);
    payload.assign(v.begin(), v.end());
    payload.resize(6, 0);
    Bytes answer{0x06};
    const Bytes frame = Frame(payload);
    answer.insert(answer.end(), frame.begin(), frame.end());
    return answer;
  }

  std::unique_ptr<LoopAdapterSim> sim_;
  instrument::SerialLink link_;
  std::shared_ptr<Collecting> received_ = std::make_shared<Collecting>();
};

TEST_F(LoopAdapterSimTest, AnswersTheVoltageRequestInTwelveBytes) {
  Start();
  Write({0x01, 0x05, 0x71, 0x7F, 0x0A, 0x04});
  const Bytes answer = Receive(12);
  EXPECT_EQ(answer, VoltageAnswer(230.0f));
  EXPECT_EQ(answer.size(), 12u);
  EXPECT_EQ(answer[2], 10) << "six data bytes";
  Write({0x06});
  ASSERT_TRUE(sim_->WaitForAcks(1, 5000)) << "the acknowledgement was never counted";
  // Requests holds only the payloads of frames, so the lone 0x06 shows up in ReceivedBytes but not
  // here.
  EXPECT_EQ(sim_->Requests(), (std::vector<Bytes>{{0x71}}));
  EXPECT_EQ(sim_->ReceivedBytes(), std::string("\x01\x05\x71\x7F\x0A\x04\x06", 7));

  sim_->SetVoltage(173.9f);
  Write({0x01, 0x05, 0x71, 0x7F, 0x0A, 0x04});
  EXPECT_EQ(Receive(12), VoltageAnswer(173.9f));
}

TEST_F(LoopAdapterSimTest, MeasuresAfterItsMeasuringTimeWithEveryStatus) {
  platform::VirtualClock clock;
  Knobs knobs;
  knobs.measuringMs = 700;
  Start(knobs);
  for (int status : {0, 3, 6}) {
    sim_->SetStatus(status);
    // Both forms of the start command: the command byte alone and with its
    // five parameters.
    if (status == 3) {
      Write(Frame({0x7A, 0x01, 0x90, 0x00, 0xE6, 0x01}));
    } else {
      Write({0x01, 0x05, 0x7A, 0x76, 0x0A, 0x04});
    }
    // Taking the 0x06 empties the buffer, so the size checks below count bytes of the result
    // alone.
    EXPECT_EQ(Receive(1), (Bytes{0x06})) << "the start is acknowledged at once";
    clock.Advance(650);
    EXPECT_EQ(received_->Size(), 0u) << "the result came before the measuring time";
    // Five steps of 10 ms bring the clock from 650 to the 700 ms of the knob; later polls only
    // wait for the bytes to cross the line.
    ASSERT_TRUE(WaitFor([&] {
      clock.Advance(10);
      return received_->Size() >= 46;
    })) << "the measurement answer never came";
    const Bytes answer = received_->Take();
    // 0x06 and a frame of 45 bytes: 40 data bytes, so length 44. The data starts at index 3 with
    // the status, followed by three-byte values at 4, 7 and 10; the checksum is at 43.
    ASSERT_EQ(answer.size(), 46u);
    EXPECT_EQ(answer[0], 0x06);
    EXPECT_EQ(answer[1], 0x01);
    EXPECT_EQ(answer[2], 44);
    EXPECT_EQ(answer[3], status);
    EXPECT_NEAR(Decode({answer[4], answer[5], answer[6]}), 520.0f, 0.01f);
    EXPECT_NEAR(Decode({answer[7], answer[8], answer[9]}), 500.0f, 0.01f);
    EXPECT_NEAR(Decode({answer[10], answer[11], answer[12]}), 140.0f, 0.01f);
    EXPECT_EQ(answer[44], 0x0A);
    EXPECT_EQ(answer[45], 0x04);
    // Framing the 40 data bytes again must give the same length, checksum and end.
    EXPECT_EQ(Bytes(answer.begin() + 1, answer.end()),
              Frame(Bytes(answer.begin() + 3, answer.begin() + 43)))
        << "the answer is one well-formed frame";
  }
  EXPECT_EQ(sim_->BadFrames(), 0);
}

TEST_F(LoopAdapterSimTest, RefusesBadFramesAndNoiseAndStaysUsable) {
  Start();
  struct Case {
    Bytes bytes;
    const char* what;
  };
  const Case cases[] = {
      {{0x01, 0x05, 0x71, 0x7E, 0x0A, 0x04}, "a wrong checksum"},
      {{0x01, 0x05, 0x71, 0x7F, 0x0A, 0x05}, "a wrong end"},
      {{0x33, 0x34, 0x35}, "noise"},
      {{0x01, 0x02}, "a length below one data byte"},
      {{0x01, 0x05, 0x55, 0x27, 0x0A, 0x04}, "an unknown command"},
  };
  for (const Case& c : cases) {
    Write(c.bytes);
    // Waiting for each refusal before the next write keeps the answers of two cases apart.
    EXPECT_EQ(Receive(1), (Bytes{0x15})) << c.what;
  }
  // A frame that arrives in pieces is taken whole.
  Write({0x01, 0x05, 0x71});
  // The first three bytes alone must not be refused as a bad frame; the answer comes once the rest
  // has arrived.
  Write({0x7F, 0x0A, 0x04});
  EXPECT_EQ(Receive(12), VoltageAnswer(230.0f));
  // The refused frames that also carried 0x71 are not counted as requests.
  EXPECT_EQ(sim_->CountRequests(0x71), 1u);
}

TEST_F(LoopAdapterSimTest, KnobsForSilenceRefusalAndTheStopSignal) {
  platform::VirtualClock clock;
  Knobs knobs;
  knobs.measuringMs = 300;
  Start(knobs);
  const Bytes voltage{0x01, 0x05, 0x71, 0x7F, 0x0A, 0x04};
  ASSERT_TRUE(sim_->Control("silent on"));
  Write(voltage);
  // A silent request is still counted. Waiting for the count makes sure it was handled before
  // silence is switched off; otherwise it could get an answer after all.
  ASSERT_TRUE(sim_->WaitForRequests(0x71, 1, 5000));
  ASSERT_TRUE(sim_->Control("silent off"));
  ASSERT_TRUE(sim_->Control("nak"));
  Write(voltage);
  EXPECT_EQ(Receive(1), (Bytes{0x15})) << "a silent request got an answer, or the refusal never came";
  ASSERT_TRUE(sim_->Control("voltage 266"));
  Write(voltage);
  EXPECT_EQ(Receive(12), VoltageAnswer(266.0f)) << "the refusal is for one request only";
  ASSERT_TRUE(sim_->Control("stop"));
  Write({0x01, 0x05, 0x7A, 0x76, 0x0A, 0x04});
  EXPECT_EQ(Receive(1), (Bytes{0x06}));
  // The 0x10 takes the place of the result and comes on the virtual clock, so the test has to
  // advance it.
  ASSERT_TRUE(WaitFor([&] {
    clock.Advance(10);
    return received_->Size() >= 1;
  }));
  EXPECT_EQ(received_->Take(), (Bytes{0x10}));
  ASSERT_TRUE(sim_->Control("result 1.5 1.2 0.3"));
  ASSERT_TRUE(sim_->Control("measuring 100"));
  ASSERT_TRUE(sim_->Control("status 2"));
  // An unknown knob and a bad argument are both turned down with false.
  EXPECT_FALSE(sim_->Control("volume 3"));
  EXPECT_FALSE(sim_->Control("silent maybe"));
  const Knobs k = sim_->GetKnobs();
  EXPECT_FLOAT_EQ(k.z, 1.5f);
  EXPECT_FLOAT_EQ(k.x, 0.3f);
  EXPECT_EQ(k.measuringMs, 100);
  EXPECT_EQ(k.status, 2);
  EXPECT_FALSE(k.stopSignal) << "the stop signal is for one start only";
}

// The program as the run command starts it.
TEST_F(LoopAdapterSimTest, ProgramAnswersLogsTakesControlLinesAndEndsOnSigterm) {
  const std::string program = testing_support::BinDir() + "/loop-adapter-sim";
  const std::string log = root_ + "/adapter.log";
  int control[2];
  ASSERT_EQ(pipe(control), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  testing_support::ChildGuard guard(pid);
  if (pid == 0) {
    dup2(control[0], 0);
    // While the child held a write end itself, its standard input could never reach end of file.
    close(control[1]);
    execl(program.c_str(), "loop-adapter-sim", "--voltage", "231", "--log", log.c_str(), "--control",
          static_cast<char*>(nullptr));
    // Leaves without running destructors or the rest of the tests in the forked copy, should execl
    // fail.
    _exit(127);
  }
  close(control[0]);
  const std::string devLink = root_ + "/dev/COM6";
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(devLink); })) << "the simulator never made dev/COM6";
  link_.SetReceiver(received_);
  ASSERT_EQ(link_.Open("COM6:"), 0u);
  Write({0x01, 0x05, 0x71, 0x7F, 0x0A, 0x04});
  EXPECT_EQ(Receive(12), VoltageAnswer(231.0f));
  Write({0x06});

  const std::string line = "voltage 240\n";
  ASSERT_EQ(write(control[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  // The control line and the request race; ask until the new voltage shows.
  Bytes answer;
  ASSERT_TRUE(WaitFor([&] {
    Write({0x01, 0x05, 0x71, 0x7F, 0x0A, 0x04});
    // Taking each answer whole before asking again keeps old bytes out of the next comparison.
    answer = Receive(12);
    return answer == VoltageAnswer(240.0f);
  })) << "the control line never changed the voltage";

  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(guard.Wait(&status), pid);
  // Kept open until the program has ended, so that SIGTERM and not the end of its input is what
  // stopped it.
  close(control[1]);
  ASSERT_TRUE(WIFEXITED(status)) << "the simulator did not exit by itself";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // symlink_status looks at the link itself. Plain exists follows it and would report false for a
  // link left dangling after the terminal was gone.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(devLink)));
  // Read only after the exit, when the program can write no more to it.
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(" RX 01 05 71 7F 0A 04\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" ACK\n"), std::string::npos) << text;
  // 231 V is 23100 x 10^-2, and 23100 is 0x5A3C; 0A is the length for six data bytes.
  EXPECT_NE(text.find(" TX 06 01 0A 5A 3C FE 00 00 00"), std::string::npos) << text;
}

}  // namespace
}  // namespace sim::loop

// The USB calibration pass-through over real lines: the PC's side of the
// loop adapter's port is a pseudo-terminal, the board is the simulator, and
// the two links are set up as the program sets them up (board: CR wakes the
// listener; adapter port in calibration: LF wakes it).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "instrument/adapter_dispatch.h"
#include "instrument/board_dispatch.h"
#include "instrument/board_protocol.h"
#include "instrument/serial_link.h"
#include "link_fixture.h"
#include "sim/board/board_sim.h"
#include "sim/board/scenario.h"
#include "sim/common/pty_peer.h"

namespace instrument {
namespace {

using testing::WaitFor;

// A log shared by both sides' hooks: what reached the pages and the adapter
// handling instead of the other link.
class Log {
 public:
  void Add(std::string entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> Entries() {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

// The program's wiring of the two directions.
class BoardSide : public BoardDispatchHooks {
 public:
  BoardSide(SerialLink& adapter, std::atomic<bool>& calib, Log& log) : adapter_(adapter), calib_(calib), log_(log) {}
  int ShownPage() override { return 9; }  // the loop page takes every board message
  bool UsbCalibMode() override { return calib_; }
  void ForwardToLoopAdapter(std::string_view text) override { adapter_.SendText(text); }
  void HandResult(int page, BoardMessage m) override {
    log_.Add("page " + std::to_string(page) + " code " + std::to_string(m.GetCode()));
  }

 private:
  SerialLink& adapter_;
  std::atomic<bool>& calib_;
  Log& log_;
};

class AdapterSide : public AdapterDispatchHooks {
 public:
  AdapterSide(SerialLink& board, std::atomic<bool>& calib, Log& log) : board_(board), calib_(calib), log_(log) {}
  bool UsbCalibMode() override { return calib_; }
  void ForwardToBoard(std::string_view text) override { board_.SendText(text); }
  void OnAdapterBlock(const std::uint8_t* block, std::size_t n) override {
    log_.Add("adapter " + std::string(reinterpret_cast<const char*>(block), n));
  }

 private:
  SerialLink& board_;
  std::atomic<bool>& calib_;
  Log& log_;
};

class CalibPassThroughTest : public testing::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    sim::board::Scenario scenario;
    std::string error;
    ASSERT_TRUE(sim::board::ParseScenario(
                    "on CAL 1\n"
                    "  send CAL 1 OK\\r\\n\n"
                    "on READ\n"
                    "  reply >10K005::\n"
                    "  reply >10R500:0.125:\n",
                    &scenario, &error))
        << error;
    sim_ = std::make_unique<sim::board::BoardSim>(scenario);
    ASSERT_TRUE(sim_->Start("COM1", &error)) << error;

    board_.SetReceiver(std::make_shared<BoardReceiver>(std::make_shared<BoardSide>(adapter_, calib_, log_)));
    ASSERT_EQ(board_.Open("COM1:"), 0u);
    ASSERT_EQ(board_.SetLine(115200, 8, 0, 0), 0u);
    ASSERT_EQ(board_.SetEventCharacter(13, false), 0u);
    ASSERT_EQ(board_.SetEventMask(platform::SerialPort::EV_RXFLAG), 0u);

    std::string peerError;
    ASSERT_TRUE(pc_.Open("COM6", &peerError)) << peerError;
    adapter_.SetReceiver(std::make_shared<AdapterReceiver>(std::make_shared<AdapterSide>(board_, calib_, log_)));
    ASSERT_EQ(adapter_.Open("COM6:"), 0u);
    ASSERT_EQ(adapter_.SetLine(115200, 8, 0, 0), 0u);
    ASSERT_EQ(adapter_.SetHandshaking(0), 0u);
    ASSERT_EQ(adapter_.SetEventCharacter(10, false), 0u);
    ASSERT_EQ(adapter_.SetEventMask(platform::SerialPort::EV_RXFLAG), 0u);
  }
  void TearDown() override {
    // Each side's hooks write to the other link: stop both listeners first.
    adapter_.Close();
    board_.Close();
    sim_->Stop();
    DeviceRootTest::TearDown();
  }

  std::atomic<bool> calib_{true};
  Log log_;
  std::unique_ptr<sim::board::BoardSim> sim_;
  sim::PtyPeer pc_;
  SerialLink board_;
  SerialLink adapter_;
};

TEST_F(CalibPassThroughTest, PcTextReachesTheBoardWithLfAndTheBoardsAnswerComesBackUnchanged) {
  ASSERT_TRUE(pc_.Write("\nCAL 1\r"));
  EXPECT_TRUE(WaitFor([&] { return sim_->ReceivedBytes() == "CAL 1\r\n"; }))
      << "the board never received the PC's text without its leading LF and with LF appended; got \""
      << sim_->ReceivedBytes() << "\"";
  EXPECT_EQ(pc_.ReadUntil('\n', 5000), "CAL 1 OK\r\n") << "the board's answer never reached the PC unchanged";
  EXPECT_EQ(board_.LastSentText(), "CAL 1\r\n");

  // Board lines are not parsed in calibration: a K end code and a result
  // that the loop page would take go to the PC as they are.
  ASSERT_TRUE(pc_.Write("READ\r\n"));
  const std::string answer = BuildBoardFrame(">10K005::") + BuildBoardFrame(">10R500:0.125:");
  EXPECT_EQ(pc_.ReadExactly(answer.size(), 5000), answer) << "the board's frames never reached the PC";
  EXPECT_EQ(sim_->Received(), (std::vector<std::string>{"CAL 1", "READ"}));
  EXPECT_EQ(log_.Entries(), std::vector<std::string>{}) << "calibration traffic reached a page or the adapter handling";
}

TEST_F(CalibPassThroughTest, OutsideCalibrationEachLinkKeepsItsOwnTraffic) {
  calib_ = false;
  ASSERT_TRUE(pc_.Write("\x06" "CAL 1\n"));
  ASSERT_TRUE(WaitFor([&] { return !log_.Entries().empty(); })) << "the adapter's bytes never reached its handling";
  ASSERT_TRUE(sim_->Send(BuildBoardFrame(">10R500:0.125:")));
  ASSERT_TRUE(WaitFor([&] { return log_.Entries().size() == 2; })) << "the board's result never reached the page";
  EXPECT_EQ(log_.Entries(), (std::vector<std::string>{"adapter \x06" "CAL 1\n", "page 9 code 500"}));
  // Sentinels on both lines: what either link wrote before has arrived.
  board_.SendText("sentinel\r\n");
  ASSERT_TRUE(sim_->WaitForLine("sentinel", 5000)) << "the board's sentinel never arrived";
  EXPECT_EQ(sim_->ReceivedBytes(), "sentinel\r\n") << "adapter bytes reached the board";
  adapter_.SendText("sentinel\n");
  EXPECT_EQ(pc_.ReadUntil('\n', 5000), "sentinel\n") << "board bytes reached the adapter's port";
}

}  // namespace
}  // namespace instrument

// Shared by the instrument tests: a fresh device root per test (the shared
// temporary root), bounded waits, and a board line on a real pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "instrument/serial_link.h"
#include "sim/board/board_sim.h"
#include "sim/board/scenario.h"
#include "sim/common/pty_peer.h"
#include "tests/support/temp_root.h"

namespace instrument::testing {

using testing_support::WaitFor;

class DeviceRootTest : public testing_support::TempRootTest {
 protected:
  std::string DebugLog() const { return testing_support::WithoutTimes(ReadFile(root_ + "/dev/debug.log")); }

  // Opens a peer as dev/<name> and the link on "<name>:" set up as the board
  // link is: 115200 8N1, no handshaking, and (with eventChar) mask 2.
  void OpenLine(sim::PtyPeer& peer, SerialLink& link, const char* name, int eventChar = 13) {
    std::string error;
    ASSERT_TRUE(peer.Open(name, &error)) << error;
    ASSERT_EQ(link.Open(std::string(name) + ":"), 0u);
    ASSERT_EQ(link.SetLine(115200, 8, 0, 0), 0u);
    ASSERT_EQ(link.SetHandshaking(0), 0u);
    if (eventChar >= 0) {
      ASSERT_EQ(link.SetEventCharacter(static_cast<std::uint8_t>(eventChar), false), 0u);
      ASSERT_EQ(link.SetEventMask(platform::SerialPort::EV_RXFLAG), 0u);
    }
  }
};

// The board simulator on COM1 and a board link to it, opened as the program
// opens it, for tests that run frames through the real link.
class BoardSimTest : public DeviceRootTest {
 protected:
  void TearDown() override {
    link_.Close();
    if (sim_) sim_->Stop();
    DeviceRootTest::TearDown();
  }

  // Starts the simulator with the default scenario plus `scenarioText` (none
  // when null) and opens the link with `receiver` listening.
  void StartBoard(const char* scenarioText, std::shared_ptr<LinkReceiver> receiver) {
    sim::board::Scenario scenario = sim::board::DefaultScenario();
    std::string error;
    if (scenarioText) {
      ASSERT_TRUE(sim::board::ParseScenario(scenarioText, &scenario, &error)) << error;
    }
    sim_ = std::make_unique<sim::board::BoardSim>(scenario);
    ASSERT_TRUE(sim_->Start("COM1", &error)) << error;
    link_.SetReceiver(std::move(receiver));
    ASSERT_EQ(link_.Open("COM1:"), 0u);
    ASSERT_EQ(link_.SetLine(115200, 8, 0, 0), 0u);
    ASSERT_EQ(link_.SetHandshaking(0), 0u);
    ASSERT_EQ(link_.SetEventCharacter(13, false), 0u);
    ASSERT_EQ(link_.SetEventMask(platform::SerialPort::EV_RXFLAG), 0u);
  }

  // Writes a line the simulator does not answer and waits until it has
  // arrived. Writes on the link are ordered, so every frame written before
  // has arrived too, and a count taken afterwards is final.
  void WaitForEarlierFrames() {
    const std::string sentinel = "sentinel " + std::to_string(++sentinels_);
    link_.SendText(sentinel + "\r\n");
    ASSERT_TRUE(sim_->WaitForLine(sentinel, 5000)) << "the sentinel line never reached the simulator";
  }

  // How often the simulator has received exactly this line.
  std::size_t TimesReceived(const std::string& line) {
    const auto lines = sim_->Received();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }

  std::unique_ptr<sim::board::BoardSim> sim_;
  SerialLink link_;
  int sentinels_ = 0;
};

// Collects what a link receives, block by block.
class CollectingReceiver : public LinkReceiver {
 public:
  bool OnBlock(SerialLink&, const std::uint8_t* block, std::size_t n) override {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.append(reinterpret_cast<const char*>(block), n);
    if (blocks_++ == 0) first_.assign(reinterpret_cast<const char*>(block), n);
    return true;
  }
  std::string Bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }
  int Blocks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_;
  }
  std::string FirstBlock() {
    std::lock_guard<std::mutex> lock(mutex_);
    return first_;
  }

 private:
  std::mutex mutex_;
  std::string bytes_;
  std::string first_;
  int blocks_ = 0;
};

}  // namespace instrument::testing

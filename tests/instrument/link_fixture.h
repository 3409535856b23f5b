// Shared by the instrument tests: a fresh device root per test, bounded
// waits, and a board line on a real pseudo-terminal.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "instrument/serial_link.h"
#include "sim/common/pty_peer.h"

namespace instrument::testing {

// Polls `pred` until it holds or `ms` pass.
inline bool WaitFor(const std::function<bool()>& pred, int ms = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class DeviceRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kalvor-link-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("KALVOR_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  std::string DebugLog() const {
    std::ifstream in(root_ + "/dev/debug.log", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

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

  std::string root_;
};

// Collects what a link receives, block by block.
class CollectingReceiver : public LinkReceiver {
 public:
  bool OnBlock(SerialLink&, const std::uint8_t* block, std::size_t n) override {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.append(reinterpret_cast<const char*>(block), n);
    ++blocks_;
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

 private:
  std::mutex mutex_;
  std::string bytes_;
  int blocks_ = 0;
};

}  // namespace instrument::testing

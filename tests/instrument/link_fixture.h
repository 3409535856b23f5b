// Shared by the instrument tests: a fresh device root per test (the shared
// temporary root), bounded waits, and a board line on a real pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "instrument/serial_link.h"
#include "sim/common/pty_peer.h"
#include "tests/support/temp_root.h"

namespace instrument::testing {

using testing_support::WaitFor;

class DeviceRootTest : public testing_support::TempRootTest {
 protected:
  std::string DebugLog() const { return ReadFile(root_ + "/dev/debug.log"); }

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

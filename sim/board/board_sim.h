// The measurement-board simulator: a pseudo-terminal linked as
// $KALVOR_ROOT/dev/<device> ("COM1") whose far end answers the system from a
// scenario. One thread reads the line, answers each complete line by the
// scenario's rules and carries out the delays (on the platform clock, so a
// test's virtual clock drives them too).
//
// Threads: Start and Stop from one owning thread; Received, ReceivedBytes,
// WaitForLine and Send from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/board/scenario.h"
#include "sim/common/pty_peer.h"

namespace sim::board {

class BoardSim {
 public:
  explicit BoardSim(Scenario scenario = DefaultScenario());
  ~BoardSim();  // Stop()
  BoardSim(const BoardSim&) = delete;
  BoardSim& operator=(const BoardSim&) = delete;

  // Creates the line as dev/<device>, runs the scenario's start actions and
  // starts answering. False (with *error) when the line cannot be made.
  bool Start(std::string_view device = "COM1", std::string* error = nullptr);
  // Stops answering (a delay in progress is cut short) and removes the line.
  void Stop();

  // Every line received so far, without its CR/LF.
  std::vector<std::string> Received() const;
  // Every byte received so far, exactly as it came.
  std::string ReceivedBytes() const;
  // Waits (real time) until a received line matches `pattern`; true if one
  // did within timeoutMs.
  bool WaitForLine(std::string_view pattern, int timeoutMs) const;
  // Writes bytes to the system at once, outside the scenario.
  bool Send(std::string_view bytes);

  const std::string& LinkPath() const { return peer_.LinkPath(); }

 private:
  void Run();
  // Carries out actions; false when stopping cut them short.
  bool Perform(const std::vector<Action>& actions);

  ScenarioEngine engine_;
  PtyPeer peer_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;  // guards received_ and bytes_, wakes delays and waiters
  mutable std::condition_variable cv_;
  std::vector<std::string> received_;
  std::string bytes_;
};

}  // namespace sim::board

/*
 * Plays the board's side of a serial line from a scenario. A worker thread performs the engine's
 * start actions, then feeds it each read and performs the actions it returns. Lines and raw bytes
 * are recorded under mutex_ for other threads, and cv_ serves both those waiting for a line and
 * the worker's own pauses.
 */
#include "sim/board/board_sim.h"

#include <chrono>

#include "platform/core/clock.h"

namespace sim::board {
namespace {

// How long one read waits, so that Stop is noticed promptly.
constexpr int kReadSliceMs = 50;

}  // namespace

BoardSim::BoardSim(Scenario scenario) : engine_(std::move(scenario)) {}

BoardSim::~BoardSim() { Stop(); }

bool BoardSim::Start(std::string_view device, std::string* error) {
  if (thread_.joinable()) {
    if (error) *error = "simulator already running";
    return false;
  }
  if (!peer_.Open(device, error)) return false;
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void BoardSim::Stop() {
  {
    // Set under the lock so that a pause in Perform cannot miss the wake-up between testing the
    // flag and going to sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  peer_.Close();
}

std::vector<std::string> BoardSim::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::string BoardSim::ReceivedBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_;
}

bool BoardSim::WaitForLine(std::string_view pattern, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Lines already received count. The index lives across wake-ups, so each line is matched once.
  std::size_t checked = 0;
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (; checked < received_.size(); ++checked) {
      if (MatchPattern(pattern, received_[checked])) return true;
    }
    return false;
  });
}

bool BoardSim::Send(std::string_view bytes) { return peer_.Write(bytes); }

void BoardSim::Run() {
  if (!Perform(engine_.StartActions())) return;
  char buffer[512];
  while (!stopping_) {
    const std::size_t n = peer_.Read(buffer, sizeof buffer, kReadSliceMs);
    // Nothing came within the slice; the loop tests stopping_ again.
    if (n == 0) continue;
    std::vector<std::string> lines;
    const std::vector<Action> actions = engine_.Receive(std::string_view(buffer, n), &lines);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_.append(buffer, n);
      received_.insert(received_.end(), lines.begin(), lines.end());
    }
    // An unfinished line is recorded in bytes_ but wakes nobody.
    if (!lines.empty()) cv_.notify_all();
    if (!Perform(actions)) return;
  }
}

// Performs the actions in order and returns false once Stop was asked for. Input is not read
// meanwhile, so a pause of 200 ms also delays the next read by that long.
bool BoardSim::Perform(const std::vector<Action>& actions) {
  for (const Action& action : actions) {
    if (action.kind == Action::Kind::Send) {
      peer_.Write(action.bytes);
      continue;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    platform::WaitUntil(lock, cv_, platform::MonotonicMs() + action.ms, [this] { return stopping_.load(); });
    if (stopping_) return false;
  }
  return !stopping_;
}

}  // namespace sim::board

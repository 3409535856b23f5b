// The Bluetooth module on a pseudo-terminal, for the run command, in-process
// tests and system tests.
//
// The module's serial side is linked as dev/<device> ("COM2"). Until it has
// answered "CMD" each "$" the program sends is a probe; the module answers
// the probe named by its options with "CMD" and enters its command mode,
// where each setting line ending in "\n" ("SA,1", "SF,1", "SA,0",
// "SN,<name>") is answered "AOK" (the name of "SN," is kept) and "---\n"
// ends the command mode. Outside the command mode bytes are relayed
// unchanged, both ways, between the program and one PC peer at a time that
// connects to the local stream socket dev/<device>.pc. While a peer is
// connected the connection-state pin (65, 94 with the CEDDK option) of the
// pin bank is high; it is low otherwise.
//
// The module follows its reset line (pin 63, 65 with the CEDDK option): a
// level 0 written to it, as every program start's reset pulse writes, puts
// the module back where it started, probing for "$" with its counts anew,
// so that a second program start under the same module runs the dialogue
// again. The line is read from dev/gpio.log, where every write stands in
// order, before each read from the program is handled: a pulse the program
// gave before its next bytes is always seen first.
//
// Every read from the program is logged with its host-monotonic time: in
// memory (Log) and, when a log file is given, as one line per read:
//
//   <ms> <hex bytes separated by blanks>  |<bytes, '.' for unprintable>|
//
// Threads: one worker thread serves the line and the socket; every public
// operation is safe from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/common/pty_peer.h"

namespace sim::bluetooth {

struct ModuleOptions {
  int cmdOnProbe = 1;           // answer "CMD" to this "$" (0: never answer)
  bool splitCmd = false;        // "CMD" in two writes ("CM", then "D")
  int settingsAnswered = -1;    // answer only this many settings (-1: all)
  bool ceddkPins = false;       // connection state on pin 94 instead of 65
  std::string logFile;          // host path of the wire log; empty: none
};

struct LogEntry {
  std::uint64_t ms = 0;  // platform::HostMonotonicMs
  std::string bytes;
};

class ModuleSim {
 public:
  explicit ModuleSim(ModuleOptions options = {});
  ~ModuleSim();  // Stop()
  ModuleSim(const ModuleSim&) = delete;
  ModuleSim& operator=(const ModuleSim&) = delete;

  // Makes dev/<device> and the socket dev/<device>.pc and starts serving.
  bool Start(std::string_view device = "COM2", std::string* error = nullptr);
  // Stops serving, disconnects a peer, removes the link and the socket.
  void Stop();

  // Every byte received from the program so far, and the reads one by one.
  std::string Received() const;
  std::vector<LogEntry> Log() const;
  // Waits (host time) until pred(Received()) holds; false after timeoutMs.
  bool WaitForReceived(const std::function<bool(const std::string&)>& pred, int timeoutMs) const;
  // The "$" probes counted before the command mode.
  int Probes() const;
  // The resets seen on the reset line since Start.
  int Resets() const;
  bool InCommandMode() const;
  std::string ModuleName() const;
  bool PeerConnected() const;
  std::string SocketPath() const { return socketPath_; }

  // Sends bytes to the program as the module (e.g. "Z").
  bool SendToProgram(std::string_view bytes);

 private:
  void Serve();
  void OnProgramBytes(const std::string& bytes);
  void OnCommandLine(const std::string& line);
  void SetPeer(int fd);
  // Reads the gpio log's lines written since the last look; a 0 on the reset
  // line resets the module. Called on the worker thread only.
  void FollowResetLine();
  void WriteLogLine(const LogEntry& entry);

  ModuleOptions options_;
  PtyPeer pty_;
  std::string socketPath_;
  int listenFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::thread worker_;
  std::atomic<bool> stop_{false};

  mutable std::mutex mutex_;  // guards the fields below
  mutable std::condition_variable changed_;
  std::string received_;
  std::vector<LogEntry> log_;
  int probes_ = 0;
  bool cmdAnswered_ = false;
  bool commandMode_ = false;
  int settings_ = 0;
  std::string line_;
  std::string name_;
  int peerFd_ = -1;
  int resets_ = 0;

  // Worker thread only (and Start before it runs).
  std::string gpioLogPath_;
  std::uint64_t gpioLogOffset_ = 0;
  std::string gpioLogPartial_;  // a line not yet ended
};

}  // namespace sim::bluetooth

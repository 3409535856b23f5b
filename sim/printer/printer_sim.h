// The line printer's stand-in: a pseudo-terminal in raw mode linked as
// $KALVOR_ROOT/dev/<device> ("LPT1", "LPT2", "COM0" for the CEDDK hardware)
// that takes every byte the system writes and keeps it in order. It never
// answers. Knobs: a pace of 115 200 baud 8N1 (11 520 bytes/s), so a writer
// that fills the line waits the wire time, and an unplug after N bytes,
// which closes the line and removes the dev/ entry as a printer pulled out
// mid-print (the bytes past N are lost).
//
// Decode turns captured bytes into readable lines for test failure
// messages: text as it stands, the bit images as [Δ], [½], [RAMP] (another
// image as [IMAGE n]), the 32-dot feed as [FEED32], a line feed as [LF] and
// a line break, the printer's single-byte letters as Ω, Ü, Ö, Ä and any other
// byte as [xHH].
//
// Threads: Start and Stop from one owning thread; everything else from any
// thread. The pace runs on the platform clock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sim/common/pty_peer.h"

namespace sim::printer {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kPacedBytesPerSecond = 11520;  // 115 200 baud, 10 bits a byte

struct Knobs {
  bool pace = false;
  // Negative: never unplugged.
  long long unplugAfterBytes = -1;
};

class PrinterSim {
 public:
  explicit PrinterSim(Knobs knobs = Knobs());
  ~PrinterSim();  // Stop()
  PrinterSim(const PrinterSim&) = delete;
  PrinterSim& operator=(const PrinterSim&) = delete;

  // Creates dev/<device> and starts taking bytes; false (with *error) when
  // the line cannot be made or the simulator already runs.
  bool Start(std::string_view device, std::string* error = nullptr);
  // Stops taking bytes and removes the dev/ entry (unless unplugged already).
  void Stop();

  // Called with every run of bytes taken, on the reading thread, in order
  // (the program's --out file). Set before Start.
  void SetSink(std::function<void(const std::uint8_t*, std::size_t)> sink) { sink_ = std::move(sink); }

  // Everything taken so far, in order.
  Bytes Received() const;
  std::size_t Count() const;
  // Forgets what was taken so far.
  void Clear();
  // Waits (real time, at most timeoutMs) until at least n bytes were taken.
  bool WaitForCount(std::size_t n, int timeoutMs = 5000) const;
  // The line was closed by the unplug knob.
  bool Unplugged() const { return unplugged_; }
  const std::string& LinkPath() const { return peer_.LinkPath(); }

 private:
  void Run();
  void Take(const std::uint8_t* data, std::size_t n);

  Knobs knobs_;
  PtyPeer peer_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> unplugged_{false};
  std::function<void(const std::uint8_t*, std::size_t)> sink_;
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  Bytes received_;
};

// The captured bytes as readable lines (see above).
std::string Decode(const Bytes& bytes);
std::string Decode(std::string_view bytes);

// The printout as the paper shows it, for people (dev/printer.txt beside
// the bytes): each line of text as a line, the printer's upper half of code
// page 437 as the letters it prints ("Ω" for EA, "Ä" for 8E), the bit images
// as [Δ], [½], [RAMP] (another as [IMAGE n]), a paper feed as an empty line,
// and any other control byte as [xHH]. Fed with the bytes as the line
// delivers them: a command cut between two runs is kept until its rest
// comes. Not thread-safe: one feeder.
class TextRendering {
 public:
  // The text of these bytes, following what was fed before.
  std::string Feed(const std::uint8_t* data, std::size_t n);
  std::string Feed(const Bytes& bytes) { return Feed(bytes.data(), bytes.size()); }

 private:
  Bytes pending_;  // the start of a command whose rest has not come yet
};

// The bit images the printer knows, each with its ESC '*' header and its
// GS '/' 0 tail (the ramp followed by its line feed).
Bytes DeltaImage();
Bytes HalfImage();
Bytes RampImage();

}  // namespace sim::printer

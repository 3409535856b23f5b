// The far end of a serial line, for simulators and tests: a pseudo-terminal
// pair whose terminal side is linked as $KALVOR_ROOT/dev/<name> ("COM1"), so
// the system opens it as "COM1:" while the simulator reads and writes the
// other side here.
//
// The terminal is put in raw mode (no echo, no line editing, no CR/LF
// translation, no flow control, 8 data bits), so all 256 byte values pass
// unchanged in both directions.
//
// The peer keeps one descriptor of the terminal side open for its whole life.
// Without it the controlling side fails every read with EIO while no client
// has the terminal open (before the first open and between a close and the
// next open). A consequence: bytes written while no client is connected wait
// in the terminal until a client opens and reads them (the system's serial
// port discards them when it opens, as a device driver starts with empty
// queues).
//
// Threads: Write is safe from any thread (writes do not interleave). Reads
// should come from one thread at a time. Open and Close must not race other
// calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace sim {

class PtyPeer {
 public:
  PtyPeer() = default;
  ~PtyPeer();  // Close()
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  // Creates the pair and links dev/<name> to the terminal side, replacing a
  // link left behind by an earlier peer. False (with *error set) on failure;
  // false as well when this peer is already open.
  bool Open(std::string_view name, std::string* error = nullptr);
  // Closes the pair; the client then sees the line hang up. Removes the link
  // unless another peer has replaced it meanwhile. Safe when closed.
  void Close();
  bool IsOpen() const { return master_ >= 0; }

  const std::string& Name() const { return name_; }
  // Host path of the terminal ("/dev/pts/N") and of the dev/ link.
  const std::string& TerminalPath() const { return terminal_; }
  const std::string& LinkPath() const { return link_; }
  // The controlling side, for simulators that poll several sources. Reading
  // it directly bypasses the bytes buffered here by ReadUntil.
  int MasterFd() const { return master_; }

  // Bytes the client has sent that can be read now without waiting.
  std::size_t Available();

  // Reads at most n bytes: returns at once with what is there, otherwise
  // waits up to timeoutMs (0 = not at all) for the first byte. Returns the
  // count (0 on time-out or when closed).
  std::size_t Read(void* buffer, std::size_t n, int timeoutMs);
  std::string ReadSome(std::size_t max, int timeoutMs);
  // Reads until `terminator` has arrived (it ends the result), until `max`
  // bytes, or until timeoutMs passed; returns what arrived. Bytes after the
  // terminator stay for the next read.
  std::string ReadUntil(std::uint8_t terminator, int timeoutMs, std::size_t max = 65536);
  // Reads exactly n bytes, or fewer when timeoutMs passes first.
  std::string ReadExactly(std::size_t n, int timeoutMs);
  // Drops everything the client has sent so far.
  void DiscardInput();

  // Writes all bytes; false when they could not all be written within
  // timeoutMs (the client stopped reading and the terminal is full) or the
  // peer is closed.
  bool Write(const void* data, std::size_t n, int timeoutMs = 5000);
  bool Write(std::string_view bytes, int timeoutMs = 5000) { return Write(bytes.data(), bytes.size(), timeoutMs); }

 private:
  // Moves bytes from the controlling side into buffered_, waiting until
  // deadlineMs (a platform::HostMonotonicMs value) for at least one. False on
  // time-out or error.
  bool Fill(std::uint64_t deadlineMs);
  std::size_t TakeBuffered(void* buffer, std::size_t n);

  int master_ = -1;
  int terminalHold_ = -1;  // keeps the terminal side open, see above
  std::string name_;
  std::string terminal_;
  std::string link_;
  std::mutex readMutex_;   // guards buffered_
  std::string buffered_;   // read from the line, not yet handed out
  std::mutex writeMutex_;  // one writer at a time
};

}  // namespace sim

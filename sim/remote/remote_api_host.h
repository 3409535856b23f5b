// The remote-API host: the device's remote-API service in place. It listens
// on $KALVOR_ROOT/dev/remote-api (owner-only), and for every request, while
// the registry admits PC calls (HKLM "Security\Policies\Policies" value
// "00001001" = 1), loads "\Windows\Lunetra.dll" and calls its
// elaboraMessaggio, one call at a time, sending back the reply block and
// freeing it with the process's local heap.
//
// The library is reopened when the file's identity (device, inode, size,
// modification time) has changed since it was loaded: the main program
// replaces it by rename at every start, and the Updater installs new ones.
// Each load maps a private copy that stays mapped, so a thread the old
// library left running (a process reaper) never loses its code.
//
// Refusals (policy not 1, library missing or without the entry, a request
// longer than kMaxRequestBytes or cut short) are written to the debug output.
// A refused length prefix closes its connection; other connections go on.
// At most kMaxConnections are served at once: one more is answered with a
// Refused reply and closed. A connection that has not sent the whole length
// of its next request within the idle time-out (kIdleTimeoutMs, settable) is
// closed, so silent callers cannot keep the others out; so is one that does
// not take a reply within the idle time (it sends and never reads). When accepting fails (no file handle left) the
// host waits kAcceptBackoffMs before it tries again, instead of spinning.
//
// Start and Stop from one thread; Serve is safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <sys/types.h>

#include "sim/remote/remote_api.h"

namespace sim::remote {

class RemoteApiHost {
 public:
  static constexpr std::size_t kMaxConnections = 32;
  static constexpr int kAcceptBackoffMs = 100;
  static constexpr int kIdleTimeoutMs = 10000;

  RemoteApiHost() = default;
  ~RemoteApiHost() { Stop(); }
  RemoteApiHost(const RemoteApiHost&) = delete;
  RemoteApiHost& operator=(const RemoteApiHost&) = delete;

  // Binds dev/remote-api (replacing a stale socket) and starts accepting.
  bool Start();
  void Stop();
  std::string SocketPath() const { return socketPath_; }
  // How long a connection may wait before the whole length of its next
  // request has come (host clock); applies to the waits that start after.
  void SetIdleTimeoutMs(int ms) { idleTimeoutMs_ = ms; }

  // One request through the library, as a connection serves it.
  Reply Serve(std::string_view request);

 private:
  using Entry = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::uint32_t*, std::uint8_t**, void*);
  struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
  };

  void AcceptLoop();
  void ServeConnection(int fd);
  // The entry of the current library, loaded or reloaded as needed; null
  // (with a debug line) when the file or its export is missing. Holds callMutex_.
  Entry CurrentEntry();

  std::string socketPath_;
  int listenFd_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<int> idleTimeoutMs_{kIdleTimeoutMs};
  std::thread acceptThread_;

  std::mutex connectionsMutex_;  // guards connections_
  struct Connection {
    int fd;
    std::thread thread;
  };
  std::list<Connection> connections_;

  std::mutex callMutex_;  // one library call at a time; guards the fields below
  Entry entry_ = nullptr;
  FileIdentity loaded_;
  unsigned loads_ = 0;
};

}  // namespace sim::remote

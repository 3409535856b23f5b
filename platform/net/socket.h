// Stream sockets on the loopback address, in the shape of the original
// platform's sockets library: start-up with a version report, a TCP socket,
// bind, listen, accept, receive, send, close, and notifications of socket
// events delivered by a watcher thread.
//
// Sends never raise SIGPIPE: a send to a peer that has gone fails with -1
// and LastSocketError EPIPE (or ECONNRESET). Servers bind to 127.0.0.1 only.
//
// Threads: every call is safe from any thread. A notification callback runs
// on the socket's watcher thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::net {

using Socket = int;
constexpr Socket kInvalidSocket = -1;

// Event bits of a notification request (the original library's FD_ bits).
constexpr std::uint32_t FD_READ = 0x01, FD_WRITE = 0x02, FD_OOB = 0x04, FD_ACCEPT = 0x08, FD_CONNECT = 0x10,
                        FD_CLOSE = 0x20;
constexpr std::uint32_t kAllEvents = 0xFF;

// Starts the library: nothing to do here; reports version 2.2 (0x0202) in
// *version and returns 0.
int Startup(std::uint16_t requested, std::uint16_t* version);
// Ends what Startup began (nothing here); 0.
int Cleanup();

Socket TcpSocket();
// Binds to 127.0.0.1:port; false when the port is taken or refused.
bool BindLoopback(Socket s, std::uint16_t port);
bool Listen(Socket s, int backlog);
// Waits for a client; *peer gets "a.b.c.d:port". kInvalidSocket on failure.
Socket Accept(Socket s, std::string* peer = nullptr);
// Bytes received (0 when the peer closed, -1 on error); never waits when
// `wait` is false and nothing is there (then -1 with EAGAIN).
int Receive(Socket s, void* buffer, std::size_t n, bool wait = true);
// Bytes sent or -1; never SIGPIPE.
int Send(Socket s, const void* data, std::size_t n);
// Sends all n bytes to a stream socket of any kind (TCP or local), waiting
// at most timeoutMs in all (a deadline on the monotonic clock) for the peer
// to take them; 0 sends only what fits at once. False when the peer has gone
// or did not take every byte in time: a peer that sends and never reads must
// not hold the sender (LastSocketError then ETIMEDOUT). What was sent by
// then stays sent. Never SIGPIPE.
bool SendAllWithin(Socket s, const void* data, std::size_t n, int timeoutMs);
void Close(Socket s);
int LastSocketError();
// The port a bound socket has (tests bind port 0).
std::uint16_t LocalPort(Socket s);
// Connects a client to 127.0.0.1:port (tests and tools).
Socket ConnectLoopback(std::uint16_t port);

// Asks for notifications of the events in `mask` on a socket: a watcher
// thread calls notify(socket, event, error) for each that occurs (FD_ACCEPT
// when a client waits, FD_READ when bytes wait, FD_CLOSE when the peer
// closed). An event is reported once until the socket is used again
// (accept or receive). An empty notify ends the watching. False for an
// invalid socket or an empty notify with a non-zero mask.
using Notify = std::function<void(Socket s, std::uint32_t event, int error)>;
bool AsyncSelect(Socket s, Notify notify, std::uint32_t mask);

}  // namespace platform::net

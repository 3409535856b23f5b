// A small line-command server through which a developer can ask the running
// instrument for its settings. Nothing in the program creates or starts it;
// it is complete and reachable by direct calls.
//
//   "help\r\n"              the command list
//   "help read\r\n"         ... and "help read setting\r\n": usage texts
//   "rpe2wire\r\n", "rpe4wire\r\n", "kdo je bog\r\n"
//   "read setting NNNN\r\n" "ID: <n>, VALUE: <stored text> \r\n"
//
// Commands are compared with the whole received text, so a command in two
// pieces is not recognised. One client per Start: the accepted client's
// socket replaces the listening one, which is closed. The server listens on
// 127.0.0.1 only, on port 99 unless configured otherwise (ports below 1024
// need privileges here). Messages of the set-up and of a client go to
// standard output.
//
// Socket notifications (window message 1025, wParam the socket, lParam the
// event with the error in its high word) are posted to the host window the
// console is given; the host window procedure has no row for them, so
// OnAccept and OnReceive are called directly by whoever drives the console.
//
// A client that does not take an answer within the send limit (the panel's
// idle time) is closed: the thread that drives the console must never wait
// on a client that sends and does not read.
//
// Threads: one thread at a time drives a console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/socket.h"
#include "platform/ui/panel.h"

namespace instrument {

class TcpConsole {
 public:
  static constexpr std::uint16_t kDefaultPort = 99;
  static constexpr std::uint32_t kNotifyMessage = 1025;  // WM_USER + 1
  // How long a send waits for the client to take its bytes: the panel's
  // limit for its clients.
  static constexpr int kSendLimitMs = platform::ui::kPanelIdleTimeoutMs;

  TcpConsole() = default;
  ~TcpConsole();
  TcpConsole(const TcpConsole&) = delete;
  TcpConsole& operator=(const TcpConsole&) = delete;

  void SetPort(std::uint16_t port) { port_ = port; }
  // The host window that receives the notifications; 0: none.
  void SetWindow(std::uintptr_t window) { window_ = window; }
  // Tests shorten the send limit.
  void SetSendLimitMs(int ms) { sendLimitMs_ = ms; }

  // 1 when listening, 0 after a failure (its message on standard output).
  int Start();
  // Takes the waiting client, greets it "MELKARIS, 0.01\r\n".
  void OnAccept(platform::net::Socket listening);
  // Reads one command (at most 1023 bytes) and answers it; a client whose
  // answer could not be sent is closed.
  void OnReceive();
  // True only when every byte of the text (up to a zero byte) was sent
  // within the send limit.
  bool Send(std::string_view text);
  void Close();

  platform::net::Socket Socket() const { return socket_; }
  const std::string& ClientAddress() const { return clientAddress_; }

  // The answer to a received text; empty for no answer.
  static std::string Answer(std::string_view received);

 private:
  bool RequestNotifications(platform::net::Socket s);
  void Fail(const char* message);

  platform::net::Socket socket_ = platform::net::kInvalidSocket;
  std::uintptr_t window_ = 0;
  std::string clientAddress_;
  std::uint16_t port_ = kDefaultPort;
  int sendLimitMs_ = kSendLimitMs;
};

}  // namespace instrument

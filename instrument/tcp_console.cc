/*
 * Serves one text client on a loopback port and turns a received command into a line of text.
 * Start opens the port and listens; OnAccept swaps the listening socket for the client's in the
 * single member socket_; OnReceive passes the text to the stateless Answer and hands the result to
 * Send. SetWindow must come before Start, since the request for notifications fails without a
 * window and Start then gives up.
 */
#include "instrument/tcp_console.h"

#include <cstdio>
#include <cstring>

#include "platform/ui/host.h"
#include "instrument/store_reads.h"

namespace instrument {
namespace {

namespace net = platform::net;

void Say(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// Exactly four digits and then a line end or the end of the text.
bool SettingNumber(std::string_view text, int* number) {
  if (text.size() < 4) return false;
  int n = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    // Leading zeros are accepted, so "0012" gives 12; four digits stay within 9999 and cannot
    // overflow n.
    n = n * 10 + (text[i] - '0');
  }
  const std::string_view rest = text.substr(4);
  if (!rest.empty() && rest != "\r\n" && rest != "\n") return false;
  *number = n;
  return true;
}

}  // namespace

TcpConsole::~TcpConsole() { Close(); }

// Shared exit for the failures in Start. The socket may not exist yet, so it is closed only when
// valid, and it is reset so that the destructor does not close it again.
void TcpConsole::Fail(const char* message) {
  Say(message);
  if (socket_ != net::kInvalidSocket) net::Close(socket_);
  socket_ = net::kInvalidSocket;
  net::Cleanup();
}

bool TcpConsole::RequestNotifications(net::Socket s) {
  if (window_ == 0) return false;
  // Copied so that the callback holds the window value itself and no pointer to the console, which
  // may be gone when an event comes.
  const std::uintptr_t window = window_;
  return net::AsyncSelect(
      s,
      [window](net::Socket sock, std::uint32_t event, int error) {
        // The low 16 bits hold the event and the high 16 the error: event 8 with error 10 becomes
        // 0xA0008.
        platform::ui::PostMessage(window, kNotifyMessage, static_cast<std::uintptr_t>(sock),
                                  static_cast<std::intptr_t>(event | (static_cast<std::uint32_t>(error) << 16)));
      },
      net::kAllEvents);
}

int TcpConsole::Start() {
  std::uint16_t version = 0;
  // Start-up here always reports 2.2; the two failures are kept for a
  // platform where it could differ.
  if (net::Startup(0x0202, &version) != 0) {
    Fail("Napaka pri zaganjanju strzenika");
    return 0;
  }
  if (version != 0x0202) {
    Fail("Napacna verzija protokola");
    return 0;
  }
  socket_ = net::TcpSocket();
  if (socket_ == net::kInvalidSocket) {
    Fail("Napaka pri kreiranju serverja");
    return 0;
  }
  if (!net::BindLoopback(socket_, port_)) {
    Fail("Napaka startanju serverja");
    return 0;
  }
  if (!RequestNotifications(socket_)) {
    Fail("Napaka kreiranju asinhronega poslusatelja");
    return 0;
  }
  if (!net::Listen(socket_, 10)) {
    Fail("Napaka poslusanju zveze");
    return 0;
  }
  return 1;
}

void TcpConsole::OnAccept(net::Socket listening) {
  // A failed accept returns before anything is closed, so the console goes on listening.
  const net::Socket client = net::Accept(listening, &clientAddress_);
  if (client == net::kInvalidSocket) return;
  // The client replaces the listening socket, which nobody would serve.
  net::Close(listening);
  if (socket_ != listening && socket_ != net::kInvalidSocket) net::Close(socket_);
  socket_ = client;
  RequestNotifications(socket_);
  Say("Client connected!");
  if (!Send("MELKARIS, 0.01\r\n")) {
    std::printf("send failed with error: %d\n", net::LastSocketError());
    std::fflush(stdout);
    net::Close(socket_);
    socket_ = net::kInvalidSocket;
    net::Cleanup();
  }
}

std::string TcpConsole::Answer(std::string_view text) {
  if (text == "help\r\n") return "help, read, rpe2wire, rpe4wire\r\n";
  if (StartsWith(text, "help")) {
    if (text == "help read\r\n") return "avalible commands: read setting...\r\n";
    if (text == "help read setting\r\n") return "usage: read setting XXXX, replace XXXX with 4 digit setting ID\r\n";
    // Other texts that begin with "help" get an empty answer, for which OnReceive sends nothing.
    return {};
  }
  if (text == "rpe2wire\r\n" || text == "rpe4wire\r\n") return "NOT YET IMPLEMENTED :)\r\n";
  if (text == "kdo je bog\r\n") return "Bren je bog\r\n";
  if (StartsWith(text, "read")) {
    // In "read setting 0012" position 5 starts "setting 0012", and position 8 of that starts the
    // digits, giving ID 12. The length checks are needed because substr throws when the position
    // lies beyond the end.
    const std::string_view rest = text.size() > 5 ? text.substr(5) : std::string_view();
    if (!StartsWith(rest, "setting")) return "invalid read format, use help read for more information\r\n";
    int number = 0;
    if (!SettingNumber(rest.size() > 8 ? rest.substr(8) : std::string_view(), &number)) {
      return "invalid setting number\r\n";
    }
    // A setting without a row answers an empty value.
    const StoreReads reads = GetStoreReads();
    const std::string value = reads.settingValue ? reads.settingValue(number) : std::string();
    return "ID: " + std::to_string(number) + ", VALUE: " + value + " \r\n";
  }
  return "not recognized as an internal or external command\r\n";
}

void TcpConsole::OnReceive() {
  char buffer[1024] = {};
  // Reading at most 1023 bytes leaves the zeroed last byte in place, so strlen below stops inside
  // the buffer.
  const int n = net::Receive(socket_, buffer, 1023);
  if (n <= 0) return;  // the client has gone, or nothing came
  const std::string answer = Answer(std::string_view(buffer, std::strlen(buffer)));
  if (!answer.empty() && !Send(answer)) {
    Say("Client closed: it took no answer");
    Close();
  }
}

bool TcpConsole::Send(std::string_view text) {
  if (auto zero = text.find('\0'); zero != std::string_view::npos) text = text.substr(0, zero);
  return net::SendAllWithin(socket_, text.data(), text.size(), sendLimitMs_);
}

void TcpConsole::Close() {
  if (socket_ != net::kInvalidSocket) net::Close(socket_);
  socket_ = net::kInvalidSocket;
}

}  // namespace instrument

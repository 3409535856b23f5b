// kalvor-panel: a console on the running program's panel socket. Sends each
// line read from standard input and prints the answer up to its "ok" or
// "error: ..." line. With arguments, sends them as one command and exits
// with 0 for "ok", 1 for an error.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/core/root.h"

namespace {

bool SendLine(int fd, const std::string& line) {
  std::string text = line + "\n";
  std::size_t at = 0;
  while (at < text.size()) {
    ssize_t n = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// Prints the answer; returns 0 for ok, 1 for an error, -1 when the
// connection ended.
int ReadAnswer(int fd, std::string& pending) {
  for (;;) {
    auto nl = pending.find('\n');
    while (nl != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      std::cout << line << "\n";
      if (line == "ok") return 0;
      if (line.rfind("error:", 0) == 0) return 1;
      nl = pending.find('\n');
    }
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    pending.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = platform::DevPath("panel");
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    std::cerr << "kalvor-panel: socket path too long\n";
    return 2;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::cerr << "kalvor-panel: cannot connect to " << path << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  std::string pending;
  if (argc > 1) {
    std::string command;
    for (int i = 1; i < argc; ++i) command += (i > 1 ? " " : "") + std::string(argv[i]);
    if (!SendLine(fd, command)) return 2;
    int r = ReadAnswer(fd, pending);
    return r < 0 ? 2 : r;
  }
  const bool interactive = ::isatty(0);
  std::string line;
  for (;;) {
    if (interactive) std::cout << "panel> " << std::flush;
    if (!std::getline(std::cin, line)) break;
    if (line.empty()) continue;
    if (!SendLine(fd, line) || ReadAnswer(fd, pending) < 0) {
      std::cerr << "kalvor-panel: the program closed the panel\n";
      return 2;
    }
  }
  ::close(fd);
  return 0;
}

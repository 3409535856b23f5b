// kalvor-panel: a console on the running program's panel socket. Sends each
// line read from standard input and prints the answer up to its "ok" or
// "error: ..." line; ends after `quit` is answered. With arguments, sends them
// as one command and exits with 0 for "ok", 1 for an error. A relative file
// name given to `snap` is taken from KALVOR_PICTURES or the console's folder.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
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
      // Each answer shows as it ends, also when the output is a file.
      if (line == "ok") return std::cout.flush(), 0;
      if (line.rfind("error:", 0) == 0) return std::cout.flush(), 1;
      nl = pending.find('\n');
    }
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    pending.append(buf, static_cast<std::size_t>(n));
  }
}

const char kUsage[] =
    "usage: kalvor-panel [COMMAND [ARGUMENT...]]\n"
    "\n"
    "A console on the running program's panel socket ($KALVOR_ROOT/dev/panel).\n"
    "Without arguments, reads commands line by line and prints each answer;\n"
    "`quit` closes the program and ends the console. With arguments, sends them\n"
    "as one command and exits with 0 for \"ok\", 1 for an error, 2 when the\n"
    "program cannot be reached.\n"
    "\n"
    "Commands (any letter case; `help` asks the program for this list):\n"
    "  show                 the shown page's elements\n"
    "  click|press|release NAME   a touch on an element\n"
    "  tap X Y              a touch at a point of the 480 x 272 screen\n"
    "  drag X1 Y1 X2 Y2 MS  a finger moved from one point to another in MS ms\n"
    "  key NAME             EXIT MENU RECALL FUNCTION SAVE START START2 SAVE2\n"
    "  hold NAME MS         a key held down for MS milliseconds\n"
    "  plug [1|2]           plugs in USB disk 1 (or 2): its folder and device entry\n"
    "  unplug [1|2]         pulls the USB disk out (its files stay)\n"
    "  scan CODE...         keyboard make codes\n"
    "  snap FILE            the screen as a PNG file\n"
    "  quit                 closes the program\n"
    "See platform/ui/PANEL.md.\n";

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The words of a line; `snap FILE` with a relative file name gets the
// pictures folder (KALVOR_PICTURES, which scripts/run points into the device
// root, away from the source tree), else the console's folder, since the
// program runs in another.
std::string Prepare(const std::string& line, bool* quit) {
  std::istringstream in(line);
  std::string word, file, extra;
  in >> word;
  *quit = Lower(word) == "quit";
  if (Lower(word) != "snap" || !(in >> file) || (in >> extra) || file.front() == '/') return line;
  const char* pictures = std::getenv("KALVOR_PICTURES");
  if (pictures && *pictures) return word + " " + std::string(pictures) + "/" + file;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return line;
  return word + " " + std::string(cwd) + "/" + file;
}

// A connection to the panel socket at `path`; -1 when the program cannot be
// reached (with a message unless `quiet`).
int Connect(const std::string& path, bool quiet = false) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) {
    std::cerr << "kalvor-panel: socket path too long\n";
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (!quiet) {
      // The usual cause is a second terminal without the run's device root.
      const char* root = std::getenv("KALVOR_ROOT");
      std::cerr << "kalvor-panel: cannot connect to " << path << ": " << std::strerror(errno) << "\n"
                << "kalvor-panel: is the program running on this device root? KALVOR_ROOT is "
                << (root && *root ? std::string(root) : std::string("not set (so: device/ here)"))
                << "; set it to the root scripts/run uses (export KALVOR_ROOT=$PWD/device)\n";
    }
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
  }
  const std::string path = platform::DevPath("panel");
  std::string pending;
  if (argc > 1) {
    const int fd = Connect(path);
    if (fd < 0) return 2;
    std::string command;
    for (int i = 1; i < argc; ++i) command += (i > 1 ? " " : "") + std::string(argv[i]);
    bool quit = false;
    if (!SendLine(fd, Prepare(command, &quit))) return 2;
    int r = ReadAnswer(fd, pending);
    return r < 0 ? 2 : r;
  }
  // One connection per command: the program closes a client that stays
  // silent for a while, and a person at the console often does.
  const bool interactive = ::isatty(0);
  // Standard input is read here, not through a stream, so that the wait for
  // the next line also sees the program close the panel (it ended, or an
  // update handed over): the console says so at once rather than at the
  // next command.
  std::string input;
  bool inputEnded = false;
  bool prompted = false;
  for (;;) {
    const auto nl = input.find('\n');
    if (nl == std::string::npos && !inputEnded) {
      if (interactive && !prompted) {
        std::cout << "panel> " << std::flush;
        prompted = true;
      }
      // No connection is held between commands, so the wait looks once a
      // second whether the panel still answers.
      pollfd fds[1] = {{0, POLLIN, 0}};
      const int ready = ::poll(fds, 1, 1000);
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (ready == 0) {
        const int probe = Connect(path, true);
        if (probe < 0) {
          if (interactive) std::cout << "\n";
          std::cerr << "kalvor-panel: the program closed the panel\n";
          return 2;
        }
        ::close(probe);
        continue;
      }
      if (fds[0].revents) {
        char buf[4096];
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          inputEnded = true;
        } else {
          input.append(buf, static_cast<std::size_t>(n));
        }
      }
      continue;
    }
    if (nl == std::string::npos && input.empty()) break;
    std::string line = nl == std::string::npos ? input : input.substr(0, nl);
    input.erase(0, nl == std::string::npos ? input.size() : nl + 1);
    prompted = false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const int fd = Connect(path);
    if (fd < 0) return 2;
    bool quit = false;
    pending.clear();
    const int answer = SendLine(fd, Prepare(line, &quit)) ? ReadAnswer(fd, pending) : -1;
    ::close(fd);
    if (answer < 0) {
      std::cerr << "kalvor-panel: the program closed the panel\n";
      return 2;
    }
    if (quit && answer == 0) break;
  }
  return 0;
}

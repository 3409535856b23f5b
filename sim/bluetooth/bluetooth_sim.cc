/*
 * Plays a serial Bluetooth module towards the program under test. Start makes the line, the socket
 * and the wake pipe and then runs Serve on a worker thread, which moves bytes between the program
 * and the peer. Program bytes go through OnProgramBytes, which splits them into probes, setting
 * lines and relayed data; FollowResetLine puts that dialogue back to its beginning. The worker
 * changes the state under mutex_ and signals changed_, so that other threads can query it or wait.
 * Stop ends the worker before it closes what the worker uses.
 */
#include "sim/bluetooth/bluetooth_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/root.h"
#include "platform/gpio/gpio.h"

namespace sim::bluetooth {
namespace {

// A stream socket may take fewer bytes than offered, so the rest is sent again until nothing is
// left. MSG_NOSIGNAL turns a peer that has gone into a false result instead of a SIGPIPE.
bool WriteAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, data, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

ModuleSim::ModuleSim(ModuleOptions options) : options_(std::move(options)) {}

ModuleSim::~ModuleSim() { Stop(); }

bool ModuleSim::Start(std::string_view device, std::string* error) {
  if (!pty_.Open(device, error)) return false;
  socketPath_ = platform::DevPath(std::string(device) + ".pc");
  ::unlink(socketPath_.c_str());
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must leave room for its terminator in sun_path, since the memcpy below copies size()
  // + 1 bytes.
  if (listenFd_ < 0 || socketPath_.size() >= sizeof(addr.sun_path)) {
    if (error) *error = "cannot make the socket " + socketPath_;
    Stop();
    return false;
  }
  std::memcpy(addr.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(listenFd_, 4) != 0) {
    if (error) *error = "cannot listen on " + socketPath_ + ": " + std::strerror(errno);
    Stop();
    return false;
  }
  if (::pipe2(wakePipe_, O_CLOEXEC) != 0) {
    if (error) *error = "cannot make a pipe";
    Stop();
    return false;
  }
  platform::SetPinLevel(options_.ceddkPins ? 94 : 65, 0);
  // Pulses from before the module was there are not its own.
  gpioLogPath_ = platform::DevPath("gpio.log");
  {
    std::ifstream log(gpioLogPath_, std::ios::binary | std::ios::ate);
    gpioLogOffset_ = log ? static_cast<std::uint64_t>(log.tellg()) : 0;
  }
  gpioLogPartial_.clear();
  // Stop leaves the flag set, so it must be cleared before the worker starts, or Serve would end
  // at once.
  stop_ = false;
  worker_ = std::thread([this] { Serve(); });
  return true;
}

// Also cleans up after a Start that failed halfway: descriptors not yet made are still -1 and are
// skipped. They go back to -1 here, so the destructor's call after an explicit Stop closes none of
// them twice.
void ModuleSim::Stop() {
  stop_ = true;
  // The byte ends the worker's poll at once instead of after its timeout.
  if (wakePipe_[1] >= 0) {
    const char b = 0;
    (void)!::write(wakePipe_[1], &b, 1);
  }
  // The join comes before any close: the worker polls these descriptors and could still accept a
  // peer.
  if (worker_.joinable()) worker_.join();
  SetPeer(-1);
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    ::unlink(socketPath_.c_str());
  }
  for (int& fd : wakePipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  pty_.Close();
}

// Takes ownership of fd, -1 meaning no peer, and closes the one before it. The pin is written only
// when a peer comes or goes, so a Stop without one leaves it alone.
void ModuleSim::SetPeer(int fd) {
  int old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    old = peerFd_;
    peerFd_ = fd;
  }
  if (old >= 0) ::close(old);
  if (old >= 0 || fd >= 0) platform::SetPinLevel(options_.ceddkPins ? 94 : 65, fd >= 0 ? 1 : 0);
  changed_.notify_all();
}

void ModuleSim::Serve() {
  char buffer[4096];
  while (!stop_) {
    int peer;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      peer = peerFd_;
    }
    pollfd fds[4] = {{pty_.MasterFd(), POLLIN, 0}, {listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}, {peer, POLLIN, 0}};
    // Without a peer the fourth entry holds -1 and is left out of the poll.
    const int count = peer >= 0 ? 4 : 3;
    // The timeout lets an idle worker still look at the reset line about twice a second.
    if (::poll(fds, count, 500) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (stop_) break;
    FollowResetLine();
    if (fds[0].revents & POLLIN) {
      const std::size_t n = pty_.Read(buffer, sizeof buffer, 0);
      if (n > 0) OnProgramBytes(std::string(buffer, n));
    }
    if (fds[1].revents & POLLIN) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        bool busy;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          busy = peerFd_ >= 0;
        }
        if (busy) {
          ::close(fd);  // one peer at a time
        } else {
          SetPeer(fd);
        }
      }
    }
    // The peer is still the one polled, because a newcomer is turned away above while one is
    // connected. A hang-up is also read through recv, so bytes sent before it are relayed first.
    if (count == 4 && (fds[3].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
      if (n <= 0) {
        SetPeer(-1);
      } else {
        pty_.Write(buffer, static_cast<std::size_t>(n));
      }
    }
  }
}

void ModuleSim::FollowResetLine() {
  std::ifstream log(gpioLogPath_, std::ios::binary);
  if (!log) return;
  log.seekg(0, std::ios::end);
  const auto end = static_cast<std::uint64_t>(log.tellg());
  if (end < gpioLogOffset_) gpioLogOffset_ = 0;  // a new log
  if (end == gpioLogOffset_) return;
  log.seekg(static_cast<std::streamoff>(gpioLogOffset_));
  // Only the bytes added since the last look are read, and the offset moves by what was really
  // read.
  std::string fresh(end - gpioLogOffset_, '\0');
  log.read(fresh.data(), static_cast<std::streamsize>(fresh.size()));
  fresh.resize(static_cast<std::size_t>(log.gcount()));
  gpioLogOffset_ += fresh.size();
  gpioLogPartial_ += fresh;
  const std::string resetPin = options_.ceddkPins ? "65" : "63";
  std::size_t at = 0;
  bool reset = false;
  for (std::size_t nl; (nl = gpioLogPartial_.find('\n', at)) != std::string::npos; at = nl + 1) {
    // "<ms> <pin> [<name> ]<level>"; direction lines end in "dir <in|out>".
    std::istringstream line(gpioLogPartial_.substr(at, nl - at));
    std::vector<std::string> words;
    for (std::string w; line >> w;) words.push_back(w);
    // "1200 63 0" resets the default module: pin 63, last word 0, and the word before it is not
    // "dir". A level of 1 does not.
    if (words.size() >= 3 && words[1] == resetPin && words.back() == "0" && words[words.size() - 2] != "dir") {
      reset = true;
    }
  }
  // Drops the finished lines; a line cut off by the read waits for its rest.
  gpioLogPartial_.erase(0, at);
  if (!reset) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Several zeros found in one look count as one reset. The module's name, the received bytes
    // and the peer survive it.
    ++resets_;
    probes_ = 0;
    cmdAnswered_ = false;
    commandMode_ = false;
    settings_ = 0;
    line_.clear();
  }
  changed_.notify_all();
}

void ModuleSim::OnProgramBytes(const std::string& bytes) {
  // Looks again because a pulse may have been logged between Serve's look and the read of these
  // bytes.
  FollowResetLine();
  LogEntry entry{platform::HostMonotonicMs(), bytes};
  WriteLogLine(entry);
  std::string relay;
  std::vector<std::string> answers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    received_ += bytes;
    log_.push_back(entry);
    for (char c : bytes) {
      // The mode is checked for each byte, so settings that follow the answered "$" in the same
      // read are already taken as command lines.
      if (commandMode_) {
        line_ += c;
        if (c != '\n') continue;
        std::string line = line_.substr(0, line_.size() - 1);
        line_.clear();
        if (line == "---") {
          commandMode_ = false;
          continue;
        }
        if (line.rfind("SN,", 0) == 0) name_ = line.substr(3);
        // With settingsAnswered = 2 the settings counted 0 and 1 are answered and later ones stay
        // silent, though they still count and a name is still kept.
        if (options_.settingsAnswered < 0 || settings_ < options_.settingsAnswered) answers.push_back("AOK");
        // Probes are swallowed, not relayed. Once one has been answered, "$" is relayed like any
        // other byte.
        ++settings_;
      } else if (c == '$' && !cmdAnswered_) {
        ++probes_;
        if (options_.cmdOnProbe > 0 && probes_ == options_.cmdOnProbe) {
          cmdAnswered_ = true;
          commandMode_ = true;
          if (options_.splitCmd) {
            answers.push_back("CM");
            answers.push_back("D");
          } else {
            answers.push_back("CMD");
          }
        }
      } else {
        relay += c;
      }
    }
  }
  changed_.notify_all();
  // Answers are written after the lock is released, so the pause of a split answer does not hold
  // up the query methods.
  for (std::size_t i = 0; i < answers.size(); ++i) {
    pty_.Write(answers[i]);
    // The halves of a split answer must reach the program as two reads.
    if (options_.splitCmd && answers[i] == "CM") ::usleep(200 * 1000);
  }
  int peer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    peer = peerFd_;
  }
  // Without a peer the bytes are not kept for a later one, but Received still has them.
  if (!relay.empty() && peer >= 0) WriteAll(peer, relay.data(), relay.size());
}

void ModuleSim::WriteLogLine(const LogEntry& entry) {
  if (options_.logFile.empty()) return;
  std::string line = std::to_string(entry.ms);
  char hex[4];
  // Bytes are taken as unsigned so that each gives two digits, which with the blank and the
  // terminator fill hex. "Z\n" at 1500 becomes "1500 5A 0A  |Z.|".
  for (unsigned char c : entry.bytes) {
    std::snprintf(hex, sizeof hex, " %02X", c);
    line += hex;
  }
  line += "  |";
  for (unsigned char c : entry.bytes) line += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
  line += "|\n";
  if (FILE* f = std::fopen(options_.logFile.c_str(), "a")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
}

std::string ModuleSim::Received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::vector<LogEntry> ModuleSim::Log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

// Bytes received before the call count too. The predicate runs with mutex_ held, so it must not
// call this object's locking methods, such as Probes.
bool ModuleSim::WaitForReceived(const std::function<bool(const std::string&)>& pred, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(received_); });
}

int ModuleSim::Resets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return resets_;
}

int ModuleSim::Probes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return probes_;
}

bool ModuleSim::InCommandMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commandMode_;
}

std::string ModuleSim::ModuleName() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return name_;
}

bool ModuleSim::PeerConnected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return peerFd_ >= 0;
}

// Writes straight to the line from the caller's thread, whatever mode the module is in.
bool ModuleSim::SendToProgram(std::string_view bytes) { return pty_.Write(bytes); }

}  // namespace sim::bluetooth

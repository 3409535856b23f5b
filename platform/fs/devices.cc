#include "platform/fs/devices.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "platform/core/root.h"
#include "platform/core/text.h"

namespace platform {

namespace {

constexpr int kRescanMs = 150;

// Created when missing, so that the watcher has a folder to watch.
std::string DevFolder() { return DevPath(""); }

std::set<std::string> ScanDevices(const std::string& devFolder) {
  std::set<std::string> names;
  DIR* dir = opendir(devFolder.c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    std::string_view name = e->d_name;
    if (!IsDeviceEntryName(name)) continue;
    struct stat st;
    // stat follows the link: a terminal that has gone fails here.
    std::string host = devFolder + "/" + std::string(name);
    if (stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    names.insert(std::string(name));
  }
  closedir(dir);
  return names;
}

}  // namespace

bool IsDeviceEntryName(std::string_view entry) {
  if (entry.size() != 4) return false;
  for (int i = 0; i < 3; ++i)
    if (entry[i] < 'A' || entry[i] > 'Z') return false;
  return entry[3] >= '0' && entry[3] <= '9';
}

std::vector<std::u16string> EnumerateDevices() {
  std::vector<std::u16string> out;
  for (const auto& name : ScanDevices(DevFolder())) out.push_back(Utf8ToWide(name + ":"));
  return out;
}

struct DeviceWatcher::State {
  ~State() {
    if (wakeFd >= 0) close(wakeFd);
  }
  std::thread thread;
  std::atomic<bool> stop{false};
  int wakeFd = -1;
  std::string devFolder;
  Callback callback;
  std::set<std::string> known;

  void Run();
  void Notify(bool arrived, const std::string& name);
};

void DeviceWatcher::State::Notify(bool arrived, const std::string& name) {
  if (stop.load()) return;
  try {
    callback(arrived, Utf8ToWide(name + ":"));
  } catch (...) {
    // A throwing receiver must not end the watcher or the process.
  }
}

void DeviceWatcher::State::Run() {
  int inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  int watch = -1;
  const std::uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                               IN_DELETE_SELF | IN_MOVE_SELF;
  while (!stop.load()) {
    if (inotifyFd >= 0 && watch < 0) watch = inotify_add_watch(inotifyFd, devFolder.c_str(), events);
    pollfd fds[2] = {{wakeFd, POLLIN, 0}, {inotifyFd, POLLIN, 0}};
    poll(fds, inotifyFd >= 0 ? 2 : 1, kRescanMs);
    if (stop.load()) break;
    if (inotifyFd >= 0 && (fds[1].revents & POLLIN)) {
      alignas(inotify_event) char buf[4096];
      ssize_t n;
      while ((n = read(inotifyFd, buf, sizeof buf)) > 0) {
        for (char* p = buf; p < buf + n;) {
          auto* ev = reinterpret_cast<inotify_event*>(p);
          // dev/ itself went away or moved: watch it again once it is back.
          if (ev->mask & IN_IGNORED) watch = -1;
          p += sizeof(inotify_event) + ev->len;
        }
      }
    }
    std::set<std::string> now = ScanDevices(devFolder);
    for (const auto& name : known)
      if (!now.count(name)) Notify(false, name);
    for (const auto& name : now)
      if (!known.count(name)) Notify(true, name);
    known = std::move(now);
  }
  if (inotifyFd >= 0) close(inotifyFd);
}

DeviceWatcher::DeviceWatcher() = default;

DeviceWatcher::~DeviceWatcher() { Stop(); }

bool DeviceWatcher::Start(Callback callback) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_) return false;
  auto state = std::make_shared<State>();
  state->devFolder = DevFolder();
  state->callback = std::move(callback);
  state->known = ScanDevices(state->devFolder);
  state->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->wakeFd < 0) return false;
  try {
    // The thread owns a reference, so a Stop from inside the callback can
    // let go of the watcher while the thread finishes.
    state->thread = std::thread([state] { state->Run(); });
  } catch (...) {
    return false;
  }
  state_ = std::move(state);
  return true;
}

void DeviceWatcher::Stop() {
  std::shared_ptr<State> state;
  {
    // Held only to take the state: a callback that calls Stop while another
    // thread waits here for the watcher thread must not block on it.
    std::lock_guard<std::mutex> lock(mutex_);
    state = std::move(state_);
  }
  if (!state) return;
  state->stop.store(true);
  std::uint64_t one = 1;
  (void)!write(state->wakeFd, &one, sizeof one);
  if (state->thread.get_id() == std::this_thread::get_id()) {
    state->thread.detach();
  } else {
    state->thread.join();
  }
}

bool DeviceWatcher::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_ != nullptr;
}

}  // namespace platform

// The panel's command lines: the input is what one client writes to the
// panel socket of a running host (the test page shown), answered command by
// command until the client ends its side. Lines whose command would end the
// host (`quit`), write a file (`snap`) or hold a GPIO key down for real time
// (`key`) are left out; every other line reaches the server as written.
#include <sys/socket.h>
#include <sys/un.h>

#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "fuzz/fuzz_support.h"
#include "platform/core/root.h"
#include "platform/ui/panel.h"
#include "tests/platform/ui/ui_test_support.h"

namespace {

using namespace uitest;

// Starts the host on a thread of its own, which then runs its dialog loop for
// the rest of the run; returns the panel socket's path once it listens.
std::string StartHost() {
  static std::string path = [] {
    fuzz::DeviceRoot();
    std::mutex mutex;
    std::condition_variable cv;
    int state = 0;  // 1 listening, -1 failed
    std::thread([&] {
      auto fail = [&] {
        std::lock_guard<std::mutex> g(mutex);
        state = -1;
        cv.notify_all();
      };
      if (platform::Failed(StartRuntime())) return fail();
      Ref<Application> app;
      GetApplication(&app);
      Ref<UserControl> main, page;
      if (platform::Failed(app->CreateUserControl(kMainId, &main)) ||
          platform::Failed(app->CreateUserControl(kPageId, &page))) {
        return fail();
      }
      page->SetName(u"2");
      std::static_pointer_cast<MainPage>(main)->FindName<Grid>(u"HostGrid")->AddChild(page);
      HostParameters params;
      params.style = WS_VISIBLE;
      params.title = u"Kalvor";
      params.allowMultipleThreads = true;
      Ref<VisualHost> host;
      if (platform::Failed(app->CreateHost(params, main, &host))) return fail();
      if (platform::Failed(StartPanel(host, PanelKeys::Q57(), [page] {
            PanelScreen s;
            s.page = "2";
            s.roots.push_back(page);
            return s;
          }))) {
        return fail();
      }
      {
        std::lock_guard<std::mutex> g(mutex);
        state = 1;
        cv.notify_all();
      }
      std::uint32_t code = 0;
      host->StartDialog(&code);
    }).detach();
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [&] { return state != 0; });
    if (state < 0) __builtin_trap();
    return platform::DevPath("panel");
  }();
  return path;
}

// The command word as the server reads it.
std::string Word(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

}  // namespace

// Fontconfig keeps its font cache for the life of the process; the first
// input that lays out text fills it, which the leak check would take for a
// leak of that input.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = StartHost();
  std::string sent;
  std::size_t start = 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  while (start < input.size()) {
    std::size_t end = input.find('\n', start);
    const bool whole = end != std::string::npos;
    if (!whole) end = input.size();
    const std::string line = input.substr(start, end - start);
    const std::string word = Word(line);
    if (word != "quit" && word != "snap" && word != "key") sent += line + (whole ? "\n" : "");
    start = end + 1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) __builtin_trap();
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) __builtin_trap();
  // The server answers line by line while this writes; a long input with many
  // short commands fills its answers' buffer, so both run at once.
  std::thread reader([fd] {
    char buf[4096];
    std::size_t got = 0;
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) got += static_cast<std::size_t>(n);
    fuzz::Touch(&got, sizeof got);
  });
  std::size_t at = 0;
  while (at < sent.size()) {
    const ssize_t n = ::send(fd, sent.data() + at, sent.size() - at, MSG_NOSIGNAL);
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  reader.join();
  ::close(fd);
  return 0;
}

#include "platform/ui/panel.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/core/thread.h"
#include "platform/gpio/gpio.h"
#include "platform/net/socket.h"
#include "platform/ui/host_state.h"
#include "platform/ui/internal.h"
#include "platform/ui/render.h"

namespace platform::ui {

namespace {

// ---- screen walking (runtime lock held)

std::string Quote(const std::u16string& text) {
  // Control characters other than the three named ones are written as \xHH:
  // shown raw they would act on the terminal that reads the listing.
  std::u16string plain;
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      plain += u'\\';
      plain += c;
    } else if (c == u'\n') {
      plain += u"\\n";
    } else if (c == u'\r') {
      plain += u"\\r";
    } else if (c == u'\t') {
      plain += u"\\t";
    } else if (IsControlCharacter(c)) {
      plain += EscapeControls(std::u16string_view(&c, 1));
    } else {
      plain += c;
    }
  }
  return "\"" + WideToUtf8(plain) + "\"";
}

// What an element shows: its own text, or for a container the first text
// among its visible children, as the screen shows it (a collapsed child's
// text is not on the screen).
std::u16string ShownText(const Element& e) {
  switch (e.GetKind()) {
    case Kind::TextBlock:
    case Kind::TextBox:
    case Kind::Button:
    case Kind::RadioButton:
    case Kind::ListBoxItem: return DisplayText(e);
    default: break;
  }
  for (auto& c : Internal::Children(const_cast<Element&>(e))) {
    if (!c || c->GetKind() == Kind::UserControl || c->GetVisibility() != Visibility::Visible) continue;
    std::u16string t = ShownText(*c);
    if (!t.empty()) return t;
  }
  return {};
}

std::string FormatNumber(double v) {
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, p) : "0";
}

struct Visit {
  std::string path;
  Ref<Element> element;
};

// With `hidden` the walk also enters what is not shown (to tell an element
// the page has but hides from one it does not have).
void Walk(const Ref<Element>& e, const std::string& prefix, bool isRoot, std::vector<Visit>& out,
          bool hidden = false) {
  if (!hidden && e->GetVisibility() != Visibility::Visible) return;
  std::string name = WideToUtf8(e->Name());
  std::string inner = prefix;
  if (!isRoot) {
    if (!name.empty()) out.push_back({prefix + name, e});
    if (e->GetKind() == Kind::UserControl && !name.empty()) inner = prefix + name + ".";
  }
  const std::size_t n = e->VisualChildCount();
  for (std::size_t i = 0; i < n; ++i) {
    Ref<Element> c = e->VisualChild(i);
    if (!c) continue;
    if (c->GetKind() == Kind::ListBoxItem && c->Name().empty() && !name.empty() && (hidden || c->IsVisible())) {
      out.push_back({prefix + name + "#" + std::to_string(i), c});
    }
    Walk(c, inner, false, out, hidden);
  }
}

std::vector<Visit> WalkScreen(const PanelScreen& screen, bool hidden = false) {
  std::vector<Visit> out;
  for (auto& r : screen.roots) {
    if (r && (hidden || r->IsShown())) Walk(r, "", true, out, hidden);
  }
  return out;
}

std::string Line(const Visit& v) {
  const Element& e = *v.element;
  std::string line = v.path + " " + KindName(e.GetKind()) + " " +
                     (e.IsEffectivelyEnabled() ? "enabled" : "disabled");
  if (e.GetKind() == Kind::RadioButton) {
    line += static_cast<const RadioButton&>(e).IsChecked() ? " checked" : " unchecked";
  }
  line += " " + Quote(ShownText(e));
  if (auto* b = dynamic_cast<const ButtonBase*>(&e)) {
    std::u16string caption = b->Text();
    if (!caption.empty()) line += " caption " + Quote(caption);
  }
  if (e.GetKind() == Kind::ProgressBar) {
    auto& p = static_cast<const ProgressBar&>(e);
    line += " value " + FormatNumber(p.Value()) + " of " + FormatNumber(p.Minimum()) + ".." +
            FormatNumber(p.Maximum());
  }
  if (e.GetKind() == Kind::ListBox) {
    line += " selected " + std::to_string(static_cast<const ListBox&>(e).SelectedIndex());
  }
  return line + "\n";
}

PanelScreen WholeTree(const Ref<VisualHost>& host) {
  PanelScreen s;
  s.roots.push_back(host->RootElement());
  return s;
}

// ---- the server

std::atomic<int> gIdleTimeoutMs{kPanelIdleTimeoutMs};

struct Completion {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;  // guarded by mutex
  std::string output;
};

struct PanelServer : std::enable_shared_from_this<PanelServer> {
  std::weak_ptr<VisualHost> host;
  PanelKeys keys{};
  PanelDisks disks;
  PanelScreenSource source;
  std::string path;
  int listenFd = -1;
  int wake[2] = {-1, -1};
  std::thread acceptor;
  std::mutex clientsMutex;
  std::set<int> clients;  // guarded by clientsMutex
  std::set<std::shared_ptr<Completion>> waiting;  // guarded by clientsMutex
  std::atomic<bool> stopping{false};
  bool acceptFailing = false;  // acceptor thread only

  // Each client holds a thread and a file handle; idle ones beyond this
  // could starve the program of handles it needs (the GPIO bank, the
  // database).
  static constexpr std::size_t kMaxClients = 16;
  static constexpr int kAcceptBackoffMs = 100;
  // Longer than any hold a page waits for; the answer comes after it.
  static constexpr int kMaxHoldMs = 60000;

  void Stop() {
    if (stopping.exchange(true)) return;
    char c = 0;
    (void)!::write(wake[1], &c, 1);
    if (acceptor.joinable()) {
      if (acceptor.get_id() == std::this_thread::get_id()) {
        acceptor.detach();
      } else {
        acceptor.join();
      }
    }
    {
      std::lock_guard<std::mutex> g(clientsMutex);
      for (int fd : clients) ::shutdown(fd, SHUT_RDWR);
      // Commands waiting for a UI thread that is gone give up now.
      for (auto& c : waiting) {
        std::lock_guard<std::mutex> cg(c->mutex);
        c->cv.notify_all();
      }
    }
    ::close(listenFd);
    ::unlink(path.c_str());
  }

  void Accept() {
    for (;;) {
      pollfd fds[2] = {{listenFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      int r = ::poll(fds, 2, -1);
      if (stopping) return;
      if (r < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (!(fds[0].revents & POLLIN)) continue;
      int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          // The client stays queued and the socket readable: polling again
          // at once would spin a core until a file handle comes free.
          if (!acceptFailing) DebugOutA(std::string("panel: cannot accept a client: ") + std::strerror(errno) + "\n");
          acceptFailing = true;
          pollfd wakeOnly{wake[0], POLLIN, 0};
          ::poll(&wakeOnly, 1, kAcceptBackoffMs);
        }
        continue;
      }
      acceptFailing = false;
      {
        std::lock_guard<std::mutex> g(clientsMutex);
        if (clients.size() >= kMaxClients) {
          // Never waited for: the acceptor serves every client.
          SendAll(fd, "error: too many panel clients\n", 0);
          ::close(fd);
          continue;
        }
        clients.insert(fd);
      }
      auto self = shared_from_this();
      if (!StartThread([self, fd] { self->Serve(fd); })) {
        std::lock_guard<std::mutex> g(clientsMutex);
        clients.erase(fd);
        ::close(fd);
      }
    }
  }

  // An answer the client does not take within the idle time closes it, as
  // silence does: a client that sends commands and never reads its answers
  // would otherwise hold its place (and its thread) for good.
  static bool SendAll(int fd, const std::string& text, int timeoutMs = gIdleTimeoutMs.load()) {
    if (platform::net::SendAllWithin(fd, text.data(), text.size(), timeoutMs)) return true;
    if (platform::net::LastSocketError() == ETIMEDOUT) {
      DebugOutA("panel: closed a client that took no answer within " + std::to_string(timeoutMs) + " ms\n");
    }
    return false;
  }

  void Serve(int fd) {
    constexpr std::size_t kMaxLine = 4096;
    std::string buffer;
    bool overflow = false;
    char chunk[512];
    const auto idleDeadline = [] { return HostMonotonicMs() + static_cast<std::uint64_t>(gIdleTimeoutMs.load()); };
    std::uint64_t deadline = idleDeadline();
    for (;;) {
      const std::uint64_t now = HostMonotonicMs();
      pollfd p{fd, POLLIN, 0};
      const int ready = now < deadline ? ::poll(&p, 1, static_cast<int>(std::min<std::uint64_t>(deadline - now, INT_MAX))) : 0;
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        DebugOutA("panel: closed a client that sent no whole command within " +
                  std::to_string(gIdleTimeoutMs.load()) + " ms\n");
        break;
      }
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bool ok = true;
      for (ssize_t i = 0; i < n && ok; ++i) {
        char c = chunk[i];
        if (c != '\n') {
          if (buffer.size() < kMaxLine) {
            buffer += c;
          } else {
            overflow = true;
          }
          continue;
        }
        std::string answer = overflow ? "error: line too long\n" : Execute(buffer, fd);
        overflow = false;
        buffer.clear();
        ok = answer.empty() || SendAll(fd, answer);
        deadline = idleDeadline();
      }
      if (!ok || stopping) break;
    }
    {
      std::lock_guard<std::mutex> g(clientsMutex);
      clients.erase(fd);
    }
    ::close(fd);
  }

  // Runs fn on the UI thread and waits for it: after every message posted
  // before it has been handled. False when the UI thread never got to it.
  bool OnUi(const Ref<VisualHost>& h, std::function<std::string()> fn, std::string* output) {
    auto done = std::make_shared<Completion>();
    {
      std::lock_guard<std::mutex> g(clientsMutex);
      if (stopping) return false;
      waiting.insert(done);
    }
    h->PostTask([done, fn = std::move(fn)] {
      std::string out = fn ? fn() : std::string();
      {
        std::lock_guard<std::mutex> g(done->mutex);
        done->output = std::move(out);
        done->done = true;
      }
      done->cv.notify_all();
    });
    std::unique_lock<std::mutex> lk(done->mutex);
    bool ok = WaitUntil(lk, done->cv, MonotonicMs() + 60000, [&] { return done->done || stopping.load(); });
    if (ok && done->done && output) *output = done->output;
    const bool finished = ok && done->done;
    lk.unlock();
    std::lock_guard<std::mutex> g(clientsMutex);
    waiting.erase(done);
    return finished;
  }

  PanelScreen Screen(const Ref<VisualHost>& h) { return source ? source() : WholeTree(h); }

  // One command of the panel: its word, its arguments for `help`, what it
  // does, and the function that answers it (empty: answered already).
  using Answer = std::string (PanelServer::*)(const Ref<VisualHost>&, const std::string& word,
                                             const std::vector<std::string>& args, int fd);
  struct Command {
    const char* word;
    const char* args;
    const char* what;
    Answer answer;
  };
  static const std::vector<Command>& Commands();

  // The answer to one command line; empty when it was sent already.
  std::string Execute(const std::string& raw, int fd) {
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::string word;
    in >> word;
    std::vector<std::string> args;
    for (std::string a; in >> a;) args.push_back(a);
    if (word.empty()) return "error: empty command\n";
    // Command words take any letter case, as key names do.
    const std::string cmd = Lower(word);
    for (const Command& c : Commands()) {
      if (cmd != c.word) continue;
      Ref<VisualHost> h = host.lock();
      if (!h) return "error: the window is gone\n";
      return (this->*c.answer)(h, cmd, args, fd);
    }
    return "error: unknown command '" + word + "' (help lists the commands)\n";
  }

  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  static constexpr const char* kUnanswered = "error: the program did not handle the command\n";

  std::string Help(const Ref<VisualHost>&, const std::string&, const std::vector<std::string>& args, int) {
    if (!args.empty()) return "error: help takes no arguments\n";
    std::string out;
    for (const Command& c : Commands()) {
      std::string head = std::string(c.word) + (*c.args ? " " : "") + c.args;
      head.resize(std::max<std::size_t>(head.size() + 2, 18), ' ');
      out += head + c.what + "\n";
    }
    return out + "ok\n";
  }

  std::string Show(const Ref<VisualHost>& h, const std::string&, const std::vector<std::string>& args, int) {
    if (!args.empty()) return "error: show takes no arguments\n";
    std::string out;
    if (!OnUi(h, [this, h] { return DescribeScreen(Screen(h)); }, &out)) return kUnanswered;
    return out + "ok\n";
  }

  std::string Touch(const Ref<VisualHost>& h, const std::string& cmd, const std::vector<std::string>& args, int) {
    if (args.size() != 1) return "error: " + cmd + " takes one element name\n";
    std::string why;
    const std::string& name = args[0];
    const bool posted = OnUi(h,
                             [&] {
                               std::string err;
                               Ref<Element> e = FindScreenElement(Screen(h), name, &err);
                               if (!e) return "error: " + err;
                               // A user touches only what the screen shows:
                               // a row scrolled out of its list is reached by
                               // scrolling the list first.
                               if (cmd != "release") {
                                 UiGuard g(UiLock());
                                 if (Ref<ListBox> list = ListHiding(e)) {
                                   return "error: " + name + " is out of view in list " +
                                          WideToUtf8(list->Name()) + "; scroll the list to bring it into view";
                                 }
                               }
                               bool ok = cmd == "click"   ? h->PostClick(e)
                                         : cmd == "press" ? h->PostPress(e)
                                                          : h->PostRelease(e);
                               return ok ? std::string() : "error: " + name + " takes no touch";
                             },
                             &why);
    if (!posted) return kUnanswered;
    if (!why.empty()) return why + "\n";
    return OnUi(h, nullptr, nullptr) ? "ok\n" : kUnanswered;
  }

  std::string Tap(const Ref<VisualHost>& h, const std::string&, const std::vector<std::string>& args, int) {
    int x = 0, y = 0;
    if (args.size() != 2 || !ParseNumber(args[0], &x) || !ParseNumber(args[1], &y) || x < 0 || y < 0 ||
        x >= kScreenWidth || y >= kScreenHeight) {
      return "error: tap takes X and Y on the 480 x 272 screen\n";
    }
    h->PostTap(x, y);
    return OnUi(h, nullptr, nullptr) ? "ok\n" : kUnanswered;
  }

  // A finger put down at the first point, moved in a straight line to the
  // second over MS milliseconds (a move every kDragStepMs), and lifted there.
  std::string Drag(const Ref<VisualHost>& h, const std::string&, const std::vector<std::string>& args, int) {
    int v[5] = {};
    bool good = args.size() == 5;
    for (std::size_t i = 0; good && i < 5; ++i) good = ParseNumber(args[i], &v[i]);
    auto onScreen = [](int x, int y) { return x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight; };
    if (!good || !onScreen(v[0], v[1]) || !onScreen(v[2], v[3]) || v[4] < 0 || v[4] > kMaxHoldMs) {
      return "error: drag takes X1 Y1 X2 Y2 on the 480 x 272 screen and 0 to " + std::to_string(kMaxHoldMs) +
             " ms\n";
    }
    const int steps = std::max(1, v[4] / kDragStepMs);
    h->PostTouch(v[0], v[1], true);
    for (int i = 1; i <= steps; ++i) {
      if (v[4] > 0) Sleep(static_cast<std::uint32_t>(v[4] / steps));
      h->PostTouchMove(v[0] + (v[2] - v[0]) * i / steps, v[1] + (v[3] - v[1]) * i / steps);
    }
    h->PostTouch(v[2], v[3], false);
    return OnUi(h, nullptr, nullptr) ? "ok\n" : kUnanswered;
  }
  static constexpr int kDragStepMs = 10;

  std::string Scan(const Ref<VisualHost>& h, const std::string&, const std::vector<std::string>& args, int) {
    if (args.empty()) return "error: scan takes one or more make codes\n";
    std::vector<int> codes;
    for (auto& a : args) {
      int c;
      if (!ParseNumber(a, &c) || c < 0 || c > 255) return "error: bad make code '" + a + "'\n";
      codes.push_back(c);
    }
    for (int c : codes) {
      PostMessage(h->ContainerWindow(), WM_KEYDOWN, 0, static_cast<std::intptr_t>(c) << 16);
      PostMessage(h->ContainerWindow(), WM_KEYUP, 0, static_cast<std::intptr_t>(c) << 16);
    }
    return OnUi(h, nullptr, nullptr) ? "ok\n" : kUnanswered;
  }

  std::string Key(const Ref<VisualHost>&, const std::string&, const std::vector<std::string>& args, int) {
    if (args.size() != 1) return "error: key takes one key name\n";
    std::uint32_t pin;
    if (!KeyPin(args[0], &pin)) {
      return "error: unknown key '" + args[0] + "' (EXIT MENU RECALL FUNCTION SAVE START START2 SAVE2)\n";
    }
    // Held down and then left up for longer than the key poll's period, so
    // that a `key` command right after this one is a press of its own.
    if (!TapKeyPin(pin)) return "error: cannot drive GPIO pin " + std::to_string(pin) + "\n";
    return "ok\n";
  }

  std::string Hold(const Ref<VisualHost>&, const std::string&, const std::vector<std::string>& args, int) {
    std::uint32_t pin;
    int ms = 0;
    if (args.size() != 2 || !KeyPin(args[0], &pin) || !ParseNumber(args[1], &ms) || ms < 1 || ms > kMaxHoldMs) {
      return "error: hold takes a key name (EXIT MENU RECALL FUNCTION SAVE START START2 SAVE2) and 1 to " +
             std::to_string(kMaxHoldMs) + " ms\n";
    }
    if (!HoldKeyPin(pin, static_cast<std::uint32_t>(ms))) return "error: cannot drive GPIO pin " + std::to_string(pin) + "\n";
    return "ok\n";
  }

  // `plug [N]` / `unplug [N]`: disk N (1 or 2) of PanelDisks. The folder is
  // made before the device entry and kept after it goes, as a disk keeps its
  // files; both are their owner's alone, as everything the program makes
  // under the root.
  std::string Disk(const Ref<VisualHost>&, const std::string& cmd, const std::vector<std::string>& args, int) {
    int n = 1;
    if (args.size() > 1 || (args.size() == 1 && (!ParseNumber(args[0], &n) || n < 1 || n > 2))) {
      return "error: " + cmd + " takes the disk's number, 1 (the default) or 2\n";
    }
    const std::string& folder = n == 1 ? disks.first : disks.second;
    if (folder.empty()) return "error: this program reads no USB disk\n";
    const std::string entry = DevPath(n == 1 ? "DSK3" : "DSK4");
    if (cmd == "unplug") {
      if (::unlink(entry.c_str()) != 0 && errno != ENOENT) {
        return "error: cannot remove " + entry + ": " + std::strerror(errno) + "\n";
      }
      return "ok\n";
    }
    const std::string path = DeviceRoot() + "/" + folder;
    struct stat st;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      return "error: cannot make " + path + ": " + std::strerror(errno) + "\n";
    }
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "error: " + path + " is not a folder\n";
    const int fd = ::open(entry.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return "error: cannot make " + entry + ": " + std::strerror(errno) + "\n";
    ::close(fd);
    return "disk " + std::to_string(n) + " is " + path + "\nok\n";
  }

  std::string Snap(const Ref<VisualHost>& h, const std::string&, const std::vector<std::string>& args, int) {
    if (args.size() != 1) return "error: snap takes one file name\n";
    const std::string& file = args[0];
    std::string target, why;
    if (!SnapTarget(file, &target, &why)) return "error: cannot write " + file + ": " + why + "\n";
    // Drawn into a new file of the target's folder and renamed into place: a
    // reader never sees half a picture, and a link named FILE is replaced,
    // never written through.
    const auto slash = target.rfind('/');
    std::string temp = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".snap-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return "error: cannot write " + file + ": " + std::strerror(errno) + "\n";
    ::close(fd);
    if (!OnUi(h,
              [&] {
                std::string err;
                if (Failed(SnapScreen(*h, temp, &err))) {
                  const auto colon = err.rfind(": ");
                  return "error: cannot write " + file + ": " + (colon == std::string::npos ? err : err.substr(colon + 2));
                }
                return std::string();
              },
              &why)) {
      ::unlink(temp.c_str());
      return kUnanswered;
    }
    if (why.empty() && ::rename(temp.c_str(), target.c_str()) != 0) {
      why = "error: cannot write " + file + ": " + std::strerror(errno);
    }
    if (!why.empty()) ::unlink(temp.c_str());
    return why.empty() ? "ok\n" : why + "\n";
  }

  // The host path `snap FILE` writes: FILE's folder must resolve inside the
  // device root or the pictures folder named at start (KALVOR_PICTURES),
  // since whoever can reach the socket must not make the program write
  // elsewhere. FILE is named as a PNG file, and an existing FILE must be a
  // regular file that is already a PNG picture (not a link): the rename
  // would otherwise put a picture in place of the database, the registry or
  // any other file the programs keep in the root, none of which is a PNG.
  static bool SnapTarget(const std::string& file, std::string* target, std::string* why) {
    const auto slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
      *why = "not a file name";
      return false;
    }
    if (!EndsWithPng(name)) {
      *why = "not a .png name";
      return false;
    }
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real)) {
      *why = std::strerror(errno);
      return false;
    }
    auto inside = [&](const char* base) {
      char realBase[PATH_MAX];
      if (!base || !*base || !::realpath(base, realBase)) return false;
      const std::string b = realBase, f = real;
      return f == b || b == "/" || (f.size() > b.size() && f.compare(0, b.size(), b) == 0 && f[b.size()] == '/');
    };
    if (!inside(DeviceRoot().c_str()) && !inside(std::getenv("KALVOR_PICTURES"))) {
      *why = "outside the device root and the pictures folder";
      return false;
    }
    *target = std::string(real) + (std::string_view(real) == "/" ? "" : "/") + name;
    struct stat st;
    if (::lstat(target->c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) {
        *why = S_ISLNK(st.st_mode) ? "it is a link" : "not a regular file";
        return false;
      }
      if (!IsPngFile(*target)) {
        *why = "it is not a picture";
        return false;
      }
    }
    return true;
  }

  static bool EndsWithPng(const std::string& name) {
    if (name.size() <= 4) return false;
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".png";
  }

  // Whether the regular file at `path` starts with the PNG signature. Opened
  // without blocking and without following a link, so that a FIFO or a link
  // put there after the look above is refused rather than waited on.
  static bool IsPngFile(const std::string& path) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    unsigned char head[8] = {};
    const bool png = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, head, sizeof head, 0) == 8 &&
                     std::memcmp(head, kSignature, sizeof head) == 0;
    ::close(fd);
    return png;
  }

  std::string Quit(const Ref<VisualHost>& h, const std::string&, const std::vector<std::string>& args, int fd) {
    if (!args.empty()) return "error: quit takes no arguments\n";
    // Answered from the UI thread before the window closes: once the loop
    // has ended the program may exit at once.
    std::shared_ptr<HostState> st = h->state();
    if (!OnUi(h,
              [st, fd] {
                SendAll(fd, "ok\n");
                st->closeCode = 0;
                st->closed = true;
                return std::string();
              },
              nullptr)) {
      return kUnanswered;
    }
    return std::string();
  }

  static bool ParseNumber(const std::string& s, int* out) {
    const char* b = s.data();
    const char* e = s.data() + s.size();
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      b += 2;
      base = 16;
    }
    auto [p, ec] = std::from_chars(b, e, *out, base);
    return b != e && ec == std::errc() && p == e;
  }

  bool KeyPin(const std::string& name, std::uint32_t* pin) const {
    const std::pair<const char*, std::uint32_t> table[] = {
        {"EXIT", keys.exit}, {"MENU", keys.menu},     {"RECALL", keys.recall}, {"FUNCTION", keys.function},
        {"SAVE", keys.save}, {"START", keys.start},   {"START2", keys.start2}, {"SAVE2", keys.save2},
    };
    for (auto& [n, p] : table) {
      if (NarrowCompareNoCase(name, n) == 0) {
        *pin = p;
        return true;
      }
    }
    return false;
  }
};

const std::vector<PanelServer::Command>& PanelServer::Commands() {
  // Never destroyed: a client's thread may still look a command up while the
  // program exits.
  static const std::vector<Command>& table = *new std::vector<Command>{
      {"help", "", "lists the commands", &PanelServer::Help},
      {"show", "", "lists the shown page's elements", &PanelServer::Show},
      {"click", "NAME", "a touch on the element: pressed, then released", &PanelServer::Touch},
      {"press", "NAME", "the first half of a click: the element held down", &PanelServer::Touch},
      {"release", "NAME", "the second half of a click", &PanelServer::Touch},
      {"tap", "X Y", "a touch at a point of the 480 x 272 screen", &PanelServer::Tap},
      {"drag", "X1 Y1 X2 Y2 MS", "a finger moved on the screen from one point to another in MS ms", &PanelServer::Drag},
      {"key", "NAME", "a front-panel key: EXIT MENU RECALL FUNCTION SAVE START START2 SAVE2", &PanelServer::Key},
      {"hold", "NAME MS", "a front-panel key held down for MS milliseconds (START of a manual HV test)", &PanelServer::Hold},
      {"plug", "[1|2]", "plugs in a USB disk: its folder under the device root and its device entry", &PanelServer::Disk},
      {"unplug", "[1|2]", "pulls the USB disk out (its folder and files stay)", &PanelServer::Disk},
      {"scan", "CODE...", "keyboard make codes (PS/2 set 2, decimal or 0x hex)", &PanelServer::Scan},
      {"snap", "FILE", "writes the screen as a 480 x 272 PNG file", &PanelServer::Snap},
      {"quit", "", "closes the program's window", &PanelServer::Quit},
  };
  return table;
}

}  // namespace

std::string DescribeScreen(const PanelScreen& screen) {
  UiGuard g(UiLock());
  std::string out = "page " + (screen.page.empty() ? std::string("-") : screen.page) + "\n";
  for (auto& v : WalkScreen(screen)) out += Line(v);
  return out;
}

Ref<Element> FindScreenElement(const PanelScreen& screen, std::string_view name, std::string* why) {
  UiGuard g(UiLock());
  auto visits = WalkScreen(screen);
  Ref<Element> found;
  for (auto& v : visits) {
    if (v.path == name) found = v.element;
  }
  if (!found) {
    // A bare name: the topmost (last walked) shown element of that name.
    for (auto& v : visits) {
      if (WideToUtf8(v.element->Name()) == name) found = v.element;
    }
  }
  if (!found) {
    bool hidden = false;
    for (auto& v : WalkScreen(screen, true)) {
      if (v.path == name || WideToUtf8(v.element->Name()) == name) hidden = true;
    }
    if (why) *why = hidden ? std::string(name) + " is not shown on this page" : "no visible element " + std::string(name);
    return nullptr;
  }
  if (!found->IsEffectivelyEnabled()) {
    if (why) *why = std::string(name) + " is disabled";
    return nullptr;
  }
  return found;
}

namespace {

bool SocketAnswers(const sockaddr_un& addr) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return answers;
}

}  // namespace

void SetPanelIdleTimeoutMs(int ms) { gIdleTimeoutMs = ms; }

HResult StartPanel(const Ref<VisualHost>& host, const PanelKeys& keys, PanelScreenSource source, PanelDisks disks) {
  if (!host) return E_INVALIDARG;
  std::shared_ptr<HostState> st = host->state();
  if (st->stopPanel) return E_FAIL;
  auto server = std::make_shared<PanelServer>();
  server->host = host;
  server->keys = keys;
  server->disks = std::move(disks);
  server->source = std::move(source);
  server->path = DevPath("panel");
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (server->path.size() >= sizeof addr.sun_path) {
    DebugOutA("panel: socket path too long: " + server->path + "\n");
    return E_FAIL;
  }
  std::memcpy(addr.sun_path, server->path.c_str(), server->path.size() + 1);
  // A socket file left by an earlier run is replaced; one that answers
  // belongs to a program still running, which must stay reachable.
  if (SocketAnswers(addr)) {
    DebugOutA("panel: " + server->path + " answers already; another program serves it\n");
    return E_FAIL;
  }
  ::unlink(server->path.c_str());
  server->listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (server->listenFd < 0) return E_FAIL;
  // The panel drives the instrument (HV tests included) and writes files:
  // the owner's alone, set before anyone can connect.
  if (::bind(server->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(server->path.c_str(), 0600) != 0 || ::listen(server->listenFd, 8) != 0 ||
      ::pipe2(server->wake, O_CLOEXEC) != 0) {
    DebugOutA("panel: cannot listen on " + server->path + ": " + std::strerror(errno) + "\n");
    ::close(server->listenFd);
    return E_FAIL;
  }
  server->acceptor = std::thread([server] { server->Accept(); });
  st->stopPanel = [server] {
    server->Stop();
    ::close(server->wake[0]);
    ::close(server->wake[1]);
  };
  return S_OK;
}

}  // namespace platform::ui

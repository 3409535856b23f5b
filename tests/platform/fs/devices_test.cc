/*
 * Checks which entries of a dev folder count as devices and how a watcher reports them coming and
 * going. The watcher tests make a temporary root first, start the watcher on it, change dev, then
 * poll a Recorder that the callback fills before comparing its list. Where silence is expected, a
 * second watcher's notices show that enough time has passed.
 */
#include "platform/fs/devices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/temp_root.h"

namespace {

using testing_support::TempRoot;
using testing_support::WaitFor;

TEST(DeviceNames, OnlyThreeCapitalsAndADigit) {
  struct {
    const char* entry;
    bool device;
  } cases[] = {
      {"COM1", true},  {"LPT2", true},   {"DSK3", true},      {"KBD1", true},
      {"COM0", true},  {"com1", false},  {"COM", false},      {"COM10", false},
      {"gpio", false}, {"panel", false}, {"debug.log", false}, {"CO1M", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::IsDeviceEntryName(c.entry), c.device) << c.entry;
}

TEST(EnumerateDevices, ListsResolvingEntriesByLegacyName) {
  TempRoot root;
  root.Write("dev/DSK3", "");
  root.Write("dev/gpio", std::string(256, '\1'));
  root.Write("dev/sound.log", "");
  root.MakeDir("dev/KBD9");  // a folder is never a device
  ASSERT_EQ(symlink("/dev/null", (root / "dev/LPT1").c_str()), 0);
  ASSERT_EQ(symlink("/dev/pts/no-such-terminal", (root / "dev/COM6").c_str()), 0);
  EXPECT_EQ(platform::EnumerateDevices(), (std::vector<std::u16string>{u"DSK3:", u"LPT1:"}))
      << "COM6's terminal has closed, so COM6: is absent";
}

// Turns notices into strings, + for an arrival and - for a removal, so one list shows both kind
// and order. The lock lets a callback append from another thread while the test polls.
class Recorder {
 public:
  void operator()(bool arrived, std::u16string name) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back((arrived ? u"+" : u"-") + name);
  }
  // Returns a copy made under the lock, so callers can index it while more notices arrive.
  std::vector<std::u16string> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::u16string> events_;
};

TEST(DeviceWatcher, ReportsArrivalAndRemovalWhileRunning) {
  TempRoot root;
  root.Write("dev/COM1", "");  // present at start: no notice
  // Declared before the watcher so that it is destroyed after it; the callback holds a reference
  // to it.
  Recorder rec;
  platform::DeviceWatcher watcher;
  ASSERT_TRUE(watcher.Start([&rec](bool a, std::u16string n) { rec(a, std::move(n)); }));
  // The refused call must also leave the first callback in place, since the notices below still
  // have to reach rec.
  EXPECT_FALSE(watcher.Start([](bool, std::u16string) {})) << "a running watcher does not start twice";

  root.Write("dev/DSK1", "");
  ASSERT_TRUE(WaitFor([&] { return rec.Events().size() >= 1; }, 3000))
      << "no arrival notice for DSK1 within 3 s";
  EXPECT_EQ(rec.Events(), std::vector<std::u16string>{u"+DSK1:"});

  ASSERT_EQ(unlink((root / "dev/DSK1").c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return rec.Events().size() >= 2; }, 3000))
      << "no removal notice for DSK1 within 3 s";
  EXPECT_EQ(rec.Events(), (std::vector<std::u16string>{u"+DSK1:", u"-DSK1:"}));

  // A link whose terminal goes away is a removal, though dev/ is unchanged.
  std::string target = root / "terminal";
  root.Write("terminal", "");
  ASSERT_EQ(symlink(target.c_str(), (root / "dev/COM6").c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return rec.Events().size() >= 3; }, 3000)) << "no arrival notice for COM6";
  ASSERT_EQ(unlink(target.c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return rec.Events().size() >= 4; }, 3000))
      << "no removal notice when COM6's terminal went away";
  EXPECT_EQ(rec.Events()[2], u"+COM6:");
  EXPECT_EQ(rec.Events()[3], u"-COM6:");

  watcher.Stop();
  EXPECT_FALSE(watcher.Running());
  // A second watcher's notices of two later changes follow any notice the
  // stopped one could still have given for the first.
  Recorder later;
  platform::DeviceWatcher sentinel;
  ASSERT_TRUE(sentinel.Start([&later](bool a, std::u16string n) { later(a, std::move(n)); }));
  root.Write("dev/DSK4", "");
  root.Write("dev/DSK5", "");
  ASSERT_TRUE(WaitFor([&] { return later.Events().size() >= 2; }, 3000))
      << "the second watcher never reported DSK4 and DSK5";
  // Two notices each for DSK1 and COM6 make 4; DSK4 or DSK5 would raise the count.
  EXPECT_EQ(rec.Events().size(), 4u) << "a stopped watcher still reported a change";
}

TEST(DeviceWatcher, StopFromInsideTheCallbackDoesNotDeadlock) {
  TempRoot root;
  platform::DeviceWatcher watcher;
  std::atomic<int> calls{0};
  ASSERT_TRUE(watcher.Start([&](bool, std::u16string) {
    ++calls;
    // A Stop that waited here for the running callback to end would wait for itself.
    watcher.Stop();
  }));
  // A second watcher sees the same changes and one more after them.
  Recorder later;
  platform::DeviceWatcher sentinel;
  ASSERT_TRUE(sentinel.Start([&later](bool a, std::u16string n) { later(a, std::move(n)); }));
  root.Write("dev/DSK3", "");
  root.Write("dev/DSK4", "");
  ASSERT_TRUE(WaitFor([&] { return calls.load() >= 1; }, 3000)) << "the callback never ran";
  ASSERT_TRUE(WaitFor([&] { return later.Events().size() >= 2; }, 3000))
      << "the second watcher never reported DSK3 and DSK4";
  // Made after the first callback has run, so a watcher still at work would have a fresh change to
  // report.
  root.Write("dev/DSK5", "");
  ASSERT_TRUE(WaitFor([&] { return later.Events().size() >= 3; }, 3000))
      << "the second watcher never reported DSK5";
  // One call even if DSK3 and DSK4 are found in the same pass: a notice after the Stop must be
  // dropped.
  EXPECT_EQ(calls.load(), 1) << "callbacks went on after Stop from inside one";
  EXPECT_FALSE(watcher.Running());
}

}  // namespace

/*
 * Exercises RegistryKey and the kalvor-reg tool against the text file dev/registry in a temporary
 * root. Values pass through that file, so a key held open, the tool in its own process and forked
 * writers must all see each other's changes. Create makes a key, Open only finds one, and the
 * access asked for at Open decides whether values can be set. The later tests turn to the file
 * itself: a FIFO in its place, two processes writing at once, and its permissions.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include "tests/support/bin_dir.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_root.h"

namespace {

using platform::RegistryKey;
using testing_support::TempRoot;

using testing_support::BinDir;

// Runs kalvor-reg in its own process; returns its exit status and output.
int RunTool(const std::string& args, std::string* out = nullptr) {
  // The command goes through a shell, so callers put key paths in single quotes to keep their
  // backslashes. Error output is dropped and never reaches the text returned.
  std::string cmd = "'" + BinDir() + "/kalvor-reg' " + args + " 2>/dev/null";
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) text += buf;
  // Called only after the output has been read to its end. The result is the shell's wait status,
  // so a tool that could not be found shows as 127 and not as -1.
  int status = pclose(p);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Registry, OpeningNeverCreatesAKey) {
  TempRoot root;
  RegistryKey key;
  // Write access is tried first, since that is where an open might be tempted to create the key.
  EXPECT_EQ(key.Open(u"Security\\Policies\\Policies", RegistryKey::Access::Write), platform::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(key.Open(u"Security\\Policies\\Policies", RegistryKey::Access::Read), platform::ERROR_FILE_NOT_FOUND);
  // A value no call here would produce: a query on a key that is not open must leave it alone.
  std::uint32_t v = 7;
  EXPECT_EQ(key.QueryDword(u"00001001", &v), platform::ERROR_INVALID_HANDLE);
  EXPECT_EQ(key.SetDword(u"00001001", 1), platform::ERROR_INVALID_HANDLE);
  EXPECT_EQ(v, 7u);
  // Searches the raw text, so a key left behind by either failed open would show even if lookups
  // missed it.
  EXPECT_EQ(root.Read("dev/registry").find("Policies"), std::string::npos);
}

TEST(Registry, ValuesByTypeAndAccess) {
  TempRoot root;
  RegistryKey key;
  ASSERT_EQ(key.Create(u"Drivers\\Builtin\\USBFN"), platform::ERROR_SUCCESS);
  EXPECT_EQ(key.SetDword(u"HighSpeed", 1), platform::ERROR_SUCCESS);
  // The quotes, backslash, line break and non-ASCII letter would each upset a quoted, line-based
  // text file if stored as they are. The reader below must get them back unchanged.
  EXPECT_EQ(key.SetString(u"Prefix", u"USBFN \"\u00E9\"\\\n"), platform::ERROR_SUCCESS);
  key.Close();

  // Names ignore case; the parent keys exist too.
  RegistryKey reader;
  // The path differs from the created one in case and has a backslash at both ends, and still
  // names the same key.
  ASSERT_EQ(reader.Open(u"\\drivers\\BUILTIN\\usbfn\\", RegistryKey::Access::Read), platform::ERROR_SUCCESS);
  std::uint32_t v = 0;
  EXPECT_EQ(reader.QueryDword(u"highspeed", &v), platform::ERROR_SUCCESS);
  EXPECT_EQ(v, 1u);
  std::u16string text;
  EXPECT_EQ(reader.QueryString(u"Prefix", &text), platform::ERROR_SUCCESS);
  EXPECT_EQ(text, u"USBFN \"\u00E9\"\\\n");
  // A value of the other type gives its own error, distinct from the one for a value that does not
  // exist.
  EXPECT_EQ(reader.QueryDword(u"Prefix", &v), platform::ERROR_UNSUPPORTED_TYPE);
  EXPECT_EQ(reader.QueryString(u"HighSpeed", &text), platform::ERROR_UNSUPPORTED_TYPE);
  EXPECT_EQ(reader.QueryDword(u"Missing", &v), platform::ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(reader.QueryDword(u"HighSpeed", nullptr), platform::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(reader.SetDword(u"HighSpeed", 0), platform::ERROR_ACCESS_DENIED);
  // Only the innermost key was created by name, so finding this one shows that Create made its
  // parents too.
  RegistryKey parent;
  EXPECT_EQ(parent.Open(u"Drivers\\Builtin", RegistryKey::Access::Read), platform::ERROR_SUCCESS);

  // A second key object on the same path while the reader stays open; the reader must then see the
  // new 0 and not the 1 it read earlier.
  RegistryKey writer;
  ASSERT_EQ(writer.Open(u"Drivers\\Builtin\\USBFN", RegistryKey::Access::Write), platform::ERROR_SUCCESS);
  EXPECT_EQ(writer.SetDword(u"HIGHSPEED", 0), platform::ERROR_SUCCESS);
  EXPECT_EQ(reader.QueryDword(u"HighSpeed", &v), platform::ERROR_SUCCESS);
  EXPECT_EQ(v, 0u) << "an open key reads the current value";

  // The file is plain text that a test or a person can read.
  std::string file = root.Read("dev/registry");
  // The last write said HIGHSPEED, yet the file keeps the spelling the value was first stored
  // under. Numbers are written as eight hex digits.
  EXPECT_NE(file.find("[Drivers\\Builtin\\USBFN]\n\"HighSpeed\"=dword:00000000\n"), std::string::npos) << file;
}

// A FIFO in place of dev/registry held every program's start-up in its
// first registry read until something wrote to the FIFO.
TEST(Registry, AFifoInPlaceOfTheFileReadsAsAnEmptyRegistryAtOnce) {
  TempRoot root;
  const std::string fifo = root / "dev/registry";
  // The root may already have its dev folder, so EEXIST is as good as success.
  ASSERT_TRUE(::mkdir((root / "dev").c_str(), 0700) == 0 || errno == EEXIST);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer comes. On its own thread such a hang
  // can be timed and ended.
  auto opened = std::async(std::launch::async, [] {
    RegistryKey key;
    return key.Open(u"Drivers\\Builtin\\USBFN", RegistryKey::Access::Read);
  });
  if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let the waiting read go, so that the test can end.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // Without blocking, this open fails when no reader is there, so the handle may be -1. When it
    // succeeds, the reader's open returns, and the close gives it end of file.
    if (writer >= 0) ::close(writer);
    // The future from std::async waits in its destructor anyway, so the reader has to be released
    // before FAIL leaves the test.
    opened.wait();
    FAIL() << "reading the registry waited on the FIFO";
  }
  EXPECT_EQ(opened.get(), platform::ERROR_FILE_NOT_FOUND);

  // A write replaces the FIFO with a registry file.
  RegistryKey key;
  ASSERT_EQ(key.Create(u"Drivers\\Builtin\\USBFN"), platform::ERROR_SUCCESS);
  EXPECT_EQ(key.SetDword(u"HighSpeed", 1), platform::ERROR_SUCCESS);
  struct stat st;
  // lstat looks at the path itself, so a link to a regular file would not pass for one.
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(Registry, DeviceSetUpCommandsAndAValueSurvivingANewProcess) {
  TempRoot root;
  // The commands a new device root is laid out with.
  ASSERT_EQ(RunTool("create 'Security\\Policies\\Policies'"), 0);
  // No create comes before these, so set-dword has to make the missing key itself.
  for (const char* key : {"HCD_HSH1", "HCD_HSH2", "USBFN"})
    ASSERT_EQ(RunTool(std::string("set-dword 'Drivers\\Builtin\\") + key + "' HighSpeed 0"), 0);

  RegistryKey policy;
  ASSERT_EQ(policy.Open(u"Security\\Policies\\Policies", RegistryKey::Access::Write), platform::ERROR_SUCCESS);
  ASSERT_EQ(policy.SetDword(u"00001001", 1), platform::ERROR_SUCCESS);
  policy.Close();
  for (const char16_t* key : {u"Drivers\\Builtin\\HCD_HSH1", u"Drivers\\Builtin\\HCD_HSH2", u"Drivers\\Builtin\\USBFN"}) {
    RegistryKey k;
    // Starts at 9 so that the 0 expected below can only have come from the registry.
    std::uint32_t v = 9;
    ASSERT_EQ(k.Open(key, RegistryKey::Access::Read), platform::ERROR_SUCCESS);
    EXPECT_EQ(k.QueryDword(u"HighSpeed", &v), platform::ERROR_SUCCESS);
    EXPECT_EQ(v, 0u);
  }

  // Another process reads what this one wrote.
  std::string out;
  // The tool prints a number in decimal with a line break. It exits with 1 when the key or value
  // is missing and with 2 when the number cannot be parsed.
  EXPECT_EQ(RunTool("get 'Security\\Policies\\Policies' 00001001", &out), 0);
  EXPECT_EQ(out, "1\n");
  EXPECT_EQ(RunTool("get 'Security\\Policies\\Missing' 00001001"), 1);
  EXPECT_EQ(RunTool("--root '" + root.path() + "' get 'Drivers\\Builtin\\USBFN' Other"), 1);
  EXPECT_EQ(RunTool("set-dword 'Drivers\\Builtin\\USBFN' HighSpeed notanumber"), 2);
}

TEST(Registry, ConcurrentWriterProcessesLoseNothing) {
  TempRoot root;
  RegistryKey key;
  // Made before the forks because the writers only Open it, and opening never creates a key.
  ASSERT_EQ(key.Create(u"Test\\Shared"), platform::ERROR_SUCCESS);
  constexpr int kPerWriter = 60;
  pid_t writers[2];
  testing_support::ChildGuard guards[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    ASSERT_GE(writers[w], 0);
    guards[w].Adopt(writers[w]);
    if (writers[w] == 0) {
      RegistryKey k;
      int failures = k.Open(u"Test\\Shared", RegistryKey::Access::Write) != platform::ERROR_SUCCESS;
      for (int i = 0; i < kPerWriter; ++i) {
        // Two digits keep the names distinct: writer 1 at i = 37 sets B37 to 1037. The check at
        // the end rebuilds the same names and values.
        std::u16string name = (w == 0 ? u"A" : u"B") + std::u16string(1, u'0' + i / 10) +
                              std::u16string(1, u'0' + i % 10);
        failures += k.SetDword(name, static_cast<std::uint32_t>(w * 1000 + i)) != platform::ERROR_SUCCESS;
      }
      // _exit leaves without running the destructors of the child's copies of the root and the
      // guards, and keeps the child out of the rest of the test.
      _exit(failures == 0 ? 0 : 1);
    }
  }
  // Both writers must have ended before the values are counted, or one still to be written would
  // look lost.
  for (int w = 0; w < 2; ++w) {
    int status = 0;
    ASSERT_EQ(guards[w].Wait(&status), writers[w]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer process failed a write";
  }
  RegistryKey reader;
  ASSERT_EQ(reader.Open(u"Test\\Shared", RegistryKey::Access::Read), platform::ERROR_SUCCESS);
  int missing = 0;
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < kPerWriter; ++i) {
      std::u16string name = (w == 0 ? u"A" : u"B") + std::u16string(1, u'0' + i / 10) +
                            std::u16string(1, u'0' + i % 10);
      std::uint32_t v = 0;
      // If a writer read the file, changed it and wrote it back without excluding the other, its
      // older copy would wipe out the other's latest value. All 120 must be there with the right
      // numbers.
      if (reader.QueryDword(name, &v) != platform::ERROR_SUCCESS || v != static_cast<std::uint32_t>(w * 1000 + i))
        ++missing;
    }
  }
  EXPECT_EQ(missing, 0) << "values written by one process were lost to the other";
}

}  // namespace

namespace {

// The registry (which holds the HV access code) was written readable by
// every local user.
TEST(Registry, TheFileIsTheOwnersAloneWhateverTheUmask) {
  TempRoot root;
  // With a umask of 0 nothing is masked off, so the modes seen below are the ones the registry
  // asked for. The umask belongs to the whole process, so it is put back before the checks.
  const mode_t saved = ::umask(0);
  RegistryKey key;
  ASSERT_EQ(key.Create(u"Software\\Melkaris"), platform::ERROR_SUCCESS);
  EXPECT_EQ(key.SetDword(u"Code", 1234), platform::ERROR_SUCCESS);
  ::umask(saved);
  for (const char* name : {"dev/registry", "dev/registry.lock"}) {
    struct stat st;
    ASSERT_EQ(::stat((root / name).c_str(), &st), 0) << name;
    // 077 covers all group and other bits: 0644 would leave 044 and fail, 0600 leaves 0.
    EXPECT_EQ(st.st_mode & 077, 0u) << name << " is open to others: " << std::oct << (st.st_mode & 0777);
  }
}

}  // namespace

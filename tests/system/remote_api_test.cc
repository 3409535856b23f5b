// A PC application's requests through the remote-API host, against the real
// main program started from its installed copy in the device root: a saved
// RPE result read back byte for byte, customers inserted and then listed by
// the program, and the program ended and started again by request.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/registration.h"
#include "platform/core/clock.h"
#include "sim/board/board_sim.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/support/device_db.h"
#include "tests/support/spawn.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

constexpr int kRemoteMeasurementPage = 2;

// Writes each byte as two uppercase digits with one space between, so "Q57" gives "51 35 37".
// Request puts this unquoted into a shell command, which makes every byte its own argument. The
// bytes are taken as unsigned because a negative char would index outside the digits.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Builds a string from byte values. Zeros inside it are kept, and values from 128 up keep their
// bit pattern in the char.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// The expected reply for a short payload. The length counts everything between the leading 0x06
// and the closing 0x04, which is the payload plus 4, so a payload may have at most 251 bytes. The
// check byte brings the sum of those counted bytes to 0 modulo 256: payload 01 00 sums to 1 + 10 +
// 6 + 1 = 18, giving 238 and the frame 06 01 06 01 00 EE 0A 04.
std::string ShortFrame(const std::string& payload) {
  unsigned sum = 1 + 10 + (payload.size() + 4);
  for (unsigned char c : payload) sum += c;
  // The outer modulo turns 256 into 0 when the sum is already a multiple of 256.
  return Bytes({0x06, 0x01, static_cast<int>(payload.size() + 4)}) + payload +
         Bytes({static_cast<int>((256 - sum % 256) % 256), 0x0A, 0x04});
}

// The expected reply for a payload whose length takes two bytes, low byte first. 300 bytes give
// the length 305, sent as 31 01. Only the low length byte enters the check sum; the high one is
// left out.
std::string LongFrame(const std::string& payload) {
  const std::size_t length = payload.size() + 5;
  unsigned sum = 2 + 10 + (length & 0xFF);
  for (unsigned char c : payload) sum += c;
  return Bytes({0x06, 0x02, static_cast<int>(length & 0xFF), static_cast<int>(length >> 8)}) + payload +
         Bytes({static_cast<int>((256 - sum % 256) % 256), 0x0A, 0x04});
}

// A framed request around a command payload, with two unexamined bytes.
std::string Framed(const std::string& payload) {
  // Unlike in the replies, the count here covers the whole frame, itself and the first byte
  // included. The one-byte command 0x49 becomes 01 05 49 00 00.
  return Bytes({0x01, static_cast<int>(payload.size() + 4)}) + payload + Bytes({0x00, 0x00});
}

// `width` counts characters, so the result has twice as many bytes. Shorter text is padded with
// spaces and longer text is cut. The high byte is always 0, so only ASCII comes out right.
std::string Utf16BE(const std::string& ascii, std::size_t width) {
  std::string out;
  for (std::size_t i = 0; i < width; ++i) out += Bytes({0x00, i < ascii.size() ? ascii[i] : ' '});
  return out;
}

// Fixture with three processes on one device root: the remote-API host, the board simulator's
// client Kalvor started from its installed path, and, for each request, a short-lived PC-side
// client. restarted_ and hostPid_ tell TearDown what is left to end.
class RemoteApiSystemTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    LayOutDevice(root_);
    // Checked first, so that an incomplete device layout is reported as such and not as a program
    // that never opened its panel.
    ASSERT_TRUE(std::filesystem::exists(root_ + "/FlashDisk/Melkaris/Melkaris1.exe"));
    ASSERT_TRUE(std::filesystem::exists(root_ + "/FlashDisk/Melkaris/Lunetra.dll"));
    ASSERT_TRUE(OpenResultsDatabase());
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();
    UpdateIntSettingAlways(Setting(33, kRemoteMeasurementPage));
    UpdateIntSettingAlways(Setting(81, 7));
    // ACME, HALL and YARD are exactly the names that the list requests in the first test expect,
    // in this order.
    Customer acme;
    ASSERT_EQ(acme.Add(u"ACME"), kNameDone);
    for (const char16_t* name : {u"HALL", u"YARD"}) {
      Location l;
      ASSERT_EQ(l.Add(name), kNameDone);
    }
    CloseResultsDatabase();
    StartHost();
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start(root_ + "/FlashDisk/Melkaris/Melkaris1.exe");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "the installed program never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kRemoteMeasurementPage; }, 20000));
  }
  void TearDown() override {
    // The program request B started is the host's child: quit it and wait
    // for its panel to go.
    if (restarted_) {
      PanelClient(root_).Command("quit");
      EXPECT_TRUE(testing_support::WaitFor([&] { return PanelClient(root_).Command("show").empty(); }, 30000))
          << "the restarted program never ended on quit";
    }
    kalvor_.Kill();
    kalvor_.VerifySqlErrors();
    board_.Stop();
    // The pid stays -1 when the host was never spawned. kill with -1 would signal every process
    // the user may signal, so the guard matters. waitpid then reaps the host.
    if (hostPid_ > 0) {
      ::kill(hostPid_, SIGTERM);
      ::waitpid(hostPid_, nullptr, 0);
    }
  }

  void StartHost() {
    const std::string exe = BinDir() + "/remote-api-host";
    const std::string log = root_ + "/dev/remote-api-host.log";
    testing_support::SpawnOptions options;
    options.output = log;
    options.errorsToOutput = false;
    hostPid_ = testing_support::Spawn(exe, {exe}, options);
    ASSERT_GE(hostPid_, 0);
    // The host creates this path when it listens. Requests sent earlier would fail for that reason
    // alone.
    ASSERT_TRUE(testing_support::WaitFor([&] { return std::filesystem::exists(root_ + "/dev/remote-api"); }))
        << "remote-api-host never listened";
  }

  // The PC-side client's output for a request: its reply bytes parsed back,
  // "<refused>" or "<failed>".
  std::string Request(const std::string& bytes) {
    // Runs the client through a shell with its error output dropped. Exit status 2 becomes
    // "<refused>" and any other failure "<failed>". A request that succeeds without a reply gives
    // "", so the tests can tell silence from refusal.
    const std::string command = "'" + BinDir() + "/remote-api-call' " + Hex(bytes) + " 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return "<failed>";
    std::string out;
    // The output is read to its end before pclose, which waits for the client to exit and supplies
    // its status.
    char buf[8192];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = ::pclose(p);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return "<refused>";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<failed>";
    std::string bytesOut;
    // Each byte takes three characters, two digits and a separator: "51 35 37" is read at 0, 3 and
    // 6 and gives "Q57". The bound skips a single trailing character such as a line end.
    for (std::size_t i = 0; i + 1 < out.size(); i += 3) {
      bytesOut.push_back(static_cast<char>(std::stoi(out.substr(i, 2), nullptr, 16)));
    }
    return bytesOut;
  }

  std::string Query(const std::string& sql) const { return testing_support::QueryDevice(root_, sql); }
  // Reads a column with its byte length, so zeros inside the blob survive. A failed open, a bad
  // statement or no row gives "", which the size checks in the test then catch.
  std::string Blob(const std::string& sql) const {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2((root_ + "/FlashDisk/Melkaris/melkaris.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
      // The running program uses the same database, so a lock is waited out for up to two seconds
      // instead of failing at once.
      sqlite3_busy_timeout(db, 2000);
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        out.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
      }
      // The statement has to be finalized before the close, since sqlite3_close refuses while one
      // is open. Finalizing a null statement does nothing.
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
  }
  std::string Command(const std::string& command) {
    auto lines = PanelClient(root_).Command(command);
    return lines.empty() ? "<no answer>" : lines.back();
  }
  // The `show` line of an element path, or "".
  std::string Line(const std::string& path) {
    for (const std::string& l : kalvor_.Show()) {
      if (l.rfind(path + " ", 0) == 0) return l;
    }
    return "";
  }
  bool Shows(const std::string& text) {
    for (const auto& l : kalvor_.Show()) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // A manual 4-wire run started and ended with START, then SAVE to page 13.
  void RunAndOpenSavePage() {
    // Ends on the save page without storing anything. The first use goes on to SAVE; the second
    // needs only the page, to open the customer list from it.
    ASSERT_TRUE(kalvor_.StartRpeRun([&](int ms) { return board_.WaitForLine(">01S110::248", ms); }))
        << "START never sent the manual 4-wire start";
    ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("\"0.123\""); }, 15000)) << "the run never showed its value";
    ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] {
      for (const auto& l : kalvor_.Show()) {
        if (l.rfind("RPEMeasurement ", 0) == 0) return l.find(" enabled ") != std::string::npos;
      }
      return false;
    }, 8000)) << "the run never ended";
    // A message box still on screen has to go before SAVE is pressed.
    ASSERT_TRUE(testing_support::WaitFor([&] { return !Shows("MessageBox"); }, 5000));
    ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; }))
        << "SAVE never opened the save page";
  }

  sim::board::BoardSim board_;
  KalvorProcess kalvor_{root_};
  pid_t hostPid_ = -1;
  bool restarted_ = false;
};

TEST_F(RemoteApiSystemTest, PcReadsTheSavedResultAddsCustomersAndEndsAndStartsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(RunAndOpenSavePage());
  ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return Query("SELECT COUNT(*) FROM Measurement") == "1"; }, 8000))
      << "the result was never stored";
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kRemoteMeasurementPage; }, 15000));
  // The IDs are read from the database and not assumed, and the requests below carry them.
  const int customer = std::stoi(Query("SELECT Customer_ID FROM Measurement"));
  const int counter = std::stoi(Query("SELECT Measurement_Counter FROM Measurement"));
  ASSERT_EQ(Query("SELECT Customer_name FROM Customer WHERE Customer_ID = " + std::to_string(customer)), "ACME");

  // The identity as the settings stand, the firmware text patched by the
  // board's greeting.
  auto field = [](std::string text, std::string fallback) {
    // Models a text copied with its closing zero over a buffer that already holds the fallback,
    // cut to the fallback's length. "AB1" over "12345678" gives "AB1", a zero, then "5678". No row
    // leaves the fallback unchanged.
    if (text == "<no row>") return fallback;
    if (text.size() < fallback.size()) text += '\0';
    return (text + fallback.substr(std::min(text.size(), fallback.size()))).substr(0, fallback.size());
  };
  std::string serial = Query("SELECT SettingValue FROM Settings WHERE SettingID = 70");
  // Setting 70 comes first and 72 stands in when it has no row. With neither, the field keeps its
  // fallback digits.
  if (serial == "<no row>") serial = Query("SELECT SettingValue FROM Settings WHERE SettingID = 72");
  const std::string firmware = Query("SELECT SettingValue FROM Settings WHERE SettingID = 71");
  ASSERT_NE(firmware, "<no row>");
  // The payload has 36 bytes: 8 of name, 8 of serial, 14 of firmware, 5 digits and a closing zero.
  EXPECT_EQ(Request(Framed(Bytes({0x49}))), ShortFrame("MELKRIS3" + field(serial, "12345678") +
                                                       field(firmware, std::string(14, '0')) + "10624" +
                                                       std::string(1, '\0')));

  // The device clock, set through the platform's clock of this root.
  ASSERT_TRUE(platform::SetLocalTime({2030, 6, 0, 15, 10, 20, 30, 0}));
  const std::string clock = Request(Framed(Bytes({0x74})));
  // Twelve bytes are a short frame around six payload bytes. The first five are compared: year
  // without the century, month, day, hour and minute. The sixth is left out of the comparison.
  ASSERT_EQ(clock.size(), 12u);
  EXPECT_EQ(clock.substr(3, 5), Bytes({30, 6, 15, 10, 20}));

  EXPECT_EQ(Request(Framed(Bytes({0xB3}))), ShortFrame(Bytes({customer, 0x00})));
  // 0x19 is 25, the width of the name in characters, so 50 bytes of padded text follow.
  EXPECT_EQ(Request(Framed(Bytes({0xB4, customer}))), ShortFrame(Bytes({0x01, 0x00, 0x19}) + Utf16BE("ACME", 25)));
  // In these list replies the fourth byte is the number of names and 0x18 is the 24 bytes each
  // name takes, 12 characters of two bytes. Type 1 lists the customer, type 2 the two locations,
  // and type 3 has no entries and answers with the header alone.
  EXPECT_EQ(Request(Framed(Bytes({0xC9, 1}))), LongFrame(Bytes({0, 1, 0, 1, 0, 0x18}) + Utf16BE("ACME", 12)));
  EXPECT_EQ(Request(Framed(Bytes({0xC9, 2}))),
            LongFrame(Bytes({0, 1, 0, 2, 0, 0x18}) + Utf16BE("HALL", 12) + Utf16BE("YARD", 12)));
  EXPECT_EQ(Request(Framed(Bytes({0xC9, 3}))), LongFrame(Bytes({0, 1, 0, 0, 0, 0x18})));
  EXPECT_EQ(Request(Framed(Bytes({0xC5, customer}))), LongFrame(Bytes({counter & 0xFF, counter >> 8})));
  EXPECT_EQ(Request(Framed(Bytes({0xC8, customer}))), ShortFrame(Bytes({1, 0})));
  const std::string header = Blob("SELECT SAFETY_HEADER FROM Measurement");
  const std::string hex = Blob("SELECT MEASUREMENT_HEX FROM Measurement");
  // 300 bytes do not fit a one-byte length, so the header comes back in a long frame, while the
  // 100 bytes of the other blob fit a short one.
  ASSERT_EQ(header.size(), 300u);
  ASSERT_EQ(hex.size(), 100u);
  EXPECT_EQ(Request(Framed(Bytes({0xC6, counter & 0xFF, counter >> 8}))), LongFrame(header));
  EXPECT_EQ(Request(Framed(Bytes({0xC7, counter & 0xFF, counter >> 8}))), ShortFrame(hex));

  // Customers inserted in both layouts, then listed by the program.
  EXPECT_EQ(Request(Framed(Bytes({0xCA, 1, 0, 0, 0, 0, 0, 1, 0}) + Utf16BE("PCONE", 5) + std::string(14, '\0'))),
            ShortFrame(Bytes({0x00})));
  // The second layout has a different start and is sent without Framed. In both, the 10 bytes of
  // name are filled with 14 zeros to the same 24 bytes that a listed name takes.
  EXPECT_EQ(Request(Bytes({0x02, 0, 0, 0, 0xCA, 1, 0, 1, 0}) + Utf16BE("PCTWO", 5) + std::string(14, '\0')),
            ShortFrame(Bytes({0x00})));
  ASSERT_NO_FATAL_FAILURE(RunAndOpenSavePage());
  ASSERT_EQ(Command("click CustomerName"), "ok");
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 14; })) << "the customer page never opened";
  // Newest first: the two the PC inserted, then the one saved under.
  EXPECT_EQ(Line("LevelNamesList#0"), "LevelNamesList#0 ListBoxItem enabled \"PCTWO\"");
  EXPECT_EQ(Line("LevelNamesList#1"), "LevelNamesList#1 ListBoxItem enabled \"PCONE\"");
  EXPECT_EQ(Line("LevelNamesList#2"), "LevelNamesList#2 ListBoxItem enabled \"ACME\"");

  // 'C' without an installed updater does nothing; with one it starts it.
  EXPECT_EQ(Request("C"), "");
  // A length byte of 7 means three payload bytes, one more than the two answered while ACME was
  // the only customer. It also shows that the host still answers after request C.
  EXPECT_EQ(Request(Framed(Bytes({0xB3}))).substr(0, 3), Bytes({0x06, 0x01, 0x07})) << "three customers now";
  EXPECT_FALSE(std::filesystem::exists(root_ + "/updater-ran"));
  // The reply to C is empty with or without an updater, so this script leaves a marker file to
  // tell the cases apart. It must be made executable before the request.
  temp_.Write("FlashDisk/Melkaris/Updater.exe", "#!/bin/sh\necho started > \"$KALVOR_ROOT/updater-ran\"\n");
  std::filesystem::permissions(root_ + "/FlashDisk/Melkaris/Updater.exe", std::filesystem::perms::owner_all);
  EXPECT_EQ(Request("C"), "");
  EXPECT_TRUE(testing_support::WaitFor([&] { return std::filesystem::exists(root_ + "/updater-ran"); }))
      << "request C never started \\FlashDisk\\Melkaris\\Updater.exe";

  // 'A' ends the program as the platform ends processes by name; 'B' starts
  // the installed copy again, back on its start page.
  EXPECT_EQ(Request("A"), "Q57");
  // 128 + 9 = 137 is the usual way to report an end by SIGKILL, so a normal quit of the program
  // would not pass.
  EXPECT_EQ(kalvor_.WaitForExit(10000), 128 + SIGKILL) << "request A did not end the running program";
  EXPECT_TRUE(testing_support::WaitFor([&] { return PanelClient(root_).Command("show").empty(); }))
      << "the panel stayed after request A";
  ::unlink((root_ + "/dev/panel").c_str());
  EXPECT_EQ(Request("B"), "");
  // Set before the wait below, so TearDown quits the new program even if its start page never
  // appears.
  restarted_ = true;
  EXPECT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == kRemoteMeasurementPage; }, 60000))
      << "request B never brought the program back on its start page";
}

TEST_F(RemoteApiSystemTest, RequestsAreRefusedWhilePcCallsAreNotAdmitted) {
  // An answered request comes first, so the refusals below can only come from the registry change.
  EXPECT_EQ(Request(Framed(Bytes({0xB3}))).substr(0, 2), Bytes({0x06, 0x01}));
  // The value is changed while the host is running, and the very next request must already be
  // refused, without a restart of the host.
  const std::string reg = "'" + BinDir() + "/kalvor-reg' --root '" + root_ + "' set-dword 'Security\\Policies\\Policies' 00001001 0";
  ASSERT_EQ(std::system(reg.c_str()), 0);
  EXPECT_EQ(Request(Framed(Bytes({0xB3}))), "<refused>");
  EXPECT_EQ(Request("A"), "<refused>");
  // The refusal text alone would not prove that request A had no effect, so the program must still
  // show its page.
  EXPECT_EQ(kalvor_.ShownPage(), kRemoteMeasurementPage) << "a refused request A still ended the program";
}

}  // namespace
}  // namespace system_test

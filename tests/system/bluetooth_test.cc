// The Bluetooth module and the PC data link of the real Kalvor program, with
// the board simulator on COM1 and the module simulator on COM2: the module's
// bring-up on the wire, then the PC peer's requests answered from the
// program's database, and a quit while the bring-up waits.
#include <sqlite3.h>

#include <sys/wait.h>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sim/bluetooth/bluetooth_sim.h"
#include "sim/board/board_sim.h"
#include "sim/board/scenario.h"
#include "sim/pc/pc_peer.h"
#include "tests/support/device_db.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

using Bytes = sim::pc::Bytes;

// Fixture for tests that run the program against two simulators and read or edit its database file
// directly. The simulators outlive a restart: a test quits the program, changes the database,
// assigns a fresh KalvorProcess to kalvor_ and starts it on the same root_.
class KalvorBluetoothTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override { LayOutDevice(root_); }
  void TearDown() override {
    // The program quits first, while both simulated ports still have their simulators behind them.
    // Left to the destructors, the order would be the reverse, since kalvor_ is declared before
    // board_ and module_.
    kalvor_.QuitExpectingZero();
    // module_ is still null when StartSimulators failed at the board or never ran.
    if (module_) module_->Stop();
    board_.reset();
  }

  // A failed ASSERT returns only from this helper, so callers wrap it, like StartKalvor, in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void StartSimulators() {
    board_ = std::make_unique<sim::board::BoardSim>(sim::board::DefaultScenario());
    ASSERT_TRUE(board_->Start("COM1")) << "the board simulator could not make COM1";
    module_ = std::make_unique<sim::bluetooth::ModuleSim>();
    std::string error;
    ASSERT_TRUE(module_->Start("COM2", &error)) << error;
  }
  void StartKalvor(const std::string& program = "Kalvor") {
    kalvor_.Start(program);
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
  }

  // Runs statements on the program's database file (between two starts).
  void Sql(const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((root_ + "/FlashDisk/Melkaris/melkaris.db").c_str(), &db), SQLITE_OK);
    for (const std::string& sql : statements) {
      // EXPECT rather than ASSERT: a failing statement is reported with its text, the remaining
      // ones still run and the handle is closed.
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    sqlite3_close(db);
  }
  // Returns the first column of every row as raw bytes, in the order SQLite yields the rows. A
  // statement that cannot be prepared gives an empty vector, so the callers' at(0) throws instead
  // of reading past the end.
  std::vector<Bytes> Column(const std::string& sql) {
    std::vector<Bytes> rows;
    sqlite3* db = nullptr;
    sqlite3_open((root_ + "/FlashDisk/Melkaris/melkaris.db").c_str(), &db);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        // The blob is fetched before its size is asked for, the order SQLite recommends. For NULL
        // or an empty blob the pointer is null and the size 0, which gives an empty row.
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 0));
        rows.emplace_back(p, p + sqlite3_column_bytes(st, 0));
      }
    }
    // Also reached when the prepare failed: st is then null, and finalizing null does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
  }

  // The reset pin's written levels, in order, from dev/gpio.log.
  std::string ResetPinLevels(const std::string& pin = "63") {
    std::istringstream in(ReadFile(root_ + "/dev/gpio.log"));
    std::string line, levels;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string s; words >> s;) w.push_back(s);
      // The second word is the pin and the last one the level. A line whose last word but one is
      // "dir" sets a direction and is skipped, so levels 1, 0 and 1 written in turn give "101".
      if (w.size() >= 3 && w[1] == pin && w[w.size() - 2] != "dir") levels += w.back();
    }
    return levels;
  }

  std::string DebugLog() { return testing_support::WithoutTimes(kalvor_.DebugLog()); }

  KalvorProcess kalvor_{root_};
  std::unique_ptr<sim::board::BoardSim> board_;
  std::unique_ptr<sim::bluetooth::ModuleSim> module_;
};

// All that the module must receive after the probing, compared as a whole, so an extra, missing or
// reordered command fails. The closing "---" line is what the tests wait for as the end of the
// dialogue.
const char kDialogue[] = "SA,1\nSF,1\nSA,0\nSN,MELKARIS3\n---\n";

TEST_F(KalvorBluetoothTest, BringUpThenPcRequestsFromTheDatabase) {
  ASSERT_NO_FATAL_FAILURE(StartSimulators());
  ASSERT_NO_FATAL_FAILURE(StartKalvor());
  ASSERT_EQ(kalvor_.Quit(), 0);
  // The edits are made while the program is stopped. Customer 7 owns counters 21 and 22 and
  // customer 9 owns 23, so their counts differ; the random blobs keep a reply with fixed or
  // mixed-up content from matching.
  Sql({"INSERT OR REPLACE INTO Settings VALUES (70, 'SN0815')",
       "INSERT OR REPLACE INTO Settings VALUES (71, 'B2.M03.V04NS')",
       "INSERT INTO Customer (Customer_ID, Customer_name) VALUES (7, 'Ana')",
       "INSERT INTO Customer (Customer_ID, Customer_name) VALUES (9, 'Bojan Petrovic')",
       "INSERT INTO Measurement (Measurement_Counter, Customer_ID, SAFETY_HEADER, MEASUREMENT_HEX) VALUES "
       "(21, 7, randomblob(300), randomblob(100))",
       "INSERT INTO Measurement (Measurement_Counter, Customer_ID, SAFETY_HEADER, MEASUREMENT_HEX) VALUES "
       "(22, 7, randomblob(300), randomblob(100))",
       "INSERT INTO Measurement (Measurement_Counter, Customer_ID, SAFETY_HEADER, MEASUREMENT_HEX) VALUES "
       "(23, 9, randomblob(300), randomblob(100))"});
  kalvor_ = KalvorProcess(root_);
  ASSERT_NO_FATAL_FAILURE(StartKalvor());

  // The whole dialogue, waited out with a bound (30 s + 4 s + probing).
  ASSERT_TRUE(module_->WaitForReceived(
      [](const std::string& r) { return r.find("---\n") != std::string::npos; }, 90000))
      << "the module dialogue never ended; received: " << module_->Received();
  EXPECT_EQ(ResetPinLevels(), "101") << "the reset pulse on pin 63";
  const std::string received = module_->Received();
  // The index of the first character other than "$" is also the number of leading probes.
  const std::size_t probes = received.find_first_not_of('$');
  EXPECT_EQ(probes, 1u) << "the module answers the first \"$\"";
  EXPECT_EQ(received.substr(probes), kDialogue);
  EXPECT_EQ(module_->ModuleName(), "MELKARIS3");

  sim::pc::PcPeer pc;
  std::string error;
  ASSERT_TRUE(pc.Connect(module_->SocketPath(), &error)) << error;
  // Requests start only once the program itself has reported the link; the peer's own successful
  // connect does not show that.
  ASSERT_TRUE(testing_support::WaitFor([&] { return DebugLog().find("BLUE TOOTH CONNECTED") != std::string::npos; }))
      << "the key poll never reported the connection";

  sim::pc::Reply r = pc.Ask({0x49});
  ASSERT_TRUE(r.ok) << r.error;
  // 36 payload bytes (8 + 8 + 14 + 5 + 1, built up below) and 4 bytes of framing.
  EXPECT_EQ(r.frame.size(), 40u);
  // The firmware text is the program's own (it writes setting 71 when its
  // tester page loads): the record carries the stored texts.
  const auto text = [&](int id) {
    // The cast to BLOB makes Column return the text's bytes as stored; a missing setting becomes
    // an empty string.
    const std::vector<Bytes> rows = Column("SELECT CAST(SettingValue AS BLOB) FROM Settings WHERE SettingID = " +
                                           std::to_string(id));
    return rows.empty() ? std::string() : std::string(rows[0].begin(), rows[0].end());
  };
  // The record has room for 8 and 14 characters, so longer stored texts are cut here as they are
  // in the reply.
  std::string tester = text(70).substr(0, 8), firmware = text(71).substr(0, 14);
  EXPECT_EQ(tester, "SN0815");
  // The stored text overwrites the start of a filler and a NUL follows it, with the rest of the
  // filler left in place: "SN0815" over "12345678" gives "SN081578", then the NUL replaces the 7
  // and the 8 remains.
  std::string expected = "MELKRIS3" + std::string("12345678").replace(0, tester.size(), tester);
  // A text that fills all 8 places has no terminator within its field.
  if (tester.size() < 8) expected[8 + tester.size()] = '\0';
  // The same scheme with 14 zeros as filler: a 12-character text has its NUL at index 12 and a "0"
  // left at index 13.
  std::string firmwareField = std::string(14, '0').replace(0, firmware.size(), firmware);
  if (firmware.size() < 14) firmwareField[firmware.size()] = '\0';
  expected += firmwareField + "10624" + std::string(1, '\0');
  EXPECT_EQ(std::string(r.payload.begin(), r.payload.end()), expected);

  r = pc.Ask({0xB3});
  ASSERT_TRUE(r.ok) << r.error;
  Bytes ids;
  {
    // The expected list is read with no ORDER BY, so the reply must follow the table's own order.
    // Each ID is reduced to its low byte, which turns -1 into 0xFF.
    sqlite3* db = nullptr;
    sqlite3_open((root_ + "/FlashDisk/Melkaris/melkaris.db").c_str(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Customer_ID FROM Customer;", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) ids.push_back(static_cast<std::uint8_t>(sqlite3_column_int(st, 0) & 0xFF));
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  EXPECT_EQ(r.payload, ids);
  EXPECT_NE(std::find(ids.begin(), ids.end(), 0xFF), ids.end()) << "the built-in customer -1";

  r = pc.Ask({0xB4, 9});
  ASSERT_TRUE(r.ok) << r.error;
  // The stored name has 14 characters but the reply carries 12, the number in the third byte. Each
  // character takes two bytes, the high one first and zero here.
  Bytes name = {1, 0, 12};
  for (char c : std::string("Bojan Petrov")) {
    name.push_back(0);
    name.push_back(static_cast<std::uint8_t>(c));
  }
  EXPECT_EQ(r.payload, name);

  r = pc.Ask({0xC8, 7});
  ASSERT_TRUE(r.ok) << r.error;
  // The count is a 16-bit number with its low byte first, unlike the characters of the name.
  EXPECT_EQ(r.payload, (Bytes{2, 0}));
  r = pc.Ask({0xC5, 7});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.longFrame);
  // Two counters of two bytes each, low byte first. This reply comes as a long frame although it
  // holds only 4 bytes.
  EXPECT_EQ(r.payload, (Bytes{21, 0, 22, 0}));
  // Header and data are asked for by the measurement's counter, low byte first, not by customer.
  r = pc.Ask({0xC6, 23, 0});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.payload, Column("SELECT SAFETY_HEADER FROM Measurement WHERE Measurement_Counter = 23").at(0));
  r = pc.Ask({0xC7, 22, 0});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_FALSE(r.longFrame);
  // The 100 stored bytes and the same 4 bytes of framing as in the 40-byte record.
  EXPECT_EQ(r.frame.size(), 104u);
  EXPECT_EQ(r.payload, Column("SELECT MEASUREMENT_HEX FROM Measurement WHERE Measurement_Counter = 22").at(0));

  // A type 2 frame: neither 0x06 nor a reply; the next request is answered.
  const std::size_t reads = testing_support::Count(kalvor_.DebugLog(), "PREJETO:");
  // Sent raw, since its first byte has to be 2. It contains 0x49, the code answered above, so a
  // reader that ignored the type could take it for that request.
  ASSERT_TRUE(pc.Send({0x02, 0x05, 0x49, 0xB0, 0x0A}));
  // Sent apart from the next request, so that the two are two reads.
  ASSERT_TRUE(testing_support::WaitFor(
      [&] { return testing_support::Count(kalvor_.DebugLog(), "PREJETO:") > reads; }))
      << "the program never read the type 2 frame";
  EXPECT_TRUE(pc.ReadAny(200).empty()) << "a type 2 frame was answered";
  r = pc.Ask({0xC8, 9});
  ASSERT_TRUE(r.ok) << r.error << " (after a type 2 frame)";
  EXPECT_EQ(r.payload, (Bytes{1, 0}));

  const std::string log = DebugLog();
  for (const char* debugName : {"VistornSerialNumberMessage", "GetNumbersForLevel1", "GetLevel1Name",
                                "GetLevelMeasurementCounters", "GetMeasurementHeader", "GetMeasurementData",
                                "GetLevelMeasurements"}) {
    // The replies show what was sent; this shows that each of the seven requests was also logged
    // under its name. The order in the log is not checked.
    EXPECT_NE(log.find(debugName), std::string::npos) << debugName;
  }
  pc.Close();
  ASSERT_TRUE(
      testing_support::WaitFor([&] { return DebugLog().find("BLUE TOOTH DISCONNECTED") != std::string::npos; }))
      << "the key poll never reported the disconnection";

  // A quit sent right behind a request, while it is being answered, ends
  // the program as usual.
  ASSERT_TRUE(pc.Connect(module_->SocketPath(), &error)) << error;
  // Send does not wait for the reply as Ask does, so the quit can arrive while the request is
  // still being handled.
  ASSERT_TRUE(pc.Send(sim::pc::RequestFrame({0xC6, 23, 0})));
  EXPECT_EQ(kalvor_.Quit(), 0) << "a quit while a request was answered";
}

// What a user does: a result measured and saved through the panel, then the
// PC program (`pc-sim`, a process of its own) reads it over the module:
// the customer's counters, the stored header and data, byte for byte as the
// database holds them. Traffic the link must not answer (a type 2 frame,
// noise) gets nothing, and the next request is answered.
TEST_F(KalvorBluetoothTest, APcProgramReadsAResultSavedThroughThePanel) {
  ASSERT_NO_FATAL_FAILURE(StartSimulators());
  ASSERT_NO_FATAL_FAILURE(StartKalvor());
  ASSERT_EQ(kalvor_.Quit(), 0);
  // Setting 33 selects the page the program opens on, here page 2.
  Sql({"INSERT OR REPLACE INTO Settings VALUES (33, '2')",
       "INSERT INTO Customer (Customer_ID, Customer_name, last_save, last_recall) VALUES (7, 'Ana', 1, 1)"});
  kalvor_ = KalvorProcess(root_);
  ASSERT_NO_FATAL_FAILURE(StartKalvor());
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 2; }, 30000)) << "page 2 never came up";

  ASSERT_TRUE(kalvor_.StartRpeRun([&](int ms) { return board_->WaitForLine(">01S110::248", ms); }))
      << "START never sent the manual 4-wire start";
  // The run is manual, so it goes on until START is pressed again.
  ASSERT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !kalvor_.RpeRunBegun(); }, 8000)) << "the run never ended";
  // Saving takes two steps: the first SAVE opens page 13, and SAVE on that page stores the result.
  ASSERT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return kalvor_.ShownPage() == 13; })) << "no save page";
  ASSERT_TRUE(kalvor_.PressKeyUntil(
      "SAVE", [&] { return testing_support::QueryDevice(root_, "SELECT COUNT(*) FROM Measurement WHERE Customer_ID = 7") == "1"; },
      8000))
      << "the result was never stored";
  // The number is read back rather than assumed, because the PC program needs it to ask for the
  // header and the data.
  const std::string counter = testing_support::QueryDevice(root_, "SELECT Measurement_Counter FROM Measurement WHERE Customer_ID = 7");

  ASSERT_TRUE(module_->WaitForReceived(
      [](const std::string& r) { return r.find("---\n") != std::string::npos; }, 90000))
      << "the module dialogue never ended; received: " << module_->Received();
  // Runs pc-sim through the shell and returns its output with the error stream merged in. The
  // status is the exit code, or -1 if the process did not exit normally; it is left alone if the
  // pipe could not be opened.
  const auto pcSim = [&](const std::string& args, int* status = nullptr) {
    const std::string cmd =
        "'" + testing_support::BinDir() + "/pc-sim' --socket '" + module_->SocketPath() + "' " + args + " 2>&1";
    std::string out;
    if (FILE* f = ::popen(cmd.c_str(), "r")) {
      char buf[4096];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
      const int rc = ::pclose(f);
      if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return out;
  };
  int status = -1;
  // The newline after the number makes it the last one on its line, so counter 1 is not found in
  // "10" or in a longer list.
  EXPECT_NE(pcSim("counters 7", &status).find("counters: " + counter + "\n"), std::string::npos);
  EXPECT_EQ(status, 0);
  // Puts the database's hex into the form pc-sim prints: "0A1B" becomes "0A 1B".
  const auto spaced = [](const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) out += (i ? " " : "") + hex.substr(i, 2);
    return out;
  };
  const std::string header = testing_support::QueryDevice(root_, "SELECT hex(SAFETY_HEADER) FROM Measurement WHERE Customer_ID = 7");
  const std::string data = testing_support::QueryDevice(root_, "SELECT hex(MEASUREMENT_HEX) FROM Measurement WHERE Customer_ID = 7");
  // With an empty header the search below would only look for the "bytes 300: " label.
  ASSERT_FALSE(header.empty());
  EXPECT_NE(pcSim("header " + counter).find("bytes 300: " + spaced(header)), std::string::npos);
  EXPECT_NE(pcSim("data " + counter).find(": " + spaced(data)), std::string::npos);

  std::string noise = "00";
  // 400 bytes in a repeatable sequence: 00, 25, 4A and so on. As 37 is odd, the low byte runs
  // through all 256 values before it repeats.
  for (int i = 1; i < 400; ++i) {
    char b[4];
    std::snprintf(b, sizeof b, " %02X", (i * 37) & 0xFF);
    noise += b;
  }
  for (const std::string& raw : {std::string("02 05 49 B0 0A"), noise}) {
    const std::string out = pcSim("--expect-none --timeout 1000 raw " + raw, &status);
    EXPECT_EQ(status, 0) << raw.substr(0, 20) << "... was answered: " << out;
  }
  EXPECT_NE(pcSim("count 7", &status).find("count: 1\n"), std::string::npos) << "the request after the noise";
  EXPECT_EQ(status, 0);
}

// The CEDDK hardware: the module's reset pulse goes through the GPIO driver
// on pin 65, and the PC's identity request is answered from the database on
// the CEDDK volume.
TEST_F(KalvorBluetoothTest, OnTheCeddkHardwareTheBringUpPulsesItsPinAndThePcIsAnswered) {
  // Lays the device out again for this hardware, over the default layout from SetUp and before any
  // process starts.
  LayOutDevice(root_, "ceddk");
  ASSERT_NO_FATAL_FAILURE(StartSimulators());
  ASSERT_NO_FATAL_FAILURE(StartKalvor("Kalvor-ceddk"));
  ASSERT_TRUE(module_->WaitForReceived(
      [](const std::string& r) { return r.find("---\n") != std::string::npos; }, 90000))
      << "the module dialogue never ended; received: " << module_->Received();
  // Start-up drives the pin low first; the bring-up's pulse follows.
  const std::string levels = ResetPinLevels("65");
  // Only the last three levels are compared, so "0101" passes. The size is tested first because
  // size() - 3 would wrap around on a shorter string.
  EXPECT_TRUE(levels.size() >= 3 && levels.compare(levels.size() - 3, 3, "101") == 0)
      << "the reset pulse on the driver's pin 65: " << levels;
  EXPECT_EQ(ResetPinLevels("63"), "") << "the Q57 pin is not the CEDDK one";
  sim::pc::PcPeer pc;
  std::string error;
  ASSERT_TRUE(pc.Connect(module_->SocketPath(), &error)) << error;
  // 0xFF stands for customer -1, so the program has to turn the byte back into the negative ID. An
  // unknown customer might also count zero; the reply's ok flag shows only that it answered.
  const sim::pc::Reply r = pc.Ask({0xC8, 0xFF});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.payload, (Bytes{0, 0})) << "the built-in customer holds no measurement";
  EXPECT_TRUE(std::filesystem::exists(root_ + "/Mounted_Volume/melkaris.db"));
}

// Quits as soon as a page is shown, while the bring-up is still waiting. The wait must not hold up
// the exit or change its code, and not even the first "$" may have reached the module.
TEST_F(KalvorBluetoothTest, QuitDuringTheBringUpWait) {
  ASSERT_NO_FATAL_FAILURE(StartSimulators());
  ASSERT_NO_FATAL_FAILURE(StartKalvor());
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() > 0; }, 30000)) << "no page was shown";
  EXPECT_EQ(kalvor_.Quit(), 0);
  EXPECT_EQ(module_->Received(), "") << "the bring-up sent before its 30 s";
}

}  // namespace
}  // namespace system_test

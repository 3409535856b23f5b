// The real Kalvor program started as the device would: a temporary device
// root, the board simulator on COM1, the panel socket. Each test starts its
// own process on its own root.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <fstream>

#include "app/registration.h"
#include "platform/core/hardware.h"
#include "platform/registry/registry.h"
#include "sim/board/board_sim.h"
#include "sim/common/pty_peer.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

class KalvorStartTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override { LayOutDevice(root_, config_); }

  std::string DbFile() const { return root_ + "/" + storage_ + "/melkaris.db"; }

  // Runs a query on the program's database from the test; the first column
  // of the first row as text, or "" when none.
  std::string Query(const std::string& sql) const {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(DbFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
          sqlite3_column_text(st, 0)) {
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
  }

  // A database made before the program's start, as an earlier run leaves it.
  void MakeDatabase(int lastFunction) {
    ASSERT_TRUE(OpenResultsDatabase());
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();
    UpdateIntSettingAlways(Setting(33, lastFunction));
    CloseResultsDatabase();
  }

  std::uint32_t RegistryDword(const std::u16string& key, const std::u16string& name) const {
    platform::RegistryKey k;
    std::uint32_t v = 0xDEADBEEF;
    if (k.Open(key, platform::RegistryKey::Access::Read) == platform::ERROR_SUCCESS) k.QueryDword(name, &v);
    return v;
  }

  void StartWithBoard(const std::vector<std::string>& env = {}) {
    ASSERT_TRUE(board_->Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start(program_, env);
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
  }

  void TearDown() override {
    kalvor_.QuitExpectingZero();
    board_->Stop();
  }

  // The hardware: a fixture for the CEDDK build sets all three in its
  // constructor.
  std::string config_ = "q57";
  std::string program_ = "Kalvor";
  std::string storage_ = "FlashDisk/Melkaris";

  std::unique_ptr<sim::board::BoardSim> board_ = std::make_unique<sim::board::BoardSim>();
  KalvorProcess kalvor_{root_};
};

TEST_F(KalvorStartTest, FirstStartCreatesTheDatabaseAndShowsPageOne) {
  StartWithBoard();
  EXPECT_EQ(kalvor_.ShownPage(), 1);
  EXPECT_EQ(kalvor_.Quit(), 0);
  EXPECT_EQ(Query("SELECT SettingValue FROM Settings WHERE SettingID = 34"), "CUSTOMER");
  EXPECT_EQ(Query("SELECT Operator_Name FROM Operator"), "Default");
  EXPECT_EQ(Query("SELECT SettingValue FROM Settings WHERE SettingID = 33"), "1")
      << "page 1 is stored as the last function once shown";
  EXPECT_EQ(RegistryDword(u"Security\\Policies\\Policies", u"00001001"), 1u);
  const std::string gpio = temp_.Read("dev/gpio");
  ASSERT_EQ(gpio.size(), 256u);
  EXPECT_EQ(gpio[127], 0) << "the board/target select output is driven low";
  EXPECT_NE(temp_.Read("dev/sound.log").find("volume 0x0000EEEE"), std::string::npos)
      << "the wave volume was not set; sound.log:\n" << temp_.Read("dev/sound.log");
  // A new device's debug log opened with the HV presets' refused inserts.
  EXPECT_EQ(temp_.Read("dev/debug.log").find("SQL error"), std::string::npos) << temp_.Read("dev/debug.log");
}

// Service mode rewrites the preset rows 141 to 144 by their IDs: they are
// the HV test voltages only when the pages alone fill the new table, four
// presets a menu, in the order they are made.
TEST_F(KalvorStartTest, FirstStartStoresFourPresetsAMenuWithTheHvVoltagesAt141To144) {
  StartWithBoard();
  EXPECT_EQ(kalvor_.Quit(), 0);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM (SELECT MenuID FROM StandardLimits GROUP BY MenuID HAVING COUNT(*) != 4 "
                  "OR COUNT(DISTINCT ButtonID) != 4 OR MIN(ButtonID) != 0 OR MAX(ButtonID) != 3 "
                  "OR SUM(Last_Selected) != 1)"),
            "0");
  EXPECT_EQ(Query("SELECT group_concat(MenuID || ':' || ButtonID || ':' || LimitValue, ',') FROM "
                  "(SELECT * FROM StandardLimits WHERE ID BETWEEN 141 AND 144 ORDER BY ID)"),
            "4:0:250.0,4:1:1000.0,4:2:2500.0,4:3:3500.0");
  EXPECT_EQ(Query("SELECT COUNT(*) FROM StandardLimits WHERE Protected != 0"), "0");
}

TEST_F(KalvorStartTest, SecondStartKeepsTheStoredData) {
  StartWithBoard();
  ASSERT_EQ(kalvor_.Quit(), 0);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DbFile().c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "INSERT INTO Operator (Operator_Name, last_used) VALUES ('Kept', 0)", nullptr, nullptr,
                 nullptr);
    sqlite3_exec(db, "UPDATE Settings SET SettingValue = 'HALL' WHERE SettingID = 35", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
  }
  KalvorProcess second(root_);
  second.Start();
  ASSERT_TRUE(second.WaitForPanel()) << second.Log();
  EXPECT_EQ(second.ShownPage(), 1);
  EXPECT_EQ(second.Quit(), 0);
  EXPECT_EQ(Query("SELECT Operator_Name FROM Operator WHERE Operator_Name = 'Kept'"), "Kept");
  EXPECT_EQ(Query("SELECT SettingValue FROM Settings WHERE SettingID = 35"), "HALL");
}

TEST_F(KalvorStartTest, InstallsTheRemoteLibrary) {
  temp_.Write("FlashDisk/Melkaris/Lunetra.dll", "library bytes v2");
  temp_.Write("Windows/Lunetra.dll", "library bytes v1");
  StartWithBoard();
  EXPECT_EQ(temp_.Read("Windows/Lunetra.dll"), "library bytes v2");
}

TEST_F(KalvorStartTest, EndsARunningUpdater) {
  temp_.MakeDir("FlashDisk/Melkaris");
  const std::string updater = root_ + "/FlashDisk/Melkaris/Updater.exe";
  ASSERT_EQ(std::system(("cp /bin/sleep '" + updater + "'").c_str()), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execl(updater.c_str(), "Updater.exe", "120", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  StartWithBoard();
  int status = 0;
  ASSERT_TRUE(testing_support::WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10000))
      << "the running Updater.exe was never ended";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

struct StartPageCase {
  int lastFunction;
  int shown;
};

void PrintTo(const StartPageCase& c, std::ostream* os) { *os << "stored " << c.lastFunction; }

class StartPageTest : public KalvorStartTest, public testing::WithParamInterface<StartPageCase> {};

TEST_P(StartPageTest, FollowsTheLastFunction) {
  MakeDatabase(GetParam().lastFunction);
  StartWithBoard();
  EXPECT_EQ(kalvor_.ShownPage(), GetParam().shown);
}

// 55 is the factory value: no function page, so the RPE 2-wire page.
INSTANTIATE_TEST_SUITE_P(LastFunction, StartPageTest,
                         testing::Values(StartPageCase{55, 1}, StartPageCase{0, 1}, StartPageCase{13, 1},
                                         StartPageCase{50, 50}, StartPageCase{3, 3}),
                         [](const auto& info) { return "Stored" + std::to_string(info.param.lastFunction); });

// The gap between the two frames is read from the program's own time stamps
// in dev/debug.log (each frame is logged as it is written), not from when
// the test happened to read them.
TEST_F(KalvorStartTest, GreetsTheBoard) {
  sim::PtyPeer line;
  ASSERT_TRUE(line.Open("COM1"));
  kalvor_.Start();
  const std::string first = line.ReadUntil('\n', 30000);
  const std::string second = line.ReadUntil('\n', 10000);
  EXPECT_EQ(first, "\r\n");
  EXPECT_EQ(second, ">01SA00::007\r\n");
  ASSERT_TRUE(kalvor_.WaitForPanel()) << kalvor_.Log();

  struct Stamped {
    std::uint64_t ms;
    std::string text;
  };
  std::vector<Stamped> lines;
  std::istringstream log(kalvor_.DebugLog());
  for (std::string l; std::getline(log, l);) {
    const std::size_t blank = l.find(' ');
    if (blank == std::string::npos || blank == 0) continue;
    lines.push_back({std::stoull(l.substr(0, blank)), l.substr(blank + 1)});
  }
  const auto select = std::find_if(lines.begin(), lines.end(), [](const Stamped& s) { return s.text == ">01SA00::007"; });
  ASSERT_NE(select, lines.end()) << "the selection frame is not in the debug log";
  const auto greeting =
      std::find_if(std::make_reverse_iterator(select), lines.rend(), [](const Stamped& s) { return s.text.empty(); });
  ASSERT_NE(greeting, lines.rend()) << "the greeting's empty line is not in the debug log before the selection frame";
  EXPECT_GE(select->ms - greeting->ms, 190u) << "the selection frame came too soon after the greeting";
}

TEST_F(KalvorStartTest, RuntimeThatWillNotStartEndsWithZeroAndNoWindow) {
  ASSERT_TRUE(board_->Start("COM1"));
  kalvor_.Start("Kalvor", {"KALVOR_XAML_RUNTIME=fail"});
  EXPECT_EQ(kalvor_.WaitForExit(30000), 0);
  struct stat st{};
  EXPECT_NE(::stat((root_ + "/dev/panel").c_str(), &st), 0) << "a panel means a window was made";
}

// The USB high-speed values, set before the start.
struct HighSpeedCase {
  const char* name;
  bool keysExist;
  std::uint32_t hsh1, hsh2, usbfn;
  bool acts;  // values cleared, board link closed, update tool started
};

void PrintTo(const HighSpeedCase& c, std::ostream* os) { *os << c.name; }

class HighSpeedTest : public KalvorStartTest, public testing::WithParamInterface<HighSpeedCase> {};

TEST_P(HighSpeedTest, ClearsSetValuesAndStartsTheUpdateTool) {
  const HighSpeedCase c = GetParam();
  const std::u16string keys[] = {u"Drivers\\Builtin\\HCD_HSH1", u"Drivers\\Builtin\\HCD_HSH2",
                                 u"Drivers\\Builtin\\USBFN"};
  const std::uint32_t values[] = {c.hsh1, c.hsh2, c.usbfn};
  if (!c.keysExist) {
    // A registry with the policy key only.
    ::unlink((root_ + "/dev/registry").c_str());
    platform::RegistryKey k;
    ASSERT_EQ(k.Create(u"Security\\Policies\\Policies"), platform::ERROR_SUCCESS);
  } else {
    for (int i = 0; i < 3; ++i) {
      platform::RegistryKey k;
      ASSERT_EQ(k.Create(keys[i]), platform::ERROR_SUCCESS);
      ASSERT_EQ(k.SetDword(u"HighSpeed", values[i]), platform::ERROR_SUCCESS);
    }
  }
  // The update tool records how it was started.
  temp_.Write("Windows/update.exe", "#!/bin/sh\necho \"$@\" > \"$KALVOR_ROOT/update-args\"\n");
  ::chmod((root_ + "/Windows/update.exe").c_str(), 0755);

  StartWithBoard();
  // The greeting is written before the first page shows, so by now it is on
  // the line if the link stayed open: the absence check only gives the
  // simulator time to read what is already there.
  if (c.acts) {
    EXPECT_FALSE(board_->WaitForLine(">01SA00::007", 2000)) << "the board link stayed open";
  } else {
    EXPECT_TRUE(board_->WaitForLine(">01SA00::007", 15000)) << "the board link was closed";
  }
  if (c.acts) {
    ASSERT_TRUE(testing_support::WaitFor([&] { return !temp_.Read("update-args").empty(); }, 10000))
        << "the update tool was never started";
    EXPECT_EQ(temp_.Read("update-args"), "/f\n");
    for (const auto& key : keys) EXPECT_EQ(RegistryDword(key, u"HighSpeed"), 0u);
  } else {
    EXPECT_EQ(temp_.Read("update-args"), "");
    for (const auto& key : keys) {
      EXPECT_EQ(RegistryDword(key, u"HighSpeed"), c.keysExist ? 0u : 0xDEADBEEFu) << "nothing is written";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Values, HighSpeedTest,
                         testing::Values(HighSpeedCase{"OnlyUsbfnSet", true, 0, 0, 1, true},
                                         HighSpeedCase{"AllZero", true, 0, 0, 0, false},
                                         HighSpeedCase{"KeysMissing", false, 0, 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A database whose pages in the middle are overwritten, as a power loss on
// the flash disk leaves it; with a copy of it as the last backup when asked
// (a backup that is as damaged cannot repair it).
class DamagedDatabaseTest : public KalvorStartTest {
 protected:
  void Damage(bool damagedBackup, bool soundBackup = false) {
    ASSERT_TRUE(OpenResultsDatabase());
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();
    store::Transaction transaction;
    for (int i = 0; i < 400; ++i) {
      ExecNarrowSql("INSERT INTO Operator (Operator_Name, last_used) VALUES (?, 0)",
                    {std::string(300, 'a' + i % 26)});
    }
    transaction.Commit();
    CloseResultsDatabase();
    if (soundBackup) { ASSERT_NO_FATAL_FAILURE(CopyToLastBackup()); }
    std::fstream f(DbFile(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096 * 3);
    std::string junk(4096 * 4, '\x5A');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    f.close();
    if (damagedBackup) { ASSERT_NO_FATAL_FAILURE(CopyToLastBackup()); }
  }
  void CopyToLastBackup() {
    temp_.MakeDir(storage_ + "/BackupDB/Last");
    ASSERT_EQ(std::system(("cp '" + DbFile() + "' '" + root_ + "/" + storage_ + "/BackupDB/Last/melkaris.db'").c_str()), 0);
  }
  std::string Screen() {
    std::string all;
    for (auto& l : kalvor_.Show()) all += l + "\n";
    return all;
  }
};

TEST_F(DamagedDatabaseTest, WithoutBackupWarnsWithText328) {
  Damage(false);
  StartWithBoard();
  const std::string screen = Screen();
  EXPECT_NE(screen.find("The database is damaged and there is no backup to restore it from."), std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("The database could not be restored."), std::string::npos) << screen;
}

// A damaged database whose Settings table could not be read named no
// language file, and its warning showed an empty text.
TEST_F(DamagedDatabaseTest, WithoutBackupAndWithUnreadableSettingsWarnsInTheFactoryLanguage) {
  ASSERT_TRUE(OpenResultsDatabase());
  RegisterMeasurementFunctions();
  CreateOrUpgradeDatabase();
  int page = 0, pageSize = 0;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DbFile().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                           "WHERE name = 'Settings'", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    page = sqlite3_column_int(st, 0);
    pageSize = sqlite3_column_int(st, 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  CloseResultsDatabase();
  ASSERT_GT(page, 1);
  kalvor_.AllowSqlErrors("database disk image is malformed");
  {
    std::fstream f(DbFile(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(page - 1) * pageSize);
    const std::string junk(static_cast<std::size_t>(pageSize), '\x5A');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  StartWithBoard();
  const std::string screen = Screen();
  EXPECT_NE(screen.find("The database is damaged and there is no backup to restore it from."), std::string::npos)
      << screen;
}

// A folder where the database belongs: no store could be opened, and the
// program came up with every caption empty and said nothing. The damage
// warning shows at the start, in the program's own words when no language
// file can be read either (the database names none, the factory one is gone).
TEST_F(DamagedDatabaseTest, AStoreThatCannotBeOpenedWarnsInTheBuiltInLanguage) {
  std::filesystem::create_directories(DbFile());
  std::filesystem::remove(root_ + "/" + storage_ + "/Lang/ITALIAN.db");
  StartWithBoard();
  const std::string screen = Screen();
  EXPECT_NE(screen.find("The database is damaged and there is no backup to restore it from."), std::string::npos)
      << screen;
}

TEST_F(DamagedDatabaseTest, WithADamagedBackupWarnsWithText329) {
  Damage(true);
  StartWithBoard();
  const std::string screen = Screen();
  EXPECT_NE(screen.find("The database could not be restored."), std::string::npos) << screen;
  struct stat st{};
  EXPECT_EQ(::stat((root_ + "/FlashDisk/Melkaris/BackupDB/Corupted").c_str(), &st), 0)
      << "the damaged file was not set aside";
}

// The CEDDK hardware keeps its database on its own volume: a damaged one is
// set aside in BackupDB/Corupted there and the last backup restored, with
// its rows and without a warning.
class CeddkDamagedDatabaseTest : public DamagedDatabaseTest {
 protected:
  CeddkDamagedDatabaseTest() {
    config_ = "ceddk";
    program_ = "Kalvor-ceddk";
    storage_ = "Mounted_Volume";
  }
  // The test writes the database where the CEDDK program keeps it.
  void SetUp() override {
    DamagedDatabaseTest::SetUp();
    platform::SetCeddkHardware(true);
  }
  void TearDown() override {
    platform::SetCeddkHardware(false);
    DamagedDatabaseTest::TearDown();
  }
};

TEST_F(CeddkDamagedDatabaseTest, IsSetAsideOnItsVolumeAndTheLastBackupRestored) {
  Damage(false, true);
  StartWithBoard();
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 1; }, 30000)) << Screen();
  EXPECT_EQ(Screen().find("The database"), std::string::npos) << "a restore that worked warns of nothing";
  struct stat st{};
  EXPECT_EQ(::stat((root_ + "/Mounted_Volume/BackupDB/Corupted").c_str(), &st), 0)
      << "the damaged file was not set aside on the CEDDK volume";
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Operator WHERE length(Operator_Name) = 300"), "400")
      << "the restored database lacks the backed-up rows";
  EXPECT_NE(::stat((root_ + "/FlashDisk/Melkaris/BackupDB").c_str(), &st), 0) << "nothing goes to the Q57 paths";
}

// A sound database brings up the first function page with nothing in front
// of it.
TEST_F(KalvorStartTest, SoundDatabaseShowsNoWarning) {
  StartWithBoard();
  const auto lines = kalvor_.Show();
  ASSERT_FALSE(lines.empty()) << "the panel showed nothing";
  EXPECT_EQ(lines[0], "page 1");
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  EXPECT_NE(all.find("\nRPEMeasurement RadioButton enabled"), std::string::npos)
      << "the RPE 2-wire page's Measurement tab is not shown:\n" << all;
  for (const char* overlay : {"\nMessageBox ", "\nHeaderText ", "\nWarningOK "}) {
    EXPECT_EQ(all.find(overlay), std::string::npos) << "the warning overlay is shown:\n" << all;
  }
  EXPECT_EQ(all.find("The database"), std::string::npos) << all;
}

// The date-and-time timer keeps the first page's clock going: its time text
// reads as a time and moves on.
TEST_F(KalvorStartTest, FunctionPageClockRuns) {
  StartWithBoard();
  ASSERT_EQ(kalvor_.ShownPage(), 1);
  auto timeShown = [&] {
    for (const auto& l : kalvor_.Show()) {
      if (l.find(".TimeText ") != std::string::npos) return l.substr(l.find('"'));
    }
    return std::string();
  };
  auto isTime = [](const std::string& t) {
    return t.size() == 10 && t[3] == ':' && t[6] == ':' && std::isdigit(static_cast<unsigned char>(t[1])) &&
           std::isdigit(static_cast<unsigned char>(t[8]));
  };
  std::string first;
  ASSERT_TRUE(testing_support::WaitFor([&] { return isTime(first = timeShown()); }, 3000))
      << "page 1 never showed the time; its time text: " << first;
  std::string later;
  EXPECT_TRUE(testing_support::WaitFor([&] { return (later = timeShown()) != first; }, 3000))
      << "page 1's clock stood still at " << first;
}

// The board reports the protective-earth fault in its answer to the
// greeting, while start-up still waits: the BootScreen comes up instead of
// the last function, with the board's warning in front.
TEST_F(KalvorStartTest, BoardFaultAtStartShowsTheBootScreen) {
  MakeDatabase(3);
  sim::board::Scenario scenario;
  std::string error;
  ASSERT_TRUE(sim::board::ParseScenario("on >01SA00::007\n  delay 20\n  reply >10RA03:0:\n", &scenario, &error))
      << error;
  board_ = std::make_unique<sim::board::BoardSim>(scenario);
  StartWithBoard();
  EXPECT_EQ(kalvor_.ShownPage(), 0);
  std::string all;
  for (auto& l : kalvor_.Show()) all += l + "\n";
  EXPECT_NE(all.find("WARNING"), std::string::npos) << "the board's warning is not in front:\n" << all;
}

// The CEDDK build keeps its files under \Mounted_Volume\ and has no USB
// high-speed check.
class CeddkStartTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override { LayOutDevice(root_, "ceddk"); }
  void TearDown() override {
    kalvor_.QuitExpectingZero();
    board_.Stop();
  }
  sim::board::BoardSim board_;
  KalvorProcess kalvor_{root_};
};

TEST_F(CeddkStartTest, StartsOnItsOwnVolumeAndLeavesHighSpeedAlone) {
  {
    platform::RegistryKey k;
    ASSERT_EQ(k.Create(u"Drivers\\Builtin\\USBFN"), platform::ERROR_SUCCESS);
    ASSERT_EQ(k.SetDword(u"HighSpeed", 1), platform::ERROR_SUCCESS);
  }
  temp_.Write("Mounted_Volume/Lunetra.dll", "ceddk library");
  ASSERT_TRUE(board_.Start("COM1"));
  kalvor_.Start("Kalvor-ceddk");
  ASSERT_TRUE(kalvor_.WaitForPanel()) << kalvor_.Log();
  EXPECT_EQ(kalvor_.ShownPage(), 1);
  EXPECT_TRUE(board_.WaitForLine(">01SA00::007", 5000)) << "the board was not greeted";
  EXPECT_EQ(kalvor_.Quit(), 0);
  struct stat st{};
  EXPECT_EQ(::stat((root_ + "/Mounted_Volume/melkaris.db").c_str(), &st), 0);
  EXPECT_EQ(temp_.Read("Windows/Lunetra.dll"), "ceddk library");
  platform::RegistryKey k;
  std::uint32_t v = 0;
  ASSERT_EQ(k.Open(u"Drivers\\Builtin\\USBFN", platform::RegistryKey::Access::Read), platform::ERROR_SUCCESS);
  ASSERT_EQ(k.QueryDword(u"HighSpeed", &v), platform::ERROR_SUCCESS);
  EXPECT_EQ(v, 1u);
}

}  // namespace
}  // namespace system_test

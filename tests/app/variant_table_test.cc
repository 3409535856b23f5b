// What differs between the Q57 and the CEDDK builds besides their pins, row
// by row, each through the operation that uses it, on both builds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

#include "app/registration.h"
#include "instrument/loop_adapter_link.h"
#include "memory/printer_port.h"
#include "platform/core/clock.h"
#include "platform/core/hardware.h"
#include "platform/core/text.h"
#include "shell/host_window.h"
#include "shell/sounds.h"
#include "shell/usb_disks.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/schema.h"
#include "tests/support/bin_dir.h"
#include "tests/support/temp_root.h"

namespace {

// The helpers are public because the rows' lambdas reach the fixture through a VariantTableTest
// reference, through which the test class derived from it may not use protected members.
class VariantTableTest : public testing_support::TempRootTest {
 public:
  void WriteFile(const std::string& rel, const std::string& bytes) const { temp_.Write(rel, bytes); }
  std::string Read(const std::string& rel) const { return temp_.Read(rel); }
  const std::string& Root() const { return root_; }
  bool Exists(const std::string& rel) const {
    struct stat st {};
    return ::stat((root_ + "/" + rel).c_str(), &st) == 0;
  }
  // Which of the two host files exists ("" when neither).
  std::string WhichExists(const std::string& q57, const std::string& ceddk) const {
    // The CEDDK file is looked for first because both builds run in the same temporary root, Q57
    // before CEDDK. In the CEDDK pass the file the Q57 pass left can still be there, and asking
    // for it first would give the Q57 name again.
    return Exists(ceddk) ? ceddk : Exists(q57) ? q57 : "";
  }

 protected:
  // The test's loop ends on the CEDDK hardware, and neither that setting nor the open database
  // belongs to the fixture object, so both are put back here for the next test.
  void TearDown() override {
    CloseResultsDatabase();
    platform::SetCeddkHardware(false);
  }
};

// One difference between the builds. `observe` runs with the hardware already set and returns what
// the program did as text, which must equal `q57` or `ceddk`.
struct VariantRow {
  const char* what;
  std::function<std::string(VariantTableTest&)> observe;
  const char* q57;
  const char* ceddk;
};

std::string Narrow(const std::u16string& s) { return platform::WideToUtf8(s); }

// A real program of this machine to stand in for the updater a disk carries:
// it appends the name it runs under to $KALVOR_ROOT/helper.log and ends.
std::string StandInUpdater() {
  // The whole program is read into a string so that a row can write it under whichever updater
  // name a build looks for.
  return testing_support::ReadWholeFile(testing_support::BinDir() + "/updater_test_helper");
}

TEST_F(VariantTableTest, EachRowTakesItsBuildsValue) {
  const VariantRow rows[] = {
      {"storage root", [](VariantTableTest&) { return Narrow(StorageRoot()); }, "\\FlashDisk\\Melkaris\\",
       "\\Mounted_Volume\\"},
      {"results database",
       [](VariantTableTest& t) {
         // The row lets the program create its database and then looks at which host file came
         // out, so it checks the place really used and not a path the program reports.
         OpenResultsDatabase();
         RegisterMeasurementFunctions();
         CreateOrUpgradeDatabase();
         CloseResultsDatabase();
         return t.WhichExists("FlashDisk/Melkaris/melkaris.db", "Mounted_Volume/melkaris.db");
       },
       "FlashDisk/Melkaris/melkaris.db", "Mounted_Volume/melkaris.db"},
      {"last backup",
       [](VariantTableTest& t) {
         OpenResultsDatabase();
         RegisterMeasurementFunctions();
         CreateOrUpgradeDatabase();
         // The backup is made while the database is still open; the look at the files comes after
         // the close.
         BackupDatabase();
         CloseResultsDatabase();
         return t.WhichExists("FlashDisk/Melkaris/BackupDB/Last/melkaris.db",
                              "Mounted_Volume/BackupDB/Last/melkaris.db");
       },
       "FlashDisk/Melkaris/BackupDB/Last/melkaris.db", "Mounted_Volume/BackupDB/Last/melkaris.db"},
      {"USB disk marker folder", [](VariantTableTest&) { return Narrow(MarkerFolder()); }, "\\USB HD\\",
       "\\Hard Disk\\"},
      {"first arriving disk",
       [](VariantTableTest&) {
         return std::string(PlaceNewDisk(false, false, '\0', platform::IsCeddkHardware()).folderName);
       },
       "USB HD", "Hard Disk"},
      {"second arriving disk",
       [](VariantTableTest&) {
         // Only the first argument differs from the row above; with it true, the disk gets the
         // folder name that ends in 2.
         return std::string(PlaceNewDisk(true, false, '\0', platform::IsCeddkHardware()).folderName);
       },
       "USB HD2", "Hard Disk2"},
      {"updater copied from the disk",
       [](VariantTableTest& t) {
         // Both disks carry an updater on both builds, so a build that read the wrong disk would
         // still find one, and the name of the copy would give it away.
         t.WriteFile("USB HD/UPDATE/updaterQ57.a", StandInUpdater());
         t.WriteFile("Hard Disk/UPDATE/updater.a", StandInUpdater());
         platform::VirtualClock clock;
         InstallAndStartUpdater();
         // The copy runs too: its line is awaited and cleared, so that it
         // cannot land in a later case's log.
         testing_support::WaitFor([&] { return !t.Read("helper.log").empty(); });
         std::remove((t.Root() + "/helper.log").c_str());
         return t.WhichExists("FlashDisk/Melkaris/UpdaterQ57.exe", "Mounted_Volume/Updater.exe");
       },
       "FlashDisk/Melkaris/UpdaterQ57.exe", "Mounted_Volume/Updater.exe"},
      {"updater started",
       [](VariantTableTest& t) {
         // The stand-in records the name it was started under.
         t.WriteFile("USB HD/UPDATE/updaterQ57.a", StandInUpdater());
         t.WriteFile("Hard Disk/UPDATE/updater.a", StandInUpdater());
         // The previous pass of this row left its line in the log. Were it kept, the wait below
         // would end at once and the CEDDK pass would read the Q57 name.
         std::remove((t.Root() + "/helper.log").c_str());
         platform::VirtualClock clock;
         InstallAndStartUpdater();
         std::string started;
         // The updater runs as a program of its own, so its line is polled for. If it never comes,
         // `started` stays empty and the comparison in the loop fails.
         testing_support::WaitFor([&] {
           started = t.Read("helper.log");
           return !started.empty();
         });
         return started;
       },
       "UpdaterQ57.exe image=no\n", "Updater.exe image=no\n"},
      {"printer ports",
       [](VariantTableTest&) {
         std::string ports;
         // The names are joined in the order given, so the order counts too: LPT2 must come before
         // LPT1 on the Q57.
         for (const std::string& p : printing::PrinterPortNames(platform::IsCeddkHardware())) ports += p + " ";
         return ports;
       },
       "LPT2: LPT1: ", "COM0: "},
      {"loop adapter port",
       [](VariantTableTest&) { return instrument::LoopAdapterLink(platform::IsCeddkHardware()).PortName(); }, "COM6:",
       "COM0:"},
      {"saved-result sound", [](VariantTableTest&) { return Narrow(SoundFilePath(SoundFile::Save)); },
       "\\FlashDisk\\Melkaris\\Sounds\\rsult OK.wav", "\\Mounted_Volume\\Sounds\\action OK.wav"},
  };
  for (const VariantRow& row : rows) {
    for (bool ceddk : {false, true}) {
      SCOPED_TRACE(std::string(row.what) + (ceddk ? " on CEDDK" : " on Q57"));
      platform::SetCeddkHardware(ceddk);
      // Both folders exist on both builds, so that a build using the wrong one shows up as a wrong
      // name.
      temp_.MakeDir("FlashDisk/Melkaris");
      temp_.MakeDir("Mounted_Volume");
      EXPECT_EQ(row.observe(*this), ceddk ? row.ceddk : row.q57);
      // Whatever a row left open is closed before the hardware changes, because the other build
      // keeps its database at another path.
      CloseResultsDatabase();
    }
  }
}

}  // namespace

// USB disks and their marker files: the update offer and its answers, the
// service and calibration modes, the start-up scan of dev/, and the copy of
// the updater.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "app/app.h"
#include "shell/host_window.h"
#include "shell/usb_disks.h"
#include "instrument/run_control.h"
#include "platform/core/hardware.h"
#include "platform/fs/devices.h"
#include "store/export.h"
#include "tests/shell/nav_fixture.h"
#include "tests/support/bin_dir.h"
#include "tests/support/temp_root.h"
#include "measure/rcd/rcd_function.h"

namespace nav_test {
namespace {

class UsbDisksTest : public NavTest {
 protected:
  void SetUp() override {
    NavTest::SetUp();
    temp_.MakeDir("USB HD");
    AddPage(kRcdPage);
    RecordRules(kRcdPage);
  }

  std::shared_ptr<UsbDisk> Check() { return CheckUsbDisk(std::make_shared<UsbDisk>(), "USB HD", u"DSK3:"); }
  bool Offered() const { return question_->IsVisible() && question_->ConfirmCode() == 5; }
  std::string Question() const { return Utf8(question_->MessageText()->Text()); }
  std::string Warning() const { return Utf8(warning_->MessageText()->Text()); }
  // A real program of this machine to stand in for the updater: it appends
  // the name it runs under to $KALVOR_ROOT/helper.log and ends.
  static std::string StandInUpdater() {
    return testing_support::ReadWholeFile(testing_support::BinDir() + "/updater_test_helper");
  }
};

TEST_F(UsbDisksTest, UpdateMarkerOffersUnlessTheUpdateIsDone) {
  struct Case {
    const char* content;
    bool running;
    bool offer;
  };
  // "YES" is what the Updater writes once it has installed the package,
  // "YESOLD" what the CEDDK Updater writes; a word that only begins alike is
  // no mark.
  const Case cases[] = {
      {"DONE 2.0", false, false}, {"YES 2.0", false, false}, {"YESOLD", false, false},
      {"YESNO 2.0", false, true}, {"NEW 2.0", false, true},
      {"", false, true},          {"DONE 2.0", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    question_->SetVisibility(Visibility::Collapsed);
    temp_.Write("USB HD/UPDATE/UPDATE.A", c.content);
    instrument::Run().MeasurementRunning = c.running;
    auto disk = Check();
    EXPECT_EQ(Offered(), c.offer);
    if (c.offer) {
      EXPECT_EQ(Question(), "DO YOU WANT TO UPDATE");
    }
    EXPECT_EQ(disk->GetFolderName(), "USB HD");
    EXPECT_EQ(disk->GetDeviceName(), u"DSK3:");
    disk->Silence();
  }
}

// The start-up scan runs before the pages exist: the offer of a disk plugged
// in before the start went to no question and was lost, so a package an
// update had not installed was not offered again after the restart.
TEST_F(UsbDisksTest, AnOfferFoundBeforeThePagesExistIsShownOnceTheyDo) {
  temp_.Write("USB HD/UPDATE/UPDATE.A", "NEW 2.0");
  const struct {
    const char* what;
    bool diskStays;
  } cases[] = {{"the disk stays", true}, {"the disk went meanwhile", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetPage(kYesNoMessagePage, nullptr);
    SetUsbDiskSlot(1, Check(), true);
    SetPage(kYesNoMessagePage, question_);
    EXPECT_FALSE(question_->IsVisible());
    if (!c.diskStays) SetUsbDiskSlot(1, nullptr, true);
    ShowPendingUpdateOffer();
    EXPECT_EQ(Offered(), c.diskStays);
    if (c.diskStays) {
      EXPECT_EQ(Question(), "DO YOU WANT TO UPDATE");
    }
    question_->SetVisibility(Visibility::Collapsed);
    ShowPendingUpdateOffer();
    EXPECT_FALSE(question_->IsVisible()) << "the offer is shown once";
  }
}

TEST_F(UsbDisksTest, AnOfferHoldsBackTheServiceMarkerUntilItIsDeclined) {
  temp_.Write("USB HD/UPDATE/UPDATE.A", "NEW 2.0");
  temp_.Write("USB HD/service.a", "");
  Check()->Silence();
  EXPECT_TRUE(Offered());
  EXPECT_FALSE(ServiceMode);

  ASSERT_TRUE(host_->PostClick(question_->NoButton()));
  Pump();
  EXPECT_FALSE(question_->IsVisible());
  EXPECT_TRUE(ServiceMode);
  EXPECT_EQ(Warning(), "SERVICE MODE ENABLED");
  EXPECT_FALSE(log_->Has("8:updateModeButtons")) << "declining the offer leaves the RCD page alone";
}

TEST_F(UsbDisksTest, ServiceMarkerWinsOverTheCalibrationMarker) {
  struct Case {
    bool service, calib;
    bool serviceMode, calibMode;
    const char* text;
  };
  const Case cases[] = {
      {true, true, true, false, "SERVICE MODE ENABLED"},
      {false, true, false, true, "USB CALIB ENABLED"},
      {false, false, false, false, ""},
  };
  for (const Case& c : cases) {
    ResetUsbDisks();
    warning_->MessageText()->SetText(u"");
    log_->Clear();
    std::filesystem::remove_all(temp_ / "USB HD");
    temp_.MakeDir("USB HD");
    // The device's file system ignores case.
    if (c.service) temp_.Write("USB HD/Service.A", "");
    if (c.calib) temp_.Write("USB HD/USBCALIB.a", "");
    Sounds();
    Check()->Silence();
    EXPECT_EQ(ServiceMode.load(), c.serviceMode) << c.text;
    EXPECT_EQ(UsbCalibMode.load(), c.calibMode) << c.text;
    EXPECT_EQ(Warning(), c.text);
    EXPECT_EQ(log_->Has("8:updateModeButtons"), c.serviceMode) << c.text;
    const auto sounds = Sounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "save"), c.serviceMode ? 1 : 0) << c.text;
  }
}

TEST_F(UsbDisksTest, ScanFillsTheSlotsAndReadsMarkersUnderUsbHd) {
  temp_.Write("USB HD/service.a", "");
  temp_.Write("dev/DSK3", "");
  temp_.Write("dev/DSK4", "");
  temp_.Write("dev/LPT2", "");
  ScanDevices();
  ASSERT_NE(UsbDiskSlot(1), nullptr);
  ASSERT_NE(UsbDiskSlot(2), nullptr);
  EXPECT_EQ(UsbDiskSlot(1)->GetFolderName(), "USB HD");
  EXPECT_EQ(UsbDiskSlot(2)->GetFolderName(), "USB HD2");
  EXPECT_EQ(UsbDiskSlot(2)->GetDeviceName(), u"DSK4:");
  EXPECT_TRUE(ServiceMode) << "the markers are read under \\USB HD\\";
  ASSERT_NE(PrinterLink(), nullptr);
  EXPECT_FALSE(PrinterLink()->IsOpen()) << "the scan creates the printer link without opening it";

  // A re-scan replaces the records without the removal sound.
  Sounds();
  ScanDevices();
  const auto sounds = Sounds();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "disabled"), 0);
}

TEST_F(UsbDisksTest, RemovingARecordPlaysTheDisabledSound) {
  SetUsbDiskSlot(1, std::make_shared<UsbDisk>());
  Sounds();
  SetUsbDiskSlot(1, nullptr);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"disabled"});
}

TEST_F(UsbDisksTest, OnlyARegularFileInTheUpdateFolderIsCopied) {
  temp_.MakeDir("FlashDisk/Melkaris");
  const std::string target = temp_ / "FlashDisk/Melkaris/UpdaterQ57.exe";
  // The "updater" notes in helper.log that it ran.
  temp_.Write("USB HD/UPDATE/updaterQ57.a", StandInUpdater());
  ::chmod((temp_ / "USB HD/UPDATE/updaterQ57.a").c_str(), 0755);
  EXPECT_TRUE(InstallAndStartUpdater());
  EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/UpdaterQ57.exe"), temp_.Read("USB HD/UPDATE/updaterQ57.a"));
  EXPECT_TRUE(testing_support::WaitFor([&] { return temp_.Read("helper.log") == "UpdaterQ57.exe image=no\n"; }))
      << "the copied updater never ran";

  // A link in the package is refused, wherever it points.
  std::filesystem::remove(target);
  temp_.Write("secret", "not an updater");
  std::filesystem::remove(temp_ / "USB HD/UPDATE/updaterQ57.a");
  std::filesystem::create_symlink(temp_ / "secret", temp_ / "USB HD/UPDATE/updaterQ57.a");
  EXPECT_FALSE(InstallAndStartUpdater());
  EXPECT_FALSE(std::filesystem::exists(target));

  // So is a folder of that name.
  std::filesystem::remove(temp_ / "USB HD/UPDATE/updaterQ57.a");
  temp_.MakeDir("USB HD/UPDATE/updaterQ57.a");
  EXPECT_FALSE(InstallAndStartUpdater());
  EXPECT_FALSE(std::filesystem::exists(target));
}

// An updater cut short on the disk was copied and started: it died at once,
// and the program, which ends once its updater starts, left the device with
// nothing running. Only a whole program of this device is copied.
TEST_F(UsbDisksTest, AnUpdaterThatIsNotAWholeProgramIsRefused) {
  temp_.MakeDir("FlashDisk/Melkaris");
  const std::string whole = StandInUpdater();
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a cut copy", whole.substr(0, whole.size() / 2)},
      {"a script", "#!/bin/sh\necho ran >> \"$KALVOR_ROOT/helper.log\"\n"},
  };
  for (const auto& c : cases) {
    temp_.Write("USB HD/UPDATE/updaterQ57.a", c.bytes);
    ::chmod((temp_ / "USB HD/UPDATE/updaterQ57.a").c_str(), 0755);
    EXPECT_FALSE(InstallAndStartUpdater()) << c.what;
    EXPECT_FALSE(std::filesystem::exists(temp_ / "FlashDisk/Melkaris/UpdaterQ57.exe")) << c.what;
  }
  // Nothing was started: a whole updater started afterwards is the only one
  // to leave a line.
  temp_.Write("USB HD/UPDATE/updaterQ57.a", whole);
  EXPECT_TRUE(InstallAndStartUpdater());
  EXPECT_TRUE(testing_support::WaitFor([&] { return !temp_.Read("helper.log").empty(); }))
      << "the whole updater never ran";
  EXPECT_EQ(temp_.Read("helper.log"), "UpdaterQ57.exe image=no\n");
}

// The disk may change between the check of its updater and the copy: a
// copy that is not the program checked is refused too, and nothing starts.
// A write lease on the disk's whole updater holds the check's open until the
// holder lets go; meanwhile a cut copy is renamed into its place. The check
// reads the whole program it opened, the copy the cut one.
TEST_F(UsbDisksTest, AnUpdaterChangedOnTheDiskBetweenTheCheckAndTheCopyIsRefused) {
  temp_.MakeDir("FlashDisk/Melkaris");
  const std::string whole = StandInUpdater();
  const std::string source = temp_ / "USB HD/UPDATE/updaterQ57.a";
  const std::string cut = temp_ / "USB HD/UPDATE/cut";
  temp_.Write("USB HD/UPDATE/updaterQ57.a", whole);
  temp_.Write("USB HD/UPDATE/cut", whole.substr(0, whole.size() / 2));
  ::chmod(source.c_str(), 0755);
  ::chmod(cut.c_str(), 0755);
  // The lease's break is signalled to its holder; the holder looks instead.
  struct sigaction ignore = {}, before = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGIO, &ignore, &before), 0);
  const int lease = ::open(source.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lease, 0);
  ASSERT_EQ(::fcntl(lease, F_SETLEASE, F_WRLCK), 0) << "no write lease on the disk's updater";
  bool broken = false;
  std::thread swap([&] {
    broken = testing_support::WaitFor([&] { return ::fcntl(lease, F_GETLEASE) != F_WRLCK; }, 20000);
    if (broken) std::filesystem::rename(cut, source);
    ::fcntl(lease, F_SETLEASE, F_UNLCK);
  });
  const bool started = InstallAndStartUpdater();
  swap.join();
  ::close(lease);
  ::sigaction(SIGIO, &before, nullptr);
  ASSERT_TRUE(broken) << "the updater was never opened for its check";
  EXPECT_FALSE(started);
  EXPECT_FALSE(std::filesystem::exists(temp_ / "FlashDisk/Melkaris/UpdaterQ57.exe"))
      << "the cut copy was left in place of the updater";
  EXPECT_NE(temp_.Read("dev/debug.log").find("the copied updater is not a whole program; nothing started"),
            std::string::npos);
}

// An updater copied from a disk without permission bits kept them and could
// not be started, so accepting the offer ended the program and updated nothing.
TEST_F(UsbDisksTest, AnUpdaterWithoutPermissionBitsStillRuns) {
  temp_.MakeDir("FlashDisk/Melkaris");
  temp_.Write("USB HD/UPDATE/updaterQ57.a", StandInUpdater());
  ::chmod((temp_ / "USB HD/UPDATE/updaterQ57.a").c_str(), 0644);
  EXPECT_TRUE(InstallAndStartUpdater());
  EXPECT_TRUE(testing_support::WaitFor([&] { return !temp_.Read("helper.log").empty(); }))
      << "the copied updater never ran";
}

TEST_F(UsbDisksTest, AcceptingTheOfferEndsTheProgramWithCode1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  temp_.Write("USB HD/UPDATE/UPDATE.A", "NEW 2.0");
  // An updater that takes over (and here only notes that it ran).
  temp_.MakeDir("FlashDisk/Melkaris");
  temp_.Write("USB HD/UPDATE/updaterQ57.a", StandInUpdater());
  Check()->Silence();
  ASSERT_TRUE(Offered());
  EXPECT_EXIT(
      {
        host_->PostClick(question_->YesButton());
        Pump();
      },
      testing::ExitedWithCode(1), "");
}

TEST_F(UsbDisksTest, TheExportWritesToTheAttachedDisk) {
  InstallUsbDiskServices();
  const int id = AddCustomer("ACME", true);
  Exec("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, SAFETY_HEADER, MEASUREMENT_HEX, "
       "FOLDER_NAME) VALUES (7, 1, " + std::to_string(id) + ", zeroblob(300), zeroblob(100), 'ACME')");
  temp_.MakeDir("USB HD2");
  SetUsbDiskSlot(2, std::make_shared<UsbDisk>(), true);
  UsbDiskSlot(2)->SetNames("USB HD2", u"DSK4:");
  warning_->SetVisibility(Visibility::Visible);
  MessageShown = true;
  Sounds();

  EXPECT_EQ(ExportToUsbThread(), 0);
  EXPECT_TRUE(std::filesystem::exists(temp_ / "USB HD2/ACME.zbs")) << "the archive did not reach the disk in slot 2";
  EXPECT_FALSE(warning_->IsVisible());
  EXPECT_FALSE(MessageShown);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"click"});
}

// On the Q57 the scan named every disk "Hard Disk", a folder the hardware
// never mounts a disk under, while a disk that arrived later was "USB HD":
// SEND TO USB wrote nothing to a disk present at start or after a re-scan.
TEST_F(UsbDisksTest, TheScanNamesDisksAsTheirArrivalDoes) {
  struct Case {
    bool ceddk;
    std::vector<std::string> devices;
    std::string slot1, slot2;  // folder names; "" empty slot
  };
  const Case cases[] = {
      {false, {"DSK3", "DSK4"}, "USB HD", "USB HD2"},
      {false, {"DSK4"}, "", "USB HD"},
      {true, {"DSK3", "DSK4"}, "Hard Disk", "Hard Disk2"},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.ceddk ? "CEDDK" : "Q57") + " with " + std::to_string(c.devices.size());
    ResetUsbDisks();
    std::filesystem::remove(temp_ / "dev/DSK3");
    std::filesystem::remove(temp_ / "dev/DSK4");
    for (const std::string& d : c.devices) temp_.Write("dev/" + d, "");
    platform::SetCeddkHardware(c.ceddk);
    ScanDevices();
    platform::SetCeddkHardware(false);
    for (int slot : {1, 2}) {
      const std::string& want = slot == 1 ? c.slot1 : c.slot2;
      const auto disk = UsbDiskSlot(slot);
      EXPECT_EQ(disk ? disk->GetFolderName() : "", want) << label << ", slot " << slot;
      // The name the plug-in path gives the same disk: the first of an empty
      // pair, or the one that comes beside the disk found first.
      if (disk) {
        const auto first = UsbDiskSlot(1);
        const bool beside = slot == 2 && first != nullptr;
        const NewDiskPlace place = PlaceNewDisk(beside, false, beside ? first->GetLastLabelChar() : '\0', c.ceddk);
        EXPECT_EQ(std::string(place.folderName), want) << label << ", slot " << slot << " on arrival";
      }
    }
  }
}

TEST_F(UsbDisksTest, TheExportReachesADiskPresentAtStartAndAfterARescan) {
  InstallUsbDiskServices();
  const int id = AddCustomer("ACME", true);
  Exec("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, SAFETY_HEADER, MEASUREMENT_HEX, "
       "FOLDER_NAME) VALUES (7, 1, " + std::to_string(id) + ", zeroblob(300), zeroblob(100), 'ACME')");
  temp_.Write("dev/DSK3", "");
  ScanDevices();  // as the start-up finds the disk
  for (const char* when : {"at start", "after a re-scan"}) {
    std::filesystem::remove(temp_ / "USB HD/ACME.zbs");
    warning_->SetVisibility(Visibility::Visible);
    MessageShown = true;
    Sounds();
    EXPECT_EQ(ExportToUsbThread(), 0);
    EXPECT_TRUE(std::filesystem::exists(temp_ / "USB HD/ACME.zbs")) << "the archive did not reach the disk " << when;
    EXPECT_FALSE(warning_->IsVisible()) << when;
    EXPECT_EQ(Sounds(), std::vector<std::string>{"click"}) << when;
    ScanDevices();  // as a page switch does
  }
}

// A copy to the disk that failed was not reported: the export ended as if
// the disk held the measurements.
TEST_F(UsbDisksTest, AnExportWhoseCopyFailsSaysSo) {
  InstallUsbDiskServices();
  const int id = AddCustomer("ACME", true);
  Exec("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, SAFETY_HEADER, MEASUREMENT_HEX, "
       "FOLDER_NAME) VALUES (7, 1, " + std::to_string(id) + ", zeroblob(300), zeroblob(100), 'ACME')");
  // A folder where the archive would go: the disk takes no file of that name.
  temp_.MakeDir("USB HD/ACME.zbs");
  SetUsbDiskSlot(1, std::make_shared<UsbDisk>(), true);
  UsbDiskSlot(1)->SetNames("USB HD", u"DSK3:");
  warning_->SetVisibility(Visibility::Visible);
  MessageShown = true;
  Sounds();

  EXPECT_EQ(ExportToUsbThread(), 0);
  EXPECT_TRUE(warning_->IsVisible()) << "no message said the copy failed";
  EXPECT_EQ(Warning(), "T962");
  const auto sounds = Sounds();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "error"), 1);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "click"), 0) << "the export ended as if it had succeeded";
}

// A disk entry that linked to one of the device's own files was taken for a
// marker (an update offered, service mode entered), and writes followed it.
TEST_F(UsbDisksTest, LinksOnTheDiskAreNeverTakenForMarkersNorWrittenThrough) {
  namespace fs = std::filesystem;
  InstallUsbDiskServices();
  const int id = AddCustomer("ACME", true);
  Exec("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, SAFETY_HEADER, MEASUREMENT_HEX, "
       "FOLDER_NAME) VALUES (7, 1, " + std::to_string(id) + ", zeroblob(300), zeroblob(100), 'ACME')");
  const std::string precious = "NEW 2.0 precious bytes";
  temp_.Write("FlashDisk/Keep/UPDATE.A", precious);
  temp_.Write("FlashDisk/Keep/service.a", precious);
  const std::string target = temp_ / "FlashDisk/Keep/UPDATE.A";
  const struct {
    const char* name;
    std::function<void()> place;
  } cases[] = {
      {"UPDATE.A", [&] { temp_.MakeDir("USB HD/UPDATE"); fs::create_symlink(target, temp_ / "USB HD/UPDATE/UPDATE.A"); }},
      {"update.a", [&] { temp_.MakeDir("USB HD/update"); fs::create_symlink(target, temp_ / "USB HD/update/update.a"); }},
      {"the UPDATE folder", [&] { fs::create_symlink(temp_ / "FlashDisk/Keep", temp_ / "USB HD/UPDATE"); }},
      {"service.a", [&] { fs::create_symlink(temp_ / "FlashDisk/Keep/service.a", temp_ / "USB HD/service.a"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetUsbDisks();
    question_->SetVisibility(Visibility::Collapsed);
    fs::remove_all(temp_ / "USB HD");
    temp_.MakeDir("USB HD");
    c.place();
    Check()->Silence();
    EXPECT_FALSE(Offered());
    EXPECT_FALSE(ServiceMode.load());
  }

  // The export replaces a disk's archive that is a link, never its target.
  temp_.MakeDir("USB HD2");
  fs::create_symlink(target, temp_ / "USB HD2/ACME.zbs");
  SetUsbDiskSlot(2, std::make_shared<UsbDisk>(), true);
  UsbDiskSlot(2)->SetNames("USB HD2", u"DSK4:");
  EXPECT_EQ(ExportToUsbThread(), 0);
  EXPECT_FALSE(fs::is_symlink(temp_ / "USB HD2/ACME.zbs"));
  EXPECT_EQ(temp_.Read("FlashDisk/Keep/UPDATE.A"), precious);
  EXPECT_EQ(temp_.Read("FlashDisk/Keep/service.a"), precious);
}

}  // namespace
}  // namespace nav_test

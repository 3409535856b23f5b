// USB disks, the printer port and the marker files a USB disk may carry.
//
// Each detected disk gets a UsbDisk record in one of two slots; creating it
// (CheckUsbDisk) looks for the marker files: "UPDATE.A" offers a software
// update (YES hands over to the Updater and ends the program with code 1),
// "service.a" switches the service mode on, "usbcalib.a" the calibration
// pass-through of the loop adapter's port. The markers are always read under
// the first disk's folder ("\USB HD\", "\Hard Disk\" on the CEDDK hardware),
// whatever the record's own folder name. Removing a record plays the
// disabled-button sound.
//
// The start-up scan (ScanDevices) fills the slots from the active devices and
// creates the printer link, not opened; the host window procedure fills and
// empties them as disks come and go. Both name a disk by the folder the
// hardware mounts it under (UsbDiskFolderName), so that the export writes to
// a disk whether it was there at start or came later.
//
// Threads: CheckUsbDisk and ScanDevices run on the UI thread and on the
// thread of whoever scans (the loop adapter's activity test on its listener
// thread); CheckUsbDisk blocks its thread for 1 s. The slots and the printer
// link are guarded by one mutex; the flags are atomic. Safe from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "instrument/serial_link.h"
#include "shell/program_flags.h"
#include "platform/ui/ui.h"

// The service mode and the calibration pass-through (ServiceMode,
// UsbCalibMode) that a disk's marker files switch on are program-wide flags
// (program_flags.h).

class UsbDisk {
 public:
  // Room for the longest folder name the hardware uses ("Hard Disk2"), so
  // that the second CEDDK disk keeps the '2' its slot is told apart by.
  static constexpr std::size_t kMaxName = 15;

  UsbDisk() = default;
  // Plays the disabled-button sound (the sound of a disk removal), unless
  // the record was replaced by a re-scan (Silence).
  ~UsbDisk();
  UsbDisk(const UsbDisk&) = delete;
  UsbDisk& operator=(const UsbDisk&) = delete;

  // Both names, each cut to kMaxName characters.
  void SetNames(std::string_view folderName, std::u16string_view deviceName);
  // The last character of the folder name; '\0' for an empty one.
  char GetLastLabelChar() const;
  std::u16string GetDeviceName() const { return deviceName_; }
  std::string GetFolderName() const { return folderName_; }
  // The record goes without a sound.
  void Silence() { silent_ = true; }

 private:
  std::string folderName_;
  std::u16string deviceName_;
  bool silent_ = false;
};

// Slot 1 or 2; empty when no disk is there. Other numbers give empty.
std::shared_ptr<UsbDisk> UsbDiskSlot(int slot);
// Puts a record into slot 1 or 2 (empty: the slot is emptied). The record
// that leaves is released normally (its removal sound plays), unless
// `silently`.
void SetUsbDiskSlot(int slot, std::shared_ptr<UsbDisk> disk, bool silently = false);

// The printer port's link (LPT1/LPT2; COM0 on the CEDDK hardware), created
// by the scan and not opened; the printing code opens it. Empty when none.
std::shared_ptr<instrument::SerialLink> PrinterLink();
void SetPrinterLink(std::shared_ptr<instrument::SerialLink> link);
// A printer port went away: its buffers purged, the port closed, the link
// dropped. Nothing without a link.
void RemovePrinterLink();

// The folder the markers are read from: "\USB HD\" (Q57), "\Hard Disk\"
// (CEDDK).
std::u16string MarkerFolder();

// Fills the record and runs the marker checks: click, 1 s wait, then the
// update offer, or else the service and calibration markers. Returns the
// record.
std::shared_ptr<UsbDisk> CheckUsbDisk(std::shared_ptr<UsbDisk> record, std::string_view folderName,
                                      std::u16string_view deviceName);

// The folder the hardware mounts its first or second USB disk under: "USB HD"
// and "USB HD2" (Q57), "Hard Disk" and "Hard Disk2" (CEDDK).
const char* UsbDiskFolderName(bool second, bool ceddkHardware);

// Enumerates the active devices: "DSK3:" into slot 1 and "DSK4:" into slot 2
// (markers checked again), a printer port into the printer link. "DSK3:" is
// the first disk's folder; "DSK4:" the second's, or the first's when it is
// the only disk. Replaced records go without a sound.
void ScanDevices();

// The program's own text shown when an accepted update could not start its
// updater.
inline constexpr int kUpdateFailedTextId = 951;

// YES on the update offer: the updater copied from the disk's UPDATE folder,
// the board link's port closed and the updater started; the program ends
// with code 1 two seconds later. Only a regular file inside that folder that
// is a whole program of this device (platform::IsProgramFile) is copied; an
// updater that is not one is refused before the board link is closed. When
// no updater could be copied and started the program keeps running: the
// board link is open (again), the question hidden and the "update failed"
// message shown.
platform::HResult StartUpdater(platform::ui::Element* sender, const platform::ui::EventArgs& args);
// The copy and start of StartUpdater, without the end of the program:
// whether the updater was copied and started. The copy is made executable;
// without a copy, or when the disk's file is not a whole program of this
// device, nothing is started.
bool InstallAndStartUpdater();
// NO on the update offer: the question hidden, then the service and
// calibration markers (without the RCD page's update).
platform::HResult OnUpdateDeclined(platform::ui::Element* sender, const platform::ui::EventArgs& args);

// The folder name of the attached disk for the export (slot 1, else slot 2);
// empty when none.
std::string AttachedUsbDiskFolder();

// The program's own text shown when the export could not copy an archive to
// the disk.
inline constexpr int kExportCopyFailedTextId = 962;

// Installs the export's view of the shell: its messages and the attached
// disk's folder. Start-up calls it once.
void InstallUsbDiskServices();

// The start-up scan runs before the pages exist: an update offer it found
// waits until they do, and this shows it (while a disk is still attached).
// Start-up calls it once the pages are made. Nothing when none waits.
void ShowPendingUpdateOffer();

// Empties the slots and the printer link silently, drops a waiting offer and
// clears the two modes (tests).
void ResetUsbDisks();

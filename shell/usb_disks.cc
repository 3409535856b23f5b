#include "shell/usb_disks.h"
#include "shell/page_ids.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "shell/board_link.h"
#include "shell/loop_adapter_port.h"
#include "shell/message_boxes.h"
#include "shell/messages.h"
#include "shell/mode_offer.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/warning_message.h"
#include "store/standard_limits.h"
#include "instrument/run_control.h"
#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/core/hardware.h"
#include "platform/core/text.h"
#include "platform/fs/devices.h"
#include "platform/fs/files.h"
#include "platform/fs/path.h"
#include "platform/proc/process.h"
#include "store/export.h"

using platform::ui::Ref;
using platform::ui::UserControl;
using platform::ui::Visibility;


namespace {

constexpr std::uint32_t kDiskSettleMs = 1000;
constexpr std::uint32_t kBeforeUpdaterStartMs = 200;
constexpr std::uint32_t kBeforeExitMs = 2000;
constexpr std::uint32_t kUpdateExitCode = 1;

struct DeviceState {
  std::mutex mutex;  // guards the fields below
  std::shared_ptr<UsbDisk> slots[2];
  std::shared_ptr<instrument::SerialLink> printer;
};

DeviceState& Devices() {
  static DeviceState* s = new DeviceState;
  return *s;
}

void ShowModeMessage(std::u16string_view text) {
  Ref<WarningMessage> w = WarningOverlay();
  if (!w) return;
  w->SetText(text);
  w->SetVisibility(Visibility::Visible);
  w->ShowWarningHeaderAutoHide();
  w->RefreshOkButton();
}

// A marker is a plain file of the disk: a link there could name any of the
// device's own files.
bool MarkerOpens(std::u16string_view name) {
  const std::u16string path = MarkerFolder() + std::u16string(name);
  return platform::IsPlainFile(path) && platform::OpenFile(path, "r") != nullptr;
}

// The service marker, else the calibration marker.
void CheckModeMarkers(bool updateModeButtons) {
  if (MarkerOpens(u"service.a")) {
    ApplyServiceLimits();
    PlaySaveSound();
    ServiceMode = true;
    ShowModeMessage(u"SERVICE MODE ENABLED");
    if (updateModeButtons) UpdatePageModeButtons();
  } else if (MarkerOpens(u"usbcalib.a")) {
    UsbCalibMode = true;
    ShowModeMessage(u"USB CALIB ENABLED");
  }
}

// The Updater marks an installed package with "YES" ("YESOLD" on the CEDDK
// hardware); "DONE" is the older word. Each means the package on the disk is
// already installed, so a disk left attached is not offered again.
bool IsUpdateDone(const std::string& word) { return word == "DONE" || word == "YES" || word == "YESOLD"; }

// An offer the start-up scan found before the page that asks existed: the
// version it offers, until ShowPendingUpdateOffer shows it.
struct PendingOffer {
  std::mutex mutex;  // guards version
  std::optional<std::string> version;
};

PendingOffer& Pending() {
  static PendingOffer* p = new PendingOffer;
  return *p;
}

void OfferUpdate(const std::string& version) {
  if (!GetPage(kYesNoMessagePage)) {
    PendingOffer& p = Pending();
    std::lock_guard<std::mutex> g(p.mutex);
    p.version = version;
    return;
  }
  static const int kYesKey = 0, kNoKey = 0;
  YesNoQuestion offer;
  offer.text = u"DO YOU WANT TO UPDATE";
  offer.secondText = u"TO VERSION " + platform::AnsiToWide(version);
  offer.errorIcon = true;
  offer.confirmCode = YesNoMeassageBox::kUpdateOfferCode;
  offer.yes = platform::ui::Delegate::Make(&kYesKey, &StartUpdater);
  offer.no = platform::ui::Delegate::Make(&kNoKey, &OnUpdateDeclined);
  offer.setMessageShown = false;
  AskYesNo(offer);
}

// A regular file of the root, reached without any link.
bool IsRegularFileInRoot(std::u16string_view devicePath) {
  return platform::IsPlainFile(devicePath);
}

}  // namespace

UsbDisk::~UsbDisk() {
  if (!silent_) PlayDisabledSound();
}

void UsbDisk::SetNames(std::string_view folderName, std::u16string_view deviceName) {
  folderName_ = std::string(folderName.substr(0, kMaxName));
  deviceName_ = std::u16string(deviceName.substr(0, kMaxName));
}

char UsbDisk::GetLastLabelChar() const { return folderName_.empty() ? '\0' : folderName_.back(); }

std::shared_ptr<UsbDisk> UsbDiskSlot(int slot) {
  if (slot != 1 && slot != 2) return nullptr;
  DeviceState& s = Devices();
  std::lock_guard<std::mutex> g(s.mutex);
  return s.slots[slot - 1];
}

void SetUsbDiskSlot(int slot, std::shared_ptr<UsbDisk> disk, bool silently) {
  if (slot != 1 && slot != 2) return;
  std::shared_ptr<UsbDisk> old;
  {
    DeviceState& s = Devices();
    std::lock_guard<std::mutex> g(s.mutex);
    old = std::exchange(s.slots[slot - 1], std::move(disk));
  }
  if (old && silently) old->Silence();
  // `old` goes here, outside the lock: its removal sound may take a while.
}

std::shared_ptr<instrument::SerialLink> PrinterLink() {
  DeviceState& s = Devices();
  std::lock_guard<std::mutex> g(s.mutex);
  return s.printer;
}

void SetPrinterLink(std::shared_ptr<instrument::SerialLink> link) {
  DeviceState& s = Devices();
  std::lock_guard<std::mutex> g(s.mutex);
  s.printer = std::move(link);
}

void RemovePrinterLink() {
  std::shared_ptr<instrument::SerialLink> link;
  {
    DeviceState& s = Devices();
    std::lock_guard<std::mutex> g(s.mutex);
    link = std::move(s.printer);
  }
  if (!link) return;
  link->Purge();
  link->Close();
}

std::u16string MarkerFolder() { return platform::IsCeddkHardware() ? u"\\Hard Disk\\" : u"\\USB HD\\"; }

std::shared_ptr<UsbDisk> CheckUsbDisk(std::shared_ptr<UsbDisk> record, std::string_view folderName,
                                      std::u16string_view deviceName) {
  if (!record) return record;
  record->SetNames(folderName, deviceName);
  PlayButtonSound();
  platform::Sleep(kDiskSettleMs);

  const std::u16string marker = MarkerFolder() + u"UPDATE\\UPDATE.A";
  platform::FilePtr update = platform::IsPlainFile(marker) ? platform::OpenFile(marker, "r") : nullptr;
  // While a measurement runs the first word is not looked at, so it becomes
  // the version: a finished package is offered again then.
  if (update && !instrument::Run().MeasurementRunning.load()) {
    if (IsUpdateDone(platform::ReadWord(update.get()))) update.reset();
  }
  if (update) {
    const std::string version = platform::ReadWord(update.get());
    update.reset();
    OfferUpdate(version);
    return record;
  }
  CheckModeMarkers(true);
  return record;
}

const char* UsbDiskFolderName(bool second, bool ceddkHardware) {
  if (ceddkHardware) return second ? "Hard Disk2" : "Hard Disk";
  return second ? "USB HD2" : "USB HD";
}

void ScanDevices() {
  const bool ceddk = platform::IsCeddkHardware();
  const std::vector<std::u16string> devices = platform::EnumerateDevices();
  const bool firstDisk = std::find(devices.begin(), devices.end(), u"DSK3:") != devices.end();
  for (const std::u16string& name : devices) {
    if (name == u"DSK3:" || name == u"DSK4:") {
      // The export writes to the folder the name gives; a name the hardware
      // does not mount left every export of a disk found here unwritten.
      const bool second = name == u"DSK4:" && firstDisk;
      auto disk = CheckUsbDisk(std::make_shared<UsbDisk>(), UsbDiskFolderName(second, ceddk), name);
      SetUsbDiskSlot(name == u"DSK3:" ? 1 : 2, std::move(disk), true);
    } else if (!ceddk && (name == u"LPT1:" || name == u"LPT2:")) {
      SetPrinterLink(std::make_shared<instrument::SerialLink>());
    } else if (ceddk && name == u"COM0:") {
      // The shared port carries what the user last chose it for.
      if (SharedPortUse.load() == 1) {
        PlayGoodResultSound();
        OnLoopAdapterArrival();
      } else if (SharedPortUse.load() == 2) {
        SetPrinterLink(std::make_shared<instrument::SerialLink>());
      }
    }
  }
}

namespace {

// The updater as the disk carries it and as it is installed and started.
struct UpdaterFiles {
  std::u16string source, target, program;
};

UpdaterFiles Updater() {
  const bool ceddk = platform::IsCeddkHardware();
  return {MarkerFolder() + (ceddk ? u"UPDATE\\updater.a" : u"UPDATE\\updaterQ57.a"),
          ceddk ? u"\\Mounted_Volume\\Updater.exe" : u"\\FlashDisk\\Melkaris\\UpdaterQ57.exe",
          ceddk ? u"\\Mounted_Volume\\updater.exe" : u"\\FlashDisk\\Melkaris\\UpdaterQ57.exe"};
}

// Copies the disk's updater into place, when it is a whole program of this
// device. The program ends once the updater starts: an updater cut short
// or built for another machine would die at once and leave the device with
// nothing running, so it is refused here, while the program still holds its
// board and can say so.
bool InstallUpdater(const UpdaterFiles& files) {
  // A link or a folder in the package could bring in a file from elsewhere.
  if (!IsRegularFileInRoot(files.source) || !platform::IsProgramFile(files.source)) {
    // An updater left from an earlier update would install that update's
    // files, not this disk's.
    platform::DebugOutA("no whole updater program in the update package; nothing started\n");
    return false;
  }
  if (!platform::CopyFile(files.source, files.target, true)) {
    platform::DebugOutA("the update package's updater could not be copied; nothing started\n");
    return false;
  }
  // A disk need not carry permission bits; the copy keeps the source's, and
  // an updater that cannot run would leave the device without its program.
  platform::MakeExecutable(files.target);
  // The disk may change between the check and the copy.
  if (!platform::IsProgramFile(files.target)) {
    platform::DeleteFile(files.target);
    platform::DebugOutA("the copied updater is not a whole program; nothing started\n");
    return false;
  }
  return true;
}

bool StartInstalledUpdater(const UpdaterFiles& files) {
  platform::Sleep(kBeforeUpdaterStartMs);
  return platform::StartProcess(files.program, u"") == platform::ERROR_SUCCESS;
}

void ShowUpdateFailed() {
  if (Ref<UserControl> box = GetPage(kYesNoMessagePage)) box->SetVisibility(Visibility::Collapsed);
  ShowShellMessage(kUpdateFailedTextId);
}

}  // namespace

bool InstallAndStartUpdater() {
  const UpdaterFiles files = Updater();
  return InstallUpdater(files) && StartInstalledUpdater(files);
}

platform::HResult StartUpdater(platform::ui::Element* sender, const platform::ui::EventArgs& args) {
  (void)sender;
  (void)args;
  const UpdaterFiles files = Updater();
  if (!InstallUpdater(files)) {
    // Refused before the board link is touched: the program goes on as it
    // was and tells the user.
    ShowUpdateFailed();
    return platform::S_OK;
  }
  // The updater's board flasher needs COM1.
  BoardLink().Close();
  if (StartInstalledUpdater(files)) {
    platform::Sleep(kBeforeExitMs);
    platform::ExitProcess(kUpdateExitCode);
  }
  // Nothing took over: the program goes on with its board and tells the
  // user, rather than leave the device without a running program.
  OpenBoardLink();
  ShowUpdateFailed();
  return platform::S_OK;
}

platform::HResult OnUpdateDeclined(platform::ui::Element* sender, const platform::ui::EventArgs& args) {
  (void)sender;
  (void)args;
  if (Ref<UserControl> box = GetPage(kYesNoMessagePage)) box->SetVisibility(Visibility::Collapsed);
  CheckModeMarkers(false);
  return platform::S_OK;
}

std::string AttachedUsbDiskFolder() {
  for (int slot : {1, 2}) {
    if (auto disk = UsbDiskSlot(slot)) return disk->GetFolderName();
  }
  return {};
}

void InstallUsbDiskServices() {
  ExportShell shell;
  shell.showNothingStored = [](std::u16string_view text) { ShowHeaderWarning(text, true); };
  shell.usbDiskFolder = &AttachedUsbDiskFolder;
  shell.finishExport = [] {
    HideWarning();
    PlayButtonSound();
  };
  // The warning's text brings the error sound with it.
  shell.copyFailed = [] { ShowHeaderWarning(kExportCopyFailedTextId, true); };
  SetExportShell(std::move(shell));
}

void ShowPendingUpdateOffer() {
  std::optional<std::string> version;
  {
    PendingOffer& p = Pending();
    std::lock_guard<std::mutex> g(p.mutex);
    version = std::exchange(p.version, std::nullopt);
  }
  // The disk may have gone while the pages were made.
  if (version && (UsbDiskSlot(1) || UsbDiskSlot(2))) OfferUpdate(*version);
}

void ResetUsbDisks() {
  {
    PendingOffer& p = Pending();
    std::lock_guard<std::mutex> g(p.mutex);
    p.version.reset();
  }
  SetUsbDiskSlot(1, nullptr, true);
  SetUsbDiskSlot(2, nullptr, true);
  SetPrinterLink(nullptr);
  ServiceMode = false;
  UsbCalibMode = false;
}

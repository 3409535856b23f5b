/*
 * Handles the host window's messages: device arrivals and removals, touches, timer ticks and keys.
 * HostWindowProc unpacks a message and passes it on; a device change goes through OnDeviceChange
 * to OnArrival or OnRemoval, which pick the loop adapter, printer, keyboard or USB disk by the
 * port name. The two USB disk slots are the state that arrivals fill and removals clear, and
 * PlaceNewDisk chooses slot and folder name for a new disk.
 */
#include "shell/host_window.h"
#include "shell/page_ids.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "shell/keyboard_input.h"
#include "shell/mode_offer.h"
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/usb_disks.h"
#include "shell/window_timers.h"
#include "instrument/serial_link.h"
#include "platform/core/hardware.h"
#include "shell/long_list.h"
#include "store/list_and_blink.h"

using platform::ui::Ref;
using platform::ui::UserControl;

namespace {


// Click-sound zones: the scroll area of the long lists, and the recall menu's.
constexpr int kZoneLeft = 404;
constexpr int kZoneRight = 474;
constexpr int kLongListTop = 36;
constexpr int kLongListBottom = 204;
constexpr int kRecallTop = 88;
constexpr int kRecallBottom = 265;

// Offsets in the device broadcast header.
constexpr std::size_t kDeviceTypeOffset = 4;
// The broadcast header is three 32-bit fields, size, type and reserved, so a port's name starts at
// byte 12.
constexpr std::size_t kDeviceNameOffset = 12;

bool Has(std::u16string_view name, std::u16string_view key) { return name.find(key) != std::u16string_view::npos; }

std::u16string_view AdapterPort() { return platform::IsCeddkHardware() ? u"COM0:" : u"COM6:"; }

void OnDiskArrival(std::u16string_view name) {
  std::shared_ptr<UsbDisk> one = UsbDiskSlot(1);
  std::shared_ptr<UsbDisk> two = UsbDiskSlot(2);
  const std::shared_ptr<UsbDisk>& other = one ? one : two;
  const NewDiskPlace place = PlaceNewDisk(one != nullptr, two != nullptr, other ? other->GetLastLabelChar() : '\0',
                                          platform::IsCeddkHardware());
  // Slot 0 means both are taken: the new disk is ignored and the present ones stay.
  if (place.slot == 0) return;
  SetUsbDiskSlot(place.slot, CheckUsbDisk(std::make_shared<UsbDisk>(), place.folderName, name));
}

void OnDiskRemoval(std::u16string_view name) {
  int slot = 0;
  if (auto one = UsbDiskSlot(1); one && one->GetDeviceName() == name) {
    slot = 1;
  } else if (auto two = UsbDiskSlot(2); two && two->GetDeviceName() == name) {
    slot = 2;
  }
  // A name held by neither slot leaves ServiceMode alone as well.
  if (slot == 0) return;
  SetUsbDiskSlot(slot, nullptr);
  // ShowBootScreen runs while ServiceMode is still set; it is cleared only afterwards.
  if (ServiceMode) ShowBootScreen();
  ServiceMode = false;
  UpdatePageModeButtons();
}

void OnArrival(std::uint32_t deviceType, std::u16string_view name) {
  const bool ceddk = platform::IsCeddkHardware();
  if (!ceddk && (deviceType == 0 || deviceType == 5 || deviceType == 6)) PlayButtonSound();
  if (deviceType != platform::ui::DBT_DEVTYP_PORT) return;
  PlayButtonSound();
  if (Has(name, AdapterPort())) {
    // On the CEDDK hardware the port is shared and SharedPortUse decides: 1 is the loop adapter, 2
    // the printer link, and with another value nothing follows the button sound.
    if (!ceddk) {
      PlayGoodResultSound();
      OnLoopAdapterArrival();
    } else if (SharedPortUse.load() == 1) {
      PlayGoodResultSound();
      OnLoopAdapterArrival();
    } else if (SharedPortUse.load() == 2) {
      SetPrinterLink(std::make_shared<instrument::SerialLink>());
    }
  } else if (Has(name, u"KBD")) {
    PlayGoodResultSound();
  } else if (Has(name, u"DSK")) {
    OnDiskArrival(name);
  }
}

void OnRemoval(std::uint32_t deviceType, std::u16string_view name) {
  if (deviceType != platform::ui::DBT_DEVTYP_PORT) return;
  // Separate tests rather than the else chain of OnArrival, so a name is checked against each
  // kind.
  if (Has(name, AdapterPort())) {
    LoopAdapterActions adapter = LoopAdapter();
    // Either hook may be unset, so each is tested; presence is cleared before the removal hook
    // runs.
    if (adapter.setPresent) adapter.setPresent(false);
    if (adapter.onPortRemoved) adapter.onPortRemoved();
    PlayButtonSound();
  }
  if (Has(name, u"KBD")) PlayButtonSound();
  if (Has(name, u"LPT1")) RemovePrinterLink();
  if (Has(name, u"LPT2")) RemovePrinterLink();
  if (Has(name, u"DSK")) OnDiskRemoval(name);
}

// The name in the broadcast header: UTF-16 from byte 12 to its terminator.
std::u16string DeviceName(const unsigned char* header) {
  std::u16string name;
  for (const unsigned char* p = header + kDeviceNameOffset;; p += 2) {
    char16_t c;
    // memcpy reads the unit from raw bytes without needing them aligned for char16_t.
    std::memcpy(&c, p, sizeof c);
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

}  // namespace

// Example: slot 1 holds a disk whose last label character is '2', so the new disk goes to slot 2
// with the first name; with another last character it gets the second name.
NewDiskPlace PlaceNewDisk(bool slot1Held, bool slot2Held, char otherLastChar, bool ceddkHardware) {
  const char* first = UsbDiskFolderName(false, ceddkHardware);
  const char* second = UsbDiskFolderName(true, ceddkHardware);
  if (slot1Held && slot2Held) return {0, nullptr};
  if (!slot1Held && !slot2Held) return {1, first};
  // The new disk takes the name the disk already there does not have.
  return {slot1Held ? 2 : 1, otherLastChar == '2' ? first : second};
}

void OnDeviceChange(bool arrival, std::uint32_t deviceType, std::u16string_view name) {
  if (arrival) {
    OnArrival(deviceType, name);
  } else {
    OnRemoval(deviceType, name);
  }
}

void OnTouchDown(int x, int y) {
  if (x < kZoneLeft || x > kZoneRight) return;
  if (y >= kLongListTop && y <= kLongListBottom && IsLongListShown()) PlayButtonSound();
  if (y >= kRecallTop && y <= kRecallBottom && CurrentPageId.load() == kRecallMenuPage) PlayButtonSound();
}

bool HostWindowProc(void* context, platform::ui::WindowHandle hwnd, std::uint32_t msg, std::uintptr_t wParam,
                    std::intptr_t lParam, std::intptr_t* result) {
  (void)context;
  (void)hwnd;
  (void)result;
  switch (msg) {
    case platform::ui::WM_DEVICECHANGE: {
      // Sounds for each device change, before the event is filtered; an arriving port sounds again
      // in OnArrival.
      PlayButtonSound();
      if (wParam != platform::ui::DBT_DEVICEARRIVAL && wParam != platform::ui::DBT_DEVICEREMOVECOMPLETE) return false;
      const auto* header = reinterpret_cast<const unsigned char*>(lParam);
      if (!header) return false;
      std::uint32_t type;
      std::memcpy(&type, header + kDeviceTypeOffset, sizeof type);
      // Only a port broadcast has its name at byte 12; for the other types the name stays empty
      // and those bytes are not read.
      const std::u16string name =
          type == platform::ui::DBT_DEVTYP_PORT ? DeviceName(header) : std::u16string();
      OnDeviceChange(wParam == platform::ui::DBT_DEVICEARRIVAL, type, name);
      return false;
    }
    case platform::ui::WM_LBUTTONDOWN: {
      const auto bits = static_cast<std::uint32_t>(lParam);
      // x is the low word and y the high word: 0x006401A4 gives x 420 and y 100.
      OnTouchDown(static_cast<int>(bits & 0xFFFF), static_cast<int>((bits >> 16) & 0xFFFF));
      return false;
    }
    case platform::ui::WM_TIMER:
      OnWindowTimer(wParam);
      return true;
    case platform::ui::WM_KEYDOWN:
      OnKeyDown(ScanCodeOf(lParam));
      return true;
    case platform::ui::WM_KEYUP:
      OnKeyUp(ScanCodeOf(lParam));
      return false;
    case kTypeCharacterMessage:
      TypeCharacter(static_cast<char16_t>(wParam));
      return true;
    case kButtonSoundMessage:
      if (!platform::IsCeddkHardware()) PlayButtonSound();
      return false;
    default:
      return false;
  }
}

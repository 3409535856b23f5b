// The host window procedure: devices arriving and leaving (through real dev/
// entries, as the platform's watcher reports them), the disk slots, the
// printer link, the loop adapter's port, the click zones and what the
// procedure reports handled.
#include "shell/host_window.h"

#include <pty.h>
#include <unistd.h>

#include <filesystem>

#include "app/app.h"
#include "measure/power/power_function.h"
#include "measure/rcd/rcd_function.h"
#include "platform/core/hardware.h"
#include "shell/page_switch.h"
#include "shell/shell_state.h"
#include "shell/usb_disks.h"
#include "shell/window_timers.h"
#include "store/database.h"
#include "tests/shell/nav_fixture.h"

namespace nav_test {
namespace {

// Tests reach the procedure in two ways. Plug and Unplug change entries under the fixture's dev
// folder, and the test then pumps until the effect shows. Device posts the change itself and pumps
// once. Sounds() hands out what was played since its last call, so a bare call to it empties the
// record before a step is measured.
class HostWindowTest : public NavTest {
 protected:
  // Plugs a disk in as its driver would: the folder first, then the entry.
  void Plug(const std::string& dev, const std::string& folder) {
    // The entry is what gets reported as an arrival, so a folder made after it could come too late
    // for the code that handles the arrival.
    temp_.MakeDir(folder);
    temp_.Write("dev/" + dev, "");
  }
  // Only the entry goes. The folder stays in the temporary directory, so the same disk can be
  // plugged in again later.
  void Unplug(const std::string& dev) { std::filesystem::remove(temp_ / ("dev/" + dev)); }

  // Joins both names, so one comparison checks the folder and the device together, for example
  // "USB HD DSK3:". A slot without a record reads "empty" instead of being dereferenced.
  std::string SlotText(int slot) {
    auto d = UsbDiskSlot(slot);
    return d ? d->GetFolderName() + " " + Utf8(d->GetDeviceName()) : "empty";
  }

  // The change is posted, not handled in place, so the pump must follow before a test looks at
  // slots, sounds or pages.
  void Device(bool arrival, const std::u16string& name, std::uint32_t type = platform::ui::DBT_DEVTYP_PORT) {
    host_->PostDeviceChange(arrival, name, type);
    Pump();
  }
};

TEST_F(HostWindowTest, NewDiskTakesTheNameTheOtherDiskDoesNotHave) {
  struct Case {
    bool one, two;
    // The last character of the folder name the other disk holds: 'D' for "USB HD", 'k' for "Hard
    // Disk", '2' for either name with a 2. It is '\0' when there is no other disk.
    char other;
    bool ceddk;
    int slot;
    const char* name;
  };
  // Slot and name are chosen separately. With slot 2 taken by "USB HD" the new disk goes to slot 1
  // but is called "USB HD2"; if the other disk already ends in '2', the plain name is free. With
  // both slots taken the answer is slot 0 and no name.
  const Case cases[] = {
      {false, false, '\0', false, 1, "USB HD"},   {false, true, '2', false, 1, "USB HD"},
      {false, true, 'D', false, 1, "USB HD2"},    {true, false, '2', false, 2, "USB HD"},
      {true, false, 'D', false, 2, "USB HD2"},    {true, true, 'D', false, 0, nullptr},
      {true, false, 'k', true, 2, "Hard Disk2"},  {false, true, '2', true, 1, "Hard Disk"},
  };
  for (const Case& c : cases) {
    const NewDiskPlace place = PlaceNewDisk(c.one, c.two, c.other, c.ceddk);
    EXPECT_EQ(place.slot, c.slot) << c.one << c.two << c.other;
    // STREQ compares the text and also accepts two null pointers as equal, which the row with both
    // slots taken relies on.
    EXPECT_STREQ(place.folderName, c.name) << c.one << c.two << c.other;
  }
}

TEST_F(HostWindowTest, DisksFromDevFillTwoSlotsAndLeaveByExactName) {
  Plug("DSK3", "USB HD");
  // The arrival comes in through the watcher in its own time, so the test pumps until the slot
  // fills. It asserts here because the lines below make no sense without the disk.
  ASSERT_TRUE(PumpUntil([&] { return UsbDiskSlot(1) != nullptr; })) << "the first disk never got a slot";
  EXPECT_EQ(SlotText(1), "USB HD DSK3:");

  Plug("DSK4", "USB HD2");
  ASSERT_TRUE(PumpUntil([&] { return UsbDiskSlot(2) != nullptr; })) << "the second disk never got a slot";
  EXPECT_EQ(SlotText(2), "USB HD2 DSK4:");

  // A third disk finds both slots taken.
  Sounds();
  Plug("DSK5", "USB HD3");
  // A third disk changes neither slot, so its sounds are the only sign that the arrival was
  // handled. Checking the slots without this wait would pass before anything had happened.
  ASSERT_TRUE(PumpUntil([&] { return Sounds().size() >= 2; })) << "the third disk's arrival never came";
  EXPECT_EQ(SlotText(1), "USB HD DSK3:");
  EXPECT_EQ(SlotText(2), "USB HD2 DSK4:");

  // Removing the first leaves the second, and the removal sounds as refused.
  Unplug("DSK3");
  ASSERT_TRUE(PumpUntil([&] { return UsbDiskSlot(1) == nullptr; })) << "the removal of DSK3 never came";
  EXPECT_EQ(SlotText(2), "USB HD2 DSK4:");
  // Kept in a variable because begin and end must come from the same vector, and a second call to
  // Sounds() would return another one.
  const auto sounds = Sounds();
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "disabled"), sounds.end());

  // The next disk takes slot 1 under the name the other one does not have.
  Plug("DSK3", "USB HD");
  // Slot 2 still holds "USB HD2" at this point, so both slot 1 and the plain name "USB HD" are
  // free for the returning disk.
  ASSERT_TRUE(PumpUntil([&] { return UsbDiskSlot(1) != nullptr; })) << "the disk never came back";
  EXPECT_EQ(SlotText(1), "USB HD DSK3:");
}

TEST_F(HostWindowTest, RemovingADiskEndsTheServiceMode) {
  AddPage(kBootScreenPage);
  AddPage(kPowerPage);
  AddPage(kRcdPage);
  // Records the calls to this page's rules in log_, where the test later looks for
  // "8:updateModeButtons".
  RecordRules(kRcdPage);
  ShowPage(kPowerPage);
  // The slots are filled by hand, without dev entries, so the removals below are the only device
  // changes. The names must be set because a removal finds its slot by device name.
  SetUsbDiskSlot(1, std::make_shared<UsbDisk>());
  UsbDiskSlot(1)->SetNames("USB HD", u"DSK3:");
  SetUsbDiskSlot(2, std::make_shared<UsbDisk>());
  UsbDiskSlot(2)->SetNames("USB HD2", u"DSK4:");

  // A name that matches neither slot changes nothing.
  ServiceMode = true;
  Device(false, u"DSK9:");
  EXPECT_TRUE(ServiceMode);
  EXPECT_EQ(CurrentPageId.load(), kPowerPage);

  // The disk in slot 2 leaves while slot 1 stays filled, which shows that the name decides and not
  // the order of the slots.
  Device(false, u"DSK4:");
  EXPECT_EQ(UsbDiskSlot(2), nullptr);
  EXPECT_NE(UsbDiskSlot(1), nullptr);
  EXPECT_FALSE(ServiceMode);
  EXPECT_EQ(CurrentPageId.load(), kBootScreenPage) << "a removal in the service mode returns to the BootScreen";
  EXPECT_TRUE(log_->Has("8:updateModeButtons"));

  ShowPage(kPowerPage);
  // The removal of DSK4: already cleared ServiceMode, so this one only empties its slot.
  Device(false, u"DSK3:");
  EXPECT_EQ(UsbDiskSlot(1), nullptr);
  EXPECT_EQ(CurrentPageId.load(), kPowerPage) << "without the service mode the page stays";
}

TEST_F(HostWindowTest, LoopAdapterPortArrivalAndRemoval) {
  // The actions below hold this list by reference, so none of them may run after the test body
  // ends.
  std::vector<std::string> calls;
  LoopAdapterActions adapter;
  adapter.setPresent = [&](bool p) { calls.push_back(p ? "present" : "absent"); };
  adapter.openPassThrough = [&] { calls.push_back("passThrough"); };
  adapter.beginMeasurement = [&] { calls.push_back("begin"); };
  adapter.onPortRemoved = [&] { calls.push_back("removed"); };
  SetLoopAdapterActions(adapter);

  Sounds();
  Device(true, u"COM6:");
  EXPECT_EQ(calls, (std::vector<std::string>{"present", "begin"}));
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click", "click", "good"}));

  calls.clear();
  // In this mode an arrival only opens the pass-through: neither "present" nor "begin" is
  // recorded. The removal further down still reports both of its steps.
  UsbCalibMode = true;
  Device(true, u"COM6:");
  EXPECT_EQ(calls, std::vector<std::string>{"passThrough"});

  calls.clear();
  Device(false, u"COM6:");
  EXPECT_EQ(calls, (std::vector<std::string>{"absent", "removed"}));

  // The CEDDK hardware's adapter port is COM0, and only while the loop page
  // uses it.
  calls.clear();
  UsbCalibMode = false;
  platform::SetCeddkHardware(true);
  // This arrival must add nothing on the CEDDK hardware. The list is compared once, after COM0:,
  // so if COM6: had been accepted too, the pair would stand there twice.
  Device(true, u"COM6:");
  SharedPortUse = 1;
  Device(true, u"COM0:");
  EXPECT_EQ(calls, (std::vector<std::string>{"present", "begin"}));
}

TEST_F(HostWindowTest, KeyboardsAndOtherDeviceTypesOnlySound) {
  Sounds();
  Device(true, u"KBD1:");
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click", "click", "good"}));
  Device(false, u"KBD1:");
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click", "click"}));
  // The name is that of a disk, but the type is not a port. It gives two clicks without the "good"
  // of a real arrival, and no slot is filled.
  Device(true, u"DSK3:", 5);
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click", "click"}));
  EXPECT_EQ(UsbDiskSlot(1), nullptr) << "a disk that is not a port made a record";
  Device(true, u"DSK3:", 2);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"click"});
}

TEST_F(HostWindowTest, PrinterRemovalClosesAndDropsTheLink) {
  int master = -1, slave = -1;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  // The pseudo terminal stands in for the printer's port. The link in dev/ lets the name "LPT1:"
  // lead to a device that can really be opened.
  std::filesystem::create_symlink(name, temp_ / "dev/LPT1");
  auto link = std::make_shared<instrument::SerialLink>();
  ASSERT_EQ(link->Open("LPT1:"), 0u) << "the printer port did not open";
  SetPrinterLink(link);

  Device(false, u"LPT2:");  // another port: the link is gone afterwards too
  EXPECT_EQ(PrinterLink(), nullptr);
  // The test still owns the link through its own pointer, so dropping the shell's pointer alone
  // would leave the port open. A closed port here proves that the removal closed it explicitly.
  EXPECT_FALSE(link->IsOpen());
  Device(false, u"LPT1:");  // nothing left to remove
  EXPECT_EQ(PrinterLink(), nullptr);
  ::close(master);
  ::close(slave);
}

TEST_F(HostWindowTest, ClickZonesHaveExactBounds) {
  auto page14 = AddPage(kSelectCustomerPage);
  AddPage(kRecallMenuPage);
  page14->shownNameList = NameList::kCustomers;  // its list shows, not its name entry
  // Five rows in the whole table, the built-in ones included.
  for (int i = SelectInt("SELECT COUNT(*) FROM Customer"); i < 5; ++i) AddCustomer("C" + std::to_string(i), false);
  struct Case {
    PageId page;
    int x, y;
    bool click;
  };
  // The rows lie on the edges and one pixel beyond them. On the customer page x 404 to 474 and y
  // 36 to 204 click; on the recall menu y runs from 88 to 265.
  const Case cases[] = {
      {kSelectCustomerPage, 404, 36, true},  {kSelectCustomerPage, 403, 36, false},
      {kSelectCustomerPage, 474, 204, true}, {kSelectCustomerPage, 475, 100, false},
      {kSelectCustomerPage, 404, 35, false}, {kSelectCustomerPage, 404, 205, false},
      {kRecallMenuPage, 474, 265, true},     {kRecallMenuPage, 474, 266, false},
      {kRecallMenuPage, 404, 88, true},      {kRecallMenuPage, 404, 87, false},
  };
  for (const Case& c : cases) {
    ShowPage(c.page);
    Sounds();
    std::intptr_t result = 0;
    // The position is packed as the platform does it, with y in the upper 16 bits and x in the
    // lower: 404,36 becomes 36 * 65536 + 404 = 2359700.
    const bool handled = HostWindowProc(nullptr, host_->ContainerWindow(), platform::ui::WM_LBUTTONDOWN, 0,
                                        (static_cast<std::intptr_t>(c.y) << 16) | c.x, &result);
    EXPECT_FALSE(handled) << "a touch must still reach the element";
    EXPECT_EQ(Sounds().size(), c.click ? 1u : 0u) << "page " << c.page << " at " << c.x << "," << c.y;
  }

  // With four customers the list is not long.
  Exec("DELETE FROM Customer WHERE Customer_ID = (SELECT MAX(Customer_ID) FROM Customer)");
  ShowPage(kSelectCustomerPage);
  Sounds();
  // The same point clicked with five customers in the table, so only the length of the list can
  // make the difference.
  OnTouchDown(404, 36);
  EXPECT_TRUE(Sounds().empty());
}

TEST_F(HostWindowTest, WhatTheProcedureReportsHandled) {
  struct Case {
    std::uint32_t msg;
    std::uintptr_t wParam;
    bool handled;
  };
  // True means the procedure ends the message itself; false leaves it to further handling. Key
  // down is kept, while key up and characters pass on.
  const Case cases[] = {
      {platform::ui::WM_TIMER, 1043, true},       {platform::ui::WM_TIMER, 1032, true},
      {platform::ui::WM_KEYDOWN, 0, true},        {platform::ui::WM_KEYUP, 0, false},
      {kButtonSoundMessage, 77, false},           {platform::ui::WM_CHAR, u'A', false},
      {platform::ui::WM_DEVICECHANGE, 7, false},  {platform::ui::WM_SETTINGCHANGE, 20, false},
  };
  for (const Case& c : cases) {
    std::intptr_t result = 0;
    EXPECT_EQ(HostWindowProc(nullptr, host_->ContainerWindow(), c.msg, c.wParam, 0, &result), c.handled)
        << "message " << c.msg;
  }
}

TEST_F(HostWindowTest, Message1022ClicksOnTheQ57Only) {
  Sounds();
  platform::ui::PostMessage(host_->ContainerWindow(), kButtonSoundMessage, 3, 0);
  Pump();
  EXPECT_EQ(Sounds(), std::vector<std::string>{"click"});
  // The same message is posted again after the switch, so the hardware kind alone decides whether
  // it clicks.
  platform::SetCeddkHardware(true);
  platform::ui::PostMessage(host_->ContainerWindow(), kButtonSoundMessage, 3, 0);
  Pump();
  EXPECT_TRUE(Sounds().empty());
}

TEST_F(HostWindowTest, TheMeasurementPageTimerStopsWhenItFires) {
  StartMeasurementPageTimer();
  std::intptr_t result = 0;
  // The timer message is passed in by hand, so the test need not wait for the timer to run out.
  // The timer must then be gone from the window's running timers.
  EXPECT_TRUE(HostWindowProc(nullptr, host_->ContainerWindow(), platform::ui::WM_TIMER, kMeasurementPageTimerId, 0,
                             &result));
  const auto running = platform::ui::RunningTimers(host_->ContainerWindow());
  EXPECT_EQ(std::count(running.begin(), running.end(), kMeasurementPageTimerId), 0);
}

}  // namespace
}  // namespace nav_test

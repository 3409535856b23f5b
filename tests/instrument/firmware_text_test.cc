// The board's firmware version report, from the start-up greeting on a real
// line to the text stored in the results database.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "app/registration.h"
#include "instrument/board_dispatch.h"
#include "instrument/board_protocol.h"
#include "instrument/run_control.h"
#include "instrument/serial_link.h"
#include "link_fixture.h"
#include "platform/core/text.h"
#include "sim/board/board_sim.h"
#include "store/database.h"
#include "store/program_state.h"
#include "store/schema.h"
#include "store/settings.h"

namespace instrument {
namespace {

constexpr int kFirmwareSettingId = 71;

// What the tester information page does with each part: setting 71 read,
// the part written over its two characters and the text stored again.
std::u16string PatchFirmwareSetting(int value, std::size_t position) {
  const std::unique_ptr<Setting> stored = GetStringSetting(kFirmwareSettingId);
  const char16_t* text = stored ? stored->GetText() : nullptr;
  const std::u16string patched = PatchFirmwareText(text ? std::u16string(text) : std::u16string(), value, position);
  Setting setting = Setting::SettingWideText(kFirmwareSettingId, patched.c_str());
  UpdateStringSetting(setting);
  return patched;
}

using testing::WaitFor;

std::u16string StoredFirmwareText() {
  const std::unique_ptr<Setting> setting = GetStringSetting(kFirmwareSettingId);
  return setting && setting->GetText() ? std::u16string(setting->GetText()) : u"<none>";
}

// The tester information page's side: the patched text becomes the content
// of its FirmWare element after the V part.
class TesterInfoHooks : public RunDispatchHooks {
 public:
  void SetFirmwareMPart(int value) override { PatchFirmwareSetting(value, kFirmwareMPartPosition); }
  void SetFirmwareVPart(int value) override {
    const std::u16string text = PatchFirmwareSetting(value, kFirmwareVPartPosition);
    std::lock_guard<std::mutex> lock(mutex_);
    firmWare_ = text;
  }
  std::u16string FirmWare() {
    std::lock_guard<std::mutex> lock(mutex_);
    return firmWare_;
  }

 private:
  std::mutex mutex_;
  std::u16string firmWare_;
};

class FirmwareTextTest : public testing::DeviceRootTest {
 protected:
  void SetUp() override {
    DeviceRootTest::SetUp();
    AutoEditMode = false;
    AutoRunMode = false;
    std::filesystem::create_directories(root_ + "/FlashDisk/Melkaris");
    ASSERT_TRUE(OpenResultsDatabase());
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();
  }
  void TearDown() override {
    ResetRunControl();
    link_.Close();
    sim_.Stop();
    CloseResultsDatabase();
    AutoRunMode = false;
    DeviceRootTest::TearDown();
  }

  sim::board::BoardSim sim_;
  SerialLink link_;
};

TEST_F(FirmwareTextTest, GreetingEndsWithTheReportedVersionStoredAndShown) {
  ASSERT_EQ(StoredFirmwareText(), u"B03.M01.V01");
  // As the tester information page leaves it at start-up (build 45).
  Setting startUp = Setting::SettingWideText(kFirmwareSettingId, u"B45.MXX.VXXNS");
  UpdateStringSetting(startUp);

  std::string error;
  ASSERT_TRUE(sim_.Start("COM1", &error)) << error;
  auto hooks = std::make_shared<TesterInfoHooks>();
  link_.SetReceiver(std::make_shared<BoardReceiver>(hooks));
  ASSERT_EQ(link_.Open("COM1:"), 0u);
  ASSERT_EQ(link_.SetLine(115200, 8, 0, 0), 0u);
  ASSERT_EQ(link_.SetEventCharacter(13, false), 0u);
  ASSERT_EQ(link_.SetEventMask(platform::SerialPort::EV_RXFLAG), 0u);
  SetBoardLink(&link_);

  SendBoardSelectA();
  ASSERT_TRUE(WaitFor([&] { return !hooks->FirmWare().empty(); })) << "the board's V part never reached the page";
  EXPECT_EQ(hooks->FirmWare(), u"B45.M02.V07NS") << "the digits were not written at positions 5-6 and 9-10";
  EXPECT_EQ(StoredFirmwareText(), hooks->FirmWare());
}

TEST_F(FirmwareTextTest, NothingIsStoredWhileAnAutoTestRuns) {
  AutoRunMode = true;
  EXPECT_EQ(PatchFirmwareSetting(7, kFirmwareVPartPosition), u"B03.M01.V07");
  EXPECT_EQ(StoredFirmwareText(), u"B03.M01.V01");
  AutoRunMode = false;
  EXPECT_EQ(PatchFirmwareSetting(12, kFirmwareMPartPosition), u"B03.M12.V01");
  EXPECT_EQ(StoredFirmwareText(), u"B03.M12.V01");
}

}  // namespace
}  // namespace instrument

// The HV safety stop of the CEDDK key poll on the real HV page: a running HV
// test with SAFETY on and a test voltage above 1000 V stops (its stop frame
// reaches the board) when the safety input 152 reads open; each condition
// false in turn leaves it running. The stop also took a test at the 1000 V
// preset, which the safety input does not guard.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "shell/program_reset.h"
#include "app/registration.h"
#include "controls/set_limit.h"
#include "instrument/run_control.h"
#include "measure/insulation/hv_rules.h"
#include "measure/insulation/hv_ui.h"
#include "platform/core/hardware.h"
#include "platform/gpio/gpio.h"
#include "platform/ui/ui.h"
#include "shell/board_link.h"
#include "shell/hard_keys.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/shell_state.h"
#include "sim/board/board_sim.h"
#include "store/database.h"
#include "store/settings.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"
#include "measure/insulation/hv_function.h"
#include "measure/insulation/riso_function.h"

namespace insulation {
namespace {

using platform::ui::Ref;
using platform::ui::UserControl;
using testing_support::Count;

struct SafetyCase {
  const char* what;
  bool onHvPage;
  int safety;
  float volts;
  int input152;
  bool stops;
};

class HvSafetyStopTest : public testing_support::TempRootTest, public testing::WithParamInterface<SafetyCase> {
 protected:
  void SetUp() override {
    ResetProgramState();
    temp_.MakeDir("Mounted_Volume");
    temp_.MakeDir("dev");
    platform::SetCeddkHardware(true);
    ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
    ASSERT_NO_FATAL_FAILURE(testing_support::StartProgramUi(&app_));
    ASSERT_EQ(RegisterUserControls(), platform::S_OK);
    instrument::SetRunShell(&TheRunShell());
    std::string error;
    ASSERT_TRUE(board_.Start("COM1", &error)) << error;
    OpenBoardLink();
    for (auto [id, name] : {std::pair{kHvPage, u"HVFlashUI"}, {kSelectProbeModePage, u"SelectProbeMode"}, {kWarningMessagePage, u"WarningMessage"}}) {
      Ref<UserControl> page;
      ASSERT_EQ(CreateControl(name, &page), platform::S_OK) << platform::ui::LastLoadError();
      SetPage(id, page);
    }
    hv_ = std::dynamic_pointer_cast<HVFlashUI>(GetPage(kHvPage));
    ASSERT_TRUE(hv_);
    // The device's idle inputs: keys up, safety input closed, no link.
    for (std::uint32_t pin : {24u, 26u, 28u, 52u, 116u, 117u, 119u, 170u}) platform::SetPinLevel(pin, 1);
    platform::SetPinLevel(ceddk_pin::kSafetyInput, 0);
    platform::SetPinLevel(ceddk_pin::kBluetoothLink, 0);
    keys_ = std::make_unique<HardKeys>(HardKeys::Unset{});
    keys_->InitCeddk();
    // The poll starts with every key taken as down, so its first pass sees
    // START go up; a run started before that pass would be ended by it.
    ASSERT_NO_FATAL_FAILURE(WaitForTwoPasses());
  }
  void TearDown() override {
    keys_.reset();
    platform::GpioClose(GpioDriverHandle.load());
    GpioDriverHandle = platform::kInvalidGpio;
    instrument::ResetRunControl();
    BoardLink().Close();
    board_.Stop();
    hv_.reset();
    ResetPageTable();
    app_.reset();
    platform::ui::XamlRuntimeUninitialize();
    CloseResultsDatabase();
    ResetProgramState();
  }

  std::string DebugLog() const { return testing_support::WithoutTimes(temp_.Read("dev/debug.log")); }
  // Two full passes of the poll: the one that reports the link and the one
  // that reports its loss.
  void WaitForTwoPasses() {
    const std::size_t connected = Count(DebugLog(), "BLUE TOOTH CONNECTED\n");
    platform::SetPinLevel(ceddk_pin::kBluetoothLink, 1);
    ASSERT_TRUE(testing_support::WaitFor([&] { return Count(DebugLog(), "BLUE TOOTH CONNECTED\n") > connected; }))
        << "the key poll never saw the link";
    const std::size_t lost = Count(DebugLog(), "BLUE TOOTH DISCONNECTED\n");
    platform::SetPinLevel(ceddk_pin::kBluetoothLink, 0);
    ASSERT_TRUE(testing_support::WaitFor([&] { return Count(DebugLog(), "BLUE TOOTH DISCONNECTED\n") > lost; }))
        << "the key poll never saw the link go";
  }
  // Every frame written before has reached the board simulator.
  void WaitForEarlierFrames() {
    BoardLink().SendText("sentinel\r\n");
    ASSERT_TRUE(board_.WaitForLine("sentinel", 5000)) << "the sentinel line never reached the board";
  }
  int TimesReceived(const std::string& line) const {
    int n = 0;
    for (const std::string& l : board_.Received()) n += l == line;
    return n;
  }

  Ref<platform::ui::Application> app_;
  sim::board::BoardSim board_;
  Ref<HVFlashUI> hv_;
  std::unique_ptr<HardKeys> keys_;
};

TEST_P(HvSafetyStopTest, StopsOnlyWhenEveryConditionHolds) {
  const SafetyCase& c = GetParam();
  // The run starts with SAFETY on (the page's own start differs without it);
  // the case's setting is in force before the input opens.
  ASSERT_TRUE(StorePageSetting(kSelectProbeModePage, 48, 1));
  hv_->FindName<SetLimit>(u"HVUtest")->SetValue(c.volts);
  const PageId page = c.onHvPage ? kHvPage : kRisoPage;
  CurrentPageId = kHvPage;
  SetCurrentPage(kHvPage);
  instrument::StartMeasurement();
  ASSERT_TRUE(instrument::Run().MeasurementRunning.load()) << "the HV test did not start";
  // The run is the HV page's; the shown page is what the poll looks at.
  CurrentPageId = page;
  ASSERT_TRUE(StorePageSetting(kSelectProbeModePage, 48, c.safety));
  ASSERT_NO_FATAL_FAILURE(WaitForTwoPasses());

  platform::SetPinLevel(ceddk_pin::kSafetyInput, c.input152);
  if (c.stops) {
    EXPECT_TRUE(board_.WaitForLine(">01E799::001", 5000)) << "the open safety input never stopped the HV test";
  } else {
    ASSERT_NO_FATAL_FAILURE(WaitForTwoPasses());
    ASSERT_NO_FATAL_FAILURE(WaitForEarlierFrames());
    EXPECT_EQ(TimesReceived(">01E799::001"), 0) << "the HV test was stopped";
    EXPECT_TRUE(instrument::Run().MeasurementRunning.load());
  }
  platform::SetPinLevel(ceddk_pin::kSafetyInput, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, HvSafetyStopTest,
    testing::Values(SafetyCase{"AllHold", true, 1, 1001.0f, 1, true},
                    SafetyCase{"InputClosed", true, 1, 1001.0f, 0, false},
                    SafetyCase{"At1000V", true, 1, 1000.0f, 1, false},
                    SafetyCase{"At999V", true, 1, 999.0f, 1, false},
                    SafetyCase{"SafetyOff", true, 0, 2500.0f, 1, false},
                    SafetyCase{"AnotherPageShown", false, 1, 2500.0f, 1, false}),
    [](const testing::TestParamInfo<SafetyCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace insulation

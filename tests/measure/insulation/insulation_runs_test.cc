// Insulation runs on the real page, a real database and a real board line:
// run control starts and stops them, the board simulator on a pseudo-terminal
// takes the frames and sends the board's values and codes back through the
// program's own dispatch. What ends a run: a stop waits for a resistance (an
// auto-fast run ends with its second one), and in timed mode the board's
// code 406 starts the time-out of the set time. What keeps a run from
// starting: the board's refusal (code 405) until its code 403.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/program_reset.h"
#include "app/app.h"
#include "instrument/board_protocol.h"
#include "instrument/run_control.h"
#include "measure/insulation/riso_rules.h"
#include "measure/insulation/riso_ui.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/ui/ui.h"
#include "shell/key_actions.h"
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/shell_state.h"
#include "store/program_state.h"
#include "tests/support/measure_page_support.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"

namespace insulation {
namespace {

using platform::ui::Ref;
using testing_support::WaitFor;

constexpr char kEndFrame[] = ">01E400::236";

class InsulationRunsTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    ResetProgramState();
    ASSERT_NO_FATAL_FAILURE(testing_support::StartPageProgram(temp_, {}, &app_));
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMessageOverlays());
    ASSERT_NO_FATAL_FAILURE(board_.Start());
    ASSERT_NO_FATAL_FAILURE(testing_support::LoadMeasurementPage(u"RisoUI", RisoUI::kPageId, &riso_));
    ShowPage(RisoUI::kPageId);
  }

  void TearDown() override {
    instrument::ResetRunControl();
    board_.Stop();
    sqlErrors_.Verify();
    riso_.reset();
    testing_support::StopPageProgram(&app_);
    ResetProgramState();
    RisoUI::InsulationSelected = false;
  }

  static bool Running() { return instrument::Run().MeasurementRunning.load(); }
  std::string VoltageShown() {
    return platform::WideToUtf8(riso_->FindName<platform::ui::TextBlock>(u"RISOVoltage")->Text());
  }
  // The board sends a resistance and then a voltage reading; once the page
  // shows that voltage, it has taken the resistance.
  void BoardResistance(const std::string& megohm, int volts) {
    ASSERT_TRUE(board_.Sim().Send(instrument::BuildBoardFrame(">10R402:" + megohm + ":") +
                                  instrument::BuildBoardFrame(">10R400:" + std::to_string(volts) + ":")));
    ASSERT_TRUE(WaitFor([&] { return VoltageShown() == std::to_string(volts); }))
        << "the page never showed the voltage sent after the resistance";
  }
  // The board sends an insulation code (405: start refused, with its line
  // shown; 403: free again, the line taken down) and the page takes it. The
  // line is first put the other way by hand, so the wait sees the page's
  // own change.
  void BoardCode(int code) {
    const bool lineShown = code == 405;
    const Ref<platform::ui::Element> line = riso_->FindElement(u"RampingText");
    line->SetVisibility(lineShown ? platform::ui::Visibility::Collapsed : platform::ui::Visibility::Visible);
    ASSERT_TRUE(board_.Sim().Send(instrument::BuildBoardFrame(">10K" + std::to_string(code) + "::")));
    ASSERT_TRUE(WaitFor([&] { return line->IsVisible() == lineShown; })) << "the page never took code " << code;
  }
  // How often the board was told to end the run since the last call.
  int EndFramesSent() {
    const std::vector<std::string> sent = board_.Sent();
    return static_cast<int>(std::count(sent.begin(), sent.end(), kEndFrame));
  }

  testing_support::SqlErrorWatch sqlErrors_;
  Ref<platform::ui::Application> app_;
  testing_support::RecordingBoard board_;
  Ref<RisoUI> riso_;
};

// A stop that comes before the run's first resistance (the run's time-out,
// say) is dropped and the run goes on; once a resistance came, a stop ends
// it. An auto-fast run asks for its stop with each resistance, so it ends
// with its second one.
TEST_F(InsulationRunsTest, AStopWaitsForAResistance) {
  const struct {
    int mode;
    bool endsWithSecondValue;  // else by the stop that follows the first
  } cases[] = {{kRisoAutoFast, true}, {kRisoManual, false}, {kRisoAutoRamp, false}};
  int volts = 500;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    riso_->SetMode(c.mode);
    EndFramesSent();
    instrument::StartMeasurement();
    ASSERT_TRUE(Running()) << "the run did not start";

    instrument::StopMeasurement();
    ASSERT_TRUE(Running()) << "a stop before any resistance ended the run";
    ASSERT_NO_FATAL_FAILURE(BoardResistance("85.3", ++volts));
    EXPECT_TRUE(riso_->Box().HasValue());
    EXPECT_TRUE(Running()) << "the first resistance ended the run";
    EXPECT_EQ(EndFramesSent(), 0);

    if (c.endsWithSecondValue) {
      ASSERT_TRUE(board_.Sim().Send(instrument::BuildBoardFrame(">10R402:90.1:")));
    } else {
      instrument::StopMeasurement();
    }
    ASSERT_TRUE(board_.Sim().WaitForLine(kEndFrame, 5000)) << "the run never ended";
    EXPECT_TRUE(WaitFor([] { return !Running(); }));
    EXPECT_EQ(EndFramesSent(), 1);
    EXPECT_TRUE(riso_->FindElement(u"resulticon")->IsVisible()) << "the end gave no verdict";
  }
}

// In timed mode the board's code 406 (the test voltage reached) starts the
// time-out of the set time: the run ends that many seconds after it. In the
// other modes the code starts no such time-out.
TEST_F(InsulationRunsTest, Code406StartsTheTimeOutOfATimedRun) {
  platform::VirtualClock clock;
  const struct {
    int mode;
    bool timed;
  } cases[] = {{kRisoTimed, true}, {kRisoManual, false}, {kRisoAutoRamp, false}};
  int volts = 500;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    riso_->SetMode(c.mode);
    const int seconds = riso_->GetTimerValue();
    ASSERT_GT(seconds, 1);
    EndFramesSent();
    instrument::StartMeasurement();
    ASSERT_TRUE(Running()) << "the run did not start";
    // A resistance first, so that a stop is not held for one.
    ASSERT_NO_FATAL_FAILURE(BoardResistance("85.3", ++volts));
    // The code's last step collapses the phase line (shown by hand in the
    // modes that show none).
    riso_->FindElement(u"RampingText")->SetVisibility(platform::ui::Visibility::Visible);
    ASSERT_TRUE(board_.Sim().Send(instrument::BuildBoardFrame(">10K406::")));
    ASSERT_TRUE(WaitFor([&] { return !riso_->FindElement(u"RampingText")->IsVisible(); }))
        << "the page never took code 406";

    clock.Advance(static_cast<std::uint64_t>(seconds) * 1000u - 1u);
    EXPECT_TRUE(Running()) << "the run ended before its time";
    clock.Advance(1);
    EXPECT_EQ(Running(), !c.timed);
    EXPECT_EQ(EndFramesSent(), c.timed ? 1 : 0);
    if (!c.timed) {
      instrument::StopMeasurement();
      EXPECT_FALSE(Running());
      EXPECT_EQ(EndFramesSent(), 1);
    }
  }
}

// The board refused the start (its code 405): START on the page starts
// nothing until the board's code 403 frees it; then START starts the run.
TEST_F(InsulationRunsTest, StartIsRefusedFromTheBoardsCode405UntilItsCode403) {
  ASSERT_NO_FATAL_FAILURE(BoardCode(405));
  board_.Sent();
  EXPECT_EQ(StartKeyPressed(), 0);
  EXPECT_FALSE(Running()) << "START started a run the board refused";
  EXPECT_TRUE(board_.Sent().empty()) << "START sent the board a frame although it refused the start";

  ASSERT_NO_FATAL_FAILURE(BoardCode(403));
  EXPECT_EQ(StartKeyPressed(), 1);
  EXPECT_TRUE(Running()) << "START after code 403 did not start the run";
}

// Leaving the page for the save page, the recall or MENU frees a start the
// board refused, as leaving the function does.
TEST_F(InsulationRunsTest, SwitchesAwayFreeAStartTheBoardRefused) {
  const struct {
    const char* name;
    void (*leave)();
  } switches[] = {{"save", ShowSavePage}, {"recall", ShowRecallPage}, {"menu", ShowMainMenu}};
  for (const auto& c : switches) {
    SCOPED_TRACE(c.name);
    ShowPage(RisoUI::kPageId);
    ASSERT_NO_FATAL_FAILURE(BoardCode(405));
    ASSERT_TRUE(riso_->RefusesStartNow());
    c.leave();
    EXPECT_FALSE(riso_->RefusesStartNow());
  }
}

}  // namespace
}  // namespace insulation

// The BootScreen of the real Kalvor, driven through the panel socket as a
// user's touches: each function button opens its page, the auto-test
// buttons set the auto-run modes, and the panel toggle.
#include <algorithm>

#include "app/registration.h"
#include "sim/board/board_sim.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/system/kalvor_process.h"

namespace system_test {
namespace {

class BootScreenPanelTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    LayOutDevice(root_);
    // The last function 49 without any stored auto test: start-up shows the
    // auto-test menu and replaces it at once with the BootScreen.
    ASSERT_TRUE(OpenResultsDatabase());
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();
    UpdateIntSettingAlways(Setting(33, 49));
    CloseResultsDatabase();
    ASSERT_TRUE(board_.Start("COM1")) << "the board simulator could not make COM1";
    kalvor_.Start("Kalvor");
    ASSERT_TRUE(kalvor_.WaitForPanel()) << "Kalvor never opened its panel; log:\n" << kalvor_.Log();
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 0; }, 20000))
        << "the BootScreen was never shown; show:\n" << Joined(kalvor_.Show());
  }
  void TearDown() override {
    kalvor_.QuitExpectingZero();
    board_.Stop();
  }

  static std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (auto& l : lines) s += l + "\n";
    return s;
  }
  std::string Command(const std::string& command) {
    auto lines = PanelClient(root_).Command(command);
    return lines.empty() ? "<no answer>" : lines.back();
  }
  // Whether `show` lists an element of that path.
  bool Listed(const std::string& path) {
    auto lines = kalvor_.Show();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(path + " ", 0) == 0; });
  }

  sim::board::BoardSim board_;
  KalvorProcess kalvor_{root_};
};

TEST_F(BootScreenPanelTest, TheToggleSwitchesPanelsAndReturns) {
  EXPECT_TRUE(Listed("ButtonRpe2Wire"));
  EXPECT_FALSE(Listed("ButtonILeak1"));
  EXPECT_FALSE(Listed("ButtonILeak")) << "leakage opens from the second panel only";
  ASSERT_EQ(Command("click GoToScren_2"), "ok");
  EXPECT_TRUE(Listed("ButtonILeak1"));
  EXPECT_TRUE(Listed("BootonVisual"));
  EXPECT_FALSE(Listed("ButtonRpe2Wire"));
  ASSERT_EQ(Command("click GoToScren_1"), "ok");
  EXPECT_TRUE(Listed("ButtonRpe2Wire"));
  EXPECT_FALSE(Listed("ButtonILeak1"));
}

TEST_F(BootScreenPanelTest, LabelsComeFromTheLanguageDatabase) {
  auto lines = kalvor_.Show();
  auto label = std::find_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("BOOTRPE2WIRE ", 0) == 0; });
  ASSERT_NE(label, lines.end()) << "the BootScreen shows no BOOTRPE2WIRE label";
  EXPECT_NE(label->find("RPE 2-WIRE"), std::string::npos)
      << "the label kept its layout text instead of text 1 of the language: " << *label;
}

struct ButtonCase {
  const char* button;
  bool onSecondPanel;
  int page;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.button; }

class BootScreenButtonTest : public BootScreenPanelTest, public testing::WithParamInterface<ButtonCase> {};

// One program per button: a page that is not built yet is an empty slot,
// and nothing leads back to the menu from it.
TEST_P(BootScreenButtonTest, OpensItsPage) {
  const ButtonCase& c = GetParam();
  if (c.onSecondPanel) {
    ASSERT_EQ(Command("click GoToScren_2"), "ok");
  }
  ASSERT_EQ(Command(std::string("click ") + c.button), "ok");
  EXPECT_EQ(kalvor_.ShownPage(), c.page);
  EXPECT_FALSE(Listed("ButtonRpe2Wire")) << "the menu stayed in front of the page";
  EXPECT_FALSE(Listed("ButtonILeak1")) << "the menu stayed in front of the page";
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, BootScreenButtonTest,
    testing::Values(ButtonCase{"ButtonRpe2Wire", false, 1}, ButtonCase{"ButtonRpe4Wire", false, 2},
                    ButtonCase{"ButtonRiso", false, 3}, ButtonCase{"ButtonHVFlash", false, 4},
                    ButtonCase{"ButtonP_U_Isoc", false, 5}, ButtonCase{"ButtonILeakClamp", false, 6},
                    ButtonCase{"ButtonUresTres", false, 7}, ButtonCase{"ButtonRCD", false, 8},
                    ButtonCase{"ButtonZLineLopp", false, 9}, ButtonCase{"ButtonRA", false, 10},
                    ButtonCase{"ButtonILeak1", true, 11}, ButtonCase{"Button3PRot", false, 12},
                    ButtonCase{"BootonVisual", true, 50}),
    [](const testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.button); });

TEST_F(BootScreenPanelTest, AutoFastDoesNothingAndAutoStdWithoutStoredTestsStaysWithAWarning) {
  const std::string debugLog = root_ + "/dev/debug.log";
  ASSERT_EQ(Command("click GoToScren_2"), "ok");
  const auto clicks = [&] {
    const std::string log = testing_support::WithoutTimes(ReadFile(debugLog));
    std::size_t n = 0;
    for (auto at = log.find("BeepEnabled_\n"); at != std::string::npos; at = log.find("BeepEnabled_\n", at + 1)) ++n;
    return n;
  };
  const std::size_t before = clicks();
  ASSERT_EQ(Command("click ButtonAUTO_FAST"), "ok");
  EXPECT_EQ(clicks(), before) << "AUTO FAST must not even click";
  EXPECT_EQ(kalvor_.ShownPage(), 0);
  ASSERT_EQ(Command("click BootonAUTO_STD"), "ok");
  EXPECT_EQ(clicks(), before + 1);
  // The device holds no auto test: the AUTO menu refuses to open and says
  // why on the overlay.
  EXPECT_EQ(kalvor_.ShownPage(), 0);
  EXPECT_NE(Joined(kalvor_.Show()).find("No auto test with steps."), std::string::npos) << Joined(kalvor_.Show());
}

}  // namespace
}  // namespace system_test

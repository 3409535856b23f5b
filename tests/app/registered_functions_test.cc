// Every registered measurement function is whole in the started program: its
// page is created and given its texts by the language walk, its name text
// reaches its captions on the function menu and the step page, its step
// opens from the step page, and the board link has its row. A function whose
// descriptor missed one of these would be silently absent from that place.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/main_page.h"
#include "autotest/select_step.h"
#include "instrument/function_rows.h"
#include "instrument/run_control.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "shell/measurement_functions.h"
#include "shell/page_texts.h"
#include "store/auto_tests.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/store_support.h"

namespace shell_test {
namespace {

std::string Utf8(std::u16string_view s) { return platform::WideToUtf8(s); }

// Text N reads "T<N>", which no layout holds: a caption that shows it was
// given it.
std::string NumberedText(int id) { return "T" + std::to_string(id); }

class RegisteredFunctionsTest : public ShellTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    testing_support::LanguageTexts texts;
    for (int id = 1; id <= 420; ++id) texts.push_back({id, NumberedText(id)});
    ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(root_, texts));
    ASSERT_EQ(RegisterUserControls(), platform::S_OK);
    MakeHost();
  }

  // The program's start-up: every page created, its texts applied, the
  // start page shown. The greeting's sleeps run on a virtual clock that this
  // thread steps until the start page is chosen.
  void StartUp(platform::VirtualClock& clock) {
    // The BootScreen first, as page 0, as the application's start makes it.
    Ref<UserControl> boot;
    ASSERT_EQ(CreateControl(u"BootScreen", &boot), platform::S_OK);
    PageHost()->AddChild(boot);
    SetPage(kBootScreenPage, boot);
    StartPageShown = false;
    std::atomic<bool> created{false};
    std::thread greeting([&] {
      while (!created && !StartPageShown) {
        clock.Advance(50);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    CreatePages();
    created = true;
    greeting.join();
  }

  // The first run of the caption block, where its text's first line goes.
  static std::string Caption(const Ref<UserControl>& page, const char16_t* name) {
    auto block = page->FindName<platform::ui::TextBlock>(name);
    if (!block) return "<no text block " + Utf8(name) + ">";
    if (block->InlineCount() == 0) return Utf8(block->Text());
    return Utf8(block->InlineAt(0)->Text());
  }
};

TEST_F(RegisteredFunctionsTest, EveryFunctionIsCreatedNamedCaptionedOpenedAndHasItsBoardRow) {
  platform::VirtualClock clock;
  ASSERT_NO_FATAL_FAILURE(StartUp(clock));
  ASSERT_FALSE(MeasurementFunctions().empty());
  const Ref<UserControl> menu = GetPage(kBootScreenPage);
  auto steps = std::dynamic_pointer_cast<AUTOSelectStep>(GetPage(kAutoSelectStepPage));
  ASSERT_TRUE(menu);
  ASSERT_TRUE(steps);
  steps->ShowForTest(AutoTest::CreateEmpty(1));
  const std::vector<PageId> created = PageCreationOrder();
  const std::span<const PageId> walk = LanguageOrder();

  for (const MeasurementFunction& f : MeasurementFunctions()) {
    SCOPED_TRACE(Utf8(f.pageClass));
    const Ref<UserControl> page = GetPage(f.pageId);
    EXPECT_TRUE(page) << "its page was not created";
    EXPECT_EQ(std::count(created.begin(), created.end(), f.pageId), 1) << "not once in the creation order";
    EXPECT_EQ(std::count(walk.begin(), walk.end(), f.pageId), 1) << "not once in the language walk";
    const PageTexts* texts = FindPageTexts(f.pageId);
    ASSERT_NE(texts, nullptr) << "the language walk gives its page no texts";
    EXPECT_EQ(texts->pageClass, f.pageClass);

    ASSERT_GT(f.nameTextId, 0) << "no name text";
    ASSERT_FALSE(f.menuCaptions.empty()) << "no caption on the function menu";
    for (const char16_t* caption : f.menuCaptions)
      EXPECT_EQ(Caption(menu, caption), NumberedText(f.nameTextId)) << Utf8(caption);
    ASSERT_NE(f.stepCaption, nullptr) << "no caption on the step page";
    EXPECT_EQ(Caption(steps, f.stepCaption), NumberedText(f.nameTextId));

    ShowPage(kAutoSelectStepPage);
    ASSERT_EQ(CurrentPageId.load(), kAutoSelectStepPage);
    const Ref<platform::ui::Button> button = steps->FunctionButtonOf(f.pageId);
    ASSERT_TRUE(button) << "no button on the step page";
    ASSERT_TRUE(host_->PostClick(button));
    host_->PumpMessages();
    EXPECT_EQ(CurrentPageId.load(), f.pageId) << "its button on the step page did not open its page";

    EXPECT_EQ(instrument::FunctionRowFor(PageSlot(f.pageId)).function, PageSlot(f.pageId))
        << "the board link has no row of it";
  }
  instrument::ResetRunControl();
  host_.reset();  // the start-up's timers end with the main page, on this clock
}

}  // namespace
}  // namespace shell_test

/*
 * Checks a blinking text cursor whose line is switched by a thread of its own, on for 500 ms and
 * off for 500 ms. Start shows the cursor and launches the thread, which holds a reference to the
 * cursor while it runs; Stop collapses it at once, and the thread ends within one period. The
 * tests follow the thread through the cursor's reference count on a virtual clock.
 */
#include "shell/cursor.h"

#include "tests/shell/overlays_fixture.h"
#include "tests/shell/small_controls_fixture.h"

namespace overlays_test {
namespace {

class CursorTest : public OverlayTest {
 protected:
  void TearDown() override {
    // Lets remaining blink threads finish on the virtual clock before the fixture takes the
    // program down.
    clock_.RunUntilIdle();
    OverlayTest::TearDown();
  }
  platform::VirtualClock clock_;
};

TEST_F(CursorTest, BlinksWhileRunningAndItsThreadEndsWithinOnePeriodOfStop) {
  auto cursor = Create<Cursor>(u"Cursor");
  ASSERT_NE(cursor, nullptr);
  EXPECT_FALSE(cursor->IsVisible()) << "a loaded cursor is collapsed";
  // The count is compared with this starting value rather than a fixed number, as creation may
  // leave other references.
  const long held = cursor.use_count();

  cursor->Start();
  EXPECT_TRUE(cursor->IsVisible());
  EXPECT_EQ(cursor.use_count(), held + 1) << "the blink thread holds its own reference";
  for (int period = 0; period < 3; ++period) {
    clock_.Advance(500);
    EXPECT_TRUE(cursor->CursorLine()->IsVisible()) << "the line never came on, period " << period;
    clock_.Advance(500);
    EXPECT_FALSE(cursor->CursorLine()->IsVisible()) << "the line never went off, period " << period;
  }
  // Stops in the middle of a half period, while the thread is still waiting, so the cursor hides
  // before the thread has ended.
  clock_.Advance(250);
  cursor->Stop();
  EXPECT_FALSE(cursor->IsVisible());
  clock_.Advance(1000);
  EXPECT_EQ(cursor.use_count(), held) << "the blink thread did not end within one period of Stop";
  EXPECT_FALSE(cursor->IsVisible());
}

// Here the thread may not have blinked even once when Stop comes; it must still end and must not
// show the cursor again.
TEST_F(CursorTest, StopRightAfterStartEndsTheThreadAndStaysCollapsed) {
  auto cursor = Create<Cursor>(u"Cursor");
  const long held = cursor.use_count();
  cursor->Start();
  cursor->Stop();
  clock_.Advance(1000);
  EXPECT_EQ(cursor.use_count(), held) << "the blink thread did not end within one period of Stop";
  EXPECT_FALSE(cursor->IsVisible());
}

TEST_F(CursorTest, ACursorLeftBlinkingByAPageThatWentEndsItsThread) {
  auto cursor = Create<Cursor>(u"Cursor");
  // A weak pointer does not add to the count, so it can tell when the thread has dropped the last
  // reference.
  std::weak_ptr<Cursor> watch = cursor;
  cursor->Start();
  cursor.reset();
  clock_.Advance(1000);
  EXPECT_TRUE(watch.expired()) << "the blink thread kept the cursor of a page that went";
  EXPECT_TRUE(Cursor::WaitForBlinks(0)) << "the blink thread did not end within one period";
}

// A layout without the line still loads and can be started and stopped, while one without the root
// fails with E_FAIL.
TEST_F(CursorTest, OnlyLayoutRootIsRequired) {
  platform::ui::AddResource(platform::ui::ResourceType::Xaml, 253, ControlXaml("<Grid x:Name=\"LayoutRoot\"/>"),
                            "NoLine.xaml");
  platform::ui::AddResource(platform::ui::ResourceType::Xaml, 254, ControlXaml("<Border x:Name=\"cursorline\"/>"),
                            "NoRoot.xaml");
  platform::HResult hr = platform::E_FAIL;
  auto bare = Create<Cursor>(u"Cursor", 253, &hr);
  EXPECT_EQ(hr, platform::S_OK);
  ASSERT_NE(bare, nullptr);
  bare->Start();  // blinks nothing, harmlessly
  clock_.Advance(1000);
  bare->Stop();
  EXPECT_EQ(Create<Cursor>(u"Cursor", 254, &hr), nullptr);
  EXPECT_EQ(hr, platform::E_FAIL);
}

}  // namespace
}  // namespace overlays_test

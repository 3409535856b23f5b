/*
 * Sets up the pages that the editing tests work on, and gives the tests short ways to type, to
 * read messages and to read stored rows. SetUp adds its pages to those of AutoMenuTest and keeps
 * typed references, which TearDown drops before the base class cleans up. The RPE pages go in as
 * watched variants, so that WatchLoads can find them by slot and take over their step loading.
 */
#include "measure/continuity/rpe_pages.h"
#include "shell/messages.h"
#include "shell/page_texts.h"
#include "shell/program_flags.h"
#include "store/database.h"
#include "store/program_state.h"
#include "tests/autotest/edit_fixture.h"
#include "tests/support/store_support.h"
#include "tests/support/ui_support.h"
#include "tests/support/watched_page.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"
#include "measure/rcd/rcd_function.h"

namespace autotest_test {

namespace {

template <class T>
Ref<T> Made(const Ref<UserControl>& c) {
  // Gives null for a page of another class, which the check in SetUp then reports.
  return std::dynamic_pointer_cast<T>(c);
}

// The program's page of class Page in slot id, whose step loading a test may
// watch.
template <class Page>
bool PlaceWatched(PageId id, std::u16string_view className, const Ref<platform::ui::Grid>& grid) {
  auto page = testing_support::CreateAs<testing_support::LoadWatchedPage<Page>>(className);
  if (!page) return false;
  page->SetVisibility(Visibility::Collapsed);
  grid->AddChild(page);
  SetPage(id, page);
  return true;
}

}  // namespace

void EditPagesTest::WatchLoads(PageId id, std::function<void(std::shared_ptr<AutoStep>, bool)> onLoad) {
  const Ref<UserControl> page = GetPage(id);
  // The two watched pages are separate template types, so each has to be tried by its own cast.
  if (auto two = std::dynamic_pointer_cast<testing_support::LoadWatchedPage<continuity::Rpe2WireUI>>(page)) {
    two->onLoad = std::move(onLoad);
  } else if (auto four = std::dynamic_pointer_cast<testing_support::LoadWatchedPage<continuity::Rpe4WireUI>>(page)) {
    four->onLoad = std::move(onLoad);
  } else {
    ADD_FAILURE() << "page " << id << " is no watched RPE page";
  }
}

void EditPagesTest::SetUp() {
  // A fatal failure in the base class ends just its own SetUp; the wrapper stops this one too,
  // before it uses hostGrid_.
  ASSERT_NO_FATAL_FAILURE(AutoMenuTest::SetUp());
  name_ = Made<AUTOCreateName>(AddPage(AUTOCreateName::kPageId, u"AUTOCreateName"));
  select_ = Made<AUTOSelectStep>(AddPage(AUTOSelectStep::kPageId, u"AUTOSelectStep"));
  finish_ = Made<AUTOOnFinish>(AddPage(AUTOOnFinish::kPageId, u"AUTOOnFinish"));
  list_ = Made<ProgramList>(AddPage(ProgramList::kPageId, u"ProgramList"));
  question_ = Made<YesNoMeassageBox>(AddPage(kYesNoMessagePage, u"YesNoMeassageBox"));
  ASSERT_TRUE(name_ && select_ && finish_ && list_ && question_);
  ASSERT_TRUE(PlaceWatched<continuity::Rpe2WireUI>(kRpe2WirePage, u"Rpe2WireUI", hostGrid_));
  ASSERT_TRUE(PlaceWatched<continuity::Rpe4WireUI>(kRpe4WirePage, u"Rpe4WireUI", hostGrid_));
  ASSERT_TRUE(AddPage(kRcdPage, u"RCDUI"));
  for (PageId id : {AUTOCreateName::kPageId, AUTOSelectStep::kPageId, kRpe2WirePage, kRpe4WirePage, kRcdPage}) {
    ApplyPageTexts(id, *GetPage(id));
  }
  AutoEditMode = true;
  // Empties the sound log, so that a test does not find sounds from the set-up in it.
  Sounds();
}

void EditPagesTest::TearDown() {
  name_.reset();
  select_.reset();
  finish_.reset();
  list_.reset();
  question_.reset();
  AutoMenuTest::TearDown();
}

void EditPagesTest::Type(std::u16string_view text) {
  Ref<QWERTY> k = name_->GetQwertyKeyboard();
  ASSERT_TRUE(k);
  // The characters go straight to the name page's keyboard, whichever page is shown.
  for (char16_t c : text) k->OnKey(c);
}

std::string EditPagesTest::Warning() const {
  // A hidden box may still hold its last text, so visibility decides.
  return warning_->IsVisible() ? Utf8(warning_->MessageText()->Text()) : std::string();
}

std::string EditPagesTest::Question() const {
  return question_->IsVisible() ? Utf8(question_->MessageText()->Text()) : std::string();
}

Strings EditPagesTest::Tests() { return testing_support::Rows("SELECT ID, NAME, LAST_EDIT FROM AUTOTest ORDER BY ID"); }

Strings EditPagesTest::Slots(int testId) {
  return testing_support::Rows("SELECT TEST1_ID, TEST2_ID, TEST3_ID, TEST4_ID, TEST5_ID, TEST6_ID, TEST7_ID, TEST8_ID "
                               "FROM AUTOTest WHERE ID = " + std::to_string(testId));
}

void EditPagesTest::ClearMessage() {
  // The boxes and the flag are reset together; hiding the question alone would not clear
  // MessageShown here.
  HideWarning();
  question_->SetVisibility(Visibility::Collapsed);
  MessageShown = false;
}

}  // namespace autotest_test

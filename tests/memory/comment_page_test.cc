// The comment page (22): it opens on the customer's comment, stores what is
// typed exactly as typed, and EXIT keeps the comment.
#include "shell/key_actions.h"
#include "shell/page_switch.h"
#include "controls/qwerty.h"
#include "memory/search_results.h"
#include "app/registration.h"
#include "store/levels.h"
#include "tests/memory/memory_fixture.h"

namespace memory_test {
namespace {

class CommentPageTest : public MemoryTest {
 protected:
  // Puts the comment on the customer before the save page is shown, then enters page 22 through
  // the save page's comment button, as a user does. AddCustomer leaves ACME as the customer that
  // LoadLastSavedCustomer returns, so the comment lands on the row the tests read back.
  void Open(std::u16string_view comment) {
    AddCustomer(u"ACME");
    LoadLastSavedCustomer()->SetCommentText(comment);
    ShowSavePage();
    ASSERT_TRUE(Click(save_->FindElement(u"SaveInsertComment")));
    ASSERT_EQ(CurrentPageId.load(), kSaveCommentPage);
  }
  std::string Box() const { return Utf8(comment_->FindName<platform::ui::TextBox>(u"TNameTextBox")->Text()); }
};

TEST_F(CommentPageTest, OpensOnTheCommentAndExitKeepsIt) {
  Open(u"ABC");
  EXPECT_TRUE(comment_->Editing());
  EXPECT_EQ(Box(), "ABC");
  EXPECT_EQ(comment_->Keyboard()->TextBeforeCaret(), u"ABC") << "the caret stands after the comment";
  // The D changes only the entry. After EXIT both the stored row and the save page's button must
  // still say ABC.
  Type(*comment_, u"D");
  ExitKeyPressed();
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  EXPECT_FALSE(comment_->Editing());
  EXPECT_EQ(ReadCustomer("ACME").comment, "ABC");
  EXPECT_EQ(Utf8(save_->FindName<platform::ui::Button>(u"SaveInsertComment")->Content()), "ABC");
}

TEST_F(CommentPageTest, EnterStoresTheTextUntrimmed) {
  Open(u"");
  EXPECT_EQ(Box(), "");
  // The two blanks go through SpaceButton, and both must survive in the row and on the button. A
  // trim anywhere on the way would turn "AB  " into "AB".
  Type(*comment_, u"AB  ");
  ASSERT_TRUE(Click(comment_->FindElement(u"Enter")));
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  EXPECT_EQ(ReadCustomer("ACME").comment, "AB  ");
  EXPECT_EQ(Utf8(save_->FindName<platform::ui::Button>(u"SaveInsertComment")->Content()), "AB  ");
}

TEST_F(CommentPageTest, EmptiedCommentIsStoredEmpty) {
  Open(u"ABC");
  auto back = comment_->Keyboard()->FindElement(u"KeyAMD");
  // KeyAMD works as Backspace here: one click for each letter of ABC, last letter first.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Click(back));
  EXPECT_EQ(Box(), "");
  ASSERT_TRUE(Click(comment_->FindElement(u"Enter")));
  EXPECT_EQ(ReadCustomer("ACME").comment, "");
  EXPECT_EQ(Utf8(save_->FindName<platform::ui::Button>(u"SaveInsertComment")->Content()), "");
}

TEST_F(CommentPageTest, ThirtyFirstCharacterIsRefused) {
  Open(u"");
  const std::u16string thirty(30, u'Q');
  Type(*comment_, thirty);
  // Drains the sounds of the thirty keys, so that the next call reports the W alone.
  Sounds();
  Type(*comment_, u"W");
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"disabled"}));
  ASSERT_TRUE(Click(comment_->FindElement(u"Enter")));
  EXPECT_EQ(ReadCustomer("ACME").comment, Utf8(thirty));
}

TEST_F(CommentPageTest, SaveKeyIsRefusedWhileEditing) {
  Open(u"ABC");
  Sounds();
  // A refused save key returns 0, sounds once and leaves the page open.
  EXPECT_EQ(SaveKeyPressed(), 0);
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"disabled"}));
  EXPECT_EQ(CurrentPageId.load(), kSaveCommentPage);
}

// No code fills the search results; a click on one of them still leads to
// the recall menu and takes the control away.
TEST_F(MemoryTest, SearchResultsLoadCollapsibleAndLeadToTheRecallMenu) {
  Ref<UserControl> c;
  ASSERT_EQ(CreateControl(u"SearchResults", &c), platform::S_OK) << platform::ui::LastLoadError();
  auto results = std::dynamic_pointer_cast<SearchResults>(c);
  ASSERT_TRUE(results);
  for (int i = 0; i < SearchResults::kSlots; ++i) EXPECT_EQ(results->Slot(i), nullptr);
  // CreateControl only makes the control. Unlike AddPage, it neither shows it in the host nor
  // enters it in the page table, so the test adds it to the grid before clicking.
  hostGrid_->AddChild(results);
  ASSERT_TRUE(Click(results->FindElement(u"Result2")));
  EXPECT_EQ(CurrentPageId.load(), kRecallMenuPage);
  EXPECT_FALSE(results->IsVisible());
}

}  // namespace
}  // namespace memory_test

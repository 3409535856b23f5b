// The level names (27) and their editor (28) on their real XAML: the
// captions shown, the editor opened on a level, the stored caption without
// its outer blanks (button and external Enter), the length limit, EXIT and an
// entry of blanks only keeping the old caption.
#include "controls/qwerty.h"
#include "memory/level_names.h"
#include "shell/key_actions.h"
#include "shell/keyboard_input.h"
#include "shell/page_ids.h"
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "store/database.h"
#include "store/program_state.h"
#include "store/settings.h"
#include "tests/memory/memory_fixture.h"
#include "tests/support/typed_keys.h"

namespace memory_test {
namespace {

// Reads the button's Content, where page 27 shows the level names; Caption below reads its Text
// property instead. A name that finds no button gives "<missing>", so the comparison fails with a
// readable value and no null is dereferenced.
std::string Content(const UserControl& page, std::u16string_view name) {
  auto button = page.FindName<platform::ui::Button>(name);
  return button ? Utf8(button->Content()) : "<missing>";
}
std::string Caption(const UserControl& page, std::u16string_view name) {
  auto button = page.FindName<platform::ui::Button>(name);
  return button ? Utf8(button->Text()) : "<missing>";
}

class LevelNamesTest : public MemoryTest {
 protected:
  // The base SetUp has to run first, because AddPage needs its registered controls and its host
  // grid. The closing Sounds() drops whatever opening the page logged, so each test starts with an
  // empty sound list.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MemoryTest::SetUp());
    names_ = AddPage(kLevelNamesPage, u"LevelNames");
    editor_ = std::dynamic_pointer_cast<ChangeLevelname>(AddPage(kChangeLevelnamePage, u"ChangeLevelname"));
    ASSERT_TRUE(names_ && editor_);
    ShowPage(kLevelNamesPage);
    Pump();
    Sounds();
  }
  // The extra pages are let go before the base TearDown, which releases the host and shuts the
  // XAML runtime down.
  void TearDown() override {
    names_.reset();
    editor_.reset();
    MemoryTest::TearDown();
  }
  std::string Edited() const { return Utf8(editor_->Keyboard()->GetText()); }
  // Reads the row from the database, so a test can tell the stored caption from the one
  // LevelCaption gives. The row has to exist, as at(0) throws on an empty result. The tests find
  // level 1 under id 34, level 2 under 35 and level 3 under 36.
  static std::string StoredSetting(int id) {
    return Rows("SELECT SettingValue FROM Settings WHERE SettingID = " + std::to_string(id)).at(0);
  }
  static std::vector<std::string> Rows(const std::string& sql) { return testing_support::Rows(sql); }

  Ref<UserControl> names_;
  Ref<ChangeLevelname> editor_;
};

TEST_F(LevelNamesTest, ShowsTheThreeCaptionsAndOpensTheEditorOnALevel) {
  EXPECT_EQ(Content(*names_, u"Level1Name"), Utf8(LevelCaption(1)));
  EXPECT_EQ(Content(*names_, u"Level2Name"), Utf8(LevelCaption(2)));
  EXPECT_EQ(Content(*names_, u"Level3Name"), Utf8(LevelCaption(3)));
  ASSERT_TRUE(Click(names_->FindElement(u"Level2Name")));
  EXPECT_EQ(CurrentPageId.load(), kChangeLevelnamePage);
  EXPECT_EQ(editor_->Level(), 2);
  EXPECT_TRUE(editor_->Editing());
  // T30 is the fixture's text number 30, so the editor's heading comes from the language database,
  // while the entry below starts with the level's present caption.
  EXPECT_EQ(Caption(*editor_, u"NameTextBox"), "T30");
  EXPECT_EQ(Edited(), Utf8(LevelCaption(2)));
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click"}));
}

TEST_F(LevelNamesTest, EnterStoresTheTrimmedCaptionAndShowsItAtOnce) {
  SetLevelCaption(2, u"SITE");
  ASSERT_TRUE(Click(names_->FindElement(u"Level2Name")));
  // The typing continues after SITE, which gives "SITE B  ". Storing removes the two blanks at the
  // end but keeps the one inside, hence "SITE B".
  Type(*editor_, u" B  ");
  EXPECT_EQ(Edited(), "SITE B  ");
  ASSERT_TRUE(Click(editor_->FindElement(u"Enter")));
  EXPECT_EQ(CurrentPageId.load(), kLevelNamesPage);
  EXPECT_EQ(Utf8(LevelCaption(2)), "SITE B");
  EXPECT_EQ(StoredSetting(35), "SITE B");
  EXPECT_EQ(Content(*names_, u"Level2Name"), "SITE B");
  EXPECT_FALSE(editor_->Editing());
  // The save page reads the caption when it is shown.
  ShowSavePage();
  Pump();
  EXPECT_EQ(Caption(*save_, u"LocationName"), "SITE B");
}

TEST_F(LevelNamesTest, ExternalKeysTypeAndEnterStores) {
  // An empty caption makes the editor open empty, so the entry holds nothing but the three scanned
  // letters.
  SetLevelCaption(3, u"");
  ASSERT_TRUE(Click(names_->FindElement(u"Level3Name")));
  for (int code : {0x2B, 0x1C, 0x31}) Scan({code});  // F A N
  EXPECT_EQ(Edited(), "FAN");
  Scan({kScanEnter});
  EXPECT_EQ(CurrentPageId.load(), kLevelNamesPage);
  EXPECT_EQ(StoredSetting(36), "FAN");
  EXPECT_EQ(Content(*names_, u"Level3Name"), "FAN");
}

TEST_F(LevelNamesTest, AThirteenthCharacterIsRefused) {
  // Twelve characters fill the entry exactly, so the M is the first one over the limit.
  SetLevelCaption(1, u"ABCDEFGHIJKL");
  ASSERT_TRUE(Click(names_->FindElement(u"Level1Name")));
  Sounds();
  Type(*editor_, u"M");
  EXPECT_EQ(Edited(), "ABCDEFGHIJKL");
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"disabled"}));
}

TEST_F(LevelNamesTest, ExitAndABlankEntryKeepTheOldCaption) {
  SetLevelCaption(1, u"CLIENT");
  // Gives the settings row a known value, so the checks on id 34 show that neither EXIT nor a
  // blank entry writes to it.
  ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (34, 'CLIENT')");
  ASSERT_TRUE(Click(names_->FindElement(u"Level1Name")));
  Type(*editor_, u"X");
  ExitKeyPressed();
  Pump();
  EXPECT_EQ(CurrentPageId.load(), kLevelNamesPage);
  EXPECT_EQ(Utf8(LevelCaption(1)), "CLIENT");
  EXPECT_EQ(StoredSetting(34), "CLIENT");

  ASSERT_TRUE(Click(names_->FindElement(u"Level1Name")));
  // The entry emptied, then blanks: nothing to store.
  auto box = editor_->FindName<platform::ui::TextBox>(u"TNameTextBox");
  // Setting the box's text replaces the whole caption at once, where typed blanks would only be
  // added after CLIENT. Three blanks trim to nothing, so Enter closes the editor without storing.
  box->SetText(u"   ");
  ASSERT_TRUE(Click(editor_->FindElement(u"Enter")));
  EXPECT_EQ(CurrentPageId.load(), kLevelNamesPage);
  EXPECT_EQ(Utf8(LevelCaption(1)), "CLIENT");
  EXPECT_EQ(StoredSetting(34), "CLIENT");
  EXPECT_FALSE(editor_->Editing());
}

// Both external-keyboard dispatchers on the level name entry: the same
// edits and sounds; only the Q57 one gives Enter the focus.
TEST_F(LevelNamesTest, BothKeyboardDispatchersEditTheNameAlike) {
  ASSERT_TRUE(Click(names_->FindElement(u"Level2Name")));
  ASSERT_EQ(CurrentPageId.load(), kChangeLevelnamePage);
  // Both runs use the same open editor, one after the other, and each collects its own sounds
  // through the callback. The CEDDK result is measured against the Q57 one in everything but the
  // focus.
  const auto q57 = testing_support::TypeAaBackspace(&DispatchKeyboardKey, *editor_, *host_, [&] { return Sounds(); });
  const auto ceddk = testing_support::TypeAaBackspace(&DispatchHardKeyCeddk, *editor_, *host_, [&] { return Sounds(); });
  EXPECT_EQ(q57.text, "A");
  EXPECT_EQ(ceddk.text, q57.text);
  EXPECT_EQ(ceddk.sounds, q57.sounds);
  EXPECT_EQ(q57.focus, "Enter");
  EXPECT_EQ(ceddk.focus, "TNameTextBox");
}

}  // namespace
}  // namespace memory_test

// The operator page on its real XAML with a real results database.
#include <gtest/gtest.h>

#include "settings/settings_navigation.h"
#include "controls/qwerty.h"
#include "shell/key_actions.h"
#include "shell/page_switch.h"
#include "store/database.h"
#include "store/operators.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/list_touch.h"
#include "tests/support/typed_keys.h"

namespace settings_test {
namespace {

// Gives the tests short ways to read the three places where the chosen operator shows: the
// selected row of the list, the current operator in memory and the last_used mark in the database.
// They can differ, for instance after a first tap, so the tests check them separately.
class OperatorPageTest : public SettingsTest {
 protected:
  void Open() {
    ShowSelectOperator();
    ASSERT_EQ(CurrentPageId.load(), kSelectOperatorPage);
  }
  std::vector<std::string> Rows() { return ListRows(*operators_->List()); }
  std::string Selected() {
    auto item = operators_->List()->SelectedItem();
    // With nothing selected there is no item, and the result is "".
    return item ? Utf8(item->ContentText()) : "";
  }
  static std::string Current() { return Utf8(CurrentOperator()->GetName()); }
  static std::string LastUsed() {
    const auto rows = testing_support::Rows("SELECT Operator_name FROM Operator WHERE last_used = 1");
    // Exactly one operator may carry the mark. With none or several the result is a text such as
    // "(2 rows)", which matches no name in these tests and shows the count in the failure message.
    return rows.size() == 1 ? rows[0] : "(" + std::to_string(rows.size()) + " rows)";
  }
  // Types on the on-screen keyboard, key by key.
  void Type(std::u16string_view text) {
    auto keyboard = operators_->Keyboard();
    for (char16_t c : text) {
      // The space key is an element of the page itself, while the other keys are looked up on the
      // keyboard by name, "KeyA" for A.
      if (c == u' ') {
        ASSERT_TRUE(Click(*operators_, u"Space"));
        continue;
      }
      auto key = keyboard->FindElement(u"Key" + std::u16string(1, c));
      ASSERT_TRUE(key) << "no key for " << static_cast<char>(c);
      ASSERT_TRUE(ClickElement(key));
    }
  }
};

// Rows are listed from the newest to the oldest, so B, added last, stands above A, and "Default",
// which was there first, is at the bottom.
TEST_F(OperatorPageTest, TheListShowsTheNewestFirstWithTheCurrentOperatorSelected) {
  AddOperator(u"A");
  AddOperator(u"B");
  SetCurrentOperator(LoadCurrentOperator());
  Open();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"B", "A", "Default"}));
  EXPECT_EQ(Selected(), "B");
  EXPECT_TRUE(operators_->FindElement(u"SelectOperator")->IsVisible());
}

TEST_F(OperatorPageTest, ATapSelectsASecondTapOnTheSameEntryConfirms) {
  AddOperator(u"A");
  AddOperator(u"B");
  Open();
  ASSERT_EQ(Selected(), "B");
  // A then B: the first tap on A only moves the selection.
  auto item = operators_->List()->ItemAt(1);
  ASSERT_TRUE(host_->PostClick(item));
  // Pump handles the click itself, but part of the tap's work comes later, so the test goes on
  // pumping until the effect shows or five seconds have passed.
  Pump();
  ASSERT_TRUE(PumpUntil([&] { return operators_->SelectedIndex() == 0; }))
      << "the tap's delayed half never copied the press's index";
  EXPECT_EQ(Selected(), "A");
  EXPECT_EQ(Current(), "B") << "a tap on another name leaves the current operator";
  EXPECT_EQ(LastUsed(), "B");
  EXPECT_EQ(CurrentPageId.load(), kSelectOperatorPage);

  ASSERT_TRUE(host_->PostClick(item));
  Pump();
  ASSERT_TRUE(PumpUntil([&] { return CurrentPageId.load() == kMainMenuPage; }))
      << "the second tap on the selected entry never confirmed it";
  EXPECT_EQ(Current(), "A");
  EXPECT_EQ(LastUsed(), "A");
}

// With six operators and "Default" the current one, the page opened one row
// down and the newest operator, above the five shown, could never be shown
// or chosen: the list did not scroll by touch.
TEST_F(OperatorPageTest, WithSixOperatorsTheTopOneIsReachedAndChosenByTouch) {
  for (const char16_t* name : {u"ANNA", u"BORIS", u"CARLA", u"DAVID", u"EMIL"}) AddOperator(name);
  // Adding an operator makes it the current one, so the mark is moved back to "Default" before the
  // page opens. The page then starts at the bottom row, with the newest name out of reach unless
  // the list scrolls.
  ExecNarrowSql("UPDATE Operator SET last_used = CASE WHEN Operator_Name = 'Default' THEN 1 ELSE 0 END");
  Open();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"EMIL", "DAVID", "CARLA", "BORIS", "ANNA", "Default"}));
  auto list = operators_->List();
  EXPECT_EQ(Selected(), "Default");
  EXPECT_TRUE(testing_support::RowInView(*host_, *list, 5)) << "the current operator is not scrolled into view";

  std::string why;
  ASSERT_TRUE(testing_support::TouchRow(*host_, *list, 0, &why)) << why;
  // The outcome of a touch is settled some time after it, so the test waits until no press is
  // pending before it reads the selection.
  ASSERT_TRUE(PumpUntil([&] { return !operators_->RowPressPending(); }))
      << "the touch on the top row was never decided";
  EXPECT_EQ(Selected(), "EMIL");
  EXPECT_EQ(CurrentPageId.load(), kSelectOperatorPage) << "the first touch on another row chose it";
  ASSERT_TRUE(testing_support::TouchRow(*host_, *list, 0, &why)) << why;
  ASSERT_TRUE(PumpUntil([&] { return CurrentPageId.load() == kMainMenuPage; }))
      << "the second touch on the top row never chose it";
  EXPECT_EQ(Current(), "EMIL");
  EXPECT_EQ(LastUsed(), "EMIL");
}

// Follows one name from the button to the database. The header text tells the two views apart:
// T313 while a name is typed, T38 over the list.
TEST_F(OperatorPageTest, EnterAddsATrimmedNameThatBecomesCurrentAndSelected) {
  Open();
  ASSERT_TRUE(Click(*operators_, u"NewOperator"));
  EXPECT_TRUE(operators_->IsNameEntryOpen());
  EXPECT_TRUE(operators_->FindElement(u"NEW_OP")->IsVisible());
  EXPECT_FALSE(operators_->FindElement(u"NamesList")->IsVisible());
  EXPECT_EQ(Utf8(operators_->FindName<platform::ui::TextBlock>(u"HeaderText")->Text()), "T313");
  // The space at the end is typed on purpose; the name must be stored and listed as "ANNA" without
  // it.
  Type(u"ANNA ");
  ASSERT_TRUE(Click(*operators_, u"AddOperator"));
  EXPECT_FALSE(operators_->IsNameEntryOpen());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"ANNA", "Default"}));
  EXPECT_EQ(Selected(), "ANNA");
  EXPECT_EQ(Current(), "ANNA");
  EXPECT_EQ(LastUsed(), "ANNA");
  EXPECT_EQ(Utf8(operators_->FindName<platform::ui::TextBlock>(u"HeaderText")->Text()), "T38");
}

// Both refusals must leave the count at two, "Default" and "Anna", and the entry open so that the
// user can correct the name. The full list is tried in a test of its own.
TEST_F(OperatorPageTest, EmptyDuplicateAndFullListRefusalsKeepTheEntryOpen) {
  struct Case {
    const char* name;
    std::u16string typed;
    std::string message;  // "" for none
    std::vector<std::string> sounds;
  };
  AddOperator(u"Anna");
  const Case cases[] = {
      {"empty", u"", "T291", {"click", "error"}},
      {"same name in another case", u"ANNA", "T292", {"click", "error"}},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Click(*operators_, u"NewOperator"));
    Type(c.typed);
    // Drops the sounds of opening the entry and typing, so the list below holds just those of the
    // press on AddOperator.
    Sounds();
    ASSERT_TRUE(Click(*operators_, u"AddOperator"));
    EXPECT_EQ(Message(), c.message);
    EXPECT_EQ(Sounds(), c.sounds);
    EXPECT_TRUE(operators_->IsNameEntryOpen());
    EXPECT_EQ(CountOperators(), 2);
    // The warning is put away by hand so that the next case starts without a message and need not
    // wait for it to hide itself.
    MessageShown = false;
    warning_->SetVisibility(Visibility::Collapsed);
    // EXIT closes the name entry but stays on the page, so the next case can open it again.
    ExitKeyPressed();
  }
}

// With 1 500 operators the name is refused: the refusal sound, the entry
// stays open with the typed text, nothing is added.
TEST_F(OperatorPageTest, AFullListRefusesTheNameAudiblyAndKeepsTheEntry) {
  {
    // One transaction around all the inserts saves a commit for each row. The count starts at 1
    // for "Default", so the names run from OP1 up to the limit; Commit must come before the
    // transaction object goes out of scope.
    store::Transaction t;
    for (int i = CountOperators(); i < kMaxOperators; ++i) {
      ExecNarrowSql("INSERT INTO Operator VALUES(NULL, ?, 0)", {"OP" + std::to_string(i)});
    }
    t.Commit();
  }
  ASSERT_EQ(CountOperators(), kMaxOperators);
  Open();
  EXPECT_EQ(operators_->List()->ItemCount(), static_cast<std::size_t>(kMaxOperators));
  ASSERT_TRUE(Click(*operators_, u"NewOperator"));
  Type(u"ZED");
  Sounds();
  ASSERT_TRUE(Click(*operators_, u"AddOperator"));
  // A full list is refused with the "disabled" sound and without a message, unlike an empty or
  // repeated name, which gives the error sound and a warning.
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click", "disabled"}));
  EXPECT_TRUE(operators_->IsNameEntryOpen());
  EXPECT_EQ(Utf8(operators_->Keyboard()->GetText()), "ZED");
  EXPECT_EQ(CountOperators(), kMaxOperators);
  EXPECT_EQ(Message(), "");
}

TEST_F(OperatorPageTest, DefaultCannotBeDeletedAndNoKeepsAnotherName) {
  AddOperator(u"A");
  Open();
  // "Default" is the bottom row.
  operators_->List()->SetSelectedIndex(1);
  ASSERT_TRUE(Click(*operators_, u"DeleteOperator"));
  EXPECT_EQ(Message(), "T290");
  EXPECT_EQ(CountOperators(), 2);
  MessageShown = false;
  warning_->SetVisibility(Visibility::Collapsed);

  operators_->List()->SetSelectedIndex(0);
  ASSERT_TRUE(Click(*operators_, u"DeleteOperator"));
  ASSERT_TRUE(question_->IsVisible());
  // The question is put together from the language text and a question mark, hence "T289?".
  EXPECT_EQ(Utf8(question_->MessageText()->Text()), "T289?");
  ASSERT_TRUE(ClickElement(question_->NoButton()));
  EXPECT_FALSE(question_->IsVisible());
  EXPECT_FALSE(MessageShown.load());
  EXPECT_EQ(CountOperators(), 2);
  EXPECT_EQ(Current(), "A");
}

// C is the current operator when B is deleted. Even so, the choice moves to A, the row below the
// deleted one, and not back to C.
TEST_F(OperatorPageTest, YesDeletesAndTheNextLowerOperatorBecomesCurrent) {
  AddOperator(u"A");
  AddOperator(u"B");
  AddOperator(u"C");
  Open();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"C", "B", "A", "Default"}));
  operators_->List()->SetSelectedIndex(1);  // B
  ASSERT_TRUE(Click(*operators_, u"DeleteOperator"));
  ASSERT_TRUE(ClickElement(question_->YesButton()));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"C", "A", "Default"}));
  EXPECT_EQ(Current(), "A");
  EXPECT_EQ(Selected(), "A");
  EXPECT_TRUE(operators_->FindElement(u"SelectOperator")->IsVisible());
}

// A quote would end an SQL string that was joined together from parts, and % and _ stand for other
// characters in a LIKE pattern. All three must come back as plain text.
TEST_F(OperatorPageTest, NamesWithQuotesAndWildcardsAreStoredAndListedVerbatim) {
  Open();
  for (const std::u16string name : {u"O'NEIL", u"A%B", u"C_D"}) {
    ASSERT_TRUE(Click(*operators_, u"NewOperator"));
    // The characters are passed straight to the keyboard's handler, so they need no key element of
    // their own.
    for (char16_t c : name) operators_->Keyboard()->OnKey(c);
    ASSERT_TRUE(Click(*operators_, u"AddOperator"));
    EXPECT_EQ(Current(), Utf8(name));
  }
  EXPECT_EQ(Rows(), (std::vector<std::string>{"C_D", "A%B", "O'NEIL", "Default"}));
}

TEST_F(OperatorPageTest, TheKeyboardRefusesATwentyFifthCharacter) {
  Open();
  ASSERT_TRUE(Click(*operators_, u"NewOperator"));
  // These are the 25 letters from A to Y; the entry keeps the first 24 and drops the Y.
  Type(u"ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_EQ(Utf8(operators_->Keyboard()->GetText()), "ABCDEFGHIJKLMNOPQRSTUVWX");
}

// The same Enter call is made in three states: before the entry was opened, while it is open, and
// after EXIT has closed it with "CAT" typed. Only the second one adds an operator, taking the
// count from 1 to 2.
TEST_F(OperatorPageTest, ExternalEnterAddsOnlyWhileTheEntryIsOpen) {
  Open();
  operators_->OnEnterKeyTyped();
  EXPECT_EQ(CountOperators(), 1);
  ASSERT_TRUE(Click(*operators_, u"NewOperator"));
  Type(u"BOB");
  operators_->OnEnterKeyTyped();
  EXPECT_EQ(CountOperators(), 2);
  EXPECT_FALSE(operators_->IsNameEntryOpen());
  // Opened and closed again: the list view's Enter still adds nothing.
  ASSERT_TRUE(Click(*operators_, u"NewOperator"));
  Type(u"CAT");
  ExitKeyPressed();
  EXPECT_FALSE(operators_->IsNameEntryOpen());
  operators_->OnEnterKeyTyped();
  EXPECT_EQ(CountOperators(), 2);
}

// Both external-keyboard dispatchers on the name entry: "A", "A",
// Backspace edit the name and sound alike; only the Q57 dispatcher then gives
// AddOperator the focus.
TEST_F(OperatorPageTest, BothKeyboardDispatchersEditTheNameAlikeAndOnlyTheQ57OneMovesTheFocus) {
  Open();
  ASSERT_TRUE(Click(*operators_, u"NewOperator"));
  // Both dispatchers have the same signature, so one helper can run the same keys through either
  // and return the text, the sounds and the focused element for comparison.
  const auto typeWith = [&](void (*dispatch)(int, bool)) {
    return testing_support::TypeAaBackspace(dispatch, *operators_, *host_, [&] { return Sounds(); });
  };
  const auto q57 = typeWith(&DispatchKeyboardKey);
  const auto ceddk = typeWith(&DispatchHardKeyCeddk);
  EXPECT_EQ(q57.text, "A");
  EXPECT_EQ(ceddk.text, q57.text);
  EXPECT_EQ(ceddk.sounds, q57.sounds);
  EXPECT_EQ(q57.focus, "AddOperator");
  EXPECT_EQ(ceddk.focus, "TNameTextBox");
}

}  // namespace
}  // namespace settings_test

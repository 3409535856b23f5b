// Events raised by operations: radio groups and their order, several
// handlers, attach and detach during dispatch, list selection, text editing.
#include "tests/platform/ui/ui_test_fixture.h"

namespace uitest {
namespace {

using platform::S_OK;

using EventsTest = UiTest;

// Records "<event> <name>" for every handler call.
struct Recorder {
  std::vector<std::string> log;
  Delegate For(const std::string& event) {
    return Delegate::Make(this, [this, event](Element* s, const EventArgs&) {
      log.push_back(event + " " + platform::WideToUtf8(s->Name()));
      return S_OK;
    });
  }
  // The handlers keep a pointer to this Recorder, so it must be alive whenever a watched button
  // raises an event. Click is recorded too, so that a test can show that none was raised.
  void Watch(const Ref<RadioButton>& r) {
    // Distinct identities per event so each can be detached on its own.
    r->Checked().Add(Delegate::Make(&r->Checked(), [this](Element* s, const EventArgs&) {
      log.push_back("Checked " + platform::WideToUtf8(s->Name()));
      return S_OK;
    }));
    r->Unchecked().Add(Delegate::Make(&r->Unchecked(), [this](Element* s, const EventArgs&) {
      log.push_back("Unchecked " + platform::WideToUtf8(s->Name()));
      return S_OK;
    }));
    r->Click().Add(Delegate::Make(&r->Click(), [this](Element* s, const EventArgs&) {
      log.push_back("Click " + platform::WideToUtf8(s->Name()));
      return S_OK;
    }));
  }
};

TEST_F(EventsTest, ProgrammaticCheckUnchecksTheGroupOldFirstAndRaisesNoClick) {
  Ref<Page> page = CreatePage();
  auto a = page->FindName<Limit>(u"LimitA");
  auto b = page->FindName<Limit>(u"LimitB");
  Recorder rec;
  // Both instances contain buttons with the same names, and the log does not tell them apart; the
  // IsChecked calls further down do.
  for (auto* c : {a.get(), b.get()}) {
    for (auto n : {u"R1", u"R2", u"R3"}) rec.Watch(c->FindName<RadioButton>(n));
  }
  a->FindName<RadioButton>(u"R1")->SetIsChecked(true);
  b->FindName<RadioButton>(u"R1")->SetIsChecked(true);  // another instance: its own group
  a->FindName<RadioButton>(u"R2")->SetIsChecked(true);
  a->FindName<RadioButton>(u"R2")->SetIsChecked(true);  // already checked: nothing
  // In order: R1 of a, R1 of b, then the switch in a from R1 to R2, which reports the old button
  // before the new one. The repeated call on R2 adds nothing.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"Checked R1", "Checked R1", "Unchecked R1", "Checked R2"}));
  EXPECT_FALSE(a->FindName<RadioButton>(u"R1")->IsChecked());
  EXPECT_TRUE(b->FindName<RadioButton>(u"R1")->IsChecked());

  // Without a GroupName the group is the siblings: the page's tabs.
  rec.log.clear();
  for (auto n : {u"TabA", u"TabB", u"TabC"}) rec.Watch(page->FindName<RadioButton>(n));
  page->FindName<RadioButton>(u"TabC")->SetIsChecked(true);
  // TabA is reported as unchecked although the test never checked it, so the page starts with it
  // selected.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"Unchecked TabA", "Checked TabC"}));
  // The tabs form another group, so switching them leaves the choice inside the control alone.
  EXPECT_TRUE(a->FindName<RadioButton>(u"R2")->IsChecked());
}

TEST_F(EventsTest, SeveralHandlersAndDetachDuringDispatch) {
  Ref<Page> page = CreatePage();
  auto enter = page->FindName<Button>(u"Enter");
  std::vector<std::string> log;
  struct Owner {
    std::vector<std::string>* log;
    HResult First(Element*, const EventArgs&) {
      log->push_back("first");
      return S_OK;
    }
  } owner{&log};
  Delegate first = Delegate::Bind(&owner, &Owner::First);
  // Declared before it is assigned because the lambda refers to it by name to detach itself.
  Delegate second;
  second = Delegate::Make(&log, [&](Element*, const EventArgs&) {
    log.push_back("second");
    // Detaching itself and the next one while the click is raised: both
    // still run this time.
    enter->Click().Remove(second);
    // A second delegate built from the same object and method must compare equal to the one that
    // was added, otherwise Remove would find nothing.
    enter->Click().Remove(Delegate::Bind(&owner, &Owner::First));
    return S_OK;
  });
  // Added ahead of first, so that when it runs it removes a handler whose turn is still to come.
  enter->Click().Add(second);
  enter->Click().Add(first);
  enter->Click().Raise(enter.get(), {});
  EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
  enter->Click().Raise(enter.get(), {});
  // Still the two entries of the first raise: the second raise found no handlers.
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(enter->Click().Count(), 0u);
}

TEST_F(EventsTest, ListBoxInsertKeepsTheSelectedItemAndClearRaisesSelectionChanged) {
  Ref<Page> page = CreatePage();
  auto list = page->FindName<ListBox>(u"List");
  int changes = 0;
  list->SelectionChanged().Add(Delegate::Make(&changes, [&](Element*, const EventArgs&) {
    ++changes;
    return S_OK;
  }));
  list->SetSelectedIndex(1);
  // Selecting the same index again is no change and raises nothing, hence the count of 1.
  list->SetSelectedIndex(1);
  EXPECT_EQ(changes, 1);
  auto row = std::make_shared<ListBoxItem>();
  auto text = std::make_shared<TextBlock>();
  text->SetText(u"new row");
  ASSERT_EQ(row->SetContentElement(text), S_OK);
  row->SetTag(u"007");
  ASSERT_EQ(list->InsertItem(0, row), S_OK);
  // The row put in at 0 pushes the selected item from index 1 to 2; the selection follows the
  // item, not the index.
  EXPECT_EQ(list->SelectedIndex(), 2);
  EXPECT_EQ(list->SelectedItem()->ContentText(), u"second row");
  EXPECT_EQ(list->ItemAt(0)->ContentText(), u"new row");
  // The row is already in the list, and the same item cannot be inserted twice.
  EXPECT_EQ(list->InsertItem(0, row), platform::E_FAIL);
  // An index past the end clears the selection instead of keeping the old one.
  list->SetSelectedIndex(9);
  EXPECT_EQ(list->SelectedIndex(), -1);
  // Gives ClearItems a selection to lose. The counter is reset after this, so only the clearing is
  // counted.
  list->SetSelectedIndex(0);
  changes = 0;
  list->ClearItems();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(list->ItemCount(), 0u);
  EXPECT_EQ(list->SelectedIndex(), -1);
}

TEST_F(EventsTest, TextBoxSelectionIsClampedAndEditsApplyAtTheCaret) {
  Ref<Page> page = CreatePage();
  auto box = page->FindName<TextBox>(u"Entry");
  box->SetText(u"ABC");
  struct Case {
    // The start is clamped to 0..3 first, then the length to what is left after it. With "ABC",
    // (1, 5) gives (1, 2) and (9, 9) gives (3, 0), while (-2, 1) gives (0, 1): the part cut off in
    // front does not shorten the length.
    int start, length, wantStart, wantLength;
  } cases[] = {{3, 1, 3, 0}, {1, 5, 1, 2}, {-2, 1, 0, 1}, {9, 9, 3, 0}, {0, 0, 0, 0}};
  for (auto c : cases) {
    box->Select(c.start, c.length);
    EXPECT_EQ(box->SelectionStart(), c.wantStart) << c.start << "," << c.length;
    EXPECT_EQ(box->SelectionLength(), c.wantLength) << c.start << "," << c.length;
  }
  box->Select(1, 1);
  box->TypeCharacter(u'x');  // replaces "B"
  EXPECT_EQ(box->Text(), u"AxC");
  // The caret stands behind the "x", so the two calls delete "x" and then "A" and leave the caret
  // at 0, in front of "C".
  box->Backspace();
  box->Backspace();
  EXPECT_EQ(box->Text(), u"C");
  box->Backspace();  // at the start: nothing
  EXPECT_EQ(box->Text(), u"C");
  box->MoveRight();
  box->TypeCharacter(u'D');
  EXPECT_EQ(box->Text(), u"CD");
  box->SelectAll();
  EXPECT_EQ(box->SelectionLength(), 2);
  // With everything selected the caret goes to the start of the selection, 0, and not one letter
  // back from its end.
  box->MoveLeft();
  EXPECT_EQ(box->SelectionStart(), 0);
  EXPECT_EQ(box->SelectionLength(), 0);
}

TEST(CaretBlinkTime, SaturatesInsteadOfWrapping) {
  // The setting is shared by the whole process, so it is saved here and put back at the end for
  // the other tests.
  const std::uint32_t before = GetCaretBlinkTime();
  SetCaretBlinkTime(530);
  EXPECT_EQ(GetCaretBlinkTime(), 530u);
  // Ten times per keystroke, as the auto-complete does, never wraps to a
  // small value.
  for (int i = 0; i < 12; ++i) SetCaretBlinkTime(std::uint64_t{GetCaretBlinkTime()} * 10);
  // From 530 the seventh step would give 5,300,000,000, more than 32 bits hold. The loop
  // multiplies in 64 bits so that the product arrives whole and can be capped.
  EXPECT_EQ(GetCaretBlinkTime(), kMaxCaretBlinkTime);
  SetCaretBlinkTime(before);
}

}  // namespace
}  // namespace uitest

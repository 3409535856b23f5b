/*
 * Drives the name entry page through its handlers and its keyboard, and checks what lands in the
 * database, on the page and in the page number. A test first adds rows, then opens a mode, types,
 * and either confirms with Enter or backs out through OnExitKeyPressed or OnLeave. Where a mode
 * works on a given test or measurement, that is set before SetMode, which takes it from the page.
 * The tests share the fixture's sound log, message flag and current page with the program, so
 * several of them empty or reset these before the step they look at.
 */
#include <string>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "autotest/auto_navigation.h"
#include "platform/ui/resources.h"
#include "shell/auto_run.h"
#include "shell/keyboard_input.h"
#include "shell/program_flags.h"
#include "store/auto_tests.h"
#include "store/database.h"
#include "store/program_state.h"
#include "tests/autotest/edit_fixture.h"
#include "tests/support/typed_keys.h"
#include "tests/support/store_support.h"

namespace autotest_test {
namespace {

// A page of class T made on its XAML with one element taken out, its
// set-up run: the result, and the page for the caller to look at.
template <class T>
std::pair<platform::HResult, Ref<T>> LoadWithout(platform::ui::Application& app, std::uint16_t xamlId,
                                                 const std::string& element) {
  // The page's own XAML stays registered as it is: a changed copy goes in under a second id and is
  // loaded from there. A wrong element name shows up as a failed EXPECT_NE below.
  auto source = platform::ui::FindResource(platform::ui::ProgramModule(), platform::ui::ResourceType::Xaml, xamlId);
  EXPECT_TRUE(source) << "the page's XAML is not compiled in";
  // ASSERT macros cannot be used in a function that returns a value, so the caller gets an empty
  // page and has to check it before use.
  if (!source) return {platform::S_OK, nullptr};
  std::string xaml(source->bytes);
  const auto at = xaml.find("x:Name=\"" + element + "\"");
  EXPECT_NE(at, std::string::npos) << element;
  // Cuts from the tag's opening bracket through the first "/>" after the name, so the element has
  // to be self-closing: with children, the cut would end inside the first of them. In <a
  // x:Name="E" /> the name is found at 3, open is 0, "/>" is at 14, and 16 characters go.
  const auto open = xaml.rfind('<', at);
  xaml.erase(open, xaml.find("/>", at) + 2 - open);
  constexpr std::uint16_t kBrokenXaml = 292;
  platform::ui::AddResource(platform::ui::ResourceType::Xaml, kBrokenXaml, xaml, "Broken.xaml");
  auto page = std::make_shared<T>();
  EXPECT_EQ(page->Attach(std::make_shared<platform::ui::ControlBase>(u"BrokenPage")), platform::S_OK);
  EXPECT_EQ(app.LoadXaml(platform::ui::XamlSource{2, platform::ui::ProgramModule(), u"SLWE_XAML", kBrokenXaml}, *page),
            platform::S_OK)
      << platform::ui::LastLoadError();
  // The result is kept before the changed XAML is unregistered, so that the id is free again for
  // the next call.
  const platform::HResult hr = page->OnLoaded();
  platform::ui::RemoveResource(platform::ui::ResourceType::Xaml, kBrokenXaml);
  return {hr, page};
}

// The literal is too large for a signed 32-bit integer, hence the cast. Its top bit makes it a
// failing result.
constexpr platform::HResult kFail = static_cast<platform::HResult>(0x80004005);

class CreateNameTest : public EditPagesTest {
 protected:
  std::string Header() const { return Utf8(name_->HeaderText()->Text()); }
  std::string Caption() const { return Utf8(name_->NameTextBox()->Text()); }
  std::string Typed() const { return Utf8(name_->GetQwertyKeyboard()->GetText()); }
  // Calls the handler directly, so the confirmation depends neither on the focus nor on the button
  // being clickable.
  void Enter() { name_->OnEnter(nullptr, {}); }
  // One string per stored run, columns joined by "|". The inner join drops a run whose measurement
  // row is absent, so a listed run also proves that its measurement was stored.
  static Strings Runs() {
    return testing_support::Rows("SELECT r.NAME, r.NAME_AUTO_TEST, r.ALL_STEPS_NUM, m.Measurement_Type, m.AUTO_TEST_ID "
                                 "FROM AUTOTESTResults r JOIN Measurement m ON m.Measurement_ID = r.Measurement_ID "
                                 "ORDER BY r.ID");
  }
};

// ---- Elements ------------------------------------------------------------------------

TEST_F(CreateNameTest, CompletePageBindsAndAPageWithoutAnElementFailsWithTheOthersBound) {
  EXPECT_EQ(name_->BindElements(), platform::S_OK);
  auto [hr, page] = LoadWithout<AUTOCreateName>(*app_, 101, "NewRecord_Copy");
  ASSERT_TRUE(page);
  EXPECT_EQ(hr, kFail);
  // One click handler on each of two other buttons shows that the set-up went on past the absent
  // element instead of stopping there, and that it bound nothing twice.
  EXPECT_EQ(page->EnterButton()->Click().Count(), 1u);
  EXPECT_EQ(page->SpaceButton()->Click().Count(), 1u);
  // The buttons that do nothing say so.
  EXPECT_EQ(name_->OnNotImplemented(nullptr, {}), platform::E_NOTIMPL);
}

// ---- Mode 7: a new test ----------------------------------------------------------------

TEST_F(CreateNameTest, NewTestIsStoredAtOnceUnderTheLowestFreeNumberAndNamedByEnter) {
  // Numbers 1 and 3 are taken, so the new test has to fill the gap at 2 rather than continue at 4.
  AddTest(1, "ONE", 1);
  AddTest(3, "THREE", 2, /*lastEdit=*/1);
  ASSERT_TRUE(name_->SetMode(kNameModeNewTest));
  EXPECT_EQ(Header(), "NEW TEST");
  EXPECT_EQ(Caption(), "TEST: 002 ");
  // The row exists before a name does, hence NULL. Test 3 still has its mark next to the new one;
  // it loses it at Enter, and until then PreviousTestId holds its number.
  EXPECT_EQ(Tests(), (Strings{"1|ONE|0", "2|NULL|1", "3|THREE|1"}));
  EXPECT_EQ(name_->PreviousTestId(), 3);

  // The percent sign and the quote would come out changed, or break the statement, if the name
  // were used as a format or pasted into SQL text.
  Type(u"50%s O'N");
  Enter();
  EXPECT_EQ(Tests(), (Strings{"1|ONE|0", "2|50%s O'N|1", "3|THREE|0"}));
  EXPECT_EQ(CurrentPageId.load(), AUTOSelectStep::kPageId);
  EXPECT_EQ(Utf8(select_->NameTextBox()->Text()), "TEST 002");
  EXPECT_EQ(Utf8(select_->NameTextBox()->Content()), "50%s O'N");
  EXPECT_EQ(Utf8(select_->StepsText()->Text()), "STEPS: 0/8");
  EXPECT_EQ(Typed(), "");
}

TEST_F(CreateNameTest, LeavingANewTestPutsTheDatabaseBackAsItWas) {
  struct Case {
    const char* how;
    bool byExit;
  };
  for (const Case& c : {Case{"EXIT", true}, Case{"a leaving key", false}}) {
    SCOPED_TRACE(c.how);
    // Both rounds use the same database and the same ids, so the second has to start from an empty
    // table.
    ExecNarrowSql("DELETE FROM AUTOTest");
    AddTest(1, "ONE", 0);
    AddTest(2, "TWO", 0, /*lastEdit=*/1);
    const Strings before = Tests();
    // The first round ends on the AUTO menu. Both the page and its number are set back, so that
    // the page checks below start from the name page.
    SetCurrentPage(AUTOCreateName::kPageId);
    CurrentPageId = AUTOCreateName::kPageId;
    ASSERT_TRUE(name_->SetMode(kNameModeNewTest));
    EXPECT_EQ(Tests().size(), 3u);
    Type(u"X");
    if (c.byExit) {
      name_->OnExitKeyPressed();
      EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
    } else {
      // Leaving by a key discards the test but does not change the page itself; the exit key does
      // both.
      name_->OnLeave();
      EXPECT_EQ(CurrentPageId.load(), AUTOCreateName::kPageId);
    }
    // The rows include LAST_EDIT, so equality covers the mark on test 2 as well as the removal of
    // row 3.
    EXPECT_EQ(Tests(), before);
    EXPECT_EQ(Typed(), "");
    // A second discard finds nothing left to remove.
    name_->OnLeave();
    EXPECT_EQ(Tests(), before);
  }
}

TEST_F(CreateNameTest, NewTestWithoutAMarkedTestRemembersNone) {
  AddTest(1, "ONE", 0, /*lastEdit=*/1);
  ASSERT_TRUE(name_->SetMode(kNameModeNewTest));
  EXPECT_EQ(name_->PreviousTestId(), 1);
  name_->OnExitKeyPressed();
  // The mark is gone from every test now.
  ExecNarrowSql("UPDATE AUTOTest SET LAST_EDIT = 0");
  // The page still holds 1 from the round before; with no marked test it has to be overwritten by
  // -1, or a later discard could mark a test that had no mark.
  ASSERT_TRUE(name_->SetMode(kNameModeNewTest));
  EXPECT_EQ(name_->PreviousTestId(), -1);
  name_->OnExitKeyPressed();
  EXPECT_EQ(Tests(), (Strings{"1|ONE|0"}));
}

// ---- Name rules ------------------------------------------------------------------------

TEST_F(CreateNameTest, EnterWithNothingTypedWarnsInEveryNamingMode) {
  // A refusal hides itself 2 s after it shows: the clock stands still until
  // each is read.
  platform::VirtualClock clock;
  AddTest(1, "ONE", 1, /*lastEdit=*/1);
  for (int mode : {7, 8, 9, 10, 12}) {
    SCOPED_TRACE(mode);
    ClearMessage();
    // The rename modes are opened through OpenRename, which takes the test and the mode together;
    // the others get their test first and then the mode.
    if (mode == 8 || mode == 9) {
      name_->OpenRename(LoadAutoTestById(1), mode);
    } else {
      name_->SetAutoTest(LoadAutoTestById(1));
      ASSERT_TRUE(name_->SetMode(mode));
    }
    // Some modes open with text already in the keyboard, a copy for one with its source's name, so
    // it is emptied to reach the refusal.
    name_->GetQwertyKeyboard()->ClearTarget();
    // Read after the mode is open, because mode 7 has by then added its own row.
    const Strings before = Tests();
    Enter();
    EXPECT_EQ(Warning(), "NAME EMPTY");
    EXPECT_TRUE(MessageShown.load());
    EXPECT_EQ(Tests(), before);
    // Takes the unnamed row of mode 7 out again, so that the next modes find test 1 alone.
    if (mode == 7) name_->OnLeave();
  }
}

TEST_F(CreateNameTest, TheNameOfAnotherTestIsRefusedForNewTestsAndCopiesOnly) {
  // A refusal hides itself 2 s after it shows: the clock stands still until
  // each is read.
  platform::VirtualClock clock;
  struct Case {
    int mode;
    bool refused;
  };
  // A new test and a copy add a row and so must bring a free name. The two rename modes accept a
  // name that is in use, which leaves two tests called TAKEN.
  for (const Case& c : {Case{7, true}, Case{12, true}, Case{8, false}, Case{9, false}}) {
    SCOPED_TRACE(c.mode);
    ExecNarrowSql("DELETE FROM AUTOTest");
    ExecNarrowSql("DELETE FROM AUTOStep");
    ClearMessage();
    AddTest(1, "TAKEN", 1);
    // The mark makes MINE the source that mode 12 copies.
    AddTest(2, "MINE", 1, /*lastEdit=*/1);
    if (c.mode == 8 || c.mode == 9) {
      name_->OpenRename(LoadAutoTestById(2), c.mode);
    } else {
      ASSERT_TRUE(name_->SetMode(c.mode));
    }
    name_->GetQwertyKeyboard()->ClearTarget();
    Type(u"TAKEN");
    Enter();
    if (c.refused) {
      EXPECT_EQ(Warning(), "NAME EXISTS");
      EXPECT_FALSE(warning_->OkButton()->IsVisible());
      // Mode 7 has a row to discard before the comparison. A refused copy has stored nothing yet,
      // so its rows are compared as they are.
      if (c.mode == 7) name_->OnLeave();
      EXPECT_EQ(Tests(), (Strings{"1|TAKEN|0", "2|MINE|1"}));
    } else {
      EXPECT_EQ(Warning(), "");
      EXPECT_EQ(Tests(), (Strings{"1|TAKEN|0", "2|TAKEN|1"}));
    }
  }
}

TEST_F(CreateNameTest, TenthCharacterAndALeadingBlankAreRefusedWithTheDisabledSound) {
  name_->SetVisibility(Visibility::Visible);
  ASSERT_TRUE(name_->SetMode(kNameModeNewTest));
  // Reading the sounds also empties the log, so the next reading holds just what the click on the
  // blank made.
  Sounds();
  ASSERT_TRUE(Click(name_->SpaceButton()));
  EXPECT_EQ(Sounds(), (Strings{"disabled"}));
  EXPECT_EQ(Typed(), "");
  // Four letters, a blank and four letters make nine characters, the limit for a name. The blank
  // is accepted here because it is no longer the first character; J would be the tenth.
  Type(u"ABCD");
  ASSERT_TRUE(Click(name_->SpaceButton()));
  Type(u"FGHI");
  Sounds();
  Type(u"J");
  EXPECT_EQ(Typed(), "ABCD FGHI");
  EXPECT_EQ(Sounds(), (Strings{"disabled"}));
  name_->OnLeave();
}

TEST_F(CreateNameTest, ExternalKeyboardTypesIntoTheNameAndItsEnterConfirms) {
  AddTest(1, "ONE", 1, /*lastEdit=*/1);
  name_->OpenRename(LoadAutoTestById(1), 9);
  SetCurrentPage(AUTOCreateName::kPageId);
  CurrentPageId = AUTOCreateName::kPageId;
  name_->GetQwertyKeyboard()->ClearTarget();
  // Z, Y, Enter on the English layout.
  Scan({0x1A, 0x35});
  // The scanned keys arrive through the message loop, so Enter is held back until both letters are
  // in the name.
  ASSERT_TRUE(PumpUntil([&] { return Typed() == "ZY"; })) << "the typed keys never reached the name page";
  Scan({0x5A});
  EXPECT_EQ(Tests(), (Strings{"1|ZY|1"}));
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
  EXPECT_EQ(menu_->View(), AUTOMenu::kStepView);
}

// ---- Mode 12: a copy -----------------------------------------------------------------

TEST_F(CreateNameTest, CopyStoresTheLastEditedTestWithItsStepsUnderTheTypedName) {
  // Two steps and a second test: the copy has to take number 3 and bring both steps along as rows
  // of its own.
  AddTest(1, "ALPHA", 2, /*lastEdit=*/1);
  AddTest(2, "BETA", 0);
  ASSERT_TRUE(name_->SetMode(kNameModeEdit));
  EXPECT_EQ(Header(), "COPY TEST");
  EXPECT_EQ(Caption(), "TEST: 003");
  EXPECT_EQ(Typed(), "ALPHA");
  name_->GetQwertyKeyboard()->ClearTarget();
  Type(u"GAMMA");
  Enter();
  EXPECT_EQ(Tests(), (Strings{"1|ALPHA|0", "2|BETA|0", "3|GAMMA|1"}));
  // Counts the steps filed under the copy's own id; the source's two steps do not enter into it.
  EXPECT_EQ(testing_support::Rows("SELECT COUNT(*), MIN(TYPE) FROM AUTOStep WHERE AUTO_TEST_ID = 3"),
            (Strings{"2|1"}));
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
  EXPECT_EQ(TestRows(), (Strings{"001|ALPHA|", "002|BETA|", "003|GAMMA|"}));
}

TEST_F(CreateNameTest, CopyWithoutALastEditedTestIsRefusedAndForgetsTheEarlierOne) {
  AddTest(1, "ALPHA", 1, /*lastEdit=*/1);
  ASSERT_TRUE(name_->SetMode(kNameModeEdit));
  EXPECT_EQ(name_->PreviousTestId(), 1);
  ExecNarrowSql("UPDATE AUTOTest SET LAST_EDIT = 0");
  // Empties the log, so that the one sound expected below belongs to the refused copy.
  Sounds();
  CurrentPageId = AUTOMenu::kPageId;
  ShowAutoCreateNameForEdit();
  EXPECT_EQ(Sounds(), (Strings{"disabled"}));
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
  // The accepted copy before had set these to test 1. A refusal that kept them would leave the
  // page pointing at a test that is no longer the one edited last.
  EXPECT_EQ(name_->PreviousTestId(), -1);
  EXPECT_FALSE(name_->Test());
}

// ---- Mode 10: a run's name ---------------------------------------------------------------

TEST_F(CreateNameTest, RunNameStoresTheRunOfTheTestAndRefusesAnOpenRunsName) {
  // A refusal hides itself 2 s after it shows: the clock stands still until
  // each is read.
  platform::VirtualClock clock;
  AddTest(1, "ALPHA", 2);
  AddTest(2, "BETA", 1);
  // A run is named while the AUTO menu runs tests.
  AutoEditMode = false;
  // The fixture starts in edit mode, so both flags have to be turned round.
  AutoRunMode = true;
  auto alpha = std::shared_ptr<AutoTest>(LoadAutoTestById(1));
  name_->SetAutoTest(alpha);
  ASSERT_TRUE(name_->SetMode(kNameModeInstance));
  EXPECT_EQ(Header(), "RUN NAME");
  EXPECT_EQ(Caption(), "RUN OF ALPHA");
  Type(u"R%d");
  Enter();
  // Name, numbered test name, step count, measurement type and test id: the run is stored together
  // with a measurement that points back to test 1. The "%d" must come through as typed.
  EXPECT_EQ(Runs(), (Strings{"R%d|001 ALPHA|2|49|1"}));
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);

  // The same name for another run of ALPHA is refused ...
  name_->SetAutoTest(alpha);
  ASSERT_TRUE(name_->SetMode(kNameModeInstance));
  Type(u"R%d");
  Enter();
  EXPECT_EQ(Warning(), "RUN EXISTS");
  EXPECT_EQ(Runs().size(), 1u);
  // ... and taken by a run of BETA.
  ClearMessage();
  // Run names are compared within one test, so R%d is free for BETA although ALPHA has a run of
  // that name.
  name_->SetAutoTest(LoadAutoTestById(2));
  ASSERT_TRUE(name_->SetMode(kNameModeInstance));
  Type(u"R%d");
  Enter();
  EXPECT_EQ(Runs().size(), 2u);
}

TEST_F(CreateNameTest, ExitFromARunNameReturnsToTheRunList) {
  AddTest(1, "ALPHA", 2);
  // The menu needs a current test of its own, as the exit goes back to the list of that test's
  // runs.
  menu_->SetCurrentTest(LoadAutoTestById(1));
  name_->SetAutoTest(LoadAutoTestById(1));
  ASSERT_TRUE(name_->SetMode(kNameModeInstance));
  Type(u"R1");
  name_->OnExitKeyPressed();
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
  EXPECT_EQ(menu_->View(), AUTOMenu::kInstanceView);
  EXPECT_EQ(Runs(), Strings{});
  EXPECT_EQ(Typed(), "");
}

// ---- Mode 11: a step's comment ---------------------------------------------------------

class CommentTest : public CreateNameTest {
 protected:
  // A step measurement whose header bytes are 0, 1, 2 ... (mod 251), and
  // whose MEASUREMENT_HEX is 40 bytes of 0xAB.
  static void AddMeasurement(int id, const char* comment, std::size_t headerSize) {
    std::string header(headerSize, '\0');
    // The changing bytes make a write at a wrong offset visible, which a header of equal bytes
    // would hide. Byte 91 is 91 and byte 255 is 4.
    for (std::size_t i = 0; i < headerSize; ++i) header[i] = static_cast<char>(i % 251);
    const std::string hex(40, '\xAB');
    ExecNarrowSql("INSERT INTO Measurement (Measurement_ID, Measurement_Type, Comment, MEASUREMENT_HEX) "
                  "VALUES (?, 1, ?, ?)",
                  {id, comment ? SqlArg(comment) : SqlArg::Null(), SqlArg::Blob(hex.data(), hex.size())});
    // With size 0 the column is not written at all, which gives the case of a measurement without
    // a header.
    if (headerSize > 0) {
      ExecNarrowSql("UPDATE Measurement SET SAFETY_HEADER = ? WHERE Measurement_ID = ?",
                    {SqlArg::Blob(header.data(), header.size()), id});
    }
  }
  // A NULL column reads as the text "NULL" and an absent row as an empty string, so the two can be
  // told apart. The column name is joined into the statement because SQL parameters stand for
  // values, not for names.
  static std::string Blob(const char* column, int id) {
    std::string out;
    Statement st(ResultsDatabase(), std::string("SELECT ") + column + " FROM Measurement WHERE Measurement_ID = " +
                                        std::to_string(id));
    while (st.Step()) out = st.IsNull(0) ? "NULL" : st.ColumnBlob(0);
    return out;
  }
  static std::string Comment(int id) {
    return testing_support::Rows("SELECT Comment FROM Measurement WHERE Measurement_ID = " + std::to_string(id)).at(0);
  }
  // The id comes first because SetMode loads the comment of the measurement set on the page. A
  // failed ASSERT here ends Open, not the test that called it.
  void Open(int id) {
    name_->SetMeasurementId(id);
    ASSERT_TRUE(name_->SetMode(kNameModeComment));
  }
};

TEST_F(CommentTest, EnterWritesTheCommentAndItsHeaderFieldOnly) {
  AddMeasurement(7, "OLD", 300);
  const std::string before = Blob("SAFETY_HEADER", 7);
  Open(7);
  EXPECT_EQ(Header(), "COMMENT");
  EXPECT_EQ(Caption(), "");
  EXPECT_EQ(Typed(), "OLD");
  name_->GetQwertyKeyboard()->ClearTarget();
  Type(u"50% 'OK'");
  Enter();
  EXPECT_EQ(Comment(7), "50% 'OK'");
  // Golden bytes: the comment blank-padded, UTF-16 big-endian, in 91-150.
  std::string expected = before;
  // Character i goes to bytes 91 + 2i and 92 + 2i, high byte first: the "5" gives 0x00 at 91 and
  // 0x35 at 92, and the last blank ends at 150. The size check guards the hand-padded text.
  const std::u16string field = u"50% 'OK'                      ";
  ASSERT_EQ(field.size(), 30u);
  for (std::size_t i = 0; i < 30; ++i) {
    expected[91 + 2 * i] = static_cast<char>(field[i] >> 8);
    expected[92 + 2 * i] = static_cast<char>(field[i] & 0xFF);
  }
  EXPECT_EQ(Blob("SAFETY_HEADER", 7), expected);
  EXPECT_EQ(Blob("MEASUREMENT_HEX", 7), std::string(40, '\xAB'));
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
}

// Unlike the naming modes, a comment may be confirmed empty: that is how an old one is erased, in
// the column and in the header.
TEST_F(CommentTest, EmptyEnterStoresAnEmptyCommentAndThirtyBlanks) {
  AddMeasurement(7, "OLD", 300);
  Open(7);
  name_->GetQwertyKeyboard()->ClearTarget();
  Enter();
  EXPECT_EQ(Warning(), "");
  EXPECT_EQ(Comment(7), "");
  const std::string header = Blob("SAFETY_HEADER", 7);
  for (std::size_t i = 0; i < 30; ++i) {
    EXPECT_EQ(header[91 + 2 * i], '\0');
    EXPECT_EQ(header[92 + 2 * i], ' ');
  }
}

TEST_F(CommentTest, AHeaderWithoutTheWholeFieldIsLeftAndTheCommentStillWritten) {
  AddMeasurement(7, nullptr, 0);
  // The field's last byte is at offset 150, so a header needs 151 bytes to hold it. This one is a
  // single byte short, the closest case that must stay untouched.
  AddMeasurement(8, nullptr, 150);
  for (int id : {7, 8}) {
    SCOPED_TRACE(id);
    const std::string before = Blob("SAFETY_HEADER", id);
    Open(id);
    EXPECT_EQ(Typed(), "");
    Type(u"NOTE");
    Enter();
    EXPECT_EQ(Comment(id), "NOTE");
    EXPECT_EQ(Blob("SAFETY_HEADER", id), before);
  }
}

TEST_F(CommentTest, ALongStoredCommentIsShownCutAndKeptUntilEnter) {
  // Ten characters more than the field holds: the keyboard shows the first 30, and the exit must
  // not write that cut text back.
  const std::string longComment(40, 'C');
  AddMeasurement(7, longComment.c_str(), 300);
  Open(7);
  EXPECT_EQ(Typed(), std::string(30, 'C'));
  // The 31st character is refused.
  Sounds();
  Type(u"D");
  EXPECT_EQ(Sounds(), (Strings{"disabled"}));
  name_->OnExitKeyPressed();
  EXPECT_EQ(Comment(7), longComment);
  EXPECT_EQ(CurrentPageId.load(), AUTOMenu::kPageId);
}

// One page object serves all the modes, so what an earlier mode worked on has to be dropped when
// the next one opens. The modes run in a row here without leaving the page between them.
TEST_F(CommentTest, EachOpenerSetsWhatItsModeWorksOn) {
  AddTest(1, "ALPHA", 1, /*lastEdit=*/1);
  AddMeasurement(7, "OLD", 300);
  // A run's name after a comment: no measurement is carried over.
  Open(7);
  name_->SetAutoTest(LoadAutoTestById(1));
  ASSERT_TRUE(name_->SetMode(kNameModeInstance));
  EXPECT_EQ(name_->MeasurementId(), 0);
  EXPECT_EQ(Typed(), "");
  // A comment after a run's name: no test is carried over.
  name_->SetMeasurementId(7);
  ASSERT_TRUE(name_->SetMode(kNameModeComment));
  EXPECT_FALSE(name_->Test());
  // A new test after a comment: the keyboard starts empty.
  ASSERT_TRUE(name_->SetMode(kNameModeNewTest));
  EXPECT_EQ(Typed(), "");
  EXPECT_EQ(name_->MeasurementId(), 0);
  name_->OnLeave();
}

// Both external-keyboard dispatchers on the name entry: the same edits and
// sounds; only the Q57 one then gives Enter the focus.
TEST_F(CreateNameTest, BothKeyboardDispatchersEditTheNameAlike) {
  AddTest(1, "ONE", 1, /*lastEdit=*/1);
  ShowAutoCreateNameForNewTest();
  Pump();
  ASSERT_EQ(CurrentPageId.load(), AUTOCreateName::kPageId);
  // The same typing goes through each dispatcher on the same page, one after the other, and the
  // second result is held against the first.
  const auto q57 = testing_support::TypeAaBackspace(&DispatchKeyboardKey, *name_, *host_, [&] { return Sounds(); });
  const auto ceddk = testing_support::TypeAaBackspace(&DispatchHardKeyCeddk, *name_, *host_, [&] { return Sounds(); });
  EXPECT_EQ(ceddk.text, q57.text);
  EXPECT_EQ(ceddk.sounds, q57.sounds);
  EXPECT_EQ(q57.focus, "Enter");
  EXPECT_EQ(ceddk.focus, "TNameTextBox");
}

}  // namespace
}  // namespace autotest_test

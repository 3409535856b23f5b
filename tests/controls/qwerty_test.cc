// The on-screen letter keyboard from its real XAML, inside a text-entry page
// of the host: keys clicked as a user clicks them, the page's buttons and
// the key routing as direct calls, type-ahead against a real database.
#include <sqlite3.h>

#include "platform/core/clock.h"
#include "platform/ui/host.h"
#include "store/database.h"
#include "tests/controls/keys_fixture.h"

namespace keys_test {
namespace {

// Runs the letter keyboard on a page whose entry is split at the caret: the box holds the text
// before it, the after block the text behind it, and GetText joins both. Keys go in as clicks
// through Type and Key, as direct calls such as OnKey, or as posted presses where holding time
// matters. Sounds() hands out the sounds since its last call and forgets them, so a bare call
// drops earlier ones before the step under test. The search fixture adds a record kind and a scope
// customer, and the typed prefix is then completed from the database.
class QwertyTest : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    page_ = AddPage<KeysEntryPage>(kChangeLevelnamePage, u"KeysEntryPage");
    ASSERT_TRUE(page_);
    ShowPage(kChangeLevelnamePage);
    kb_ = page_->keyboard;
    // Read before a test empties the box, because an empty box is set to size 12 and this size
    // would be lost.
    xamlFontSize_ = page_->box->FontSize();
    Sounds();
  }

  Ref<Button> Key(std::u16string_view name) {
    auto key = kb_->FindName<Button>(name);
    EXPECT_TRUE(key) << "the keyboard has no key " << Utf8(name);
    return key;
  }
  // Clicks the letter keys of the text (letters and ":-./&").
  void Type(std::u16string_view text) {
    // The signs have keys with names of their own; other characters take "Key" plus the character,
    // so u"A:" clicks KeyA and then KeyDvopika.
    for (char16_t c : text) {
      std::u16string name;
      switch (c) {
        case u':': name = u"KeyDvopika"; break;
        case u'-': name = u"KeyLine"; break;
        case u'.': name = u"KeyDot"; break;
        case u'/': name = u"KeySlash"; break;
        case u'&': name = u"KeyPodpika"; break;
        default: name = std::u16string(u"Key") + c;
      }
      Click(Key(name));
    }
  }
  std::string Box() const { return Utf8(page_->box->Text()); }
  std::string After() const { return Utf8(page_->after->Text()); }
  std::string Whole() const { return Utf8(kb_->GetText()); }

  // Gives Location and Department the parent columns that databases from
  // other sources carry; the program's own schema has none.
  static void AddParentColumns() {
    ASSERT_EQ(sqlite3_exec(ResultsDatabase(),
                           "ALTER TABLE Location ADD COLUMN Customer_ID INTEGER;"
                           "ALTER TABLE Department ADD COLUMN Location_ID INTEGER;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
  }

  Ref<KeysEntryPage> page_;
  Ref<QWERTY> kb_;
  double xamlFontSize_ = 0;
};

using Sequence = std::vector<std::string>;

TEST_F(QwertyTest, KeysTypeCapitalsAndSignsAtTheCaret) {
  Type(u"AZ:-./&");
  EXPECT_EQ(Box(), "AZ:-./&");
  EXPECT_EQ(Whole(), "AZ:-./&");
  EXPECT_EQ(Sounds(), Sequence(7, "click"));
  EXPECT_EQ(page_->box->SelectionStart(), 7) << "the caret should stand at the end of the typed text";
  EXPECT_TRUE(page_->box->HasFocus());
  EXPECT_EQ(page_->box->FontSize(), xamlFontSize_);
}

TEST_F(QwertyTest, TheMaximumLengthCountsTheTextAfterTheCaret) {
  struct Case {
    int maxLength;
    std::u16string after;
    std::size_t accepted;  // characters the user can still type
  };
  // One place of the maximum stays unused, and the text after the caret takes its share: 13 gives
  // 13 - 1 = 12, and with "XYZ" behind the caret 13 - 1 - 3 = 9. A maximum of 40 counts as 31,
  // hence 30.
  const Case cases[] = {
      {13, u"", 12}, {13, u"XYZ", 9}, {10, u"", 9}, {25, u"", 24}, {31, u"", 30},
      {40, u"", 30},  // more than the buffers hold counts as 31
  };
  for (const Case& c : cases) {
    kb_->ClearTarget();
    kb_->SetMaxLength(c.maxLength);
    // Written straight to the page with no SyncFromTarget, so the keyboard has to take account of
    // this text on its own.
    page_->after->SetText(c.after);
    Sounds();
    for (std::size_t i = 0; i < c.accepted; ++i) kb_->OnKey(u'Q');
    EXPECT_EQ(Sounds(), Sequence(c.accepted, "click")) << "maximum " << c.maxLength;
    kb_->OnKey(u'W');
    EXPECT_EQ(Sounds(), Sequence{"disabled"}) << "maximum " << c.maxLength;
    EXPECT_EQ(page_->box->Text(), std::u16string(c.accepted, u'Q')) << "maximum " << c.maxLength;
    EXPECT_EQ(kb_->GetText(), std::u16string(c.accepted, u'Q') + c.after);
  }
}

TEST_F(QwertyTest, NoTextBeginsWithABlank) {
  kb_->TypeSpace();
  kb_->OnKey(u' ');  // a blank from an external keyboard
  EXPECT_EQ(Sounds(), (Sequence{"disabled", "disabled"}));
  EXPECT_EQ(Box(), "");

  Type(u"A");
  kb_->TypeSpace();
  Type(u"B");
  EXPECT_EQ(Box(), "A B");
}

TEST_F(QwertyTest, BackKeysTakeTheCharacterBeforeTheCaretAndRefuseAtTheStart) {
  Type(u"ABC");
  Sounds();
  // KeyAMD (letters panel) and KeyAMD1 (numbers panel) act alike on a click.
  Click(Key(u"KeyAMD"));
  EXPECT_EQ(Box(), "AB");
  // KeyAMD1 sits on the numbers panel, so the panel is swapped first; that swap is the second of
  // the three clicks expected below.
  Click(Key(u"Key123"));
  Click(Key(u"KeyAMD1"));
  EXPECT_EQ(Box(), "A");
  EXPECT_EQ(Sounds(), (Sequence{"click", "click", "click"}));

  // Caret at the start of a non-empty text: nothing goes.
  kb_->MoveCaretLeft();
  // Drops the sound of the caret move, which has left "" before the caret and "A" after it.
  Sounds();
  Click(Key(u"KeyAMD1"));
  EXPECT_EQ(Sounds(), Sequence{"disabled"});
  EXPECT_EQ(Whole(), "A");

  // The key routing's backspace on an empty box leaves it empty and small.
  kb_->OnBackspace();
  EXPECT_EQ(Whole(), "A");
  EXPECT_EQ(page_->box->FontSize(), 12);
}

TEST_F(QwertyTest, CaretMovesCarryCharactersAcrossTheSplit) {
  Type(u"ABCD");
  kb_->MoveCaretLeft();
  kb_->MoveCaretLeft();
  EXPECT_EQ(Box(), "AB");
  EXPECT_EQ(After(), "CD");
  EXPECT_EQ(Whole(), "ABCD");
  Type(u"X");
  EXPECT_EQ(Whole(), "ABXCD") << "a key types at the caret, before the text after it";

  kb_->MoveCaretRight();
  EXPECT_EQ(Box(), "ABXC");
  EXPECT_EQ(After(), "D");
  EXPECT_EQ(page_->box->FontSize(), xamlFontSize_);
  Sounds();

  // A caret move clicks even when it is refused: the first call gives one click, the second a
  // click and then "disabled", which makes the three sounds below.
  kb_->MoveCaretRight();
  kb_->MoveCaretRight();  // nothing after the caret any more
  EXPECT_EQ(Sounds(), (Sequence{"click", "click", "disabled"}));
  EXPECT_EQ(Box(), "ABXCD");

  // One move for each of the five characters of "ABXCD" empties the box.
  for (int i = 0; i < 5; ++i) kb_->MoveCaretLeft();
  EXPECT_EQ(page_->box->FontSize(), 12) << "an empty box shows the small size";
  Sounds();
  kb_->MoveCaretLeft();
  EXPECT_EQ(Sounds(), (Sequence{"click", "disabled"}));
  EXPECT_EQ(After(), "ABXCD");
}

TEST_F(QwertyTest, HoldingTheBackKeyClearsTheWholeEntryAfter1100Ms) {
  // Time stands still until Advance, so the 1100 ms limit can be tested to the millisecond. The
  // clock has to exist before the press that starts the wait.
  platform::VirtualClock clock;
  Type(u"ABCD");
  kb_->MoveCaretLeft();
  ASSERT_EQ(After(), "D");

  // Press and release are posted apart, so the key stays down while the clock moves.
  ASSERT_TRUE(host_->PostPress(Key(u"KeyAMD")));
  Pump();
  EXPECT_EQ(Box(), "AB") << "the press itself takes one character";
  clock.Advance(1099);
  Pump();
  EXPECT_EQ(Box(), "AB") << "the clear must not come before 1100 ms";
  clock.Advance(1);
  ASSERT_TRUE(host_->PumpUntil([&] { return page_->box->Text().empty(); }, 100))
      << "holding the back key for 1100 ms never cleared the entry";
  EXPECT_EQ(After(), "") << "the clear takes the text after the caret as well";
  EXPECT_EQ(Whole(), "");
  EXPECT_EQ(page_->box->FontSize(), 12);
  ASSERT_TRUE(host_->PostRelease(Key(u"KeyAMD")));
  Pump();
}

TEST_F(QwertyTest, ReleasingTheBackKeyAfter1000MsTakesOnlyOneCharacter) {
  platform::VirtualClock clock;
  Type(u"ABCD");
  ASSERT_TRUE(host_->PostPress(Key(u"KeyAMD")));
  Pump();
  clock.Advance(1000);
  Pump();
  ASSERT_TRUE(host_->PostRelease(Key(u"KeyAMD")));
  Pump();
  // Well past 1100 ms from the press, so a hold that the release had not ended would clear the
  // entry here.
  clock.Advance(2000);
  Pump();
  EXPECT_EQ(Box(), "ABC");
  EXPECT_EQ(Whole(), "ABC");
}

TEST_F(QwertyTest, Key123SwapsThePanelsAndNamesTheNextOne) {
  auto letters = kb_->FindName<platform::ui::Grid>(u"LETTERS");
  auto numbers = kb_->FindName<platform::ui::Grid>(u"NUMBERS");
  ASSERT_TRUE(letters && numbers);
  EXPECT_TRUE(letters->IsVisible());
  EXPECT_FALSE(numbers->IsVisible()) << "the letters show first";

  Click(Key(u"Key123"));
  EXPECT_TRUE(numbers->IsVisible());
  EXPECT_FALSE(letters->IsVisible());
  // The label names the panel the next press brings, not the one now shown.
  EXPECT_EQ(Utf8(Key(u"Key123")->Content()), "ABC");
  Click(Key(u"Key7"));
  Click(Key(u"Key0"));
  EXPECT_EQ(Box(), "70");

  Click(Key(u"Key123"));
  EXPECT_TRUE(letters->IsVisible());
  EXPECT_FALSE(numbers->IsVisible());
  EXPECT_EQ(Utf8(Key(u"Key123")->Content()), "123");
  EXPECT_TRUE(page_->box->HasFocus());
}

TEST_F(QwertyTest, OpenTakesThePagesStartTextAndClearResetsTheToggle) {
  Click(Key(u"Key123"));
  kb_->Clear();
  EXPECT_EQ(Utf8(Key(u"Key123")->Content()), "123");
  page_->box->SetText(u"OLD NAME");
  // SyncFromTarget comes after the page has set its text, and Open after that; the caret then
  // stands behind the 8 characters of "OLD NAME".
  kb_->SyncFromTarget();
  kb_->Open();
  EXPECT_TRUE(kb_->FindName<platform::ui::Grid>(u"LETTERS")->IsVisible());
  EXPECT_EQ(page_->box->SelectionStart(), 8);
  EXPECT_EQ(page_->box->FontSize(), xamlFontSize_);
  Type(u"S");
  EXPECT_EQ(Box(), "OLD NAMES");

  page_->after->SetText(u"CD");
  page_->box->SetText(u"AB");
  kb_->SyncFromTarget();
  EXPECT_EQ(Whole(), "ABCD");

  kb_->ClearTarget();
  EXPECT_EQ(Box(), "");
  EXPECT_EQ(After(), "");
  EXPECT_EQ(Whole(), "");
  EXPECT_EQ(page_->box->FontSize(), 12);
}

TEST_F(QwertyTest, LongTextsFromThePageKeepTheirFirstThirtyCharacters) {
  page_->box->SetText(std::u16string(45, u'B'));
  page_->after->SetText(std::u16string(35, u'C'));
  kb_->SyncFromTarget();
  // Each side is cut on its own, 45 to 30 and 35 to 30, so the whole can hold 60 characters; a
  // further key is then refused.
  EXPECT_EQ(kb_->GetText(), std::u16string(30, u'B') + std::u16string(30, u'C'));
  kb_->OnKey(u'D');
  EXPECT_EQ(Sounds(), Sequence{"disabled"});
  EXPECT_EQ(kb_->TextBeforeCaret(), std::u16string(30, u'B'));

  kb_->ClearTarget();
  kb_->SetTextBeforeCaret(u"BARCODE-0123456789-0123456789-0123");  // a scanned label
  // "BARCODE-" is 8 characters and each "0123456789-" adds 11, so 8 + 11 + 11 = 30 ends the text
  // at the third dash.
  EXPECT_EQ(Whole(), "BARCODE-0123456789-0123456789-");
}

// --- Type-ahead ---------------------------------------------------------------------

class QwertySearchTest : public QwertyTest {
 protected:
  // Sets the kind and scope, then empties both page texts and the keyboard's own entry, so the
  // search begins at its first character. A match from an earlier search is not dropped by this.
  void StartSearch(int kind, std::shared_ptr<Customer> scope) {
    kb_->EnableAutoComplete(true, std::move(scope), kind);
    page_->box->SetText(u"");
    page_->after->SetText(u"");
    kb_->ClearEntry();
    Sounds();
  }
};

TEST_F(QwertySearchTest, CustomersAreFoundByTheTypedPrefix) {
  // ALTO is added before ALPHA, yet "A" shows ALPHA: the first match goes by name, not by order of
  // entry.
  AddCustomer(u"ALTO");
  AddCustomer(u"ALPHA");
  AddCustomer(u"BETA");
  StartSearch(kAutoCompleteCustomer, nullptr);

  struct Step {
    std::u16string key;
    std::string box, after, sound;
  };
  const Step steps[] = {
      {u"A", "A", "LPHA", "click"},
      {u"L", "AL", "PHA", "click"},
      {u"T", "ALT", "O", "click"},
      {u"X", "ALT", "O", "disabled"},  // nothing starts with ALTX: the display stays
      {u"O", "ALTO", "", "click"},
  };
  // After the refused X the accepted prefix is still ALT, so O completes ALTO and is not taken as
  // ALTXO.
  for (const Step& s : steps) {
    Type(s.key);
    EXPECT_EQ(Box(), s.box) << "after " << Utf8(s.key);
    EXPECT_EQ(After(), s.after) << "after " << Utf8(s.key);
    EXPECT_EQ(Sounds(), Sequence{s.sound}) << "after " << Utf8(s.key);
    EXPECT_EQ(page_->box->SelectionStart(), static_cast<int>(s.box.size()));
  }
  ASSERT_TRUE(kb_->GetMatchedCustomer());
  EXPECT_EQ(Utf8(kb_->GetMatchedCustomer()->GetName()), "ALTO");
  EXPECT_EQ(page_->box->FontSize(), xamlFontSize_);
}

TEST_F(QwertySearchTest, TheBackKeyShortensThePrefixAndEmptiesTheLastCharacter) {
  AddCustomer(u"ALPHA");
  AddCustomer(u"ALTO");
  StartSearch(kAutoCompleteCustomer, nullptr);
  Type(u"ALT");
  ASSERT_EQ(Box(), "ALT");

  // Going back from ALT to AL searches again: both names match and ALPHA comes first, hence "AL"
  // and "PHA".
  Click(Key(u"KeyAMD"));
  EXPECT_EQ(Box(), "AL");
  EXPECT_EQ(After(), "PHA") << "the shorter prefix shows the first name that matches it";
  Click(Key(u"KeyAMD"));
  EXPECT_EQ(Box(), "A");
  Click(Key(u"KeyAMD"));
  EXPECT_EQ(Box(), "");
  EXPECT_EQ(After(), "");
  EXPECT_EQ(page_->box->FontSize(), 12);
  Type(u"AL");
  EXPECT_EQ(Box(), "AL") << "a new search starts from the first character again";
}

TEST_F(QwertySearchTest, AFirstCharacterThatMatchesNothingEmptiesTheEntry) {
  AddCustomer(u"ALPHA");
  auto scope = std::shared_ptr<Customer>(Customer::CustomerByName(u"ALPHA"));
  StartSearch(kAutoCompleteCustomer, scope);
  Type(u"Z");
  EXPECT_EQ(Sounds(), Sequence{"disabled"});
  EXPECT_EQ(Box(), "");
  EXPECT_EQ(After(), "");
  EXPECT_EQ(kb_->GetMatchedCustomer(), scope) << "without a match the scope customer is the answer";

  Type(u"A");
  auto first = kb_->GetMatchedCustomer();
  ASSERT_TRUE(first);
  EXPECT_NE(first, scope) << "a match is a record of its own";
  // A later search that finds nothing keeps the earlier match.
  StartSearch(kAutoCompleteCustomer, scope);
  Type(u"Q");
  EXPECT_EQ(kb_->GetMatchedCustomer(), first);
}

TEST_F(QwertySearchTest, APercentSignOrUnderscoreMatchesOnlyItself) {
  AddCustomer(u"A_X");
  AddCustomer(u"ABC");
  AddCustomer(u"100%");
  StartSearch(kAutoCompleteCustomer, nullptr);
  // The sign goes through OnKey because Type has no key name for it. No name here begins with a
  // percent sign, so it is refused; as a wildcard it would have matched all three names.
  kb_->OnKey(u'%');
  EXPECT_EQ(Box(), "") << "a typed % must not match every name";
  EXPECT_EQ(Sounds(), Sequence{"disabled"});

  kb_->OnKey(u'1');
  kb_->OnKey(u'0');
  kb_->OnKey(u'0');
  kb_->OnKey(u'%');
  EXPECT_EQ(Box(), "100%");
  EXPECT_EQ(Sounds(), Sequence(4, "click"));

  StartSearch(kAutoCompleteCustomer, nullptr);
  Type(u"A");
  // Taken as a wildcard, "A_" would match ABC as well, which sorts before A_X and would show "C"
  // instead of "X".
  kb_->OnKey(u'_');
  EXPECT_EQ(Box(), "A_");
  EXPECT_EQ(After(), "X") << "an underscore must not stand for any character (ABC)";
}

TEST_F(QwertySearchTest, LocationsAndDepartmentsNeedTheirParentColumns) {
  // The program's own schema keeps Location and Department as flat lists:
  // the scoped searches fail, find nothing and stay silent.
  AddCustomer(u"ACME");
  auto acme = std::shared_ptr<Customer>(Customer::CustomerByName(u"ACME"));
  StartSearch(kAutoCompleteLocation, acme);
  Type(u"H");
  EXPECT_EQ(Box(), "");
  EXPECT_EQ(Sounds(), Sequence{});
  EXPECT_EQ(kb_->GetMatchedLocation(), nullptr);
}

TEST_F(QwertySearchTest, LocationsAndDepartmentsOfTheScopeAreFoundSilently) {
  // The columns come before the rows, since the locations and departments added below belong to a
  // parent and the searches filter by it.
  AddParentColumns();
  const int acme = AddCustomer(u"ACME");
  const int other = AddCustomer(u"OTHER");
  const int hall = AddLocation(acme, u"HALL 2");
  // HALL 1 sorts before HANGAR, so typing "HA" alone would not prove the scope. The N typed later
  // does: HAN fits just HANGAR, a location of the other customer, and the display stays at "HA"
  // and "LL 1".
  AddLocation(other, u"HANGAR");
  AddLocation(acme, u"HALL 1");
  AddDepartment(hall, u"PRESS");
  AddDepartment(hall, u"PAINT");
  auto customer = std::shared_ptr<Customer>(Customer::CustomerByName(u"ACME"));
  ASSERT_EQ(customer->GetId(), acme);

  StartSearch(kAutoCompleteLocation, customer);
  Type(u"HA");
  EXPECT_EQ(Box(), "HA");
  EXPECT_EQ(After(), "LL 1") << "only the scope customer's locations count";
  Type(u"N");
  EXPECT_EQ(Box(), "HA");
  EXPECT_EQ(After(), "LL 1");
  EXPECT_EQ(Sounds(), Sequence{}) << "location searches make no sound";
  ASSERT_TRUE(kb_->GetMatchedLocation());
  EXPECT_EQ(Utf8(kb_->GetMatchedLocation()->GetName()), "HALL 1");

  // The department search is scoped by the customer's current location, so that is set before the
  // search starts; both departments belong to HALL 2.
  customer->SetCurrentLocation(Location::LocationWithName(hall, u"HALL 2", customer.get()));
  StartSearch(kAutoCompleteDepartment, customer);
  Type(u"PR");
  EXPECT_EQ(Box(), "PR");
  EXPECT_EQ(After(), "ESS");
  // PRZ, then PRA and PRX, match nothing; a refused key is not added, so the prefix stays PR and
  // the match stays PRESS.
  Type(u"Z");
  EXPECT_EQ(Box(), "PR");
  Type(u"A");
  Type(u"X");
  EXPECT_EQ(Sounds(), Sequence{});
  ASSERT_TRUE(kb_->GetMatchedDepartment());
  EXPECT_EQ(Utf8(kb_->GetMatchedDepartment()->GetName()), "PRESS");
}

TEST_F(QwertySearchTest, TheTypeAheadStopsWhereTheBufferEnds) {
  // A stored name of 30 characters fills the text before the caret; typing
  // on must neither overrun the buffer nor change the accepted prefix.
  const std::u16string name(30, u'M');
  AddCustomer(name);
  StartSearch(kAutoCompleteCustomer, nullptr);
  for (int i = 0; i < 30; ++i) Type(u"M");
  EXPECT_EQ(page_->box->Text(), name);
  EXPECT_EQ(kb_->AutoCompletePosition(), 30);
  Sounds();
  // The prefix already fills its 30 places, so five more keys give five refusals and leave the
  // text and the position as they were.
  for (int i = 0; i < 5; ++i) Type(u"M");
  EXPECT_EQ(Sounds(), Sequence(5, "disabled"));
  EXPECT_EQ(page_->box->Text(), name);
  EXPECT_EQ(kb_->AutoCompletePosition(), 30);
  Click(Key(u"KeyAMD"));
  EXPECT_EQ(page_->box->Text(), std::u16string(29, u'M'));
}

TEST_F(QwertySearchTest, TheCaretBlinkSlowsOnceAndDoesNotCompound) {
  // Each type-ahead keystroke slows the caret blink tenfold from the
  // program's original time; repeated keystrokes must not multiply it again.
  AddCustomer(u"ALPHA");
  StartSearch(kAutoCompleteCustomer, nullptr);
  Type(u"A");
  const std::uint32_t slowed = platform::ui::GetCaretBlinkTime();
  // The first L is accepted as AL and the other 19 match nothing; a refused key must leave the
  // blink time alone too.
  for (int i = 0; i < 20; ++i) Type(u"L");
  EXPECT_EQ(platform::ui::GetCaretBlinkTime(), slowed);
  // An original time of 500 slowed once gives 5000; slowed twice it would be 50000.
  EXPECT_LE(slowed, 5000u);
}

TEST_F(QwertyTest, LoadingNeedsEveryKeyOutsideTheNumbersPanel) {
  auto resource = platform::ui::FindResource(platform::ui::ProgramModule(), platform::ui::ResourceType::Xaml, 115);
  ASSERT_TRUE(resource) << "QWERTY.xaml is not compiled in";
  const std::string xaml(resource->bytes);
  struct Case {
    std::string key;
    platform::HResult expected;
  };
  const Case cases[] = {
      {"KeyQ", platform::E_FAIL}, {"KeyAMD", platform::E_FAIL}, {"Key123", platform::E_FAIL},
      {"KeyAMD1", platform::S_OK}, {"Key5", platform::S_OK},
  };
  // Each variant gets a resource id and a class id of its own, counting up from 253 and 100 + 253
  // = 353, so that no case finds another's layout.
  std::uint16_t id = 253;
  for (const Case& c : cases) {
    // Renames the key, so that the layout lacks it.
    std::string variant = xaml;
    // The closing quote is part of the search text; without it "KeyAMD" could also hit KeyAMD1, a
    // key that may be absent.
    const std::string from = "x:Name=\"" + c.key + "\"";
    auto at = variant.find(from);
    ASSERT_NE(at, std::string::npos) << c.key;
    // The element stays in the layout under a new name, so what fails is the keyboard's lookup by
    // name, not the parsing of the XAML.
    variant.replace(at, from.size(), "x:Name=\"" + c.key + "Gone\"");
    platform::ui::AddResource(platform::ui::ResourceType::Xaml, id, variant, "QWERTY-variant.xaml");
    const platform::ui::ClassId classId{0x6B657973ull, 100u + id};
    ASSERT_EQ(app_->RegisterUserControl(classId, u"QWERTYVariant" + platform::Utf8ToWide(c.key),
                                        platform::ui::kMelkarisNamespace, platform::ui::MakeCreate<QWERTY>(id)),
              platform::S_OK);
    Ref<UserControl> made;
    EXPECT_EQ(app_->CreateUserControl(classId, &made), c.expected) << "without " << c.key;
    ++id;
  }
}

}  // namespace
}  // namespace keys_test

// The save page (13): what Refresh shows and cleans up, its buttons, and the
// way from a function page through SAVE to a stored measurement.
#include "shell/key_actions.h"
#include "shell/page_switch.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "store/settings.h"
#include "tests/memory/memory_fixture.h"
#include "measure/continuity/rpe2wire_function.h"

namespace memory_test {
namespace {

// Reads the value a button shows, while Caption below reads its title. "<missing>" tells a button
// that was not found from one that is empty.
std::string Content(const UserControl& page, std::u16string_view name) {
  auto button = page.FindName<platform::ui::Button>(name);
  return button ? Utf8(button->Content()) : "<missing>";
}
std::string Caption(const UserControl& page, std::u16string_view name) {
  auto button = page.FindName<platform::ui::Button>(name);
  return button ? Utf8(button->Text()) : "<missing>";
}

// level2 and level3 are the customer's texts before the page is shown. The label becomes part of
// the test's name, so it may hold only letters, digits and underscores.
struct LevelCase {
  const char* label;
  std::u16string level2, level3;
  // Shown on the first and second showing, and the row after the first.
  std::string shown2, shown3, shownAgain3, row2, row3;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.label; }

class SaveLevelTest : public MemoryTest, public testing::WithParamInterface<LevelCase> {};

// The text BLANK becomes an empty one, and a department cannot stay without its location: BLANK
// with X ends as two empty texts, while HALL with BLANK loses only the department.
TEST_P(SaveLevelTest, RefreshTurnsBlankAndMissingLevelsIntoEmptyTexts) {
  const LevelCase& c = GetParam();
  AddCustomer(u"ACME");
  auto customer = LoadLastSavedCustomer();
  customer->SetLevel2Text(c.level2.c_str());
  customer->SetLevel3Text(c.level3.c_str());

  ShowSavePage();
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  EXPECT_EQ(Content(*save_, u"CustomerName"), "ACME");
  EXPECT_EQ(Content(*save_, u"LocationName"), c.shown2);
  EXPECT_EQ(Content(*save_, u"DepartmentName"), c.shown3);
  CustomerRow row = ReadCustomer("ACME");
  EXPECT_EQ(row.level2, c.row2);
  EXPECT_EQ(row.level3, c.row3);

  // Nothing is set between the two showings, so a difference in the department comes from what the
  // first one cleaned up.
  ShowSavePage();
  EXPECT_EQ(Content(*save_, u"DepartmentName"), c.shownAgain3);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, SaveLevelTest,
    testing::Values(LevelCase{"BlankLocation", u"BLANK", u"X", "", "", "", "", ""},
                    LevelCase{"BlankDepartment", u"HALL", u"BLANK", "HALL", "", "", "HALL", ""},
                    // The old department still shows once; the row is already clean.
                    LevelCase{"NoLocation", u"", u"X", "", "X", "", "", ""},
                    LevelCase{"BothSet", u"HALL", u"PUMP", "HALL", "PUMP", "PUMP", "HALL", "PUMP"}),
    [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.label); });

// The page shows the stored counter itself, padded with zeros: 7 gives "007". Showing it does not
// advance it, as the next measurement number is still the same afterwards.
TEST_F(MemoryTest, NumberIsTheStoredCounterInThreeDigits) {
  ShowSavePage();
  EXPECT_EQ(Content(*save_, u"MeasurementNOName"), "000") << "without a customer";
  AddCustomer(u"ACME");
  // 999 is the largest number that fits three digits, and 42 after it shows that the page also
  // follows the counter down.
  for (auto [counter, shown] : {std::pair<int, const char*>{7, "007"}, {999, "999"}, {42, "042"}}) {
    UpdateIntSettingAlways(Setting(kStoredCountSettingId, counter));
    ShowSavePage();
    EXPECT_EQ(Content(*save_, u"MeasurementNOName"), shown);
    EXPECT_EQ(GetNextMeasurementNumber(), counter);
    EXPECT_EQ(StoredCountSetting()->GetValue(), counter) << "the program-wide record is the one just read";
  }
}

// Only the second level is renamed, so ROOM must appear on the location button alone while the
// others keep the fixture's names.
TEST_F(MemoryTest, CaptionsAreTheLevelNames) {
  SetLevel2Name(u"ROOM");
  AddCustomer(u"ACME");
  ShowSavePage();
  EXPECT_EQ(Caption(*save_, u"CustomerName"), "CUSTOMER");
  EXPECT_EQ(Caption(*save_, u"LocationName"), "ROOM");
  EXPECT_EQ(Caption(*save_, u"DepartmentName"), "MACHINE");
  EXPECT_EQ(Caption(*save_, u"MeasurementNOName"), "No.");
  EXPECT_EQ(Caption(*save_, u"SaveInsertComment"), "COMMENT");
}

// During a run the location button carries the auto test's instance name. The customer's own HALL
// and NOTE are not shown, yet the stored row must keep them from being lost, which the comment is
// checked for.
TEST_F(MemoryTest, AutoTestRunShowsTheInstanceNameAndLocksTheLevelButtons) {
  const int id = AddCustomer(u"ACME");
  auto customer = LoadLastSavedCustomer();
  customer->SetLevel2Text(u"HALL");
  customer->SetCommentText(u"NOTE");
  ASSERT_NO_FATAL_FAILURE(HoldAutoTest(u"PLANT", 3));
  AutoRunMode = true;
  ShowSavePage();
  EXPECT_EQ(Caption(*save_, u"LocationName"), "AUTO TEST");
  EXPECT_EQ(Content(*save_, u"LocationName"), "PLANT001");
  EXPECT_EQ(Content(*save_, u"DepartmentName"), "");
  EXPECT_EQ(Content(*save_, u"SaveInsertComment"), "");
  // Each click is delivered but has no effect: the page does not change and no message appears.
  for (const char16_t* name : {u"LocationName", u"DepartmentName", u"SaveInsertComment"}) {
    ASSERT_TRUE(Click(save_->FindElement(name)));
    EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage) << Utf8(name) << " must do nothing during a run";
    EXPECT_EQ(Message(), "") << Utf8(name);
  }
  EXPECT_EQ(ReadCustomer("ACME").comment, "NOTE") << "the row keeps its comment";

  // Without its last_save mark the customer no longer counts as the selected one. The instance
  // name then disappears as well, but the customer button still opens the list, so a customer can
  // be chosen during a run.
  ExecNarrowSql("UPDATE Customer SET last_save = 0 WHERE Customer_ID = ?", {id});
  ShowSavePage();
  EXPECT_EQ(Content(*save_, u"LocationName"), "") << "no customer, no instance name";
  ASSERT_TRUE(Click(save_->FindElement(u"CustomerName")));
  EXPECT_EQ(CurrentPageId.load(), kSelectCustomerPage) << "the customer button still works";
}

struct RefusalCase {
  const char* label;
  bool customer;
  bool location;
  const char16_t* button;
  std::string message;
};

// The first missing level is the one named: without a customer all three buttons report that, and
// the location is reported only once there is a customer.
TEST_F(MemoryTest, LevelButtonsNameTheMissingLevel) {
  const RefusalCase cases[] = {
      {"location without customer", false, false, u"LocationName", "NO CUSTOMER"},
      {"department without customer", false, false, u"DepartmentName", "NO CUSTOMER"},
      {"comment without customer", false, false, u"SaveInsertComment", "NO CUSTOMER"},
      {"department without location", true, false, u"DepartmentName", "NO LOCATION"},
  };
  for (const RefusalCase& c : cases) {
    // Each case starts without the customers of the one before; the row with ID -1 is kept.
    ExecNarrowSql("DELETE FROM Customer WHERE Customer_ID <> -1");
    if (c.customer) AddCustomer(u"ACME");
    ShowSavePage();
    // Removes a message left by the previous case, so that the text read below comes from this
    // click.
    HideWarning();
    ASSERT_TRUE(Click(save_->FindElement(c.button))) << c.label;
    EXPECT_EQ(Message(), c.message) << c.label;
    EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage) << c.label;
  }
}

// With no location stored there is nothing to choose from, so the page shows its add panel at once
// and hides the list of names.
TEST_F(MemoryTest, EmptyLevelListsOpenWithTheirAddPanel) {
  AddCustomer(u"ACME");
  ShowSavePage();
  ASSERT_TRUE(Click(save_->FindElement(u"LocationName")));
  EXPECT_EQ(CurrentPageId.load(), kSelectLocationPage);
  EXPECT_TRUE(locations_->AddPanelOpen());
  EXPECT_TRUE(locations_->FindElement(u"AddNewCustomer")->IsVisible());
  EXPECT_FALSE(locations_->FindElement(u"LevelNamesGrid")->IsVisible());

  // EXIT with no location leaves for the save page without a change.
  ExitKeyPressed();
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  EXPECT_EQ(ReadCustomer("ACME").level2, "");
}

// From a function page with a result: SAVE opens the save page, SAVE there
// stores the measurement under the page's texts, and SAVE again refuses.
TEST_F(MemoryTest, SaveFromAFunctionPageStoresOnceAndThenRefuses) {
  AddCustomer(u"ACME");
  AddLocation(u"HALL");
  auto customer = LoadLastSavedCustomer();
  customer->SetLevel2Text(u"HALL");
  customer->SetCommentText(u"CHECKED");
  // The same 7 is expected on the page as "007" and in the stored row as Measurement_Counter.
  UpdateIntSettingAlways(Setting(kStoredCountSettingId, 7));
  ShowPage(kRpe2WirePage);

  // SaveKeyPressed returns 1 when the key was acted on and 0 when the save is refused, as at the
  // end of this test.
  ASSERT_EQ(SaveKeyPressed(), 1);
  EXPECT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  EXPECT_TRUE(save_->IsVisible());
  EXPECT_EQ(Caption(*save_, u"CustomerName"), "CUSTOMER");
  EXPECT_EQ(Content(*save_, u"CustomerName"), "ACME");
  EXPECT_EQ(Content(*save_, u"LocationName"), "HALL");
  EXPECT_EQ(Content(*save_, u"MeasurementNOName"), "007");

  ASSERT_EQ(SaveKeyPressed(), 1);
  // The measurement is stored on another thread, so the row may be counted only after the function
  // page is back and the message has gone. The limit keeps a save that hangs from blocking the
  // test forever.
  ASSERT_TRUE(PumpUntil([] { return CurrentPageId.load() == kRpe2WirePage && !MessageShown; }, 10000))
      << "the save thread never returned to the function page";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Measurement WHERE Measurement_Counter = 7 AND Marker_2_Text = 'HALL' "
                  "AND Comment = 'CHECKED'"),
            1);

  // The result on the function page is the one already stored, so this press must bring a message
  // and not a second row.
  EXPECT_EQ(SaveKeyPressed(), 0);
  EXPECT_EQ(Message(), "T278");
  EXPECT_EQ(CurrentPageId.load(), kRpe2WirePage) << "the save page must not open for a stored result";
}

// The save page opens even without a customer, and only the second press is refused. The count
// proves that the refusal came before anything was written.
TEST_F(MemoryTest, SaveOnTheSavePageWithoutCustomerNamesLevelOne) {
  ShowPage(kRpe2WirePage);
  ASSERT_EQ(SaveKeyPressed(), 1);
  ASSERT_EQ(CurrentPageId.load(), kSaveCustomerMenuPage);
  SaveKeyPressed();
  EXPECT_EQ(Message(), "NO CUSTOMER");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM Measurement"), 0);
}

}  // namespace
}  // namespace memory_test

/*
 * Drives the yes/no box and the OK box by raising their button clicks, then checks the handlers
 * run, the database rows left, the sounds and the closing of the box. The yes/no box works in two
 * ways: with handlers supplied for one question, or by itself from a code given to
 * SetClearRequest, which deletes data and then calls one of the registered clear-memory actions.
 * The fixture registers actions that only write a line each, so a test can compare which ran and
 * with which customer.
 */
#include "measure/insulation/hv_function.h"
#include "shell/message_boxes.h"

#include "shell/page_ids.h"
#include "store/levels.h"
#include "tests/shell/overlays_fixture.h"
#include "tests/support/key_stand_in.h"

namespace overlays_test {
namespace {

using platform::ui::Delegate;
using platform::ui::Element;
using platform::ui::EventArgs;

// The rows of a one-column query, joined by ','.
std::string Column(const std::string& sql) {
  // A query without rows gives an empty string.
  std::string out;
  for (const auto& row : testing_support::Rows(sql)) out += (out.empty() ? "" : ",") + row;
  return out;
}

class MessageBoxesTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    box_ = Create<YesNoMeassageBox>(u"YesNoMeassageBox");
    ASSERT_NE(box_, nullptr);
    // The first three follow the clearing of a customer, a location and a department. The fourth
    // asks about clearing everything, and the last returns to the confirmation with the code that
    // was asked. A null customer is noted as "-".
    SetClearMemoryActions({
        [this](const std::shared_ptr<Customer>& c) { Note("level1 " + Utf8(c ? c->GetName() : u"-")); },
        [this](const std::shared_ptr<Customer>& c) { Note("level2 " + Utf8(c ? c->GetName() : u"-")); },
        [this](const std::shared_ptr<Customer>& c) { Note("level3 " + Utf8(c ? c->GetName() : u"-")); },
        [this] { Note("ask clear all"); },
        [this](int code, const std::shared_ptr<Customer>& c) {
          Note("back " + std::to_string(code) + " " + Utf8(c ? c->GetName() : u"-"));
        },
    });
  }
  void TearDown() override {
    // Lets work still waiting on the virtual clock finish while the box and the actions exist. The
    // actions capture this fixture, so they are taken out before it goes away.
    clock_.RunUntilIdle();
    SetClearMemoryActions({});
    box_.reset();
    OverlayTest::TearDown();
  }
  void Note(const std::string& s) { actions_ += (actions_.empty() ? "" : "; ") + s; }
  // Sets both marks of an open message, the box's visibility and the global flag, so that a test
  // can see each of them cleared by the answer.
  void Up() {
    box_->SetVisibility(Visibility::Visible);
    MessageShown = true;
  }
  // Raises the click event itself, without a press, so it works on a hidden box too and makes no
  // press sound.
  static void Click(const Ref<platform::ui::Button>& b) { b->Click().Raise(b.get(), {}); }
  // The delegate keeps the pointer, so the counter must outlive every click that can still reach
  // it.
  Delegate Counter(int* count) {
    return Delegate::Make(count, [count](Element*, const EventArgs&) {
      ++*count;
      return platform::S_OK;
    });
  }
  // A stored customer with its current location and department.
  std::shared_ptr<Customer> StoredCustomer() {
    // Each table gets a second entry beside the current one, so that a clear which deletes too
    // much shows up in the rows that remain.
    ExecNarrowSql(
        "INSERT INTO Customer VALUES(1,'ACME',1,0,'HALL','PRESS','',3,0,1);"
        "INSERT INTO Customer VALUES(2,'BETA',0,1,'','','',0,0,1);"
        "INSERT INTO Location VALUES(1,'HALL',1,1);INSERT INTO Location VALUES(2,'YARD',0,0);"
        "INSERT INTO Department VALUES(1,'PRESS',1,1,0);INSERT INTO Department VALUES(2,'LATHE',0,0,0);");
    std::shared_ptr<Customer> c(Customer::CustomerByName(u"ACME"));
    // The clear works from the objects' current location and department as well as the rows, so
    // HALL and PRESS are also set on the customer.
    c->SetCurrentLocation(Location::LocationWithName(1, u"HALL", c.get()));
    c->GetCurrentLocation()->SetCurrentDepartment(Department::DepartmentWithName(1, u"PRESS"));
    return c;
  }

  platform::VirtualClock clock_;
  Ref<YesNoMeassageBox> box_;
  std::string actions_;
};

TEST_F(MessageBoxesTest, SuppliedHandlersRunOnceAndAreDetachedAfterEitherButton) {
  // The pages hear of a supplied YES, shown or not (the HV page then takes
  // the START release it meant to swallow as usual).
  auto page = std::make_shared<testing_support::KeyStandInPage>();
  int yesHeard = 0;
  page->answers.suppliedYes = [&yesHeard](UserControl&) { ++yesHeard; };
  SetPage(kHvPage, page);
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "YES" : "NO");
    int yesRuns = 0, noRuns = 0;
    yesHeard = 0;
    // Configured before the handlers are attached, with the code for a question whose answers come
    // from outside.
    box_->Configure(u"SAVE?", u"", true, true, true, false, YesNoMeassageBox::kOwnHandlersCode);
    box_->SetYesHandler(Counter(&yesRuns));
    box_->SetNoHandler(Counter(&noRuns));
    Up();
    Click(yes ? box_->YesButton() : box_->NoButton());
    EXPECT_EQ(yesRuns, yes ? 1 : 0);
    EXPECT_EQ(noRuns, yes ? 0 : 1);
    EXPECT_FALSE(box_->IsVisible());
    EXPECT_FALSE(MessageShown);
    EXPECT_EQ(yesHeard, yes ? 1 : 0) << "only a supplied YES is the pages' to hear";
    // One handler left means that the supplied one was removed and the box's own was kept.
    EXPECT_EQ(box_->YesButton()->Click().Count(), 1u) << "only the box's own YES stays attached";
    EXPECT_EQ(box_->NoButton()->Click().Count(), 1u) << "only the box's own NO stays attached";
    // Pressed again after the box has closed: the box's own handlers still run, but neither the
    // supplied counters nor the page may hear of it.
    Click(box_->YesButton());
    Click(box_->NoButton());
    EXPECT_EQ(yesRuns + noRuns, 1) << "a handler ran after it should have been detached";
    EXPECT_EQ(yesHeard, yes ? 1 : 0) << "the box's own YES told the page of a supplied answer";
  }
}

TEST_F(MessageBoxesTest, ConfigureSetsCaptionsIconsAndTheTextButNotTheSecondText) {
  box_->Configure(u"UPDATE?", u"V 2.17", true, false, false, true, YesNoMeassageBox::kUpdateOfferCode);
  // Configure and ConfigureAlt differ in their captions: texts 318 and 319 here, 56 and 326 below.
  EXPECT_EQ(Utf8(box_->YesButton()->Content()), "T318");
  EXPECT_EQ(Utf8(box_->NoButton()->Content()), "T319");
  EXPECT_TRUE(box_->YesButton()->IsVisible());
  EXPECT_FALSE(box_->NoButton()->IsVisible());
  // The last two flags choose the icon, here the error without the warning. The text box shows
  // just the first text.
  EXPECT_FALSE(Visible(box_->FindElement(u"Warning")));
  EXPECT_TRUE(Visible(box_->FindElement(u"Error")));
  EXPECT_EQ(Utf8(box_->MessageText()->Text()), "UPDATE?");
  EXPECT_EQ(box_->ConfirmCode(), 5);

  box_->ConfigureAlt(u"PRINT?", u"", true, true, false, false, YesNoMeassageBox::kOwnHandlersCode);
  EXPECT_EQ(Utf8(box_->YesButton()->Content()), "T56");
  EXPECT_EQ(Utf8(box_->NoButton()->Content()), "T326");
  // Still visible from the Configure call above, as passing false for both icons changes neither.
  EXPECT_TRUE(Visible(box_->FindElement(u"Error"))) << "neither icon flag leaves the icons";

  // The update offer closes on either button with the box's own handlers.
  box_->Configure(u"UPDATE?", u"V 2.17", true, true, true, false, YesNoMeassageBox::kUpdateOfferCode);
  Up();
  Click(box_->NoButton());
  EXPECT_FALSE(box_->IsVisible());
  EXPECT_FALSE(MessageShown);
  // An answer to the update offer closes the box without touching the clear-memory actions.
  EXPECT_EQ(actions_, "");
}

TEST_F(MessageBoxesTest, ClearAllLeavesTheAutoCustomerAutoTestsAndSettingsButTheCounters) {
  // Puts rows both into the tables that must be emptied and into the auto test tables that must
  // survive.
  ExecNarrowSql(
      "INSERT INTO Customer VALUES(4,'ACME',1,1,'','','',9,0,1);"
      "INSERT INTO Location VALUES(1,'HALL',1,1);INSERT INTO Department VALUES(1,'PRESS',1,1,0);"
      "INSERT INTO Measurement(Measurement_ID, Customer_ID) VALUES(1, 4);"
      "INSERT INTO LEAKResults(ID, Measurement_ID) VALUES(1, 1);"
      "INSERT INTO RISOResults(ID) VALUES(1);INSERT INTO AUTOTESTResults(ID) VALUES(1);"
      "INSERT INTO AUTOTest(ID, NAME) VALUES(3, 'DAILY');INSERT INTO AUTOStep(ID, TYPE) VALUES(7, 2);");
  // Settings 81, 84 and 85 start away from 1 so that their reset can be seen, while 33 and 83 are
  // there to show that other settings keep their values.
  for (auto [id, value] : {std::pair{81, 57}, {84, 0}, {85, 0}, {33, 3}, {83, 0}}) SaveIntSetting(Setting(id, value));
  int pageYes = 0;
  box_->SetYesHandler(Counter(&pageYes));  // left over from an earlier question
  box_->SetClearRequest(YesNoMeassageBox::kClearAllCode, nullptr, 0);
  EXPECT_EQ(Utf8(box_->MessageText()->Text()), "T396");
  AllowSounds();
  Up();
  Click(box_->YesButton());

  EXPECT_EQ(pageYes, 0) << "the clear request must forget the page's handler";
  // Customer -1 is the built-in one and is the only customer row to survive; ACME with id 4 goes.
  EXPECT_EQ(Column("SELECT Customer_ID FROM Customer"), "-1");
  for (const char* table : {"Measurement", "LEAKResults", "RISOResults", "AUTOTESTResults", "Location", "Department"}) {
    EXPECT_EQ(Column(std::string("SELECT COUNT(*) FROM ") + table), "0") << table;
  }
  EXPECT_EQ(Column("SELECT ID FROM AUTOTest"), "3");
  // Step 7 is the one inserted above; -1 was there before and stays as well.
  EXPECT_EQ(Column("SELECT ID FROM AUTOStep ORDER BY ID"), "-1,7");
  // The counter 81 goes from 57 to 1, and 84 and 85 from 0 to 1, while 33 stays 3 and 83 stays 0.
  EXPECT_EQ(Column("SELECT SettingID || '=' || SettingValue FROM Settings WHERE SettingID IN (33, 81, 83, 84, 85) "
                   "ORDER BY SettingID"),
            "33=3,81=1,83=0,84=1,85=1");
  EXPECT_FALSE(box_->IsVisible());
  EXPECT_FALSE(MessageShown);
  // One click for the clear itself, none for the press.
  EXPECT_EQ(Count(DebugLog(), "BeepEnabled_\n"), 1u);
}

TEST_F(MessageBoxesTest, LevelClearsDeleteTheirItemAndShowTheirClearPage) {
  struct Case {
    int code;
    std::string table;
    std::string left;
    std::string actions;
  };
  // Code 31 deletes ACME itself, so its page is shown for the remaining BETA. Codes 32 and 33
  // delete the current location or department, and the action still gets ACME.
  const std::vector<Case> cases = {
      {31, "SELECT Customer_ID FROM Customer ORDER BY 1", "-1,2", "level1 BETA"},
      {32, "SELECT Location_name FROM Location", "YARD", "level2 ACME"},
      {33, "SELECT Department_name FROM Department", "LATHE", "level3 ACME"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // StoredCustomer inserts fixed ids, so the rows of the previous round have to go first. The
    // built-in customer -1 is kept.
    ExecNarrowSql("DELETE FROM Customer WHERE Customer_ID != -1; DELETE FROM Location; DELETE FROM Department;");
    actions_.clear();
    auto customer = StoredCustomer();
    box_->SetClearRequest(c.code, customer, 0);
    Up();
    Click(box_->YesButton());
    EXPECT_EQ(Column(c.table), c.left);
    EXPECT_EQ(actions_, c.actions);
    EXPECT_FALSE(box_->IsVisible());
    EXPECT_FALSE(MessageShown);
  }
}

TEST_F(MessageBoxesTest, NoGoesBackToTheConfirmationAndAMissingLevelAsksToClearAll) {
  auto customer = StoredCustomer();
  box_->SetClearRequest(32, customer, 0);
  Up();
  Click(box_->NoButton());
  // The action gets the code and the customer back, so the same question can be put again; both
  // locations are still stored.
  EXPECT_EQ(actions_, "back 32 ACME");
  EXPECT_FALSE(box_->IsVisible());
  EXPECT_FALSE(MessageShown);
  EXPECT_EQ(Column("SELECT COUNT(*) FROM Location"), "2");

  actions_.clear();
  // Without a current location there is no current department either, so YES to code 33 deletes
  // nothing and moves on to the question about clearing everything.
  customer->SetCurrentLocation(nullptr);
  box_->SetClearRequest(33, customer, 0);
  Click(box_->YesButton());
  EXPECT_EQ(actions_, "ask clear all");
  EXPECT_EQ(Column("SELECT COUNT(*) FROM Department"), "2");
}

TEST_F(MessageBoxesTest, AfterSuppliedHandlersTheBoxAnswersACodeByItself) {
  int pageYes = 0, pageNo = 0;
  box_->SetYesHandler(Counter(&pageYes));
  box_->SetNoHandler(Counter(&pageNo));
  // Uses up the supplied YES. The clear request that follows must be answered by the box alone, so
  // the page's counter stays at 1 after the second click.
  Click(box_->YesButton());
  auto customer = StoredCustomer();
  box_->SetClearRequest(33, customer, 0);
  Up();
  Click(box_->YesButton());
  EXPECT_EQ(pageYes, 1);
  EXPECT_EQ(actions_, "level3 ACME");
}

TEST_F(MessageBoxesTest, OkMessageShowsItsTextAndItsButtonClosesIt) {
  auto ok = Create<OKMeassage>(u"OKMeassage");
  ASSERT_NE(ok, nullptr);
  // The state as loaded, before any Configure: the warning icon shows and the error icon does not.
  EXPECT_TRUE(Visible(ok->FindElement(u"Warning")));
  EXPECT_FALSE(Visible(ok->FindElement(u"Error")));
  ok->Configure(u"LEADS COMPENSATED", u"unused", true, false, false, true, 1);
  EXPECT_EQ(Utf8(ok->MessageText()->Text()), "LEADS COMPENSATED");
  EXPECT_EQ(ok->ConfirmCode(), 1);
  EXPECT_TRUE(Visible(ok->FindElement(u"Error")));
  AllowSounds();
  ok->SetVisibility(Visibility::Visible);
  MessageShown = true;
  Click(ok->OkButton());
  EXPECT_FALSE(ok->IsVisible());
  EXPECT_FALSE(MessageShown);
  // Exactly one sound for the click, the enabled-button one.
  ASSERT_EQ(Plays().size(), 1u);
  EXPECT_NE(Plays()[0].find("buttonenabled.wav"), std::string::npos);
}

}  // namespace
}  // namespace overlays_test

// The MEMORY menu (25) and the memory information (29) on their real XAML:
// the counts a new and a filled database give, the USB transfer's question
// and warnings, and the EXIT ways back.
#include <filesystem>

#include "memory/memory_menu.h"
#include "memory/memory_navigation.h"
#include "shell/key_actions.h"
#include "shell/messages.h"
#include "shell/page_ids.h"
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/usb_disks.h"
#include "store/database.h"
#include "store/program_state.h"
#include "tests/memory/memory_fixture.h"

namespace memory_test {
namespace {

// Reads a button's Content, where page 29 shows its numbers; BoxCaption reads the Text property,
// where it shows the level captions. Both give "<missing>" when the page has no such button.
std::string ButtonContent(const UserControl& page, std::u16string_view name) {
  auto button = page.FindName<platform::ui::Button>(name);
  return button ? Utf8(button->Content()) : "<missing>";
}
std::string BoxCaption(const UserControl& page, std::u16string_view name) {
  auto button = page.FindName<platform::ui::Button>(name);
  return button ? Utf8(button->Text()) : "<missing>";
}

class MemoryMenuTest : public MemoryTest {
 protected:
  // Every test starts on the open MEMORY menu. The sound log is not drained here, so a test that
  // expects a single click also relies on the menu opening silently.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(MemoryTest::SetUp());
    menu_ = AddPage(kMemoryMenuPage, u"MemoryMenu");
    info_ = AddPage(kMemoryInfoPage, u"MemoryInfo");
    ASSERT_TRUE(menu_ && info_);
    ShowMemoryMenu();
    Pump();
  }
  void TearDown() override {
    menu_.reset();
    info_.reset();
    MemoryTest::TearDown();
  }
  bool ClickMenu(std::u16string_view name) { return Click(menu_->FindElement(name)); }
  // The four counts as page 29 shows them: customers, locations, departments, results.
  std::vector<std::string> Counts() {
    return {ButtonContent(*info_, u"Level1Count"), ButtonContent(*info_, u"Level2Count"), ButtonContent(*info_, u"Level3Count"),
            ButtonContent(*info_, u"ResultsTextBox")};
  }
  // Inserts the row directly, without the save thread. The counter is the highest one so far plus
  // 1, and IFNULL makes it 1 in an empty table. The values are bound in column order, so type
  // comes before customerId although the parameters are the other way round. The default instance
  // of -1 marks a measurement outside any auto test.
  static void AddMeasurement(int customerId, int type, int instance = -1) {
    ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, "
                  "AUTO_TEST_ID_INSTANCE) VALUES ((SELECT IFNULL(MAX(Measurement_Counter), 0) + 1 FROM Measurement), "
                  "?, ?, ?)",
                  {type, customerId, instance});
  }
  bool QuestionShown() const { return question_->GetVisibility() == Visibility::Visible; }

  Ref<UserControl> menu_;
  Ref<UserControl> info_;
};

TEST_F(MemoryMenuTest, InformationOfANewDatabaseIsAllZeroUnderTheLevelCaptions) {
  SetLevelCaption(2, u"SITE");
  ASSERT_TRUE(ClickMenu(u"ButtonMemoryinfo"));
  EXPECT_EQ(CurrentPageId.load(), kMemoryInfoPage);
  EXPECT_EQ(Counts(), (std::vector<std::string>{"0", "0", "0", "0"}));
  EXPECT_EQ(BoxCaption(*info_, u"Level1Count"), Utf8(LevelCaption(1)));
  EXPECT_EQ(BoxCaption(*info_, u"Level2Count"), "SITE");
  EXPECT_EQ(BoxCaption(*info_, u"Level3Count"), Utf8(LevelCaption(3)));
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click"}));
}

TEST_F(MemoryMenuTest, InformationLeavesOutTheBuiltInCustomerAndInstanceRows) {
  // Six measurement rows are written below. The type 49 instance row and the built-in customer's
  // row drop out, which leaves one for ACME, one for BETA and the two steps: 4. The built-in
  // customer is also missing from the customer count of 2.
  const int acme = AddCustomer(u"ACME");
  const int beta = AddCustomer(u"BETA");
  AddLocation(u"Hall");
  AddLocation(u"Yard");
  AddLocation(u"Roof");
  AddDepartment(u"Lab");
  AddMeasurement(acme, 1);
  AddMeasurement(beta, 3);
  // An instance row of an auto test and its two steps: the steps count.
  AddMeasurement(acme, 49, 7);
  AddMeasurement(acme, 1, 7);
  AddMeasurement(acme, 2, 7);
  // The built-in customer's rows never count.
  AddMeasurement(-1, 1);
  ASSERT_TRUE(ClickMenu(u"ButtonMemoryinfo"));
  EXPECT_EQ(Counts(), (std::vector<std::string>{"2", "3", "1", "4"}));
}

TEST_F(MemoryMenuTest, FailingCountsShowZero) {
  // With the table gone, the department count fails and shows 0, while the location count still
  // finds Hall and shows 1. The error has to be announced to sqlErrors_, or TearDown's Verify
  // would fail the test.
  ExecNarrowSql("DROP TABLE Department");
  sqlErrors_.Expect("no such table: Department");
  AddLocation(u"Hall");
  ASSERT_TRUE(ClickMenu(u"ButtonMemoryinfo"));
  EXPECT_EQ(Counts(), (std::vector<std::string>{"0", "1", "0", "0"}));
}

TEST_F(MemoryMenuTest, SendToUsbWithoutADiskWarnsAndAsksNothing) {
  // Message() reads the warning page, so T297 there and a hidden question show that the click
  // ended in the warning.
  ASSERT_TRUE(ClickMenu(u"ButtonSendToUsb"));
  EXPECT_EQ(Message(), "T297");
  EXPECT_TRUE(MessageShown.load());
  EXPECT_FALSE(QuestionShown());
}

TEST_F(MemoryMenuTest, SendToUsbWithADiskAsksAndNoOnlyHidesTheQuestion) {
  // A default UsbDisk object in slot 1 is enough for the menu to find a disk, so the test needs no
  // drive.
  SetUsbDiskSlot(1, std::make_shared<UsbDisk>(), true);
  ASSERT_TRUE(ClickMenu(u"ButtonSendToUsb"));
  // This call also empties the sound list, so the later check sees only the click on No.
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click"}));
  ASSERT_TRUE(QuestionShown());
  EXPECT_EQ(Utf8(question_->MessageText()->Text()), "TRANSFER?");
  EXPECT_EQ(question_->ConfirmCode(), MemoryMenu::kTransferCode);
  EXPECT_TRUE(MessageShown.load());
  ASSERT_TRUE(Click(question_->FindElement(u"MessageNo")));
  EXPECT_FALSE(QuestionShown());
  EXPECT_FALSE(MessageShown.load());
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"click"}));
  EXPECT_EQ(CurrentPageId.load(), kMemoryMenuPage);
}

TEST_F(MemoryMenuTest, TransferYesShowsTheExportWarningThenNothingStored) {
  InstallUsbDiskServices();
  SetUsbDiskSlot(1, std::make_shared<UsbDisk>(), true);
  ASSERT_TRUE(ClickMenu(u"ButtonSendToUsb"));
  ASSERT_TRUE(Click(question_->FindElement(u"MessageYes")));
  // Yes hides the question before the export has an outcome. The outcome comes from another
  // thread, so the test has to pump messages until the text arrives and cannot read it straight
  // after the click.
  EXPECT_FALSE(QuestionShown());
  // The export thread finds nothing stored and says so in place of T296.
  ASSERT_TRUE(PumpUntil([&] { return Message() == "T277"; })) << "the export never said nothing is stored; shown: "
                                                               << Message();
}

TEST_F(MemoryMenuTest, ExitGoesFromInformationToTheMenuAndFromTheMenuToSettings) {
  ASSERT_TRUE(ClickMenu(u"ButtonMemoryinfo"));
  ASSERT_EQ(CurrentPageId.load(), kMemoryInfoPage);
  // Each EXIT is pumped to its end before the page is checked, and the second one starts from the
  // menu that the first one reached.
  ExitKeyPressed();
  Pump();
  EXPECT_EQ(CurrentPageId.load(), kMemoryMenuPage);
  ExitKeyPressed();
  Pump();
  EXPECT_EQ(CurrentPageId.load(), kMainMenuPage);
}

}  // namespace
}  // namespace memory_test

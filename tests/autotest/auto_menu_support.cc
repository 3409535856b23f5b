/*
 * Builds a running AUTO menu for each test of the fixture and takes it down again. SetUp starts
 * the program state, databases and UI, then puts a warning page and the menu into one host window.
 * A test seeds rows through AddTest, drives the page with posted clicks and keys, and reads back
 * the visible rows, the logged sounds or a picture. Databases, page table and mode flags are
 * program-wide, so TearDown ends the background threads before it closes the databases.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "shell/program_reset.h"
#include "app/registration.h"
#include "controls/set_limit.h"
#include "platform/ui/render.h"
#include "shell/brushes.h"
#include "shell/host_window.h"
#include "shell/page_texts.h"
#include "shell/page_switch.h"
#include "shell/program_flags.h"
#include "store/database.h"
#include "store/language.h"
#include "tests/autotest/auto_menu_fixture.h"
#include "tests/support/device_logs.h"
#include "tests/support/shell_host.h"
#include "tests/support/ui_support.h"

namespace autotest_test {

namespace {

// TearDown removes this resource again. A test that adds XAML of its own needs a different number,
// as the broken menu page does with 291.
constexpr std::uint16_t kRootXaml = 290;

// Texts the tests recognise.
const testing_support::LanguageTexts kTexts = {
    {1, "RPE 2-WIRE"}, {2, "RPE 4-WIRE"}, {3, "RISO"},      {7, "T7"},      {9, "POWER"},      {346, "VISUAL"},
    {39, "NEW"},       {40, "DELETE"},    {334, "T334"},    {335, "NO STEPS"}, {342, "EDIT TESTS"},
    {352, "NO TESTS"}, {354, "STEPS"},    {355, "RUN TESTS"}, {385, "ENTER"},  {284, "WARNING"},
    // The panels' captions (page texts).
    {262, "COMMENT"},  {402, "BACK"},      {337, "END"},       {336, "ADD STEP"}, {341, "VIEW/EDIT"},
    {388, "RENAME"},   {409, "USE"},       {343, "BACK"},      {384, "ADD STEPS"},
    // The editing pages' texts.
    {37, "ENTER"},     {41, "SPACE"},      {261, "NAME EXISTS"}, {281, "NAME EMPTY"}, {318, "YES"},
    {319, "NO"},       {333, "MAX STEPS"}, {338, "NEW TEST"},  {344, "DELETE TEST"}, {345, "DELETE STEP"},
    {350, "RUN NAME"}, {351, "RUN OF"},    {363, "COMMENT"},   {364, "TEST"},      {369, "RUN EXISTS"},
    {371, "UNSAVED"},  {372, "STANDARD"},  {374, "STD STEPS"}, {382, "COMPLETE"},  {383, "STEPS"},
    {387, "COPY TEST"}, {405, "NO STEP"},  {408, "SAVED"},     {339, "AUTO"},      {359, "AUTO RUN"},
};

// Gives null when the control cannot be created or is not a T. The creation check is a non-fatal
// EXPECT, so the caller has to test the result before using it. The page starts collapsed, which
// keeps it from covering the menu in the same grid.
template <class T>
Ref<T> MakePage(PageId id, std::u16string_view className, const Ref<platform::ui::Grid>& grid) {
  Ref<UserControl> c;
  EXPECT_EQ(CreateControl(className, &c), platform::S_OK) << platform::ui::LastLoadError();
  if (!c) return nullptr;
  c->SetVisibility(Visibility::Collapsed);
  grid->AddChild(c);
  SetPage(id, c);
  return std::dynamic_pointer_cast<T>(c);
}

}  // namespace

void AutoMenuTest::SetUp() {
  ResetProgramState();
  temp_.MakeDir("FlashDisk/Melkaris/Sounds");
  temp_.MakeDir("dev");
  ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(root_, kTexts));

  ASSERT_NO_FATAL_FAILURE(testing_support::StartProgramUi(&app_));
  CreateSharedBrushes();
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  ASSERT_NO_FATAL_FAILURE(testing_support::StartShellHost(*app_, kRootXaml, "AutoMenuRoot", &host_, &hostGrid_));
  warning_ = MakePage<WarningMessage>(kWarningMessagePage, u"WarningMessage", hostGrid_);
  menu_ = MakePage<AUTOMenu>(AUTOMenu::kPageId, u"AUTOMenu", hostGrid_);
  ASSERT_TRUE(menu_ && warning_);
  InstallPageSwitchActions();
  ApplyPageTexts(AUTOMenu::kPageId, *menu_);
  menu_->SetVisibility(Visibility::Visible);
  SetCurrentPage(AUTOMenu::kPageId);
  CurrentPageId = AUTOMenu::kPageId;
  debugSeen_ = 0;
}

void AutoMenuTest::TearDown() {
  // GoogleTest runs TearDown even when SetUp stopped early, so the menu and the host may be null
  // here. Hiding the page first ends the paging of an arrow that is still held.
  if (menu_) menu_->OnHide();
  if (host_) host_->PumpMessages();
  testing_support::WaitForOverlayThreads();
  // A step page's limit control stores its presets on a thread of its own:
  // left running, it writes into the database closed below, or the next
  // test's.
  EXPECT_TRUE(SetLimit::WaitForPresetStores(10000)) << "a limit control's preset store never ended";
  sqlErrors_.Verify();
  menu_.reset();
  warning_.reset();
  hostGrid_.reset();
  host_.reset();
  app_.reset();
  ResetPageTable();
  ResetProgramState();
  platform::ui::XamlRuntimeUninitialize();
  platform::ui::RemoveResource(platform::ui::ResourceType::Xaml, kRootXaml);
  CloseLanguageDatabase();
  CloseResultsDatabase();
}

Ref<UserControl> AutoMenuTest::AddPage(PageId id, std::u16string_view className) {
  return MakePage<UserControl>(id, className, hostGrid_);
}

bool AutoMenuTest::PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
  return testing_support::PumpUntil(*host_, pred, timeoutMs);
}

bool AutoMenuTest::Click(const Ref<platform::ui::Element>& element) {
  if (!host_->PostClick(element)) return false;
  Pump();
  return true;
}

// Bits 16 to 23 of a key message's lParam hold the scan code, hence the shift. wParam, the virtual
// key, stays 0, so a handler has to go by the scan code. Pumping after each down and up pair lets
// one key take effect before the next.
void AutoMenuTest::Scan(std::initializer_list<int> codes) {
  for (int c : codes) {
    platform::ui::PostMessage(host_->ContainerWindow(), platform::ui::WM_KEYDOWN, 0, static_cast<std::intptr_t>(c) << 16);
    platform::ui::PostMessage(host_->ContainerWindow(), platform::ui::WM_KEYUP, 0, static_cast<std::intptr_t>(c) << 16);
    Pump();
  }
}

void AutoMenuTest::Snap(const std::string& name) {
  Pump();
  const std::string path = root_ + "/" + name + ".png";
  std::string why;
  ASSERT_EQ(platform::ui::SnapScreen(*host_, path, &why), platform::S_OK) << why;
  EXPECT_TRUE(std::filesystem::exists(path));
  // Set this variable to an existing directory to keep the pictures; a copy from an earlier run is
  // overwritten.
  if (const char* dir = std::getenv("KALVOR_SNAP_DIR")) {
    std::filesystem::copy_file(path, std::string(dir) + "/" + name + ".png",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// Returns the sounds logged since the previous call, as debugSeen_ carries the place reached in
// the log. Tests often call it once and drop the result to discard what came before.
std::vector<std::string> AutoMenuTest::Sounds() {
  static const testing_support::SoundLines kLines = {{"BeepEnabled_\n", "click"}, {"BeepDisabled_\n", "disabled"}};
  return testing_support::SoundsSince(testing_support::WithoutTimes(temp_.Read("dev/debug.log")), &debugSeen_, kLines);
}

// Stores a test with at most eight steps. Unused slots hold -1: steps = 2 fills the first two
// slots and leaves the other eight at -1.
int AutoMenuTest::AddTest(int id, const std::string& name, int steps, int lastEdit, PageId type) {
  std::vector<int> slots(10, -1);
  for (int i = 0; i < steps && i < 8; ++i) {
    ExecNarrowSql("INSERT INTO AUTOStep (TYPE, AUTO_TEST_ID, LAST_EDIT, PRIORITY) VALUES (?, ?, 0, -999)",
                  {PageSlot(type), id});
    // The new step's id is read back as the highest one, which holds as long as nothing else
    // inserts steps in between.
    slots[i] = SelectInt("SELECT MAX(ID) FROM AUTOStep");
  }
  ExecNarrowSql(
      "INSERT INTO AUTOTest (ID, NAME, TEST1_ID, TEST2_ID, TEST3_ID, TEST4_ID, TEST5_ID, TEST6_ID, TEST7_ID, "
      "TEST8_ID, TEST9_ID, TEST10_ID, LAST_EDIT, LAST_USED, STD_TEST, TEST_CODE) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, '')",
      {id, name, slots[0], slots[1], slots[2], slots[3], slots[4], slots[5], slots[6], slots[7], slots[8], slots[9],
       lastEdit});
  return id;
}

void AutoMenuTest::AddNamelessTest(int id) {
  ExecNarrowSql(
      "INSERT INTO AUTOTest (ID, NAME, TEST1_ID, TEST2_ID, TEST3_ID, TEST4_ID, TEST5_ID, TEST6_ID, TEST7_ID, "
      "TEST8_ID, TEST9_ID, TEST10_ID, LAST_EDIT) VALUES (?, NULL, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0)",
      {id});
}

// Skips hidden rows, because a short list hides its spare rows and keeps them in the page. A
// result reads "001|ALPHA|2 /2": number, name, progress.
std::vector<std::string> AutoMenuTest::TestRows() const {
  std::vector<std::string> rows;
  for (const auto& row : menu_->Elements().tests) {
    if (!row.grid->IsVisible()) continue;
    rows.push_back(Utf8(row.index->Text()) + "|" + Utf8(row.mainLeft->Text()) + "|" + Utf8(row.mainRight->Text()));
  }
  return rows;
}

std::vector<std::string> AutoMenuTest::StepIndexes() const {
  std::vector<std::string> rows;
  for (const auto& row : menu_->Elements().steps) {
    if (row.grid->IsVisible()) rows.push_back(Utf8(row.index->Text()));
  }
  return rows;
}

}  // namespace autotest_test

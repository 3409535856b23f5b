/*
 * Gives the navigation tests a running shell and a scripted page that logs what the shell asks of
 * it. SetUp opens the stores, starts the UI runtime and host window, and puts the two overlays
 * into the page table. AddPage then fills further slots, and RecordRules points a page at the log
 * it shares with the test. Key and Scan post messages to the host window and pump them on the
 * calling thread, so their effects are in before a test looks. TearDown undoes this in an order
 * that keeps the runtime alive until the controls are released.
 */
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "shell/program_reset.h"
#include "app/app.h"
#include "shell/host_window.h"
#include "shell/key_actions.h"
#include "shell/keyboard_input.h"
#include "shell/page_switch.h"
#include "shell/program_flags.h"
#include "app/registration.h"
#include "shell/shell_state.h"
#include "shell/sounds.h"
#include "shell/usb_disks.h"
#include "shell/window_timers.h"
#include "instrument/run_control.h"
#include "store/database.h"
#include "store/language.h"
#include "store/list_and_blink.h"
#include "store/program_state.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/support/page_traits.h"
#include "tests/shell/nav_fixture.h"
#include "tests/support/shell_host.h"
#include "tests/support/store_support.h"
#include "tests/support/ui_support.h"

namespace nav_test {

namespace {

// SetUp hands the first id to StartShellHost and adds the second itself; TearDown removes both, so
// the next test can add them again.
constexpr std::uint16_t kRootXaml = 270;
constexpr std::uint16_t kPageXaml = 271;
constexpr platform::ui::ClassId kPageId{0x4E4156ull, 2};

// Every name the navigation looks up on some page.
constexpr char kPageXamlText[] = R"(<UserControl x:Class="Melkaris.NavPage"
    xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
    xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
    xmlns:local="clr-namespace:Melkaris">
  <Grid x:Name="LayoutRoot" Background="#FF000000">
    <TextBlock x:Name="CustomerName" Text="c" Margin="0,0,0,0" HorizontalAlignment="Left" VerticalAlignment="Top"/>
    <TextBlock x:Name="LocationName" Text="" Margin="100,0,0,0" HorizontalAlignment="Left" VerticalAlignment="Top"/>
    <TextBlock x:Name="DepartmentName" Text="d" Margin="200,0,0,0" HorizontalAlignment="Left" VerticalAlignment="Top"/>
    <TextBlock x:Name="ReadyText" Text="READY" Margin="300,0,0,0" HorizontalAlignment="Left" VerticalAlignment="Top"/>
    <TextBlock x:Name="resulticon" Text="!" Margin="350,0,0,0" HorizontalAlignment="Left" VerticalAlignment="Top"/>
    <TextBlock x:Name="statusicon" Text="*" Margin="380,0,0,0" HorizontalAlignment="Left" VerticalAlignment="Top"/>
    <Grid x:Name="AddNewCustomer" Margin="0,20,0,0" Height="150" VerticalAlignment="Top">
      <TextBox x:Name="TNameTextBox" Margin="10,10,0,0" Width="200" Height="36" HorizontalAlignment="Left"
               VerticalAlignment="Top"/>
      <TextBlock x:Name="OstanekTexta" Margin="212,10,0,0" Width="150" Height="36" HorizontalAlignment="Left"
                 VerticalAlignment="Top"/>
      <local:QWERTY x:Name="QWERTYKeyboard" Margin="0,50,0,0" HorizontalAlignment="Left" VerticalAlignment="Top"/>
    </Grid>
    <Button x:Name="AddCustomer" Content="ADD" Margin="0,230,0,0" Width="60" Height="30" HorizontalAlignment="Left"
            VerticalAlignment="Top"/>
    <Button x:Name="SpaceButton" Content="SPACE" Margin="70,230,0,0" Width="60" Height="30" HorizontalAlignment="Left"
            VerticalAlignment="Top"/>
    <Button x:Name="Enter" Content="ENTER" Margin="140,230,0,0" Width="60" Height="30" HorizontalAlignment="Left"
            VerticalAlignment="Top"/>
    <Button x:Name="AddOperator" Content="ADD" Margin="210,230,0,0" Width="60" Height="30" HorizontalAlignment="Left"
            VerticalAlignment="Top"/>
    <Grid x:Name="NamesList" Margin="300,230,0,0" Width="10" Height="10" HorizontalAlignment="Left"
          VerticalAlignment="Top"/>
  </Grid>
</UserControl>)";

// Texts recognisable as "T<id>"; the two formatted ones carry their "%s".
const testing_support::LanguageTexts kTexts = {
    {274, "T274"}, {277, "T277"}, {278, "T278"}, {284, "T284"}, {311, "NO %s SELECTED 100%"},
    {312, "T312"}, {317, "T317"}, {318, "YES"},  {319, "NO"},   {407, "NO NUMBER FOR %s"},
    {450, "T450"}, {962, "T962"},
};

}  // namespace

// Compares whole entries: "4:leavingForSave" does not match a logged "4:leavingForSave shown",
// which lets tests tell the two apart.
bool CallLog::Has(const std::string& call) const {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Fails before binding the keyboard if one of the three elements is missing. AddScannedName relies
// on this, as it reads box without a check.
platform::HResult NavPage::OnLoaded() {
  box = FindName<platform::ui::TextBox>(u"TNameTextBox");
  after = FindName<platform::ui::TextBlock>(u"OstanekTexta");
  keyboard = FindName<QWERTY>(u"QWERTYKeyboard");
  if (!box || !after || !keyboard) return platform::E_FAIL;
  keyboard->SetTarget(box, after);
  return platform::S_OK;
}

// A fatal assertion inside a helper returns from that helper alone, so each such call is wrapped
// to end SetUp as well.
void NavTest::SetUp() {
  ResetProgramState();
  temp_.MakeDir("FlashDisk/Melkaris/Sounds");
  temp_.MakeDir("dev");
  ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(root_, kTexts));
  LoadLevelCaptions();

  using namespace platform::ui;
  ASSERT_NO_FATAL_FAILURE(testing_support::StartProgramUi(&app_));
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  AddResource(ResourceType::Xaml, kPageXaml, kPageXamlText, "NavPage.xaml");
  // One class serves all test pages; AddPage creates a separate instance of it for each slot.
  ASSERT_EQ(app_->RegisterUserControl(kPageId, u"NavPage", kMelkarisNamespace, MakeCreate<NavPage>(kPageXaml)),
            platform::S_OK);

  ASSERT_NO_FATAL_FAILURE(testing_support::StartShellHost(*app_, kRootXaml, "NavRoot", &host_, &hostGrid_));

  Ref<UserControl> c;
  ASSERT_EQ(CreateControl(u"WarningMessage", &c), platform::S_OK) << LastLoadError();
  warning_ = std::dynamic_pointer_cast<WarningMessage>(c);
  ASSERT_EQ(CreateControl(u"YesNoMeassageBox", &c), platform::S_OK) << LastLoadError();
  question_ = std::dynamic_pointer_cast<YesNoMeassageBox>(c);
  ASSERT_TRUE(warning_ && question_);
  for (auto [id, overlay] : {std::pair<PageId, Ref<UserControl>>{kWarningMessagePage, warning_},
                             {kYesNoMessagePage, question_}}) {
    // Hidden from the start, so an overlay seen as visible in a test was raised by the code under
    // test.
    overlay->SetVisibility(Visibility::Collapsed);
    hostGrid_->AddChild(overlay);
    SetPage(id, overlay);
  }

  SetShellAccess({});
  debugSeen_ = 0;
}

// Also runs after a SetUp that stopped half-way, hence the check of host_. The overlay threads end
// first, then the pump handles what they left queued, and the SQL errors are verified after that
// so late ones count too.
void NavTest::TearDown() {
  testing_support::WaitForOverlayThreads();
  if (host_) host_->PumpMessages();
  sqlErrors_.Verify();
  warning_.reset();
  question_.reset();
  hostGrid_.reset();
  host_.reset();
  app_.reset();
  // The page table refers to the pages as well, so it is emptied before the runtime goes down.
  ResetPageTable();
  ResetProgramState();
  platform::ui::XamlRuntimeUninitialize();
  platform::ui::RemoveResource(platform::ui::ResourceType::Xaml, kRootXaml);
  platform::ui::RemoveResource(platform::ui::ResourceType::Xaml, kPageXaml);
  CloseLanguageDatabase();
  CloseResultsDatabase();
}

// Returns null when creation fails; a function with a return value cannot use the ASSERT macros.
// The traits come from the slot, so the same class answers differently in, say, the RCD and the HV
// slot.
Ref<NavPage> NavTest::AddPage(PageId id) {
  Ref<UserControl> c;
  EXPECT_EQ(app_->CreateUserControl(kPageId, &c), platform::S_OK) << platform::ui::LastLoadError();
  auto page = std::dynamic_pointer_cast<NavPage>(c);
  if (!page) return nullptr;
  page->traits = testing_support::ProgramPageTraits(id);
  page->SetVisibility(Visibility::Collapsed);
  hostGrid_->AddChild(page);
  SetPage(id, page);
  return page;
}

// adjust runs after Record, which would otherwise put its answers back to the defaults. A second
// call for the same page therefore drops earlier adjustments. A slot without a NavPage is left
// alone.
void NavTest::RecordRules(PageId id, const std::function<void(NavPage&)>& adjust) {
  auto page = std::dynamic_pointer_cast<NavPage>(GetPage(id));
  if (!page) return;
  page->Record(log_, id);
  if (adjust) adjust(*page);
}

// Leaves mode, traits and shownNameList as they are, so the traits AddPage chose survive.
void NavPage::Record(std::shared_ptr<CallLog> log, PageId id) {
  log_ = std::move(log);
  id_ = id;
  prepareCheckedAnswer = true;
  saveAnswer = 0;
  boardCode = nullptr;
  notesMoments = false;
  refusesStore = false;
  activeKeyboard = nullptr;
}

// The prefix is the slot number: a refresh of the RCD page becomes "8:refresh". The result tells
// overrides whether to give their scripted answer or fall back to the plain page's behaviour.
bool NavPage::Note(const std::string& what) {
  if (!log_) return false;
  log_->calls.push_back(std::to_string(PageSlot(id_)) + ":" + what);
  return true;
}

void NavPage::OnBoardIntermediate(instrument::BoardMessage& message) {
  if (log_ && boardCode) boardCode(message.GetCode());
}

bool NavPage::PrepareCheckedShow() {
  if (!Note("prepareChecked")) return true;
  return prepareCheckedAnswer;
}

// A missing customer is logged as "none", so a save without one still shows in the log, for
// example as "8:saveResult none".
int NavPage::SaveResultFor(const std::shared_ptr<Customer>& c) {
  if (!Note("saveResult " + (c ? Utf8(c->GetName()) : std::string("none")))) return ShellPage::SaveResultFor(c);
  return saveAnswer;
}

void NavPage::OnTypedKeySeen(int scanCode, std::optional<char16_t> typed) {
  NoteMoment("typed " + std::to_string(scanCode) + (typed ? " " + std::string(1, static_cast<char>(*typed)) : ""));
}

int NavPage::AddScannedName() {
  if (!Note("addClick " + Utf8(box->Text()) + (BarcodeEntry ? " barcode" : ""))) return ShellPage::AddScannedName();
  return 0;
}

// A test's own activeKeyboard comes first, even on the three pages excluded below.
std::shared_ptr<TypedKeyTarget> NavPage::ActiveKeyboard() {
  if (activeKeyboard) return activeKeyboard();
  // Pages 18, 42 and 49 take keys only while their keyboard is up, which a
  // recording stand-in never shows.
  if (log_ && (id_ == kRecallSelectCustomerPage || id_ == kAutoCreateNamePage || id_ == kAutoMenuPage)) return nullptr;
  return ShellPage::ActiveKeyboard();
}

// Bits 16 to 23 of a key message's lParam carry the scan code: 30 becomes 0x1E0000. The virtual
// key is left 0, so just the scan code identifies the key.
void NavTest::Key(std::uint32_t msg, int scanCode) {
  platform::ui::PostMessage(host_->ContainerWindow(), msg, 0, static_cast<std::intptr_t>(scanCode) << 16);
  Pump();
}

void NavTest::Scan(std::initializer_list<int> codes) {
  for (int c : codes) {
    Key(platform::ui::WM_KEYDOWN, c);
    Key(platform::ui::WM_KEYUP, c);
  }
  // The typing workers wait 5 ms and hand their character to this thread.
  EXPECT_TRUE(PumpUntil([] { return PendingTypedKeys() == 0; }))
      << PendingTypedKeys() << " typed characters never reached the UI thread";
  Pump();
}

// debugSeen_ moves on with every call, so calling this and ignoring the result discards the sounds
// made so far.
std::vector<std::string> NavTest::Sounds() {
  static const testing_support::SoundLines kLines = {
      {"BeepEnabled_\n", "click"}, {"BeepDisabled_\n", "disabled"}, {"BeepGoodResult_\n", "good"},
      {"BeepSave_\n", "save"},     {"PlayError_\n", "error"},
  };
  return testing_support::SoundsSince(DebugLog(), &debugSeen_, kLines);
}

// Accepts several statements separated by semicolons. A failure ends this function but not the
// calling test.
void NavTest::Exec(const std::string& sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(ResultsDatabase(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "") << " in " << sql;
}

// Returns the new row's id for use as Customer_ID. lastSaved marks the customer that SAVE will
// pick.
int NavTest::AddCustomer(const std::string& name, bool lastSaved) {
  Exec("INSERT INTO Customer (Customer_name, last_save, last_recall, last_counter, bar, autoTest_counter) VALUES ('" +
       name + "', " + (lastSaved ? "1" : "0") + ", 0, 1, 0, 1)");
  return static_cast<int>(sqlite3_last_insert_rowid(ResultsDatabase()));
}

}  // namespace nav_test

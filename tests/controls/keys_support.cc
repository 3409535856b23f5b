/*
 * Builds a complete small program around the controls under test and takes it down again. SetUp
 * goes from the bottom up: global flags, directories, databases, UI runtime, control classes, host
 * window, and last the warning message in its page slot. Three test-only classes are created from
 * XAML texts held here; the named elements in those texts are what the OnLoaded methods look up.
 * Tests then act through Click, which posts a click and pumps the host, and read results back from
 * the database or the debug log. TearDown releases the controls before the runtime and closes the
 * databases after it.
 */
#include <sqlite3.h>

#include <sstream>

#include "platform/core/hardware.h"
#include "platform/core/text.h"
#include "store/database.h"
#include "store/language.h"
#include "store/program_state.h"
#include "tests/controls/keys_fixture.h"
#include "tests/support/store_support.h"
#include "tests/support/ui_support.h"

namespace keys_test {

namespace {

// Each id is used twice, in AddResource for the text and in MakeCreate for the class built from
// it; the two must agree.
constexpr std::uint16_t kRootXaml = 250;
constexpr std::uint16_t kEntryXaml = 251;
constexpr std::uint16_t kKeypadXaml = 252;
// The ids share their first part and differ in the second, which keeps the three test classes
// apart at registration.
constexpr platform::ui::ClassId kRootId{0x6B657973ull, 1};
constexpr platform::ui::ClassId kEntryId{0x6B657973ull, 2};
constexpr platform::ui::ClassId kKeypadId{0x6B657973ull, 3};

// The main page's part that matters here: the grid that holds the pages.
constexpr char kRootXamlText[] = R"(<UserControl x:Class="Melkaris.KeysRoot"
    xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
    xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml">
  <Grid x:Name="HostGrid" Background="#FF000000"/>
</UserControl>)";

// A text-entry page laid out as the memory pages are: name box and rest of
// the name above, the keyboard below.
constexpr char kEntryXamlText[] = R"(<UserControl x:Class="Melkaris.KeysEntryPage"
    xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
    xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
    xmlns:local="clr-namespace:Melkaris">
  <Grid x:Name="LayoutRoot" Background="#FF000000">
    <TextBox x:Name="TNameTextBox" Margin="10,60,0,0" Width="200" Height="36" HorizontalAlignment="Left"
             VerticalAlignment="Top" Style="{StaticResource EditNameTextBox}"/>
    <TextBlock x:Name="OstanekTexta" Margin="212,60,0,0" Width="200" Height="36" HorizontalAlignment="Left"
               VerticalAlignment="Top" FontSize="22" Foreground="#FF969696"/>
    <local:QWERTY x:Name="QWERTYKeyboard" Margin="0,120,0,0" HorizontalAlignment="Left" VerticalAlignment="Top"/>
  </Grid>
</UserControl>)";

// The names TNameTextBox and Keyboard are looked up by KeysKeypadPage::OnLoaded; renaming one here
// makes the page fail to load.
constexpr char kKeypadXamlText[] = R"(<UserControl x:Class="Melkaris.KeysKeypadPage"
    xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
    xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
    xmlns:local="clr-namespace:Melkaris">
  <Grid x:Name="LayoutRoot" Background="#FF000000">
    <TextBox x:Name="TNameTextBox" Margin="10,40,0,0" Width="300" Height="36" HorizontalAlignment="Left"
             VerticalAlignment="Top" Style="{StaticResource EditNameTextBox}"/>
    <local:Keyboard x:Name="Keyboard" Margin="10,110,0,0" HorizontalAlignment="Left" VerticalAlignment="Top"/>
  </Grid>
</UserControl>)";

// Has nothing to bind: SetUp itself fetches HostGrid from the created control.
class KeysRoot : public UserControl {
 public:
  platform::HResult OnLoaded() { return platform::S_OK; }
};

// Texts the date page and the keypad show, recognisable as "T<id>".
const std::vector<int> kTextIds = {26, 35, 36, 37, 260, 261, 284, 293, 324};

// Runs an INSERT whose first placeholder is the name and whose optional second one is the parent's
// row id. A negative parent means the statement has no second placeholder.
int Insert(const char* sql, std::u16string_view name, int parent) {
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(ResultsDatabase(), sql, -1, &st, nullptr), SQLITE_OK)
      << sqlite3_errmsg(ResultsDatabase());
  // SQLite wants the length in bytes, two per UTF-16 unit: "ACME" is passed as 8. SQLITE_TRANSIENT
  // makes it copy the text, so the view need not outlive the call.
  sqlite3_bind_text16(st, 1, name.data(), static_cast<int>(name.size() * 2), SQLITE_TRANSIENT);
  if (parent >= 0) sqlite3_bind_int(st, 2, parent);
  EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(ResultsDatabase());
  sqlite3_finalize(st);
  // The row id belongs to the connection's latest insert, so it is read before anything else can
  // insert.
  return static_cast<int>(sqlite3_last_insert_rowid(ResultsDatabase()));
}

}  // namespace

platform::HResult KeysEntryPage::OnLoaded() {
  box = FindName<TextBox>(u"TNameTextBox");
  after = FindName<TextBlock>(u"OstanekTexta");
  keyboard = FindName<QWERTY>(u"QWERTYKeyboard");
  // A missing element fails the load here, so tests need no null checks on the three members.
  if (!box || !after || !keyboard) return platform::E_FAIL;
  keyboard->SetTarget(box, after);
  return platform::S_OK;
}

// Leaves the keypad without a target, unlike the entry page; the keypad tests call SetTarget
// themselves.
platform::HResult KeysKeypadPage::OnLoaded() {
  box = FindName<TextBox>(u"TNameTextBox");
  keypad = FindName<Keyboard>(u"Keyboard");
  if (!box || !keypad) return platform::E_FAIL;
  return platform::S_OK;
}

void KeysTest::SetUp() {
  platform::SetCeddkHardware(false);
  // These flags are globals and would carry over from an earlier test in the same process.
  SoundsAllowed = false;
  MessageShown = false;
  AutoEditMode = false;
  AutoRunMode = false;
  // The tap state is static in Keyboard; a letter left pending by one test would turn the next
  // test's first tap into a replacement.
  Keyboard::ResetTapState();
  platform::ui::ClearInputLog();
  temp_.MakeDir("FlashDisk/Melkaris/Lang");
  temp_.MakeDir("dev");
  // A fatal failure inside a helper ends only that helper; the macro makes it end SetUp as well.
  ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(root_, testing_support::IdTexts(kTextIds)));

  using namespace platform::ui;
  ASSERT_NO_FATAL_FAILURE(testing_support::StartProgramUi(&app_));
  // The program's own controls are registered before any test page is created, because the pages'
  // XAML embeds QWERTY and Keyboard.
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  AddResource(ResourceType::Xaml, kRootXaml, kRootXamlText, "KeysRoot.xaml");
  AddResource(ResourceType::Xaml, kEntryXaml, kEntryXamlText, "KeysEntryPage.xaml");
  AddResource(ResourceType::Xaml, kKeypadXaml, kKeypadXamlText, "KeysKeypadPage.xaml");
  ASSERT_EQ(app_->RegisterUserControl(kRootId, u"KeysRoot", kMelkarisNamespace, MakeCreate<KeysRoot>(kRootXaml)),
            platform::S_OK);
  ASSERT_EQ(app_->RegisterUserControl(kEntryId, u"KeysEntryPage", kMelkarisNamespace,
                                      MakeCreate<KeysEntryPage>(kEntryXaml)),
            platform::S_OK);
  ASSERT_EQ(app_->RegisterUserControl(kKeypadId, u"KeysKeypadPage", kMelkarisNamespace,
                                      MakeCreate<KeysKeypadPage>(kKeypadXaml)),
            platform::S_OK);

  ASSERT_EQ(app_->CreateUserControl(kRootId, &root_control_), platform::S_OK) << LastLoadError();
  HostParameters params;
  params.allowMultipleThreads = true;
  ASSERT_EQ(app_->CreateHost(params, root_control_, &host_), platform::S_OK);
  hostGrid_ = root_control_->FindName<Grid>(u"HostGrid");
  ASSERT_TRUE(hostGrid_);
  // Pages are shown within this grid, so it is announced before any page enters a slot.
  SetPageHost(hostGrid_);

  Ref<UserControl> warning;
  ASSERT_EQ(CreateControl(u"WarningMessage", &warning), platform::S_OK) << LastLoadError();
  warning_ = std::dynamic_pointer_cast<WarningMessage>(warning);
  ASSERT_TRUE(warning_);
  warning_->SetVisibility(Visibility::Collapsed);
  hostGrid_->AddChild(warning_);
  SetPage(kWarningMessagePage, warning_);
  // The result is dropped on purpose: the call moves debugSeen_ past whatever starting up has
  // logged.
  Sounds();
}

void KeysTest::TearDown() {
  // The host is null when SetUp stopped early, and TearDown runs even then.
  if (host_) {
    host_->EndDialog(0);
    host_->PumpMessages();
  }
  // The page table holds references to controls, so it is emptied before the runtime is shut down.
  ResetPageTable();
  warning_.reset();
  hostGrid_.reset();
  root_control_.reset();
  host_.reset();
  app_.reset();
  platform::ui::XamlRuntimeUninitialize();
  CloseLanguageDatabase();
  CloseResultsDatabase();
  MessageShown = false;
  CurrentPageId = kBootScreenPage;
}

platform::HResult KeysTest::CreateControlByName(std::u16string_view className, Ref<UserControl>* out) {
  // The two test pages are registered by this fixture alone, so they are answered here; other
  // names go to the program's CreateControl.
  if (className == u"KeysEntryPage") return app_->CreateUserControl(kEntryId, out);
  if (className == u"KeysKeypadPage") return app_->CreateUserControl(kKeypadId, out);
  return CreateControl(className, out);
}

void KeysTest::Click(const Ref<platform::ui::Element>& e) {
  // A refused click is fatal and returns before the pump; a posted one is handled before Click
  // returns.
  ASSERT_TRUE(host_->PostClick(e)) << "the element " << platform::WideToUtf8(e->Name())
                                   << " is not shown or not enabled, so it cannot be clicked";
  Pump();
}

std::vector<std::string> KeysTest::Sounds() {
  std::string log = testing_support::WithoutTimes(temp_.Read("dev/debug.log"));
  std::vector<std::string> out;
  // An offset into the text with its times removed, the same form debugSeen_ is stored in, so the
  // two stay comparable between calls.
  std::size_t at = debugSeen_;
  while (true) {
    std::size_t click = log.find("BeepEnabled_\n", at);
    std::size_t refuse = log.find("BeepDisabled_\n", at);
    if (click == std::string::npos && refuse == std::string::npos) break;
    // Takes whichever line comes first, to keep the order of the requests. With BeepEnabled_ at 0
    // and BeepDisabled_ at 13 the result is "click", then "disabled".
    if (refuse == std::string::npos || (click != std::string::npos && click < refuse)) {
      out.push_back("click");
      // One character past the match is enough: the same line cannot match again, and the next one
      // lies further on.
      at = click + 1;
    } else {
      out.push_back("disabled");
      at = refuse + 1;
    }
  }
  debugSeen_ = log.size();
  return out;
}

int KeysTest::AddCustomer(std::u16string_view name) {
  // Both flags start at 0, so a test that needs a saved or recalled customer has to set them
  // itself. The -1 says there is no parent to bind.
  return Insert("INSERT INTO Customer (Customer_name, last_save, last_recall) VALUES (?, 0, 0)", name, -1);
}

int KeysTest::AddLocation(int customerId, std::u16string_view name) {
  return Insert("INSERT INTO Location (Location_name, Customer_ID) VALUES (?, ?)", name, customerId);
}

int KeysTest::AddDepartment(int locationId, std::u16string_view name) {
  return Insert("INSERT INTO Department (Department_name, Location_ID) VALUES (?, ?)", name, locationId);
}

std::vector<std::string> KeysTest::Rows(const std::string& sql) {
  return testing_support::Rows(sql);
}

}  // namespace keys_test

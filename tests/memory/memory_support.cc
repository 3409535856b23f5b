
/*
 * Builds and takes down the small running program that the memory page tests work in, and gives
 * them a user's hands and eyes. SetUp opens the databases, starts the UI runtime and the host
 * window, and enters the pages in the page table; TearDown undoes this roughly backwards, waiting
 * for threads first. Clicks and scan codes are posted to the host window and then pumped on the
 * test's own thread, so a handler has run before the helper returns. Sounds are read back from the
 * debug log, and customer rows straight from the results database.
 */
#include "shell/program_reset.h"
#include "app/app.h"
#include "shell/host_window.h"
#include "shell/key_actions.h"
#include "shell/keyboard_input.h"
#include "shell/auto_run.h"
#include "shell/page_switch.h"
#include "memory/memory_navigation.h"
#include "shell/program_flags.h"
#include "app/registration.h"
#include "shell/shell_state.h"
#include "shell/sounds.h"
#include "shell/window_timers.h"
#include "controls/qwerty.h"
#include "instrument/run_control.h"
#include "store/database.h"
#include "store/language.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/memory/memory_fixture.h"
#include "tests/support/shell_host.h"
#include "tests/support/store_support.h"
#include "tests/support/ui_support.h"
#include "shell/shell_page.h"

namespace memory_test {

namespace {

// Resource ids of the two XAML texts that belong to the tests: the host's root and the function
// page. TearDown removes both, so the next SetUp can add them again.
constexpr std::uint16_t kRootXaml = 280;
constexpr std::uint16_t kFunctionXaml = 281;
constexpr platform::ui::ClassId kFunctionId{0x4D454D4Full, 2};
// This one page supplies the slot for the record's type, the save job's action and the registered
// save routine. All three have to agree for a save to reach the routine in SetUp.
constexpr PageId kFunctionPage{1};

constexpr char kFunctionXamlText[] = R"(<UserControl x:Class="Melkaris.MemoryFunctionPage"
    xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
    xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml">
  <Grid x:Name="LayoutRoot" Background="#FF000000"/>
</UserControl>)";

// A function page with a result to save, or (as the AUTO menu) a page
// holding an auto test.
class MemoryFunctionPage : public ShellPage, public AutoMenuSteps {
 public:
  platform::HResult OnLoaded() { return platform::S_OK; }

  // Both roles are off in a new page. SetUp turns savesResult on for page 1, and HoldAutoTest
  // turns holdsTest on for the AUTO menu, so neither page plays the other's part.
  bool savesResult = false;
  bool holdsTest = false;
  std::u16string heldName;
  int heldId = 0;

  bool HasResultToSave() override { return savesResult; }
  // Returns 1 when the save thread took the job and 0 when there is no result or the thread did
  // not start. The job owns the record and is moved into StartSaveThread, so nothing here may
  // touch it afterwards. The customer travels inside the record, where the registered routine
  // picks it up.
  int SaveResultFor(const std::shared_ptr<Customer>& customer) override {
    if (!savesResult) return 0;
    auto job = std::make_unique<SaveJob>();
    job->record = std::make_unique<SaveMeasurement>();
    job->record->SetType(PageSlot(kFunctionPage));
    job->record->HoldCustomer(customer);
    job->action = PageSlot(kFunctionPage);
    return StartSaveThread(std::move(job)) ? 1 : 0;
  }
  // Leaves name and id untouched when no test is held, so callers must look at the return value
  // first.
  bool HeldAutoTest(std::u16string& name, int& id) override {
    if (!holdsTest) return false;
    name = heldName;
    id = heldId;
    return true;
  }
};

// Texts the tests recognise; the formatted ones carry their "%s".
const testing_support::LanguageTexts kTexts = {
    {40, "Delete"},   {260, "T260"},   {261, "T261"},     {265, "LIST %s"}, {266, "ADD %s"},
    {277, "T277"},    {278, "T278"},   {284, "WARNING"},  {311, "NO %s"},   {317, "T317"},
    {318, "YES"},     {319, "NO"},     {324, "T324"},     {364, "AUTO TEST"},
    // The memory menu, information and clearing pages.
    {13, "T13"},      {21, "T21"},     {246, "T246"},     {296, "T296"},    {297, "T297"},
    {321, "T321"},    {334, "T334"},   {392, "T392"},     {393, "T393"},    {396, "T396"},
    {29, "T29"},      {30, "T30"},     {31, "T31"},
    // The level clearing pages.
    {19, "T19"},      {37, "T37"},     {41, "T41"},       {247, "T247"},
};

void ResetState() { ResetProgramState(); }

// Makes a page from its registered class name, collapsed before it joins the grid so that it does
// not show until a page switch asks for it. Returns null after a recorded failure when creation
// fails, and also when the control is not a T; in that second case the page is already in the
// table.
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

// The order matters: program state is reset before anything reads it, the databases are open
// before the level captions load, and the controls are registered before the first page is made.
// The ASSERT_NO_FATAL_FAILURE wrappers stop SetUp when a helper fails, since a fatal failure
// inside a helper ends only that helper.
void MemoryTest::SetUp() {
  ResetState();
  temp_.MakeDir("FlashDisk/Melkaris/Sounds");
  // Holds debug.log, from which Sounds() reads.
  temp_.MakeDir("dev");
  ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
  ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(root_, kTexts));
  LoadLevelCaptions();

  using namespace platform::ui;
  ASSERT_NO_FATAL_FAILURE(testing_support::StartProgramUi(&app_));
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  // The XAML goes in under the same id that MakeCreate gets below, and before the first instance
  // of the page is created.
  AddResource(ResourceType::Xaml, kFunctionXaml, kFunctionXamlText, "MemoryFunctionPage.xaml");
  ASSERT_EQ(app_->RegisterUserControl(kFunctionId, u"MemoryFunctionPage", kMelkarisNamespace,
                                      MakeCreate<MemoryFunctionPage>(kFunctionXaml)),
            platform::S_OK);

  ASSERT_NO_FATAL_FAILURE(testing_support::StartShellHost(*app_, kRootXaml, "MemoryRoot", &host_, &hostGrid_));

  ASSERT_EQ(app_->CreateUserControl(kFunctionId, &function_), platform::S_OK);
  function_->SetVisibility(Visibility::Collapsed);
  hostGrid_->AddChild(function_);
  SetPage(kFunctionPage, function_);
  std::dynamic_pointer_cast<MemoryFunctionPage>(function_)->savesResult = true;
  // Saves the record for the customer that SaveResultFor put into it.
  RegisterRecordSave(PageSlot(kFunctionPage), [](SaveMeasurement& record) { record.Save(record.GetCustomer()); });
  SaveShell shell;
  // Runs when a save wants to go back to the function page. The warning is hidden first, so it
  // does not stay over the page.
  shell.returnToFunctionPage = [] {
    HideWarning();
    ReturnToFunctionPage(true);
  };
  SetSaveShell(shell);

  save_ = MakePage<SaveCustomerMenu>(kSaveCustomerMenuPage, u"SaveCustomerMenu", hostGrid_);
  customers_ = MakePage<SelectCustomer>(kSelectCustomerPage, u"SelectCustomer", hostGrid_);
  locations_ = MakePage<SelectLocation>(kSelectLocationPage, u"SelectLocation", hostGrid_);
  departments_ = MakePage<SelectDepartment>(kSelectDepartmentPage, u"SelectDepartment", hostGrid_);
  comment_ = MakePage<SaveSelectNumber>(kSaveCommentPage, u"SaveSelectNumber", hostGrid_);
  warning_ = MakePage<WarningMessage>(kWarningMessagePage, u"WarningMessage", hostGrid_);
  question_ = MakePage<YesNoMeassageBox>(kYesNoMessagePage, u"YesNoMeassageBox", hostGrid_);
  // One check for every page, covering both failed creation and a wrong class, so the tests can
  // use these members without checking them again.
  ASSERT_TRUE(save_ && customers_ && locations_ && departments_ && comment_ && warning_ && question_);
  InstallPageSwitchActions();
  InstallMemoryNavigation();
  debugSeen_ = 0;
}

void MemoryTest::HoldAutoTest(std::u16string name, int id) {
  Ref<UserControl> menu;
  ASSERT_EQ(app_->CreateUserControl(kFunctionId, &menu), platform::S_OK);
  menu->SetVisibility(Visibility::Collapsed);
  SetPage(kAutoMenuPage, menu);
  auto held = std::dynamic_pointer_cast<MemoryFunctionPage>(menu);
  held->holdsTest = true;
  held->heldName = std::move(name);
  held->heldId = id;
}

// Also runs after a SetUp that stopped early, hence the test on host_. Queued messages and overlay
// threads finish while the pages still exist. Then every reference to a page, the grid, the host
// and the application goes, and the page table is emptied, before the XAML runtime shuts down. The
// databases close last.
void MemoryTest::TearDown() {
  if (host_) host_->PumpMessages();
  // A warning's auto-hide clicks when it ends: in the next test's log, were
  // it left running.
  testing_support::WaitForOverlayThreads();
  sqlErrors_.Verify();
  save_.reset();
  customers_.reset();
  locations_.reset();
  departments_.reset();
  comment_.reset();
  warning_.reset();
  question_.reset();
  function_.reset();
  hostGrid_.reset();
  host_.reset();
  app_.reset();
  ResetPageTable();
  testing_support::StopCursorThreads();
  ResetState();
  platform::ui::XamlRuntimeUninitialize();
  platform::ui::RemoveResource(platform::ui::ResourceType::Xaml, kRootXaml);
  platform::ui::RemoveResource(platform::ui::ResourceType::Xaml, kFunctionXaml);
  CloseLanguageDatabase();
  CloseResultsDatabase();
}

Ref<UserControl> MemoryTest::AddPage(PageId id, std::u16string_view className) {
  return MakePage<UserControl>(id, className, hostGrid_);
}

// False means the click could not be posted. True means it was posted and the queue was handled,
// not that the element reacted, so tests check the effect themselves.
bool MemoryTest::Click(const Ref<platform::ui::Element>& element) {
  if (!host_->PostClick(element)) return false;
  Pump();
  return true;
}

// Returns only once both halves of the press have run, so the caller can check the page at once.
void MemoryTest::PressRow(SelectLevelPage& page, int row) {
  Ref<platform::ui::ListBoxItem> item = page.List()->ItemAt(static_cast<std::size_t>(row));
  ASSERT_TRUE(item) << "the list has no row " << row;
  ASSERT_TRUE(host_->PostClick(item)) << "row " << row << " could not be pressed";
  // The delayed half arrives as a task on this thread 20 ms later.
  EXPECT_TRUE(testing_support::PumpUntil(*host_, [&] { return !page.RowPressPending(); }))
      << "row " << row << "'s press never ran its delayed half";
}

// Finds each key by name: A becomes KeyA, while the slash and the colon have names of their own.
// The character is used as written, so the text must be in the case of the key names. A blank is
// looked up on the page, because SpaceButton is not asked of the keyboard control.
void MemoryTest::Type(UserControl& page, std::u16string_view text) {
  auto keyboard = page.FindName<QWERTY>(u"QWERTYKeyboard");
  ASSERT_TRUE(keyboard);
  for (char16_t c : text) {
    if (c == u' ') {
      ASSERT_TRUE(Click(page.FindElement(u"SpaceButton")));
      continue;
    }
    std::u16string keyName = u"Key" + std::u16string(1, c);
    if (c == u'/') keyName = u"KeySlash";
    if (c == u':') keyName = u"KeyDvopika";
    auto key = keyboard->FindElement(keyName);
    ASSERT_TRUE(key) << "no key for " << static_cast<char>(c);
    ASSERT_TRUE(Click(key)) << "key " << static_cast<char>(c) << " could not be clicked";
  }
}

void MemoryTest::Scan(std::initializer_list<int> codes) {
  for (int c : codes) {
    // The scan code sits in bits 16 to 23 of lParam, as in Windows key messages: 0x1C becomes
    // 0x1C0000. The virtual key is left at 0, so the program has only the scan code to go by.
    platform::ui::PostMessage(host_->ContainerWindow(), platform::ui::WM_KEYDOWN, 0, static_cast<std::intptr_t>(c) << 16);
    platform::ui::PostMessage(host_->ContainerWindow(), platform::ui::WM_KEYUP, 0, static_cast<std::intptr_t>(c) << 16);
    Pump();
  }
  // A typed character is posted to the UI thread after its short delay.
  EXPECT_TRUE(testing_support::PumpUntil(*host_, [] { return PendingTypedKeys() == 0; }))
      << PendingTypedKeys() << " typed characters never reached the UI thread";
  Pump();
}

// Reads the whole log each time, while debugSeen_ remembers how far earlier calls got, so calling
// it also clears what was heard. Tests call it once and ignore the result to start from silence.
std::vector<std::string> MemoryTest::Sounds() {
  static const testing_support::SoundLines kLines = {
      {"BeepEnabled_\n", "click"}, {"BeepDisabled_\n", "disabled"}, {"BeepSave_\n", "save"}, {"PlayError_\n", "error"},
      {"BeepGoodResult_\n", "good"},
  };
  return testing_support::SoundsSince(testing_support::WithoutTimes(temp_.Read("dev/debug.log")), &debugSeen_, kLines);
}

std::vector<std::string> MemoryTest::Rows(const platform::ui::ListBox& list) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < list.ItemCount(); ++i) rows.push_back(Utf8(list.ItemAt(i)->ContentText()));
  return rows;
}

// The visibility check keeps the text of a warning that is already hidden from being taken for a
// new one.
std::string MemoryTest::Message() const {
  if (!warning_->IsVisible()) return "";
  return Utf8(warning_->MessageText()->Text());
}

int MemoryTest::AddCustomer(const std::u16string& name) {
  Customer c;
  EXPECT_EQ(c.Add(name), kNameDone) << "customer " << Utf8(name);
  return c.GetId();
}

void MemoryTest::AddLocation(const std::u16string& name) {
  Location l;
  EXPECT_EQ(l.Add(name), kNameDone) << "location " << Utf8(name);
}

void MemoryTest::AddDepartment(const std::u16string& name) {
  Department d;
  EXPECT_EQ(d.Add(name), kNameDone) << "department " << Utf8(name);
}

// Clears the mark on all customers first, so that at most one row carries it; an unknown id leaves
// none marked.
void MemoryTest::SetLastSaved(int customerId) {
  ExecNarrowSql("UPDATE Customer SET last_save = 0");
  ExecNarrowSql("UPDATE Customer SET last_save = 1 WHERE Customer_ID = ?", {customerId});
}

// A customer that is not stored gives empty strings and zeros, so only the name field tells it
// from a stored one with an empty comment.
CustomerRow MemoryTest::ReadCustomer(const std::string& name) {
  Statement st(ResultsDatabase(),
               std::string_view("SELECT Customer_name, Level_2_Text, Level_3_Text, Comment_Text, last_save, bar "
                                "FROM Customer WHERE Customer_name = ?"));
  const std::u16string wide = platform::Utf8ToWide(name);
  st.Bind({wide});
  CustomerRow row;
  if (st.Step()) {
    row.name = st.ColumnUtf8(0);
    row.level2 = st.ColumnUtf8(1);
    row.level3 = st.ColumnUtf8(2);
    row.comment = st.ColumnUtf8(3);
    row.lastSave = st.ColumnInt(4);
    row.bar = st.ColumnInt(5);
  }
  return row;
}

int MemoryTest::Count(const std::string& sql) { return SelectInt(sql); }

}  // namespace memory_test

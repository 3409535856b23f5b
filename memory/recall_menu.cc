/*
 * Fills the recall list from the stored measurements and turns taps and keys into a choice of
 * record for the viewer. A refill loads the recall customer, swaps it in under the mutex and
 * builds rows that carry the measurement's counter in their text and its id in their tag. A
 * settled tap reads both back, sets the list mode and instance from the id, and either marks the
 * row or opens the viewer. Marks are written in the background, so FinishRecallMarks has to run
 * before a step that depends on the stored mark. Opening the viewer hands it mode, instance and
 * customer.
 */
#include "memory/recall_menu.h"
#include "memory/memory_navigation.h"

#include "controls/navigation_button.h"
#include "memory/recall_viewer.h"
#include "shell/measurement_functions.h"
#include "shell/messages.h"
#include "shell/page_switch.h"
#include "shell/sounds.h"
#include "shell/text_elements.h"
#include "platform/core/text.h"
#include "store/levels.h"
#include "store/program_state.h"
#include "store/recall_lists.h"
#include "store/save_measurement.h"

#include <cstdlib>

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Ref;
using platform::ui::ShowElement;

namespace {

// The language text of a function's name in a list row, by
// Measurement_Type; 0 for a type without one (an auto-test instance shows its
// test's name instead).
int FunctionNameTextId(int type) {
  // The type doubles as a slot number: PageAtSlot turns it into a page, and the page finds the
  // function. AddRow sets a name only for an id above 0, so 0 leaves the name runs as they are.
  const MeasurementFunction* function = FindMeasurementFunction(PageAtSlot(type));
  return function ? function->nameTextId : 0;
}

void SetCaption(const Ref<platform::ui::Button>& button, std::u16string_view text) {
  if (button) button->SetText(text);
}
void SetButtonName(const Ref<platform::ui::Button>& button, std::u16string_view text) {
  if (button) button->SetContent(text);
}

}  // namespace

std::u16string ShortAutoTestName(std::u16string_view name) {
  // The limit counts UTF-16 units without the dots: 24 units pass unchanged, 25 become the first
  // 24 plus "..", so 26 in all.
  if (name.size() <= OnRecallMenu::kAutoTestNameMax) return std::u16string(name);
  return std::u16string(name.substr(0, OnRecallMenu::kAutoTestNameMax)) + u"..";
}

HResult OnRecallMenu::OnLoaded() {
  platform::ui::Binder bind(*this);
  bind.Required(header_, u"header")
      .Required(clear_, u"RecallCLR")
      .Required(layoutRoot_, u"LayoutRoot")
      .Required(customerName_, u"CustomerName")
      .Required(locationName_, u"LocationName")
      .Required(departmentName_, u"DepartmentName")
      .Required(numberName_, u"MeasurementNOName")
      .Required(buttonContent_, u"buttonContent")
      .Required(navBut_, u"NavBut")
      .Required(list_, u"LevelNamesList");
  if (customerName_) customerName_->Click().Add(Delegate::Bind(this, &OnRecallMenu::OnCustomerClick));
  for (const Ref<platform::ui::Button>& nothing : {locationName_, departmentName_, numberName_}) {
    if (nothing) nothing->Click().Add(Delegate::Bind(this, &OnRecallMenu::OnNothingClick));
  }
  if (clear_) clear_->Click().Add(Delegate::Bind(this, &OnRecallMenu::OnClearClick));
  if (navBut_) {
    navBut_->SetClickHandlers(Delegate::Bind(this, &OnRecallMenu::OnNothingClick),
                              Delegate::Bind(this, &OnRecallMenu::OnNothingClick));
  }
  ShowElement(clear_, false);
  return bind.Result();
}

void OnRecallMenu::OnRecallKeyPressed() {
  if (auto viewer = std::dynamic_pointer_cast<STDRecallMeasurement>(GetPage(kViewerPage))) viewer->ResetView();
  OnRecallKey();
}

void OnRecallMenu::OnPageLeft() {
  // What the user does elsewhere (RECALL on a measurement page, a save that
  // moves the mark) starts from the row touched last.
  FinishRecallMarks();
}

// Mode and instance are reset here because the fill passes both to LoadRecallListRows; a leftover
// step filter would list one instance instead of the customer's measurements.
void OnRecallMenu::PrepareSwitchShow() {
  ShowLevelCaptions();
  SetMode(0);
  SetCurrentInstance(-1);
}

// Returns a copy of the pointer taken under the lock. The caller's copy keeps the customer alive
// when a refill on the UI thread replaces customer_ while RECALL is handled on the key-poll
// thread.
std::shared_ptr<Customer> OnRecallMenu::RecallCustomer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return customer_;
}

void OnRecallMenu::ShowLevelCaptions() {
  SetCaption(customerName_, LevelCaption(1));
  SetCaption(locationName_, LevelCaption(2));
  SetCaption(departmentName_, LevelCaption(3));
}

// ---- The list --------------------------------------------------------------------------

void OnRecallMenu::FillMeasurementList() {
  // The rows' last_recall picks the selected row: a touch's mark must be in.
  FinishRecallMarks();
  // Loaded before the lock is taken, so the mutex is held for the pointer swap and not for the
  // store access.
  std::shared_ptr<Customer> customer(LoadLastRecalledCustomer());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    customer_ = customer;
  }
  SetButtonName(locationName_, u"");
  SetButtonName(departmentName_, u"");
  SetButtonName(customerName_, customer ? customer->GetName() : std::u16string());
  // Without a recall customer the list keeps the rows it had.
  if (!customer || !list_) return;

  const std::vector<RecallListRow> rows = LoadRecallListRows(customer->GetId(), mode_, instance_);
  list_->ClearItems();
  int recalledPosition = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) AddRow(rows[i], &recalledPosition, static_cast<int>(i));
  const int count = static_cast<int>(list_->ItemCount());
  if (count > 0) {
    // The index counts back from the end, as the rows stand in reverse of their loading order.
    // With 5 rows and the recalled one loaded at position 1, index 5 - 1 - 1 = 3 is selected; with
    // no recalled row the position stays 0 and the last index, 4, is taken.
    list_->SetSelectedIndex(count - recalledPosition - 1);
    list_->UpdateLayout();
    list_->ScrollIntoView(list_->SelectedItem());
    list_->UpdateLayout();
  }
  PlayButtonSound();
}

void OnRecallMenu::AddRow(const RecallListRow& row, int* recalledPosition, int position) {
  const bool ofAutoTest = row.autoTestInstanceId != -1;
  const bool instanceRow = ofAutoTest && row.type == kAutoTestInstanceType;
  std::u16string autoTestName;
  if (ofAutoTest) {
    // The recalled row of an auto-test also sets the current instance, so a viewer opened without
    // another tap gets that one.
    if (row.lastRecall != 0) instance_ = row.autoTestInstanceId;
    autoTestName = AutoTestNameOfMeasurement(row.measurementId);
  }
  auto block = std::make_shared<platform::ui::TextBlock>();
  for (double size : kRowRunSizes) {
    auto run = std::make_shared<platform::ui::Run>();
    run->SetFontSize(size);
    block->AddInline(run);
  }
  if (row.type == kAutoTestInstanceType) {
    // The whole text replaces the runs with one.
    block->SetText(ShortAutoTestName(autoTestName));
  } else if (const int textId = FunctionNameTextId(row.type); textId > 0) {
    SetTextBlockLinesById(block, textId);
    // The name's short form follows it after a blank, as the step's test
    // name does below: "INSULATION RISO", not "INSULATIONRISO".
    if (block->InlineCount() > 1 && !block->InlineAt(1)->Text().empty()) {
      block->InlineAt(1)->SetText(u" " + block->InlineAt(1)->Text());
    }
  }
  // OnRowPressSettled reads the counter back from these first three characters, so the format and
  // that parsing must change together.
  const std::u16string number = platform::FormatW(u"%03d - ", row.counter);
  if (instanceRow) {
    block->InlineAt(0)->SetText(number + row.marker2Text);
  } else {
    block->InlineAt(0)->SetText(number + block->InlineAt(0)->Text());
  }
  // An instance row has a single run left after SetText and is skipped here; a step row with its
  // runs intact gets the test name in the third.
  if (ofAutoTest && block->InlineCount() > 2) block->InlineAt(2)->SetText(u" " + autoTestName);

  InsertRow(*list_, block)->SetTag(platform::FormatW(u"%03d", row.measurementId));
  if (row.lastRecall == 1) *recalledPosition = position;
}

// ---- Taps --------------------------------------------------------------------------------

void OnRecallMenu::OnRowPressSettled(int indexAtPress, int now) {
  Ref<platform::ui::ListBoxItem> item = list_ ? list_->SelectedItem() : nullptr;
  if (now < 0 || !item) return;
  auto block = std::dynamic_pointer_cast<platform::ui::TextBlock>(item->ContentElement());
  const std::u16string label = block && block->InlineCount() > 0 ? block->InlineAt(0)->Text() : std::u16string();
  // A label starting "007 - " gives "007" and so 7; an empty label gives 0.
  const int counter = std::atoi(platform::WideToUtf8(label.substr(0, 3)).c_str());
  const int measurementId = std::atoi(platform::WideToUtf8(item->Tag()).c_str());
  const int instance = MeasurementInstanceOf(measurementId);
  const int type = MeasurementTypeOf(measurementId);
  instance_ = instance;
  // An id outside an auto-test gives instance -1 and mode 0; a step gives kRecallFilterSteps, the
  // instance's own row 1. Both fields are set before the branch below because OpenViewer passes
  // them to the viewer.
  mode_ = instance == -1 ? 0 : (type != kAutoTestInstanceType ? kRecallFilterSteps : 1);
  if (indexAtPress == now) {
    OpenViewer();
    return;
  }
  // The mark is committed by the store's writer: the touch waits neither for
  // the disk nor for a save's open transaction. Every reader of the mark on
  // this page, and the page's leaving, waits for it instead.
  if (std::shared_ptr<Customer> customer = RecallCustomer()) {
    MarkRecalledByCounterLater(*customer, counter, instance_, mode_);
  }
}

// ---- Keys and buttons ----------------------------------------------------------------------

void OnRecallMenu::OpenViewer() {
  // The viewer loads the measurement the last touch marked.
  FinishRecallMarks();
  auto viewer = std::dynamic_pointer_cast<STDRecallMeasurement>(GetPage(kViewerPage));
  if (viewer) {
    viewer->SetViewMode(mode_);
    viewer->SetAutoTestInstance(instance_);
    viewer->LoadAndShow(RecallCustomer());
  }
  ShowPage(kViewerPage);
}

void OnRecallMenu::OnRecallKey() {
  // RecallLast below depends on the mark, so a tap still being written must be in first.
  FinishRecallMarks();
  std::shared_ptr<Customer> customer = RecallCustomer();
  if (customer && customer->RecallLast()) {
    OpenViewer();
    return;
  }
  ShowShellMessage(kNothingRecalledTextId);
}

bool OnRecallMenu::OnExitKeyPressed() {
  // In mode 0 EXIT leaves recall. In the other modes it falls back to mode 0 and reopens the
  // viewer, with instance_ left as it was, so the next EXIT on this page leaves unless a tap has
  // set another mode.
  if (mode_ == 0) {
    ReturnToFunctionOrBootScreen();
    return true;
  }
  SetMode(0);
  OpenViewer();
  return true;
}

HResult OnRecallMenu::OnCustomerClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  std::shared_ptr<Customer> customer = RecallCustomer();
  if (!customer) {
    ShowWarningNarrow(kNoCustomerWarning);
    return platform::S_OK;
  }
  ShowRecallSelectCustomer(customer);
  return platform::S_OK;
}

HResult OnRecallMenu::OnNothingClick(platform::ui::Element*, const platform::ui::EventArgs&) { return platform::S_OK; }

HResult OnRecallMenu::OnClearClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  YesNoQuestion question;
  question.text = u"CLEAR MEASUREMENT?";
  question.confirmCode = kClearQuestionCode;
  question.yes = Delegate::Bind(this, &OnRecallMenu::OnClearAnswer);
  question.no = Delegate::Bind(this, &OnRecallMenu::OnClearAnswer);
  AskYesNo(question);
  PlayButtonSound();
  return platform::S_OK;
}

HResult OnRecallMenu::OnClearAnswer(platform::ui::Element*, const platform::ui::EventArgs&) {
  // Either answer only closes the question: nothing is deleted here.
  ShowElement(GetPage(kYesNoMessagePage), false);
  MessageShown = false;
  return platform::S_OK;
}

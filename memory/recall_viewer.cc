/*
 * Shows one stored measurement on the page, steps through its screens and prints it, alone or
 * together with the rest of a customer's. LoadAndShow fetches the record and passes it to
 * ShowMeasurement, which writes the header rows, finds the renderer by type and lets it call back
 * into the display operations further down. Printing reads rows back from a container, so a record
 * has to be rendered before it is printed. The customer and the shown record change only under
 * mutex_. OnLoaded must run first, because it binds the elements that the rest writes to.
 */
#include "memory/recall_viewer.h"

#include <algorithm>
#include <array>
#include <vector>

#include "controls/page_utilities.h"
#include "controls/recall_value_split.h"
#include "controls/result_box.h"
#include "memory/printer_port.h"
#include "memory/recall_menu.h"
#include "memory/recall_printing.h"
#include "shell/brushes.h"
#include "shell/messages.h"
#include "shell/page_switch.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/status_icon.h"
#include "shell/usb_disks.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "store/language.h"
#include "store/levels.h"
#include "store/limit_checks.h"
#include "store/program_state.h"
#include "store/recall_lists.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::HResult;
using platform::ui::Delegate;
using platform::ui::Ref;
using platform::ui::ShowElement;
using platform::ui::TextBlock;

namespace {

// A language text kept in a string of its own (GetText's buffer is reused
// by the next read on the thread).
std::u16string T(int textId) { return std::u16string(GetText(textId)); }

// A language text with all its lines, one per line of the element.
std::u16string TextWithLines(int textId) {
  // The load must come directly before the reads: SharedTextLine takes only a line number, so its
  // answer depends on the text loaded last.
  LoadSharedTextLines(textId);
  std::u16string text(SharedTextLine(1));
  for (int line = 2; line <= 6; ++line) {
    std::u16string_view more(SharedTextLine(line));
    if (!more.empty()) text += u"\n" + std::u16string(more);
  }
  return text;
}

// Text 258 takes the screen and the count. Only its two "%d" are replaced;
// any other '%' of a language text prints as it stands.
std::u16string ScreenText(std::u16string_view format, int screen, int count) {
  std::u16string out;
  const int args[2] = {screen, count};
  int used = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // With screen 2 of 3, "%d/%d" becomes "2/3". A third "%d" is copied unchanged since both
    // arguments are used, and the length test keeps a '%' at the very end from reading past the
    // text.
    if (used < 2 && format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'd') {
      out += platform::FormatW(u"%d", args[used++]);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace

// ---- Loading -------------------------------------------------------------------------

HResult STDRecallMeasurement::OnLoaded() {
  // The result is kept and returned at the end, so the handlers are still attached to whatever was
  // found when some element is missing.
  const HResult result = BindElements();
  RecallPrintPageShown = false;
  if (printButton_) printButton_->Click().Add(Delegate::Bind(this, &STDRecallMeasurement::OnPrintClick));
  if (autoTestTab_.get()) {
    autoTestTab_->Checked().Add(Delegate::Bind(this, &STDRecallMeasurement::OnStepsTabChecked));
    autoTestTab_->Unchecked().Add(Delegate::Bind(this, &STDRecallMeasurement::OnStepsTabUnchecked));
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty customer stands in until the first LoadAndShow, so ShownCustomer does not return
    // null after loading.
    customer_ = std::make_shared<Customer>();
  }
  return result;
}

HResult STDRecallMeasurement::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(param1_, u"RecallParam1")
      .Required(param2_, u"RecallParam2")
      .Required(param3_, u"RecallParam3")
      .Required(param4_, u"RecallParam4")
      .Required(functionName_, u"FunctionName")
      .Required(rezultat_, u"rezultat");
  for (int line = 1; line <= kResultLines; ++line) {
    const std::u16string n = platform::FormatW(u"%d", line);
    const std::size_t i = static_cast<std::size_t>(line - 1);
    bind.Required(lineLabels_[i], u"RecallResult" + n + u"Text")
        .Required(lineValues_[i], u"RecallResult" + n + u"Value")
        .Required(lineUnits_[i], u"RecallResult" + n + u"Unit");
  }
  bind.Required(autoTestTab_, u"AUTOTESTTab");
  bind.Optional(firstPage_, u"FirstPage")
      .Optional(secondPage_, u"SecoundPage")
      .Optional(printPage_, u"PrintPage")
      .Optional(data_, u"MeasurementData")
      .Optional(pageBox_, u"RCDPageBox")
      .Optional(pageBox2_, u"RCDBoxPage2")
      .Optional(dateTime_, u"RecallDateTime")
      .Optional(mainResultUnit_, u"MainResultUnit")
      .Optional(parametersLine_, u"RpeParams")
      .Optional(statusIcon_, u"statusicon")
      .Optional(printButton_, u"PrintButton")
      .Optional(selectiveBox_Element_, u"SelectiveBOX")
      .Optional(rampImageTab1_, u"RampImageTab1");
  // Emptied first, so that loading the page again does not leave slots of the earlier binding in
  // front of the new ones, where FunctionElement would find them first.
  functionElements_.clear();
  RecallElementBinder functionBind(bind, functionElements_);
  for (const RecallRendererRow& row : RecallRendererRows()) {
    if (row.bind) row.bind(functionBind);
  }
  // Filled after the binds above, so that the set handed to the renderers holds the elements just
  // found.
  elements_ = Elements{
      .rezultat = rezultat_,
      .statusIcon = statusIcon_,
      .param1 = param1_,
      .param2 = param2_,
      .param3 = param3_,
      .param4 = param4_,
      .autoTestTab = autoTestTab_,
      .mainResultUnit = mainResultUnit_,
      .parametersLine = parametersLine_,
      .selectiveBox = selectiveBox_Element_,
      .rampImageTab1 = rampImageTab1_,
  };
  return bind.Result();
}

// Searches the slots in binding order. The first one with the name wins, and an unknown name gives
// null, which callers have to test.
Ref<platform::ui::Element> STDRecallMeasurement::FunctionElement(std::u16string_view name) const {
  for (const RecallElementSlot& slot : functionElements_) {
    if (slot.name == name) return slot.element;
  }
  return nullptr;
}

// Hands out a shared pointer copied under the lock, so the caller's record stays alive even if
// another one is put in its place right after.
std::shared_ptr<SaveMeasurement> STDRecallMeasurement::ShownRecord() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shown_;
}

std::shared_ptr<Customer> STDRecallMeasurement::ShownCustomer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return customer_;
}

// ---- Opening and the frame -------------------------------------------------------------

void STDRecallMeasurement::LoadAndShow(std::shared_ptr<Customer> customer) {
  RecallPrintPageShown = false;
  screen_ = 1;
  // Renderers write only the elements they need, so whatever the previous record left has to go
  // before the next one is drawn.
  ClearRendered();
  ShowElement(printPage_, false);
  ShowElement(firstPage_, true);
  ShowElement(secondPage_, false);
  std::shared_ptr<SaveMeasurement> shown;
  if (customer) {
    // The recall works on the customer before the lock is taken; mutex_ is held only while the two
    // pointers are exchanged.
    customer->RecallLastFiltered(instance_.load(), viewMode_.load());
    shown = customer->GetRecalledMeasurement();
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    customer_ = customer ? customer : std::make_shared<Customer>();
    shown_ = shown;
  }
  // ShowFooterRows reads the customer back through ShownCustomer, so customer_ must be set before
  // this call. Without a recalled record the page stays as ClearRendered left it.
  if (shown && data_) ShowMeasurement(*data_, *shown);
  layoutRoot_->UpdateLayout();
  ShowScreenText(pageBox_);
}

void STDRecallMeasurement::ClearRendered() {
  rampImage_ = false;
  selectiveBox_ = false;
  CollapseFunctionElements();
  HideResultLines();
  if (statusIcon_) {
    statusIcon_->HideVerdictIcons();
    // A renderer can reach the icon through RecallElements and move it, so its place is set again
    // along with hiding the verdict.
    SetElementMargin(statusIcon_, 162, 22, 0, 210);
  }
  SetSolidColorBrush(param4_, kTabText);
}

void STDRecallMeasurement::CollapseFunctionElements() {
  for (const Ref<platform::ui::Element>& e : {selectiveBox_Element_, Ref<platform::ui::Element>(parametersLine_),
                                              rampImageTab1_, Ref<platform::ui::Element>(autoTestTab_)}) {
    ShowElement(e, false);
  }
  for (const RecallElementSlot& slot : functionElements_) {
    // hide is a set of bits: a slot may ask to be hidden here, before each record in
    // ShowFunctionHeader, at both points or at neither.
    if (slot.hide & kRecallHideOnClear) ShowElement(slot.element, false);
  }
}

void STDRecallMeasurement::ShowScreenText(const Ref<TextBlock>& block) {
  if (block) block->SetText(ScreenText(T(kScreenTextId), screen_.load(), RecallScreenCount.load()));
}

void STDRecallMeasurement::ShowMeasurement(RecallDataContainer& container, const SaveMeasurement& record) {
  ShowHeaderRows(container, record);
  shownCounter_ = record.GetCounter();
  const RecallRendererRow* row = FindRecallRenderer(record.GetType());
  // A null record covers two cases, a type without a renderer row and a record that could not be
  // loaded. Both end with the header rows alone.
  std::unique_ptr<RecalledRecord> loaded = row ? LoadRecalledRecord(record) : nullptr;
  if (!loaded) {
    // The header rows alone; no function header of an earlier measurement
    // stays on the screen.
    ShowFunctionHeader(nullptr, nullptr);
    return;
  }
  // The outcome the page stored is the verdict the renderer shows.
  const std::unique_ptr<SaveMeasurement> stored = LoadMeasurementById(record.GetId());
  // A row that cannot be read again gives -1, the same value as a row stored without an outcome,
  // which leaves the verdict to the renderer.
  loaded->AddInt(kRecallStoredOutcome, stored ? stored->GetStoredMeasPassed() : -1);
  if (!row->headerAfter) ShowFunctionHeader(row, loaded.get());
  row->render(*this, container, *loaded);
  // ShowFunctionHeader first hides the slots marked kRecallHideEachRecord. In this order it also
  // hides such elements when the renderer has just shown them, so headerAfter is not merely a
  // matter of drawing order.
  if (row->headerAfter) ShowFunctionHeader(row, loaded.get());
}

void STDRecallMeasurement::ShowHeaderRows(RecallDataContainer& container, const SaveMeasurement& record) {
  // The page's container is reused from record to record. Without clearing it, rows of a longer
  // earlier record would remain below a shorter one.
  container.Clear();
  const platform::SystemTime t = record.GetDateTime();
  if (dateTime_) {
    dateTime_->SetText(platform::FormatW(u"%02d.%02d.%04d    %02d:%02d:%02d", t.day, t.month, t.year, t.hour,
                                         t.minute, t.second));
  }
  container.SetDataName(T(kFunctionTextId), 1);
  // A type without a renderer row keeps this empty name, so row 1 still gets its caption but no
  // function name.
  RunTexts name{u""};
  if (const RecallRendererRow* row = FindRecallRenderer(record.GetType())) {
    name = RunTexts{row->name};
    // The small part goes to index 1, matching the order in WriteLineRuns, where odd runs take the
    // small font.
    if (row->nameSmall) name[1] = row->nameSmall;
  }
  container.SetDataValue(name, 1);
  container.SetDataName(T(kCommentTextId), 2);
  // A renderer that writes row 2 replaces this comment; for a type without a renderer it stays.
  container.SetDataValue(record.GetComment(), 2);
}

// Hides before it shows, so a call with null arguments serves to clear the header. The text id
// comes from the record when the row has headerTextOf, otherwise from the fixed headerText.
void STDRecallMeasurement::ShowFunctionHeader(const RecallRendererRow* row, const RecalledRecord* record) {
  ShowElement(functionName_, false);
  for (const RecallElementSlot& slot : functionElements_) {
    if (slot.hide & kRecallHideEachRecord) ShowElement(slot.element, false);
  }
  if (!row || !row->header || !record) return;
  const auto header = FunctionElement<TextBlock>(row->header);
  if (!header) return;
  const int textId = row->headerTextOf ? row->headerTextOf(*record) : row->headerText;
  // Id 0 means no text to set: the header element is shown with the text it already has.
  if (textId != 0) header->SetText(TextWithLines(textId));
  ShowElement(header, true);
}

void STDRecallMeasurement::ShowTextLines(const Ref<TextBlock>& block, int textId) {
  if (!block) return;
  block->SetText(TextWithLines(textId));
  ShowElement(block, true);
}

void STDRecallMeasurement::ShowVerdictRow(RecallRows& container, int row, bool passed, bool starred) {
  container.SetDataName(T(kVerdictTextId), row);
  // The star counts only for a pass; a failed measurement reads "NOT OK" whether starred or not.
  container.SetDataValue(passed ? (starred ? u"OK*" : u"OK") : u"NOT OK", row);
}

// Writes six rows from the given one and returns the next free row: starting at 5 it fills 5 to 10
// and returns 11. The customer name comes from the shown customer, the other values from the
// record.
int STDRecallMeasurement::ShowFooterRows(RecallRows& container, const SaveMeasurement& record, int row) {
  const std::shared_ptr<Customer> customer = ShownCustomer();
  container.SetDataName(LevelCaption(1), row);
  container.SetDataValue(customer ? customer->GetName() : std::u16string(), row++);
  container.SetDataName(LevelCaption(2), row);
  container.SetDataValue(record.GetMarker2Text(), row++);
  container.SetDataName(LevelCaption(3), row);
  container.SetDataValue(record.GetMarker3Text(), row++);
  container.SetDataName(T(kCommentTextId), row);
  container.SetDataValue(record.GetComment(), row++);
  container.SetDataName(T(kOperatorTextId), row);
  container.SetDataValue(record.GetOperatorName(), row++);
  const platform::SystemTime t = record.GetDateTime();
  container.SetDataName(T(kDateTextId), row);
  container.SetDataValue(platform::FormatW(u"%02d.%02d.%04d / %02d:%02d:%02d", t.day, t.month, t.year, t.hour,
                                           t.minute, t.second),
                         row++);
  return row;
}

// ---- Screens and keys ------------------------------------------------------------------

void STDRecallMeasurement::ResetView() {
  ShowElement(printPage_, false);
  ShowElement(secondPage_, false);
  ShowElement(firstPage_, true);
}

// The number is raised first and then corrected. With a count of 3 and a printer, the presses from
// screen 1 give the print screen (number back to 1), data rows at 2, more data rows at 3, then 4
// exceeds the count and wraps to 1. Without a printer the first press goes straight to the data
// rows.
void STDRecallMeasurement::OnRecallKey() {
  screen_ = screen_ + 1;
  // Shown again before the screen is chosen, because the branch for screen 3 hides both elements;
  // placed after it, these lines would undo that.
  if (rampImage_) ShowElement(rampImageTab1_, true);
  if (selectiveBox_) ShowElement(selectiveBox_Element_, true);
  if (screen_ > RecallScreenCount.load()) {
    screen_ = 1;
    ShowElement(firstPage_, true);
    ShowElement(secondPage_, false);
    // Cleared on the wrap, so that the next cycle offers the print screen again.
    RecallPrintPageShown = false;
  } else {
    // The scan runs as the results screen is left, so the printer test below sees the devices
    // present now.
    if (screen_ == 2) ScanDevices();
    if (PrinterLink() && !RecallPrintPageShown) {
      ShowElement(secondPage_, false);
      ShowElement(firstPage_, false);
      ShowElement(printPage_, true);
      // The print screen has no number of its own. Stepping back lets the next press reach 2
      // again, where RecallPrintPageShown now leads to the data rows.
      screen_ = screen_ - 1;
      RecallPrintPageShown = true;
    } else {
      ShowElement(printPage_, false);
      ShowElement(firstPage_, false);
      ShowElement(secondPage_, true);
      if (data_ && screen_ == 2) data_->ShowRowsPage1();
      if (data_ && screen_ == 3) {
        data_->ShowRowsPage2();
        ShowElement(printPage_, false);
        ShowElement(selectiveBox_Element_, false);
        ShowElement(rampImageTab1_, false);
      }
    }
  }
  ShowScreenText(pageBox2_);
}

bool STDRecallMeasurement::OnExitKeyPressed() {
  if (viewMode_ == kRecallFilterSteps) {
    // The cast gives null if that page is absent or of another class; the page change still
    // happens, only without refilling the list.
    if (auto menu = std::dynamic_pointer_cast<OnRecallMenu>(GetPage(kRecallMenuPage))) {
      menu->SetMode(kRecallFilterSteps);
      menu->FillMeasurementList();
    }
    ShowPage(kRecallMenuPage);
  } else {
    ShowRecallPage();
  }
  return true;
}

HResult STDRecallMeasurement::OnStepsTabChecked(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  if (auto menu = std::dynamic_pointer_cast<OnRecallMenu>(GetPage(kRecallMenuPage))) {
    menu->SetMode(kRecallFilterSteps);
    // Mode and instance are set before FillMeasurementList, which takes no arguments and so has to
    // work from what the menu already holds.
    menu->SetCurrentInstance(instance_);
    menu->FillMeasurementList();
  }
  ShowPage(kRecallMenuPage);
  return platform::S_OK;
}

HResult STDRecallMeasurement::OnStepsTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  return platform::S_OK;
}

HResult STDRecallMeasurement::OnPrintClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  PrintShownMeasurement();
  return platform::S_OK;
}

void STDRecallMeasurement::PrintShownMeasurement() {
  // Scanned right before the link is tested, so a printer plugged in since the last scan is found.
  ScanDevices();
  if (PrinterLink()) {
    if (data_) Print(*data_);
    PrintEnd();
  } else {
    ShowWarning(printing::kNoPrinterTextId);
  }
  ShowElement(printPage_, false);
  ShowElement(firstPage_, false);
  ShowElement(secondPage_, true);
  if (data_) data_->ShowRowsPage1();
  // Set after printing, not before: redrawing an auto-test run inside Print can go through
  // ShowMainResult, which clears this flag. Left cleared, the next RECALL would offer the print
  // screen again.
  RecallPrintPageShown = true;
  // The print screen left the number at 1, so this makes it 2, the number belonging to the rows
  // just shown.
  screen_ = screen_ + 1;
  ShowScreenText(pageBox2_);
}

bool STDRecallMeasurement::Print(const RecallDataContainer& container) {
  const std::shared_ptr<SaveMeasurement> shown = ShownRecord();
  // Read before the steps are rendered, because the redraw below clears and refills the page's
  // container. Without a shown record, type and number are 0.
  const printing::PrintedMeasurement m =
      ReadPrintedMeasurement(container, shown ? shown->GetType() : 0, shown ? shown->GetCounter() : 0);
  std::vector<printing::PrintedMeasurement> steps;
  if (shown && shown->GetType() == printing::kAutoTestInstanceType) {
    steps = RenderInstanceSteps(shown->GetAutoTestInstanceId());
    // Rendering the steps went through the page's own elements and left the
    // last step's result lines, tabs and flags there: the shown record is
    // drawn again from a clean page.
    if (data_ && &container == data_.get()) {
      ClearRendered();
      ShowMeasurement(*data_, *shown);
    }
    // Each step rendered set shownCounter_ to its own number; this puts back the run's number when
    // no redraw took place.
    shownCounter_ = shown->GetCounter();
  }
  return printing::PrintMeasurement(m, steps);
}


void STDRecallMeasurement::PrintEnd() { printing::PrintEnd(); }

namespace {

std::mutex& FactoryMutex() {
  // Allocated once and never destroyed, so it stays usable in whatever order static objects are
  // built and torn down.
  static auto* m = new std::mutex;
  return *m;
}
// Guarded by FactoryMutex.
STDRecallMeasurement::ContainerFactory& Factory() {
  static auto* f = new STDRecallMeasurement::ContainerFactory;
  return *f;
}

Ref<RecallDataContainer> NewContainer() {
  STDRecallMeasurement::ContainerFactory factory;
  {
    std::lock_guard<std::mutex> lock(FactoryMutex());
    // Copied under the lock and called after it is released. A factory that called
    // SetContainerFactory while the lock was held would block on itself, as the mutex is not
    // recursive.
    factory = Factory();
  }
  return factory ? factory() : nullptr;
}

}  // namespace

void STDRecallMeasurement::SetContainerFactory(ContainerFactory factory) {
  std::lock_guard<std::mutex> lock(FactoryMutex());
  Factory() = std::move(factory);
}

std::vector<printing::PrintedMeasurement> STDRecallMeasurement::RenderInstanceSteps(int instanceId) {
  std::vector<printing::PrintedMeasurement> steps;
  for (const int id : InstanceStepMeasurementIds(instanceId)) {
    const std::unique_ptr<SaveMeasurement> step = LoadMeasurementById(id);
    const Ref<RecallDataContainer> container = NewContainer();
    // A step whose row cannot be loaded is left out, as is every step when no factory is set, so
    // the result can be shorter than the list of ids.
    if (!step || !container) continue;
    ShowMeasurement(*container, *step);
    steps.push_back(ReadPrintedMeasurement(*container, step->GetType(), step->GetCounter()));
  }
  return steps;
}

bool STDRecallMeasurement::PrintAllOfCustomer(std::shared_ptr<Customer> customer) {
  CurrentPageId = kRecallMenuPage;
  RecallPrintPageShown = false;
  screen_ = 1;
  rampImage_ = false;
  selectiveBox_ = false;
  CollapseFunctionElements();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    customer_ = customer;
  }
  ShowElement(printPage_, false);
  ShowElement(firstPage_, false);
  ShowElement(secondPage_, false);
  HideResultLines();
  if (statusIcon_) statusIcon_->HideVerdictIcons();
  // Without a customer nothing is printed; the answer only tells whether a printer is linked.
  if (!customer) return static_cast<bool>(PrinterLink());

  // The customer's measurements in number order; the walk may end before n
  // records (two rows with one number), and only the records filled go on.
  const int n = CountPrintableMeasurements(customer->GetId());
  std::shared_ptr<SaveMeasurement> walker = customer->RecallLast();
  // A customer none of whose rows holds the recall mark still prints.
  if (!walker) walker = std::make_shared<SaveMeasurement>();
  std::vector<std::unique_ptr<SaveMeasurement>> records;
  // LoadFirst moves the walker to the first record, so it does not matter which one RecallLast
  // returned or whether the walker started blank.
  if (walker && walker->LoadFirst(customer.get())) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      shown_ = walker;
    }
    for (int i = 0; i < n; ++i) {
      if (data_) ShowMeasurement(*data_, *walker);
      // The walker is one object that LoadNext refills in place, so each record needs a copy of
      // its own to be sorted later.
      auto copy = std::make_unique<SaveMeasurement>();
      copy->Assign(*walker);
      records.push_back(std::move(copy));
      if (!walker->HasNext(customer.get())) break;
      walker->LoadNext(customer.get());
    }
  }
  // By level-2 text, then level-3 text; the number order stays within.
  std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
    if (a->GetMarker2Text() != b->GetMarker2Text()) return a->GetMarker2Text() < b->GetMarker2Text();
    return a->GetMarker3Text() < b->GetMarker3Text();
  });

  for (const std::unique_ptr<SaveMeasurement>& record : records) {
    auto working = std::make_shared<SaveMeasurement>();
    // The sorted copies serve only for their order and ids. Each record is loaded afresh here, and
    // one that can no longer be loaded is skipped.
    if (!working->LoadById(record->GetId())) continue;
    Ref<RecallDataContainer> container = NewContainer();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Must be set before Print, which takes the type, the number and the auto-test instance from
      // the shown record rather than from the container.
      shown_ = working;
    }
    if (container) ShowMeasurement(*container, *working);
    layoutRoot_->UpdateLayout();
    ShowScreenText(pageBox_);
    // Tested for each record, so a printer lost midway ends the run at once, without PrintEnd.
    if (!PrinterLink()) return false;
    if (container) Print(*container);
    // Blocks the calling thread for a second after each record: 60 records take at least a minute.
    platform::Sleep(1000);
  }
  PrintEnd();
  return true;
}

// ---- Display operations ------------------------------------------------------------------

void STDRecallMeasurement::ShowVerdictIcon(bool passed) {
  if (!statusIcon_) return;
  if (passed) {
    statusIcon_->ShowOk();
  } else {
    statusIcon_->ShowNotOk();
  }
}

void STDRecallMeasurement::ShowMainResult(std::u16string_view value, bool passed) {
  // A newly written main result makes the print screen available again on the next pass through
  // the screens.
  RecallPrintPageShown = false;
  if (passed) {
    rezultat_->ShowPass();
  } else {
    rezultat_->ShowFail();
  }
  // The unit keeps its blank here: "12.5 V" gives "12.5" and " V".
  const ValueParts parts = MainResultParts(value);
  rezultat_->SetText(parts.number);
  if (mainResultUnit_) mainResultUnit_->SetText(parts.unit);
}

void STDRecallMeasurement::ShowParameterTab(std::u16string_view caption, std::u16string_view value,
                                            const Ref<platform::ui::RadioButton>& tab) {
  if (!tab) return;
  tab->SetText(caption);
  tab->SetContent(value);
  ShowElement(tab, true);
}

// Lines count from 1 to 6 and map to index 0 to 5; a number outside gives null. The label, value
// and unit lookups share this range, so the writers below test the label alone to reject a bad
// line.
Ref<TextBlock> STDRecallMeasurement::LineLabel(int line) const {
  return line >= 1 && line <= kResultLines ? lineLabels_[static_cast<std::size_t>(line - 1)] : nullptr;
}
Ref<TextBlock> STDRecallMeasurement::LineValue(int line) const {
  return line >= 1 && line <= kResultLines ? lineValues_[static_cast<std::size_t>(line - 1)] : nullptr;
}
Ref<TextBlock> STDRecallMeasurement::LineUnit(int line) const {
  return line >= 1 && line <= kResultLines ? lineUnits_[static_cast<std::size_t>(line - 1)] : nullptr;
}

namespace {

void WriteLineRuns(const Ref<TextBlock>& label, const RunTexts& runs) {
  // AddInline appends, so runs of an earlier label would otherwise stay in front of the new ones.
  label->ClearInlines();
  for (std::size_t k = 0; k < runs.size(); ++k) {
    if (!runs[k]) continue;
    auto run = std::make_shared<platform::ui::Run>();
    run->SetText(*runs[k]);
    // The size follows the position in runs, not the count of runs added: with index 1 empty, the
    // text at index 2 is still large.
    run->SetFontSize(k % 2 == 0 ? STDRecallMeasurement::kLineLargeRun : STDRecallMeasurement::kLineSmallRun);
    label->AddInline(run);
  }
  ShowElement(label, true);
}

}  // namespace

void STDRecallMeasurement::ShowResultLine(const RunTexts& label, std::u16string_view value, int line) {
  const Ref<TextBlock> text = LineLabel(line), number = LineValue(line), unit = LineUnit(line);
  if (!text) return;
  // The blank is dropped, so "230 V" gives "230" and "V". An empty value gives empty parts, and
  // the line is still shown with its label.
  const ValueParts parts = ResultLineParts(value);
  WriteLineRuns(text, label);
  number->SetText(parts.number);
  ShowElement(number, true);
  unit->SetText(parts.unit);
  ShowElement(unit, true);
}

void STDRecallMeasurement::ShowResultLinePlain(std::u16string_view label, std::u16string_view value, int line) {
  const Ref<TextBlock> text = LineLabel(line), number = LineValue(line), unit = LineUnit(line);
  if (!text) return;
  const std::optional<ValueParts> parts = PlainResultLineParts(value);
  // Unlike ShowResultLine, an empty value leaves the whole line untouched, neither written nor
  // shown.
  if (!parts) return;
  text->SetText(label);
  ShowElement(text, true);
  number->SetText(parts->number);
  ShowElement(number, true);
  unit->SetText(parts->unit);
  ShowElement(unit, true);
}

void STDRecallMeasurement::ShowResultLineNoUnit(const RunTexts& label, std::u16string_view value, int line) {
  const Ref<TextBlock> text = LineLabel(line), number = LineValue(line), unit = LineUnit(line);
  if (!text) return;
  WriteLineRuns(text, label);
  number->SetText(value);
  ShowElement(number, true);
  // The value goes in whole, blanks included. The unit is hidden because an earlier call may have
  // shown one on this line.
  ShowElement(unit, false);
}

void STDRecallMeasurement::ShowTextValueUnit(int textId, std::u16string_view value, const Ref<TextBlock>& label,
                                             const Ref<TextBlock>& number, const Ref<TextBlock>& unit) {
  // An empty value leaves all three elements as they are. Otherwise each one given gets its text,
  // but its visibility is left to the caller.
  if (value.empty()) return;
  const ValueParts parts = SplitValueText(value, UnitBlank::Kept);
  if (label) label->SetText(TextWithLines(textId));
  if (unit) unit->SetText(parts.unit);
  if (number) number->SetText(parts.number);
}

void STDRecallMeasurement::HideResultLines() {
  for (std::size_t i = 0; i < lineLabels_.size(); ++i) {
    ShowElement(lineLabels_[i], false);
    ShowElement(lineValues_[i], false);
    ShowElement(lineUnits_[i], false);
  }
  for (const Ref<platform::ui::RadioButton>& tab : {param1_.ref(), param2_.ref(), param3_.ref(), param4_.ref()}) {
    ShowElement(tab, false);
  }
}

void STDRecallMeasurement::PlaceLine(int line, int top, int bottom, LineSpan label, LineSpan value, LineSpan unit) {
  constexpr float kLineHeight = 25;
  // Label, value and unit stand on one baseline: the value shares the
  // label's face and top, the unit's smaller face sits lower in its box by
  // the difference of the two faces' ascents (21 px over 16 px).
  constexpr int kUnitDrop = 5;
  // The unit's box takes the blank the unit keeps in front of it, so that
  // a unit sized for its letters alone is not cut.
  constexpr float kUnitBlank = 6;
  SetElementMargin(LineLabel(line), label.left, top, label.right, bottom);
  SetElementSize(LineLabel(line), label.width, kLineHeight);
  SetElementMargin(LineValue(line), value.left, top, value.right, bottom);
  SetElementSize(LineValue(line), value.width, kLineHeight);
  // The bottom margin shrinks by what the top gains, which moves the box down and keeps the sum:
  // top 100 and bottom 60 become 105 and 55.
  SetElementMargin(LineUnit(line), unit.left, top + kUnitDrop, unit.right, bottom - kUnitDrop);
  // A unit width of 20 becomes 26. The value and label widths are taken as given.
  SetElementSize(LineUnit(line), unit.width + kUnitBlank, kLineHeight);
}

/*
 * Asks before deleting stored records and carries out the deletion of the newest result and of
 * unused auto tests. SetMode keeps what is to be cleared and shows its name; clearing that record
 * or the whole memory is handed on through ShowClearRequest. The other two click handlers first
 * check that there is something to delete, then Ask binds the deleting method to YES. Because YES
 * arrives later, OnClearLastResultClick leaves the instance, its counter and the last-saved mark
 * behind for DeleteLastResult.
 */
#include "memory/clear_confirmation.h"
#include "memory/memory_navigation.h"

#include <string>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "shell/message_boxes.h"
#include "shell/messages.h"
#include "shell/page_ids.h"
#include "shell/page_switch.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "store/auto_tests.h"
#include "store/clearing.h"
#include "store/language.h"
#include "store/levels.h"
#include "store/memory_counts.h"
#include "store/program_state.h"
#include "store/save_measurement.h"
#include "store/settings.h"

using platform::HResult;
using platform::ui::Delegate;

namespace {

constexpr int kLevel1ClearMode = 31;
constexpr int kLevel2ClearMode = 32;
constexpr int kLevel3ClearMode = 33;
constexpr int kWholeMemoryCaptionTextId = 13;
constexpr int kWholeMemoryValueTextId = 21;
constexpr int kNextNumberSettingId = 81;
constexpr int kBuiltInCustomerId = -1;

}  // namespace

HResult ClearConformationDialog::FindElements() {
  platform::ui::Binder bind(*this);
  bind.Optional(header_, u"HeaderText")
      .Required(layoutRoot_, u"LayoutRoot")
      .Required(clearResults_, u"ClearResults")
      .Required(clearAutoTests_, u"ClearAutoTests")
      .Required(clearLocation_, u"ClearLocation")
      .Required(clearName_, u"ClearName");
  return bind.Result();
}

HResult ClearConformationDialog::OnLoaded() {
  const HResult hr = FindElements();
  if (platform::Failed(hr)) return hr;
  // Reached only after FindElements succeeded, as the buttons are used from here on without a
  // check. clearName_ gets no handler: it only shows the target.
  clearLocation_->Click().Add(Delegate::Bind(this, &ClearConformationDialog::OnClearRecordClick));
  clearResults_->Click().Add(Delegate::Bind(this, &ClearConformationDialog::OnClearLastResultClick));
  clearAutoTests_->SetVisibility(platform::ui::Visibility::Visible);
  clearAutoTests_->Click().Add(Delegate::Bind(this, &ClearConformationDialog::OnClearAutoTestsClick));
  return hr;
}

// Hands out a shared copy, so the customer stays alive for the caller even if SetMode or a click
// replaces record_ meanwhile.
std::shared_ptr<Customer> ClearConformationDialog::Record() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return record_;
}

void ClearConformationDialog::SetMode(int mode, std::shared_ptr<Customer> record) {
  mode_ = mode;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    record_ = record;
  }
  // The location and department are plain pointers reached through the customer, which the record
  // parameter keeps alive here. A missing link shows as an empty name, and an unlisted mode leaves
  // the texts as they were.
  Location* location = record ? record->GetCurrentLocation() : nullptr;
  switch (mode) {
    case kClearAllMode:
      clearName_->SetText(GetText(kWholeMemoryCaptionTextId));
      clearName_->SetContent(GetText(kWholeMemoryValueTextId));
      break;
    case kLevel1ClearMode:
      clearName_->SetText(LevelCaption(1));
      clearName_->SetContent(record ? record->GetName() : u"");
      break;
    case kLevel2ClearMode:
      clearName_->SetText(LevelCaption(2));
      clearName_->SetContent(location ? location->GetName() : u"");
      break;
    case kLevel3ClearMode: {
      Department* department = location ? location->GetCurrentDepartment() : nullptr;
      clearName_->SetText(LevelCaption(3));
      clearName_->SetContent(department ? department->GetName() : u"");
      break;
    }
    default: break;
  }
}

// Only the YES action differs between the questions; NO goes to OnQuestionNo for all of them,
// which deletes nothing.
void ClearConformationDialog::Ask(const std::u16string& text, Delegate yes) {
  YesNoQuestion question;
  question.text = text;
  question.confirmCode = kQuestionCode;
  question.yes = std::move(yes);
  question.no = Delegate::Bind(this, &ClearConformationDialog::OnQuestionNo);
  PlayButtonSound();
  AskYesNo(question);
}

HResult ClearConformationDialog::OnClearRecordClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  // The built-in customer has a row of its own, so a count of 1 means that no other customer is
  // stored.
  if (CountCustomerRows() < 2) {
    ShowHeaderWarning(kNothingStoredTextId);
    return platform::S_OK;
  }
  PlayButtonSound();
  MessageShown = true;
  ShowClearRequest(mode_.load(), Record(), 0);
  return platform::S_OK;
}

std::u16string ClearConformationDialog::ResultQuestion(std::u16string_view text, std::u16string_view customer,
                                                       std::u16string_view location,
                                                       std::u16string_view department, int counter) {
  std::u16string q(text);
  q += u"\n ";
  q += customer;
  // A department is written with its location's place even when the location is nameless: A, B, C
  // and 12 end in "A/B/C: 12", while A, no location and C end in "A//C: 12".
  if (!department.empty()) {
    q += u"/";
    q += location;
    q += u"/";
    q += department;
  } else if (!location.empty()) {
    q += u"/";
    q += location;
  }
  q += u": " + platform::Utf8ToWide(std::to_string(counter));
  return q;
}

std::u16string ClearConformationDialog::InstanceQuestion(std::u16string_view text, std::u16string_view customer,
                                                         int counter) {
  // Text T, customer A and counter 12 give " T", a line break and " A: 12?".
  std::u16string q = u" ";
  q += text;
  q += u"\n ";
  q += customer;
  q += u": " + platform::Utf8ToWide(std::to_string(counter)) + u"?";
  return q;
}

HResult ClearConformationDialog::OnClearLastResultClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  if (CountStoredMeasurements() <= 0) {
    ShowHeaderWarning(kNothingStoredTextId);
    return platform::S_OK;
  }
  const int customerId = NewestMeasurementCustomerId();
  const int instance = NewestMeasurementInstanceId();
  // Kept in the members because DeleteLastResult runs from the question's YES and needs them then;
  // -1 marks a single measurement outside any auto-test instance.
  instance_ = instance;
  instanceCounter_ = instance != -1 ? AutoTestInstanceCounter(instance) : -1;
  // The mark has to be set before the load, which finds the customer by it; DeleteLastResult loads
  // by the same mark and so reaches the customer named in the question.
  MarkCustomerLastSaved(customerId);
  std::shared_ptr<Customer> customer(LoadLastSavedCustomer());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    record_ = customer;
  }
  // Nothing of the built-in customer's is cleared here: its rows are the
  // auto tests' unsaved steps.
  if (!customer || customer->GetId() == kBuiltInCustomerId) {
    ShowHeaderWarning(kNothingStoredTextId);
    return platform::S_OK;
  }
  if (instance != -1) {
    Ask(InstanceQuestion(GetText(kInstanceQuestionTextId), customer->GetName(), instanceCounter_.load()),
        Delegate::Bind(this, &ClearConformationDialog::DeleteLastResult));
    return platform::S_OK;
  }
  std::shared_ptr<SaveMeasurement> last = customer->RecallLast();
  if (!last) {
    ShowHeaderWarning(kNothingStoredTextId);
    return platform::S_OK;
  }
  // The customer's level texts name its current location and department.
  const std::u16string locationName = customer->GetLevel2Text();
  const std::u16string departmentName = customer->GetLevel3Text();
  Ask(ResultQuestion(GetText(kResultQuestionTextId), customer->GetName(), locationName, departmentName,
                     last->GetCounter()),
      Delegate::Bind(this, &ClearConformationDialog::DeleteLastResult));
  return platform::S_OK;
}

HResult ClearConformationDialog::DeleteLastResult(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayGoodResultSound();
  std::shared_ptr<Customer> customer(LoadLastSavedCustomer());
  const int instance = instance_.load();
  // An instance of -1 deletes the one measurement through its record, any other value the rows of
  // the whole instance. Without a customer neither branch runs.
  if (customer && instance == -1) {
    if (std::shared_ptr<SaveMeasurement> last = customer->RecallLast()) last->Delete();
  } else if (customer) {
    const int counter = instanceCounter_.load();
    MarkMeasurementBeforeRecalled(customer->GetId(), counter);
    // Read before the deletion, as the rows that carry the instance's numbers are gone after it.
    const int lastNumber = AutoTestInstanceLastCounter(instance);
    DeleteAutoTestInstanceRows(instance);
    // The next number goes back only when the instance held the last
    // numbers given out; otherwise a customer still holds the numbers after it.
    std::unique_ptr<Setting> next = GetIntSetting(kNextNumberSettingId);
    // With numbers 12 to 15 and a next number of 16, 15 equals 16 - 1 and the setting returns to
    // 12. Had 16 been given out since, the next number would be 17 and stay. A counter of -1 or a
    // missing setting changes nothing.
    if (next && counter >= 0 && lastNumber == next->GetValue() - 1) {
      UpdateIntSetting(Setting(kNextNumberSettingId, counter));
    }
  }
  platform::Sleep(kDeletedSoundDelayMs);
  PlaySaveSound();
  MessageShown = false;
  return platform::S_OK;
}

HResult ClearConformationDialog::OnClearAutoTestsClick(platform::ui::Element*, const platform::ui::EventArgs&) {
  if (CountAutoTests() <= 0) {
    ShowHeaderWarning(kNoAutoTestsTextId);
    return platform::S_OK;
  }
  Ask(GetText(kClearAutoTestsQuestionTextId), Delegate::Bind(this, &ClearConformationDialog::DeleteUnusedAutoTests));
  return platform::S_OK;
}

HResult ClearConformationDialog::DeleteUnusedAutoTests(platform::ui::Element*, const platform::ui::EventArgs&) {
  int removed = 0;
  for (int id : StoredAutoTestIds()) {
    // Unsaved and saved step measurements both count as use: one of either kind keeps the auto
    // test.
    if (CountUnsavedAutoTestMeasurements(id) + CountSavedAutoTestMeasurements(id) != 0) continue;
    DeleteAutoTestWithSteps(id);
    ++removed;
  }
  platform::Sleep(kAutoTestsSoundDelayMs);
  if (removed == 0) {
    PlayErrorSound();
  } else {
    PlayGoodResultSound();
  }
  return platform::S_OK;
}

HResult ClearConformationDialog::OnQuestionNo(platform::ui::Element*, const platform::ui::EventArgs&) {
  if (auto box = YesNoBox()) box->SetVisibility(platform::ui::Visibility::Collapsed);
  MessageShown = false;
  PlayButtonSound();
  return platform::S_OK;
}

// Runs on the key-poll thread, so the mode is read atomically and the customer through Record(),
// which takes the lock. An unlisted mode opens no page.
void ClearConformationDialog::OnExitKey() {
  switch (mode_.load()) {
    case kLevel1ClearMode: ShowClearLevel1(Record()); break;
    case kLevel2ClearMode: ShowClearLevel2(Record()); break;
    case kLevel3ClearMode: ShowClearLevel3(Record()); break;
    case kClearAllMode: ShowPage(kMemoryMenuPage); break;
    default: break;
  }
}

bool ClearConformationDialog::OnExitKeyPressed() {
  OnExitKey();
  return true;
}


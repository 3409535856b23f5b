/*
 * Runs the question and notice boxes: a caller fills in text, icons and a code, and the click
 * decides what follows. In the yes/no box a supplied handler takes precedence over the code.
 * Without one, YES clears the whole memory or deletes one level of the kept record, as the code
 * says, and NO closes by code. The page switches around a level delete go through installed
 * callbacks, which have a mutex of their own, while the record and the supplied handlers are
 * shared under the box's mutex.
 */
#include "shell/message_boxes.h"

#include "platform/ui/binder.h"

#include "shell/pages.h"
#include "shell/shell_page.h"
#include "shell/sounds.h"
#include "shell/warning_message.h"
#include "platform/core/clock.h"
#include "store/database.h"
#include "store/language.h"
#include "store/levels.h"
#include "store/save_measurement.h"
#include "store/settings.h"
#include "shell/text_elements.h"


namespace {

using platform::HResult;
using platform::ui::Button;
using platform::ui::Grid;
using platform::ui::Ref;
using platform::ui::ShowElement;
using platform::ui::TextBlock;
using platform::ui::Visibility;

constexpr int kYesTextId = 318;
constexpr int kNoTextId = 319;
constexpr int kAltYesTextId = 56;
constexpr int kAltNoTextId = 326;
constexpr int kClearAllQuestionTextId = 396;
constexpr std::uint32_t kClearAllSoundDelayMs = 200;

std::mutex gActionsMutex;  // guards gActions
ClearMemoryActions gActions;

// Returns a copy so that the callbacks run without gActionsMutex held; one of them may then
// install a new set without a deadlock.
ClearMemoryActions Actions() {
  std::lock_guard<std::mutex> lock(gActionsMutex);
  return gActions;
}

// The icons of a question: warning or error; neither leaves them as they are.
void SetIcons(const Ref<Grid>& warning, const Ref<Grid>& error, bool warningIcon, bool errorIcon) {
  // The warning flag is tested first, so with both flags set only the warning icon shows.
  if (warningIcon) {
    ShowElement(warning, true);
    ShowElement(error, false);
  } else if (errorIcon) {
    ShowElement(warning, false);
    ShowElement(error, true);
  }
}

}  // namespace

void SetClearMemoryActions(ClearMemoryActions actions) {
  std::lock_guard<std::mutex> lock(gActionsMutex);
  gActions = std::move(actions);
}

// --- YesNoMeassageBox -------------------------------------------------------

HResult YesNoMeassageBox::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(messageText_, u"MessageText")
      .Required(yes_, u"MessageYes")
      .Required(no_, u"MessageNo")
      .Optional(warning_, u"Warning")
      .Optional(error_, u"Error")
      .Optional(headerText_, u"HeaderText");
  return bind.Result();
}

HResult YesNoMeassageBox::OnLoaded() {
  HResult hr = BindElements();
  if (platform::Failed(hr)) return hr;
  // Attached at load, ahead of the handlers that callers supply later: OnYes counts on running
  // before them on a click.
  yes_->Click().Add(platform::ui::Delegate::Bind(this, &YesNoMeassageBox::OnYes));
  no_->Click().Add(platform::ui::Delegate::Bind(this, &YesNoMeassageBox::OnNo));
  ShowElement(error_, false);
  ShowElement(warning_, true);
  std::lock_guard<std::mutex> lock(mutex_);
  yesHandler_ = {};
  return hr;
}

// Both public variants end here and differ only in their caption ids. Supplied handlers and the
// level record are left alone, so a caller sets those separately.
void YesNoMeassageBox::ConfigureWith(int yesTextId, int noTextId, std::u16string_view text, bool showYes,
                                     bool showNo, bool warningIcon, bool errorIcon, int confirmCode) {
  ShowElement(yes_, showYes);
  ShowElement(no_, showNo);
  SetIcons(warning_, error_, warningIcon, errorIcon);
  SetButtonContentById(yes_, yesTextId);
  SetButtonContentById(no_, noTextId);
  messageText_->SetText(text);
  confirmCode_.store(confirmCode);
}

void YesNoMeassageBox::Configure(std::u16string_view text, std::u16string_view /*secondText*/, bool showYes,
                                 bool showNo, bool warningIcon, bool errorIcon, int confirmCode) {
  ConfigureWith(kYesTextId, kNoTextId, text, showYes, showNo, warningIcon, errorIcon, confirmCode);
}

void YesNoMeassageBox::ConfigureAlt(std::u16string_view text, std::u16string_view /*secondText*/, bool showYes,
                                    bool showNo, bool warningIcon, bool errorIcon, int confirmCode) {
  ConfigureWith(kAltYesTextId, kAltNoTextId, text, showYes, showNo, warningIcon, errorIcon, confirmCode);
}

// The delegate is kept as well as attached: detaching it later needs the same delegate, and OnYes
// tests the kept one to tell whether the caller or the code answers.
void YesNoMeassageBox::SetYesHandler(const platform::ui::Delegate& handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  yesHandler_ = handler;
  if (handler) yes_->Click().Add(handler);
}

void YesNoMeassageBox::SetNoHandler(const platform::ui::Delegate& handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  noHandler_ = handler;
  if (handler) no_->Click().Add(handler);
}

// Detaches before forgetting, because Remove needs the kept delegates. It takes mutex_ itself, so
// call it with that mutex released.
void YesNoMeassageBox::DropSuppliedHandlers() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (yesHandler_) yes_->Click().Remove(yesHandler_);
  if (noHandler_) no_->Click().Remove(noHandler_);
  yesHandler_ = {};
  noHandler_ = {};
}

void YesNoMeassageBox::SetClearRequest(int confirmCode, std::shared_ptr<Customer> levelRecord, int clearMode) {
  // A forgotten handler that stayed attached would still answer the box's
  // own question, so it is detached as well.
  DropSuppliedHandlers();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    levelRecord_ = std::move(levelRecord);
  }
  confirmCode_.store(confirmCode);
  clearMode_.store(clearMode);
  // Other requests keep the text that is already shown; 1009 with mode 1, for example, does not
  // change it.
  if (confirmCode == kClearAllCode && clearMode == 0) {
    messageText_->SetText(GetText(kClearAllQuestionTextId));
  }
}

// The shared copy keeps the record alive for the caller even when another request replaces it
// meanwhile.
std::shared_ptr<Customer> YesNoMeassageBox::LevelRecord() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return levelRecord_;
}

HResult YesNoMeassageBox::OnYes(platform::ui::Element*, const platform::ui::EventArgs&) {
  // Read once, so that a code stored by another thread during the action cannot change the branch
  // taken.
  const int code = confirmCode_.load();
  // ClearWholeMemory plays the click itself, so it is left out here for that code to keep it from
  // sounding twice.
  if (code != kClearAllCode) PlayButtonSound();
  // Only the flag is taken under the lock. DropSuppliedHandlers locks the same non-recursive mutex
  // and would deadlock if it were still held.
  bool supplied;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    supplied = static_cast<bool>(yesHandler_);
  }
  if (supplied) {
    // The supplied handler runs on this same click, after this one.
    DropSuppliedHandlers();
    // The box does not record which page supplied the handler, so the answer is announced through
    // ForEachShellPage.
    ForEachShellPage([](ShellPage& page) { page.OnSuppliedYesAnswered(); });
    SetVisibility(Visibility::Collapsed);
    MessageShown.store(false);
    // Leaving here keeps the box's own deletes from running on top of the caller's answer.
    return platform::S_OK;
  }
  // Opened only when the box acts itself. The whole-memory clear gets it by reference to commit
  // early; the level deletes rely on the Commit after the switch.
  store::Transaction transaction;
  MessageShown.store(false);
  switch (code) {
    case kClearAllCode:
      ClearWholeMemory(transaction);  // commits before its settings and sound
      break;
    case kClearCustomerCode:
    case kClearLocationCode:
    case kClearDepartmentCode:
      DeleteLevel(code);
      break;
    // A code without an action, such as 877777 with no handler supplied, only closes the box.
    default:
      break;
  }
  transaction.Commit();
  SetVisibility(Visibility::Collapsed);
  MessageShown.store(false);
  return platform::S_OK;
}

void YesNoMeassageBox::ClearWholeMemory(store::Transaction& transaction) {
  PlayButtonSound();
  DeleteAllStoredResults();
  // Committed at this point, the deletion does not wait for the settings writes or the pause
  // below.
  transaction.Commit();
  SaveStoredCountSetting(1);
  for (int id : {84, 85}) SaveIntSetting(Setting(id, 1));
  // Blocks the click's own thread for 200 ms, which sets the save sound apart from the click
  // sound.
  platform::Sleep(kClearAllSoundDelayMs);
  StartSaveSoundThread();
}

// Works on copies of the record and the callbacks, with no lock held during the delete. A failure
// asks the whole-memory question and stops; a success goes on to the clear page of the same level.
// With code 32, for example, the record's current location is deleted by name, the record's name
// is shown again and showClearLevel2 receives the record.
void YesNoMeassageBox::DeleteLevel(int code) {
  std::shared_ptr<Customer> record = LevelRecord();
  const ClearMemoryActions actions = Actions();
  // A request without its record (or its current level) deletes nothing and
  // counts as a failed delete.
  Location* location = record ? record->GetCurrentLocation() : nullptr;
  bool deleted = false;
  switch (code) {
    case kClearCustomerCode:
      // The built-in customer holds the auto tests' unsaved steps and must
      // stay: its delete counts as a failed one.
      deleted = record && record->GetId() != kAutoCustomerId && record->Delete() != 0;
      break;
    case kClearLocationCode:
      deleted = location && DeleteLocationByName(*location);
      break;
    case kClearDepartmentCode: {
      // The department is reached through the location, so without a current location there is
      // none to delete and the delete counts as failed.
      Department* department = location ? location->GetCurrentDepartment() : nullptr;
      deleted = department && DeleteDepartmentByName(*department);
      break;
    }
  }
  if (!deleted) {
    if (actions.askClearAllMemory) actions.askClearAllMemory();
    return;
  }
  if (code == kClearCustomerCode) {
    // The deleted customer cannot be shown any more, so the last recalled one takes its place,
    // also as the kept record, and a later LevelRecord() does not return the deleted one.
    record = std::shared_ptr<Customer>(ActivateCustomer(LoadLastRecalledCustomer()));
    std::lock_guard<std::mutex> lock(mutex_);
    levelRecord_ = record;
  } else {
    // The customer itself survives a location or department delete, so the same record is used on.
    // It cannot be null here, as a missing record leaves deleted false.
    record->ShowName();
    record->MarkLastSaved();
  }
  // The last branch can only mean 33: a code outside the three levels leaves deleted false and has
  // returned above.
  const auto& show = code == kClearCustomerCode   ? actions.showClearLevel1
                     : code == kClearLocationCode ? actions.showClearLevel2
                                                  : actions.showClearLevel3;
  if (show) show(record);
}

HResult YesNoMeassageBox::OnNo(platform::ui::Element*, const platform::ui::EventArgs&) {
  bool supplied;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    supplied = static_cast<bool>(noHandler_);
  }
  // The box clicks only for its own answer here, unlike OnYes, which also clicks ahead of a
  // supplied handler unless the code is 1009.
  if (!supplied) PlayButtonSound();
  MessageShown.store(false);
  if (supplied) {
    // Drops both handlers, so that a YES supplied for this question cannot answer the next one.
    DropSuppliedHandlers();
    SetVisibility(Visibility::Collapsed);
    MessageShown.store(false);
    return platform::S_OK;
  }
  CloseByCode();
  return platform::S_OK;
}

void YesNoMeassageBox::CloseByCode() {
  const int code = confirmCode_.load();
  switch (code) {
    case kClearAllCode:
    case kUpdateOfferCode:
      SetVisibility(Visibility::Collapsed);
      break;
    case kClearCustomerCode:
    case kClearLocationCode:
    case kClearDepartmentCode:
      // The level codes return to the confirmation page with the kept record, which is null when
      // no request has set one.
      if (auto back = Actions().showClearConfirmation) back(code, LevelRecord());
      break;
    default:
      break;
  }
  // Reached for every code, so the box also closes for an unknown code or when the callback is
  // unset.
  MessageShown.store(false);
  SetVisibility(Visibility::Collapsed);
}

// --- OKMeassage -------------------------------------------------------------

HResult OKMeassage::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(messageText_, u"MessageText")
      .Required(yes_, u"MessageYes")
      .Optional(warning_, u"Warning")
      .Optional(error_, u"Error")
      .Optional(headerText_, u"HeaderText");
  return bind.Result();
}

HResult OKMeassage::OnLoaded() {
  HResult hr = BindElements();
  if (platform::Failed(hr)) return hr;
  // This box takes no supplied handlers, so it needs neither a mutex nor a choice between two
  // answers.
  yes_->Click().Add(platform::ui::Delegate::Bind(this, &OKMeassage::OnOk));
  ShowElement(error_, false);
  ShowElement(warning_, true);
  return hr;
}

void OKMeassage::Configure(std::u16string_view text, std::u16string_view, bool showButton, bool,
                           bool warningIcon, bool errorIcon, int confirmCode) {
  // With the button collapsed the box has no click that closes it, so the caller has to take it
  // down.
  ShowElement(yes_, showButton);
  SetIcons(warning_, error_, warningIcon, errorIcon);
  messageText_->SetText(text);
  // Kept only for ConfirmCode() to report; OnOk closes the box the same way whatever the code is.
  confirmCode_.store(confirmCode);
}

HResult OKMeassage::OnOk(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  MessageShown.store(false);
  SetVisibility(Visibility::Collapsed);
  return platform::S_OK;
}

/*
 * Drives a message box with a small and a full layout: header, text, OK button and a thread that
 * closes the box after a delay. Header, text and auto-hide steps go through MarkMessageStep, which
 * numbers the messages, so that a sleeping auto-hide thread can tell whether its own message is
 * still current. OnOk and AutoHide both collapse the box, clear MessageShown and start a
 * measurement waiting in StartAfterOk. OnLoaded must have succeeded first, because the methods use
 * the bound elements unchecked.
 */
#include "shell/warning_message.h"
#include "shell/page_ids.h"

#include "platform/ui/binder.h"

#include <algorithm>
#include <mutex>

#include "shell/lead_compensation.h"
#include "shell/pages.h"
#include "shell/sounds.h"
#include "instrument/run_control.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/core/thread.h"
#include "store/language.h"


namespace {

using platform::HResult;
using platform::ui::Button;
using platform::ui::Grid;
using platform::ui::ShowElement;
using platform::ui::TextBlock;
using platform::ui::Thickness;
using platform::ui::Visibility;


std::atomic<RestoreSelectionHook> gRestoreSelection{nullptr};

// The auto-hide threads that have not ended yet, so that whoever tears the
// overlays down can wait for them instead of leaving them to wake later.
platform::CountedThreads& AutoHides() {
  // Never destroyed: a thread may end after static destruction began.
  static auto* const threads = new platform::CountedThreads;
  return *threads;
}

// The (type, kind) pairs whose text the box shows.
bool IsListedMessage(int type, int kind) {
  struct Pair {
    int type;
    int kind;
  };
  static constexpr Pair kListed[] = {
      {1, 0},     {1, 1},     {1, 3},     {1, 4},     {1, 5},     {1, 18},    {2, 100},   {2, 101},
      {2, 103},   {2, 104},   {2, 105},   {3, 400},   {3, 401},   {3, 402},   {3, 499},   {5, 800},
      {5, 801},   {5, 802},   {7, 699},   {8, 299},   {9, 598},   {10, 599},  {12, 303},  {12, 304},
      {12, 305},  {12, 306},  {12, 399},  {13, 1522},
  };
  return std::any_of(std::begin(kListed), std::end(kListed),
                     [&](const Pair& p) { return p.type == type && p.kind == kind; });
}

}  // namespace

void SetRestoreSelectionHook(RestoreSelectionHook hook) { gRestoreSelection.store(hook); }

HResult WarningMessage::BindElements() {
  platform::ui::Binder bind(*this);
  bind.Required(layoutRoot_, u"LayoutRoot")
      .Required(smallGrid_, u"SmallWarningGrid")
      .Required(noOk_, u"NoOk")
      .Required(messageBox_, u"MessageBox")
      .Required(withOk_, u"WithOk")
      .Required(messageBox1_, u"MessageBox1")
      .Required(warningOk_, u"WarningOK")
      .Required(warning_, u"Warning")
      .Required(error_, u"Error")
      .Required(headerText_, u"HeaderText")
      .Required(fullGrid_, u"FullWarningGrid")
      .Required(noOkFull_, u"NoOkFull")
      .Required(messageBoxFull_, u"MessageBoxFull")
      .Required(withOkFull_, u"WithOkFull")
      .Required(messageBox1Full_, u"MessageBox1Full")
      .Required(warningOkFull_, u"WarningOKFull")
      .Required(warningFull_, u"WarningFull")
      .Required(errorFull_, u"ErrorFull")
      .Required(headerTextFull_, u"HeaderTextFull");
  return bind.Result();
}

HResult WarningMessage::OnLoaded() {
  HResult hr = BindElements();
  if (platform::Failed(hr)) return hr;
  const auto ok = platform::ui::Delegate::Bind(this, &WarningMessage::OnOk);
  warningOk_->Click().Add(ok);
  warningOkFull_->Click().Add(ok);
  StartAfterOk.store(-1);
  KeepShown.store(false);
  return hr;
}

// Returns the number of the message this step belongs to. While the box is collapsed, the first
// step after it was up begins a message and later ones join it. While it is up, a header begins
// one, and so does a text unless it completes the header just set; an auto-hide step does not.
// With message 4 up, a header makes 5, its text stays 5 and a second text makes 6, so the thread
// started for 5 leaves the box alone.
std::uint64_t WarningMessage::MarkMessageStep(Step step) {
  const bool up = IsVisible();
  std::lock_guard<std::mutex> lock(messageMutex_);
  bool begins = false;
  if (!up) {
    begins = boxWasUp_;
  } else if (step == Step::Header) {
    begins = true;
  } else if (step == Step::Text) {
    begins = !awaitingText_;
  }
  if (begins) ++message_;
  if (step == Step::Header) {
    awaitingText_ = begins && up;
  } else if (step == Step::Text) {
    awaitingText_ = false;
  }
  boxWasUp_ = up;
  return message_;
}

// The exchange lets just one of OnOk and the auto-hide threads take the pending start, so one
// message cannot start two measurements.
bool WarningMessage::TakeStartAfterOk() {
  int expected = kStartMeasurementAfterOk;
  return StartAfterOk.compare_exchange_strong(expected, -1);
}

// Header, MessageShown and the hidden OK button apply to any pair; one that is not listed, such as
// (2, 102), returns there and leaves the former text standing.
void WarningMessage::Show(int type, int kind, std::u16string_view text) {
  const bool compensation = type == 1 && kind == 18;
  // Set before the header starts the auto-hide, so that its thread always
  // finds it.
  if (compensation) KeepShown.store(true);
  SetHeaderByKind(kind);
  MessageShown.store(true);
  ShowElement(warningOk_, false);
  if (!IsListedMessage(type, kind)) return;
  SetText(text);
  if (compensation) {
    MessageShown.store(false);
    Compensation().Request();
  }
}

// The margins follow the OK button's state at this moment; changing the button later does not
// adjust them. With OK visible, a text without a line feed gets 20 above and 32 below, one with a
// single feed 0 and 24, and one with more feeds none.
void WarningMessage::SetText(std::u16string_view text) {
  MarkMessageStep(Step::Text);
  EndNoticeLookBeforeText();
  PlayErrorSound();
  messageBox_->SetText(text);
  if (warningOk_->IsVisible()) {
    const auto breaks = std::count(text.begin(), text.end(), u'\n');
    if (breaks == 0) {
      messageBox_->SetMargin(Thickness{0, 20, 0, 32});
    } else if (breaks == 1) {
      messageBox_->SetMargin(Thickness{0, 0, 0, 24});
    } else {
      messageBox_->SetMargin(Thickness{0, 0, 0, 0});
    }
  } else {
    messageBox_->SetMargin(Thickness{0, 0, 0, 0});
  }
}

void WarningMessage::SetPlainText(std::u16string_view text) {
  MarkMessageStep(Step::Text);
  EndNoticeLookBeforeText();
  ShowElement(warningOk_, false);
  messageBox_->SetText(text);
  const auto feeds = std::count(text.begin(), text.end(), u'\n');
  if (feeds == 0) {
    messageBox_->SetMargin(Thickness{0, 36, 0, 48});
  } else if (feeds == 1) {
    messageBox_->SetMargin(Thickness{0, 21, 0, 35});
  } else {
    // Several lines fill the box, as SetText lays them out without OK.
    messageBox_->SetMargin(Thickness{0, 0, 0, 0});
  }
}

void WarningMessage::SetTextNarrow(std::string_view text) {
  // The device converts into a 40-character buffer and gets nothing back
  // when the text does not fit with its terminator.
  std::u16string wide = platform::AnsiToWide(text);
  // The limit counts the terminator: of 40 places a text can use 39. A longer one becomes empty
  // but still plays the error sound.
  if (wide.size() >= kNarrowBufferSize) wide.clear();
  SetText(wide);
}

void WarningMessage::SetFullText(std::u16string_view text) {
  MarkMessageStep(Step::Text);
  PlayErrorSound();
  messageBoxFull_->SetText(text);
}

void WarningMessage::SetHeaderByKind(int kind) {
  if (kind == 0 || kind == 1) {
    SetWarningHeader();
  } else {
    ShowWarningHeaderAutoHide();
  }
}

void WarningMessage::ShowNoticeHeader() {
  MarkMessageStep(Step::Header);
  ShowElement(error_, false);
  ShowElement(warning_, false);
  headerText_->SetText(u"");
  noticeLook_ = true;
  noticeTextPending_ = true;
}

// Keeps the notice look for the first text after ShowNoticeHeader, which uses up
// noticeTextPending_. The next text finds noticeLook_ still set, clears it and brings back the
// warning icon and header.
void WarningMessage::EndNoticeLookBeforeText() {
  if (noticeTextPending_.exchange(false)) return;
  if (!noticeLook_.exchange(false)) return;
  ShowElement(warning_, true);
  headerText_->SetText(GetText2(kHeaderTextId));
}

void WarningMessage::ShowWarningHeader() {
  MarkMessageStep(Step::Header);
  noticeLook_ = false;
  noticeTextPending_ = false;
  ShowElement(error_, false);
  ShowElement(warning_, true);
  headerText_->SetText(GetText2(kHeaderTextId));
}

void WarningMessage::ShowWarningHeaderAutoHide() {
  ShowWarningHeader();
  StartAutoHide();
}

void WarningMessage::SetWarningHeader() {
  ShowWarningHeaderAutoHide();
  headerText_->SetText(GetText2(kHeaderTextId));
  StartAutoHide();
}

void WarningMessage::SetWarningHeaderNoAutoHide() {
  ShowWarningHeader();
  headerText_->SetText(GetText2(kHeaderTextId));
}

void WarningMessage::Hide() {
  std::lock_guard<std::mutex> lock(messageMutex_);
  // A box already collapsed keeps boxWasUp_ as it is, so hiding it again does not split a message
  // being prepared into two numbers.
  if (IsVisible()) boxWasUp_ = true;
  SetVisibility(Visibility::Collapsed);
}

void WarningMessage::HideOkButton() { ShowElement(warningOk_, false); }

void WarningMessage::RefreshOkButton() {
  ShowElement(warningOk_, true);
  ShowElement(warningOk_, false);
}

// Copies the text as it stands now, so the text must be set first; a later SetText changes
// messageBox_ alone.
void WarningMessage::ShowOkButton() {
  messageBox1_->SetText(messageBox_->Text());
  ShowElement(warningOk_, true);
  ShowElement(withOk_, true);
  ShowElement(noOk_, false);
}

void WarningMessage::ShowCodeMessage(int code, const platform::ui::Delegate& /*callback*/) {
  ShowElement(warningOk_, false);
  if (code == 1000) {
    SetText(GetText(kCode1000TextId));
  } else if (code == 1001) {
    SetText(GetText(kCode1001TextId));
  }
}

void WarningMessage::SetOkHandler(const platform::ui::Delegate& handler) {
  for (const auto& button : {warningOk_, warningOkFull_}) {
    // Removing first keeps a handler set twice from running twice; other handlers, OnOk among
    // them, stay attached.
    button->Click().Remove(handler);
    if (handler) button->Click().Add(handler);
  }
}

// Takes the number on the caller's thread, before a later message can raise it. The thread holds a
// shared reference, so the control outlives the sleep; shared_from_this needs it to be owned by a
// shared_ptr.
void WarningMessage::StartAutoHide() {
  const std::uint64_t message = MarkMessageStep(Step::AutoHide);
  auto self = std::static_pointer_cast<WarningMessage>(shared_from_this());
  // As on the device, a thread that cannot start is not reported.
  AutoHides().Start([self = std::move(self), message] { self->AutoHide(message); });
}

bool WarningMessage::WaitForAutoHides(std::uint32_t timeoutMs) { return AutoHides().WaitForNone(timeoutMs); }

void WarningMessage::AutoHide(std::uint64_t message) {
  if (KeepShown.exchange(false)) return;
  platform::Sleep(kAutoHideMs);
  {
    // Check and collapse share the lock with MarkMessageStep, so no new message can take a number
    // between them.
    std::lock_guard<std::mutex> lock(messageMutex_);
    if (message_ != message) return;  // a later message is up
    PlayButtonSound();
    SetVisibility(Visibility::Collapsed);
    // Whatever is prepared next is a message of its own.
    boxWasUp_ = true;
    // A user who sees the box go may press a key at once: the keys are free
    // from then on, unless a measurement starts after this message.
    if (StartAfterOk.load() != kStartMeasurementAfterOk) MessageShown.store(false);
  }
  // Runs with messageMutex_ released: a message prepared on this thread during the start would
  // lock it again, and std::mutex is not recursive.
  if (TakeStartAfterOk()) instrument::StartMeasurement();
  if (CurrentPageId.load() == kSetDateTimePage) {
    if (auto hook = gRestoreSelection.load()) {
      if (auto page = GetPage(kSetDateTimePage)) hook(*page);
    }
  }
  std::lock_guard<std::mutex> lock(messageMutex_);
  // A message prepared while the measurement started keeps its flag.
  if (message_ == message) MessageShown.store(false);
}

HResult WarningMessage::OnOk(platform::ui::Element*, const platform::ui::EventArgs&) {
  PlayButtonSound();
  SetVisibility(Visibility::Collapsed);
  // The next step prepared on the collapsed box then gets a new number, which makes an auto-hide
  // thread still asleep for this message give up.
  boxWasUp_ = true;
  MessageShown.store(false);
  if (TakeStartAfterOk()) instrument::StartMeasurement();
  ShowElement(withOk_, false);
  ShowElement(noOk_, true);
  ShowElement(smallGrid_, true);
  ShowElement(fullGrid_, false);
  return platform::S_OK;
}

void WarningMessage::ShowFullHeader() {
  ShowElement(errorFull_, false);
  ShowElement(warningFull_, true);
  headerTextFull_->SetText(GetText2(kHeaderTextId));
}

void WarningMessage::ShowFullOkButton() {
  messageBox1Full_->SetText(messageBoxFull_->Text());
  ShowElement(warningOkFull_, true);
  ShowElement(withOkFull_, true);
  ShowElement(noOkFull_, false);
}

// The small grid comes back through OnOk; Hide and the auto-hide only collapse the control.
void WarningMessage::ShowFullLayout() {
  ShowElement(smallGrid_, false);
  ShowElement(fullGrid_, true);
}

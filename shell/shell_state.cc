/*
 * Joins the instrument side to the shell: run control and the board dispatch call these overrides,
 * which forward to global flags, timers and sounds or look up a page and ask it. Page ids leave as
 * slots through PageSlot, and slots that come in with board messages turn back into pages through
 * PageAtSlot. Pages and overlays looked up here are fetched anew on each call, and a missing one
 * gives a default value or no action. The two accessors at the end create their objects on first
 * use.
 */
#include "shell/shell_state.h"

#include "shell/hard_keys.h"
#include "shell/mode_offer.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "shell/page_ids.h"
#include "shell/ln_meas.h"
#include "shell/sounds.h"
#include "shell/messages.h"
#include "shell/warning_message.h"
#include "shell/window_timers.h"
#include "instrument/loop_adapter_link.h"
#include "store/language.h"
#include "store/program_state.h"

using platform::ui::Ref;

// The leading :: names the global flag; without it the lookup would stop at this member function
// of the same name.
int ShellRunShell::CurrentPageId() { return PageSlot(::CurrentPageId.load()); }
int ShellRunShell::CurrentFunction() { return PageSlot(::CurrentFunction.load()); }
bool ShellRunShell::AutoRunMode() { return ::AutoRunMode.load(); }
bool ShellRunShell::AutoEditMode() { return ::AutoEditMode.load(); }
// Here the :: also prevents endless recursion, since the plain name would call the member itself.
void ShellRunShell::StartMeasurementPageTimer() { ::StartMeasurementPageTimer(); }
void ShellRunShell::StopMeasurementPageTimer() { ::StopMeasurementPageTimer(); }
void ShellRunShell::StepCurrentPageTimer() { ::StepCurrentPageTimer(); }
void ShellRunShell::SetIndicatorOn(int type) { ::SetIndicatorOn(type); }
void ShellRunShell::SetIndicatorOff(int type) { ::SetIndicatorOff(type); }

bool ShellRunShell::MessageShown() { return ::MessageShown.load(); }

// The overlay gets its button, text and header before it becomes visible, so it does not appear
// with the previous warning's text. Without an overlay nothing happens, and MessageShown keeps its
// value too.
void ShellRunShell::ShowWarning(const instrument::Warning& warning) {
  Ref<WarningMessage> page = WarningOverlay();
  if (!page) return;
  switch (warning.ok) {
    case instrument::Warning::OkButton::Hide:
      page->HideOkButton();
      break;
    case instrument::Warning::OkButton::Refresh:
      page->RefreshOkButton();
      break;
    case instrument::Warning::OkButton::Unchanged:
      break;
  }
  // A nonzero textId wins over warning.text; the literal text is used only when the id is 0.
  page->SetText(warning.textId ? std::u16string(GetText(warning.textId)) : warning.text);
  if (warning.header) page->ShowWarningHeader();
  page->SetVisibility(platform::ui::Visibility::Visible);
  if (warning.autoHide) page->StartAutoHide();
  // Only ever raised here: a warning without setMessageShown leaves an earlier true in place.
  if (warning.setMessageShown) ::MessageShown = true;
}

void ShellRunShell::PlayButtonSound() { ::PlayButtonSound(); }

instrument::LnMeasValues* ShellRunShell::LnMeas() {
  // Pages live for the whole run, so the store outlives every caller.
  auto page = std::dynamic_pointer_cast<::LNMeas>(GetPage(kLnMeasPage));
  return page ? &page->Values() : nullptr;
}

std::u16string ShellRunShell::HardwareVersion() {
  Ref<platform::ui::UserControl> page = GetPage(kTesterInfoPage);
  if (!page) return {};
  // The cast gives null both for a missing element and for one that is no button, so either case
  // ends in the empty string.
  auto button = std::dynamic_pointer_cast<platform::ui::Button>(page->FindElement(u"HardWare"));
  return button ? button->Content() : std::u16string();
}

void ShellDispatchHooks::SetFirmwareMPart(int value) { PassFirmwarePart(kTesterInfoPage, 0, value); }
void ShellDispatchHooks::SetFirmwareVPart(int value) { PassFirmwarePart(kTesterInfoPage, 1, value); }
namespace {

// Run control asks for a mode only to pick the read request of the function
// it polls, which is the current function: that page's mode is the one meant.
int CurrentFunctionMode() {
  // The flag holds a page id, so it goes to GetShellPage as it is; PageAtSlot is only for slot
  // numbers.
  const auto page = GetShellPage(::CurrentFunction.load());
  return page ? page->MeasuringMode() : 0;
}

}  // namespace

int ShellRunShell::LeakMode() { return CurrentFunctionMode(); }

int ShellRunShell::ZlineMode() { return CurrentFunctionMode(); }

void ShellRunShell::SetBoardVariant(bool reduced, bool rcdTypeBUnavailable) {
  TellBoardVariant(reduced, rcdTypeBUnavailable);
}

// The message is owned here and moved into the page's handler; without a page for the slot it is
// dropped.
void ShellDispatchHooks::HandResult(int page, instrument::BoardMessage message) {
  if (const auto control = GetShellPage(PageAtSlot(page))) control->OnBoardResult(std::move(message));
}

void ShellDispatchHooks::PassIntermediate(int page, instrument::BoardMessage& message) {
  // Comes before the page lookup, so the status is noted even when no page takes the message.
  instrument::NoteBoardStatus();
  if (const auto control = GetShellPage(PageAtSlot(page))) control->OnBoardIntermediate(message);
}

void ShellDispatchHooks::ClearResultSaved() { ::ResultSaved = false; }

bool ShellDispatchHooks::UsbCalibMode() { return ::UsbCalibMode.load(); }

void ShellDispatchHooks::ForwardToLoopAdapter(std::string_view text) {
  if (instrument::LoopAdapterLink* link = instrument::GetLoopAdapterLink()) link->Port().SendText(text);
}

// The instance is never deleted, so a thread still running at exit cannot meet a destroyed object.
ShellRunShell& TheRunShell() {
  static ShellRunShell* s = new ShellRunShell;
  return *s;
}

// The caller gets a copy that shares ownership; the static pointer keeps its own count, so the
// hooks outlive every copy.
std::shared_ptr<ShellDispatchHooks> TheDispatchHooks() {
  static auto* h = new std::shared_ptr<ShellDispatchHooks>(std::make_shared<ShellDispatchHooks>());
  return *h;
}

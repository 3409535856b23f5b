#include "shell/shell_state.h"

#include "shell/hard_keys.h"
#include "shell/pages.h"
#include "shell/ln_meas.h"
#include "shell/sounds.h"
#include "shell/messages.h"
#include "shell/warning_message.h"
#include "shell/window_timers.h"
#include "store/language.h"
#include "store/program_state.h"

using platform::ui::Ref;

int ShellRunShell::CurrentPageId() { return ::CurrentPageId.load(); }
int ShellRunShell::CurrentFunction() { return ::CurrentFunction.load(); }
bool ShellRunShell::AutoRunMode() { return ::AutoRunMode.load(); }
bool ShellRunShell::AutoEditMode() { return ::AutoEditMode.load(); }
void ShellRunShell::StartMeasurementPageTimer() { ::StartMeasurementPageTimer(); }
void ShellRunShell::StopMeasurementPageTimer() { ::StopMeasurementPageTimer(); }
void ShellRunShell::StepCurrentPageTimer() { ::StepCurrentPageTimer(); }
void ShellRunShell::SetIndicatorOn(int type) { ::SetIndicatorOn(type); }
void ShellRunShell::SetIndicatorOff(int type) { ::SetIndicatorOff(type); }

bool ShellRunShell::MessageShown() { return ::MessageShown.load(); }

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
  page->SetText(warning.textId ? std::u16string(GetText(warning.textId)) : warning.text);
  if (warning.header) page->ShowWarningHeader();
  page->SetVisibility(platform::ui::Visibility::Visible);
  if (warning.autoHide) page->StartAutoHide();
  if (warning.setMessageShown) ::MessageShown = true;
}

void ShellRunShell::PlayButtonSound() { ::PlayButtonSound(); }

void ShellRunShell::ShowPhaseToPhaseVariant() {
  const platform::ui::Ref<platform::ui::UserControl> power = GetPage(kPowerPage);
  if (!power) return;
  if (auto tab = power->FindName<platform::ui::RadioButton>(u"RCDPOL")) {
    tab->SetIsEnabled(false);
    tab->SetContent(u"P-P");
  }
}

instrument::LnMeasValues* ShellRunShell::LnMeas() {
  // Pages live for the whole run, so the store outlives every caller.
  auto page = std::dynamic_pointer_cast<::LNMeas>(GetPage(38));
  return page ? &page->Values() : nullptr;
}

void ShellDispatchHooks::HandResult(int page, instrument::BoardMessage message) {
  const auto hooks = GetPageHooks(page);
  auto control = GetPage(page);
  if (hooks->boardResult && control) hooks->boardResult(*control, std::move(message));
}

void ShellDispatchHooks::PassIntermediate(int page, instrument::BoardMessage& message) {
  const auto hooks = GetPageHooks(page);
  auto control = GetPage(page);
  if (hooks->boardIntermediate && control) hooks->boardIntermediate(*control, message);
}

ShellRunShell& TheRunShell() {
  static ShellRunShell* s = new ShellRunShell;
  return *s;
}

std::shared_ptr<ShellDispatchHooks> TheDispatchHooks() {
  static auto* h = new std::shared_ptr<ShellDispatchHooks>(std::make_shared<ShellDispatchHooks>());
  return *h;
}

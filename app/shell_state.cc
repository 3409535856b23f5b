/*
 * Defines the shell's shared atomic flags and two adapters that forward calls to the program's
 * global state, page timers and page hooks, each adapter with one instance for the whole program.
 */
#include "app/shell_state.h"

#include "app/pages.h"
#include "app/window_timers.h"
#include "store/program_state.h"

std::atomic<int> SharedPortUse{0};
std::atomic<bool> KeysIgnored{false};
std::atomic<bool> HvUnlocked{false};
std::atomic<bool> StartPageShown{false};

int ShellRunShell::CurrentPageId() { return ::CurrentPageId.load(); }
int ShellRunShell::CurrentFunction() { return ::CurrentFunction.load(); }
bool ShellRunShell::AutoRunMode() { return ::AutoRunMode.load(); }
bool ShellRunShell::AutoEditMode() { return ::AutoEditMode.load(); }
// The leading :: matters: without it the name would mean this member, which would call itself
// without end.
void ShellRunShell::StartMeasurementPageTimer() { ::StartMeasurementPageTimer(); }
void ShellRunShell::StopMeasurementPageTimer() { ::StopMeasurementPageTimer(); }
void ShellRunShell::StepCurrentPageTimer() { ::StepCurrentPageTimer(); }

void ShellDispatchHooks::HandResult(int page, instrument::BoardMessage message) {
  PageHooks hooks = GetPageHooks(page);
  auto control = GetPage(page);
  // Without a hook or a page the message is dropped.
  if (hooks.boardResult && control) hooks.boardResult(*control, std::move(message));
}

void ShellDispatchHooks::PassIntermediate(int page, instrument::BoardMessage& message) {
  PageHooks hooks = GetPageHooks(page);
  auto control = GetPage(page);
  // Passed by reference, so the message stays the caller's.
  if (hooks.boardIntermediate && control) hooks.boardIntermediate(*control, message);
}

ShellRunShell& TheRunShell() {
  // Never deleted, so it outlives static destruction at exit.
  static ShellRunShell* s = new ShellRunShell;
  return *s;
}

std::shared_ptr<ShellDispatchHooks> TheDispatchHooks() {
  static auto* h = new std::shared_ptr<ShellDispatchHooks>(std::make_shared<ShellDispatchHooks>());
  return *h;
}

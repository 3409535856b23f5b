/*
 * Puts global state back step by step: first the shell's flags and ids, then its installed actions
 * and services, last the store's and the run's state. It writes the variables directly and never
 * switches pages, so no page hook runs from the id change.
 */
#include "shell/program_reset.h"

#include "shell/program_flags.h"
#include "instrument/run_control.h"
#include "shell/auto_steps.h"
#include "shell/host_window.h"
#include "shell/key_actions.h"
#include "shell/lead_compensation.h"
#include "shell/keyboard_input.h"
#include "shell/message_boxes.h"
#include "shell/page_switch.h"
#include "shell/page_switch_services.h"
#include "shell/pages.h"
#include "shell/sounds.h"
#include "shell/usb_disks.h"
#include "shell/window_timers.h"
#include "store/auto_test_link.h"
#include "platform/core/hardware.h"
#include "store/list_and_blink.h"
#include "store/program_state.h"
#include "store/save_measurement.h"

void ResetProgramState() {
  // The list holds pointers because atomics cannot be copied. Each store is atomic by itself, not
  // the loop as a whole, so another thread could see some flags cleared and others not yet.
  for (std::atomic<bool>* flag :
       {&MessageShown, &SecondStartFlag, &SoundWasOn, &KeysIgnored, &ResultSaved, &SupplyOk, &SupplyFault,
        &StartPageShown, &SoundsAllowed, &SoundReady,
        &HvWarningPlaying, &PrintFeedPending, &PrintWideSymbolPending}) {
    *flag = false;
  }
  SharedPortUse = 0;
  RecallScreenCount = 2;
  RecallPrintPageShown = false;
  Compensation().Reset();
  RememberedFunction = kBootScreenPage;
  CurrentPageId = kBootScreenPage;
  // Unlike the setters below that are handed an empty value, this installs working services, so a
  // later ShowPage still has them.
  InstallPageSwitchServices();
  SetClearMemoryActions({});
  ResetKeyboardInput();
  ResetUsbDisks();
  SetLoopAdapterActions({});
  SetAutoStepHooks({});
  store::SetAutoTestLinkSource({});
  SetHostWindow(0);
  SetShellAccess({});
  SetSaveShell({});
  // The hardware variant is the program's start-up choice (main); back to
  // the Q57 board it defaults to.
  platform::SetCeddkHardware(false);
  ResetStoreProgramState();
  instrument::ResetRunState();
}

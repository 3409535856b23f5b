#include "shell/program_flags.h"

#include "instrument/run_control.h"
#include "shell/auto_steps.h"
#include "shell/host_window.h"
#include "shell/key_actions.h"
#include "shell/lead_compensation.h"
#include "shell/keyboard_input.h"
#include "shell/message_boxes.h"
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/sounds.h"
#include "shell/usb_disks.h"
#include "shell/window_timers.h"
#include "store/auto_test_link.h"
#include "platform/core/hardware.h"
#include "store/list_and_blink.h"
#include "store/program_state.h"
#include "store/save_measurement.h"

std::atomic<bool> MessageShown{false};
std::atomic<bool> SecondStartFlag{false};
std::atomic<bool> SoundWasOn{false};
std::atomic<bool> KeysIgnored{false};
std::atomic<bool> ResultSaved{false};
std::atomic<bool> SupplyOk{false};
std::atomic<bool> SupplyFault{false};
std::atomic<bool> StartPageShown{false};
std::atomic<int> SharedPortUse{0};
std::atomic<bool> PrintFeedPending{false};
std::atomic<bool> PrintWideSymbolPending{false};
std::atomic<int> RecallScreenCount{2};
std::atomic<bool> RecallPrintPageShown{false};

void ResetProgramState() {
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

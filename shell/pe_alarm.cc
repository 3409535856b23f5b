#include "shell/pe_alarm.h"

#include "platform/core/clock.h"
#include "shell/pages.h"
#include "shell/messages.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/warning_message.h"

int PeAlarmThread(void* unused) {
  (void)unused;
  platform::Sleep(200);
  if (platform::ui::Ref<WarningMessage> warning = WarningOverlay()) {
    warning->HideOkButton();
    SetSpeaker(true);
    warning->SetText(u"PE DISCONNECTED!\nTURN OFF NOW!");
    warning->ShowWarningHeader();
    warning->SetVisibility(platform::ui::Visibility::Visible);
  }
  platform::Sleep(500);
  StartHvWarningSound();
  SoundsAllowed = false;
  MessageShown = true;
  return 0;
}

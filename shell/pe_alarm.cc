/*
 * Keeps one replaceable alarm routine behind a mutex and runs a copy of it on a new thread, so
 * whoever raises the alarm does not sit through its 700 ms of sleeps.
 */
#include "shell/pe_alarm.h"

#include <mutex>

#include "platform/core/clock.h"
#include "platform/core/thread.h"
#include "shell/messages.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "shell/sounds.h"
#include "shell/warning_message.h"

int PeAlarmThread(void* unused) {
  (void)unused;
  platform::Sleep(200);
  // Without an overlay the text and SetSpeaker are skipped, but the looped sound and both flags
  // still follow.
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

namespace {

std::mutex& AlarmMutex() {
  // Never deleted, so a thread still running at exit finds a live mutex.
  static std::mutex* m = new std::mutex;
  return *m;
}
std::function<void()>& Alarm() {
  static auto* a = new std::function<void()>;
  return *a;
}

}  // namespace

void SetPeAlarm(std::function<void()> alarm) {
  std::lock_guard<std::mutex> lock(AlarmMutex());
  Alarm() = std::move(alarm);
}

void StartPeAlarm() {
  std::function<void()> alarm;
  {
    std::lock_guard<std::mutex> lock(AlarmMutex());
    // Copied under the lock, so SetPeAlarm may replace the routine while the started thread runs
    // its own.
    alarm = Alarm();
  }
  if (alarm) platform::StartThread(std::move(alarm));
}

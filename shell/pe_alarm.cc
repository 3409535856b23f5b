#include "shell/pe_alarm.h"

#include <mutex>

#include "platform/core/thread.h"

namespace {

std::mutex& AlarmMutex() {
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
    alarm = Alarm();
  }
  if (alarm) platform::StartThread(std::move(alarm));
}

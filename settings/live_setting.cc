/*
 * Moves one integer setting between the settings table and a record guarded by a mutex; a missing
 * row loads as 0.
 */
#include "settings/live_setting.h"

void LiveSetting::Load() {
  const std::unique_ptr<Setting> stored = GetIntSetting(Id());
  Set(stored ? stored->GetValue() : 0);
}

int LiveSetting::Value() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return record_.GetValue();
}

void LiveSetting::Set(int value) {
  std::lock_guard<std::mutex> lock(mutex_);
  record_.SetValue(value);
}

void LiveSetting::Store() const {
  // Writing from a copy keeps the mutex free during the table update, so readers do not wait for
  // it.
  Setting copy;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    copy = record_;
  }
  UpdateIntSetting(copy);
}

void LiveSetting::SetAndStore(int value) {
  Set(value);
  Store();
}

// The integer Setting records a page holds in memory: read from the settings
// store, changed in memory, written back through UpdateIntSetting (which
// writes nothing while an auto test is edited or run).
//
// Threads: UI thread, key-poll thread and board listener; the map is guarded.
#pragma once

#include <map>
#include <mutex>

#include "store/settings.h"

namespace supply {

class PageSettings {
 public:
  // Reads the stored value (0 when there is none).
  void Read(int id) {
    std::unique_ptr<Setting> s = GetIntSetting(id);
    std::lock_guard<std::mutex> lock(mutex_);
    settings_[id] = s ? *s : Setting(id, 0);
  }
  // The value held; -1 for a setting the page does not hold.
  int Value(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = settings_.find(id);
    return it == settings_.end() ? -1 : it->second.GetValue();
  }
  void Set(int id, int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = settings_.find(id);
    if (it == settings_.end()) it = settings_.emplace(id, Setting(id, 0)).first;
    it->second.SetValue(value);
  }
  void Write(int id) {
    Setting copy;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = settings_.find(id);
      if (it == settings_.end()) return;
      copy = it->second;
    }
    UpdateIntSetting(copy);
  }
  void SetAndWrite(int id, int value) {
    Set(id, value);
    Write(id);
  }

 private:
  mutable std::mutex mutex_;
  std::map<int, Setting> settings_;
};

}  // namespace supply

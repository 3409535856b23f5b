// The Setting record a settings page keeps for the whole run: read once when
// the page is created, it is the value in use; every reader goes through the
// page (its SettingValue), never the Settings
// table, so a factory reset changes the stored row but not what this run
// uses.
//
// Threads: the page's buttons change it on the UI thread; the key-poll
// thread, the save thread and run control read it, and the second START key
// changes the sound page's record from the key-poll thread. Every member is
// safe from any thread (the record is guarded by the holder's mutex).
#pragma once

#include <mutex>

#include "store/settings.h"

class LiveSetting {
 public:
  explicit LiveSetting(int settingId) : record_(settingId, 0) {}

  int Id() const { return record_.GetId(); }
  // Reads the stored value (GetIntSetting) into the record.
  void Load();
  int Value() const;
  void Set(int value);
  // Writes the record (UpdateIntSetting: nothing while an auto test is
  // edited or run; the record keeps its value).
  void Store() const;
  void SetAndStore(int value);

 private:
  mutable std::mutex mutex_;  // guards record_
  Setting record_;
};

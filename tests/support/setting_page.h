// A settings page as the measurement pages read it: in its slot of the page
// table, it answers one Setting record (as the contact-voltage page answers
// SettingID 53) with what `value` says now, and -1 for any other.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "shell/page_ids.h"
#include "shell/pages.h"
#include "shell/shell_page.h"

namespace testing_support {

class SettingPage : public ShellPage {
 public:
  SettingPage(int settingId, std::function<int()> value) : settingId_(settingId), value_(std::move(value)) {}
  int SettingValue(int settingId) override { return settingId == settingId_ ? value_() : -1; }

 private:
  int settingId_;
  std::function<int()> value_;
};

// Places such a page in slot id; the slot is emptied by SetPage(id, nullptr)
// or ResetPageTable.
inline void PlaceSettingPage(PageId id, int settingId, std::function<int()> value) {
  SetPage(id, std::make_shared<SettingPage>(settingId, std::move(value)));
}

}  // namespace testing_support

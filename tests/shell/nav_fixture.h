// Fixture of the navigation tests (page switches, host window procedure,
// keyboard and barcode, AUTO steps, USB disks): a fresh device root with the
// results database and a small language database, the UI runtime with the
// program's real XAML and registration table, the real WarningMessage and
// YesNoMeassageBox overlays, and a host window whose procedure is the
// program's HostWindowProc. Test pages carry every name the navigation
// touches, with the real QWERTY keyboard bound to their name box; their
// NavigationRules rows record what the shell asked of them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/message_boxes.h"
#include "shell/pages.h"
#include "shell/warning_message.h"
#include "controls/qwerty.h"
#include "platform/core/text.h"
#include "platform/ui/ui.h"
#include "tests/support/shell_host.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"

namespace nav_test {

using platform::ui::Ref;
using platform::ui::UserControl;
using platform::ui::Visibility;

// A page with the elements the shell's navigation looks up by name.
class NavPage : public UserControl {
 public:
  platform::HResult OnLoaded();
  Ref<platform::ui::TextBox> box;
  Ref<platform::ui::TextBlock> after;
  Ref<QWERTY> keyboard;
};

// What the pages' rows were asked, in order: "<page>:<rule>[ <argument>]".
struct CallLog {
  std::vector<std::string> calls;
  bool Has(const std::string& call) const;
  void Clear() { calls.clear(); }
};

class NavTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A test page in slot id, collapsed in the host grid as start-up leaves it.
  Ref<NavPage> AddPage(PageId id);
  // A page row whose every rule records its call in log_; `adjust` changes
  // the row before it is installed (results, extra actions).
  void RecordRules(PageId id, const std::function<void(PageHooks&)>& adjust = {});

  // Handles every message queued now, on this (the UI) thread.
  void Pump() { host_->PumpMessages(); }
  // Pumps until pred holds or timeoutMs of real time pass.
  bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    return testing_support::PumpUntil(*host_, pred, timeoutMs);
  }
  // A key message with its scan code, through the host's queue.
  void Key(std::uint32_t msg, int scanCode);
  // Key-down and key-up of each code, then the 5 ms typing delay.
  void Scan(std::initializer_list<int> codes);

  // The sounds asked for since the last call, by their debug lines:
  // "click", "disabled", "good", "save", "error".
  std::vector<std::string> Sounds();
  std::string DebugLog() const { return testing_support::WithoutTimes(temp_.Read("dev/debug.log")); }

  // Rows of the results database.
  static void Exec(const std::string& sql);
  static int AddCustomer(const std::string& name, bool lastSaved);

  // A test fails on an SQL error it did not announce here.
  testing_support::SqlErrorWatch sqlErrors_;
  Ref<WarningMessage> warning_;
  Ref<YesNoMeassageBox> question_;
  Ref<platform::ui::Application> app_;
  Ref<platform::ui::VisualHost> host_;
  Ref<platform::ui::Grid> hostGrid_;
  std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();

 private:
  std::size_t debugSeen_ = 0;
};

inline std::string Utf8(std::u16string_view s) { return platform::WideToUtf8(s); }

}  // namespace nav_test

// Fixture of the memory page tests: a fresh device root with the results
// database and a small language database, the UI runtime with the program's
// real XAML and registration table, a host window whose procedure is the
// program's HostWindowProc, the real overlays (52, 53) and the real save,
// list and comment pages (13-16, 22) in the page table, with the shell's
// page switches installed. Page 1 is a stand-in function page whose row
// says it holds a result and whose save routine stores a plain record
// through the real save thread.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/message_boxes.h"
#include "shell/pages.h"
#include "shell/warning_message.h"
#include "memory/save_customer_menu.h"
#include "memory/save_select_number.h"
#include "memory/select_level.h"
#include "platform/core/text.h"
#include "platform/ui/ui.h"
#include "tests/support/shell_host.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"

namespace memory_test {

using platform::ui::Ref;
using platform::ui::UserControl;
using platform::ui::Visibility;

// One Customer row as the tests read it back.
struct CustomerRow {
  std::string name, level2, level3, comment;
  int lastSave = 0;
  int bar = 0;
};

class MemoryTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Handles every message queued now, on this (the UI) thread.
  void Pump() { host_->PumpMessages(); }
  // Pumps until pred holds or timeoutMs of real time pass.
  bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    return testing_support::PumpUntil(*host_, pred, timeoutMs);
  }
  // A user's click on a shown element, handled to its end.
  bool Click(const Ref<platform::ui::Element>& element);
  // A click on row i of the page's list, and its delayed half (20 ms later,
  // on this thread).
  void PressRow(SelectLevelPage& page, int row);
  // Types the text on the page's on-screen keyboard, key by key.
  void Type(UserControl& page, std::u16string_view text);
  // Key-down and key-up of each scan code, then the typing delay.
  void Scan(std::initializer_list<int> codes);

  // The sounds asked for since the last call: "click", "disabled", "error",
  // "save", "good".
  std::vector<std::string> Sounds();
  // The texts of a list, top row first.
  static std::vector<std::string> Rows(const platform::ui::ListBox& list);
  // The message page's text while it is shown, else "".
  std::string Message() const;

  // A page of the program's own class on its real XAML, put into the page
  // table under `id`, collapsed; null (with a failure) when it cannot be made.
  Ref<UserControl> AddPage(PageId id, std::u16string_view className);

  // A stand-in AUTO menu (page 49) whose row says it holds this auto test.
  void HoldAutoTest(std::u16string name, int id);

  // Rows through the store's own operations.
  static int AddCustomer(const std::u16string& name);
  static void AddLocation(const std::u16string& name);
  static void AddDepartment(const std::u16string& name);
  static void SetLastSaved(int customerId);
  static CustomerRow ReadCustomer(const std::string& name);
  static int Count(const std::string& sql);

  Ref<SaveCustomerMenu> save_;
  Ref<SelectCustomer> customers_;
  Ref<SelectLocation> locations_;
  Ref<SelectDepartment> departments_;
  Ref<SaveSelectNumber> comment_;
  Ref<WarningMessage> warning_;
  Ref<YesNoMeassageBox> question_;
  Ref<UserControl> function_;
  Ref<platform::ui::Application> app_;
  Ref<platform::ui::VisualHost> host_;
  Ref<platform::ui::Grid> hostGrid_;
  // A test fails on an SQL error it did not announce here.
  testing_support::SqlErrorWatch sqlErrors_;

 private:
  std::size_t debugSeen_ = 0;
};

inline std::string Utf8(std::u16string_view s) { return platform::WideToUtf8(s); }

}  // namespace memory_test

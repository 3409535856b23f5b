// Fixture of the text-entry and date-page tests: a fresh device root with the
// results database and a small language database, the UI runtime with the
// program's real XAML and registration table, and a host window whose
// HostGrid holds the pages the way the program's main page does. Small test
// pages embed the real QWERTY and Keyboard controls next to the elements a
// text-entry page owns.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/pages.h"
#include "app/registration.h"
#include "shell/sounds.h"
#include "shell/warning_message.h"
#include "controls/keyboard.h"
#include "controls/navigation_button.h"
#include "controls/qwerty.h"
#include "controls/set_date_time.h"
#include "memory/keypad_enter.h"
#include "platform/core/text.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"
#include "tests/support/temp_root.h"

namespace keys_test {

using platform::ui::Button;
using platform::ui::Ref;
using platform::ui::TextBlock;
using platform::ui::TextBox;
using platform::ui::UserControl;
using platform::ui::Visibility;

// A text-entry page: the box before the caret, the text block after it and
// the embedded keyboard, bound as the program's pages bind them.
class KeysEntryPage : public UserControl {
 public:
  platform::HResult OnLoaded();
  Ref<TextBox> box;
  Ref<TextBlock> after;
  Ref<QWERTY> keyboard;
};

// The memory pages' ENTER behaviours, logging what they ask of their page.
class LoggingLevelEnter : public LevelNameEnter {
 public:
  LoggingLevelEnter(int level, std::vector<std::string>& log) : LevelNameEnter(level), log_(log) {}
  void ReloadSaved() override { log_.push_back("ReloadSaved"); }
  void Reload() override { log_.push_back("Reload"); }

 private:
  std::vector<std::string>& log_;
};
class LoggingSearchEnter : public CustomerSearchEnter {
 public:
  LoggingSearchEnter(bool activates, std::vector<std::string>& log) : CustomerSearchEnter(activates), log_(log) {}
  void EndSearch() override { log_.push_back("EndSearch"); }
  void SetCustomer(std::unique_ptr<Customer> c) override {
    log_.push_back("SetCustomer " + (c ? std::to_string(c->GetId()) : std::string("none")));
  }

 private:
  std::vector<std::string>& log_;
};

// A page that embeds the multi-tap keypad with a box to type into. It takes
// the keypad's ENTER (noting purpose and text in `enters`) and hands it to
// the behaviour the test gives it, as a memory page would.
class KeysKeypadPage : public UserControl, public KeyboardEnterTarget {
 public:
  platform::HResult OnLoaded();
  void OnKeyboardEnter(Keyboard& keypad, int purpose, const std::u16string& text) override {
    enters.push_back(std::to_string(purpose) + " " + platform::WideToUtf8(text));
    if (behaviour) behaviour->OnKeyboardEnter(keypad, purpose, text);
  }

  Ref<TextBox> box;
  Ref<Keyboard> keypad;
  std::unique_ptr<KeyboardEnterTarget> behaviour;
  std::vector<std::string> enters;
  std::vector<std::string> log;
};

class KeysTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates a page of the class and puts it into its slot and, collapsed,
  // into the host grid.
  template <class T>
  Ref<T> AddPage(PageId id, std::u16string_view className) {
    Ref<UserControl> c;
    platform::HResult hr = CreateControlByName(className, &c);
    EXPECT_EQ(hr, platform::S_OK) << platform::ui::LastLoadError();
    Ref<T> page = std::dynamic_pointer_cast<T>(c);
    if (!page) return nullptr;
    page->SetVisibility(Visibility::Collapsed);
    hostGrid_->AddChild(page);
    SetPage(id, page);
    return page;
  }
  // The test page classes are known by name too.
  platform::HResult CreateControlByName(std::u16string_view className, Ref<UserControl>* out);

  // A user's click on the element, handled at once on this (the UI) thread.
  void Click(const Ref<platform::ui::Element>& e);
  void Pump() { host_->PumpMessages(); }

  // Sound requests since the last call, in order: "click" and "disabled"
  // (the debug lines every request writes, heard or not).
  std::vector<std::string> Sounds();

  // A stored customer, location (under the customer) and department (under
  // the location); each returns the new row id.
  int AddCustomer(std::u16string_view name);
  int AddLocation(int customerId, std::u16string_view name);
  int AddDepartment(int locationId, std::u16string_view name);
  static std::vector<std::string> Rows(const std::string& sql);

  Ref<platform::ui::Application> app_;
  Ref<platform::ui::VisualHost> host_;
  Ref<UserControl> root_control_;
  Ref<platform::ui::Grid> hostGrid_;
  Ref<WarningMessage> warning_;
  std::size_t debugSeen_ = 0;
};

inline std::string Utf8(std::u16string_view s) { return platform::WideToUtf8(s); }

}  // namespace keys_test

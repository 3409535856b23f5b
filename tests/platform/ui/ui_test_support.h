// Test classes for the UI runtime tests and the panel host program: user
// controls registered and created the way the program's classes are.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

namespace uitest {

using namespace platform::ui;
using platform::HResult;

constexpr std::uint16_t kDictionaryXaml = 100;
constexpr std::uint16_t kLimitXaml = 201;
constexpr std::uint16_t kPageXaml = 202;
constexpr std::uint16_t kMainXaml = 203;

constexpr ClassId kLimitId{0x4B41, 1};
constexpr ClassId kPageId{0x4B41, 2};
constexpr ClassId kMainId{0x4B41, 3};

// Which controls ran their init-after-load, in order (class names).
std::vector<std::string> LoadLog();
void ClearLoadLog();

// A control whose init-after-load fails with E_FAIL when one of its required
// names is missing from its own scope, as the program's classes do.
class TestControl : public UserControl {
 public:
  TestControl(std::string cls, std::vector<std::u16string> required)
      : cls_(std::move(cls)), required_(std::move(required)) {}
  virtual HResult OnLoaded();
  // Handlers the XAML may name: "OnPress" counts presses.
  Delegate ResolveHandler(std::u16string_view name) override;
  HResult OnPress(Element*, const EventArgs&);
  int presses = 0;

 private:
  std::string cls_;
  std::vector<std::u16string> required_;
};

class Limit : public TestControl {
 public:
  Limit() : TestControl("Limit", {u"LayoutRoot", u"R1", u"R2", u"R3", u"Value", u"Enter"}) {}
};
class Page : public TestControl {
 public:
  Page() : TestControl("Page", {u"LayoutRoot", u"LimitA", u"LimitB", u"List", u"Entry", u"Enter"}) {}
};
class MainPage : public TestControl {
 public:
  MainPage() : TestControl("MainPage", {u"HostGrid"}) {}
};

using platform::ui::MakeCreate;

// Initialises the runtime, adds the program module, loads resource 100 and
// registers Limit, Page and MainPage.
HResult StartRuntime();

}  // namespace uitest

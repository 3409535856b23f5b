// Fixture of the settings page tests: a fresh device root with a new results
// database (factory settings) and a small language database of "T<id>"
// texts, the UI runtime with the program's real XAML and registration table,
// a host window on the program's HostWindowProc, the overlays (52, 53) and
// the settings pages (24, 26, 34, 36, 37, 39, 40, 41, 43) in the page table,
// with the shell's page switches installed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/choice_pages.h"
#include "settings/menus.h"
#include "settings/select_operator.h"
#include "settings/tester_info.h"
#include "settings/voltage_pages.h"
#include "shell/message_boxes.h"
#include "shell/pages.h"
#include "tests/support/watched_page.h"
#include "shell/warning_message.h"
#include "platform/core/text.h"
#include "platform/ui/ui.h"
#include "tests/support/shell_host.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"

namespace settings_test {

using platform::ui::Ref;
using platform::ui::UserControl;
using platform::ui::Visibility;

inline std::string Utf8(std::u16string_view s) { return platform::WideToUtf8(s); }

class SettingsTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Hooks for a test to prepare the stored rows before the pages are created
  // (they read their settings once, when created).
  virtual void BeforePages() {}
  // Creates the settings pages; SetUp calls it unless a test defers it.
  void CreatePages();

  void Pump() { host_->PumpMessages(); }
  bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    return testing_support::PumpUntil(*host_, pred, timeoutMs);
  }
  // A user's click on a shown element of a page, handled to its end.
  bool Click(const UserControl& page, std::u16string_view name);
  bool ClickElement(const Ref<platform::ui::Element>& element);
  // The sounds asked for since the last call: "click", "disabled", "error".
  std::vector<std::string> Sounds();
  // The warning overlay's text while it is shown, else "".
  std::string Message() const;
  // The stored text of a SettingID ("" without a row).
  static std::string Stored(int settingId);
  static std::vector<std::string> ListRows(const platform::ui::ListBox& list);

  template <class T>
  Ref<T> MakePage(PageId id, std::u16string_view className);
  // The page of class T on its real XAML, whose showing a test may follow.
  template <class T>
  Ref<testing_support::ShowWatchedPage<T>> PlaceWatched(PageId id, std::u16string_view className);

  Ref<testing_support::ShowWatchedPage<MainMenuxaml>> mainMenu_;
  Ref<testing_support::ShowWatchedPage<SetupMenu>> setup_;
  Ref<SelectOperaterName> operators_;
  Ref<SelectLang> lang_;
  Ref<TesterInfo> testerInfo_;
  Ref<SelectProbeMode> safety_;
  Ref<ContactVoltage> contact_;
  Ref<NominalVoltage> nominal_;
  Ref<SoundMenu> sound_;
  Ref<WarningMessage> warning_;
  Ref<YesNoMeassageBox> question_;
  Ref<platform::ui::Application> app_;
  Ref<platform::ui::VisualHost> host_;
  Ref<platform::ui::Grid> hostGrid_;
  testing_support::SqlErrorWatch sqlErrors_;

 private:
  std::size_t debugSeen_ = 0;
};

}  // namespace settings_test

// The fixture of the measurement-control tests: a fresh device root with the
// results database (schema of a new device) and a small language database,
// the UI runtime with the program's XAML resources and the controls'
// classes registered, and a ControlsHost that stands in for the pages that
// embed the controls and records what the controls asked of the shell.
#pragma once

#include <gtest/gtest.h>
#include <locale.h>
#include <sqlite3.h>

#include <atomic>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/registration.h"
#include "shell/status_icon.h"
#include "controls/page_helpers.h"
#include "shell/page_ids.h"
#include "controls/result_box.h"
#include "controls/set_limit.h"
#include "controls/set_timer.h"
#include "controls/ui_limit.h"
#include "store/limit_presets.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"
#include "store/database.h"
#include "store/language.h"
#include "store/program_state.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/support/comma_locale.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"
#include "measure/insulation/hv_function.h"
#include "measure/supply/leak_function.h"

namespace limits_test {

using platform::ui::Ref;

// The shell and the pages as the controls see them: the shown page, the
// pages' own settings and modes, and a record of every sound, message and
// indicator asked for.
class RecordingHost : public ControlsHost {
 public:
  PageId CurrentPageId() override { return page.load(); }
  int PageMode(PageId pageId) override {
    if (pageId == kLeakagePage) return leakMode.load();
    if (pageId == kHvPage) return hvMode.load();
    return -1;
  }
  int PageSetting(PageId pageId, int settingId) override {
    std::lock_guard<std::mutex> g(mutex);
    auto it = settings.find({pageId, settingId});
    return it == settings.end() ? -1 : it->second;
  }
  Ref<SetTimerButton> PageTimerControl(PageId pageId, std::u16string_view name) override {
    if (pageId != kHvPage) return nullptr;
    std::lock_guard<std::mutex> g(mutex);
    auto it = hvTimers.find(std::u16string(name));
    return it == hvTimers.end() ? nullptr : it->second;
  }
  void PlayButtonSound() override { Record("click"); }
  void PlayDisabledSound() override { Record("refuse"); }
  void ShowCodeMessage(int code) override { Record("code " + std::to_string(code)); }
  void SetIndicatorOn(int type) override { Record("indicator " + std::to_string(type)); }

  void Record(const std::string& what) {
    std::lock_guard<std::mutex> g(mutex);
    events.push_back(what);
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> g(mutex);
    return events;
  }
  void ClearEvents() {
    std::lock_guard<std::mutex> g(mutex);
    events.clear();
  }
  void SetPageSetting(PageId pageId, int settingId, int value) {
    std::lock_guard<std::mutex> g(mutex);
    settings[{pageId, settingId}] = value;
  }

  std::atomic<PageId> page{kBootScreenPage};
  std::atomic<int> leakMode{-1};
  std::atomic<int> hvMode{-1};
  std::mutex mutex;
  std::map<std::pair<PageId, int>, int> settings;
  std::map<std::u16string, Ref<SetTimerButton>> hvTimers;
  std::vector<std::string> events;
};

// The policy the leakage page (page 11) is to hand its limit controls: the
// milliampere mode while it is shown in its mode 16, read through the
// controls' host.
class LeakagePagePolicy : public SetLimitPolicy {
 public:
  bool FiftyBoundary() override {
    return Controls().CurrentPageId() == kLeakagePage && Controls().PageMode(kLeakagePage) == 16;
  }
};

class LimitsTest : public testing_support::TempRootTest {
 protected:
  // The texts the controls and helpers show.
  inline static const testing_support::LanguageTexts kTexts = {
      {53, "ON"},            {54, "OFF"},
      {120, "gG"},           {121, "B"},         {122, "C"},    {123, "D"},    {124, "K"},
      {125, "gL"},           {128, "Cu"},        {129, "Al"},   {282, "PASS"}, {283, "FAIL"},
      {308, "OUT OF RANGE"}, {309, "PROTECTED"}, {400, "LIMIT"}};

  void SetUp() override {
    AutoEditMode = false;
    AutoRunMode = false;
    std::filesystem::create_directories(root_ + "/FlashDisk/Melkaris/Lang");
    ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
    ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(root_, kTexts));
    ASSERT_NO_FATAL_FAILURE(testing_support::StartProgramUi(&app_));
    Register<SetLimit>(u"SetLimit", SetLimit::kXamlId);
    Register<ResultBox>(u"ResultBox", ResultBox::kXamlId);
    Register<UILimit>(u"UILimit", UILimit::kXamlId);
    Register<UISetTimer>(u"UISetTimer", UISetTimer::kXamlId);
    Register<SetTimerButton>(u"SetTimerButton", SetTimerButton::kXamlId);
    Register<StatusIcon>(u"StatusIcon", 167);
    SetControlsHost(&host_);
  }

  void TearDown() override {
    SetControlsHost(nullptr);
    sqlErrors_.Verify();
    AutoEditMode = false;
    AutoRunMode = false;
    // A preset store left running writes into the next test's database.
    EXPECT_TRUE(SetLimit::WaitForPresetStores(10000)) << "a limit control's preset store never ended";
    app_.reset();
    platform::ui::XamlRuntimeUninitialize();
    CloseLanguageDatabase();
    CloseResultsDatabase();
  }

  // The results file's change counter (header bytes 24..27): one more for
  // each commit that wrote the file.
  std::uint32_t FileCommits() const {
    std::ifstream in(root_ + "/FlashDisk/Melkaris/melkaris.db", std::ios::binary);
    unsigned char b[28] = {};
    in.read(reinterpret_cast<char*>(b), sizeof b);
    return (std::uint32_t{b[24]} << 24) | (std::uint32_t{b[25]} << 16) |
           (std::uint32_t{b[26]} << 8) | b[27];
  }

  // A test fails on an SQL error it did not announce here.
  testing_support::SqlErrorWatch sqlErrors_;

  template <class T>
  void Register(std::u16string_view name, std::uint16_t xamlId) {
    ASSERT_EQ(app_->RegisterUserControl(ClassIdFor(xamlId), name, platform::ui::kMelkarisNamespace,
                                        platform::ui::MakeCreate<T>(xamlId)),
              platform::S_OK);
  }

  // A control of class T from its real XAML.
  template <class T>
  Ref<T> Create(std::uint16_t xamlId) {
    Ref<platform::ui::UserControl> c;
    EXPECT_EQ(app_->CreateUserControl(ClassIdFor(xamlId), &c), platform::S_OK) << platform::ui::LastLoadError();
    return std::dynamic_pointer_cast<T>(c);
  }

  // Rows of a query on the program's connection, columns joined by '|'.
  static std::vector<std::string> Rows(const std::string& sql) {
    return testing_support::Rows(sql);
  }

  static void Exec(const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(ResultsDatabase(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }

  Ref<platform::ui::Application> app_;
  RecordingHost host_;
};

using testing_support::CommaLocale;

inline std::string Narrow(const std::u16string& s) { return platform::WideToUtf8(s); }

}  // namespace limits_test

// Fixture of the overlay, sound and small-control tests: a fresh device root
// with the results database and a small language database, the UI runtime
// with the program's real XAML and the classes under test registered, and
// readers for the sound and debug logs.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shell/program_reset.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "app/registration.h"
#include "shell/sounds.h"
#include "shell/warning_message.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"
#include "store/database.h"
#include "store/language.h"
#include "store/program_state.h"
#include "store/schema.h"
#include "store/settings.h"
#include "tests/support/shell_host.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"

namespace overlays_test {

using platform::ui::Ref;
using platform::ui::UserControl;
using platform::ui::Visibility;
using testing_support::Count;

// Language texts the tests can recognise: "T<id>".
inline const std::vector<int> kTextIds = {56, 284, 308, 309, 318, 319, 326, 396};

class OverlayTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    ResetProgramState();
    temp_.MakeDir("FlashDisk/Melkaris/Sounds");
    temp_.MakeDir("FlashDisk/Melkaris/Lang");
    temp_.MakeDir("dev");
    ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
    ASSERT_NO_FATAL_FAILURE(testing_support::UseLanguage(root_, testing_support::IdTexts(kTextIds)));
    ASSERT_NO_FATAL_FAILURE(testing_support::StartProgramUi(&app_));
  }

  void TearDown() override {
    testing_support::WaitForOverlayThreads();
    sqlErrors_.Verify();
    app_.reset();
    platform::ui::XamlRuntimeUninitialize();
    ResetPageTable();
    CloseLanguageDatabase();
    CloseResultsDatabase();
    ResetProgramState();
  }

  // Registers class T under its catalogue name with its real XAML resource
  // and creates one instance. With another resource id the class is
  // registered a second time, under a name of its own, with that layout.
  template <class T>
  Ref<T> Create(std::u16string_view className, std::optional<std::uint16_t> xamlId = std::nullopt,
                platform::HResult* result = nullptr) {
    const ControlInfo* info = FindControlInfo(className);
    EXPECT_NE(info, nullptr);
    if (!info) return nullptr;
    const std::uint16_t id = xamlId.value_or(info->xamlId);
    const auto classId = ClassIdFor(id);
    std::u16string name(className);
    if (xamlId) name += u"Variant" + platform::Utf8ToWide(std::to_string(id));
    app_->RegisterUserControl(classId, name, platform::ui::kMelkarisNamespace, platform::ui::MakeCreate<T>(id));
    Ref<UserControl> c;
    platform::HResult hr = app_->CreateUserControl(classId, &c);
    if (result) *result = hr;
    if (!result) {
      EXPECT_EQ(hr, platform::S_OK) << platform::ui::LastLoadError();
    }
    return std::dynamic_pointer_cast<T>(c);
  }

  // Sounds play from now on, as 2.5 s after start-up.
  static void AllowSounds() {
    SoundsAllowed = true;
    SoundReady = true;
  }

  // The sound log without its time stamps: "play 0x00020001 \FlashDisk\...".
  std::vector<std::string> SoundLog() const {
    std::vector<std::string> lines;
    std::istringstream in(temp_.Read("dev/sound.log"));
    for (std::string line; std::getline(in, line);) {
      auto blank = line.find(' ');
      lines.push_back(blank == std::string::npos ? line : line.substr(blank + 1));
    }
    return lines;
  }
  std::vector<std::string> Plays() const {
    std::vector<std::string> plays;
    for (auto& l : SoundLog()) {
      if (l.rfind("play ", 0) == 0) plays.push_back(l);
    }
    return plays;
  }
  std::string DebugLog() const { return testing_support::WithoutTimes(temp_.Read("dev/debug.log")); }

  static std::string Utf8(std::u16string_view s) { return platform::WideToUtf8(s); }
  static bool Visible(const Ref<platform::ui::Element>& e) { return e && e->IsVisible(); }

  // A test fails on an SQL error it did not announce here.
  testing_support::SqlErrorWatch sqlErrors_;
  Ref<platform::ui::Application> app_;
};

}  // namespace overlays_test

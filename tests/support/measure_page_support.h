// What the measurement pages' in-process tests share: the message overlays
// a page shows its warnings and questions on, a page loaded from its real
// XAML into the page table, a board simulator on a real pseudo-terminal that
// records what the page sends, a board line handed to a page, a user's
// click, and one test's edit of a page's XAML.
//
// Called on the test's (UI) thread after StartProgramUi and the
// registration of the user controls. The helpers that assert are wrapped in
// ASSERT_NO_FATAL_FAILURE by their callers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/registration.h"
#include "controls/set_limit.h"
#include "instrument/board_protocol.h"
#include "instrument/run_control.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"
#include "shell/board_link.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "shell/shell_state.h"
#include "shell/warning_message.h"
#include "sim/board/board_sim.h"
#include "sim/board/scenario.h"
#include "store/database.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"
#include "tests/support/ui_support.h"

namespace testing_support {

// What a page test stands on, in its device root: the device folders, the
// results database, the language texts (none: no language database), the
// UI runtime with the program's resources and registered controls, and run
// control's shell.
inline void StartPageProgram(const TempRoot& temp, const LanguageTexts& texts,
                             platform::ui::Ref<platform::ui::Application>* app) {
  temp.MakeDir("FlashDisk/Melkaris");
  temp.MakeDir("dev");
  ASSERT_NO_FATAL_FAILURE(StartResultsDatabase());
  if (!texts.empty()) {
    ASSERT_NO_FATAL_FAILURE(UseLanguage(temp.path(), texts));
  }
  ASSERT_NO_FATAL_FAILURE(StartProgramUi(app));
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  instrument::SetRunShell(&TheRunShell());
}

// StartPageProgram undone, once the test has let go of its pages: the page
// table emptied, the application and the runtime gone, the database closed.
inline void StopPageProgram(platform::ui::Ref<platform::ui::Application>* app) {
  // The threads the test's controls and overlays started end first: left
  // running, they write into the next test's database or hide its overlay.
  EXPECT_TRUE(SetLimit::WaitForPresetStores(10000)) << "a limit control's preset store never ended";
  EXPECT_TRUE(WarningMessage::WaitForAutoHides(10000)) << "a warning's auto-hide thread never ended";
  ResetPageTable();
  app->reset();
  platform::ui::XamlRuntimeUninitialize();
  CloseResultsDatabase();
}

// The overlays a measurement page shows its messages on, in the page table:
// 52 WarningMessage, 53 YesNoMeassageBox, 55 OKMeassage.
inline void LoadMessageOverlays() {
  using platform::ui::Ref;
  using platform::ui::UserControl;
  for (auto [id, name] : {std::pair{kWarningMessagePage, u"WarningMessage"}, {kYesNoMessagePage, u"YesNoMeassageBox"},
                           {kOkMessagePage, u"OKMeassage"}}) {
    Ref<UserControl> overlay;
    ASSERT_EQ(CreateControl(name, &overlay), platform::S_OK) << platform::ui::LastLoadError();
    SetPage(id, overlay);
  }
}

// The page of class `className` created from its real XAML, in the page
// table under `id`, into *page.
template <class Page>
void LoadMeasurementPage(const char16_t* className, PageId id, platform::ui::Ref<Page>* page) {
  platform::ui::Ref<platform::ui::UserControl> control;
  ASSERT_EQ(CreateControl(className, &control), platform::S_OK)
      << "the page did not load: " << platform::ui::LastLoadError();
  *page = std::dynamic_pointer_cast<Page>(control);
  ASSERT_TRUE(*page) << "the control is not of the page's class";
  SetPage(id, control);
}

// A board line as the board link hands it to the page: K lines as
// intermediate messages, every other line as a result.
inline void HandBoardLine(ShellPage& page, const std::string& line) {
  instrument::BoardMessage m;
  ASSERT_TRUE(m.Parse(line)) << line;
  if (m.Letter() == 'K') {
    page.OnBoardIntermediate(m);
  } else {
    page.OnBoardResult(m);
  }
}

// A user's click: a radio button is checked first.
inline void Click(const platform::ui::Ref<platform::ui::ButtonBase>& button) {
  ASSERT_TRUE(button);
  if (auto radio = std::dynamic_pointer_cast<platform::ui::RadioButton>(button)) radio->SetIsChecked(true);
  button->Click().Raise(button.get(), {});
}

// The board simulator on COM1, answering nothing unless a test sends for
// it, with the program's board link opened on it. What the program wrote is
// read back through a sentinel line written after it (writes on the link are
// ordered).
class RecordingBoard {
 public:
  void Start() {
    sim_ = std::make_unique<sim::board::BoardSim>(sim::board::Scenario{});
    std::string error;
    ASSERT_TRUE(sim_->Start("COM1", &error)) << error;
    OpenBoardLink();
  }
  // The link closed, then the simulator stopped.
  void Stop() {
    BoardLink().Close();
    if (sim_) sim_->Stop();
  }
  sim::board::BoardSim& Sim() { return *sim_; }

  // Every line the board received, sentinels left out.
  std::vector<std::string> Received() {
    const std::string sentinel = "sentinel " + std::to_string(++sentinels_);
    BoardLink().SendText(sentinel + "\r\n");
    EXPECT_TRUE(sim_->WaitForLine(sentinel, 5000)) << "the sentinel line never reached the simulator";
    std::vector<std::string> lines;
    for (const std::string& l : sim_->Received()) {
      if (l.rfind("sentinel", 0) != 0) lines.push_back(l);
    }
    return lines;
  }
  // The lines received since the last call.
  std::vector<std::string> Sent() {
    const std::vector<std::string> all = Received();
    std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return fresh;
  }
  // How many lines Sent has handed out.
  std::size_t SeenCount() const { return seen_; }

 private:
  std::unique_ptr<sim::board::BoardSim> sim_;
  std::size_t seen_ = 0;
  int sentinels_ = 0;
};

// One test's edit of a XAML resource: each Replace starts again from the
// original and replaces the first `from` of each of its edits; Restore (in
// TearDown, while the runtime is up) puts the original back.
class XamlEdit {
 public:
  using Edits = std::vector<std::pair<std::string, std::string>>;
  void Replace(std::uint16_t xamlId, const Edits& edits) {
    using platform::ui::ResourceType;
    auto original = platform::ui::FindResource(platform::ui::ProgramModule(), ResourceType::Xaml, xamlId);
    ASSERT_TRUE(original);
    if (savedBytes_.empty()) {
      savedId_ = xamlId;
      savedBytes_ = std::string(original->bytes);
      savedFile_ = original->fileName;
    }
    std::string text = savedBytes_;
    for (const auto& [from, to] : edits) {
      const auto at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    platform::ui::AddResource(ResourceType::Xaml, xamlId, text, savedFile_);
  }
  void Replace(std::uint16_t xamlId, const std::string& from, const std::string& to) {
    Replace(xamlId, Edits{{from, to}});
  }
  // The XAML of a registered class.
  void Replace(std::u16string_view className, const Edits& edits) {
    const ControlInfo* info = FindControlInfo(className);
    ASSERT_NE(info, nullptr);
    Replace(info->xamlId, edits);
  }
  void Replace(std::u16string_view className, const std::string& from, const std::string& to) {
    Replace(className, Edits{{from, to}});
  }
  void Restore() {
    if (savedBytes_.empty()) return;
    platform::ui::AddResource(platform::ui::ResourceType::Xaml, savedId_, savedBytes_, savedFile_);
    savedBytes_.clear();
  }

 private:
  std::uint16_t savedId_ = 0;
  std::string savedBytes_;
  std::string savedFile_;
};

}  // namespace testing_support

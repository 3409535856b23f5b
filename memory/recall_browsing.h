// The recall pages and controls that the program creates and never shows:
// recall by location and department (pages 19 and 20), recall by number
// (page 21), the one-page viewer (page 48) with its navigation and number
// controls, and the operator-name control that no page embeds. Each binds
// its elements and attaches its handlers; nothing switches to these pages,
// so the handlers never run in the program (tests call them directly).
//
// Threads: created on the UI thread at start-up; the handlers would run on
// the UI thread.
#pragma once

#include <memory>

#include "memory/level_search_elements.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "platform/core/result.h"
#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

class Customer;
class Cursor;
class NavigationButton;
class QWERTY;
class Keyboard;
class RecallDataContainer;
class ParametersContainer;
class ResultsContainer;

// Pages 19 and 20: the same nine elements; E_FAIL when one is missing.
class RecallLevelPage : public ShellPage, protected LevelSearchElements {
 public:
  platform::HResult OnLoaded();
  platform::HResult OnNothing(platform::ui::Element*, const platform::ui::EventArgs&);
  // Neither page is ever current; their keyboard-timer step is empty.
  void OnKeyboardTimer() override {}

 protected:
  virtual void AttachOwnHandlers() {}

  std::shared_ptr<Customer> customer_;  // stays empty
  bool flag1_ = false, flag2_ = false;
};

class RecallSelectLocation : public RecallLevelPage {
 public:

 protected:
  // Two handlers on NameTextBox and a second one on NewRecord, all without
  // effect.
  void AttachOwnHandlers() override;
};

class RecallSelectDepartment : public RecallLevelPage {
 public:
};

// Page 21.
class RecallSelectNumber : public ShellPage {
 public:
  platform::HResult OnLoaded();
  Traits PageTraits() const override { return {.exitToBootScreen = true}; }
  platform::HResult OnNothing(platform::ui::Element*, const platform::ui::EventArgs&);

 private:
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<platform::ui::Button> newRecord_, nameTextBox_, newRecordCopy_, enter_;
  platform::ui::Ref<Keyboard> keyboard_;
  platform::ui::Ref<QWERTY> qwerty_;
  platform::ui::Ref<NavigationButton> navBut_;
  platform::ui::Ref<platform::ui::TextBox> nameBox_;
};

class RecallMeasurementNumber : public platform::ui::UserControl {
 public:
  platform::HResult OnLoaded();

 private:
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::TextBlock> number_;
};

class RecallOperatorName : public platform::ui::UserControl {
 public:
  platform::HResult OnLoaded();

 private:
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::TextBlock> name_;
};

class RecallNavigation : public platform::ui::UserControl {
 public:
  platform::HResult OnLoaded();
  // A further click handler on ScreenChange / NavigateDelete.
  void AddScreenChangeHandler(const platform::ui::Delegate& handler);
  void AddDeleteHandler(const platform::ui::Delegate& handler);
  // The button sound while page 48 is current (never).
  platform::HResult OnButton(platform::ui::Element*, const platform::ui::EventArgs&);

 private:
  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<NavigationButton> navBut_;
  platform::ui::Bound<platform::ui::Button> delete_, screenChange_;
};

// Page 48.
class RecallMenu : public ShellPage {
 public:
  // E_FAIL when one of its elements other than MeasurementData is missing.
  platform::HResult OnLoaded();
  // EXIT would open the recall menu again.
  bool OnExitKeyPressed() override;
  platform::HResult OnNavigation(platform::ui::Element*, const platform::ui::EventArgs&);

 private:
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<ParametersContainer> parameters_;
  platform::ui::Ref<RecallMeasurementNumber> number_;
  platform::ui::Ref<platform::ui::TextBlock> pageCount_, functionName_;
  platform::ui::Ref<ResultsContainer> results1_, results2_, results3_;
  platform::ui::Ref<RecallNavigation> navigation_;
  platform::ui::Ref<RecallDataContainer> data_;
};

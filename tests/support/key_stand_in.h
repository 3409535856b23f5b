// A stand-in page for the front-panel key tests: a ShellPage whose key
// members answer as the test sets them. A member left empty answers as a page
// without it does (nothing done, false, 0, -1). Each answer gets the page, so
// a stand-in can keep its pad or probe choice in elements as the HV page does.
#pragma once

#include <functional>

#include "platform/core/result.h"
#include "shell/shell_page.h"

namespace testing_support {

struct KeyAnswers {
  using Page = platform::ui::UserControl;
  using Action = std::function<void(Page&)>;
  using Test = std::function<bool(Page&)>;

  Test exitKey;
  Test hasResult;
  std::function<int(Page&)> mode;
  Test startEndsSequence;
  Action startKey;
  Action prepareDisplay;
  Test pendingCompensation;
  Action acceptCompensation;
  Action recallKey;
  Action functionKey;
  Action leaveByKey;
  Action selectMeasurementTab;
  Test testVoltageAtLeast1000V;
  // What the page's own state asks of the keys now.
  Test holdsKeys;
  Test refusesStartNow;
  Test answersStartByStopping;
  Test swallowsStartRelease;
  Action suppliedYes;
  // The page's traits, and its own START, release and EXIT when they say
  // it owns them.
  ShellPage::Traits traits;
  std::function<int(Page&)> ownStart;
  Action ownRelease;
  Action ownExit;
  // SAVE's and the stored save's refusals, the switch moments.
  std::function<bool(Page&, bool hasResult)> refusesSaveKey;
  Test refusesStoredSave;
  Action leavingForSave;
  Action leavingForMenu;
  Action leavingForRecall;
  Action startKeyStop;
  // The Setting record the page keeps (a settings page's live value).
  std::function<int(int settingId)> settingValue;
  std::function<bool(int settingId, int value)> storeSetting;
};

class KeyStandInPage : public ShellPage {
 public:
  platform::HResult OnLoaded() { return platform::S_OK; }

  KeyAnswers answers;

  bool OnExitKeyPressed() override { return Ask(answers.exitKey); }
  bool HasResultToSave() override { return Ask(answers.hasResult); }
  int MeasuringMode() override { return answers.mode ? answers.mode(*this) : 0; }
  bool StartEndsSequence() override { return Ask(answers.startEndsSequence); }
  void OnStartKeyPressed() override { Do(answers.startKey); }
  void PrepareDisplayAfterRefusal() override { Do(answers.prepareDisplay); }
  bool CompensationPending() override { return Ask(answers.pendingCompensation); }
  void AcceptCompensationResult() override { Do(answers.acceptCompensation); }
  void OnRecallKeyPressed() override { Do(answers.recallKey); }
  void OnFunctionKeyPressed() override { Do(answers.functionKey); }
  void OnLeftByKey() override { Do(answers.leaveByKey); }
  void OnSelectMeasurementTab() override { Do(answers.selectMeasurementTab); }
  bool IsTestVoltageAtLeast1000V() override { return Ask(answers.testVoltageAtLeast1000V); }
  bool HoldsKeys() override { return Ask(answers.holdsKeys); }
  bool RefusesStartNow() override { return Ask(answers.refusesStartNow); }
  bool AnswersStartByStopping() override { return Ask(answers.answersStartByStopping); }
  bool SwallowsStartRelease() override { return Ask(answers.swallowsStartRelease); }
  void OnSuppliedYesAnswered() override { Do(answers.suppliedYes); }
  Traits PageTraits() const override { return answers.traits; }
  int OnOwnStartKey() override { return answers.ownStart ? answers.ownStart(*this) : 0; }
  void OnOwnStartRelease() override { Do(answers.ownRelease); }
  void OnOwnExitKey() override { Do(answers.ownExit); }
  bool RefusesSaveKey(bool hasResult) override {
    return answers.refusesSaveKey && answers.refusesSaveKey(*this, hasResult);
  }
  bool RefusesStoredSave() override { return Ask(answers.refusesStoredSave); }
  void OnLeavingForSave(bool) override { Do(answers.leavingForSave); }
  void OnStartKeyStop() override { Do(answers.startKeyStop); }
  void OnLeavingForMenu() override { Do(answers.leavingForMenu); }
  void OnLeavingForRecall() override { Do(answers.leavingForRecall); }
  int SettingValue(int settingId) override { return answers.settingValue ? answers.settingValue(settingId) : -1; }
  bool StoreSettingValue(int settingId, int value) override {
    return answers.storeSetting && answers.storeSetting(settingId, value);
  }

 private:
  bool Ask(const KeyAnswers::Test& test) { return test && test(*this); }
  void Do(const KeyAnswers::Action& action) {
    if (action) action(*this);
  }
};

}  // namespace testing_support

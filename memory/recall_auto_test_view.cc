// How the stored-measurement viewer shows an auto-test run (an instance,
// type 49): its verdict decided from its step counts. The run has no
// measurement function of its own, so its renderer lives with the viewer and
// is registered with the instance record's loader.
#include <string>

#include "memory/recall_viewer.h"
#include "platform/core/text.h"
#include "shell/program_flags.h"
#include "store/language.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

namespace {

std::u16string T(int textId) { return std::u16string(GetText(textId)); }
std::u16string Number(int value) { return platform::FormatW(u"%d", value); }

constexpr int kPassTextId = 282, kFailTextId = 283;
constexpr int kPassWordTextId = 223, kFailWordTextId = 222;

// The run's own elements of the viewer: its header and its parameters.
constexpr char16_t kHeader[] = u"AutoTestHeader";

void BindAutoTestElements(RecallElementBinder& bind) {
  bind.Required<platform::ui::TextBlock>(kHeader, kRecallHideEachRecord)
      .Required<platform::ui::Grid>(u"AutoTestParameters");
}

// ---- Auto-test run (type 49) ---------------------------------------------------------

void ShowAutoTestResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  RecallPrintPageShown = false;
  int row = 2;
  const int all = r.Int("ALL_STEPS_NUM");
  const int passCount = r.Int("PASS_STEP_NUM");
  const int failCount = r.Int("FAIL_STEP_NUM");
  const bool passed = all == passCount;
  s.ShowVerdictIcon(passed);
  s.ShowMainResult(T(passed ? kPassTextId : kFailTextId), passed);
  // The steps tab opens the run's step list when it is selected; it is shown
  // unselected.
  if (e.autoTestTab->IsChecked()) e.autoTestTab->SetIsChecked(false);
  s.ShowParameterTab(T(406), Number(passCount + failCount), e.autoTestTab);

  row = ShowFields(s, container, row,
                   {
                       {.text = 364, .value = r.Text("NAME_AUTO_TEST")},
                       {.text = 415, .value = T(passed ? kPassWordTextId : kFailWordTextId)},
                       {.text = 365, .value = Number(all)},
                       {.text = 366, .value = Number(passCount)},
                       {.text = 367, .value = Number(failCount)},
                   });
  s.ShowFooterRows(container, r.Record(), row);
}

}  // namespace

void RegisterAutoTestRecallRenderer() {
  RegisterRecallRenderer({.type = 49,
                          .render = &ShowAutoTestResult,
                          .name = u"AUTO TEST",
                          .bind = &BindAutoTestElements,
                          .header = kHeader,
                          .headerText = 364});
}

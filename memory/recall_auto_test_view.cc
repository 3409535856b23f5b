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

  container.SetDataName(T(364), row);
  container.SetDataValue(r.Text("NAME_AUTO_TEST"), row++);
  container.SetDataName(T(415), row);
  container.SetDataValue(T(passed ? kPassWordTextId : kFailWordTextId), row++);
  container.SetDataName(T(365), row);
  container.SetDataValue(Number(all), row++);
  container.SetDataName(T(366), row);
  container.SetDataValue(Number(passCount), row++);
  container.SetDataName(T(367), row);
  container.SetDataValue(Number(failCount), row++);
  s.ShowFooterRows(container, r.Record(), row);
}

}  // namespace

void RegisterAutoTestRecallRenderer() {
  RegisterRecallRenderer({.type = 49, .render = &ShowAutoTestResult});
}

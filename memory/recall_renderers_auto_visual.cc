// The viewer's renderers of an auto-test run (an instance, type 49) and of a
// visual inspection (type 50). Both decide their verdict from stored
// numbers: the run from its step counts, the inspection from RESULT_1 for the
// results screen and from the stored outcome for its data rows.
#include <string>

#include "controls/result_box.h"
#include "memory/recall_viewer.h"
#include "platform/core/text.h"
#include "shell/program_flags.h"
#include "shell/status_icon.h"
#include "store/language.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace {

std::u16string T(int textId) { return std::u16string(GetText(textId)); }
std::u16string Number(int value) { return platform::FormatW(u"%d", value); }

constexpr int kPassTextId = 282, kFailTextId = 283;
constexpr int kPassWordTextId = 223, kFailWordTextId = 222;

}  // namespace

// ---- Auto-test run (type 49) ---------------------------------------------------------

void STDRecallMeasurement::ShowAutoTestResult(RecallDataContainer& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  const int all = r.Int("ALL_STEPS_NUM");
  const int passCount = r.Int("PASS_STEP_NUM");
  const int failCount = r.Int("FAIL_STEP_NUM");
  const bool passed = all == passCount;
  ShowVerdictIcon(passed);
  ShowMainResult(T(passed ? kPassTextId : kFailTextId), passed);
  // The steps tab opens the run's step list when it is selected; it is shown
  // unselected.
  if (autoTestTab_->IsChecked()) autoTestTab_->SetIsChecked(false);
  ShowParameterTab(T(406), Number(passCount + failCount), autoTestTab_.ref());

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
  ShowFooterRows(container, r.Record(), row);
}

// ---- Visual inspection (type 50) -------------------------------------------------------

void STDRecallMeasurement::ShowVisualInspResult(RecallDataContainer& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  // A stored verdict other than pass or fail leaves the icon and the main
  // result as they are.
  const int result1 = r.Int("RESULT_1");
  if (result1 == 1 || result1 == 0) {
    const bool passed = result1 == 1;
    ShowVerdictIcon(passed);
    ShowMainResult(T(passed ? kPassTextId : kFailTextId), passed);
  }
  const bool outcome = r.Record().GetMeasPassed() != 0;
  ShowVerdictRow(container, row++, outcome, false);
  container.SetDataName(T(415), row);
  container.SetDataValue(T(outcome ? kPassWordTextId : kFailWordTextId), row++);
  ShowResultLine(RunTexts{u""}, u"", 1);
  ShowFooterRows(container, r.Record(), row);
}

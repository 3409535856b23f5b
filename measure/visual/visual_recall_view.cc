// How the stored-measurement viewer shows a stored visual inspection (type
// 50): the verdict of the results screen from RESULT_1, that of the data
// rows from the stored outcome. It writes the results screen and the data
// rows from row 2 on and ends with the record footer rows; the frame around
// them is the viewer's.
#include "measure/visual/visual_results.h"

#include <string>

#include "controls/recall_screen.h"
#include "controls/recall_value_split.h"
#include "platform/ui/ui.h"
#include "shell/program_flags.h"
#include "store/language.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace visual {
namespace {

// A language text kept in a string of its own (GetText's buffer is reused
// by the next read on the thread).
std::u16string T(int textId) { return std::u16string(GetText(textId)); }

constexpr int kPassTextId = 282, kFailTextId = 283;
constexpr int kPassWordTextId = 223, kFailWordTextId = 222;

// The visual inspection's own element of the viewer: its header.
constexpr char16_t kHeader[] = u"VisualInspHeader";

void BindVisualElements(RecallElementBinder& bind) {
  bind.Required<platform::ui::TextBlock>(kHeader, kRecallHideEachRecord);
}

// ---- Visual inspection (type 50) -------------------------------------------------------

void ShowVisualInspResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  // The stored outcome decides; a row without one is read from its own
  // verdict column, and a value there other than pass or fail leaves the
  // icon and the main result as they are.
  const int stored = r.Int(kRecallStoredOutcome);
  const int result1 = stored >= 0 ? (StoredOrRereadVerdict(stored, {}).passed ? 1 : 0) : r.Int("RESULT_1");
  if (result1 == 1 || result1 == 0) {
    const bool passed = result1 == 1;
    s.ShowVerdictIcon(passed);
    s.ShowMainResult(T(passed ? kPassTextId : kFailTextId), passed);
  }
  const bool outcome = StoredOrRereadVerdict(stored, {r.Record().GetMeasPassed() != 0}).passed;
  s.ShowVerdictRow(container, row++, outcome, false);
  row = ShowFields(s, container, row, {{.text = 415, .value = T(outcome ? kPassWordTextId : kFailWordTextId)}});
  s.ShowResultLine(RunTexts{u""}, u"", 1);
  s.ShowFooterRows(container, r.Record(), row);
}

}  // namespace

void RegisterVisualRecallRenderer() {
  RegisterRecallRenderer({.type = 50,
                          .render = &ShowVisualInspResult,
                          .headerAfter = false,
                          .name = u"VISUAL",
                          .bind = &BindVisualElements,
                          .header = kHeader,
                          .headerText = 346});
}

}  // namespace visual

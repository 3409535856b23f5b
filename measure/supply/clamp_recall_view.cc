// How the stored-measurement viewer shows a stored clamp current result (type 6).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/supply/clamp_results.h"

#include <string>

#include "controls/recall_screen.h"
#include "controls/recall_value_split.h"
#include "platform/ui/ui.h"
#include "shell/program_flags.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace supply {
namespace {

// The clamp current function's own element of the viewer: its header.
constexpr char16_t kHeader[] = u"ClampHeader";

void BindClampElements(RecallElementBinder& bind) {
  bind.Optional<platform::ui::TextBlock>(kHeader, kRecallHideEachRecord);
}

// ---- Clamp current (type 6) ------------------------------------------------------------------

void ShowClampResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  const bool reread = RecalledValuePasses(r.Text("Result_ID_TEXT"), r.Text("Limit_ID_TEXT"), false);
  const bool passed = StoredOrRereadVerdict(r.Int(kRecallStoredOutcome), {reread}).passed;
  s.ShowVerdictRow(container, row++, passed, false);
  row = ShowFields(s, container, row,
                   {
                       {.text = 415, .value = r.Text("Result_ID_TEXT")},
                       {.text = 48, .value = r.Text("Limit_ID_TEXT"), .tab = 2},
                       {.text = 49, .value = r.Text("Range_TEXT"), .tab = 1},
                   });
  s.ShowFooterRows(container, r.Record(), row);

  s.ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  s.ShowVerdictIcon(passed);
}

}  // namespace

void RegisterClampRecallRenderer() {
  RegisterRecallRenderer({.type = kClampType,
                          .render = &ShowClampResult,
                          .headerAfter = false,
                          .name = u"I",
                          .nameSmall = u"CLAMP",
                          .bind = &BindClampElements,
                          .header = kHeader,
                          .headerText = 11});
}

}  // namespace supply

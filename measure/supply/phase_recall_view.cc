// How the stored-measurement viewer shows a stored phase sequence result (type 12).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/supply/phase_results.h"

#include <string>

#include "controls/recall_screen.h"
#include "controls/recall_value_split.h"
#include "platform/ui/ui.h"
#include "shell/program_flags.h"
#include "shell/status_icon.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace supply {
namespace {

// The phase sequence function's own element of the viewer: its header.
constexpr char16_t kHeader[] = u"PhaseRotHeader";

void BindPhaseElements(RecallElementBinder& bind) {
  bind.Optional<platform::ui::TextBlock>(kHeader, kRecallHideEachRecord);
}

// ---- Phase sequence (type 12) ----------------------------------------------------------------

void ShowPhaseRotResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  RecallPrintPageShown = false;
  int row = 2;
  const bool passed = StoredOrRereadVerdict(r.Int(kRecallStoredOutcome), {r.Float("Result_ID") == 1.0f}).passed;
  if (e.statusIcon) e.statusIcon->HideVerdictIcons();
  s.ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  s.ShowResultLine(RunTexts{u"U", u"L1/2", u":"}, r.Text("Result_UL12_TEXT"), 1);
  s.PlaceLine(1, 136, 111, {10, 0, 53}, {70, 343, 67}, {139, 328, 13});
  s.ShowResultLine(RunTexts{u"U", u"L2/3", u":"}, r.Text("Result_UL23_TEXT"), 2);
  s.PlaceLine(2, 136, 111, {168, 0, 59}, {229, 184, 67}, {298, 167, 15});
  // A line right of two others sits on their row, its left edge where its
  // right margin and width put it (a zero left and top drew it over the header).
  s.ShowResultLine(RunTexts{u"U", u"L3/1", u":"}, r.Text("Result_UL31_TEXT"), 3);
  s.PlaceLine(3, 136, 111, {326, 98, 56}, {386, 27, 67}, {455, 10, 15});

  row = ShowFields(s, container, row,
                   {
                       {.text = 415, .value = r.Text("Result_ID_TEXT")},
                       {.name = {u"U", u"L1/2"}, .value = r.Text("Result_UL12_TEXT")},
                       {.name = {u"U", u"L2/3"}, .value = r.Text("Result_UL23_TEXT")},
                       {.name = {u"U", u"L3/1"}, .value = r.Text("Result_UL31_TEXT")},
                   });
  s.ShowFooterRows(container, r.Record(), row);
}

}  // namespace

void RegisterPhaseRecallRenderer() {
  RegisterRecallRenderer({.type = kPhaseType,
                          .render = &ShowPhaseRotResult,
                          .headerAfter = false,
                          .name = u"PHASE",
                          .nameSmall = u"SEQ",
                          .bind = &BindPhaseElements,
                          .header = kHeader,
                          .headerText = 10});
}

}  // namespace supply

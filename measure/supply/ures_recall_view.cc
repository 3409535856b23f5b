// How the stored-measurement viewer shows a stored residual voltage result (type 7).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/supply/ures_results.h"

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

// The residual voltage function's own element of the viewer: its header.
constexpr char16_t kHeader[] = u"UresHeader";

void BindUresElements(RecallElementBinder& bind) {
  bind.Optional<platform::ui::TextBlock>(kHeader, kRecallHideEachRecord);
}

// ---- Residual voltage (type 7) ---------------------------------------------------------------

void ShowUresResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  RecallPrintPageShown = false;
  int row = 2;
  s.SetElementMargin(e.statusIcon, 153, 22, 0, 210);
  const bool passed = StoredOrRereadVerdict(r.Int(kRecallStoredOutcome), {r.Int("ResState") != 0}).passed;
  const bool internal = r.Int("Connection") == 1;
  s.ShowVerdictRow(container, row++, passed, false);
  row = ShowFields(s, container, row,
                   {
                       {.text = 415, .value = r.Text("Result_ID_TEXT")},
                       {.text = 89, .value = r.Text("Connection_TEXT"), .tab = 1},
                       {.text = 47, .value = r.Text("Mode_TEXT"), .tab = 2},
                       {.text = 94, .value = r.Text("Limit_t_TEXT"), .tab = 3, .when = internal},
                       {.name = {u"U", u"IN"}, .value = r.Text("UINPUT_TEXT")},
                       {.name = {u"U", u"TRIG"}, .value = r.Text("UTRIGGER_TEXT"), .when = internal},
                   });
  s.ShowFooterRows(container, r.Record(), row);

  s.ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  if (e.mainResultUnit) e.mainResultUnit->SetText(r.Text("URES_UNIT"));
  s.ShowVerdictIcon(passed);
  s.ShowResultLine(RunTexts{u"U", u"IN:"}, r.Text("UINPUT_TEXT"), 1);
  s.PlaceLine(1, 136, 110, {10, 0, 39}, {49, 361, 70}, {121, 344, 15});
  if (internal) {
    s.ShowResultLine(RunTexts{u"U", u"TRIG", u":"}, r.Text("UTRIGGER_TEXT"), 2);
    s.PlaceLine(2, 136, 111, {188, 0, 68}, {255, 175, 50}, {307, 158, 32});
  }
}

}  // namespace

void RegisterUresRecallRenderer() {
  RegisterRecallRenderer({.type = kUresType,
                          .render = &ShowUresResult,
                          .headerAfter = false,
                          .name = u"U",
                          .nameSmall = u"RES",
                          .bind = &BindUresElements,
                          .header = kHeader,
                          .headerText = 8});
}

}  // namespace supply

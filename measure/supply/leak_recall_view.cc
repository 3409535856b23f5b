// How the stored-measurement viewer shows a stored leakage current result (type 11).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/supply/leak_results.h"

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

// The leakage current function's own element of the viewer: its header.
constexpr char16_t kHeader[] = u"LeakHeader";

void BindLeakElements(RecallElementBinder& bind) {
  bind.Optional<platform::ui::TextBlock>(kHeader, kRecallHideEachRecord);
}

// ---- Leakage current (type 11) ---------------------------------------------------------------

void ShowLeakResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  const bool reread = RecalledValuePasses(r.Text("Result_ID_TEXT"), r.Text("Limit_ID_TEXT"), false);
  const bool passed = StoredOrRereadVerdict(r.Int(kRecallStoredOutcome), {reread}).passed;
  s.ShowVerdictRow(container, row++, passed, false);
  s.ShowVerdictIcon(passed);
  const bool socket = r.Int("MODE") == 16;

  s.ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  if (socket) {
    s.ShowResultLine(RunTexts{u"U", u"L/N", u":"}, r.Text("voltage_TEXT"), 1);
    s.PlaceLine(1, 136, 111, {10, 0, 53}, {70, 343, 67}, {139, 328, 13});
  }

  row = ShowFields(s, container, row,
                   {
                       {.text = 415, .value = r.Text("Result_ID_TEXT")},
                       {.text = 48, .value = r.Text("Limit_ID_TEXT"), .tab = 2},
                       {.text = 47, .value = r.Text("TEXT_MODE"), .tab = 1},
                       {.text = 280, .value = r.Text("POLARITY_TEXT"), .tab = 3, .when = socket},
                       {.name = {u"U", u"L/N"}, .value = r.Text("voltage_TEXT"), .when = socket},
                       {.text = 49, .value = r.Text("Range_TEXT"), .tab = 3, .when = !socket},
                   });
  s.ShowFooterRows(container, r.Record(), row);
}

}  // namespace

void RegisterLeakRecallRenderer() {
  RegisterRecallRenderer({.type = kLeakType,
                          .render = &ShowLeakResult,
                          .headerAfter = false,
                          .name = u"I",
                          .nameSmall = u"LEAK",
                          .bind = &BindLeakElements,
                          .header = kHeader,
                          .headerText = 12});
}

}  // namespace supply

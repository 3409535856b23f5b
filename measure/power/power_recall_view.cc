// How the stored-measurement viewer shows a stored power result (type 5).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/power/power_results.h"

#include <string>

#include "controls/recall_screen.h"
#include "controls/recall_value_split.h"
#include "platform/ui/ui.h"
#include "shell/program_flags.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace power {
namespace {

// The power function's own elements of the viewer: its header and the
// -MAX- beside it. The marker keeps the layout's "-MAX-", as on the power
// page: the language row once written into it (412) is the AUTO label's.
constexpr char16_t kHeader[] = u"POWERHeader";
constexpr char16_t kMaxIndicator[] = u"MaxInidicator";

void BindPowerElements(RecallElementBinder& bind) {
  bind.Optional<platform::ui::TextBlock>(kHeader, kRecallHideEachRecord)
      .Optional<platform::ui::TextBlock>(kMaxIndicator, kRecallHideEachRecord);
}

// ---- Power (type 5) ------------------------------------------------------------------------

void ShowPowerResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  const bool reread = RecalledValuePasses(r.Text("Result_ID_TEXT"), static_cast<double>(r.Float("Limit_W")), false,
                                          HalfStep::Ignored);
  const bool passed = StoredOrRereadVerdict(r.Int(kRecallStoredOutcome), {reread}).passed;
  s.ShowVerdictRow(container, row++, passed, false);
  ShowElement(s.FunctionElement(kMaxIndicator), true);
  row = ShowFields(s, container, row,
                   {
                       {.text = 415, .value = r.Text("Result_ID_TEXT")},
                       {.text = 48, .value = r.Text("Limit_W_TEXT"), .tab = 2},
                       {.text = 65, .value = MinutesSecondsText(r.Int("TIMER_VALUE"))},
                       {.text = 65, .value = r.Text("MODE_TEXT"), .tab = 1, .row = false},
                       {.text = 280, .value = r.Text("POLARITY_TEXT"), .tab = 3},
                       {.name = {u"U", u"L/N"}, .value = r.Text("ULN_TEXT")},
                       {.name = {u"I", u"L"}, .value = r.Text("IL_TEXT")},
                       {.name = {u"P"}, .value = r.Text("P_TEXT")},
                       {.name = {u"PF"}, .value = r.Text("PF_TEXT")},
                       {.name = {u"I", u"PE"}, .value = r.Text("IPE_TEXT")},
                   });
  s.ShowFooterRows(container, r.Record(), row);

  s.ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  s.ShowVerdictIcon(passed);
  s.ShowResultLine(RunTexts{u"U", u"L/N", u":"}, r.Text("ULN_TEXT"), 1);
  s.PlaceLine(1, 136, 111, {6, 0, 52}, {54, 359, 67}, {126, 341, 13});
  s.ShowResultLine(RunTexts{u"I", u"L", u":"}, r.Text("IL_TEXT"), 2);
  s.PlaceLine(2, 136, 111, {198, 0, 20}, {216, 194, 67}, {288, 160, 32});
  s.ShowResultLinePlain(u"P:", r.Text("P_TEXT"), 3);
  s.PlaceLine(3, 136, 111, {352, 109, 19}, {372, 40, 70}, {442, -2, 40});
  s.ShowResultLinePlain(u"PF:", r.Text("PF_TEXT"), 4);
  s.PlaceLine(4, 168, 79, {6, 443, 31}, {52, 357, 71}, {126, 325, 28});
  s.ShowResultLine(RunTexts{u"I", u"PE", u":"}, r.Text("IPE_TEXT"), 5);
  s.PlaceLine(5, 168, 80, {188, 0, 29}, {217, 196, 67}, {288, 160, 32});
}

}  // namespace

void RegisterPowerRecallRenderer() {
  RegisterRecallRenderer({.type = kPowerMeasurementType,
                          .render = &ShowPowerResult,
                          .headerAfter = false,
                          .name = u"POWER MAX",
                          .bind = &BindPowerElements,
                          .header = kHeader,
                          .headerText = 9});
}

}  // namespace power

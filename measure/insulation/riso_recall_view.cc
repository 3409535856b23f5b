// How the stored-measurement viewer shows a stored insulation resistance result (type 3).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/insulation/riso_results.h"

#include <string>

#include "controls/recall_screen.h"
#include "controls/recall_value_split.h"
#include "platform/ui/ui.h"
#include "shell/program_flags.h"
#include "shell/status_icon.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace insulation {
namespace {

// The insulation function's own elements of the viewer.
constexpr char16_t kHeader[] = u"RisoHeader";
constexpr char16_t kVoltageTab[] = u"VoltageRISO";

void BindRisoElements(RecallElementBinder& bind) {
  bind.Optional<platform::ui::TextBlock>(kHeader, kRecallHideEachRecord)
      .Optional<platform::ui::RadioButton>(kVoltageTab, kRecallHideOnClear);
}

// The nominal voltage of an insulation test's Voltage index; 0 for an
// index without one (never starred).
double RisoNominalVoltage(int index) {
  switch (index) {
    case 0: return 100.0;
    case 1: return 250.0;
    case 2: return 500.0;
    case 3: return 1000.0;
    default: return 0.0;
  }
}

// ---- Insulation resistance (type 3) ------------------------------------------------------

void ShowRisoResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  RecallPrintPageShown = false;
  int row = 2;
  const std::u16string result = r.Text("Result_ID_TEXT");
  const std::u16string limit = r.Text("Limit_ID_TEXT");
  // A row without a stored outcome is judged again, the limit a minimum;
  // a pass below the nominal test voltage is starred there, on the icon
  // only, never in the verdict row.
  const bool reread = RecalledValuePasses(result, limit, true);
  const bool belowNominal = static_cast<double>(r.Float("UISON")) < RisoNominalVoltage(r.Int("Voltage"));
  RecallVerdict verdict = StoredOrRereadVerdict(r.Int(kRecallStoredOutcome), {reread, reread && belowNominal});
  // The page stores a pass below the nominal voltage as a plain pass and
  // shows it starred: the viewer shows the star the page showed.
  verdict.starred = verdict.passed && belowNominal;
  const bool passed = verdict.passed;
  s.ShowVerdictRow(container, row++, passed, false);

  s.ShowMainResult(result, passed);
  s.ShowResultLinePlain(u"U:", r.Text("UISON_TEXT"), 1);
  // The value's box begins after the label's, so that an over-range
  // ">1200" stands clear of "U:" (inside it, the marker ran into the colon).
  s.PlaceLine(1, 137, 109, {10, 0, 21}, {33, 377, 66.5f}, {105, 343, 32});
  s.SetElementSize(s.LineLabel(1), 21, 24);
  RecallScreen::ShowTabContent(s.FunctionElement<platform::ui::RadioButton>(kVoltageTab), r.Text("Voltage_TEXT"));
  row = ShowFields(s, container, row,
                   {
                       {.text = 415, .value = result},
                       {.text = 48, .value = limit, .tab = 3},
                       {.name = {u"Um ", u"NOM"}, .value = r.Text("Voltage_TEXT")},
                       {.text = 47, .value = r.Text("MODE_TEXT"), .tab = 1},
                       {.text = 65, .value = MinutesSecondsText(r.Int("TIMER_VALUE")), .when = r.Int("MODE") == 1},
                       {.text = 416, .value = MinutesSecondsText(r.Record().GetTimeMeasured())},
                       {.name = {u"U"}, .value = r.Text("UISON_TEXT")},
                       {.name = {u"U", u"VPN"}, .value = r.Text("VPN_TEXT")},
                   });
  s.ShowFooterRows(container, r.Record(), row);

  if (!e.statusIcon) return;
  if (!verdict.passed) {
    e.statusIcon->ShowNotOk();
  } else if (verdict.starred) {
    e.statusIcon->ShowOks();
  } else {
    e.statusIcon->ShowOk();
  }
}

}  // namespace

void RegisterRisoRecallRenderer() {
  RegisterRecallRenderer({.type = kRisoMeasurementType,
                          .render = &ShowRisoResult,
                          .headerAfter = false,
                          .name = u"M\u03A9",
                          .bind = &BindRisoElements,
                          .header = kHeader,
                          .headerText = 3});
}

}  // namespace insulation

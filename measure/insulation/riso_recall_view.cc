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
#include "store/language.h"
#include "store/limit_checks.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace insulation {
namespace {

// A language text kept in a string of its own (GetText's buffer is reused
// by the next read on the thread).
std::u16string T(int textId) { return std::u16string(GetText(textId)); }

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
  const bool passed = store::CheckValueAgainstLimit(result, limit, true);
  s.ShowVerdictRow(container, row++, passed, false);

  s.ShowMainResult(result, passed);
  s.ShowResultLinePlain(u"U:", r.Text("UISON_TEXT"), 1);
  s.PlaceLine(1, 137, 109, {10, 0, 21}, {23, 387, 66.5f}, {95, 353, 32});
  s.SetElementSize(s.LineLabel(1), 21, 24);
  s.ShowParameterTab(T(47), r.Text("MODE_TEXT"), e.param1);
  if (e.voltageRiso) {
    e.voltageRiso->SetContent(r.Text("Voltage_TEXT"));
    ShowElement(e.voltageRiso, true);
  }
  s.ShowParameterTab(T(48), limit, e.param3);

  container.SetDataName(T(415), row);
  container.SetDataValue(result, row++);
  container.SetDataName(T(48), row);
  container.SetDataValue(limit, row++);
  container.SetDataName(RunTexts{u"Um ", u"NOM"}, row);
  container.SetDataValue(r.Text("Voltage_TEXT"), row++);
  container.SetDataName(T(47), row);
  container.SetDataValue(r.Text("MODE_TEXT"), row++);
  if (r.Int("MODE") == 1) {
    container.SetDataName(T(65), row);
    container.SetDataValue(MinutesSecondsText(r.Int("TIMER_VALUE")), row++);
  }
  container.SetDataName(T(416), row);
  container.SetDataValue(MinutesSecondsText(r.Record().GetTimeMeasured()), row++);
  container.SetDataName(u"U", row);
  container.SetDataValue(r.Text("UISON_TEXT"), row++);
  container.SetDataName(RunTexts{u"U", u"VPN"}, row);
  container.SetDataValue(r.Text("VPN_TEXT"), row++);
  s.ShowFooterRows(container, r.Record(), row);

  // The icon is decided again: a pass below the nominal test voltage is
  // starred there, never in the verdict row.
  if (!e.statusIcon) return;
  if (!store::CheckValueAgainstLimit(result, limit, true)) {
    e.statusIcon->ShowNotOk();
  } else if (static_cast<double>(r.Float("UISON")) < RisoNominalVoltage(r.Int("Voltage"))) {
    e.statusIcon->ShowOks();
  } else {
    e.statusIcon->ShowOk();
  }
}

}  // namespace

void RegisterRisoRecallRenderer() {
  RegisterRecallRenderer({.type = kRisoMeasurementType, .render = &ShowRisoResult, .headerAfter = false});
}

}  // namespace insulation

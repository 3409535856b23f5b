// How the stored-measurement viewer shows a stored power result (type 5).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/power/power_results.h"

#include <string>

#include "controls/recall_screen.h"
#include "controls/recall_value_split.h"
#include "platform/ui/ui.h"
#include "shell/program_flags.h"
#include "store/language.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace power {
namespace {

// A language text kept in a string of its own (GetText's buffer is reused
// by the next read on the thread).
std::u16string T(int textId) { return std::u16string(GetText(textId)); }

// ---- Power (type 5) ------------------------------------------------------------------------

void ShowPowerResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  RecallPrintPageShown = false;
  int row = 2;
  const bool passed = PowerWithinLimit(r.Text("Result_ID_TEXT"), r.Float("Limit_W"));
  s.ShowVerdictRow(container, row++, passed, false);
  container.SetDataName(T(415), row);
  container.SetDataValue(r.Text("Result_ID_TEXT"), row++);
  container.SetDataName(T(48), row);
  container.SetDataValue(r.Text("Limit_W_TEXT"), row++);
  container.SetDataName(T(65), row);
  container.SetDataValue(MinutesSecondsText(r.Int("TIMER_VALUE")), row++);
  container.SetDataName(T(280), row);
  container.SetDataValue(r.Text("POLARITY_TEXT"), row++);
  container.SetDataName(RunTexts{u"U", u"L/N"}, row);
  container.SetDataValue(r.Text("ULN_TEXT"), row++);
  container.SetDataName(RunTexts{u"I", u"L"}, row);
  container.SetDataValue(r.Text("IL_TEXT"), row++);
  container.SetDataName(u"P", row);
  container.SetDataValue(r.Text("P_TEXT"), row++);
  container.SetDataName(u"PF", row);
  container.SetDataValue(r.Text("PF_TEXT"), row++);
  container.SetDataName(RunTexts{u"I", u"PE"}, row);
  container.SetDataValue(r.Text("IPE_TEXT"), row++);
  s.ShowFooterRows(container, r.Record(), row);

  s.ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  s.ShowVerdictIcon(passed);
  s.ShowParameterTab(T(65), r.Text("MODE_TEXT"), e.param1);
  s.ShowParameterTab(T(48), r.Text("Limit_W_TEXT"), e.param2);
  s.ShowParameterTab(T(280), r.Text("POLARITY_TEXT"), e.param3);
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
  RegisterRecallRenderer({.type = kPowerMeasurementType, .render = &ShowPowerResult, .headerAfter = false});
}

}  // namespace power

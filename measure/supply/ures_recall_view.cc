// How the stored-measurement viewer shows a stored residual voltage result (type 7).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/supply/ures_results.h"

#include <string>

#include "controls/recall_screen.h"
#include "platform/ui/ui.h"
#include "shell/program_flags.h"
#include "shell/status_icon.h"
#include "store/language.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace supply {
namespace {

// A language text kept in a string of its own (GetText's buffer is reused
// by the next read on the thread).
std::u16string T(int textId) { return std::u16string(GetText(textId)); }

// ---- Residual voltage (type 7) ---------------------------------------------------------------

void ShowUresResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  RecallPrintPageShown = false;
  int row = 2;
  s.SetElementMargin(e.statusIcon, 153, 22, 0, 210);
  const bool passed = r.Int("ResState") != 0;
  const bool internal = r.Int("Connection") == 1;
  s.ShowVerdictRow(container, row++, passed, false);
  container.SetDataName(T(415), row);
  container.SetDataValue(r.Text("Result_ID_TEXT"), row++);
  container.SetDataName(T(89), row);
  container.SetDataValue(r.Text("Connection_TEXT"), row++);
  container.SetDataName(T(47), row);
  container.SetDataValue(r.Text("Mode_TEXT"), row++);
  if (internal) {
    container.SetDataName(T(94), row);
    container.SetDataValue(r.Text("Limit_t_TEXT"), row++);
  }
  container.SetDataName(RunTexts{u"U", u"IN"}, row);
  container.SetDataValue(r.Text("UINPUT_TEXT"), row++);
  if (internal) {
    container.SetDataName(RunTexts{u"U", u"TRIG"}, row);
    container.SetDataValue(r.Text("UTRIGGER_TEXT"), row++);
  }
  s.ShowFooterRows(container, r.Record(), row);

  s.ShowParameterTab(T(89), r.Text("Connection_TEXT"), e.param1);
  s.ShowParameterTab(T(47), r.Text("Mode_TEXT"), e.param2);
  if (internal) s.ShowParameterTab(T(94), r.Text("Limit_t_TEXT"), e.param3);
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
  RegisterRecallRenderer({.type = kUresType, .render = &ShowUresResult, .headerAfter = false});
}

}  // namespace supply

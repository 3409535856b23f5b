// How the stored-measurement viewer shows a stored leakage current result (type 11).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/supply/leak_results.h"

#include <string>

#include "controls/recall_screen.h"
#include "platform/ui/ui.h"
#include "shell/program_flags.h"
#include "store/language.h"
#include "store/limit_checks.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace supply {
namespace {

// A language text kept in a string of its own (GetText's buffer is reused
// by the next read on the thread).
std::u16string T(int textId) { return std::u16string(GetText(textId)); }

// ---- Leakage current (type 11) ---------------------------------------------------------------

void ShowLeakResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  RecallPrintPageShown = false;
  int row = 2;
  const bool passed = store::CheckScaledValueAgainstLimit(r.Text("Result_ID_TEXT"), r.Text("Limit_ID_TEXT"), false);
  s.ShowVerdictRow(container, row++, passed, false);
  s.ShowVerdictIcon(passed);
  const bool socket = r.Int("MODE") == 16;

  s.ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  s.ShowParameterTab(T(47), r.Text("TEXT_MODE"), e.param1);
  s.ShowParameterTab(T(48), r.Text("Limit_ID_TEXT"), e.param2);
  if (socket) {
    s.ShowParameterTab(T(280), r.Text("POLARITY_TEXT"), e.param3);
    s.ShowResultLine(RunTexts{u"U", u"L/N", u":"}, r.Text("voltage_TEXT"), 1);
    s.PlaceLine(1, 136, 111, {10, 0, 53}, {70, 343, 67}, {139, 328, 13});
  } else {
    s.ShowParameterTab(T(49), r.Text("Range_TEXT"), e.param3);
  }

  container.SetDataName(T(415), row);
  container.SetDataValue(r.Text("Result_ID_TEXT"), row++);
  container.SetDataName(T(48), row);
  container.SetDataValue(r.Text("Limit_ID_TEXT"), row++);
  container.SetDataName(T(47), row);
  container.SetDataValue(r.Text("TEXT_MODE"), row++);
  if (socket) {
    container.SetDataName(T(280), row);
    container.SetDataValue(r.Text("POLARITY_TEXT"), row++);
    container.SetDataName(RunTexts{u"U", u"L/N"}, row);
    container.SetDataValue(r.Text("voltage_TEXT"), row++);
  } else {
    container.SetDataName(T(49), row);
    container.SetDataValue(r.Text("Range_TEXT"), row++);
  }
  s.ShowFooterRows(container, r.Record(), row);
}

}  // namespace

void RegisterLeakRecallRenderer() {
  RegisterRecallRenderer({.type = kLeakType, .render = &ShowLeakResult, .headerAfter = false});
}

}  // namespace supply

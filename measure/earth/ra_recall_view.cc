// How the stored-measurement viewer shows a stored earth resistance result (type 10).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/earth/ra_results.h"

#include <string>

#include "controls/recall_screen.h"
#include "platform/ui/ui.h"
#include "shell/program_flags.h"
#include "store/language.h"
#include "store/limit_checks.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace earth {
namespace {

// A language text kept in a string of its own (GetText's buffer is reused
// by the next read on the thread).
std::u16string T(int textId) { return std::u16string(GetText(textId)); }

// ---- Earth resistance (type 10) ----------------------------------------------------------------

void ShowRaResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  RecallPrintPageShown = false;
  int row = 2;
  ShowElement(e.raImage, true);
  const bool passed = store::CheckValueAgainstLimit(r.Text("Result_ID_TEXT"), r.Text("Limit_ID_TEXT"), false);
  s.ShowVerdictRow(container, row++, passed, false);
  container.SetDataName(T(415), row);
  container.SetDataValue(r.Text("Result_ID_TEXT"), row++);
  container.SetDataName(RunTexts{u"I", u"\u0394N"}, row);
  container.SetDataValue(r.Text("NominalCurrent_TEXT"), row++);
  container.SetDataName(RunTexts{u"U", u"L/PE"}, row);
  container.SetDataValue(r.Text("ULPE_TEXT"), row++);
  container.SetDataName(RunTexts{u"U", u"C"}, row);
  container.SetDataValue(r.Text("ULN_TEXT"), row++);
  s.ShowFooterRows(container, r.Record(), row);

  if (e.raNominalCurrent) {
    e.raNominalCurrent->SetContent(r.Text("NominalCurrent_TEXT"));
    ShowElement(e.raNominalCurrent, true);
  }
  s.ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  s.ShowVerdictIcon(passed);
  s.ShowResultLine(RunTexts{u"U", u"L/PE", u":"}, r.Text("ULPE_TEXT"), 1);
  s.PlaceLine(1, 136, 111, {6, 0, 76}, {54, 359, 67}, {126, 341, 13});
  s.ShowResultLine(RunTexts{u"U", u"C:"}, r.Text("ULN_TEXT"), 2);
  s.PlaceLine(2, 136, 111, {166, 0, 65}, {230, 196, 50}, {285, 158, 32});
}

}  // namespace

void RegisterRaRecallRenderer() {
  RegisterRecallRenderer({.type = kRaMeasurementType, .render = &ShowRaResult, .headerAfter = false});
}

}  // namespace earth

// How the stored-measurement viewer shows a stored clamp current result (type 6).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/supply/clamp_results.h"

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

// ---- Clamp current (type 6) ------------------------------------------------------------------

void ShowClampResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  RecallPrintPageShown = false;
  int row = 2;
  const bool passed = store::CheckValueAgainstLimit(r.Text("Result_ID_TEXT"), r.Text("Limit_ID_TEXT"), false);
  s.ShowVerdictRow(container, row++, passed, false);
  container.SetDataName(T(415), row);
  container.SetDataValue(r.Text("Result_ID_TEXT"), row++);
  container.SetDataName(T(48), row);
  container.SetDataValue(r.Text("Limit_ID_TEXT"), row++);
  container.SetDataName(T(49), row);
  container.SetDataValue(r.Text("Range_TEXT"), row++);
  s.ShowFooterRows(container, r.Record(), row);

  s.ShowParameterTab(T(49), r.Text("Range_TEXT"), e.param1);
  s.ShowParameterTab(T(48), r.Text("Limit_ID_TEXT"), e.param2);
  s.ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  s.ShowVerdictIcon(passed);
}

}  // namespace

void RegisterClampRecallRenderer() {
  RegisterRecallRenderer({.type = kClampType, .render = &ShowClampResult, .headerAfter = false});
}

}  // namespace supply

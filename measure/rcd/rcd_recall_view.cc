// How the stored-measurement viewer shows a stored RCD result (type 8).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/rcd/rcd_results.h"

#include <string>

#include "controls/recall_screen.h"
#include "controls/result_box.h"
#include "platform/ui/ui.h"
#include "shell/program_flags.h"
#include "store/language.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace rcd {
namespace {

// A language text kept in a string of its own (GetText's buffer is reused
// by the next read on the thread).
std::u16string T(int textId) { return std::u16string(GetText(textId)); }

// The rated residual current of an RCD's IDELN index; empty outside 0-6.
std::u16string RcdRatedCurrent(int ideln) {
  static constexpr const char16_t* kTexts[] = {u"10 mA",   u"30 mA",   u"100 mA", u"300 mA",
                                               u"500 mA", u"1000 mA", u"650 mA"};
  return ideln >= 0 && ideln <= 6 ? kTexts[ideln] : u"";
}

// ---- RCD (type 8) --------------------------------------------------------------------------

void ShowRcdTypeTab(RecallScreen& s, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  const int type = r.Int("Type");
  if (type < 0 || type > 8) return;
  const bool selective = type >= 3 && type <= 5;
  if (e.typeTabContent) e.typeTabContent->SetText(r.Text("Type_TEXT"));
  ShowElement(e.typeTabContentS, selective);
  ShowElement(e.rcdType, true);
  ShowElement(e.rcdTypeContent, true);
  if (!selective) return;
  s.KeepSelectiveBox();
  const int left = type == 3 ? 170 : type == 4 ? 196 : 207;
  s.SetElementMargin(e.selectiveBox, left, 58, 0, 0);
  ShowElement(e.selectiveBox, true);
}

// The six times of the AUTO sequence (mode 5): their data-row captions and
// their columns, in the order of the data rows.
struct RcdAutoRow {
  const char16_t* large;
  const char16_t* small;
  const char* column;
};
constexpr RcdAutoRow kRcdAutoRows[] = {
    {u"t/\u00BDI", u"\u0394N+", "Result_UC_TEXT"},       {u"t/I", u"\u0394N+", "Result_IDEL_TEXT"},
    {u"t/5I", u"\u0394N+", "Result_tKIDELN_TEXT"},       {u"t/\u00BDI", u"\u0394N-", "Result_IDELN_TEXT"},
    {u"t/I", u"\u0394N-", "Result_T05IDELN_TEXT"},       {u"t/5I", u"\u0394N-", "IDELN_TEXT"},
};
// The same columns in the order of the page's AUTO result fields.
constexpr const char* kRcdAutoFields[] = {"Result_UC_TEXT",       "Result_IDELN_TEXT",   "Result_IDEL_TEXT",
                                          "Result_T05IDELN_TEXT", "Result_tKIDELN_TEXT", "IDELN_TEXT"};

// The renderer's parts: the data rows, and the page for the AUTO sequence
// (mode 5) or for a single test.
void WriteRcdDataRows(RecallScreen& s, RecallRows& container, const RecalledRecord& r, const std::u16string& rated);
void ShowRcdAutoResult(RecallScreen& s, const RecalledRecord& r, bool passed);
void ShowRcdSingleResult(RecallScreen& s, const RecalledRecord& r, bool passed);

void ShowRcdResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  RecallPrintPageShown = false;
  const bool passed = r.Int("RCD_RESULT_STATE") != 0;
  const int mode = r.Int("MODE");
  const std::u16string rated = RcdRatedCurrent(r.Int("IDELN"));
  WriteRcdDataRows(s, container, r, rated);

  ShowRcdTypeTab(s, r);
  if (e.tabIdeln) {
    if (!rated.empty()) e.tabIdeln->SetContent(rated);
    ShowElement(e.tabIdeln, true);
  }
  s.ShowParameterTab(T(138), r.Text("MODE_TEXT"), e.param3);
  if (mode != 5) s.ShowParameterTab(T(52), r.Text("Polarity_TEXT"), e.param4);

  if (mode == 5) {
    ShowRcdAutoResult(s, r, passed);
  } else {
    ShowRcdSingleResult(s, r, passed);
  }
}

void WriteRcdDataRows(RecallScreen& s, RecallRows& container, const RecalledRecord& r,
                      const std::u16string& rated) {
  int row = 2;
  const bool passed = r.Int("RCD_RESULT_STATE") != 0;
  const int mode = r.Int("MODE");
  const int type = r.Int("Type");
  std::u16string typeText = r.Text("Type_TEXT");
  if (type == 3 || type == 4) typeText += u"  S";
  if (type == 5) typeText += u" S";

  s.ShowVerdictRow(container, row++, passed, false);
  container.SetDataName(T(415), row);
  container.SetDataValue(r.Text("Result_ID_TEXT"), row++);
  container.SetDataName(T(174), row);
  container.SetDataValue(typeText, row++);
  // An IDELN without a rated current writes no row: the next takes its place.
  if (!rated.empty()) {
    container.SetDataName(RunTexts{u"I", u"\u0394N"}, row);
    container.SetDataValue(rated, row++);
  }
  container.SetDataName(T(138), row);
  container.SetDataValue(r.Text("MODE_TEXT"), row++);
  if (mode != 5) {
    container.SetDataName(u"POLARITY", row);
    container.SetDataValue(r.Text("Polarity_TEXT"), row++);
    container.SetDataName(RunTexts{u"U", u"L/PE"}, row);
    container.SetDataValue(r.Text("Result_RE_TEXT"), row++);
    container.SetDataName(RunTexts{u"U", u"L/N"}, row);
    container.SetDataValue(r.Text("Result_tUC_TEXT"), row++);
  }
  if (mode == 4) {
    container.SetDataName(u"t", row);
    container.SetDataValue(r.Text("Result_tKIDELN_TEXT"), row++);
  }
  if (mode == 5) {
    for (const RcdAutoRow& s : kRcdAutoRows) {
      container.SetDataName(RunTexts{s.large, s.small}, row);
      container.SetDataValue(r.Text(s.column), row++);
    }
  }
  s.ShowFooterRows(container, r.Record(), row);
}

void ShowRcdAutoResult(RecallScreen& s, const RecalledRecord& r, bool passed) {
  const RecallScreen::Elements& e = s.RecallElements();
  ShowElement(e.mainResultUnit, false);
  if (passed) {
    e.rezultat->SetText(T(223));
    e.rezultat->ShowPass();
  } else {
    e.rezultat->SetText(T(222));
    e.rezultat->ShowFail();
  }
  s.ShowVerdictIcon(passed);
  ShowElement(e.autoResults, true);
  for (std::size_t i = 0; i < e.autoFields.size(); ++i) {
    if (e.autoFields[i]) e.autoFields[i]->SetText(r.Text(kRcdAutoFields[i]));
  }
  const int type = r.Int("Type");
  const bool fourTimes = type == 2 || type == 5 || type == 7;
  ShowElement(e.rcd4xp, fourTimes);
  ShowElement(e.rcd4xn, fourTimes);
  ShowElement(e.rcd5xp, !fourTimes);
  ShowElement(e.rcd5xn, !fourTimes);
}

void ShowRcdSingleResult(RecallScreen& s, const RecalledRecord& r, bool passed) {
  const RecallScreen::Elements& e = s.RecallElements();
  const int mode = r.Int("MODE");
  s.ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  if (e.mainResultUnit) {
    e.mainResultUnit->SetText(mode == 4 ? u"mA" : u"ms");
    ShowElement(e.mainResultUnit, true);
  }
  s.ShowVerdictIcon(passed);
  s.ShowResultLine(RunTexts{u"U", u"L/PE", u":"}, r.Text("Result_RE_TEXT"), 1);
  s.PlaceLine(1, 136, 111, {10, 0, 59}, {61, 338, 81}, {142, 321, 15});
  s.ShowResultLine(RunTexts{u"U", u"L/N", u":"}, r.Text("Result_tUC_TEXT"), 2);
  s.PlaceLine(2, 136, 111, {173, 0, 47}, {218, 190, 70}, {291, 174, 15});
  if (mode == 4) {
    s.ShowResultLine(RunTexts{u"t:"}, r.Text("Result_tKIDELN_TEXT"), 3);
    s.PlaceLine(3, 136, 111, {320, 91, 69}, {387, 31, 62}, {449, 3, 28});
    s.KeepRampImage();
    ShowElement(e.rcdTabGroup, true);
    ShowElement(e.rampImageTab1, true);
  }
}

}  // namespace

void RegisterRcdRecallRenderer() {
  RegisterRecallRenderer({.type = 8, .render = &ShowRcdResult, .headerAfter = false});
}

}  // namespace rcd

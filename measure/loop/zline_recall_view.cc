// How the stored-measurement viewer shows a stored loop and line impedance
// result (type 9). It writes the results screen and the data rows from row 2
// on and ends with the record footer rows; the frame around them is the
// viewer's. The function header follows the renderer, since it names the
// shown mode.
#include "measure/loop/zline_results.h"

#include <string>

#include "controls/recall_screen.h"
#include "controls/result_box.h"
#include "platform/ui/ui.h"
#include "shell/program_flags.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "store/language.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace loop {
namespace {

// A language text kept in a string of its own (GetText's buffer is reused
// by the next read on the thread).
std::u16string T(int textId) { return std::u16string(GetText(textId)); }

// ---- Loop and line impedance (type 9) ----------------------------------------------------------

void ShowLoopLimitRows(RecallScreen& s, RecallRows& container, const RecalledRecord& r, int* row) {
  const RecallScreen::Elements& e = s.RecallElements();
  const int limitType = r.Int("Limit_Type");
  int currentTextId = 0;
  switch (limitType) {
    case 0:
      container.SetDataName(RunTexts{u"I", u"STD"}, *row);
      container.SetDataValue(r.Text("IPSC_TEXT"), (*row)++);
      currentTextId = 114;
      e.rezultat->ShowNeutral();
      if (e.statusIcon) e.statusIcon->HideVerdictIcons();
      break;
    case 1:
      container.SetDataName(RunTexts{u"I", u"b"}, *row);
      container.SetDataValue(r.Text("Limit_IB_Text"), (*row)++);
      container.SetDataName(RunTexts{u"I", u"SC MAX"}, *row);
      container.SetDataValue(r.Text("IPSC_TEXT"), (*row)++);
      s.ShowParameterTab(u"Ib", r.Text("Limit_IB_Text"), e.param3);
      currentTextId = 115;
      break;
    case 2: {
      const struct {
        int textId;
        const char16_t* name;
        const char* column;
      } rows[] = {
          {126, nullptr, "PROT_Type_TEXT"},   {0, u"In", "Limit_IN_Text"}, {136, nullptr, "Material_TEXT"},
          {130, nullptr, "Material_TYPE_TEXT"}, {134, nullptr, "Section_TEXT"}, {0, u"N", "CONDUCTORS_TEXT"},
      };
      for (const auto& x : rows) {
        container.SetDataName(x.name ? std::u16string(x.name) : T(x.textId), *row);
        container.SetDataValue(r.Text(x.column), (*row)++);
      }
      container.SetDataName(RunTexts{u"I", u"SC MAX"}, *row);
      container.SetDataValue(r.Text("IPSC_TEXT"), (*row)++);
      s.ShowParameterTab(u"PROT.", r.Text("PROT_Type_TEXT"), e.param3);
      s.ShowParameterTab(u"WIRE", r.Text("Material_TEXT"), e.param4);
      currentTextId = 115;
      if (e.rpeParams) {
        e.rpeParams->SetText(u"PROT. = " + r.Text("PROT_Type_TEXT") + u", " + r.Text("Limit_IN_Text") + u", " +
                            r.Text("Material_TYPE_TEXT") + u", " + r.Text("Material_TEXT") + u", " +
                            r.Text("Section_TEXT") + u", " + r.Text("CONDUCTORS_TEXT"));
        ShowElement(e.rpeParams, true);
      }
      break;
    }
    case 3:
    case 4:
      container.SetDataName(T(126), *row);
      container.SetDataValue(r.Text("PROT_Type_TEXT"), (*row)++);
      container.SetDataName(u"In", *row);
      container.SetDataValue(r.Text("Limit_IN_Text"), (*row)++);
      container.SetDataName(RunTexts{u"T", u"SET"}, *row);
      container.SetDataValue(r.Text("T_SET_Text"), (*row)++);
      container.SetDataName(RunTexts{u"I", u"SC MIN"}, *row);
      container.SetDataValue(r.Text("IPSC_TEXT"), (*row)++);
      s.ShowParameterTab(T(126), r.Text("PROT_Type_TEXT"), e.param3);
      s.ShowParameterTab(u"Tset", r.Text("T_SET_Text"), e.param4);
      currentTextId = 116;
      if (e.rpeParams) {
        e.rpeParams->SetText(u"PROT. = " + r.Text("PROT_Type_TEXT") + u", " + r.Text("Limit_IN_Text"));
        ShowElement(e.rpeParams, true);
      }
      break;
    default:
      break;
  }
  if (currentTextId != 0) {
    SetTextBlockLinesById(e.currentText, currentTextId);
    if (e.currentResult) e.currentResult->SetText(r.Text("IPSC_TEXT"));
  }
}

void ShowLoopResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  RecallPrintPageShown = false;
  int row = 2;
  const int limitType = r.Int("Limit_Type");
  const bool passed = r.Int("Result_State") != 0;
  ShowElement(e.zResult, true);
  if (limitType != 0) {
    s.ShowVerdictIcon(passed);
    s.ShowVerdictRow(container, row++, passed, false);
  }
  container.SetDataName(T(415), row);
  container.SetDataValue(r.Text("Result_ID_TEXT"), row++);
  container.SetDataName(T(48), row);
  container.SetDataValue(r.Text("Limit_Type_TEXT"), row++);
  container.SetDataName(T(138), row);
  container.SetDataValue(r.Text("Mode_TEXT"), row++);
  s.ShowParameterTab(T(138), r.Text("Mode_TEXT"), e.param1);
  s.ShowParameterTab(T(48), r.Text("Limit_Type_TEXT"), e.param2);
  s.ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  if (e.voltageResult) e.voltageResult->SetText(r.Text("ULN_TEXT"));
  ShowLoopLimitRows(s, container, r, &row);

  const int mode = r.Int("Mode");
  const char16_t* voltageName = nullptr;
  int voltageTextId = 0;
  if (mode == 4 || mode == 11) {
    voltageName = u"L/L";
    voltageTextId = 111;
  } else if (mode == 5 || mode == 12) {
    voltageName = u"L/N";
    voltageTextId = 112;
  } else if (mode == 13 || mode == 14) {
    voltageName = u"L/PE";
    voltageTextId = 113;
  }
  if (voltageName) {
    container.SetDataName(RunTexts{u"U", voltageName}, row);
    container.SetDataValue(r.Text("ULN_TEXT"), row++);
    if (e.voltageText) e.voltageText->SetText(T(voltageTextId));
  }
  if (limitType != 0) s.ShowVerdictIcon(passed);
  s.ShowFooterRows(container, r.Record(), row);
}

}  // namespace

void RegisterZlineRecallRenderer() {
  RegisterRecallRenderer({.type = kZlineMeasurementType, .render = &ShowLoopResult, .headerAfter = true});
}

}  // namespace loop

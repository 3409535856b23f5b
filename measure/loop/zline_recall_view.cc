// How the stored-measurement viewer shows a stored loop and line impedance
// result (type 9). It writes the results screen and the data rows from row 2
// on and ends with the record footer rows; the frame around them is the
// viewer's. The function header follows the renderer, since it names the
// shown mode.
#include "measure/loop/zline_results.h"

#include <string>

#include "controls/recall_screen.h"
#include "controls/recall_value_split.h"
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

// The loop function's own elements of the viewer.
constexpr char16_t kHeader[] = u"LOOPHeader";
constexpr char16_t kLoopResult[] = u"LOOPResult";
constexpr char16_t kImpedanceResult[] = u"ZResult";
constexpr char16_t kVoltageText[] = u"VoltageText";
constexpr char16_t kVoltageResult[] = u"VoltageResult";
constexpr char16_t kCurrentText[] = u"CurrentText";
constexpr char16_t kCurrentResult[] = u"CurrentResult";

void BindLoopElements(RecallElementBinder& bind) {
  bind.Optional<platform::ui::TextBlock>(kHeader, kRecallHideEachRecord)
      .Optional<platform::ui::Element>(kLoopResult, kRecallHideOnClear)
      .Optional<platform::ui::Element>(kImpedanceResult, kRecallHideOnClear)
      .Optional<platform::ui::TextBlock>(kVoltageText)
      .Optional<platform::ui::TextBlock>(kVoltageResult)
      .Optional<platform::ui::TextBlock>(kCurrentText)
      .Optional<platform::ui::TextBlock>(kCurrentResult);
}

// The header names the shown mode; a mode without a header of its own
// leaves the text the header has.
int LoopHeaderText(const RecalledRecord& r) {
  const struct {
    int mode, textId;
  } headers[] = {{4, 105}, {5, 106}, {14, 107}, {11, 108}, {12, 109}, {13, 110}};
  for (const auto& h : headers) {
    if (h.mode == r.Int("Mode")) return h.textId;
  }
  return 0;
}

// The limit the run was judged by, as the page's LIMIT tab named it. A run
// made with LIMIT OFF is stored under the name "STD", which stored records
// and the PC keep; shown, it read as a standard limit the run never had.
std::u16string LimitName(const RecalledRecord& r) {
  constexpr int kLimitOffTextId = 100;
  return r.Int("Limit_Type") == 0 ? T(kLimitOffTextId) : r.Text("Limit_Type_TEXT");
}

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
      *row = ShowFields(s, container, *row,
                        {
                            {.name = {u"I", u"b"}, .value = r.Text("Limit_IB_Text")},
                            {.name = {u"Ib"}, .value = r.Text("Limit_IB_Text"), .tab = 3, .row = false},
                            {.name = {u"I", u"SC MAX"}, .value = r.Text("IPSC_TEXT")},
                        });
      currentTextId = 115;
      break;
    case 2: {
      *row = ShowFields(s, container, *row,
                        {
                            {.text = 126, .value = r.Text("PROT_Type_TEXT")},
                            {.name = {u"PROT."}, .value = r.Text("PROT_Type_TEXT"), .tab = 3, .row = false},
                            {.name = {u"In"}, .value = r.Text("Limit_IN_Text")},
                            {.text = 136, .value = r.Text("Material_TEXT")},
                            {.name = {u"WIRE"}, .value = r.Text("Material_TEXT"), .tab = 4, .row = false},
                            {.text = 130, .value = r.Text("Material_TYPE_TEXT")},
                            {.text = 134, .value = r.Text("Section_TEXT")},
                            {.name = {u"N"}, .value = r.Text("CONDUCTORS_TEXT")},
                            {.name = {u"I", u"SC MAX"}, .value = r.Text("IPSC_TEXT")},
                        });
      currentTextId = 115;
      if (e.parametersLine) {
        e.parametersLine->SetText(u"PROT. = " + r.Text("PROT_Type_TEXT") + u", " + r.Text("Limit_IN_Text") + u", " +
                            r.Text("Material_TYPE_TEXT") + u", " + r.Text("Material_TEXT") + u", " +
                            r.Text("Section_TEXT") + u", " + r.Text("CONDUCTORS_TEXT"));
        ShowElement(e.parametersLine, true);
      }
      break;
    }
    case 3:
    case 4:
      *row = ShowFields(s, container, *row,
                        {
                            {.text = 126, .value = r.Text("PROT_Type_TEXT"), .tab = 3},
                            {.name = {u"In"}, .value = r.Text("Limit_IN_Text")},
                            {.name = {u"T", u"SET"}, .value = r.Text("T_SET_Text")},
                            {.name = {u"Tset"}, .value = r.Text("T_SET_Text"), .tab = 4, .row = false},
                            {.name = {u"I", u"SC MIN"}, .value = r.Text("IPSC_TEXT")},
                        });
      currentTextId = 116;
      if (e.parametersLine) {
        e.parametersLine->SetText(u"PROT. = " + r.Text("PROT_Type_TEXT") + u", " + r.Text("Limit_IN_Text"));
        ShowElement(e.parametersLine, true);
      }
      break;
    default:
      break;
  }
  if (currentTextId != 0) {
    SetTextBlockLinesById(s.FunctionElement<platform::ui::TextBlock>(kCurrentText), currentTextId);
    if (const auto current = s.FunctionElement<platform::ui::TextBlock>(kCurrentResult)) {
      current->SetText(r.Text("IPSC_TEXT"));
    }
  }
}

void ShowLoopResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  const int limitType = r.Int("Limit_Type");
  const bool passed = StoredOrRereadVerdict(r.Int(kRecallStoredOutcome), {r.Int("Result_State") != 0}).passed;
  ShowElement(s.FunctionElement(kImpedanceResult), true);
  if (limitType != 0) {
    s.ShowVerdictIcon(passed);
    s.ShowVerdictRow(container, row++, passed, false);
  }
  row = ShowFields(s, container, row,
                   {
                       {.text = 415, .value = r.Text("Result_ID_TEXT")},
                       {.text = 48, .value = LimitName(r), .tab = 2},
                       {.text = 138, .value = r.Text("Mode_TEXT"), .tab = 1},
                   });
  s.ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  if (const auto voltage = s.FunctionElement<platform::ui::TextBlock>(kVoltageResult)) {
    voltage->SetText(r.Text("ULN_TEXT"));
  }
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
    if (const auto text = s.FunctionElement<platform::ui::TextBlock>(kVoltageText)) text->SetText(T(voltageTextId));
  }
  if (limitType != 0) s.ShowVerdictIcon(passed);
  s.ShowFooterRows(container, r.Record(), row);
}

}  // namespace

void RegisterZlineRecallRenderer() {
  RegisterRecallRenderer({.type = kZlineMeasurementType,
                          .render = &ShowLoopResult,
                          .headerAfter = true,
                          .name = u"LOOP",
                          .bind = &BindLoopElements,
                          .header = kHeader,
                          .headerTextOf = &LoopHeaderText});
}

}  // namespace loop

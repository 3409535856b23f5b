// How the stored-measurement viewer shows a stored RPE 2-wire and 4-wire results (types 1 and 2).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/continuity/rpe_results.h"

#include <string>

#include "controls/page_utilities.h"
#include "controls/recall_screen.h"
#include "controls/recall_value_split.h"
#include "platform/core/text.h"
#include "platform/ui/ui.h"
#include "shell/brushes.h"
#include "shell/program_flags.h"
#include "shell/status_icon.h"
#include "store/language.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace continuity {
namespace {

// A language text kept in a string of its own (GetText's buffer is reused
// by the next read on the thread).
std::u16string T(int textId) { return std::u16string(GetText(textId)); }

// The earth-continuity functions' own elements of the viewer.
constexpr char16_t kTwoWireHeader[] = u"Rpe2WireHeader";
constexpr char16_t kFourWireHeader[] = u"Rpe4WireHeader";
constexpr char16_t kCurrentTab[] = u"RPECurrent2Wire";

void BindRpe2WireElements(RecallElementBinder& bind) {
  bind.Optional<platform::ui::TextBlock>(kTwoWireHeader, kRecallHideEachRecord)
      .Optional<platform::ui::RadioButton>(kCurrentTab, kRecallHideOnClear);
}

void BindRpe4WireElements(RecallElementBinder& bind) {
  bind.Optional<platform::ui::TextBlock>(kFourWireHeader, kRecallHideEachRecord);
}

// ---- Renderers: earth continuity -------------------------------------------------------------

// The RPE verdict: the stored outcome, or for a row without one the stored
// result against the limit value as a maximum, and the starred pass of a
// low test current.
using RpeVerdict = RecallVerdict;

// The 4-wire result row adds the ohm sign to the stored result; the page
// stores its result box's text, which already ends with its unit, so the
// sign is added only to a bare number (else the row read "0.123 Ω Ω").
std::u16string WithOhmSign(const std::u16string& result) {
  return result.find(u' ') == std::u16string::npos ? result + u" \u03A9" : result;
}

RpeVerdict RereadRpeVerdict(const RecalledRecord& r, bool twoWire) {
  RpeVerdict v;
  v.passed = RecalledValuePasses(r.Text("Result_TEXT"), static_cast<double>(r.Float("Limit_ID")), false);
  if (!v.passed) return v;
  const double currentIm = static_cast<double>(r.Float("CurrentIM"));
  const int limitType = r.Int("Limit_Type");
  if (twoWire && r.Int("Current") == 0) {
    v.starred = currentIm < 200.0;
  } else if (limitType == 0 || limitType == 1) {
    v.starred = currentIm < 0.2;
  } else if (limitType == 2) {
    v.starred = currentIm < 10.0;
  }
  return v;
}

void ShowTimedRows(RecallScreen& s, RecallRows& container, const RecalledRecord& r, int* row) {
  const bool timed = r.Int("MODE") == 1;
  *row = ShowFields(s, container, *row,
                    {
                        {.text = 47, .value = T(timed ? 65 : 64)},
                        {.text = 65, .value = MinutesSecondsText(r.Int("TIMER_VALUE")), .when = timed},
                        {.text = 416, .value = MinutesSecondsText(r.Record().GetTimeMeasured()), .when = timed},
                    });
}

void ShowRpeLimitRows(RecallRows& container, const RecalledRecord& r, int materialTextId, int* row) {
  switch (r.Int("Limit_Type")) {
    case 0:
      container.SetDataNameFromText(*row, 173);
      container.SetDataValue(r.Text("Limit_Z_Text"), (*row)++);
      container.SetDataName(T(174), *row);
      container.SetDataValue(r.Text("Fuse_Type_TEXT"), (*row)++);
      container.SetDataName(RunTexts{u"I", u"N"}, *row);
      container.SetDataValue(r.Text("Fuse_IN_Text"), (*row)++);
      container.SetDataName(T(176), *row);
      container.SetDataValue(r.Text("Section_TEXT"), (*row)++);
      break;
    case 1:
      container.SetDataName(T(177), *row);
      container.SetDataValue(r.Text("Length_Text"), (*row)++);
      container.SetDataName(T(176), *row);
      container.SetDataValue(r.Text("Section_TEXT"), (*row)++);
      container.SetDataName(T(materialTextId), *row);
      container.SetDataValue(r.Text("Material_TEXT"), (*row)++);
      break;
    default:
      break;
  }
}

void ShowRpeParams(RecallScreen& s, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  if (!e.parametersLine) return;
  switch (r.Int("Limit_Type")) {
    case 0:
      e.parametersLine->SetText(u"LIMIT = " + r.Text("Limit_Z_Text") + u", " + r.Text("Fuse_Type_TEXT") + u", " +
                          r.Text("Fuse_IN_Text") + u", " + r.Text("Section_TEXT"));
      ShowElement(e.parametersLine, true);
      break;
    case 1:
      e.parametersLine->SetText(u"LIMIT = " + r.Text("Length_Text") + u", " + r.Text("Section_TEXT") + u", " +
                          r.Text("Material_TEXT"));
      ShowElement(e.parametersLine, true);
      break;
    default:
      break;
  }
}

// The record's verdict: the status icon and the verdict row `row`.
RpeVerdict ShowRpeVerdict(RecallScreen& s, RecallRows& container, const RecalledRecord& r, bool twoWire, int row) {
  const RpeVerdict verdict = StoredOrRereadVerdict(r.Int(kRecallStoredOutcome), RereadRpeVerdict(r, twoWire));
  if (const auto& icon = s.RecallElements().statusIcon) {
    if (verdict.passed && verdict.starred) {
      icon->ShowOks();
    } else if (verdict.passed) {
      icon->ShowOk();
    } else {
      icon->ShowNotOk();
    }
  }
  s.ShowVerdictRow(container, row, verdict.passed, verdict.starred);
  return verdict;
}

void ShowRpe2WireResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  RecallPrintPageShown = false;
  int row = 2;
  const RpeVerdict verdict = ShowRpeVerdict(s, container, r, true, row++);

  s.ShowMainResult(r.Text("Result_TEXT"), verdict.passed);
  s.ShowResultLinePlain(u"Im:", r.Text("CurrentIM_TEXT"), 1);
  s.PlaceLine(1, 136, 112, {10, 0, 30}, {39, 360, 81}, {122, 308, 50});
  const int limitType = r.Int("Limit_Type");
  RecallScreen::ShowTabContent(s.FunctionElement<platform::ui::RadioButton>(kCurrentTab), r.Text("Current_TEXT"));
  ShowRpeParams(s, r);

  row = ShowFields(
      s, container, row,
      {
          {.text = 415, .value = r.Text("Result_TEXT")},
          {.text = 48, .value = r.Text("Limit_TEXT")},
          {.text = 48, .value = limitType == 0 || limitType == 1 ? T(179) : r.Text("Limit_TEXT"), .tab = 2, .row = false},
          {.text = 47, .value = T(r.Int("MODE") != 0 ? 65 : 64), .tab = 3, .row = false},
          {.name = {u"Im ", u"NOM"}, .value = r.Text("Current_TEXT")},
      });
  ShowTimedRows(s, container, r, &row);
  ShowRpeLimitRows(container, r, 136, &row);
  row = ShowFields(s, container, row,
                   {
                       {.name = {u"CAL"}, .value = r.Text("CompensationValue_TEXT"), .tab = 4},
                       {.name = {u"Im"}, .value = r.Text("CurrentIM_TEXT")},
                   });
  SetSolidColorBrush(e.param4, r.Int("Compensation") != 0 ? kTabText : kTabWarningText);
  s.ShowFooterRows(container, r.Record(), row);
}

void ShowRpe4WireResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  const RpeVerdict verdict = ShowRpeVerdict(s, container, r, false, row++);

  s.ShowMainResult(r.Text("Result_TEXT"), verdict.passed);
  s.ShowResultLinePlain(u"Im:", r.Text("CurrentIM_TEXT"), 1);
  s.PlaceLine(1, 136, 112, {10, 0, 30}, {39, 360, 81}, {122, 324, 31.5f});
  ShowRpeParams(s, r);

  row = ShowFields(s, container, row,
                   {
                       {.text = 47, .value = T(r.Int("MODE") != 0 ? 65 : 64), .tab = 1, .row = false},
                       {.text = 415, .value = WithOhmSign(r.Text("Result_TEXT"))},
                       {.text = 48, .value = r.Text("Limit_TEXT"), .tab = 2},
                   });
  ShowTimedRows(s, container, r, &row);
  ShowRpeLimitRows(container, r, 178, &row);
  row = ShowFields(s, container, row, {{.name = {u"Im"}, .value = r.Text("CurrentIM_TEXT")}});
  s.ShowFooterRows(container, r.Record(), row);
}

}  // namespace

void RegisterRpeRecallRenderers() {
  RegisterRecallRenderer({.type = 1,
                          .render = &ShowRpe2WireResult,
                          .name = u"R",
                          .nameSmall = u"PE-2WIRE",
                          .bind = &BindRpe2WireElements,
                          .header = kTwoWireHeader,
                          .headerText = 1});
  RegisterRecallRenderer({.type = 2,
                          .render = &ShowRpe4WireResult,
                          .name = u"R",
                          .nameSmall = u"PE-4WIRE 25A",
                          .bind = &BindRpe4WireElements,
                          .header = kFourWireHeader,
                          .headerText = 2});
}

}  // namespace continuity

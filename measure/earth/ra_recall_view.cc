// How the stored-measurement viewer shows a stored earth resistance result (type 10).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/earth/ra_results.h"

#include <string>

#include "controls/recall_screen.h"
#include "controls/recall_value_split.h"
#include "platform/ui/ui.h"
#include "shell/program_flags.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace earth {
namespace {

// The earth-resistance function's own elements of the viewer.
constexpr char16_t kHeader[] = u"RaHeader";
constexpr char16_t kImage[] = u"RaImage";
constexpr char16_t kNominalCurrentTab[] = u"RaNominalCurrentTab";

void BindRaElements(RecallElementBinder& bind) {
  bind.Optional<platform::ui::TextBlock>(kHeader, kRecallHideEachRecord)
      .Required<platform::ui::Image>(kImage, kRecallHideOnClear | kRecallHideEachRecord)
      .Optional<platform::ui::RadioButton>(kNominalCurrentTab, kRecallHideOnClear);
}

// ---- Earth resistance (type 10) ----------------------------------------------------------------

void ShowRaResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  ShowElement(s.FunctionElement(kImage), true);
  const bool reread = RecalledValuePasses(r.Text("Result_ID_TEXT"), r.Text("Limit_ID_TEXT"), false);
  const bool passed = StoredOrRereadVerdict(r.Int(kRecallStoredOutcome), {reread}).passed;
  s.ShowVerdictRow(container, row++, passed, false);
  row = ShowFields(s, container, row,
                   {
                       {.text = 415, .value = r.Text("Result_ID_TEXT")},
                       {.name = {u"I", u"\u0394N"}, .value = r.Text("NominalCurrent_TEXT")},
                       {.name = {u"U", u"L/PE"}, .value = r.Text("ULPE_TEXT")},
                       {.name = {u"U", u"C"}, .value = r.Text("ULN_TEXT")},
                   });
  s.ShowFooterRows(container, r.Record(), row);

  RecallScreen::ShowTabContent(s.FunctionElement<platform::ui::RadioButton>(kNominalCurrentTab),
                               r.Text("NominalCurrent_TEXT"));
  s.ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  s.ShowVerdictIcon(passed);
  s.ShowResultLine(RunTexts{u"U", u"L/PE", u":"}, r.Text("ULPE_TEXT"), 1);
  // U L-PE's value box holds an over-range ">100.0" whole, far enough right
  // that the marker stands clear of the label's colon (Uc's label still
  // stands clear of the unit).
  s.PlaceLine(1, 136, 111, {6, 0, 76}, {58, 351, 71}, {134, 333, 13});
  s.ShowResultLine(RunTexts{u"U", u"C:"}, r.Text("ULN_TEXT"), 2);
  // Uc's value box holds an over-range ">100.0" whole: the label "Uc:" needs
  // 40 px, the value takes the rest up to its unit.
  s.PlaceLine(2, 136, 111, {166, 0, 40}, {206, 196, 74}, {285, 158, 32});
}

}  // namespace

void RegisterRaRecallRenderer() {
  RegisterRecallRenderer({.type = kRaMeasurementType,
                          .render = &ShowRaResult,
                          .headerAfter = false,
                          .name = u"R",
                          .nameSmall = u"A",
                          .bind = &BindRaElements,
                          .header = kHeader,
                          .headerText = 7});
}

}  // namespace earth

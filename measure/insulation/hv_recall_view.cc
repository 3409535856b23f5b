// How the stored-measurement viewer shows a stored HV flash result (type 4).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/insulation/hv_results.h"

#include <string>

#include "controls/page_utilities.h"
#include "controls/recall_screen.h"
#include "controls/recall_value_split.h"
#include "platform/core/text.h"
#include "platform/ui/ui.h"
#include "shell/brushes.h"
#include "shell/program_flags.h"
#include "store/language.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::ShowElement;

namespace insulation {
namespace {

// A language text kept in a string of its own (GetText's buffer is reused
// by the next read on the thread).
std::u16string T(int textId) { return std::u16string(GetText(textId)); }

// The HV function's own elements of the viewer.
constexpr char16_t kHeader[] = u"HVFlashHeader";
constexpr char16_t kTestVoltageTab[] = u"HVFLashUTest";
constexpr char16_t kCharacteristicTab[] = u"ITChar";
constexpr char16_t kCharacteristicText[] = u"CharTabContent";

void BindHvElements(RecallElementBinder& bind) {
  bind.Optional<platform::ui::TextBlock>(kHeader, kRecallHideEachRecord)
      .Optional<platform::ui::RadioButton>(kTestVoltageTab, kRecallHideOnClear)
      .Required<platform::ui::RadioButton>(kCharacteristicTab, kRecallHideOnClear)
      .Optional<platform::ui::TextBlock>(kCharacteristicText);
}

// ---- HV flash (type 4) ---------------------------------------------------------------------

void ShowHvFlashResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  RecallPrintPageShown = false;
  int row = 2;
  const bool passed = StoredOrRereadVerdict(r.Int(kRecallStoredOutcome), {r.Int("ResultOutCome") == 1}).passed;
  s.ShowVerdictRow(container, row++, passed, false);
  s.ShowVerdictIcon(passed);

  s.ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  ShowElement(e.mainResultUnit, true);
  s.ShowResultLine(RunTexts{u"U", u"TEST", u":"}, r.Text("UTEST_TEXT"), 1);
  s.PlaceLine(1, 136, 111, {10, 0, 56}, {58, 352, 70}, {130, 335, 15});
  s.SetElementSize(s.LineLabel(1), 56, 26);
  RecallScreen::ShowTabContent(s.FunctionElement<platform::ui::RadioButton>(kTestVoltageTab),
                               r.Text("UTEST_LIMIT_TEXT"));
  const int itchar = r.Int("ITChar");
  const auto characteristicTab = s.FunctionElement<platform::ui::RadioButton>(kCharacteristicTab);
  const auto characteristic = s.FunctionElement<platform::ui::TextBlock>(kCharacteristicText);
  SetHvModeCaption(itchar, characteristic);
  SetSolidColorBrush(characteristic, kTabText);
  ShowElement(characteristicTab, true);

  const int mode = r.Int("MODE");
  row = ShowFields(s, container, row,
                   {
                       {.text = 415, .value = r.Text("Result_ID_TEXT")},
                       {.text = 48, .value = r.Text("Limit_ID_TEXT"), .tab = 3},
                       {.text = 47, .value = r.Text("MODE_TEXT"), .tab = 1},
                       {.name = {u"U", u"TEST NOM"}, .value = r.Text("UTEST_LIMIT_TEXT")},
                   });
  // The record keeps 0 for the apparent current, 1 for the real one: the
  // characteristic row names the one set, the last-current row the other.
  container.SetDataName(T(162), row);
  container.SetDataValue(itchar == 0 ? RunTexts{u"I", u"APP"} : RunTexts{u"I", u"REAL"}, row++);
  if (mode == 10 || mode == 17) {
    const double factor = mode == 10 ? 0.75 : 0.5;
    container.SetDataName(RunTexts{u"V", u"0"}, row);
    container.SetDataValue(platform::FormatW(u"%.0f V", static_cast<double>(r.Float("UTEST_LIMIT")) * factor),
                           row++);
    container.SetDataName(RunTexts{u"T", u"0"}, row);
    container.SetDataValue(mode == 10 ? u"5 s" : u"6 s", row++);
    container.SetDataName(RunTexts{u"V", u"HOLD", u"t"}, row);
    container.SetDataValue(MinutesSecondsText(r.Int("TIMER_VALUE")) + u" ", row++);
  } else if (mode != 0) {
    container.SetDataName(itchar == 0 ? RunTexts{u"LAST I", u"REAL"} : RunTexts{u"LAST I", u"APP"}, row);
    container.SetDataValue(r.Text("ILEAK_TEXT"), row++);
  }
  container.SetDataName(T(416), row);
  container.SetDataValue(
      mode == 18 ? std::u16string(u"< 1 s") : platform::FormatW(u"%d s", static_cast<int>(r.Float("VHoldTime"))),
      row++);
  container.SetDataName(RunTexts{u"U", u"TEST"}, row);
  container.SetDataValue(r.Text("UTEST_TEXT"), row++);
  s.ShowFooterRows(container, r.Record(), row);
}

}  // namespace

void RegisterHvRecallRenderer() {
  RegisterRecallRenderer({.type = kHvMeasurementType,
                          .render = &ShowHvFlashResult,
                          .headerAfter = false,
                          .name = u"DIELECT",
                          .bind = &BindHvElements,
                          .header = kHeader,
                          .headerText = 4});
}

}  // namespace insulation

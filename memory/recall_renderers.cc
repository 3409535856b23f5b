// The viewer's renderers of the insulation, HV flash, power, clamp, residual
// voltage, RCD, loop, earth resistance, leakage and phase results. Each
// writes the results screen and the data rows from row 2 on and ends with
// the record footer rows; the frame around them is recall_viewer.cc's.
// They show the texts the measurement page stored; verdicts are decided
// here from those texts or the stored outcome, as each function says.
#include <array>

#include "controls/page_utilities.h"
#include "controls/result_box.h"
#include "memory/recall_value_split.h"
#include "memory/recall_viewer.h"
#include "shell/program_flags.h"
#include "shell/status_icon.h"
#include "shell/text_elements.h"
#include "platform/core/text.h"
#include "store/language.h"
#include "store/limit_checks.h"
#include "store/recalled_records.h"
#include "store/save_measurement.h"

using platform::ui::Ref;
using platform::ui::ShowElement;
using platform::ui::TextBlock;

namespace {

// A language text kept in a string of its own (GetText's buffer is reused
// by the next read on the thread).
std::u16string T(int textId) { return std::u16string(GetText(textId)); }

// The nominal voltage of an insulation test's Voltage index; 0 for an
// index without one (never starred).
double RisoNominalVoltage(int index) {
  switch (index) {
    case 0: return 100.0;
    case 1: return 250.0;
    case 2: return 500.0;
    case 3: return 1000.0;
    default: return 0.0;
  }
}

// The rated residual current of an RCD's IDELN index; empty outside 0-6.
std::u16string RcdRatedCurrent(int ideln) {
  // The index is stored in the record, so an entry must keep its place even out of ascending
  // order: 5 is 1000 mA and 6 is 650 mA. A new rating goes at the end, and the upper bound below
  // moves with it.
  static constexpr const char16_t* kTexts[] = {u"10 mA",   u"30 mA",   u"100 mA", u"300 mA",
                                               u"500 mA", u"1000 mA", u"650 mA"};
  return ideln >= 0 && ideln <= 6 ? kTexts[ideln] : u"";
}

}  // namespace

// Two-state icon for the renderers whose verdict is plain pass or fail. The insulation renderer
// picks among three states itself, and the phase renderer hides the icons instead. A missing icon
// is skipped.
void STDRecallMeasurement::ShowVerdictIcon(bool passed) {
  if (!statusIcon_) return;
  if (passed) {
    statusIcon_->ShowOk();
  } else {
    statusIcon_->ShowNotOk();
  }
}

// ---- Insulation resistance (type 3) ------------------------------------------------------

void STDRecallMeasurement::ShowRisoResult(RecallDataContainer& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  // Each pair below writes the name at row and then the value with row++, so the name has to come
  // first, and a row left out closes up without a gap. At the end the counter is the next free
  // row, where ShowFooterRows goes on.
  int row = 2;
  const std::u16string result = r.Text("Result_ID_TEXT");
  const std::u16string limit = r.Text("Limit_ID_TEXT");
  // The verdict is worked out from the two stored texts, not read from the record. The third
  // argument is true only for insulation; the clamp, leakage and earth renderers pass false.
  const bool passed = store::CheckValueAgainstLimit(result, limit, true);
  ShowVerdictRow(container, row++, passed, false);

  ShowMainResult(result, passed);
  ShowResultLinePlain(u"U:", r.Text("UISON_TEXT"), 1);
  PlaceLine(1, 137, 109, {10, 0, 21}, {23, 387, 66.5f}, {95, 353, 32});
  SetElementSize(LineLabel(1), 21, 24);
  ShowParameterTab(T(47), r.Text("MODE_TEXT"), param1_);
  // The test voltage goes to its own button, which is why param2_ is skipped for this type.
  if (voltageRiso_) {
    voltageRiso_->SetContent(r.Text("Voltage_TEXT"));
    ShowElement(voltageRiso_, true);
  }
  ShowParameterTab(T(48), limit, param3_);

  container.SetDataName(T(415), row);
  container.SetDataValue(result, row++);
  container.SetDataName(T(48), row);
  container.SetDataValue(limit, row++);
  container.SetDataName(RunTexts{u"Um ", u"NOM"}, row);
  container.SetDataValue(r.Text("Voltage_TEXT"), row++);
  container.SetDataName(T(47), row);
  container.SetDataValue(r.Text("MODE_TEXT"), row++);
  // Only mode 1 writes this time. With it the rows after the verdict run from 3 to 10 and the
  // footer starts at 11; without it the footer starts at 10.
  if (r.Int("MODE") == 1) {
    container.SetDataName(T(65), row);
    container.SetDataValue(MinutesSecondsText(r.Int("TIMER_VALUE")), row++);
  }
  container.SetDataName(T(416), row);
  container.SetDataValue(MinutesSecondsText(r.Record().GetTimeMeasured()), row++);
  container.SetDataName(u"U", row);
  container.SetDataValue(r.Text("UISON_TEXT"), row++);
  container.SetDataName(RunTexts{u"U", u"VPN"}, row);
  container.SetDataValue(r.Text("VPN_TEXT"), row++);
  ShowFooterRows(container, r.Record(), row);

  // The icon is decided again: a pass below the nominal test voltage is
  // starred there, never in the verdict row.
  if (!statusIcon_) return;
  // Failing comes first, so a low test voltage cannot turn a fail into a starred pass. With
  // Voltage index 3 the nominal is 1000 V: a pass at UISON 990 gets ShowOks, one at 1000 or more
  // ShowOk.
  if (!store::CheckValueAgainstLimit(result, limit, true)) {
    statusIcon_->ShowNotOk();
  } else if (static_cast<double>(r.Float("UISON")) < RisoNominalVoltage(r.Int("Voltage"))) {
    statusIcon_->ShowOks();
  } else {
    statusIcon_->ShowOk();
  }
}

// ---- HV flash (type 4) ---------------------------------------------------------------------

void STDRecallMeasurement::ShowHvFlashResult(RecallDataContainer& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  // The verdict is the stored outcome; the limit text is only shown. Just the value 1 passes, any
  // other outcome is a fail.
  const bool passed = r.Int("ResultOutCome") == 1;
  ShowVerdictRow(container, row++, passed, false);
  ShowVerdictIcon(passed);

  ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  ShowElement(mainResultUnit_, true);
  ShowResultLine(RunTexts{u"U", u"TEST", u":"}, r.Text("UTEST_TEXT"), 1);
  PlaceLine(1, 136, 111, {10, 0, 56}, {58, 352, 70}, {130, 335, 15});
  SetElementSize(LineLabel(1), 56, 26);
  ShowParameterTab(T(47), r.Text("MODE_TEXT"), param1_);
  if (hvUTest_) {
    hvUTest_->SetContent(r.Text("UTEST_LIMIT_TEXT"));
    ShowElement(hvUTest_, true);
  }
  ShowParameterTab(T(48), r.Text("Limit_ID_TEXT"), param3_);
  // Read once as a number and used three times: for the tab's caption here, for the characteristic
  // row and for the last-current row, which must name opposite currents.
  const int itchar = r.Int("ITChar");
  SetHvModeCaption(itchar, charTabContent_);
  SetSolidColorBrush(charTabContent_, kOpaqueBlack);
  ShowElement(itChar_, true);

  const int mode = r.Int("MODE");
  container.SetDataName(T(415), row);
  container.SetDataValue(r.Text("Result_ID_TEXT"), row++);
  container.SetDataName(T(48), row);
  container.SetDataValue(r.Text("Limit_ID_TEXT"), row++);
  container.SetDataName(T(47), row);
  container.SetDataValue(r.Text("MODE_TEXT"), row++);
  container.SetDataName(RunTexts{u"U", u"TEST NOM"}, row);
  container.SetDataValue(r.Text("UTEST_LIMIT_TEXT"), row++);
  // The record keeps 0 for the apparent current, 1 for the real one: the
  // characteristic row names the one set, the last-current row the other.
  container.SetDataName(T(162), row);
  container.SetDataValue(itchar == 0 ? RunTexts{u"I", u"APP"} : RunTexts{u"I", u"REAL"}, row++);
  if (mode == 10 || mode == 17) {
    // V0 is not read but worked out from UTEST_LIMIT: at 2000 V mode 10 gives 0.75 x 2000 = 1500 V
    // with a fixed time of 5 s, and mode 17 gives 0.5 x 2000 = 1000 V with 6 s.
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
  // Mode 18 always reads "< 1 s". Otherwise the cast cuts the fraction off, so a stored 59.9 is
  // shown as 59 s.
  container.SetDataValue(
      mode == 18 ? std::u16string(u"< 1 s") : platform::FormatW(u"%d s", static_cast<int>(r.Float("VHoldTime"))),
      row++);
  container.SetDataName(RunTexts{u"U", u"TEST"}, row);
  container.SetDataValue(r.Text("UTEST_TEXT"), row++);
  ShowFooterRows(container, r.Record(), row);
}

// ---- Phase sequence (type 12) ----------------------------------------------------------------

void STDRecallMeasurement::ShowPhaseRotResult(RecallDataContainer& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  // The outcome is kept in a float column; a whole 1 has an exact float value, so == is enough.
  // Any other number is a fail.
  const bool passed = r.Float("Result_ID") == 1.0f;
  // This type has no verdict row and no icon. The result itself therefore takes row 2, the three
  // voltages rows 3 to 5, and the footer starts at 6; pass or fail reaches only ShowMainResult.
  if (statusIcon_) statusIcon_->HideVerdictIcons();
  ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  ShowResultLine(RunTexts{u"U", u"L1/2", u":"}, r.Text("Result_UL12_TEXT"), 1);
  PlaceLine(1, 136, 111, {10, 0, 53}, {70, 343, 67}, {139, 328, 13});
  ShowResultLine(RunTexts{u"U", u"L2/3", u":"}, r.Text("Result_UL23_TEXT"), 2);
  PlaceLine(2, 136, 111, {168, 0, 59}, {229, 184, 67}, {298, 167, 15});
  // A line right of two others sits on their row, its left edge where its
  // right margin and width put it (a zero left and top drew it over the header).
  ShowResultLine(RunTexts{u"U", u"L3/1", u":"}, r.Text("Result_UL31_TEXT"), 3);
  // In these triples the first two numbers are the left and right margins and the third the width,
  // adding up to 480: 480 - 98 - 56 = 326 for the label, 480 - 27 - 67 = 386 for the value and 480
  // - 10 - 15 = 455 for the last part.
  PlaceLine(3, 136, 111, {326, 98, 56}, {386, 27, 67}, {455, 10, 15});

  container.SetDataName(T(415), row);
  container.SetDataValue(r.Text("Result_ID_TEXT"), row++);
  container.SetDataName(RunTexts{u"U", u"L1/2"}, row);
  container.SetDataValue(r.Text("Result_UL12_TEXT"), row++);
  container.SetDataName(RunTexts{u"U", u"L2/3"}, row);
  container.SetDataValue(r.Text("Result_UL23_TEXT"), row++);
  container.SetDataName(RunTexts{u"U", u"L3/1"}, row);
  container.SetDataValue(r.Text("Result_UL31_TEXT"), row++);
  ShowFooterRows(container, r.Record(), row);
}

// ---- Leakage current (type 11) ---------------------------------------------------------------

void STDRecallMeasurement::ShowLeakResult(RecallDataContainer& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  const bool passed = store::CheckScaledValueAgainstLimit(r.Text("Result_ID_TEXT"), r.Text("Limit_ID_TEXT"), false);
  ShowVerdictRow(container, row++, passed, false);
  ShowVerdictIcon(passed);
  // Mode 16 decides the third tab, the result line and the closing rows alike, so both tests of
  // socket below must stay in step. It writes polarity in row 6 and U L/N in row 7, footer at 8;
  // other modes write only the range in row 6, footer at 7.
  const bool socket = r.Int("MODE") == 16;

  ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  ShowParameterTab(T(47), r.Text("TEXT_MODE"), param1_);
  ShowParameterTab(T(48), r.Text("Limit_ID_TEXT"), param2_);
  if (socket) {
    ShowParameterTab(T(280), r.Text("POLARITY_TEXT"), param3_);
    ShowResultLine(RunTexts{u"U", u"L/N", u":"}, r.Text("voltage_TEXT"), 1);
    PlaceLine(1, 136, 111, {10, 0, 53}, {70, 343, 67}, {139, 328, 13});
  } else {
    ShowParameterTab(T(49), r.Text("Range_TEXT"), param3_);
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
  ShowFooterRows(container, r.Record(), row);
}

// ---- Power (type 5) ------------------------------------------------------------------------

void STDRecallMeasurement::ShowPowerResult(RecallDataContainer& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  const bool passed = PowerWithinLimit(r.Text("Result_ID_TEXT"), r.Float("Limit_W"));
  ShowVerdictRow(container, row++, passed, false);
  // None of these rows is conditional: the nine of them fill 3 to 11 after the verdict in row 2,
  // and the footer starts at 12.
  container.SetDataName(T(415), row);
  container.SetDataValue(r.Text("Result_ID_TEXT"), row++);
  container.SetDataName(T(48), row);
  container.SetDataValue(r.Text("Limit_W_TEXT"), row++);
  container.SetDataName(T(65), row);
  container.SetDataValue(MinutesSecondsText(r.Int("TIMER_VALUE")), row++);
  container.SetDataName(T(280), row);
  container.SetDataValue(r.Text("POLARITY_TEXT"), row++);
  container.SetDataName(RunTexts{u"U", u"L/N"}, row);
  container.SetDataValue(r.Text("ULN_TEXT"), row++);
  container.SetDataName(RunTexts{u"I", u"L"}, row);
  container.SetDataValue(r.Text("IL_TEXT"), row++);
  container.SetDataName(u"P", row);
  container.SetDataValue(r.Text("P_TEXT"), row++);
  container.SetDataName(u"PF", row);
  container.SetDataValue(r.Text("PF_TEXT"), row++);
  container.SetDataName(RunTexts{u"I", u"PE"}, row);
  container.SetDataValue(r.Text("IPE_TEXT"), row++);
  ShowFooterRows(container, r.Record(), row);

  ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  ShowVerdictIcon(passed);
  ShowParameterTab(T(65), r.Text("MODE_TEXT"), param1_);
  ShowParameterTab(T(48), r.Text("Limit_W_TEXT"), param2_);
  ShowParameterTab(T(280), r.Text("POLARITY_TEXT"), param3_);
  ShowResultLine(RunTexts{u"U", u"L/N", u":"}, r.Text("ULN_TEXT"), 1);
  PlaceLine(1, 136, 111, {6, 0, 52}, {54, 359, 67}, {126, 341, 13});
  ShowResultLine(RunTexts{u"I", u"L", u":"}, r.Text("IL_TEXT"), 2);
  PlaceLine(2, 136, 111, {198, 0, 20}, {216, 194, 67}, {288, 160, 32});
  ShowResultLinePlain(u"P:", r.Text("P_TEXT"), 3);
  // The negative right margin lets the last part run past the edge: 480 - (-2) - 40 = 442 is its
  // left.
  PlaceLine(3, 136, 111, {352, 109, 19}, {372, 40, 70}, {442, -2, 40});
  ShowResultLinePlain(u"PF:", r.Text("PF_TEXT"), 4);
  PlaceLine(4, 168, 79, {6, 443, 31}, {52, 357, 71}, {126, 325, 28});
  ShowResultLine(RunTexts{u"I", u"PE", u":"}, r.Text("IPE_TEXT"), 5);
  PlaceLine(5, 168, 80, {188, 0, 29}, {217, 196, 67}, {288, 160, 32});
}

// ---- Clamp current (type 6) ------------------------------------------------------------------

void STDRecallMeasurement::ShowClampResult(RecallDataContainer& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  // Both sides are the stored texts, the same ones the data rows show. The rows are fixed at 2 to
  // 5, so the footer starts at 6.
  const bool passed = store::CheckValueAgainstLimit(r.Text("Result_ID_TEXT"), r.Text("Limit_ID_TEXT"), false);
  ShowVerdictRow(container, row++, passed, false);
  container.SetDataName(T(415), row);
  container.SetDataValue(r.Text("Result_ID_TEXT"), row++);
  container.SetDataName(T(48), row);
  container.SetDataValue(r.Text("Limit_ID_TEXT"), row++);
  container.SetDataName(T(49), row);
  container.SetDataValue(r.Text("Range_TEXT"), row++);
  ShowFooterRows(container, r.Record(), row);

  ShowParameterTab(T(49), r.Text("Range_TEXT"), param1_);
  ShowParameterTab(T(48), r.Text("Limit_ID_TEXT"), param2_);
  ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  ShowVerdictIcon(passed);
}

// ---- Residual voltage (type 7) ---------------------------------------------------------------

void STDRecallMeasurement::ShowUresResult(RecallDataContainer& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  SetElementMargin(statusIcon_, 153, 22, 0, 210);
  const bool passed = r.Int("ResState") != 0;
  // Connection 1 adds a time limit and a trigger voltage. The flag is tested again for the rows,
  // the third tab and the second line. With both rows U IN stands in row 7 and the footer starts
  // at 9; without them U IN takes row 6 and the footer 7.
  const bool internal = r.Int("Connection") == 1;
  ShowVerdictRow(container, row++, passed, false);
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
  ShowFooterRows(container, r.Record(), row);

  ShowParameterTab(T(89), r.Text("Connection_TEXT"), param1_);
  ShowParameterTab(T(47), r.Text("Mode_TEXT"), param2_);
  if (internal) ShowParameterTab(T(94), r.Text("Limit_t_TEXT"), param3_);
  ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  // Written after ShowMainResult so that the stored unit is the one that stays on screen.
  if (mainResultUnit_) mainResultUnit_->SetText(r.Text("URES_UNIT"));
  ShowVerdictIcon(passed);
  ShowResultLine(RunTexts{u"U", u"IN:"}, r.Text("UINPUT_TEXT"), 1);
  PlaceLine(1, 136, 110, {10, 0, 39}, {49, 361, 70}, {121, 344, 15});
  if (internal) {
    ShowResultLine(RunTexts{u"U", u"TRIG", u":"}, r.Text("UTRIGGER_TEXT"), 2);
    PlaceLine(2, 136, 111, {188, 0, 68}, {255, 175, 50}, {307, 158, 32});
  }
}

// ---- RCD (type 8) --------------------------------------------------------------------------

void STDRecallMeasurement::ShowRcdTypeTab(const RecalledRecord& r) {
  // A type outside 0 to 8 returns before anything is touched, so this method shows neither the
  // type text nor the tab for it.
  const int type = r.Int("Type");
  if (type < 0 || type > 8) return;
  // Types 3, 4 and 5 are the selective ones and get the boxed S; for the others the S element is
  // hidden explicitly, so one from an earlier record does not remain.
  const bool selective = type >= 3 && type <= 5;
  if (typeTabContent_) typeTabContent_->SetText(r.Text("Type_TEXT"));
  ShowElement(typeTabContentS_, selective);
  ShowElement(rcdType_, true);
  ShowElement(rcdTypeContent_, true);
  if (!selective) return;
  selectiveBox_ = true;
  // The box is placed by a fixed left margin for each type: 170 for 3, 196 for 4 and 207 for 5.
  // The last value needs no test of its own, because other types have returned above.
  const int left = type == 3 ? 170 : type == 4 ? 196 : 207;
  SetElementMargin(selectiveBox_Element_, left, 58, 0, 0);
  ShowElement(selectiveBox_Element_, true);
}

namespace {

// The six times of the AUTO sequence (mode 5): their data-row captions and
// their columns, in the order of the data rows.
struct RcdAutoRow {
  const char16_t* large;
  const char16_t* small;
  // In mode 5 the columns are reused, so a name does not tell what it holds: Result_UC_TEXT is the
  // time at half the rated current, IDELN_TEXT the one at five times with the minus sign.
  const char* column;
};
// The three plus entries come first, then the three minus ones, each group at half, one and five
// times the current. The page's fields go by pairs of signs instead, so the two tables must not be
// read by the same index.
constexpr RcdAutoRow kRcdAutoRows[] = {
    {u"t/\u00BDI", u"\u0394N+", "Result_UC_TEXT"},       {u"t/I", u"\u0394N+", "Result_IDEL_TEXT"},
    {u"t/5I", u"\u0394N+", "Result_tKIDELN_TEXT"},       {u"t/\u00BDI", u"\u0394N-", "Result_IDELN_TEXT"},
    {u"t/I", u"\u0394N-", "Result_T05IDELN_TEXT"},       {u"t/5I", u"\u0394N-", "IDELN_TEXT"},
};
// The same columns in the order of the page's AUTO result fields.
constexpr const char* kRcdAutoFields[] = {"Result_UC_TEXT",       "Result_IDELN_TEXT",   "Result_IDEL_TEXT",
                                          "Result_T05IDELN_TEXT", "Result_tKIDELN_TEXT", "IDELN_TEXT"};

}  // namespace

// Writes the data rows first, then the tabs, and leaves the result area to one of two methods:
// mode 5 shows six times and a verdict word, the other modes one value with its voltages.
void STDRecallMeasurement::ShowRcdResult(RecallDataContainer& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  const bool passed = r.Int("RCD_RESULT_STATE") != 0;
  const int mode = r.Int("MODE");
  const std::u16string rated = RcdRatedCurrent(r.Int("IDELN"));
  WriteRcdDataRows(container, r, rated);

  ShowRcdTypeTab(r);
  if (tabIdeln_) {
    if (!rated.empty()) tabIdeln_->SetContent(rated);
    ShowElement(tabIdeln_, true);
  }
  ShowParameterTab(T(138), r.Text("MODE_TEXT"), param3_);
  if (mode != 5) ShowParameterTab(T(52), r.Text("Polarity_TEXT"), param4_);

  if (mode == 5) {
    ShowRcdAutoResult(r, passed);
  } else {
    ShowRcdSingleResult(r, passed);
  }
}

// Reads verdict, mode and type from the record itself; only the rated text is passed in. With a
// rated current mode 4 ends at row 10, mode 5 at row 12 and the other modes at row 9, and the
// footer follows directly.
void STDRecallMeasurement::WriteRcdDataRows(RecallDataContainer& container, const RecalledRecord& r,
                                            const std::u16string& rated) {
  int row = 2;
  const bool passed = r.Int("RCD_RESULT_STATE") != 0;
  const int mode = r.Int("MODE");
  const int type = r.Int("Type");
  // On the type tab the S is an element of its own; here it is appended to the text, with two
  // blanks for types 3 and 4 and one for type 5.
  std::u16string typeText = r.Text("Type_TEXT");
  if (type == 3 || type == 4) typeText += u"  S";
  if (type == 5) typeText += u" S";

  ShowVerdictRow(container, row++, passed, false);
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
  // In mode 4 the main result is a current in mA, so the time needs a row of its own.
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
  ShowFooterRows(container, r.Record(), row);
}

// The AUTO sequence has no single value to show, so the main field takes a verdict word from the
// language texts and the unit is hidden; the times go into autoFields_.
void STDRecallMeasurement::ShowRcdAutoResult(const RecalledRecord& r, bool passed) {
  ShowElement(mainResultUnit_, false);
  if (passed) {
    rezultat_->SetText(T(223));
    rezultat_->ShowPass();
  } else {
    rezultat_->SetText(T(222));
    rezultat_->ShowFail();
  }
  ShowVerdictIcon(passed);
  ShowElement(autoResults_, true);
  // autoFields_ and kRcdAutoFields are matched by index, and the loop runs by the size of the
  // first, so autoFields_ may not hold more than the table's six entries. The order is half plus,
  // half minus, one plus, one minus, five plus, five minus.
  for (std::size_t i = 0; i < autoFields_.size(); ++i) {
    if (autoFields_[i]) autoFields_[i]->SetText(r.Text(kRcdAutoFields[i]));
  }
  const int type = r.Int("Type");
  // Types 2, 5 and 7 show the rcd4x pair, the others the rcd5x pair. All four elements are set
  // each time, so the choice made for an earlier record is undone.
  const bool fourTimes = type == 2 || type == 5 || type == 7;
  ShowElement(rcd4xp_, fourTimes);
  ShowElement(rcd4xn_, fourTimes);
  ShowElement(rcd5xp_, !fourTimes);
  ShowElement(rcd5xn_, !fourTimes);
}

void STDRecallMeasurement::ShowRcdSingleResult(const RecalledRecord& r, bool passed) {
  const int mode = r.Int("MODE");
  ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  if (mainResultUnit_) {
    // Mode 4 reports a current, the other modes a time; the unit is set after ShowMainResult so
    // that this text stays.
    mainResultUnit_->SetText(mode == 4 ? u"mA" : u"ms");
    ShowElement(mainResultUnit_, true);
  }
  ShowVerdictIcon(passed);
  ShowResultLine(RunTexts{u"U", u"L/PE", u":"}, r.Text("Result_RE_TEXT"), 1);
  PlaceLine(1, 136, 111, {10, 0, 59}, {61, 338, 81}, {142, 321, 15});
  ShowResultLine(RunTexts{u"U", u"L/N", u":"}, r.Text("Result_tUC_TEXT"), 2);
  PlaceLine(2, 136, 111, {173, 0, 47}, {218, 190, 70}, {291, 174, 15});
  if (mode == 4) {
    ShowResultLine(RunTexts{u"t:"}, r.Text("Result_tKIDELN_TEXT"), 3);
    PlaceLine(3, 136, 111, {320, 91, 69}, {387, 31, 62}, {449, 3, 28});
    rampImage_ = true;
    ShowElement(rcdTabGroup_, true);
    ShowElement(rampImageTab1_, true);
  }
}

// ---- Loop and line impedance (type 9) ----------------------------------------------------------

void STDRecallMeasurement::ShowLoopLimitRows(RecallDataContainer& container, const RecalledRecord& r, int* row) {
  // Adds the rows, tabs and current caption that depend on the limit type. The counter comes in by
  // pointer and is left at the next free row for the caller. An unknown type adds nothing and
  // leaves the current's text and value untouched.
  const int limitType = r.Int("Limit_Type");
  int currentTextId = 0;
  switch (limitType) {
    case 0:
      container.SetDataName(RunTexts{u"I", u"STD"}, *row);
      container.SetDataValue(r.Text("IPSC_TEXT"), (*row)++);
      currentTextId = 114;
      // Type 0 gets no verdict, so the state that ShowMainResult gave the box is replaced by the
      // neutral one; the caller must therefore call this method after it.
      rezultat_->ShowNeutral();
      if (statusIcon_) statusIcon_->HideVerdictIcons();
      break;
    case 1:
      container.SetDataName(RunTexts{u"I", u"b"}, *row);
      container.SetDataValue(r.Text("Limit_IB_Text"), (*row)++);
      container.SetDataName(RunTexts{u"I", u"SC MAX"}, *row);
      // The same IPSC_TEXT column stands behind I STD, I SC MAX and I SC MIN; the limit type
      // decides just the name.
      container.SetDataValue(r.Text("IPSC_TEXT"), (*row)++);
      ShowParameterTab(u"Ib", r.Text("Limit_IB_Text"), param3_);
      currentTextId = 115;
      break;
    case 2: {
      // A null name means the caption is the language text textId; otherwise the fixed name is
      // used and the id is ignored. The first entry gives T(126), the second "In".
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
      ShowParameterTab(u"PROT.", r.Text("PROT_Type_TEXT"), param3_);
      ShowParameterTab(u"WIRE", r.Text("Material_TEXT"), param4_);
      currentTextId = 115;
      if (rpeParams_) {
        rpeParams_->SetText(u"PROT. = " + r.Text("PROT_Type_TEXT") + u", " + r.Text("Limit_IN_Text") + u", " +
                            r.Text("Material_TYPE_TEXT") + u", " + r.Text("Material_TEXT") + u", " +
                            r.Text("Section_TEXT") + u", " + r.Text("CONDUCTORS_TEXT"));
        ShowElement(rpeParams_, true);
      }
      break;
    }
    // Types 3 and 4 are shown alike: four rows, ending with the minimum current, against seven
    // rows for type 2.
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
      ShowParameterTab(T(126), r.Text("PROT_Type_TEXT"), param3_);
      ShowParameterTab(u"Tset", r.Text("T_SET_Text"), param4_);
      currentTextId = 116;
      if (rpeParams_) {
        rpeParams_->SetText(u"PROT. = " + r.Text("PROT_Type_TEXT") + u", " + r.Text("Limit_IN_Text"));
        ShowElement(rpeParams_, true);
      }
      break;
    default:
      break;
  }
  if (currentTextId != 0) {
    SetTextBlockLinesById(currentText_, currentTextId);
    if (currentResult_) currentResult_->SetText(r.Text("IPSC_TEXT"));
  }
}

// Writes verdict, result, limit type and mode, then lets ShowLoopLimitRows add its rows, and
// closes with the voltage and the footer. For limit type 2 with a known voltage the rows are 2 to
// 5, 6 to 12 and 13, and the footer starts at 14.
void STDRecallMeasurement::ShowLoopResult(RecallDataContainer& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  const int limitType = r.Int("Limit_Type");
  const bool passed = r.Int("Result_State") != 0;
  ShowElement(zResult_, true);
  if (limitType != 0) {
    ShowVerdictIcon(passed);
    ShowVerdictRow(container, row++, passed, false);
  }
  container.SetDataName(T(415), row);
  container.SetDataValue(r.Text("Result_ID_TEXT"), row++);
  container.SetDataName(T(48), row);
  container.SetDataValue(r.Text("Limit_Type_TEXT"), row++);
  container.SetDataName(T(138), row);
  container.SetDataValue(r.Text("Mode_TEXT"), row++);
  ShowParameterTab(T(138), r.Text("Mode_TEXT"), param1_);
  ShowParameterTab(T(48), r.Text("Limit_Type_TEXT"), param2_);
  ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  if (voltageResult_) voltageResult_->SetText(r.Text("ULN_TEXT"));
  ShowLoopLimitRows(container, r, &row);

  const int mode = r.Int("Mode");
  const char16_t* voltageName = nullptr;
  int voltageTextId = 0;
  // The mode tells which conductors the voltage is named after; two modes share each pair.
  // ULN_TEXT holds the value in all cases. A mode not named here gets no voltage row, and the
  // caption in voltageText_ is left alone.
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
    if (voltageText_) voltageText_->SetText(T(voltageTextId));
  }
  if (limitType != 0) ShowVerdictIcon(passed);
  ShowFooterRows(container, r.Record(), row);
}

// ---- Earth resistance (type 10) ----------------------------------------------------------------

void STDRecallMeasurement::ShowRaResult(RecallDataContainer& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  int row = 2;
  ShowElement(raImage_, true);
  // The verdict comes from the stored texts, as for the clamp. Rows 2 to 6 are fixed, so the
  // footer always starts at 7.
  const bool passed = store::CheckValueAgainstLimit(r.Text("Result_ID_TEXT"), r.Text("Limit_ID_TEXT"), false);
  ShowVerdictRow(container, row++, passed, false);
  container.SetDataName(T(415), row);
  container.SetDataValue(r.Text("Result_ID_TEXT"), row++);
  container.SetDataName(RunTexts{u"I", u"\u0394N"}, row);
  container.SetDataValue(r.Text("NominalCurrent_TEXT"), row++);
  container.SetDataName(RunTexts{u"U", u"L/PE"}, row);
  container.SetDataValue(r.Text("ULPE_TEXT"), row++);
  container.SetDataName(RunTexts{u"U", u"C"}, row);
  // In this record ULN_TEXT carries U C; the second result line shows the same column.
  container.SetDataValue(r.Text("ULN_TEXT"), row++);
  ShowFooterRows(container, r.Record(), row);

  if (raNominalCurrent_) {
    raNominalCurrent_->SetContent(r.Text("NominalCurrent_TEXT"));
    ShowElement(raNominalCurrent_, true);
  }
  ShowMainResult(r.Text("Result_ID_TEXT"), passed);
  ShowVerdictIcon(passed);
  ShowResultLine(RunTexts{u"U", u"L/PE", u":"}, r.Text("ULPE_TEXT"), 1);
  PlaceLine(1, 136, 111, {6, 0, 76}, {54, 359, 67}, {126, 341, 13});
  ShowResultLine(RunTexts{u"U", u"C:"}, r.Text("ULN_TEXT"), 2);
  PlaceLine(2, 136, 111, {166, 0, 65}, {230, 196, 50}, {285, 158, 32});
}

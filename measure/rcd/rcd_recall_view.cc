// How the stored-measurement viewer shows a stored RCD result (type 8).
// It writes the results screen and the data rows from row 2 on and ends
// with the record footer rows; the frame around them is the viewer's.
#include "measure/rcd/rcd_results.h"

#include <iterator>
#include <string>

#include "controls/recall_screen.h"
#include "controls/recall_value_split.h"
#include "measure/rcd/rcd_rules.h"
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

// The caption of the RCD page's type tab ("TYPE").
constexpr int kTypeCaptionTextId = 137;

// The RCD function's own elements of the viewer.
constexpr char16_t kHeader[] = u"RCDHeader";
constexpr char16_t kTypeTab[] = u"RCDType";
constexpr char16_t kTypeContent[] = u"RCDTypeContent";
constexpr char16_t kTypeText[] = u"TypeTabContent";
constexpr char16_t kSelectiveMark[] = u"TypeTabContentS";
constexpr char16_t kRatedCurrentTab[] = u"TabIDELNRecall";
constexpr char16_t kRampImage[] = u"IMAGERAMP";
constexpr char16_t kRampTabs[] = u"RCDTabGrou1p";
constexpr char16_t kAutoResults[] = u"AutoResults";
constexpr char16_t kFourTimesPos[] = u"RCD4XP";
constexpr char16_t kFourTimesNeg[] = u"RCD4XN";
constexpr char16_t kFiveTimesPos[] = u"RCD5XP";
constexpr char16_t kFiveTimesNeg[] = u"RCD5XN";
// The page's AUTO result fields, in the order of kRcdAutoFields below.
constexpr const char16_t* kAutoFieldNames[] = {u"RCDAutoHalfPos", u"RCDAutoHalfNeg", u"RCDNominalPos",
                                               u"RCDNominalNeg",  u"RCDAuto5Pos",    u"RCDAuto5Neg"};

void BindRcdElements(RecallElementBinder& bind) {
  bind.Optional<platform::ui::TextBlock>(kHeader, kRecallHideEachRecord)
      .Optional<platform::ui::RadioButton>(kTypeTab, kRecallHideOnClear)
      .Optional<platform::ui::Element>(kTypeContent, kRecallHideOnClear)
      .Optional<platform::ui::TextBlock>(kTypeText)
      .Optional<platform::ui::Element>(kSelectiveMark)
      .Optional<platform::ui::RadioButton>(kRatedCurrentTab, kRecallHideOnClear)
      .Optional<platform::ui::Element>(kRampImage, kRecallHideOnClear)
      .Optional<platform::ui::Element>(kRampTabs, kRecallHideOnClear)
      .Optional<platform::ui::Element>(kAutoResults, kRecallHideOnClear)
      .Optional<platform::ui::TextBlock>(kFourTimesPos)
      .Optional<platform::ui::TextBlock>(kFourTimesNeg)
      .Optional<platform::ui::TextBlock>(kFiveTimesPos)
      .Optional<platform::ui::TextBlock>(kFiveTimesNeg);
  for (const char16_t* name : kAutoFieldNames) bind.Optional<platform::ui::TextBlock>(name);
}

// The header names the shown test, as the page's does.
int RcdHeaderText(const RecalledRecord& r) { return ModeHeaderTextId(r.Int("MODE"), r.Int("Type")); }

void ShowRcdTypeTab(RecallScreen& s, const RecalledRecord& r) {
  const RecallScreen::Elements& e = s.RecallElements();
  const int type = r.Int("Type");
  if (type < 0 || type > 8) return;
  const bool selective = type >= 3 && type <= 5;
  if (const auto text = s.FunctionElement<platform::ui::TextBlock>(kTypeText)) text->SetText(r.Text("Type_TEXT"));
  ShowElement(s.FunctionElement(kSelectiveMark), selective);
  ShowElement(s.FunctionElement(kTypeTab), true);
  ShowElement(s.FunctionElement(kTypeContent), true);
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

// The renderer's parts: the data rows with the tabs that repeat them, and
// the page for the AUTO sequence (mode 5) or for a single test.
void WriteRcdDataRows(RecallScreen& s, RecallRows& container, const RecalledRecord& r, const std::u16string& rated);
void ShowRcdAutoResult(RecallScreen& s, const RecalledRecord& r, bool passed);
void ShowRcdSingleResult(RecallScreen& s, const RecalledRecord& r, bool passed);

void ShowRcdResult(RecallScreen& s, RecallRows& container, const RecalledRecord& r) {
  RecallPrintPageShown = false;
  const bool passed = StoredOrRereadVerdict(r.Int(kRecallStoredOutcome), {r.Int("RCD_RESULT_STATE") != 0}).passed;
  const int mode = r.Int("MODE");
  const std::u16string rated = RcdRatedCurrent(r.Int("IDELN"));
  WriteRcdDataRows(s, container, r, rated);

  ShowRcdTypeTab(s, r);
  if (const auto ratedTab = s.FunctionElement<platform::ui::RadioButton>(kRatedCurrentTab)) {
    // An IDELN without a rated current leaves the tab's content as it was.
    if (!rated.empty()) ratedTab->SetContent(rated);
    ShowElement(ratedTab, true);
  }

  if (mode == 5) {
    ShowRcdAutoResult(s, r, passed);
  } else {
    ShowRcdSingleResult(s, r, passed);
  }
}

void WriteRcdDataRows(RecallScreen& s, RecallRows& container, const RecalledRecord& r,
                      const std::u16string& rated) {
  int row = 2;
  const bool passed = StoredOrRereadVerdict(r.Int(kRecallStoredOutcome), {r.Int("RCD_RESULT_STATE") != 0}).passed;
  const int mode = r.Int("MODE");
  const int type = r.Int("Type");
  std::u16string typeText = r.Text("Type_TEXT");
  if (type == 3 || type == 4) typeText += u"  S";
  if (type == 5) typeText += u" S";

  s.ShowVerdictRow(container, row++, passed, false);
  row = ShowFields(s, container, row,
                   {
                       {.text = 415, .value = r.Text("Result_ID_TEXT")},
                       // Captioned as the RCD page's type tab is: the fuse
                       // rows' caption (text 174, "FUSE") named the RCD's type
                       // as a fuse.
                       {.text = kTypeCaptionTextId, .value = typeText},
                       // An IDELN without a rated current writes no row: the next takes its place.
                       {.name = {u"I", u"\u0394N"}, .value = rated, .when = !rated.empty()},
                       {.text = 138, .value = r.Text("MODE_TEXT"), .tab = 3},
                       {.text = 52, .value = r.Text("Polarity_TEXT"), .tab = 4, .row = false, .when = mode != 5},
                       {.name = {u"POLARITY"}, .value = r.Text("Polarity_TEXT"), .when = mode != 5},
                       // The record holds U L-N in Result_RE_TEXT and U L-PE in
                       // Result_tUC_TEXT: each value under the caption the page gave it.
                       {.name = {u"U", u"L/PE"}, .value = r.Text("Result_tUC_TEXT"), .when = mode != 5},
                       {.name = {u"U", u"L/N"}, .value = r.Text("Result_RE_TEXT"), .when = mode != 5},
                       {.name = {u"t"}, .value = r.Text("Result_tKIDELN_TEXT"), .when = mode == 4},
                   });
  if (mode == 5) {
    for (const RcdAutoRow& a : kRcdAutoRows) {
      container.SetDataName(RunTexts{a.large, a.small}, row);
      container.SetDataValue(r.Text(a.column), row++);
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
  ShowElement(s.FunctionElement(kAutoResults), true);
  for (std::size_t i = 0; i < std::size(kAutoFieldNames); ++i) {
    if (const auto field = s.FunctionElement<platform::ui::TextBlock>(kAutoFieldNames[i])) {
      field->SetText(r.Text(kRcdAutoFields[i]));
    }
  }
  const int type = r.Int("Type");
  const bool fourTimes = type == 2 || type == 5 || type == 7;
  ShowElement(s.FunctionElement(kFourTimesPos), fourTimes);
  ShowElement(s.FunctionElement(kFourTimesNeg), fourTimes);
  ShowElement(s.FunctionElement(kFiveTimesPos), !fourTimes);
  ShowElement(s.FunctionElement(kFiveTimesNeg), !fourTimes);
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
  s.ShowResultLine(RunTexts{u"U", u"L/PE", u":"}, r.Text("Result_tUC_TEXT"), 1);
  s.PlaceLine(1, 136, 111, {10, 0, 59}, {61, 338, 81}, {142, 321, 15});
  s.ShowResultLine(RunTexts{u"U", u"L/N", u":"}, r.Text("Result_RE_TEXT"), 2);
  s.PlaceLine(2, 136, 111, {173, 0, 47}, {218, 190, 70}, {291, 174, 15});
  if (mode == 4) {
    s.ShowResultLine(RunTexts{u"t:"}, r.Text("Result_tKIDELN_TEXT"), 3);
    s.PlaceLine(3, 136, 111, {320, 91, 69}, {387, 31, 62}, {449, 3, 28});
    s.KeepRampImage();
    ShowElement(s.FunctionElement(kRampTabs), true);
    ShowElement(e.rampImageTab1, true);
  }
}

}  // namespace

void RegisterRcdRecallRenderer() {
  RegisterRecallRenderer({.type = 8,
                          .render = &ShowRcdResult,
                          .headerAfter = false,
                          .name = u"RCD",
                          .bind = &BindRcdElements,
                          .header = kHeader,
                          .headerTextOf = &RcdHeaderText});
}

}  // namespace rcd

// The stored-measurement viewer as a function's recall renderer sees it.
//
// Each measurement function shows its stored result with a renderer of its
// own, kept in its folder under measure/ beside its record. The viewer
// (memory/recall_viewer.h) implements RecallScreen and RecallRows; the
// renderer writes the results screen through the screen's display
// operations and elements, and the data rows from row 2 on through the rows,
// ending with the record footer rows. A function's folder registers its
// renderer under its measurement type when the function is registered
// (app/registration.cc); the viewer finds it here by the stored type and
// never names a function.
//
// The registry lies in controls/ because both its users are pages of one
// level: the viewer (memory/) and the functions (measure/) include neither
// the other, only what lies below them.
//
// Threads: registration runs on the UI thread at start-up, before any page
// is created; the look-up is safe from any thread once it is done. A
// renderer runs on the UI thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/ui.h"

class RecalledRecord;
class ResultBox;
class SaveMeasurement;
class StatusIcon;

// Up to four run texts of a label or value; an absent run is left out.
using RunTexts = std::array<std::optional<std::u16string_view>, 4>;

// The data rows a renderer writes (the viewer's, or a fresh off-screen set
// the printing reads back).
class RecallRows {
 public:
  virtual ~RecallRows() = default;
  // The label (value) of the row becomes the runs.
  virtual void SetDataName(const RunTexts& runs, int row) = 0;
  virtual void SetDataValue(const RunTexts& runs, int row) = 0;
  // The label from text columns 1 to 4 of the text id.
  virtual void SetDataNameFromText(int row, int textId) = 0;
  // The convenient forms: one large run.
  void SetDataName(std::u16string_view text, int row) { SetDataName(RunTexts{text}, row); }
  void SetDataValue(std::u16string_view text, int row) { SetDataValue(RunTexts{text}, row); }
};

class RecallScreen {
 public:
  // Where one element of a result line stands across the screen: its left
  // and right margins and its width.
  struct LineSpan {
    int left;
    int right;
    float width;
  };

  // The viewer's elements a renderer writes beyond the display operations.
  // Bound once when the viewer loads; an element its layout lacks is empty
  // (the renderers check before use), except the result box and the tabs.
  struct Elements {
    platform::ui::Ref<ResultBox> rezultat;
    platform::ui::Ref<StatusIcon> statusIcon;
    platform::ui::Ref<platform::ui::RadioButton> param1, param2, param3, param4;
    platform::ui::Ref<platform::ui::RadioButton> itChar, autoTestTab, rcdType, tabIdeln, voltageRiso, rpeCurrent,
        hvUTest, raNominalCurrent;
    platform::ui::Ref<platform::ui::TextBlock> mainResultUnit, rpeParams, voltageText, voltageResult, currentText,
        currentResult, typeTabContent, typeTabContentS, charTabContent, rcd4xp, rcd4xn, rcd5xp, rcd5xn;
    std::array<platform::ui::Ref<platform::ui::TextBlock>, 6> autoFields;
    platform::ui::Ref<platform::ui::Element> selectiveBox, rampImageTab1, rcdTabGroup, zResult, autoResults,
        rcdTypeContent, raImage;
  };

  virtual ~RecallScreen() = default;

  virtual const Elements& RecallElements() const = 0;
  // The verdict data row: "OK", "OK*" (starred) or "NOT OK".
  virtual void ShowVerdictRow(RecallRows& rows, int row, bool passed, bool starred) = 0;
  // The verdict icon of a plain verdict: OK or NOT OK.
  virtual void ShowVerdictIcon(bool passed) = 0;
  virtual void ShowMainResult(std::u16string_view value, bool passed) = 0;
  virtual void ShowParameterTab(std::u16string_view caption, std::u16string_view value,
                                const platform::ui::Ref<platform::ui::RadioButton>& tab) = 0;
  virtual void ShowResultLine(const RunTexts& label, std::u16string_view value, int line) = 0;
  virtual void ShowResultLinePlain(std::u16string_view label, std::u16string_view value, int line) = 0;
  // Result line `line` placed on the row whose top and bottom margins are
  // given, its label, value and unit on one baseline.
  virtual void PlaceLine(int line, int top, int bottom, LineSpan label, LineSpan value, LineSpan unit) = 0;
  // The label element of result line 1 to 6; empty outside.
  virtual platform::ui::Ref<platform::ui::TextBlock> LineLabel(int line) const = 0;
  // The record footer rows from `row` on (customer, level texts, comment,
  // operator, date and time); returns the row after them.
  virtual int ShowFooterRows(RecallRows& rows, const SaveMeasurement& record, int row) = 0;
  // The RCD ramp image and selective box are shown again on every data
  // screen once a renderer has shown them.
  virtual void KeepRampImage() = 0;
  virtual void KeepSelectiveBox() = 0;

  static void SetElementMargin(const platform::ui::Ref<platform::ui::Element>& element, int left, int top,
                               int right, int bottom);
  static void SetElementSize(const platform::ui::Ref<platform::ui::Element>& element, float width,
                             float height);
};

// Shows one stored record of the renderer's function on the screen and
// into the rows.
using RecallRenderer = void (*)(RecallScreen& screen, RecallRows& rows, const RecalledRecord& record);

struct RecallRendererRow {
  int type = -1;
  RecallRenderer render = nullptr;
  // Whether the viewer shows the function header after the renderer (which
  // decides what the header says) rather than before it.
  bool headerAfter = false;
};

// Adds the renderer of the measurement type, or replaces the one registered
// under it.
void RegisterRecallRenderer(RecallRendererRow row);
// The renderer registered under the measurement type, or null.
const RecallRendererRow* FindRecallRenderer(int type);

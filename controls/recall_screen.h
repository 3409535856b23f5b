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
// A function's own elements of the viewer's layout (its header, its tabs
// without a caption of their own, its panels) are named by its row, bound
// by the viewer when it loads and fetched back by the renderer by name; the
// viewer hides them at the moments their row asks and knows none of them.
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
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/binder.h"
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

  // The viewer's shared elements a renderer writes beyond the display
  // operations. Bound once when the viewer loads; an element its layout
  // lacks is empty (the renderers check before use), except the result box
  // and the tabs.
  struct Elements {
    platform::ui::Ref<ResultBox> rezultat;
    platform::ui::Ref<StatusIcon> statusIcon;
    platform::ui::Ref<platform::ui::RadioButton> param1, param2, param3, param4;
    // The steps tab of an auto-test run: the viewer's own, since choosing
    // it opens the run's step list.
    platform::ui::Ref<platform::ui::RadioButton> autoTestTab;
    // The main result's unit, and the parameters line under the result,
    // which more than one function writes.
    platform::ui::Ref<platform::ui::TextBlock> mainResultUnit, parametersLine;
    // What the data screens show again once a renderer has kept it.
    platform::ui::Ref<platform::ui::Element> selectiveBox, rampImageTab1;
  };

  virtual ~RecallScreen() = default;

  virtual const Elements& RecallElements() const = 0;
  // The function's own element of that name, as its row bound it; empty
  // when the layout lacks it or no row bound it.
  virtual platform::ui::Ref<platform::ui::Element> FunctionElement(std::u16string_view name) const = 0;
  template <class T>
  platform::ui::Ref<T> FunctionElement(std::u16string_view name) const {
    return std::dynamic_pointer_cast<T>(FunctionElement(name));
  }
  // The language text with all its lines, one per line of the block, and
  // the block shown.
  virtual void ShowTextLines(const platform::ui::Ref<platform::ui::TextBlock>& block, int textId) = 0;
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

  // A tab whose caption the layout holds: its content, and the tab shown.
  static void ShowTabContent(const platform::ui::Ref<platform::ui::RadioButton>& tab, std::u16string_view value);
  static void SetElementMargin(const platform::ui::Ref<platform::ui::Element>& element, int left, int top,
                               int right, int bottom);
  static void SetElementSize(const platform::ui::Ref<platform::ui::Element>& element, float width,
                             float height);
};

// One labelled value of a stored record: a data row and, where `tab`
// names one of the four parameter tabs (1 to 4), that tab with the same
// caption and value. The label is the language text `text`, or else the
// runs of `name`, whose first run captions the tab. A tab whose caption or
// value differs from its row's is a field of its own with `row` false; a
// field that is not `when` is left out, rows and tab.
struct RecallField {
  int text = 0;
  RunTexts name{};
  std::u16string value;
  int tab = 0;
  bool row = true;
  bool when = true;
};

// Writes the fields' data rows from `row` on, in their order, and fills the
// tabs they name; returns the row after the last one written.
int ShowFields(RecallScreen& screen, RecallRows& rows, int row, std::initializer_list<RecallField> fields);

// When the viewer hides a function's own element.
enum RecallHide : unsigned {
  kRecallHideNever = 0,
  // Collapsed as the viewer clears its screen for a record it opens.
  kRecallHideOnClear = 1,
  // Hidden before each record's function header is shown (the headers and
  // what stands with them).
  kRecallHideEachRecord = 2,
};

// A function's own element of the viewer's layout, bound by name.
struct RecallElementSlot {
  std::u16string name;
  platform::ui::Ref<platform::ui::Element> element;
  unsigned hide = kRecallHideNever;
};

// Binds the functions' own elements as the viewer loads: a required one
// missing fails the viewer's load, naming it, as the viewer's own do.
class RecallElementBinder {
 public:
  RecallElementBinder(platform::ui::Binder& binder, std::vector<RecallElementSlot>& slots)
      : binder_(binder), slots_(slots) {}
  template <class T>
  RecallElementBinder& Required(std::u16string_view name, unsigned hide = kRecallHideNever) {
    platform::ui::Ref<T> element;
    binder_.Required(element, name);
    slots_.push_back({std::u16string(name), element, hide});
    return *this;
  }
  template <class T>
  RecallElementBinder& Optional(std::u16string_view name, unsigned hide = kRecallHideNever) {
    platform::ui::Ref<T> element;
    binder_.Optional(element, name);
    slots_.push_back({std::u16string(name), element, hide});
    return *this;
  }

 private:
  platform::ui::Binder& binder_;
  std::vector<RecallElementSlot>& slots_;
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
  // The function's name in data row 1: a large run and an optional small one.
  const char16_t* name = u"";
  const char16_t* nameSmall = nullptr;
  // Binds the function's own elements; null for a function without any.
  void (*bind)(RecallElementBinder& bind) = nullptr;
  // The function header: the element of that name the row binds, shown
  // with the language text `headerText`, or the one `headerTextOf` decides
  // from the record (0 leaves the text the element has).
  const char16_t* header = nullptr;
  int headerText = 0;
  int (*headerTextOf)(const RecalledRecord& record) = nullptr;
};

// Adds the renderer of the measurement type, or replaces the one registered
// under it.
void RegisterRecallRenderer(RecallRendererRow row);
// The renderer registered under the measurement type, or null.
const RecallRendererRow* FindRecallRenderer(int type);
// Every registered renderer, in registration order.
std::span<const RecallRendererRow> RecallRendererRows();

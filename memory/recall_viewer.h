// STDRecallMeasurement: the stored-measurement viewer (page 47). It shows one
// stored measurement on up to four screens: the results screen (function
// header, main result, verdict icon, result lines, parameter tabs), one or
// two screens of data rows (its RecallDataContainer, MeasurementData) and,
// while a printer is known, a print screen offered once per cycle. RECALL
// steps through them; EXIT goes back to the recall menu.
//
// Showing a measurement: the header rows (the container cleared, the date
// and time, the function name in row 1), then per type one row of the
// dispatch table: the record read as its function's record through the
// recalled-record registry (store/recalled_records.h, filled by each
// function's folder), the function header before or after the renderer,
// and the renderer, which writes the results screen and the data rows from
// row 2 on and ends with the record footer rows. The renderers are the
// functions' own, registered by type (controls/recall_screen.h); the viewer
// is the RecallScreen they write. A type without a renderer shows the
// header rows only. The rows name the functions' own elements (headers,
// tabs, panels), which the viewer binds as it loads and hides when the rows
// ask, knowing none of them by name.
//
// The verdict shown (icon, main result, and the verdict row the printout
// prints) is the Measurement row's MEAS_PASSED: the outcome the page showed
// and stored, beside which the PC link's record was written. Only a row
// stored without one (-1) is judged again by its renderer from its texts.
//
// The viewer shares the customer and the record it shows with the recall
// menu, so a refill of the menu (which replaces its customer) never
// releases what the viewer reads.
//
// Threads: everything runs on the UI thread; RECALL and EXIT arrive from
// the key-poll thread through the shell and only touch elements, which is
// safe from any thread.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "memory/printout.h"
#include "controls/recall_screen.h"
#include "memory/recall_containers.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "platform/core/result.h"
#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

class Customer;
class RecalledRecord;
class ResultBox;
class SaveMeasurement;
class StatusIcon;

// Registers the viewer's own renderer of an auto-test run (type 49), which
// belongs to no measurement function. Safe to call more than once.
void RegisterAutoTestRecallRenderer();

class STDRecallMeasurement : public ShellPage, public RecallScreen {
 public:
  // Text ids of the frame.
  static constexpr int kScreenTextId = 258;
  static constexpr int kCommentTextId = 262;
  static constexpr int kOperatorTextId = 16;
  static constexpr int kDateTextId = 26;
  static constexpr int kVerdictTextId = 413;
  static constexpr int kFunctionTextId = 414;
  static constexpr int kResultLines = 6;
  static constexpr double kLineLargeRun = 21;
  static constexpr double kLineSmallRun = 14;

  platform::HResult OnLoaded();

  void SetViewMode(int mode) { viewMode_ = mode; }
  int ViewMode() const { return viewMode_; }
  void SetAutoTestInstance(int instance) { instance_ = instance; }
  int AutoTestInstance() const { return instance_; }

  // The customer's recalled measurement (within the view mode and instance)
  // from screen 1.
  void LoadAndShow(std::shared_ptr<Customer> customer);
  // The header rows and the function's content of one record, into the
  // page and the container.
  void ShowMeasurement(RecallDataContainer& container, const SaveMeasurement& record);
  void ShowHeaderRows(RecallDataContainer& container, const SaveMeasurement& record);

  // Print and data screens collapsed, the results screen shown.
  void ResetView();
  // RECALL on the viewer: the next screen.
  void OnRecallKey();
  // EXIT: the step list in view mode 2, else the recall menu.
  bool OnExitKeyPressed() override;
  void OnRecallKeyPressed() override { OnRecallKey(); }

  // ---- The display operations the renderers use (RecallScreen) ----
  const Elements& RecallElements() const override { return elements_; }
  platform::ui::Ref<platform::ui::Element> FunctionElement(std::u16string_view name) const override;
  using RecallScreen::FunctionElement;
  void ShowTextLines(const platform::ui::Ref<platform::ui::TextBlock>& block, int textId) override;
  void ShowVerdictRow(RecallRows& rows, int row, bool passed, bool starred) override;
  void ShowVerdictIcon(bool passed) override;
  void ShowMainResult(std::u16string_view value, bool passed) override;
  void ShowParameterTab(std::u16string_view caption, std::u16string_view value,
                        const platform::ui::Ref<platform::ui::RadioButton>& tab) override;
  void ShowResultLine(const RunTexts& label, std::u16string_view value, int line) override;
  void ShowResultLinePlain(std::u16string_view label, std::u16string_view value, int line) override;
  void PlaceLine(int line, int top, int bottom, LineSpan label, LineSpan value, LineSpan unit) override;
  platform::ui::Ref<platform::ui::TextBlock> LineLabel(int line) const override;
  int ShowFooterRows(RecallRows& rows, const SaveMeasurement& record, int row) override;
  void KeepRampImage() override { rampImage_ = true; }
  void KeepSelectiveBox() override { selectiveBox_ = true; }
  void ShowResultLineNoUnit(const RunTexts& label, std::u16string_view value, int line);
  void ShowTextValueUnit(int textId, std::u16string_view value,
                         const platform::ui::Ref<platform::ui::TextBlock>& label,
                         const platform::ui::Ref<platform::ui::TextBlock>& number,
                         const platform::ui::Ref<platform::ui::TextBlock>& unit);
  void HideResultLines();

  // The flags a renderer sets for the data-row screens (KeepRampImage,
  // KeepSelectiveBox).
  bool RampImageFlag() const { return rampImage_; }
  bool SelectiveBoxFlag() const { return selectiveBox_; }

  // ---- Printing ----
  // The PRINT button: the devices rescanned, the shown measurement printed
  // (or text 321 without a printer), then the data rows 1-9.
  void PrintShownMeasurement();
  // One rendered measurement (the shown record's number and type, the
  // container's rows up to the last one written) to the printer; false
  // without one.
  bool Print(const RecallDataContainer& container);
  // The end of the printout; nothing without a printer link.
  void PrintEnd();
  // Each step of an auto-test instance rendered into a fresh container, as
  // the printer reads it, in the order of the steps query.
  std::vector<printing::PrintedMeasurement> RenderInstanceSteps(int instanceId);
  // Every single measurement and auto-test instance of the customer, each
  // once, ordered by level-2 text, then level-3 text, then number, 1000 ms
  // apart, then the end of the printout. Page 17 is the current page while
  // it runs (no verdict sounds); the caller sets its own page back. False
  // when the printer link is gone (before or during the run).
  bool PrintAllOfCustomer(std::shared_ptr<Customer> customer);
  // How the printing makes the fresh, off-screen container of each
  // measurement (through the application object, by class); the program
  // sets it at start-up.
  using ContainerFactory = std::function<platform::ui::Ref<RecallDataContainer>()>;
  static void SetContainerFactory(ContainerFactory factory);

  // State the tests and the printing read.
  int CurrentScreen() const { return screen_; }
  int ShownCounter() const { return shownCounter_; }
  std::shared_ptr<SaveMeasurement> ShownRecord() const;
  std::shared_ptr<Customer> ShownCustomer() const;
  platform::ui::Ref<RecallDataContainer> MeasurementData() const { return data_; }

  // Handlers.
  platform::HResult OnStepsTabChecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnStepsTabUnchecked(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnPrintClick(platform::ui::Element*, const platform::ui::EventArgs&);

 private:
  // Looks up the page's elements; the result names what is missing.
  platform::HResult BindElements();
  void ShowScreenText(const platform::ui::Ref<platform::ui::TextBlock>& block);
  // The value and unit elements of result line 1 to 6; empty outside.
  platform::ui::Ref<platform::ui::TextBlock> LineValue(int line) const;
  platform::ui::Ref<platform::ui::TextBlock> LineUnit(int line) const;
  // The function-specific elements collapsed before a measurement is shown.
  void CollapseFunctionElements();
  // Every function's header hidden, then the one of the row shown (none
  // without a row).
  void ShowFunctionHeader(const RecallRendererRow* row, const RecalledRecord* record);
  // The page's own elements as no renderer has touched them: the function
  // elements collapsed, the result lines and tabs hidden, the verdict icon
  // hidden in its place, the fourth tab black, the screen flags cleared.
  void ClearRendered();

  mutable std::mutex mutex_;  // guards customer_ and shown_
  std::shared_ptr<Customer> customer_;
  std::shared_ptr<SaveMeasurement> shown_;
  std::atomic<int> viewMode_{0};
  std::atomic<int> instance_{-1};
  std::atomic<int> screen_{1};
  std::atomic<int> shownCounter_{0};
  std::atomic<bool> rampImage_{false};
  std::atomic<bool> selectiveBox_{false};

  platform::ui::Bound<platform::ui::Grid> layoutRoot_;
  platform::ui::Bound<platform::ui::RadioButton> autoTestTab_;
  platform::ui::Bound<platform::ui::RadioButton> param1_, param2_, param3_, param4_;
  platform::ui::Bound<platform::ui::TextBlock> functionName_;
  platform::ui::Bound<ResultBox> rezultat_;
  std::array<platform::ui::Ref<platform::ui::TextBlock>, kResultLines> lineLabels_, lineValues_, lineUnits_;

  platform::ui::Ref<platform::ui::Grid> firstPage_, secondPage_, printPage_;
  platform::ui::Ref<RecallDataContainer> data_;
  platform::ui::Ref<platform::ui::TextBlock> pageBox_, pageBox2_, dateTime_, mainResultUnit_, parametersLine_;
  platform::ui::Ref<StatusIcon> statusIcon_;
  platform::ui::Ref<platform::ui::Button> printButton_;
  // What the data screens show again once a renderer has kept it.
  platform::ui::Ref<platform::ui::Element> selectiveBox_Element_, rampImageTab1_;
  // The elements above that the renderers write, gathered once they are bound.
  Elements elements_;
  // The functions' own elements, as their rows bound them when the page
  // loaded; unchanged after.
  std::vector<RecallElementSlot> functionElements_;
};

// OnRecallMenu: the recall menu (page 17), the page through which stored
// results are found and opened. It shows the recall customer (the Customer
// row with last_recall = 1) and under it that customer's measurements,
// newest first; in list mode 2 the steps of one stored auto-test instance
// instead. A first tap on a row makes it the customer's recalled
// measurement, a tap on the selected row opens it in the viewer (page 47);
// RECALL opens the recalled measurement, EXIT leaves recall.
//
// The tap's decision waits 20 ms, until the list has moved its selection to
// the tapped row. It is posted to the UI thread when the one-shot timer
// fires, so it never runs beside a refill of the list or another handler.
//
// The page owns the recall customer and replaces it at every fill. The viewer
// shares it (and the record it shows), so a refill never releases what the
// viewer reads.
//
// A touch's move of last_recall is committed by the store's recall-mark
// writer, off the UI thread; the fill, the viewer, RECALL and leaving the page
// wait for it before they read the mark or let another page read it.
//
// Threads: handlers, the deferred tap decision and the fill run on the UI
// thread; RECALL and EXIT arrive from the key-poll thread through the shell.
// The customer and the list state are guarded by the page's mutex.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "controls/list_page.h"
#include "shell/pages.h"
#include "platform/core/result.h"
#include "platform/ui/binder.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"

class Customer;
class NavigationButton;
struct RecallListRow;

// An auto-test's name as an instance row takes it: 24 characters, and ".."
// after a longer name.
std::u16string ShortAutoTestName(std::u16string_view name);

class OnRecallMenu : public ListPage {
 public:
  // Text ids.
  static constexpr int kHeaderTextId = 264;
  static constexpr int kNothingRecalledTextId = 277;
  static constexpr char kNoCustomerWarning[] = "CANT SELECT EMPTY LOCATION";
  // The question of the collapsed clear button: a code the overlay itself
  // does not act on.
  static constexpr int kClearQuestionCode = 877777;
  // The six run sizes of a list row, large and small alternating.
  static constexpr double kRowRunSizes[6] = {33, 22, 33, 22, 33, 22};
  static constexpr std::size_t kAutoTestNameMax = 24;

  // Binds the elements and attaches the handlers; E_FAIL when LayoutRoot, a
  // level or number button, buttonContent or NavBut is missing (the handlers
  // of the elements found are attached all the same).
  platform::HResult OnLoaded();

  // The list mode: 0 the customer's list, 1 the same after a tap on an
  // instance's own row, 2 the steps of the current instance.
  void SetMode(int mode) { mode_ = mode; }
  int Mode() const { return mode_; }
  void SetCurrentInstance(int instance) { instance_ = instance; }
  int CurrentInstance() const { return instance_; }

  // The three level captions on the level buttons.
  void ShowLevelCaptions();
  // Loads the recall customer again and rebuilds the list.
  void FillMeasurementList();
  // RECALL on the page: the recalled measurement in the viewer, else text 277.
  void OnRecallKey();
  // The viewer (page 47) on the customer's recalled measurement in the
  // page's mode and instance.
  void OpenViewer();
  // EXIT on the page, by list mode.
  bool OnExitKeyPressed() override;
  void OnRecallKeyPressed() override;

  // The recall customer (none when no row holds last_recall).
  std::shared_ptr<Customer> RecallCustomer() const;
  platform::ui::Ref<platform::ui::ListBox> List() const override { return list_; }

  // Handlers.
  platform::HResult OnCustomerClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnNothingClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnClearClick(platform::ui::Element*, const platform::ui::EventArgs&);
  platform::HResult OnClearAnswer(platform::ui::Element*, const platform::ui::EventArgs&);

  // For the shell: ShowRecallPage's preparation (mode 0, no instance), the
  // refill, EXIT, and RECALL (the viewer reset to its first screen first).
  void PrepareSwitchShow() override;
  void RefreshPage() override { FillMeasurementList(); }
  // Leaving the page waits for the mark of the last touch.
  void OnPageLeft() override;

 protected:
  // A tap on the recalled row opens it; a tap on another row marks it.
  void OnRowPressSettled(int indexAtPress, int indexNow) override;

 private:
  void AddRow(const RecallListRow& row, int* recalledPosition, int position);

  mutable std::mutex mutex_;  // guards customer_
  std::shared_ptr<Customer> customer_;
  std::atomic<int> mode_{0};
  std::atomic<int> instance_{-1};

  platform::ui::Ref<platform::ui::TextBlock> header_, buttonContent_;
  platform::ui::Ref<platform::ui::Button> clear_, customerName_, locationName_, departmentName_, numberName_;
  platform::ui::Ref<platform::ui::Grid> layoutRoot_;
  platform::ui::Ref<NavigationButton> navBut_;
  platform::ui::Ref<platform::ui::ListBox> list_;
};

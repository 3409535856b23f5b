// The recall menu (page 17): the rows it lists for the recall customer, the
// row taps and their deferred decision on the UI thread, RECALL and EXIT.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "memory/memory_navigation.h"
#include "platform/draw/canvas.h"
#include "platform/ui/render.h"
#include "shell/key_actions.h"
#include "shell/page_switch.h"
#include "shell/pages.h"
#include "shell/program_flags.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/save_measurement.h"
#include "tests/memory/recall_fixture.h"
#include "tests/support/list_touch.h"
#include "tests/support/shell_host.h"
#include "tests/support/store_support.h"

namespace memory_test {
namespace {

using testing_support::WaitFor;

class RecallMenuTest : public RecallTest {
 protected:
  // The list's rows, top first, each its runs joined.
  std::vector<std::string> ListRows() const {
    std::vector<std::string> rows;
    auto list = menu_->List();
    for (std::size_t i = 0; i < list->ItemCount(); ++i) {
      auto block = std::dynamic_pointer_cast<platform::ui::TextBlock>(list->ItemAt(i)->ContentElement());
      rows.push_back(block ? Utf8(block->Text()) : "<no text block>");
    }
    return rows;
  }
  // A tap on row i; the decision posts itself to this (the UI) thread once
  // its timer fired, and runs when the queue is pumped.
  void TapRow(int i) {
    auto item = menu_->List()->ItemAt(static_cast<std::size_t>(i));
    ASSERT_TRUE(item) << "the list has no row " << i;
    ASSERT_TRUE(host_->PostClick(item)) << "row " << i << " could not be tapped: shown " << item->IsShown()
                                        << ", enabled " << item->IsEffectivelyEnabled() << ", first row shown "
                                        << menu_->List()->FirstVisibleIndex() << ", page " << CurrentPageId.load();
    Pump();
    ASSERT_TRUE(WaitFor([&] { return host_->PendingTasks() > 0; }, 5000))
        << "the tap's decision was never handed to the UI thread";
    Pump();
  }
  // The counter marked last_recall, once the marks handed to the store's
  // writer are stored.
  static int RecalledCounter(int customerId) {
    FinishRecallMarks();
    return MarkedCounterNow(customerId);
  }
  // The same as the file holds it now, with no wait for a mark on its way.
  static int MarkedCounterNow(int customerId) {
    return SelectInt("SELECT Measurement_Counter FROM Measurement WHERE Customer_ID = ? AND last_recall = 1",
                     {customerId});
  }
  void ShowMenu() {
    ShowRecallPage();
    Pump();
  }
  // The counter of the measurement the viewer shows; -2 while it is not shown.
  int ViewerCounter() const { return CurrentPageId.load() == kViewerPage ? viewer_->ShownCounter() : -2; }
  // The counter of the list's selected row; -1 with none selected.
  int SelectedRowCounter() const {
    const int index = menu_->List()->SelectedIndex();
    return index < 0 ? -1 : std::atoi(ListRows()[static_cast<std::size_t>(index)].substr(0, 3).c_str());
  }
  // Something that reads the recall mark after a touch, and what it saw.
  struct MarkReader {
    const char* name;
    std::function<void()> read;
    std::function<int()> counterSeen;
  };

  // Singles 1, 2 and 5 and an instance with counter 4 (its own row of type
  // 49 and an AUTOTESTResults row) whose two steps carry its instance id.
  void WriteInstanceCustomer(const std::string& testName) {
    customer_ = AddRecallCustomer(u"ACME");
    InsertMeasurement({.customerId = customer_, .counter = 1, .type = 1});
    InsertMeasurement({.customerId = customer_, .counter = 2, .type = 2});
    InsertMeasurement({.customerId = customer_, .counter = 5, .type = 1, .lastSave = 1});
    instanceRow_ = InsertMeasurement(
        {.customerId = customer_, .counter = 4, .type = 49, .marker2 = "HALL", .instance = 7});
    InsertRow("AUTOTESTResults", {{"ID", 7}, {"Measurement_ID", instanceRow_}, {"NAME", "N"},
                                  {"NAME_AUTO_TEST", testName}});
    InsertMeasurement({.customerId = customer_, .counter = 1, .type = 1, .instance = 7});
    stepRow_ = InsertMeasurement({.customerId = customer_, .counter = 2, .type = 2, .instance = 7});
  }

  int customer_ = 0, instanceRow_ = 0, stepRow_ = 0;
};

TEST_F(RecallMenuTest, ListsSinglesAndInstancesNewestFirstWithoutTheSteps) {
  WriteInstanceCustomer("BOARD CHECK");
  ShowMenu();
  EXPECT_EQ(CurrentPageId.load(), kRecallMenuPage);
  EXPECT_EQ(ListRows(), (std::vector<std::string>{"005 - RPE 2-WIRE", "004 - HALL", "002 - RPE 4-WIRE",
                                                  "001 - RPE 2-WIRE"}));
  // No row is marked: the bottom row is selected, and nothing is marked.
  EXPECT_EQ(menu_->List()->SelectedIndex(), 3);
  EXPECT_EQ(RecalledCounter(customer_), -1);
  EXPECT_EQ(Utf8(menu_->FindName<platform::ui::Button>(u"CustomerName")->Content()), "ACME");
  EXPECT_EQ(Utf8(menu_->FindName<platform::ui::Button>(u"LocationName")->Content()), "");
  EXPECT_EQ(Utf8(menu_->FindName<platform::ui::Button>(u"DepartmentName")->Content()), "");
}

TEST_F(RecallMenuTest, RowRunsKeepTheirSizesAndTheMeasurementIdAsTag) {
  customer_ = AddRecallCustomer(u"ACME");
  InsertMeasurementWithId(1234, {.customerId = customer_, .counter = 3, .type = 2, .lastRecall = 1});
  InsertMeasurementWithId(17, {.customerId = customer_, .counter = 1, .type = 1});
  ShowMenu();
  auto top = menu_->List()->ItemAt(0);
  auto block = std::dynamic_pointer_cast<platform::ui::TextBlock>(top->ContentElement());
  ASSERT_TRUE(block);
  EXPECT_EQ(Sizes(*block), (std::vector<double>{33, 22, 33, 22, 33, 22}));
  EXPECT_EQ(Utf8(top->Tag()), "1234") << "an id of 1000 or more keeps all its digits";
  EXPECT_EQ(Utf8(menu_->List()->ItemAt(1)->Tag()), "017");
  EXPECT_EQ(menu_->List()->SelectedIndex(), 0) << "the marked row is selected";
}

TEST(RecallRowName, ALongTestNameIsCutTo24CharactersAndTwoDots) {
  const struct {
    std::u16string name;
    std::string shown;
  } cases[] = {
      {u"", ""},
      {u"ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOPQRSTUVWX"},
      {u"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWX.."},
      {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "ABCDEFGHIJKLMNOPQRSTUVWX.."},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(ShortAutoTestName(c.name)), c.shown);
}

TEST_F(RecallMenuTest, AnInstanceRowShowsItsLabelAloneInOneRun) {
  WriteInstanceCustomer("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  ShowMenu();
  auto block = std::dynamic_pointer_cast<platform::ui::TextBlock>(menu_->List()->ItemAt(1)->ContentElement());
  ASSERT_TRUE(block);
  ASSERT_EQ(block->InlineCount(), 1u) << "the test's name replaced the six runs";
  EXPECT_EQ(Utf8(block->Text()), "004 - HALL");
}

// A row glued the function's name to its short form ("INSULATIONRISO"), and
// a long name ran off the row's right edge.
TEST_F(RecallMenuTest, ARowShowsTheNameApartFromItsShortFormAndWithinTheRow) {
  std::vector<TextRow> texts;
  for (const TextRow& row : kRecallTexts) {
    if (row.id != 3 && row.id != 7) texts.push_back(row);
  }
  texts.push_back({3, {"INSULATION", "RISO"}});
  texts.push_back({7, {"EARTH RESISTANCE", "RA"}});
  ASSERT_NO_FATAL_FAILURE(UseRecallTexts(root_, texts));
  customer_ = AddRecallCustomer(u"ACME");
  InsertMeasurement({.customerId = customer_, .counter = 1, .type = 3});
  InsertMeasurement({.customerId = customer_, .counter = 2, .type = 10});
  ShowMenu();
  EXPECT_EQ(ListRows(), (std::vector<std::string>{"002 - EARTH RESISTANCE RA", "001 - INSULATION RISO"}));

  platform::draw::Canvas canvas(480, 272);
  std::vector<platform::ui::DrawnItem> drawn;
  platform::ui::DrawTree(menu_, canvas, &drawn);
  int rows = 0;
  for (const platform::ui::DrawnItem& d : drawn) {
    if (d.text.find(" - ") == std::string::npos) continue;
    ++rows;
    SCOPED_TRACE(d.text);
    EXPECT_GE(d.fit.ink.x, d.box.x);
    EXPECT_LE(d.fit.ink.x + d.fit.ink.width, d.box.x + d.box.width + 1) << "the row runs off its right edge";
    EXPECT_LE(d.fit.ink.y + d.fit.ink.height, d.box.y + d.box.height + 1);
  }
  EXPECT_EQ(rows, 2) << "both rows are drawn";
}

// The recall list's scroll bar lies in the strip (x 404-474, y 88-265)
// where the host window plays the button sound for a press on the recall
// page: the press still sounds, and it pages the list instead of being lost.
TEST_F(RecallMenuTest, APressOnTheScrollBarSoundsAndPagesTheList) {
  customer_ = AddRecallCustomer(u"ACME");
  for (int counter = 1; counter <= 12; ++counter) {
    InsertMeasurement({.customerId = customer_, .counter = counter, .type = 1, .lastRecall = counter == 12});
  }
  ShowMenu();
  auto list = menu_->List();
  ASSERT_EQ(list->ItemCount(), 12u);
  ASSERT_EQ(list->SelectedIndex(), 0);
  ASSERT_TRUE(testing_support::RowInView(*host_, *list, 0));
  Sounds();
  // Low on the bar's track, under its thumb: the next five rows.
  host_->PostTap(463, 250);
  Pump();
  EXPECT_EQ(Sounds(), std::vector<std::string>{"click"});
  EXPECT_FALSE(testing_support::RowInView(*host_, *list, 4));
  EXPECT_TRUE(testing_support::RowInView(*host_, *list, 5));
  EXPECT_TRUE(testing_support::RowInView(*host_, *list, 9));
  EXPECT_EQ(list->SelectedIndex(), 0) << "the press on the bar reached a row";
  EXPECT_EQ(CurrentPageId.load(), kRecallMenuPage);
}

TEST_F(RecallMenuTest, AFirstTapMovesTheMarkASecondOpensTheViewer) {
  WriteInstanceCustomer("BOARD CHECK");
  ShowMenu();
  TapRow(2);  // 002
  EXPECT_EQ(CurrentPageId.load(), kRecallMenuPage) << "a first tap only selects";
  EXPECT_EQ(menu_->List()->SelectedIndex(), 2);
  EXPECT_EQ(RecalledCounter(customer_), 2);
  TapRow(2);
  EXPECT_EQ(CurrentPageId.load(), kViewerPage);
  EXPECT_EQ(viewer_->ViewMode(), 0);
  EXPECT_EQ(viewer_->ShownCounter(), 2);
}

TEST_F(RecallMenuTest, TheInstanceRowOpensModeOneAndAStepRowModeTwo) {
  WriteInstanceCustomer("BOARD CHECK");
  ShowMenu();
  TapRow(1);
  TapRow(1);
  ASSERT_EQ(CurrentPageId.load(), kViewerPage);
  EXPECT_EQ(viewer_->ViewMode(), 1);
  EXPECT_EQ(viewer_->AutoTestInstance(), 7);

  // The viewer's EXIT in mode 2 lists the instance's steps.
  viewer_->SetViewMode(kRecallFilterSteps);
  viewer_->OnExitKeyPressed();
  Pump();
  ASSERT_EQ(CurrentPageId.load(), kRecallMenuPage);
  EXPECT_EQ(menu_->Mode(), kRecallFilterSteps);
  EXPECT_EQ(ListRows(), (std::vector<std::string>{"002 - RPE 4-WIRE ", "001 - RPE 2-WIRE "}));
  TapRow(0);
  EXPECT_EQ(CurrentPageId.load(), kRecallMenuPage);
  FinishRecallMarks();
  EXPECT_EQ(SelectInt("SELECT Measurement_ID FROM Measurement WHERE last_recall = 1 AND AUTO_TEST_ID_INSTANCE = 7 "
                      "AND Measurement_Type != 49"),
            stepRow_)
      << "the mark moves among the instance's steps";
  TapRow(0);
  ASSERT_EQ(CurrentPageId.load(), kViewerPage);
  EXPECT_EQ(viewer_->ViewMode(), kRecallFilterSteps);
  EXPECT_EQ(viewer_->ShownRecord()->GetId(), stepRow_);
}

TEST_F(RecallMenuTest, TheTapDecisionWaitsForTheUiThread) {
  // The decision touches the list and the database: it must not run on the
  // timer's thread beside a refill queued on the UI thread.
  WriteInstanceCustomer("BOARD CHECK");
  ShowMenu();
  auto item = menu_->List()->ItemAt(2);
  ASSERT_TRUE(item);
  ASSERT_TRUE(host_->PostClick(item));
  Pump();
  bool refilled = false;
  host_->PostTask([&] {
    menu_->FillMeasurementList();
    refilled = true;
  });
  ASSERT_TRUE(WaitFor([&] { return host_->PendingTasks() >= 2; }, 5000))
      << "the tap's decision was never queued behind the refill";
  EXPECT_FALSE(refilled);
  EXPECT_EQ(RecalledCounter(customer_), -1) << "the decision ran off the UI thread";
  EXPECT_EQ(CurrentPageId.load(), kRecallMenuPage);
  Pump();
  EXPECT_TRUE(refilled);
  // The refill put the selection back on the bottom row, where it stood at
  // the tap: the decision, run after it, takes that as a second tap, and the
  // viewer falls back on the last saved measurement as nothing is marked.
  EXPECT_EQ(CurrentPageId.load(), kViewerPage);
  EXPECT_EQ(viewer_->ShownCounter(), 5);
}

// Holds the transaction turn on a thread of its own, as a save's transaction
// does, until released; its transaction is then rolled back. Meanwhile it
// runs what it is handed, in that transaction. It lets go by itself after ten
// seconds without a word, so that a touch that waited for it comes back and
// says so.
class TurnHolder {
 public:
  TurnHolder() : thread_([this] { Hold(); }) {}
  ~TurnHolder() { Release(); }
  bool WaitHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return held_; });
  }
  // The holder let go before it was released.
  bool GaveUp() {
    std::lock_guard<std::mutex> lock(mutex_);
    return gaveUp_;
  }
  // Runs action on the holder's thread; false when it did not end there.
  bool RunHolding(std::function<void()> action) {
    std::unique_lock<std::mutex> lock(mutex_);
    action_ = std::move(action);
    done_ = false;
    changed_.notify_all();
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return done_; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      release_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Hold() {
    store::Transaction open;
    std::unique_lock<std::mutex> lock(mutex_);
    held_ = true;
    changed_.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      if (!changed_.wait_until(lock, deadline, [&] { return release_ || action_; })) {
        gaveUp_ = true;
        return;
      }
      if (release_) return;
      std::function<void()> action = std::exchange(action_, nullptr);
      lock.unlock();
      action();
      lock.lock();
      done_ = true;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;  // guards the fields below
  std::condition_variable changed_;
  bool held_ = false, release_ = false, gaveUp_ = false, done_ = false;
  std::function<void()> action_;
  std::thread thread_;
};

TEST_F(RecallMenuTest, ATouchReturnsWhileAnotherThreadHoldsTheTurnAndItsMarkOutlivesTheRollback) {
  // The touch wrote its mark on the UI thread inside whatever transaction
  // another thread had open, and the mark went with that transaction's
  // rollback.
  WriteInstanceCustomer("BOARD CHECK");
  ShowMenu();
  TurnHolder save;
  ASSERT_TRUE(save.WaitHeld()) << "the other thread never took the transaction turn";
  TapRow(2);  // 002
  EXPECT_FALSE(save.GaveUp()) << "the touch waited for another thread's transaction";
  EXPECT_EQ(menu_->List()->SelectedIndex(), 2);
  EXPECT_EQ(MarkedCounterNow(customer_), -1) << "the mark was written inside another thread's open transaction";
  save.Release();
  menu_->OnRecallKey();
  Pump();
  ASSERT_EQ(CurrentPageId.load(), kViewerPage);
  EXPECT_EQ(viewer_->ShownCounter(), 2) << "RECALL did not open the row touched";
}

TEST_F(RecallMenuTest, EveryReaderAfterATouchSeesTheRowTouched) {
  // Each reader runs right after the other thread's transaction ends, while
  // the touch's mark may still be on its way to the file.
  WriteInstanceCustomer("BOARD CHECK");
  RememberedFunction = kBootScreenPage;
  const auto shownCounter = [&] { return ViewerCounter(); };
  const MarkReader readers[] = {
      {"a second tap on the row", [&] { TapRow(2); }, shownCounter},
      {"RECALL", [&] { menu_->OnRecallKey(); }, shownCounter},
      {"EXIT from the steps list", [&] { menu_->SetMode(kRecallFilterSteps); menu_->OnExitKeyPressed(); },
       shownCounter},
      {"a refill",
       [&] { menu_->FillMeasurementList(); },
       [&] { return SelectedRowCounter(); }},
      {"leaving the page", [&] { menu_->OnExitKeyPressed(); }, [&] { return MarkedCounterNow(customer_); }},
  };
  for (const MarkReader& reader : readers) {
    SCOPED_TRACE(reader.name);
    ExecNarrowSql("UPDATE Measurement SET last_recall = 0");
    ShowMenu();
    ASSERT_EQ(menu_->List()->SelectedIndex(), 3) << "with nothing marked the bottom row is selected";
    {
      TurnHolder save;
      ASSERT_TRUE(save.WaitHeld()) << "the other thread never took the transaction turn";
      TapRow(2);  // 002
      ASSERT_EQ(MarkedCounterNow(customer_), -1) << "the mark was written inside another thread's open transaction";
    }
    reader.read();
    Pump();
    EXPECT_EQ(reader.counterSeen(), 2);
    // A mark left waiting by a reader that failed lands before the next case.
    FinishRecallMarks();
  }
}

TEST_F(RecallMenuTest, AKeyReaderOnAThreadHoldingTheTurnStoresTheTouchedMarkFirst) {
  // RECALL, EXIT and the page switches arrive on other threads than the UI's.
  // Run on a thread whose transaction is open, each reader finds the touch's
  // mark still waiting for the turn that thread holds: it must store the mark
  // itself before it reads.
  WriteInstanceCustomer("BOARD CHECK");
  RememberedFunction = kBootScreenPage;
  const auto shownCounter = [&] { return ViewerCounter(); };
  const MarkReader readers[] = {
      {"RECALL", [&] { menu_->OnRecallKey(); }, shownCounter},
      {"EXIT from the steps list",
       [&] {
         menu_->SetMode(kRecallFilterSteps);
         menu_->OnExitKeyPressed();
       },
       shownCounter},
      {"a refill",
       [&] { RefreshRecallMenu(); },
       [&] { return SelectedRowCounter(); }},
      {"leaving the page", [&] { menu_->OnExitKeyPressed(); }, [&] { return MarkedCounterNow(customer_); }},
  };
  for (const MarkReader& reader : readers) {
    SCOPED_TRACE(reader.name);
    ExecNarrowSql("UPDATE Measurement SET last_recall = 0");
    ShowMenu();
    ASSERT_EQ(menu_->List()->SelectedIndex(), 3) << "with nothing marked the bottom row is selected";
    TurnHolder keys;
    ASSERT_TRUE(keys.WaitHeld()) << "the other thread never took the transaction turn";
    TapRow(2);  // 002
    int seen = -1;
    ASSERT_TRUE(keys.RunHolding([&] {
      reader.read();
      seen = reader.counterSeen();
    })) << "the reader never ended on the thread holding the turn";
    EXPECT_EQ(seen, 2);
    keys.Release();
    // A mark left waiting by a reader that failed lands before the next case.
    FinishRecallMarks();
    Pump();
  }
}

// Holds the recall-mark writer after it has taken the marks waiting and
// before it stores them, until released or, once a reader was started, until
// that reader has returned or half a second has passed without its return (a
// reader that waits for the mark, as it must, is let on that way).
class MarkWriterHold {
 public:
  MarkWriterHold() {
    SetRecallMarksTakenHook([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_ || readerStarted_; });
      if (!released_) changed_.wait_for(lock, std::chrono::milliseconds(500), [&] { return readerReturned_; });
      held_ = false;
    });
  }
  ~MarkWriterHold() {
    Release();
    SetRecallMarksTakenHook(nullptr);
    FinishRecallMarks();
  }
  bool WaitHeld() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return held_; });
  }
  // Runs the reader on this thread while the writer is held; true when the
  // reader returned while the mark it must see was still being stored.
  bool ReturnedBeforeTheMarkWasStored(const std::function<void()>& reader) {
    Set(&readerStarted_);
    reader();
    bool stillHeld;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stillHeld = held_;
      readerReturned_ = true;
    }
    changed_.notify_all();
    return stillHeld;
  }
  void Release() { Set(&released_); }

 private:
  void Set(bool* flag) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      *flag = true;
    }
    changed_.notify_all();
  }

  std::mutex mutex_;  // guards the fields below
  std::condition_variable changed_;
  bool held_ = false, released_ = false, readerStarted_ = false, readerReturned_ = false;
};

TEST_F(RecallMenuTest, EveryReaderWaitsForTheMarkTheWriterIsStoring) {
  // The wait for marks covered only the marks still waiting: a reader that
  // came once the writer had taken the touch's mark, before it was stored,
  // went on and read the row marked before the touch. The writer is held by
  // its hook, not by the file held from a second connection: the readers use
  // the writer's connection, which a write waiting for the file keeps to
  // itself, so they would wait there whether or not they wait for the mark.
  WriteInstanceCustomer("BOARD CHECK");
  RememberedFunction = kBootScreenPage;
  const auto shownCounter = [&] { return ViewerCounter(); };
  const MarkReader readers[] = {
      {"RECALL", [&] { menu_->OnRecallKey(); }, shownCounter},
      {"EXIT from the steps list", [&] { menu_->SetMode(kRecallFilterSteps); menu_->OnExitKeyPressed(); },
       shownCounter},
      {"a refill", [&] { menu_->FillMeasurementList(); }, [&] { return SelectedRowCounter(); }},
      {"leaving the page", [&] { menu_->OnExitKeyPressed(); }, [&] { return MarkedCounterNow(customer_); }},
  };
  for (const MarkReader& reader : readers) {
    SCOPED_TRACE(reader.name);
    ExecNarrowSql("UPDATE Measurement SET last_recall = 0");
    ShowMenu();
    TapRow(0);  // 005, stored before the writer is held
    ASSERT_EQ(RecalledCounter(customer_), 5);
    MarkWriterHold writer;
    TapRow(2);  // 002
    ASSERT_TRUE(writer.WaitHeld()) << "the writer never took the touch's mark";
    int seen = -1;
    EXPECT_FALSE(writer.ReturnedBeforeTheMarkWasStored([&] {
      reader.read();
      seen = reader.counterSeen();
    })) << "the reader went on while the touch's mark was being stored";
    EXPECT_EQ(seen, 2);
    Pump();
  }
}

TEST_F(RecallMenuTest, RecallOpensTheRecalledMeasurementAndExitLeaves) {
  customer_ = AddRecallCustomer(u"ACME");
  InsertMeasurement({.customerId = customer_, .counter = 1, .type = 1});
  InsertMeasurement({.customerId = customer_, .counter = 2, .type = 2, .lastRecall = 1});
  RememberedFunction = kBootScreenPage;
  ShowMenu();
  menu_->OnRecallKey();
  Pump();
  ASSERT_EQ(CurrentPageId.load(), kViewerPage);
  EXPECT_EQ(viewer_->ShownCounter(), 2);
  viewer_->OnExitKeyPressed();
  Pump();
  EXPECT_EQ(CurrentPageId.load(), kRecallMenuPage);
  menu_->OnExitKeyPressed();
  Pump();
  EXPECT_EQ(CurrentPageId.load(), kBootScreenPage) << "recall entered from the BootScreen returns there";
}

// An older program left the recall mark on the built-in customer, which
// holds a run's rows: RECALL opened "auto" and its row. The mark there is
// passed over for the customer saved last.
TEST_F(RecallMenuTest, TheBuiltInCustomerHoldingTheMarkIsPassedOverForARealOne) {
  const int customer = AddCustomer(u"ACME");
  InsertMeasurement({.customerId = customer, .counter = 1, .type = 1});
  InsertMeasurement({.customerId = customer, .counter = 2, .type = 2, .lastRecall = 1});
  InsertMeasurement({.customerId = -1, .counter = 9, .type = 1, .lastRecall = 1});
  ExecNarrowSql("UPDATE Customer SET last_save = (Customer_ID = ?)", {customer});
  MarkRecallCustomer(-1);
  RememberedFunction = kBootScreenPage;
  ShowMenu();
  ASSERT_TRUE(menu_->RecallCustomer());
  EXPECT_EQ(menu_->RecallCustomer()->GetId(), customer);
  EXPECT_EQ(Utf8(menu_->FindName<platform::ui::Button>(u"CustomerName")->Content()), "ACME");
  menu_->OnRecallKey();
  Pump();
  ASSERT_EQ(CurrentPageId.load(), kViewerPage);
  EXPECT_EQ(viewer_->ShownCounter(), 2) << "RECALL did not open the real customer's row";
}

TEST_F(RecallMenuTest, WithoutARecallCustomerTheMenuWarns) {
  const int customer = AddCustomer(u"ACME");
  InsertMeasurement({.customerId = customer, .counter = 1, .type = 1});
  // Without a customer marked recalled or saved there is no recall customer.
  ExecNarrowSql("UPDATE Customer SET last_recall = 0, last_save = 0");
  ShowMenu();
  menu_->FillMeasurementList();
  EXPECT_FALSE(menu_->RecallCustomer());
  EXPECT_EQ(Utf8(menu_->FindName<platform::ui::Button>(u"CustomerName")->Content()), "");
  ASSERT_TRUE(Click(menu_->FindElement(u"CustomerName")));
  EXPECT_EQ(Message(), "CANT SELECT EMPTY LOCATION");
  HideWarning();
  menu_->OnRecallKey();
  Pump();
  EXPECT_EQ(Message(), "T277");
  EXPECT_EQ(CurrentPageId.load(), kRecallMenuPage);
}

TEST_F(RecallMenuTest, TheClearQuestionDeletesNothing) {
  customer_ = AddRecallCustomer(u"ACME");
  InsertMeasurement({.customerId = customer_, .counter = 1, .type = 1});
  ShowMenu();
  EXPECT_FALSE(menu_->FindElement(u"RecallCLR")->IsVisible());
  menu_->OnClearClick(nullptr, {});
  EXPECT_TRUE(MessageShown.load());
  EXPECT_TRUE(question_->IsVisible());
  ASSERT_TRUE(Click(question_->FindElement(u"MessageYes")));
  EXPECT_FALSE(question_->IsVisible());
  EXPECT_FALSE(MessageShown.load());
  EXPECT_EQ(Count("SELECT count(*) FROM Measurement"), 1);
}

}  // namespace
}  // namespace memory_test

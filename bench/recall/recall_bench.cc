// The recall pages with a full memory: filling the recall menu (page 17)
// for a customer holding 998 single measurements and 50 auto-test
// instances, against the floor of 1 s an operator waits at most; and
// opening one stored measurement of each function in the viewer (page 47),
// its record loaded and rendered. Both on the real pages and XAML, rows
// written straight into a results database in a temporary device root.
// The first open of the recall menu after a start is measured in a program
// of its own each time (this one, started again), against a later open and
// against the first showing of a function page.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "app/registration.h"
#include "memory/recall_menu.h"
#include "memory/recall_viewer.h"
#include "platform/core/text.h"
#include "platform/draw/canvas.h"
#include "platform/ui/ui.h"
#include "shell/pages.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/save_measurement.h"
#include "store/schema.h"

namespace {

using namespace platform::ui;

constexpr int kSingles = 998;
constexpr int kInstances = 50;

// The result table of each type, by type 1 to 12.
const char* const kTables[] = {"RPE2WIREResults", "RPE4WIREResults", "RISOResults",  "HVFlashResults",
                               "POWERResults",    "CLAMPResults",    "URESResults",  "RCDResults",
                               "ZLINEResults",    "RAResults",       "LEAKResults",  "PHASEROTResults"};

class RecallMemory {
 public:
  RecallMemory(int singles = kSingles, int instances = kInstances) : singles_(singles), instances_(instances) {}
  bool Start() {
    char root[] = "/tmp/kalvor-recall-bench-XXXXXX";
    if (!mkdtemp(root)) return false;
    root_ = root;
    setenv("KALVOR_ROOT", root, 1);
    std::filesystem::create_directories(root_ + "/FlashDisk/Melkaris");
    std::filesystem::create_directories(root_ + "/dev");
    if (!OpenResultsDatabase()) return false;
    RegisterMeasurementFunctions();
    CreateOrUpgradeDatabase();
    XamlRuntimeInitialize();
    GetApplication(&app_);
    app_->AddResourceModule(ProgramModule());
    app_->LoadResourceDictionary(XamlSource{2, ProgramModule(), u"SLWE_XAML", 100});
    // The functions' records come with their registration.
    RegisterUserControls();
    Fill();
    Ref<UserControl> menu, viewer;
    if (platform::Failed(CreateControl(u"OnRecallMenu", &menu)) ||
        platform::Failed(CreateControl(u"STDRecallMeasurement", &viewer))) {
      return false;
    }
    SetPage(kRecallMenuPage, menu);
    SetPage(kViewerPage, viewer);
    menu_ = std::dynamic_pointer_cast<OnRecallMenu>(menu);
    viewer_ = std::dynamic_pointer_cast<STDRecallMeasurement>(viewer);
    return menu_ && viewer_;
  }
  ~RecallMemory() {
    menu_.reset();
    viewer_.reset();
    SetPage(kRecallMenuPage, nullptr);
    SetPage(kViewerPage, nullptr);
    app_.reset();
    XamlRuntimeUninitialize();
    CloseResultsDatabase();
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }

  OnRecallMenu& Menu() { return *menu_; }
  std::shared_ptr<OnRecallMenu> MenuRef() { return menu_; }
  Application& App() { return *app_; }
  STDRecallMeasurement& Viewer() { return *viewer_; }
  int MeasurementOfType(int type) const { return firstOfType_[static_cast<std::size_t>(type)]; }
  int Customer() const { return customer_; }

 private:
  void Fill() {
    ExecNarrowSql("BEGIN");
    ExecNarrowSql("INSERT INTO Customer (Customer_name, last_recall, last_save) VALUES ('ACME', 1, 0)");
    customer_ = SelectInt("SELECT MAX(Customer_ID) FROM Customer");
    int counter = 0;
    for (int i = 0; i < singles_ + instances_; ++i) {
      ++counter;
      const bool instance = i >= singles_;
      const int type = instance ? 49 : 1 + i % 12;
      ExecNarrowSql(platform::Format("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Operator_name, "
                                     "DateTime, Customer_ID, last_save, last_recall, Comment, Marker_2_Text, "
                                     "Marker_3_Text, AUTO_TEST_ID_INSTANCE) VALUES (%d, %d, 'ANNA', "
                                     "'2024.03.07 09:05:02 ', %d, 0, 0, 'NOTE', 'HALL', 'PUMP', %d)",
                                     counter, type, customer_, instance ? counter : -1));
      const int id = SelectInt("SELECT MAX(Measurement_ID) FROM Measurement");
      if (instance) {
        ExecNarrowSql(platform::Format("INSERT INTO AUTOTESTResults (ID, Measurement_ID, NAME, NAME_AUTO_TEST) "
                                       "VALUES (%d, %d, 'N', 'SOCKET TEST')",
                                       counter, id));
        continue;
      }
      ExecNarrowSql(platform::Format("INSERT INTO %s (Measurement_ID, Result_ID_TEXT) VALUES (%d, '0.52 V')",
                                     kTables[type - 1], id));
      if (firstOfType_[static_cast<std::size_t>(type)] == 0) firstOfType_[static_cast<std::size_t>(type)] = id;
    }
    ExecNarrowSql("UPDATE Measurement SET last_recall = 1 WHERE Measurement_ID = (SELECT MAX(Measurement_ID) "
                  "FROM Measurement)");
    ExecNarrowSql("COMMIT");
  }

  int singles_, instances_;
  std::string root_;
  Ref<Application> app_;
  std::shared_ptr<OnRecallMenu> menu_;
  std::shared_ptr<STDRecallMeasurement> viewer_;
  int customer_ = 0;
  std::vector<int> firstOfType_ = std::vector<int>(13, 0);
};

void FillRecallMenuOf998And50(benchmark::State& state) {
  RecallMemory memory;
  if (!memory.Start()) return state.SkipWithError("the recall pages did not start");
  for (auto _ : state) {
    memory.Menu().SetMode(0);
    memory.Menu().SetCurrentInstance(-1);
    memory.Menu().FillMeasurementList();
  }
  const std::size_t rows = memory.Menu().List() ? memory.Menu().List()->ItemCount() : 0;
  if (rows != kSingles + kInstances) return state.SkipWithError("the list does not hold every measurement");
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["floor_ms"] = 1000;
}
BENCHMARK(FillRecallMenuOf998And50)->Unit(benchmark::kMillisecond);

void OpenOneMeasurementOfEachType(benchmark::State& state) {
  RecallMemory memory;
  if (!memory.Start()) return state.SkipWithError("the recall pages did not start");
  const int type = static_cast<int>(state.range(0));
  const int id = memory.MeasurementOfType(type);
  for (auto _ : state) {
    ExecNarrowSql("UPDATE Measurement SET last_recall = (Measurement_ID = ?)", {id});
    memory.Viewer().SetViewMode(0);
    memory.Viewer().SetAutoTestInstance(-1);
    memory.Viewer().LoadAndShow(std::shared_ptr<Customer>(LoadLastRecalledCustomer()));
  }
  const std::shared_ptr<SaveMeasurement> shown = memory.Viewer().ShownRecord();
  if (!shown || shown->GetType() != type) return state.SkipWithError("the viewer did not open the measurement");
  state.SetLabel(platform::Format("type %d", type));
}
BENCHMARK(OpenOneMeasurementOfEachType)->DenseRange(1, 12)->Unit(benchmark::kMillisecond);

// The recall menu shown in a host, its list filled with `records` records.
class RecallScreen {
 public:
  explicit RecallScreen(int records) : memory_(records, 0), canvas_(kScreenWidth, kScreenHeight) {}
  bool Start() {
    if (!memory_.Start()) return false;
    if (platform::Failed(memory_.App().CreateHost(HostParameters{}, memory_.MenuRef(), &host_))) return false;
    memory_.Menu().SetMode(0);
    memory_.Menu().SetCurrentInstance(-1);
    memory_.Menu().FillMeasurementList();
    host_->PumpMessages();
    Draw();
    return memory_.Menu().List() && memory_.Menu().List()->ItemCount() > 1;
  }
  ~RecallScreen() { host_.reset(); }

  void Draw() {
    DrawScreen(*host_, canvas_);
    benchmark::DoNotOptimize(canvas_.Pixel(240, 100));
  }
  // Where the first and the second row in view are touched.
  bool RowCentre(bool second, int* x, int* y) {
    auto list = memory_.Menu().List();
    for (std::size_t i = 0, seen = 0; list && i < list->ItemCount(); ++i) {
      int cx = 0, cy = 0;
      if (!host_->CentreOf(list->ItemAt(i), &cx, &cy)) continue;
      const Rect in = list->Bounds();
      if (cy < in.y || cy > in.y + in.height) continue;
      if (seen++ == (second ? 1u : 0u)) {
        *x = cx;
        *y = cy;
        return true;
      }
    }
    return false;
  }
  VisualHost& Host() { return *host_; }
  OnRecallMenu& Menu() { return memory_.Menu(); }

 private:
  RecallMemory memory_;
  Ref<VisualHost> host_;
  platform::draw::Canvas canvas_;
};

void RedrawRecallMenu(benchmark::State& state) {
  RecallScreen screen(static_cast<int>(state.range(0)));
  if (!screen.Start()) return state.SkipWithError("the recall menu did not show its records");
  auto list = screen.Menu().List();
  for (auto _ : state) {
    // A change the screen must show: the selection moves between two rows.
    list->SetSelectedIndex(list->SelectedIndex() == 0 ? 1 : 0);
    screen.Draw();
  }
  state.counters["rows"] = static_cast<double>(list->ItemCount());
}
BENCHMARK(RedrawRecallMenu)->Arg(10)->Arg(999)->Unit(benchmark::kMillisecond);

// A change anywhere on the page lays it out again: the list's width set
// anew, and the page drawn.
void RelayoutRecallMenu(benchmark::State& state) {
  RecallScreen screen(static_cast<int>(state.range(0)));
  if (!screen.Start()) return state.SkipWithError("the recall menu did not show its records");
  auto list = screen.Menu().List();
  const double width = list->Width();
  for (auto _ : state) {
    list->SetWidth(width);
    screen.Draw();
  }
  state.counters["rows"] = static_cast<double>(list->ItemCount());
}
BENCHMARK(RelayoutRecallMenu)->Arg(10)->Arg(999)->Unit(benchmark::kMillisecond);

// A change that moves the rows: the list scrolled by one row, and drawn.
void ScrollRecallMenuByARow(benchmark::State& state) {
  RecallScreen screen(static_cast<int>(state.range(0)));
  if (!screen.Start()) return state.SkipWithError("the recall menu did not show its records");
  auto list = screen.Menu().List();
  int x = 0, y = 0;
  if (!screen.RowCentre(false, &x, &y)) return state.SkipWithError("no row is in view");
  list->ScrollIntoView(list->ItemAt(0));
  screen.Draw();
  const int top = list->FirstVisibleIndex();
  for (auto _ : state) {
    // The list's end is scrolled to and from by one row's drag at a time.
    const bool down = list->FirstVisibleIndex() == top;
    const int from = down ? y + 120 : y + 60, to = down ? y + 60 : y + 120;
    screen.Host().PostTouch(x, from, true);
    screen.Host().PostTouchMove(x, to);
    screen.Host().PostTouch(x, to, false);
    screen.Host().PumpMessages();
    screen.Draw();
    if (list->FirstVisibleIndex() == top && down) return state.SkipWithError("the drag did not scroll the list");
  }
  state.counters["rows"] = static_cast<double>(list->ItemCount());
}
BENCHMARK(ScrollRecallMenuByARow)->Arg(10)->Arg(999)->Unit(benchmark::kMillisecond);

void TouchMovesRecallSelection(benchmark::State& state) {
  RecallScreen screen(static_cast<int>(state.range(0)));
  if (!screen.Start()) return state.SkipWithError("the recall menu did not show its records");
  int x[2], y[2];
  if (!screen.RowCentre(false, &x[0], &y[0]) || !screen.RowCentre(true, &x[1], &y[1])) {
    return state.SkipWithError("two rows are not in view");
  }
  auto list = screen.Menu().List();
  int which = 0;
  for (auto _ : state) {
    which = 1 - which;
    const int before = list->SelectedIndex();
    screen.Host().PostTap(x[which], y[which]);
    screen.Host().PumpMessages();
    screen.Draw();
    // The decision waits its 20 ms on a timer thread and is then handed to
    // the UI thread; only the wait is left out.
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(ListPage::kRowPressDelayMs + 10));
    state.ResumeTiming();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (screen.Menu().RowPressPending() && std::chrono::steady_clock::now() < deadline) {
      screen.Host().PumpMessages();
    }
    screen.Draw();
    if (list->SelectedIndex() == before) return state.SkipWithError("the touch did not move the selection");
  }
  state.counters["rows"] = static_cast<double>(list->ItemCount());
}
BENCHMARK(TouchMovesRecallSelection)->Arg(10)->Arg(999)->Unit(benchmark::kMillisecond);

// ---- The first open after a start ----------------------------------------------------

// What a start leaves measured (fonts found, glyphs cached) and what it does
// not (any page's own texts): a line drawn before the page is.
void WarmTheFonts() {
  platform::draw::Canvas canvas(kScreenWidth, kScreenHeight);
  platform::draw::TextStyle style;
  style.size = 16;
  canvas.Text({0, 0, 200, 30}, "001 - RPE 2-WIRE", style);
  style.bold = true;
  canvas.Text({0, 0, 200, 30}, "RECALL 0.52 V", style);
}

double MsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// In the started program: the recall menu filled with `records` records and
// drawn, the first time and again. Prints both in ms.
int FirstRecallOpen(int records) {
  RecallMemory memory(records, 0);
  if (!memory.Start()) return 1;
  Ref<VisualHost> host;
  if (platform::Failed(memory.App().CreateHost(HostParameters{}, memory.MenuRef(), &host))) return 1;
  platform::draw::Canvas canvas(kScreenWidth, kScreenHeight);
  WarmTheFonts();
  double ms[2];
  for (double& m : ms) {
    const auto t0 = std::chrono::steady_clock::now();
    memory.Menu().SetMode(0);
    memory.Menu().SetCurrentInstance(-1);
    memory.Menu().FillMeasurementList();
    host->PumpMessages();
    DrawScreen(*host, canvas);
    m = MsSince(t0);
  }
  if (!memory.Menu().List() || static_cast<int>(memory.Menu().List()->ItemCount()) != records) return 1;
  std::printf("%f %f\n", ms[0], ms[1]);
  host.reset();
  return 0;
}

// In the started program: a function page shown the first time and again.
int FirstPageOpen(const std::u16string& control) {
  RecallMemory memory(0, 0);
  if (!memory.Start()) return 1;
  Ref<UserControl> page;
  if (platform::Failed(CreateControl(control, &page)) || !page) return 1;
  Ref<VisualHost> host;
  if (platform::Failed(memory.App().CreateHost(HostParameters{}, page, &host))) return 1;
  platform::draw::Canvas canvas(kScreenWidth, kScreenHeight);
  WarmTheFonts();
  double ms[2];
  for (double& m : ms) {
    const auto t0 = std::chrono::steady_clock::now();
    host->PumpMessages();
    DrawScreen(*host, canvas);
    m = MsSince(t0);
  }
  std::printf("%f %f\n", ms[0], ms[1]);
  host.reset();
  page.reset();
  return 0;
}

constexpr const char* kFirstOpenVariable = "KALVOR_BENCH_FIRST_OPEN";

// Starts this program again to measure `what` in it; false when it failed.
bool MeasureInAFreshProgram(const std::string& what, double* first, double* later) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return false;
  self[n] = 0;
  FILE* out = popen((std::string(kFirstOpenVariable) + "='" + what + "' '" + self + "'").c_str(), "r");
  if (!out) return false;
  const bool read = std::fscanf(out, "%lf %lf", first, later) == 2;
  return pclose(out) == 0 && read;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Each iteration's time is the first open; the medians of the first and of
// the later open beside it (a busy machine's outliers weigh on the mean).
void FirstOpen(benchmark::State& state, const std::string& what) {
  std::vector<double> firsts, laters;
  for (auto _ : state) {
    double first = 0, later = 0;
    if (!MeasureInAFreshProgram(what, &first, &later)) return state.SkipWithError("the started program failed");
    state.SetIterationTime(first / 1000);
    firsts.push_back(first);
    laters.push_back(later);
  }
  state.counters["first_median_ms"] = Median(firsts);
  state.counters["later_median_ms"] = Median(laters);
}

void FirstRecallMenuOpenAfterAStart(benchmark::State& state) {
  FirstOpen(state, "recall " + std::to_string(state.range(0)));
}
BENCHMARK(FirstRecallMenuOpenAfterAStart)
    ->Arg(10)
    ->Arg(999)
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

// The function page the first open is held against.
void FirstInsulationPageOpenAfterAStart(benchmark::State& state) { FirstOpen(state, "page RisoUI"); }
BENCHMARK(FirstInsulationPageOpenAfterAStart)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (const char* what = std::getenv(kFirstOpenVariable)) {
    if (std::strncmp(what, "recall ", 7) == 0) return FirstRecallOpen(std::atoi(what + 7));
    if (std::strncmp(what, "page ", 5) == 0) return FirstPageOpen(platform::Utf8ToWide(what + 5));
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

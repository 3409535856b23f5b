// Printing and clearing a full memory, on the real pages and XAML with rows
// written straight into a results database in a temporary device root.
//
// PrintAllOfCustomerOf50: the viewer prints a customer's 50 RPE 2-wire
// results to the printer simulator on LPT1, paced at 115 200 baud. The
// floor is what the printout cannot go below if nothing overlapped: 1000 ms
// after each measurement plus the captured bytes at 11 520 bytes/s; the
// ratio is the wall time over that floor (below 1 where the line takes a
// printout while the program waits).
//
// ClearWholeMemoryOf998: YES of the whole-memory question (code 1009) with
// 998 stored measurements and their result rows, against the 2000 ms the
// operator already waits for the self-hiding message.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/registration.h"
#include "memory/recall_viewer.h"
#include "platform/core/text.h"
#include "platform/ui/ui.h"
#include "shell/message_boxes.h"
#include "shell/pages.h"
#include "shell/usb_disks.h"
#include "sim/printer/printer_sim.h"
#include "store/database.h"
#include "store/levels.h"
#include "store/schema.h"

namespace {

using namespace platform::ui;

constexpr int kPrinted = 50;
constexpr int kCleared = 998;

// The result table of each type, by type 1 to 12.
const char* const kTables[] = {"RPE2WIREResults", "RPE4WIREResults", "RISOResults",  "HVFlashResults",
                               "POWERResults",    "CLAMPResults",    "URESResults",  "RCDResults",
                               "ZLINEResults",    "RAResults",       "LEAKResults",  "PHASEROTResults"};

// A device root with the results database and the program's controls.
class Memory {
 public:
  bool Start() {
    char root[] = "/tmp/kalvor-print-bench-XXXXXX";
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
    return true;
  }
  ~Memory() {
    for (PageId id : pages_) SetPage(id, nullptr);
    app_.reset();
    XamlRuntimeUninitialize();
    CloseResultsDatabase();
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }

  // A page of the program's class in the page table.
  template <class T>
  std::shared_ptr<T> AddPage(PageId id, std::u16string_view className) {
    Ref<UserControl> control;
    if (platform::Failed(CreateControl(className, &control))) return nullptr;
    SetPage(id, control);
    pages_.push_back(id);
    return std::dynamic_pointer_cast<T>(control);
  }

  // `count` stored results of the customer, types 1 to 12 in turn (only
  // type 1 when rpeOnly), each with its result row.
  void Store(int count, bool rpeOnly) {
    ExecNarrowSql("BEGIN");
    ExecNarrowSql("INSERT INTO Customer (Customer_name, last_recall, last_save) VALUES ('ACME', 1, 1)");
    const int customer = SelectInt("SELECT MAX(Customer_ID) FROM Customer");
    for (int counter = 1; counter <= count; ++counter) {
      const int type = rpeOnly ? 1 : 1 + (counter - 1) % 12;
      ExecNarrowSql(platform::Format("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Operator_name, "
                                     "DateTime, Customer_ID, last_save, last_recall, Comment, Marker_2_Text, "
                                     "Marker_3_Text) VALUES (%d, %d, 'ANNA', '2024.03.07 09:05:02', %d, 0, %d, "
                                     "'NOTE', 'HALL', 'PUMP')",
                                     counter, type, customer, counter == count ? 1 : 0));
      const int id = SelectInt("SELECT MAX(Measurement_ID) FROM Measurement");
      if (type == 1) {
        ExecNarrowSql(platform::Format(
            "INSERT INTO RPE2WIREResults (Measurement_ID, Result_TEXT, Limit_ID) VALUES (%d, '0.09', 0.3)", id));
      } else {
        ExecNarrowSql(platform::Format("INSERT INTO %s (Measurement_ID, Result_ID_TEXT) VALUES (%d, '0.52 V')",
                                       kTables[type - 1], id));
      }
    }
    ExecNarrowSql("COMMIT");
  }

  std::shared_ptr<Customer> TheCustomer() const { return std::shared_ptr<Customer>(LoadLastRecalledCustomer()); }

 private:
  std::string root_;
  Ref<Application> app_;
  std::vector<PageId> pages_;
};

// What the printer takes last: the end of the printout.
const std::string kEndOfPrintout = "\n" + std::string(32, '*') + "\n\n\n";

bool EndsWithEndOfPrintout(const sim::printer::Bytes& bytes) {
  return bytes.size() >= kEndOfPrintout.size() &&
         std::equal(kEndOfPrintout.begin(), kEndOfPrintout.end(), bytes.end() - kEndOfPrintout.size());
}

void PrintAllOfCustomerOf50(benchmark::State& state) {
  Memory memory;
  if (!memory.Start()) return state.SkipWithError("the device root did not start");
  auto viewer = memory.AddPage<STDRecallMeasurement>(kViewerPage, u"STDRecallMeasurement");
  if (!viewer) return state.SkipWithError("the viewer was not made");
  memory.Store(kPrinted, true);
  sim::printer::PrinterSim printer(sim::printer::Knobs{.pace = true, .unplugAfterBytes = -1});
  std::string error;
  if (!printer.Start("LPT1", &error)) return state.SkipWithError(error.c_str());
  const std::shared_ptr<Customer> customer = memory.TheCustomer();
  for (auto _ : state) {
    printer.Clear();
    SetPrinterLink(std::make_shared<instrument::SerialLink>());
    const auto start = std::chrono::steady_clock::now();
    viewer->PrintAllOfCustomer(customer);
    // The printout is done once the line has taken its end.
    const auto limit = start + std::chrono::seconds(kPrinted * 2);
    while (!EndsWithEndOfPrintout(printer.Received()) && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!EndsWithEndOfPrintout(printer.Received())) return state.SkipWithError("the printout never ended");
    const double bytes = static_cast<double>(printer.Count());
    const double floorMs = kPrinted * 1000.0 + 1000.0 * bytes / sim::printer::kPacedBytesPerSecond;
    state.counters["bytes"] = bytes;
    state.counters["floor_ms"] = floorMs;
    state.counters["wall_ms"] = wallMs;
    state.counters["ratio"] = wallMs / floorMs;
  }
  RemovePrinterLink();
  printer.Stop();
}
BENCHMARK(PrintAllOfCustomerOf50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void ClearWholeMemoryOf998(benchmark::State& state) {
  Memory memory;
  if (!memory.Start()) return state.SkipWithError("the device root did not start");
  auto box = memory.AddPage<YesNoMeassageBox>(kYesNoMessagePage, u"YesNoMeassageBox");
  if (!box) return state.SkipWithError("the question box was not made");
  for (auto _ : state) {
    state.PauseTiming();
    memory.Store(kCleared, false);
    box->SetClearRequest(YesNoMeassageBox::kClearAllCode, nullptr, 0);
    state.ResumeTiming();
    box->OnYes(nullptr, {});
    state.PauseTiming();
    if (SelectInt("SELECT COUNT(*) FROM Measurement") != 0) return state.SkipWithError("the memory was not cleared");
    state.ResumeTiming();
  }
  state.counters["floor_ms"] = 2000;
}
BENCHMARK(ClearWholeMemoryOf998)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// Board lines per second through the receive path: a pseudo-terminal peer
// writes result lines as the board does, the board link's listener wakes on
// each CR and reads them, the dispatch parses them and hands each to the
// shown page's result handler during a run. The line itself carries 11 520
// bytes/s at 115 200 baud (10 bit times a byte).
//
// Each iteration writes one burst of lines at once and waits until the page
// has taken all of them. A burst never exceeds the 10 lines that the
// dispatch takes from one block.
//
// Counters: lines_per_s and bytes_per_s through the path, line_lines_per_s
// (what the wire can carry), and ratio (path bytes/s / 11 520).
//
// BM_BoardLinesStreaming is the streaming case: the board side writes lines
// back to back without waiting for any to be handled, as a board reporting
// continuously does. Arg 0 writes as fast as the terminal takes them (more
// than a wire could carry), arg 1 paces them at the 115 200-baud line rate.
// Lines that arrive together form one block, and the dispatch parses at most
// 10 lines of a block, so a path that falls behind loses lines: the counters
// give written_lines_per_s, lines_per_s (handled), lost (lines written but
// never handled) and ratio (handled lines/s / the wire's lines/s).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "instrument/board_dispatch.h"
#include "instrument/board_protocol.h"
#include "instrument/serial_link.h"
#include "sim/common/pty_peer.h"

namespace {

constexpr double kWireBytesPerS = 115200.0 / 10.0;

// The RPE 2-wire page during a run with polling started: results go to its
// handler, which reads the value as the page does.
class PageHooks : public instrument::BoardDispatchHooks {
 public:
  int ShownPage() override { return 1; }
  bool MeasurementRunning() override { return true; }
  bool PollingStarted() override { return true; }
  void HandResult(int, instrument::BoardMessage message) override {
    sum_ += message.GetFloatValue().value_or(0.0f);
    std::lock_guard<std::mutex> lock(mutex_);
    ++handled_;
    cv_.notify_all();
  }
  // Waits until `count` results in all were handled; false after 10 s.
  bool WaitHandled(std::uint64_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return handled_ >= count; });
  }
  // Waits until `count` were handled or none came for `quiet`; the count.
  std::uint64_t WaitSettled(std::uint64_t count, std::chrono::milliseconds quiet) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      std::uint64_t before = handled_;
      if (before >= count) return before;
      if (!cv_.wait_for(lock, quiet, [&] { return handled_ != before; })) return handled_;
    }
  }
  std::uint64_t Handled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return handled_;
  }

 private:
  double sum_ = 0;  // listener thread only
  std::mutex mutex_;  // guards handled_
  std::condition_variable cv_;
  std::uint64_t handled_ = 0;
};

// A fresh device root for the run, named by KALVOR_ROOT as the program's is.
std::string NewDeviceRoot() {
  char tmpl[] = "/tmp/kalvor-instrument-bench-XXXXXX";
  const std::string root = mkdtemp(tmpl);
  setenv("KALVOR_ROOT", root.c_str(), 1);
  return root;
}

// The board's end of COM1 on a pseudo-terminal and the link opened on the
// other end as the program opens it (115 200 baud, an event at each CR);
// false, with the reason given to `state`, when either cannot be had.
bool OpenBoardLink(benchmark::State& state, sim::PtyPeer& board, instrument::SerialLink& link,
                   const std::shared_ptr<PageHooks>& hooks) {
  std::string error;
  if (!board.Open("COM1", &error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  link.SetReceiver(std::make_shared<instrument::BoardReceiver>(hooks));
  if (link.Open("COM1:") != 0 || link.SetLine(115200, 8, 0, 0) != 0 || link.SetEventCharacter(13, false) != 0 ||
      link.SetEventMask(platform::SerialPort::EV_RXFLAG) != 0) {
    state.SkipWithError("the board link could not be opened");
    return false;
  }
  return true;
}

void BM_BoardLinesThroughDispatch(benchmark::State& state) {
  const auto burst = static_cast<int>(state.range(0));
  const std::string root = NewDeviceRoot();
  sim::PtyPeer board;
  auto hooks = std::make_shared<PageHooks>();
  instrument::SerialLink link;
  if (!OpenBoardLink(state, board, link, hooks)) return;

  std::string block;
  for (int i = 0; i < burst; ++i) block += instrument::BoardFrame(">10R00%d:0.125:", i % 10);
  const std::size_t lineBytes = block.size() / static_cast<std::size_t>(burst);

  std::uint64_t sent = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    board.Write(block);
    sent += static_cast<std::uint64_t>(burst);
    if (!hooks->WaitHandled(sent)) {
      state.SkipWithError("the page never took every line of a burst");
      break;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  link.Close();
  board.Close();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);

  const double linesPerS = static_cast<double>(sent) / seconds;
  const double bytesPerS = linesPerS * static_cast<double>(lineBytes);
  state.counters["lines_per_s"] = linesPerS;
  state.counters["bytes_per_s"] = bytesPerS;
  state.counters["line_lines_per_s"] = kWireBytesPerS / static_cast<double>(lineBytes);
  state.counters["ratio"] = bytesPerS / kWireBytesPerS;
}

void BM_BoardLinesStreaming(benchmark::State& state) {
  const bool paced = state.range(0) != 0;
  constexpr int kLines = 20000;
  const std::string root = NewDeviceRoot();
  sim::PtyPeer board;
  auto hooks = std::make_shared<PageHooks>();
  instrument::SerialLink link;
  if (!OpenBoardLink(state, board, link, hooks)) return;
  std::vector<std::string> lines;
  for (int i = 0; i < 10; ++i) lines.push_back(instrument::BoardFrame(">10R00%d:0.125:", i));
  const std::size_t lineBytes = lines[0].size();
  const auto lineTime = std::chrono::duration<double>(static_cast<double>(lineBytes) / kWireBytesPerS);

  std::uint64_t written = 0, handled = 0;
  double writeSeconds = 0, seconds = 0;
  for (auto _ : state) {
    const std::uint64_t before = hooks->Handled();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kLines; ++i) {
      if (paced) {
        std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  lineTime * i));
      }
      if (!board.Write(lines[static_cast<std::size_t>(i % 10)])) {
        state.SkipWithError("the terminal stopped taking lines");
        break;
      }
    }
    const auto wrote = std::chrono::steady_clock::now();
    const std::uint64_t target = before + kLines;
    const std::uint64_t now = hooks->WaitSettled(target, std::chrono::milliseconds(300));
    // The last line handled, not the quiet wait that found no more.
    const auto end = now >= target ? std::chrono::steady_clock::now() : wrote;
    written += kLines;
    handled += now - before;
    writeSeconds += std::chrono::duration<double>(wrote - start).count();
    seconds += std::chrono::duration<double>(std::max(end, wrote) - start).count();
  }
  link.Close();
  board.Close();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);

  const double wireLines = kWireBytesPerS / static_cast<double>(lineBytes);
  state.counters["written_lines_per_s"] = static_cast<double>(written) / writeSeconds;
  state.counters["lines_per_s"] = static_cast<double>(handled) / seconds;
  state.counters["lost"] = static_cast<double>(written - handled);
  state.counters["line_lines_per_s"] = wireLines;
  state.counters["ratio"] = static_cast<double>(handled) / seconds / wireLines;
}

BENCHMARK(BM_BoardLinesStreaming)->Arg(0)->Arg(1)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_BoardLinesThroughDispatch)->Arg(1)->Arg(10)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

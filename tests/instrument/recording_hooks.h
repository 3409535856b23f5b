// Stands in for the pages and run control in the dispatch tests.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/board_dispatch.h"
#include "platform/core/text.h"

namespace instrument::testing {

// Stands in for the pages and run control: holds the run flags the dispatch
// reads and writes, and writes down every call in order.
class RecordingHooks : public BoardDispatchHooks {
 public:
  // Defaults describe an idle instrument: page 0 and no flag set. A test names only the fields
  // that matter to its case.
  struct State {
    int page = 0;
    bool running = false;
    bool pollingStarted = false;
    bool runEnded = false;
    bool endHandled = false;
    bool usbCalib = false;
  };

  // State and log are replaced under one lock, so one object can serve several cases in turn.
  void Reset(const State& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
    calls_.clear();
  }
  // Returns a copy and leaves the log as it is; only Reset empties it, so repeated reads give a
  // growing list.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

  int ShownPage() override { return Get().page; }
  bool UsbCalibMode() override { return Get().usbCalib; }
  bool MeasurementRunning() override { return Get().running; }
  bool PollingStarted() override { return Get().pollingStarted; }
  bool RunEnded() override { return Get().runEnded; }
  bool EndHandled() override { return Get().endHandled; }
  void SetPollingStarted() override {
    // Log takes mutex_ itself and std::mutex is not recursive, so it has to return before the lock
    // below is taken.
    Log("SetPollingStarted");
    std::lock_guard<std::mutex> lock(mutex_);
    state_.pollingStarted = true;
  }
  void SetEndHandled() override {
    Log("SetEndHandled");
    std::lock_guard<std::mutex> lock(mutex_);
    state_.endHandled = true;
  }
  void ClearAnswerPending() override { Log("ClearAnswerPending"); }
  void AcknowledgeStop() override { Log("AcknowledgeStop"); }
  void ClearResultSaved() override { Log("ClearResultSaved"); }
  void MarkResultSeen(int page) override { Log("MarkResultSeen " + std::to_string(page)); }
  void StartBoardPolling() override { Log("StartBoardPolling"); }
  void SetStartTime() override { Log("SetStartTime"); }
  void StopMeasurementPageTimer() override { Log("StopMeasurementPageTimer"); }
  // Clears `running` as well as logging, so later dispatch decisions see a stopped run.
  void ShowBoardErrorAndStop() override {
    Log("ShowBoardErrorAndStop");
    std::lock_guard<std::mutex> lock(mutex_);
    state_.running = false;
  }
  void HandResult(int page, BoardMessage m) override { Log(Describe("Result", page, m)); }
  // The message comes by mutable reference but is only described, so the dispatch gets it back
  // unchanged.
  void PassIntermediate(int page, BoardMessage& m) override { Log(Describe("Pass", page, m)); }
  void OnBoardACode(BoardMessage m) override { Log(Describe("ACode", 0, m)); }
  void SetFirmwareMPart(int v) override { Log("FirmwareM " + std::to_string(v)); }
  void SetFirmwareVPart(int v) override { Log("FirmwareV " + std::to_string(v)); }
  void ForwardToLoopAdapter(std::string_view text) override { Log("Forward " + std::string(text)); }

 private:
  // Hands out a copy made under the lock. Two getters called in a row may still see different
  // states if another thread sets a flag between them.
  State Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
  }
  void Log(std::string call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
  }
  // With page 3, letter R, code 5 and parameter 1.2, "Result" becomes "Result 3 R5:1.2". Page 0 is
  // left out, which is how OnBoardACode logs no page.
  static std::string Describe(const char* what, int page, const BoardMessage& m) {
    std::string s = what;
    if (page) s += " " + std::to_string(page);
    s += " ";
    s += m.Letter();
    s += std::to_string(m.GetCode()) + ":" + platform::WideToUtf8(m.Parameter());
    return s;
  }

  std::mutex mutex_;
  State state_;
  std::vector<std::string> calls_;
};

}  // namespace instrument::testing

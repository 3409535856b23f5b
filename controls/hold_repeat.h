// The press-and-hold repeat of a step button, shared by the limit selector
// (SetLimit) and the time editor (UISetTimer): the hold state, and the
// interval (and step) between repeated steps as the repeat count grows.
//
// A press starts a hold at 80 ms; each repeat chooses the next interval:
// from the control's speed list when it has entries (the first entry whose
// fromRepeat <= count <= toRepeat gives the interval and the step; none
// matching changes nothing), else from the control's own thresholds (at
// exactly a threshold's count the interval becomes its value; between them
// it stays). A release ends the hold and puts the step back to 1.
//
// Every hold has a generation: the hold thread started by a press takes
// steps only while the hold it was started for is live, so a release (or a
// later press) stops it before its next step.
//
// Threads: none of its own; the owner guards it with the mutex it holds
// around its steps (the hold thread and the UI thread both call).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

class HoldRepeat {
 public:
  static constexpr int kFirstIntervalMs = 80;
  static constexpr std::uint32_t kDelayMs = 700;

  struct Speed {
    int fromRepeat, toRepeat, intervalMs, step;
  };
  struct Threshold {
    int atRepeat, intervalMs;
  };

  explicit HoldRepeat(std::initializer_list<Threshold> thresholds) : thresholds_(thresholds) {}

  // An entry identical to one added before is not added again.
  void AddSpeed(const Speed& speed);
  void ClearSpeeds() { speeds_.clear(); }

  // A press: 0 when a hold is live already (the press is ignored), else the
  // new hold's generation, with the interval back at 80 ms.
  std::uint64_t Press();
  // The hold ends without a release (a step reached its bound).
  void End() { holding_ = false; }
  // A release: the hold ends, its thread takes no further step, the step is 1.
  void Release();
  bool Holding() const { return holding_; }
  // The hold started by the press of that generation is still live.
  bool Live(std::uint64_t generation) const { return holding_ && generation_ == generation; }

  // Chooses the interval (and step) for the repeat count and returns the
  // interval. fixedIntervalMs > 0 replaces the thresholds, not the speeds.
  int Choose(int repeatCount, int fixedIntervalMs = 0);
  int Interval() const { return interval_; }
  int Step() const { return step_; }
  // Back to the state after loading: no hold, 80 ms, step 1.
  void Reset();

 private:
  std::vector<Threshold> thresholds_;
  std::vector<Speed> speeds_;
  bool holding_ = false;
  std::uint64_t generation_ = 0;
  int interval_ = kFirstIntervalMs;
  int step_ = 1;
};

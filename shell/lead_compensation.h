// Lead compensation of the RPE 2-wire measurement: a run that measures the
// test leads' own resistance, stored so that later results subtract it.
//
// The state lives here, below the page, because three parties share it:
// the overlay that announces the offer (WarningMessage type 1 kind 18), the
// START key (key_actions.cc), which accepts a finished run or stops a
// running one, and the 2-wire page, which runs it and stores the value.
//
// Flags, each an atomic, safe from any thread (UI thread, key poll, board
// listener, the page's completion timer):
// - requested: the next or running 2-wire run is a compensation run;
// - prompt: the page's offer (board code 18) is up, START and EXIT answer it;
// - resultPending: a compensation run has ended and its value waits for the
//   page's completion or for START;
// - stoppedByKey: START stopped a compensation run; the page's end of run
//   clears the display instead of completing.
// The value is the compensation the page subtracts, as last stored or read
// from the settings of the current range.
#pragma once

#include <atomic>

class LeadCompensation {
 public:
  // A lead resistance above this is refused (board code 19) and the stored
  // compensation stays as it was.
  static constexpr float kCeilingOhm = 5.0f;

  // What the end of a compensation run makes of the measured value, given
  // the maximum of the range (20 ohm on the 25 A range, 200 ohm on the
  // 200 mA one).
  enum class Outcome {
    Stored,      // at most kCeilingOhm: becomes the compensation
    TooHigh,     // above the ceiling, below the maximum: code 19, kept as was
    AtMaximum,   // the maximum itself (or no number): dropped without a code
    OutOfRange,  // above the maximum: code 20, dropped
  };
  static Outcome Classify(float ohm, float maximumOhm);

  // The overlay announced a compensation run.
  void Request() { requested_ = true; }
  // The page's offer is up (board code 18): the next START runs one.
  void Offer() {
    requested_ = true;
    prompt_ = true;
  }
  // The offer or the run is withdrawn (a board error, EXIT, START's answer).
  void Drop() {
    requested_ = false;
    prompt_ = false;
  }
  // The offer is no longer up; a requested run stays requested.
  void ClosePrompt() { prompt_ = false; }
  // The compensation run itself has ended or its result has been taken.
  void EndRequest() { requested_ = false; }

  bool Requested() const { return requested_.load(); }
  bool PromptShown() const { return prompt_.load(); }
  // The current or ending run belongs to a compensation: it is one, or START
  // stopped one.
  bool InRun() const { return requested_.load() || stoppedByKey_.load(); }

  // START stops the running measurement: a compensation run among them is
  // remembered as stopped by the key and is no longer requested.
  void StopByKey() {
    if (requested_.exchange(false)) stoppedByKey_ = true;
  }
  // START's own stop is over.
  void KeyStopDone() { stoppedByKey_ = false; }
  bool StoppedByKey() const { return stoppedByKey_.load(); }
  // The page's end of run takes the key's stop; true when there was one.
  bool TakeStoppedByKey() { return stoppedByKey_.exchange(false); }

  // A compensation run has ended: its value waits, the offer is gone.
  void AwaitResult() {
    resultPending_ = true;
    prompt_ = false;
  }
  bool ResultPending() const { return resultPending_.load(); }
  // The waiting value is taken (by the page's completion or by START); true
  // when one was waiting.
  bool TakeResult() { return resultPending_.exchange(false); }

  float Value() const { return value_.load(); }
  void SetValue(float ohm) { value_ = ohm; }

  // Back to the state before start-up.
  void Reset();

 private:
  std::atomic<bool> requested_{false};
  std::atomic<bool> prompt_{false};
  std::atomic<bool> resultPending_{false};
  std::atomic<bool> stoppedByKey_{false};
  std::atomic<float> value_{0.0f};
};

// The program's one lead compensation. Safe from any thread.
LeadCompensation& Compensation();

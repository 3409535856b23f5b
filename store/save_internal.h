// What the three parts of a save share inside the store: the record
// (save_measurement.cc), the measurement counter (meas_counter.cc) and the
// save thread (save_thread.cc). Not for use outside the store.
#pragma once

#include <utility>

#include "platform/core/thread.h"
#include "store/save_measurement.h"

namespace save_internal {

// The highest number a measurement is stored under; a save given a higher
// one is refused.
constexpr int kLastAcceptedCounter = 998;

// Gates held across waits on the platform clock, so they are events rather
// than mutexes: a save waiting for the gate waits on the clock like any other
// wait of the save thread.
class ClockGate {
 public:
  ClockGate() : free_(false, true) {}
  void lock() { free_.Wait(platform::INFINITE); }
  void unlock() { free_.Set(); }

 private:
  platform::Event free_;  // auto-reset: one holder at a time
};

// The measurement counter in two steps, so that a save can show the
// counter warnings (with their waits) before it opens its transaction and
// advance the counter inside it. Both under CounterGate.
struct CounterChoice {
  int stored = 0;  // SettingID 81 as read
  int next = 0;    // the number the measurement gets
};
ClockGate& CounterGate();
// Reads SettingID 81 and picks the customer's number; shows text 410 or 411
// with their waits. Writes nothing.
CounterChoice ChooseMeasCounter(const Customer& customer);
// Moves the customer's last_counter and SettingID 81 past the number, as
// part of this thread's open transaction when there is one.
void AdvanceMeasCounter(const Customer& customer, CounterChoice choice);

// A copy of the installed shell entries (SetSaveShell). Safe from any thread.
SaveShell Shell();
// The tester information page's identity source; empty without the page.
std::function<std::optional<TesterIdentityFields>()> TesterIdentitySource();

// Calls an installed shell entry; an unset one does nothing.
template <class F, class... A>
void Call(const F& f, A&&... a) {
  if (f) f(std::forward<A>(a)...);
}

}  // namespace save_internal

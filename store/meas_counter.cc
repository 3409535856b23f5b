// The measurement counter (SettingID 81) and the replacement of a
// measurement stored under the number a save takes.
#include <algorithm>
#include <optional>
#include <mutex>
#include <vector>

#include "platform/core/debug.h"
#include "platform/core/text.h"
#include "store/database.h"
#include "store/language.h"
#include "store/levels.h"
#include "store/save_internal.h"
#include "store/settings.h"

using platform::Format;
using save_internal::Call;
using save_internal::kLastAcceptedCounter;
using save_internal::Shell;

bool CounterExists(const Customer& customer, int counter) {
  return SelectInt(Format("SELECT COUNT(*) FROM Measurement WHERE Measurement_Counter = %d AND "
                          "Customer_ID = %d",
                          counter, customer.GetId())) > 0;
}

int CountAllMeasurements() { return SelectInt("SELECT COUNT(*) FROM Measurement"); }

bool SaveMeasurement::CounterExists(int counter) const {
  return customer_ && ::CounterExists(*customer_, counter);
}

bool DeleteMeasurementMovingLastSave(SaveMeasurement&, int measurementId, const Customer& customer) {
  if (SelectInt(Format("SELECT COUNT(*) FROM Measurement WHERE last_save = 1 AND "
                       "Measurement_ID =%d",
                       measurementId)) > 0) {
    int target = SelectInt(Format("SELECT Measurement_ID FROM Measurement WHERE Measurement_ID = "
                                  "(SELECT min(Measurement_ID) FROM Measurement WHERE "
                                  "Measurement_ID > %d AND Customer_ID = %d)",
                                  measurementId, customer.GetId()));
    if (target == -1)
      target = SelectInt(Format("SELECT min(Measurement_ID) FROM Measurement WHERE Customer_ID = %d",
                                customer.GetId()));
    if (target != -1)
      ExecNarrowSql(Format("UPDATE Measurement SET last_save = 1 WHERE Measurement_ID = %d", target));
  }
  ExecNarrowSql(Format("DELETE FROM Measurement WHERE Measurement_ID = %d", measurementId));
  return true;
}

bool DeleteSameCounterMeasurement(SaveMeasurement& record, const Customer& customer, int counter) {
  int id = SelectInt(Format("SELECT Measurement_ID FROM Measurement WHERE Measurement_Counter = %d "
                            "AND Customer_ID = %d",
                            counter, customer.GetId()));
  if (id == -1) return false;
  return DeleteMeasurementMovingLastSave(record, id, customer);
}

// --- Counter --------------------------------------------------------------------------------

namespace {

// Serialises taking and advancing the measurement counter.
save_internal::ClockGate g_counterGate;

// The customer's first number at or after `from` (up to 998) that it does not
// hold; else its smallest free number; -1 when it holds every number.
int FreeCounterOf(int customerId, int from) {
  Statement st(ResultsDatabase(),
               Format("SELECT DISTINCT Measurement_Counter FROM Measurement WHERE Customer_ID = %d "
                      "AND Measurement_Counter >= 1 AND Measurement_Counter <= %d ORDER BY 1",
                      customerId, kLastAcceptedCounter));
  std::vector<int> held;
  while (st.Step()) held.push_back(st.ColumnInt(0));
  auto firstFree = [&](int start) {
    int n = start;
    for (int h : held) {
      if (h < n) continue;
      if (h == n) {
        ++n;
      } else {
        break;
      }
    }
    return n <= kLastAcceptedCounter ? n : -1;
  };
  int n = firstFree(from);
  if (n == -1) n = firstFree(1);
  return n;
}

}  // namespace

namespace save_internal {

ClockGate& CounterGate() { return g_counterGate; }

CounterChoice ChooseMeasCounter(const Customer& customer) {
  const int c = GetIntSetting(kStoredCountSettingId)->GetValue();
  int n = c;
  if (c <= kLastAcceptedCounter && ::CounterExists(customer, c)) {
    int free = FreeCounterOf(customer.GetId(), c);
    // A customer holding every number keeps the replacement of the old rules.
    if (free != -1) n = free;
  }
  SaveShell shell = Shell();
  if (n >= 999) {
    platform::Sleep(2000);
    Call(shell.showCounterWarning, std::u16string_view(GetText(411)));
    platform::Sleep(2000);
  } else if (n > 949.05) {
    platform::Sleep(1000);
    Call(shell.showCounterWarning, std::u16string_view(GetText(410)));
    platform::Sleep(1000);
  }
  return {c, n};
}

void AdvanceMeasCounter(const Customer& customer, CounterChoice choice) {
  // Both numbers move in one commit: a save cut short never leaves the
  // customer's number ahead of SettingID 81 or behind it. Inside a save's
  // transaction they move with its rows, or not at all.
  store::JoinedTransaction transaction;
  ExecNarrowSql(Format("UPDATE Customer Set last_counter = %d WHERE Customer_ID = %d", choice.next + 1,
                       customer.GetId()));
  SaveStoredCountSetting(std::max(choice.stored, choice.next) + 1);
  transaction.Commit();
  platform::DebugOutA(Format("-:-:-> GetAndUpdateMeasCounter currCounter: %d \n\r", choice.next));
}

}  // namespace save_internal

int GetAndUpdateMeasCounter(const Customer& customer) {
  std::lock_guard<save_internal::ClockGate> lock(g_counterGate);
  const save_internal::CounterChoice choice = save_internal::ChooseMeasCounter(customer);
  save_internal::AdvanceMeasCounter(customer, choice);
  return choice.next;
}

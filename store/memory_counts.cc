/*
 * Each count runs its own query; nothing is cached.
 */
#include "store/memory_counts.h"

#include "store/database.h"

namespace {

constexpr int kInstanceType = 49;

}  // namespace

int CountCustomersWithoutBuiltIn() { return SelectInt("SELECT COUNT(*) FROM Customer WHERE Customer_ID != -1;"); }

int CountCustomerRows() { return SelectInt("SELECT COUNT(*) FROM Customer"); }

int CountMemoryInfoMeasurements() {
  // A row with a NULL type or customer fails != and is not counted.
  return SelectInt("SELECT COUNT(*) FROM Measurement WHERE (Measurement_Type != ? AND Customer_ID != -1);",
                   {kInstanceType});
}

#include "store/memory_counts.h"

#include "store/database.h"

namespace {

constexpr int kInstanceType = 49;

}  // namespace

int CountCustomersWithoutBuiltIn() { return SelectInt("SELECT COUNT(*) FROM Customer WHERE Customer_ID != -1;"); }

int CountCustomerRows() { return SelectInt("SELECT COUNT(*) FROM Customer"); }

int CountMemoryInfoMeasurements() {
  return SelectInt("SELECT COUNT(*) FROM Measurement WHERE (Measurement_Type != ? AND Customer_ID != -1);",
                   {kInstanceType});
}

std::vector<int> AutoTestInstanceStepIds(int instanceId) {
  std::vector<int> ids;
  Statement st(ResultsDatabase(),
               std::string_view("SELECT Measurement_ID FROM Measurement WHERE AUTO_TEST_ID_INSTANCE = ? AND "
                                "Measurement_Type != ?"));
  if (!st.Prepared() || !st.Bind({instanceId, kInstanceType})) return ids;
  while (st.Step()) ids.push_back(st.ColumnInt(0));
  return ids;
}

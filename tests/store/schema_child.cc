// store_schema_child: the start-up schema step on the results database under
// KALVOR_ROOT, in a program that registers no measurement function. Exits 0
// when the step did not report a new database, 1 when it did, 100 when the
// database does not open.
#include "store/database.h"
#include "store/schema.h"

int main() {
  if (!OpenResultsDatabase()) return 100;
  const bool created = CreateOrUpgradeDatabase();
  CloseResultsDatabase();
  return created ? 1 : 0;
}

// store_export_child: the export of the results stored under KALVOR_ROOT to
// its "USB HD" disk, as the program runs it, in a process of its own, so a
// test can start it with the power-cut shim preloaded. Exits with the
// export's result; 100 when the database does not open.
#include <string>

#include "app/registration.h"
#include "platform/core/clock.h"
#include "store/database.h"
#include "store/export.h"
#include "store/schema.h"

int main() {
  platform::VirtualClock clock;  // the 3000 ms wait at the end takes no real time
  if (!OpenResultsDatabase()) return 100;
  RegisterMeasurementFunctions();
  CreateOrUpgradeDatabase();
  ExportShell shell;
  shell.usbDiskFolder = [] { return std::string("USB HD"); };
  SetExportShell(shell);
  const int result = ExportToUsbThread();
  SetExportShell({});
  CloseResultsDatabase();
  return result;
}

// The save thread's actions of the four records, and their loaders for the
// recall viewer.
#include "measure/supply/clamp_results.h"
#include "measure/supply/leak_results.h"
#include "measure/supply/phase_results.h"
#include "measure/supply/supply_pages.h"
#include "measure/supply/ures_results.h"
#include "store/result_rows.h"

namespace supply {

void RegisterPhaseRecordSave() { RegisterRecordSaveOf<PHASEROTResults>(kPhaseType); }
void RegisterClampRecordSave() { RegisterRecordSaveOf<CLAMPResults>(kClampType); }
void RegisterUresRecordSave() { RegisterRecordSaveOf<URESResults>(kUresType); }
void RegisterLeakRecordSave() { RegisterRecordSaveOf<LEAKResults>(kLeakType); }

void RegisterSupplyRecalledRecords() {
  RegisterPhaseRecalledRecord();
  RegisterClampRecalledRecord();
  RegisterUresRecalledRecord();
  RegisterLeakRecalledRecord();
}

}  // namespace supply

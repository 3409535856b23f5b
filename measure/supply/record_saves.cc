// The save thread's actions of the four records.
#include "measure/supply/clamp_results.h"
#include "measure/supply/leak_results.h"
#include "measure/supply/phase_results.h"
#include "measure/supply/supply_pages.h"
#include "measure/supply/ures_results.h"

namespace supply {

void RegisterSupplyRecordSaves() {
  RegisterRecordSave(kPhaseType, [](SaveMeasurement& record) {
    if (auto* r = dynamic_cast<PHASEROTResults*>(&record)) r->Save();
  });
  RegisterRecordSave(kClampType, [](SaveMeasurement& record) {
    if (auto* r = dynamic_cast<CLAMPResults*>(&record)) r->Save();
  });
  RegisterRecordSave(kUresType, [](SaveMeasurement& record) {
    if (auto* r = dynamic_cast<URESResults*>(&record)) r->Save();
  });
  RegisterRecordSave(kLeakType, [](SaveMeasurement& record) {
    if (auto* r = dynamic_cast<LEAKResults*>(&record)) r->Save();
  });
}

}  // namespace supply

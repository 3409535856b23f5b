#include "measure/autotest/autotest_recall.h"

#include <memory>

#include "measure/autotest/autotest_results.h"
#include "store/recalled_records.h"

void RegisterAutoTestRecalledRecord() {
  RegisterRecalledRecord(kAutoTestInstanceType, [](const SaveMeasurement& stored) {
    // ConstructFromRecord finds the row by Measurement_ID; without one the
    // record keeps the counts and texts it was built with (0 and empty).
    std::unique_ptr<AUTOTESTResults> record = AUTOTESTResults::ConstructFromRecord(stored);
    record->SetId(AUTOTESTResults::FindIdByMeasurementId(stored.GetId()));
    record->Load();
    const int all = record->GetAllSteps(), current = record->GetCurrStep(), passCount = record->GetPassCount(),
              failCount = record->GetFailCount();
    const std::u16string name = record->GetName(), label = record->GetTestLabel();
    auto out = std::make_unique<RecalledRecord>(std::move(record));
    out->AddInt("ALL_STEPS_NUM", all);
    out->AddInt("CURR_STEP_NUM", current);
    out->AddInt("PASS_STEP_NUM", passCount);
    out->AddInt("FAIL_STEP_NUM", failCount);
    out->AddText("NAME", name);
    out->AddText("NAME_AUTO_TEST", label);
    return out;
  });
}

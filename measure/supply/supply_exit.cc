#include "measure/supply/supply_pages.h"

namespace supply {

bool ExitToMeasurementTab(const platform::ui::RadioButton& measurementTab,
                          const std::function<void()>& selectMeasurementTab, AutoStepPage steps,
                          std::atomic<bool>& parametersEditable, bool newStep) {
  if (!measurementTab.IsChecked()) {
    selectMeasurementTab();
    return true;
  }
  // The AUTO modes give the parameters back for the next step.
  steps.enableControls = [&parametersEditable, enable = std::move(steps.enableControls)] {
    parametersEditable = true;
    enable();
  };
  return LeaveAutoModesOnExit(steps, newStep);
}

}  // namespace supply

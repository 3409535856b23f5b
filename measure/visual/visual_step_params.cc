#include "measure/visual/visual_step_params.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "store/auto_step_params.h"

namespace {

constexpr std::size_t kPartNameLength = 31;

}  // namespace

// The part name is the label of the first float slot, which holds no value.
void VisualInspStepParams::WriteSlots(int stepId) const {
  // A longer part name is cut to the 31 characters the step keeps.
  store::WriteStepSlotLabel(stepId, 1, std::u16string_view(partName).substr(0, kPartNameLength));
}

void VisualInspStepParams::ReadSlots(int stepId) {
  if (std::optional<std::u16string> name = store::ReadStepSlotLabel(stepId, 1)) {
    partName = name->substr(0, kPartNameLength);
  }
}

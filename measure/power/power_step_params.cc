/*
 * Ties the members of a power step to numbered slots of the step's row. WriteSlots and ReadSlots
 * use the same table, so a changed slot number makes steps already stored load into the wrong
 * member.
 */
#include "measure/power/power_step_params.h"

#include "store/auto_step_params.h"

std::span<const store::StepSlotRow<PowerStepParams>> PowerStepParams::Slots() {
  using P = PowerStepParams;
  using enum store::StepSlot;
  // Each entry: which member lives in which slot.
  static constexpr store::StepSlotRow<P> kSlots[] = {
      {u"MODE", I, 1, &P::mode}, {u"TIMER VALUE", I, 2, &P::timeSeconds},  {u"POLARITETA", I, 3, &P::polarity},
      {u"LIM", F, 1, &P::limit}, {u"SEL LIM BUTT", I, 4, &P::limitPreset}, {u"SEL TIMER BUTT", I, 5, &P::timePreset},
  };
  // The table is static, so the returned span outlives the call.
  return kSlots;
}

void PowerStepParams::WriteSlots(int stepId) const { store::WriteStepSlots<PowerStepParams>(stepId, *this, Slots()); }

void PowerStepParams::ReadSlots(int stepId) { store::ReadStepSlots<PowerStepParams>(stepId, *this, Slots()); }

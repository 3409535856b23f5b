#include "measure/insulation/riso_step_params.h"

#include "store/auto_step_params.h"

std::span<const store::StepSlotRow<RisoStepParams>> RisoStepParams::Slots() {
  using P = RisoStepParams;
  using enum store::StepSlot;
  using enum store::SlotRead;
  // Each entry: which member lives in which slot.
  static constexpr store::StepSlotRow<P> kSlots[] = {
      {u"MODE", I, 1, &P::mode},
      {u"TIMER VALUE", I, 2, &P::testTime},
      {u"TIMER BUTTON", I, 3, &P::timerPreset},
      {u"U Test", I, 4, &P::testVoltage},
      {u"LIMIT", F, 1, &P::limit},
      {u"LIMIT BUTT", I, 5, &P::limitPreset, nullptr, kThroughFloat},
  };
  return kSlots;
}

void RisoStepParams::WriteSlots(int stepId) const { store::WriteStepSlots<RisoStepParams>(stepId, *this, Slots()); }

void RisoStepParams::ReadSlots(int stepId) { store::ReadStepSlots<RisoStepParams>(stepId, *this, Slots()); }

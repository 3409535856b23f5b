#include "measure/insulation/hv_step_params.h"

#include "store/auto_step_params.h"

std::span<const store::StepSlotRow<HvFlashStepParams>> HvFlashStepParams::Slots() {
  using P = HvFlashStepParams;
  using enum store::StepSlot;
  // Each entry: which member lives in which slot.
  // The trip-current limit and its preset carry the test voltage's labels,
  // as device databases already hold them; labels are never read back.
  static constexpr store::StepSlotRow<P> kSlots[] = {
      {u"MODE", I, 1, &P::mode},
      {u"U test", F, 1, &P::testVoltage},
      {u"U test BUTT", I, 2, &P::testVoltagePreset},
      {u"U test", F, 2, &P::tripLimit},
      {u"U test BUTT", I, 3, &P::tripLimitPreset},
      {u"TIMER VALUE", I, 4, &P::testTime},
      {u"SEL TIMER BUTT", I, 5, &P::timerPreset},
      {u"I CHAR", I, 6, &P::currentShown},
  };
  return kSlots;
}

void HvFlashStepParams::WriteSlots(int stepId) const {
  store::WriteStepSlots<HvFlashStepParams>(stepId, *this, Slots());
}

void HvFlashStepParams::ReadSlots(int stepId) { store::ReadStepSlots<HvFlashStepParams>(stepId, *this, Slots()); }

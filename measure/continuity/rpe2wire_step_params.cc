#include "measure/continuity/rpe2wire_step_params.h"

#include "store/auto_step_params.h"

#define WHEN(expr) [](const P& p) -> bool { return expr; }

std::span<const store::StepSlotRow<Rpe2WireStepParams>> Rpe2WireStepParams::Slots() {
  using P = Rpe2WireStepParams;
  using store::StepSelectionInRange;
  using enum store::StepSlot;
  using enum store::SlotRead;
  // Each entry: which member lives in which slot, for which mode and limit
  // type; the rated current of a fuse type outside the table is not written.
  // A timed SET Z step writes its fuse type over the timer preset in F3, and
  // reads it back there.
  static constexpr store::StepSlotRow<P> kSlots[] = {
      {u"Wire Current", I, 10, &P::testCurrent},
      {u"MODE", I, 1, &P::mode},
      {u"TIMER VALUE", I, 2, &P::testTime, WHEN(p.mode == 1)},
      {u"TIMER buttn_", F, 3, &P::timerPreset, WHEN(p.mode == 1)},
      {u"LimitMode", I, 9, &P::limitType},
      {u"LENGHT", F, 1, &P::length, WHEN(p.limitType == 1)},
      {u"LENGHT BUTT", I, 8, &P::lengthPreset, WHEN(p.limitType == 1), kThroughFloat},
      {u"SECTION", F, 2, &P::section, WHEN(p.limitType == 1)},
      {u"SECTION BUTTON", I, 7, &P::sectionPreset, WHEN(p.limitType == 1)},
      {u"MATERIAL", I, 5, &P::material, WHEN(p.limitType == 1)},
      {u"LIMIT", F, 1, &P::limit, WHEN(p.limitType == 2)},
      {u"LIMIT BUTTON", I, 5, &P::limitPreset, WHEN(p.limitType == 2)},
      {u"LIMIT", F, 1, &P::limit, WHEN(p.limitType == 0)},
      {u"LIMIT BUTTON", I, 5, &P::limitPreset, WHEN(p.limitType == 0)},
      {u"FUSE TYPE", F, 3, &P::fuseType, WHEN(p.limitType == 0)},
      {u"I NOMINAL", F, 4, &P::ratedCurrent, WHEN(p.limitType == 0), kOwn,
       WHEN(StepSelectionInRange(p.fuseType, 0, 6))},
      {u"I NOMINAL BUTTON", I, 6, &P::ratedPreset, WHEN(p.limitType == 0), kThroughFloat,
       WHEN(StepSelectionInRange(p.fuseType, 0, 6))},
      {u"SECTION", F, 2, &P::section, WHEN(p.limitType == 0)},
      {u"SECTION BUTTON", I, 7, &P::sectionPreset, WHEN(p.limitType == 0)},
  };
  return kSlots;
}

void Rpe2WireStepParams::WriteSlots(int stepId) const {
  store::WriteStepSlots<Rpe2WireStepParams>(stepId, *this, Slots());
}

void Rpe2WireStepParams::ReadSlots(int stepId) { store::ReadStepSlots<Rpe2WireStepParams>(stepId, *this, Slots()); }

#undef WHEN

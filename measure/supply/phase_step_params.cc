#include "measure/supply/phase_step_params.h"

#include "store/auto_step_params.h"

// Each row: which member goes into which slot.
#define MEMBER(m) [](const P& p) -> double { return p.m; }

void PhaseRotStepParams::WriteSlots(int stepId) const {
  using P = PhaseRotStepParams;
  using enum store::StepSlot;
  store::WriteStepSlots<P>(stepId, *this, {{u"ROTATION", I, 1, nullptr, MEMBER(rotation)}});
}

void PhaseRotStepParams::ReadSlots(int id) { rotation = store::ReadIntSlot(id, 1); }

#undef MEMBER

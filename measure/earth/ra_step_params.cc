#include "measure/earth/ra_step_params.h"

#include "store/auto_step_params.h"

// Each row: which member goes into which slot, under which condition.
#define MEMBER(m) [](const P& p) -> double { return p.m; }
#define WHEN(expr) [](const P& p) -> bool { return expr; }

void RaStepParams::WriteSlots(int stepId) const {
  using P = RaStepParams;
  using store::StepSelectionInRange;
  using enum store::StepSlot;
  store::WriteStepSlots<P>(stepId, *this,
                           {
                               {u"LIMITA", F, 1, WHEN(StepSelectionInRange(p.nominalCurrent, 0, 6)), MEMBER(limit)},
                               {u"LIMITA butt", I, 2, WHEN(StepSelectionInRange(p.nominalCurrent, 0, 6)),
                                MEMBER(limitPreset)},
                               {u"I del N", I, 1, nullptr, MEMBER(nominalCurrent)},
                           });
}

void RaStepParams::ReadSlots(int id) {
  using namespace store;
  limit = ReadFloatSlot(id, 1);
  nominalCurrent = ReadIntSlot(id, 1);
  limitPreset = ReadIntSlot(id, 2);
}

#undef MEMBER
#undef WHEN

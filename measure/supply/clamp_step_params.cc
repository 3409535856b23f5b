#include "measure/supply/clamp_step_params.h"

#include "store/auto_step_params.h"

// Each row: which member goes into which slot, under which condition.
#define MEMBER(m) [](const P& p) -> double { return p.m; }
#define WHEN(expr) [](const P& p) -> bool { return expr; }

void ClampStepParams::WriteSlots(int stepId) const {
  using P = ClampStepParams;
  using store::StepSelectionInRange;
  using enum store::StepSlot;
  store::WriteStepSlots<P>(stepId, *this,
                           {
                               {u"RANGE", I, 1, nullptr, MEMBER(range)},
                               {u"LIMITA", F, 1, WHEN(StepSelectionInRange(p.range, 0, 2)), MEMBER(limit)},
                               {u"SEL LIM BUTT", I, 4, WHEN(StepSelectionInRange(p.range, 0, 2)),
                                MEMBER(limitPreset)},
                           });
}

void ClampStepParams::ReadSlots(int id) {
  using namespace store;
  range = ReadIntSlot(id, 1);
  limit = ReadFloatSlot(id, 1);
  limitPreset = ReadIntSlot(id, 4);
}

#undef MEMBER
#undef WHEN

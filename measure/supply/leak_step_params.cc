#include "measure/supply/leak_step_params.h"

#include "store/auto_step_params.h"

// Each row: which member goes into which slot, under which condition.
#define MEMBER(m) [](const P& p) -> double { return p.m; }
#define WHEN(expr) [](const P& p) -> bool { return expr; }

void LeakStepParams::WriteSlots(int stepId) const {
  using P = LeakStepParams;
  using store::StepSelectionInRange;
  using enum store::StepSlot;
  store::WriteStepSlots<P>(
      stepId, *this,
      {
          {u"MODEs", I, 1, nullptr, MEMBER(mode)},
          {u"LIMITA", F, 1, WHEN(p.mode == 16), MEMBER(limit)},
          {u"SEL LIM BUTT", I, 4, WHEN(p.mode == 16), MEMBER(limitPreset)},
          {u"L POS", I, 2, WHEN(p.mode == 16), MEMBER(selection)},
          {u"LIMITA", F, 1, WHEN(p.mode != 16 && StepSelectionInRange(p.selection, 0, 2)), MEMBER(limit)},
          {u"SEL LIM BUTT", I, 4, WHEN(p.mode != 16 && StepSelectionInRange(p.selection, 0, 2)), MEMBER(limitPreset)},
          {u"RANGE", I, 2, WHEN(p.mode != 16), MEMBER(selection)},
      });
}

void LeakStepParams::ReadSlots(int id) {
  using namespace store;
  mode = ReadIntSlot(id, 1);
  selection = ReadIntSlot(id, 2);
  limit = ReadFloatSlot(id, 1);
  limitPreset = ReadIntSlot(id, 4);
}

#undef MEMBER
#undef WHEN

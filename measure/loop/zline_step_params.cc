#include "measure/loop/zline_step_params.h"

#include "store/auto_step_params.h"

// Each row: which member goes into which slot, under which condition.
#define MEMBER(m) [](const P& p) -> double { return p.m; }
#define WHEN(expr) [](const P& p) -> bool { return expr; }

void LoopStepParams::WriteSlots(int stepId) const {
  using P = LoopStepParams;
  using store::StepSelectionInRange;
  using enum store::StepSlot;
  store::WriteStepSlots<P>(
      stepId, *this,
      {
          {u"MODE", I, 1, nullptr, MEMBER(mode)},
          {u"LIMIT", I, 2, nullptr, MEMBER(limitType)},
          {u"I B", F, 1, WHEN(p.limitType == 1), MEMBER(breakingCapacity)},
          {u"I B BUTT", I, 5, WHEN(p.limitType == 1), MEMBER(breakingPreset)},
          {u"PROTECTION TYPE", I, 3, WHEN(StepSelectionInRange(p.limitType, 2, 4)), MEMBER(device)},
          {u"I NOMINAL", F, 2, WHEN(StepSelectionInRange(p.limitType, 2, 4) && StepSelectionInRange(p.device, 0, 6)),
           MEMBER(nominalCurrent)},
          {u"I NOMINAL BUTT", I, 6,
           WHEN(StepSelectionInRange(p.limitType, 2, 4) && StepSelectionInRange(p.device, 0, 6)),
           MEMBER(nominalPreset)},
          {u"Conductor", I, 7, WHEN(p.limitType == 2), MEMBER(material)},
          {u"Material", I, 8, WHEN(p.limitType == 2), MEMBER(insulation)},
          {u"section", F, 3, WHEN(p.limitType == 2), MEMBER(section)},
          {u"sectionButtonInt", I, 9, WHEN(p.limitType == 2), MEMBER(sectionPreset)},
          {u"NumberOfConductors", F, 4, WHEN(p.limitType == 2), MEMBER(conductorCount)},
          {u"NumberOfConductorsButtonInt", I, 10, WHEN(p.limitType == 2), MEMBER(conductorPreset)},
          {u"T set", F, 4, WHEN(p.limitType == 3 || p.limitType == 4), MEMBER(disconnectionTime)},
      });
}

void LoopStepParams::ReadSlots(int id) {
  using namespace store;
  mode = ReadIntSlot(id, 1);
  limitType = ReadIntSlot(id, 2);
  const int lt = limitType;
  if (lt == 1) {
    breakingCapacity = ReadFloatSlot(id, 1);
    breakingPreset = ReadIntSlot(id, 5);
  }
  if (StepSelectionInRange(lt, 2, 4)) {
    device = ReadIntSlot(id, 3);
    // The rated current comes back through the integer variant: a whole
    // number (6.5 reads 6.0).
    nominalCurrent = static_cast<float>(ReadFloatSlotViaInt(id, 2));
    nominalPreset = ReadIntSlot(id, 6);
  }
  if (lt == 2) {
    material = ReadIntSlot(id, 7);
    insulation = ReadIntSlot(id, 8);
    section = ReadFloatSlot(id, 3);
    sectionPreset = ReadIntSlot(id, 9);
    conductorCount = static_cast<float>(ReadFloatSlotAsInt(id, 4));
    conductorPreset = ReadIntSlot(id, 10);
  }
  if (lt == 3 || lt == 4) disconnectionTime = ReadFloatSlot(id, 4);
}

#undef MEMBER
#undef WHEN

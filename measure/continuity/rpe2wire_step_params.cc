#include "measure/continuity/rpe2wire_step_params.h"

#include "store/auto_step_params.h"

// Each row: which member goes into which slot, under which condition.
#define MEMBER(m) [](const P& p) -> double { return p.m; }
#define WHEN(expr) [](const P& p) -> bool { return expr; }

void Rpe2WireStepParams::WriteSlots(int stepId) const {
  using P = Rpe2WireStepParams;
  using store::StepSelectionInRange;
  using enum store::StepSlot;
  store::WriteStepSlots<P>(stepId, *this,
                           {
                               {u"Wire Current", I, 10, nullptr, MEMBER(testCurrent)},
                               {u"MODE", I, 1, nullptr, MEMBER(mode)},
                               {u"TIMER VALUE", I, 2, WHEN(p.mode == 1), MEMBER(testTime)},
                               {u"TIMER buttn_", F, 3, WHEN(p.mode == 1), MEMBER(timerPreset)},
                               {u"LimitMode", I, 9, nullptr, MEMBER(limitType)},
                               {u"LENGHT", F, 1, WHEN(p.limitType == 1), MEMBER(length)},
                               {u"LENGHT BUTT", I, 8, WHEN(p.limitType == 1), MEMBER(lengthPreset)},
                               {u"SECTION", F, 2, WHEN(p.limitType == 1), MEMBER(section)},
                               {u"SECTION BUTTON", I, 7, WHEN(p.limitType == 1), MEMBER(sectionPreset)},
                               {u"MATERIAL", I, 5, WHEN(p.limitType == 1), MEMBER(material)},
                               {u"LIMIT", F, 1, WHEN(p.limitType == 2), MEMBER(limit)},
                               {u"LIMIT BUTTON", I, 5, WHEN(p.limitType == 2), MEMBER(limitPreset)},
                               {u"LIMIT", F, 1, WHEN(p.limitType == 0), MEMBER(limit)},
                               {u"LIMIT BUTTON", I, 5, WHEN(p.limitType == 0), MEMBER(limitPreset)},
                               {u"FUSE TYPE", F, 3, WHEN(p.limitType == 0), MEMBER(fuseType)},
                               {u"I NOMINAL", F, 4, WHEN(p.limitType == 0 && StepSelectionInRange(p.fuseType, 0, 6)),
                                MEMBER(ratedCurrent)},
                               {u"I NOMINAL BUTTON", I, 6,
                                WHEN(p.limitType == 0 && StepSelectionInRange(p.fuseType, 0, 6)), MEMBER(ratedPreset)},
                               {u"SECTION", F, 2, WHEN(p.limitType == 0), MEMBER(section)},
                               {u"SECTION BUTTON", I, 7, WHEN(p.limitType == 0), MEMBER(sectionPreset)},
                           });
}

void Rpe2WireStepParams::ReadSlots(int id) {
  using namespace store;
  testCurrent = ReadIntSlot(id, 10);
  mode = ReadIntSlot(id, 1);
  if (mode == 1) {
    testTime = ReadIntSlot(id, 2);
    timerPreset = ReadFloatSlotAsInt(id, 3);
  }
  limitType = ReadIntSlot(id, 9);
  const int lt = limitType;
  if (lt == 0 || lt == 2) {
    limit = ReadFloatSlot(id, 1);
    limitPreset = ReadIntSlot(id, 5);
  }
  if (lt == 0) {
    fuseType = ReadFloatSlotAsInt(id, 3);
    ratedCurrent = ReadFloatSlot(id, 4);
    ratedPreset = ReadIntSlotViaFloat(id, 6);
  }
  if (lt == 0 || lt == 1) {
    section = ReadFloatSlot(id, 2);
    sectionPreset = ReadIntSlot(id, 7);
  }
  if (lt == 1) {
    length = ReadFloatSlot(id, 1);
    lengthPreset = ReadIntSlotViaFloat(id, 8);
    material = ReadIntSlot(id, 5);
  }
}

#undef MEMBER
#undef WHEN

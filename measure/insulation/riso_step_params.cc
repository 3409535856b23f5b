#include "measure/insulation/riso_step_params.h"

#include "store/auto_step_params.h"

// Each row: which member goes into which slot.
#define MEMBER(m) [](const P& p) -> double { return p.m; }

void RisoStepParams::WriteSlots(int stepId) const {
  using P = RisoStepParams;
  using enum store::StepSlot;
  store::WriteStepSlots<P>(stepId, *this,
                           {
                               {u"MODE", I, 1, nullptr, MEMBER(mode)},
                               {u"TIMER VALUE", I, 2, nullptr, MEMBER(testTime)},
                               {u"TIMER BUTTON", I, 3, nullptr, MEMBER(timerPreset)},
                               {u"U Test", I, 4, nullptr, MEMBER(testVoltage)},
                               {u"LIMIT", F, 1, nullptr, MEMBER(limit)},
                               {u"LIMIT BUTT", I, 5, nullptr, MEMBER(limitPreset)},
                           });
}

void RisoStepParams::ReadSlots(int id) {
  using namespace store;
  mode = ReadIntSlot(id, 1);
  testTime = ReadIntSlot(id, 2);
  timerPreset = ReadIntSlot(id, 3);
  testVoltage = ReadIntSlot(id, 4);
  limit = ReadFloatSlot(id, 1);
  limitPreset = ReadIntSlotViaFloat(id, 5);
}

#undef MEMBER

#include "measure/insulation/hv_step_params.h"

#include "store/auto_step_params.h"

// Each row: which member goes into which slot.
#define MEMBER(m) [](const P& p) -> double { return p.m; }

void HvFlashStepParams::WriteSlots(int stepId) const {
  using P = HvFlashStepParams;
  using enum store::StepSlot;
  // The trip-current limit and its preset carry the test voltage's labels,
  // as device databases already hold them; labels are never read back.
  store::WriteStepSlots<P>(stepId, *this,
                           {
                               {u"MODE", I, 1, nullptr, MEMBER(mode)},
                               {u"U test", F, 1, nullptr, MEMBER(testVoltage)},
                               {u"U test BUTT", I, 2, nullptr, MEMBER(testVoltagePreset)},
                               {u"U test", F, 2, nullptr, MEMBER(tripLimit)},
                               {u"U test BUTT", I, 3, nullptr, MEMBER(tripLimitPreset)},
                               {u"TIMER VALUE", I, 4, nullptr, MEMBER(testTime)},
                               {u"SEL TIMER BUTT", I, 5, nullptr, MEMBER(timerPreset)},
                               {u"I CHAR", I, 6, nullptr, MEMBER(currentShown)},
                           });
}

void HvFlashStepParams::ReadSlots(int id) {
  using namespace store;
  mode = ReadIntSlot(id, 1);
  testVoltage = ReadFloatSlot(id, 1);
  testVoltagePreset = ReadIntSlot(id, 2);
  tripLimit = ReadFloatSlot(id, 2);
  tripLimitPreset = ReadIntSlot(id, 3);
  currentShown = ReadIntSlot(id, 6);
  testTime = ReadIntSlot(id, 4);
  timerPreset = ReadIntSlot(id, 5);
}

#undef MEMBER

#include "measure/power/power_step_params.h"

#include "store/auto_step_params.h"

// Each row: which member goes into which slot.
#define MEMBER(m) [](const P& p) -> double { return p.m; }

void PowerStepParams::WriteSlots(int stepId) const {
  using P = PowerStepParams;
  using enum store::StepSlot;
  store::WriteStepSlots<P>(stepId, *this,
                           {
                               {u"MODE", I, 1, nullptr, MEMBER(mode)},
                               {u"TIMER VALUE", I, 2, nullptr, MEMBER(timeSeconds)},
                               {u"POLARITETA", I, 3, nullptr, MEMBER(polarity)},
                               {u"LIM", F, 1, nullptr, MEMBER(limit)},
                               {u"SEL LIM BUTT", I, 4, nullptr, MEMBER(limitPreset)},
                               {u"SEL TIMER BUTT", I, 5, nullptr, MEMBER(timePreset)},
                           });
}

void PowerStepParams::ReadSlots(int id) {
  using namespace store;
  mode = ReadIntSlot(id, 1);
  timeSeconds = ReadIntSlot(id, 2);
  polarity = ReadIntSlot(id, 3);
  limit = ReadFloatSlot(id, 1);
  limitPreset = ReadIntSlot(id, 4);
  timePreset = ReadIntSlot(id, 5);
}

#undef MEMBER

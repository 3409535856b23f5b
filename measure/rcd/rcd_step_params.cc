#include "measure/rcd/rcd_step_params.h"

#include "store/auto_step_params.h"

// Each row: which member goes into which slot.
#define MEMBER(m) [](const P& p) -> double { return p.m; }

void RcdStepParams::WriteSlots(int stepId) const {
  using P = RcdStepParams;
  using enum store::StepSlot;
  store::WriteStepSlots<P>(stepId, *this,
                           {
                               {u"TYPE", I, 1, nullptr, MEMBER(type)},
                               {u"I del N", I, 2, nullptr, MEMBER(nominalCurrent)},
                               {u"MEASUREMENT", I, 3, nullptr, MEMBER(measurement)},
                               {u"POLARITY", I, 4, nullptr, MEMBER(polarity)},
                               {u"LIMITA", F, 1, nullptr, MEMBER(limit)},
                               {u"SEL LIM BUTT", I, 5, nullptr, MEMBER(limitPreset)},
                           });
}

void RcdStepParams::ReadSlots(int id) {
  using namespace store;
  type = ReadIntSlot(id, 1);
  nominalCurrent = ReadIntSlot(id, 2);
  measurement = ReadIntSlot(id, 3);
  polarity = ReadIntSlot(id, 4);
  limit = ReadFloatSlot(id, 1);
  limitPreset = ReadIntSlot(id, 5);
}

#undef MEMBER

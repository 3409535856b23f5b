#include "measure/supply/ures_step_params.h"

#include "store/auto_step_params.h"

// Each row: which member goes into which slot.
#define MEMBER(m) [](const P& p) -> double { return p.m; }

void UresStepParams::WriteSlots(int stepId) const {
  using P = UresStepParams;
  using enum store::StepSlot;
  store::WriteStepSlots<P>(stepId, *this,
                           {
                               {u"MODE", I, 1, nullptr, MEMBER(mode)},
                               {u"CONNECTION", I, 2, nullptr, MEMBER(connection)},
                               {u"limit t", I, 3, nullptr, MEMBER(timeLimit)},
                           });
}

void UresStepParams::ReadSlots(int id) {
  using namespace store;
  mode = ReadIntSlot(id, 1);
  connection = ReadIntSlot(id, 2);
  timeLimit = ReadIntSlot(id, 3);
}

#undef MEMBER

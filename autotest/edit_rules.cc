#include "autotest/edit_rules.h"

#include "platform/core/text.h"

StepTypeCounts CountStepTypes(const std::array<AutoTestSlot, kAutoTestSlots>& slots) {
  StepTypeCounts counts{};
  for (const AutoTestSlot& slot : slots) {
    if (slot.stepId == -1) continue;
    if (slot.type < 0 || slot.type >= kStepTypeCount) continue;
    ++counts[static_cast<std::size_t>(slot.type)];
  }
  return counts;
}

std::u16string StepBadgeText(int count) { return count == 0 ? std::u16string() : platform::FormatW(u"%d", count); }

int OnFinishElementNumber(int slot) {
  static constexpr std::array<int, kAutoTestSlots> kElementOfSlot{1, 2, 3, 4, 5, 6, 8, 7};
  return slot >= 0 && slot < kAutoTestSlots ? kElementOfSlot[static_cast<std::size_t>(slot)] : 0;
}

std::array<std::u16string, 3> DescribeStepType(int type) {
  switch (type) {
    case 1: return {u"R", u"PE-2WIRE", u""};
    case 2: return {u"R", u"PE-4WIRE", u" 25A"};
    case 3: return {u"M\u03A9", u"", u""};
    case 4: return {u"DIELECTRIC", u"", u""};
    case 5: return {u"POWER", u"", u""};
    case 6: return {u"I", u"CLAMP", u""};
    case 7: return {u"U", u"RES", u""};
    case 8: return {u"RCD", u"", u""};
    case 9: return {u"Z", u"", u""};
    case 10: return {u"R", u"A", u""};
    case 11: return {u"LEAK", u"", u""};
    case 12: return {u"PHASE", u"SEQ", u""};
    default: return {};
  }
}

int FirstFreeSlot(const std::array<AutoTestSlot, kAutoTestSlots>& slots) {
  for (int i = 0; i < kAutoTestSlots; ++i) {
    if (slots[static_cast<std::size_t>(i)].stepId == -1) return i;
  }
  return -1;
}

std::array<AutoTestSlot, kAutoTestSlots> SlotsOf(const AutoTest& test) {
  std::array<AutoTestSlot, kAutoTestSlots> slots{};
  for (int i = 0; i < kAutoTestSlots; ++i) slots[static_cast<std::size_t>(i)] = test.GetSlot(i);
  return slots;
}

/*
 * Turns a test's slots into what the editing pages show: step counts per function, badge texts,
 * element numbers and step descriptions. The functions keep no state; SlotsOf copies a test's
 * slots into the array that CountStepTypes and FirstFreeSlot read.
 */
#include "autotest/edit_rules.h"

#include "platform/core/text.h"
#include "shell/measurement_functions.h"

StepTypeCounts CountStepTypes(const std::array<AutoTestSlot, kAutoTestSlots>& slots) {
  StepTypeCounts counts{};
  for (const AutoTestSlot& slot : slots) {
    if (slot.stepId == -1) continue;
    // The type indexes the array directly, so this range check must come before the count.
    if (slot.type < 0 || slot.type >= kStepTypeCount) continue;
    ++counts[static_cast<std::size_t>(slot.type)];
  }
  return counts;
}

std::u16string StepBadgeText(int count) { return count == 0 ? std::u16string() : platform::FormatW(u"%d", count); }

int OnFinishElementNumber(int slot) {
  // The last two entries are swapped: slot 6 gives element 8, slot 7 gives element 7. Other slots
  // give 0.
  static constexpr std::array<int, kAutoTestSlots> kElementOfSlot{1, 2, 3, 4, 5, 6, 8, 7};
  return slot >= 0 && slot < kAutoTestSlots ? kElementOfSlot[static_cast<std::size_t>(slot)] : 0;
}

std::array<std::u16string, 3> DescribeStepType(int type) {
  std::array<std::u16string, 3> texts;
  const MeasurementFunction* function = FindMeasurementFunction(PageAtSlot(type));
  if (!function) return texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // A null run must not reach the string assignment.
    if (function->stepCheckRuns[i]) texts[i] = function->stepCheckRuns[i];
  }
  return texts;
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

// Pure rules of the auto-test editing pages: how many steps of each
// function a test holds (the step page's badges), which step slot each of
// the step check page's buttons serves, and how a step's function is
// described there.
#pragma once

#include <array>
#include <string>

#include "store/auto_tests.h"

// The functions a step can have are numbered 0 to 60 (the page ids).
inline constexpr int kStepTypeCount = 61;
using StepTypeCounts = std::array<int, kStepTypeCount>;

// The linked slots' types counted, from zero; a slot whose type lies
// outside 0 to 60 (a database prepared elsewhere) is not counted.
StepTypeCounts CountStepTypes(const std::array<AutoTestSlot, kAutoTestSlots>& slots);

// A function button's badge: the count, or nothing for 0.
std::u16string StepBadgeText(int count);

// The step check page's eight button and text pairs, in the page's order
// (Step1 ... Step5, Step8, Step7, Step6), and the slot each serves.
inline constexpr std::array<int, kAutoTestSlots> kOnFinishPairSlots{0, 1, 2, 3, 4, 6, 7, 5};
// The element number (1 to 8) of the pair that shows a slot.
int OnFinishElementNumber(int slot);

// A step's description on the step check page: up to three runs of sizes
// 36, 26 and 24; an empty text is a run left without text. The runs are
// those its registered function gives (MeasurementFunction::stepCheckRuns);
// any other type gives three empty texts.
inline constexpr std::array<double, 3> kStepDescriptionSizes{36, 26, 24};
std::array<std::u16string, 3> DescribeStepType(int type);

// The first slot whose step ID is -1; -1 when none is.
int FirstFreeSlot(const std::array<AutoTestSlot, kAutoTestSlots>& slots);

// The test's eight slots, in order.
std::array<AutoTestSlot, kAutoTestSlots> SlotsOf(const AutoTest& test);

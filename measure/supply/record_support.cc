/*
 * The two limit checks, for plain and scaled values, hand their texts to the store when
 * store/limit_checks.h is found at compile time; otherwise both report a pass whatever texts they
 * are given.
 */
#include "measure/supply/record_support.h"

#include "store/program_state.h"
#if __has_include("store/limit_checks.h")
#include "store/limit_checks.h"
#define KALVOR_LIMIT_CHECKS 1
#endif

namespace supply {

void LinkToRunningAutoTest(SaveMeasurement& record) {
  if (!AutoRunMode) return;
  (void)record;
}

bool ValuePassesLimit(std::u16string_view value, std::u16string_view limit) {
#ifdef KALVOR_LIMIT_CHECKS
  return CheckValueAgainstLimit(value, limit, false);
#else
  (void)value, (void)limit;
  return true;
#endif
}

bool ScaledValuePassesLimit(std::u16string_view value, std::u16string_view limit) {
#ifdef KALVOR_LIMIT_CHECKS
  return CheckScaledValueAgainstLimit(value, limit, false);
#else
  (void)value, (void)limit;
  return true;
#endif
}

}  // namespace supply

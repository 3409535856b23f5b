/*
 * Decides, from settings read afresh at each call, whether a limit control may write to the value
 * button, and hands out the one shared policy object. The range rule comes first and looks at the
 * 2-wire settings and the menu ID alone, so it holds whichever page is shown; the rule for
 * computed limits depends on the current page.
 */
#include "measure/continuity/rpe_limit_policy.h"

#include "controls/page_helpers.h"
#include "measure/continuity/rpe_limits.h"
#include "shell/page_ids.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"

namespace continuity {

namespace {

constexpr int kRpe2RangeSetting = 3;
constexpr int kRpe2LimitTypeSetting = 59;
constexpr int kRpe4LimitTypeSetting = 56;

bool Computed(int limitType) { return limitType == kSetZ || limitType == kSetL; }

}  // namespace

bool RpeLimitPolicy::WritesValueButton(int menuId) {
  ControlsHost& host = Controls();
  const int rpe2LimitType = host.PageSetting(kRpe2WirePage, kRpe2LimitTypeSetting);
  const int rpe2Range = host.PageSetting(kRpe2WirePage, kRpe2RangeSetting);
  // Of the two range controls sharing the 2-wire page's value button, only
  // the one of the chosen current range writes it.
  if (rpe2LimitType == kStandardLimit &&
      ((rpe2Range == 1 && menuId == k200mAMenuId) || (rpe2Range == 0 && menuId == k25AMenuId))) {
    return false;
  }
  const PageId page = host.CurrentPageId();
  if (page == kRpe2WirePage && Computed(rpe2LimitType)) return false;
  if (page == kRpe4WirePage && Computed(host.PageSetting(kRpe4WirePage, kRpe4LimitTypeSetting))) return false;
  return true;
}

std::shared_ptr<SetLimitPolicy> RpeLimits() {
  // The local static is built on the first call, which the language makes thread-safe, and later
  // calls share it.
  static const std::shared_ptr<SetLimitPolicy> policy = std::make_shared<RpeLimitPolicy>();
  return policy;
}

}  // namespace continuity

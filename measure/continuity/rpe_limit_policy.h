// What the RPE pages change in their limit selectors (SetLimit): while an
// RPE page computes its limit ("SET Z" or "SET L"), the computed limit owns
// the value button, and the two range controls of the 2-wire page share one
// value button, of which only the control of the chosen current range writes.
//
// Every SetLimit of both RPE pages carries this one policy. It reads the
// pages' settings and the shown page through the controls' host, which is
// safe from any thread.
#pragma once

#include <memory>

#include "controls/set_limit.h"

namespace continuity {

class RpeLimitPolicy : public SetLimitPolicy {
 public:
  // The MenuIDs of the 2-wire page's 25 A and 200 mA range controls.
  static constexpr int k25AMenuId = 1;
  static constexpr int k200mAMenuId = 331032;

  bool WritesValueButton(int menuId) override;
};

// The one policy object the RPE pages hand their controls.
std::shared_ptr<SetLimitPolicy> RpeLimits();

}  // namespace continuity

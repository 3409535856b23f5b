// The part of the PageHooks row that the two RPE pages share: entering,
// reloading and showing the page, the timer bar, EXIT, the measurement tab,
// the save and the stop. Page is Rpe2WireUI or Rpe4WireUI; each page adds
// its own texts, board results and extra rules. Every rule does nothing when
// the control in the row is not a Page.
#pragma once

#include <memory>

#include "shell/pages.h"
#include "controls/result_box.h"
#include "platform/ui/ui.h"

class Customer;

namespace continuity {

template <class Page>
Page* AsRpePage(platform::ui::UserControl& c) {
  return dynamic_cast<Page*>(&c);
}

template <class Page>
PageHooks SharedRpeHooks() {
  using platform::ui::UserControl;
  PageHooks hooks;
  hooks.enter = [](UserControl& c) {
    if (auto* p = AsRpePage<Page>(c)) {
      if (p->Box()) ResetMeasurementResult(*p->Box());
      p->Current().Clear();
      p->TabsReenable = true;
      p->EnableTabs();
    }
  };
  hooks.reload = [](UserControl& c) {
    if (auto* p = AsRpePage<Page>(c)) p->ReloadSettings();
  };
  hooks.show = [](UserControl& c) {
    if (auto* p = AsRpePage<Page>(c)) p->ResetMeasurementDisplay();
  };
  hooks.advanceTimer = [](UserControl& c) {
    if (auto* p = AsRpePage<Page>(c)) p->AdvanceTimerProgress();
  };
  hooks.keys.exitKey = [](UserControl& c) {
    auto* p = AsRpePage<Page>(c);
    return p && p->OnExitKey();
  };
  hooks.keys.hasResult = [](UserControl& c) {
    auto* p = AsRpePage<Page>(c);
    return p && p->Box() && p->Box()->HasValue();
  };
  hooks.keys.selectMeasurementTab = [](UserControl& c) {
    if (auto* p = AsRpePage<Page>(c)) p->SelectMeasurementTab();
  };
  hooks.nav.selectMeasurementTab = hooks.keys.selectMeasurementTab;
  hooks.nav.saveResult = [](UserControl& c, const std::shared_ptr<Customer>& customer) {
    auto* p = AsRpePage<Page>(c);
    return p && p->SaveResult(customer) ? 1 : 0;
  };
  hooks.nav.resetDisplay = [](UserControl& c) {
    if (auto* p = AsRpePage<Page>(c)) {
      if (p->Box()) ResetMeasurementResult(*p->Box());
      p->Current().Clear();
    }
  };
  hooks.nav.stopMeasurement = [](UserControl& c) {
    if (auto* p = AsRpePage<Page>(c)) p->StopMeasurement();
  };
  hooks.nav.enableAfterStep = [](UserControl& c) {
    if (auto* p = AsRpePage<Page>(c)) p->EnableTabs();
  };
  return hooks;
}

}  // namespace continuity

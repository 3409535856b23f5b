// The traits the program's pages declare, by page id, for the stand-ins that
// take a page's place in the shell's tests: a stand-in in a slot answers as
// the program's page in that slot. The registration test checks this table
// against the program's pages.
#pragma once

#include <string>

#include "shell/page_ids.h"
#include "shell/shell_page.h"
#include "measure/continuity/rpe2wire_function.h"
#include "measure/continuity/rpe4wire_function.h"
#include "measure/earth/ra_function.h"
#include "measure/insulation/hv_function.h"
#include "measure/insulation/riso_function.h"
#include "measure/loop/zline_function.h"
#include "measure/power/power_function.h"
#include "measure/rcd/rcd_function.h"
#include "measure/supply/clamp_function.h"
#include "measure/supply/leak_function.h"
#include "measure/supply/phase_function.h"
#include "measure/supply/ures_function.h"
#include "measure/visual/visual_function.h"

namespace testing_support {

// Builds the expected traits of one page id from scratch: a single Traits value starts at its
// defaults and passes through three independent switches and one range test, each adding its own
// group of fields. A page may therefore appear in several switches, and its full set is the sum of
// its cases. An id that no switch names keeps the defaults, apart from the range test.
// DescribeTraits turns such a value into text, so a test can compare two sets as strings and see
// which trait differs.
inline ShellPage::Traits ProgramPageTraits(PageId id) {
  ShellPage::Traits t;
  switch (id) {
    case kRpe2WirePage:
      t.compensatesLeads = true;
      t.keepsSkippedTimeout = true;
      t.selectsTabOnStop = true;
      break;
    case kRpe4WirePage:
    case kPowerPage:
    case kClampPage:
      t.selectsTabOnStop = true;
      break;
    case kRisoPage:
      // A delay in milliseconds rather than a flag; every other page here leaves it at its
      // default.
      t.autoStepStopDelayMs = 500;
      t.selectsTabOnStop = true;
      break;
    case kHvPage:
      t.ownsStartAndExit = true;
      t.quietWhileRunning = true;
      t.selectsTabOnStop = true;
      break;
    case kUresPage:
      t.refusesStart = true;
      t.keepsSkippedTimeout = true;
      break;
    case kRcdPage:
      t.needsSupply = true;
      break;
    case kLoopPage:
      t.needsSupply = true;
      t.sharesPrinterPort = true;
      t.selectsTabOnStop = true;
      break;
    case kRaPage:
      t.needsSupply = true;
      t.stopsWhenLeftForMenu = true;
      t.selectsTabOnStop = true;
      break;
    case kPhasePage:
      t.needsSupply = true;
      t.exitOverMessage = true;
      break;
    case kVisualInspectionPage:
      t.ownsStartWhileRunning = true;
      break;
    case kRecallSelectNumberPage:
    case kMainMenuPage:
      t.exitToBootScreen = true;
      break;
    default:
      break;
  }
  // Taken from the order of the page ids, not from a list: an id placed between these two ends
  // becomes a board measurement by position alone, and reordering the ids changes the answer.
  t.boardMeasurement = id >= kRpe2WirePage && id <= kPhasePage;
  // What showing the page does, and which inputs it takes.
  switch (id) {
    case kRpe2WirePage:
      // The skip-timeout flag is left out here and for kUresPage, the two pages that set
      // keepsSkippedTimeout above; no page sets both.
      t.startsPageTimerOnShow = t.endsRunOnShow = true;
      break;
    case kRpe4WirePage:
    case kRisoPage:
      t.startsPageTimerOnShow = t.endsRunOnShow = t.clearsSkipTimeoutOnEntry = true;
      break;
    case kHvPage:
      t.clearsSkipTimeoutOnEntry = t.drivesHvOutputs = t.safetyInputGuardsRun = true;
      break;
    case kPowerPage:
    case kRcdPage:
      t.clearsSkipTimeoutOnEntry = true;
      break;
    case kLoopPage:
    case kRaPage:
    case kPhasePage:
    case kClampPage:
      t.startsPageTimerOnShow = t.clearsRunningOnShow = t.clearsSkipTimeoutOnEntry = true;
      break;
    case kUresPage:
      t.startsPageTimerOnShow = t.clearsRunningOnShow = true;
      break;
    case kLeakagePage:
      t.clearsRunningOnShow = t.clearsSkipTimeoutOnEntry = true;
      break;
    case kVisualInspectionPage:
      t.clearsRunningOnShow = t.typesIntoKeyboard = true;
      break;
    default:
      break;
  }
  // A reference into t, so the assignments below change the value returned. Each one replaces the
  // whole group, and members not named fall back to their defaults. Designated initializers must
  // follow the declaration order of the members.
  ShellPage::Traits::FunctionMenuStop& stop = t.functionMenuStop;
  switch (id) {
    case kRpe2WirePage:
    case kRpe4WirePage:
    case kRisoPage:
      stop = {.page = true, .tab = true};
      break;
    case kHvPage:
      // The tab flag is separate from selectsTabOnStop: this page sets only the latter, while
      // kUresPage sets only the tab flag.
      stop = {.page = true};
      break;
    case kClampPage:
      stop = {.runControl = true, .tab = true};
      break;
    case kUresPage:
      stop = {.page = true, .runControl = true, .tab = true};
      break;
    case kRcdPage:
    case kLoopPage:
    case kRaPage:
      // The supply flag is set for the same four pages that set needsSupply: these three and
      // kPhasePage.
      stop = {.page = true, .supply = true, .tab = true};
      break;
    case kPhasePage:
      stop = {.page = true, .supply = true, .polling = true, .tab = true};
      break;
    default:
      break;
  }
  return t;
}

// The traits that are set, by name, so that two sets compare readably.
inline std::string DescribeTraits(const ShellPage::Traits& t) {
  // Traits are appended in a fixed order, so equal sets give equal strings. A trait with no line
  // below would differ unnoticed, so a new field needs one here too.
  std::string s;
  auto add = [&s](bool on, const char* name) {
    // The space goes before each name except the first, which leaves none at either end.
    if (on) s += std::string(s.empty() ? "" : " ") + name;
  };
  add(t.startsPageTimerOnShow, "startsPageTimerOnShow");
  add(t.endsRunOnShow, "endsRunOnShow");
  add(t.clearsRunningOnShow, "clearsRunningOnShow");
  add(t.clearsSkipTimeoutOnEntry, "clearsSkipTimeoutOnEntry");
  add(t.drivesHvOutputs, "drivesHvOutputs");
  add(t.safetyInputGuardsRun, "safetyInputGuardsRun");
  add(t.typesIntoKeyboard, "typesIntoKeyboard");
  add(t.ownsStartAndExit, "ownsStartAndExit");
  add(t.quietWhileRunning, "quietWhileRunning");
  // Written with its value, as "autoStepStopDelayMs=500", so that two different delays do not
  // compare equal; zero is left out like an unset flag.
  if (t.autoStepStopDelayMs) {
    s += std::string(s.empty() ? "" : " ") + "autoStepStopDelayMs=" + std::to_string(t.autoStepStopDelayMs);
  }
  add(t.boardMeasurement, "boardMeasurement");
  add(t.refusesStart, "refusesStart");
  add(t.needsSupply, "needsSupply");
  add(t.ownsStartWhileRunning, "ownsStartWhileRunning");
  add(t.exitOverMessage, "exitOverMessage");
  add(t.exitToBootScreen, "exitToBootScreen");
  add(t.sharesPrinterPort, "sharesPrinterPort");
  add(t.compensatesLeads, "compensatesLeads");
  add(t.keepsSkippedTimeout, "keepsSkippedTimeout");
  add(t.stopsWhenLeftForMenu, "stopsWhenLeftForMenu");
  add(t.selectsTabOnStop, "selectsTabOnStop");
  add(t.functionMenuStop.page, "functionMenuStop.page");
  add(t.functionMenuStop.runControl, "functionMenuStop.runControl");
  add(t.functionMenuStop.supply, "functionMenuStop.supply");
  add(t.functionMenuStop.polling, "functionMenuStop.polling");
  add(t.functionMenuStop.tab, "functionMenuStop.tab");
  return s;
}

}  // namespace testing_support

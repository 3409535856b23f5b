// The running auto test a stored result belongs to. While an auto test runs,
// each record that is saved is linked to the running test, its instance and
// the current step, which only the auto-test menu page knows; that library
// installs the source here, so that every record library reaches it without
// looking up to the pages. Without a source nothing is linked.
//
// Threads: the source is installed and replaced from any thread; records read
// it on the save thread. The source itself is called without the lock held.
#pragma once

#include <functional>

class SaveMeasurement;

namespace store {

struct AutoTestLink {
  int testId = -1, instanceId = -1, stepId = -1;
};

// Installs (or, with an empty function, removes) the source. The source fills
// the link and returns true when there is a step to link to.
void SetAutoTestLinkSource(std::function<bool(AutoTestLink*)> source);

// The records' read: when AutoRunMode is set and the installed source gives a
// link, ties the stored record to it (SaveMeasurement::LinkToAutoTest);
// otherwise does nothing.
void LinkToRunningAutoTest(SaveMeasurement& record);

}  // namespace store

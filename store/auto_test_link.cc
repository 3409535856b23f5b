/*
 * Ties a record being saved to the running auto test through one installed callback.
 */
#include "store/auto_test_link.h"

#include <mutex>

#include "store/program_state.h"
#include "store/save_measurement.h"

namespace store {

namespace {

// Never deleted, so it stays usable while statics are destroyed at exit.
std::mutex& LinkMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
// Guarded by LinkMutex().
std::function<bool(AutoTestLink*)>& LinkSource() {
  static auto* s = new std::function<bool(AutoTestLink*)>;
  return *s;
}

}  // namespace

void SetAutoTestLinkSource(std::function<bool(AutoTestLink*)> source) {
  std::lock_guard<std::mutex> lock(LinkMutex());
  LinkSource() = std::move(source);
}

void LinkToRunningAutoTest(SaveMeasurement& record) {
  if (!AutoRunMode) return;
  std::function<bool(AutoTestLink*)> source;
  {
    // Copied under the lock, so the callback survives a replacement during the call and may itself
    // install another.
    std::lock_guard<std::mutex> lock(LinkMutex());
    source = LinkSource();
  }
  AutoTestLink link;
  if (source && source(&link)) record.LinkToAutoTest(link.testId, link.instanceId, link.stepId);
}

}  // namespace store

// Named events and API sets: an event is found only when it exists, its
// state is seen by another process, and a registered API set leaves a record
// and answers calls of its slots.
#include "platform/win/shell.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_root.h"

namespace platform::win {
namespace {

using testing_support::TempRootTest;

class ShellTest : public TempRootTest {
 protected:
  // Drops the API sets a test registered, so that set 85 does not carry over into the next test.
  void TearDown() override { ResetApiSets(); }
};

TEST_F(ShellTest, OpenEventFindsOnlyAnExistingEventAndSettingNullDoesNothing) {
  EXPECT_EQ(OpenEvent(EVENT_ALL_ACCESS, false, u"SYSTEM/ShellAPIReady"), nullptr);
  EXPECT_FALSE(SetEvent(nullptr));
  EXPECT_FALSE(IsEventSet(u"SYSTEM/ShellAPIReady"));
  // The creator's handle is closed at once, yet OpenEvent finds the event below: it lives on under
  // its name. Its state file has the slash of the name written as %2F.
  CloseHandle(CreateNamedEvent(u"SYSTEM/ShellAPIReady"));
  EXPECT_EQ(ReadFile(root_ + "/dev/events/SYSTEM%2FShellAPIReady"), "0");
  HANDLE e = OpenEvent(EVENT_ALL_ACCESS, false, u"SYSTEM/ShellAPIReady");
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(IsEventSet(u"SYSTEM/ShellAPIReady"));
  EXPECT_TRUE(SetEvent(e));
  EXPECT_TRUE(IsEventSet(u"SYSTEM/ShellAPIReady"));
  CloseHandle(e);
}

TEST_F(ShellTest, AnEventSetByAnotherProcessIsSeenHere) {
  CloseHandle(CreateNamedEvent(u"SYSTEM/ShellAPIReady"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HANDLE e = OpenEvent(EVENT_ALL_ACCESS, false, u"SYSTEM/ShellAPIReady");
    // The child reports through its exit code, because a failed expectation there would not reach
    // the parent. _exit also skips the exit handlers and stream flushing inherited from the test
    // process.
    _exit(e && SetEvent(e) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process could not set the event";
  EXPECT_TRUE(IsEventSet(u"SYSTEM/ShellAPIReady"));
}

// Returns an argument so that a test can see that the arguments reached the handler.
std::uint32_t First(const std::vector<std::uint32_t>& a) { return a.empty() ? 0 : a[0]; }
std::uint32_t Zero(const std::vector<std::uint32_t>&) { return 0; }

TEST_F(ShellTest, ARegisteredApiSetIsRecordedAndItsSlotsCanBeCalled) {
  const ApiHandler handlers[3] = {First, Zero, First};
  const std::uint32_t signatures[3] = {0x3, 0, 0x403};
  HAPISET set = CreateAPISet("SHEL", 3, handlers, signatures);
  EXPECT_TRUE(RegisterAPISet(set, 85));
  EXPECT_EQ(ReadFile(root_ + "/dev/apisets/85"), "id=85\nname=SHEL\nslots=3\nsignatures=0x3 0x0 0x403\n");
  EXPECT_EQ(CallApiSlot(85, 0, {1234, 5}), 1234u);
  EXPECT_EQ(CallApiSlot(85, 1, {1234}), 0u);
  EXPECT_EQ(CallApiSlot(85, 2, {77}), 77u);
  // Slot 3 is one past the last of the three slots, and set 86 was not registered. First would
  // have answered 77, so the 0 shows that no such handler ran.
  EXPECT_EQ(CallApiSlot(85, 3, {77}), 0u);
  EXPECT_EQ(CallApiSlot(86, 0, {77}), 0u);
  delete set;
}

}  // namespace
}  // namespace platform::win

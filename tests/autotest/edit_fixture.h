// Fixture of the editing pages' tests: the AUTO menu fixture with the four
// editing pages (42, 44, 45, 46), the yes/no box (53) and the RPE and RCD
// measurement pages (1, 2, 8) on their real XAML, all in the page table,
// with their page texts, in AutoEditMode.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "autotest/create_name.h"
#include "autotest/on_finish.h"
#include "autotest/program_list.h"
#include "autotest/select_step.h"
#include "controls/qwerty.h"
#include "shell/message_boxes.h"
#include "tests/autotest/auto_menu_fixture.h"

namespace autotest_test {

using Strings = std::vector<std::string>;

class EditPagesTest : public AutoMenuTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Each character through the name page's keyboard, as typed keys.
  void Type(std::u16string_view text);
  // The warning overlay's text while it is shown, else "".
  std::string Warning() const;
  // The yes/no box's question while it is shown, else "".
  std::string Question() const;
  // The AUTOTest rows as "ID|NAME|LAST_EDIT".
  static Strings Tests();
  // The test's linked slots TEST1_ID ... TEST8_ID.
  static Strings Slots(int testId);
  // Lets the overlays' auto-hide end so that the next command is not refused.
  void ClearMessage();
  // The RPE page in slot id (1 or 2) hands the steps it is given to load to
  // `onLoad` instead of loading them.
  static void WatchLoads(PageId id, std::function<void(std::shared_ptr<AutoStep> step, bool editable)> onLoad);

  Ref<AUTOCreateName> name_;
  Ref<AUTOSelectStep> select_;
  Ref<AUTOOnFinish> finish_;
  Ref<ProgramList> list_;
  Ref<YesNoMeassageBox> question_;
};

}  // namespace autotest_test

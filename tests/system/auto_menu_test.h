// What the system tests of the AUTO menu share: stored auto tests written as
// SQL rows in the step store's layout before the program starts, and the
// panel moves of a run.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {

// An AUTOTest row with its slots (-1 for an empty one).
inline std::string AutoTestRow(int id, const std::string& name, std::vector<int> steps) {
  steps.resize(10, -1);
  std::string sql = "INSERT INTO AUTOTest VALUES (" + std::to_string(id) + ", '" + name + "'";
  for (int s : steps) sql += ", " + std::to_string(s);
  return sql + ", 0, 0, 0, '')";
}

// An AUTOStep row of the step store's layout: TYPE and the given slots.
inline std::string StepRow(int id, int type, int test,
                           const std::vector<std::pair<std::string, std::string>>& slots) {
  std::string columns = "ID, TYPE, AUTO_TEST_ID, LAST_EDIT, PRIORITY", values =
      std::to_string(id) + ", " + std::to_string(type) + ", " + std::to_string(test) + ", 0, -999";
  for (const auto& [slot, value] : slots) {
    columns += ", " + slot + "_VALUE";
    values += ", " + value;
  }
  return "INSERT INTO AUTOStep (" + columns + ") VALUES (" + values + ")";
}

class AutoMenuTest : public BoardPageTest {
 protected:
  // The function menu's AUTO button: the run mode's test list.
  void OpenRunMode() {
    ASSERT_TRUE(kalvor_.PressKeyUntil("FUNCTION", [&] { return !Line("ButtonRpe4Wire").empty(); }, 3000, 5))
        << "the function menu never came up";
    Do("click GoToScren_2");
    Do("click BootonAUTO_STD");
    ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 49; }, 5000))
        << "the AUTO menu never came up";
  }
  std::string Counts() {
    return Query("SELECT CURR_STEP_NUM || '|' || PASS_STEP_NUM || '|' || FAIL_STEP_NUM FROM AUTOTESTResults");
  }
  std::string Instance() { return Query("SELECT ID FROM AUTOTESTResults"); }
  void Answer(const std::string& question, const std::string& button) {
    ASSERT_TRUE(testing_support::WaitFor([&] { return Shows("MessageText", question); }, 5000))
        << "the question \"" << question << "\" never came; the box shows " << Line("MessageText");
    Do("click " + button);
  }
};

}  // namespace system_test

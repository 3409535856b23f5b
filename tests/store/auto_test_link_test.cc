// The running auto test a saved record is tied to: the installed source is
// asked only while an auto test runs, and its three ids land in the stored
// Measurement row.
#include "store/auto_test_link.h"

#include <memory>
#include <string>

#include "store/levels.h"
#include "store/operators.h"
#include "store/save_measurement.h"
#include "tests/store/store_fixture.h"

namespace {

class AutoTestLinkTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    StartDatabase();
    SetCurrentOperator(std::make_shared<Operator>(1, u"Ann"));
    Customer c;
    ASSERT_EQ(c.Add(u"ACME"), kNameDone);
    customer_ = LoadLastSavedCustomer();
    ASSERT_TRUE(customer_);
  }
  void TearDown() override {
    store::SetAutoTestLinkSource({});
    StoreTest::TearDown();
  }

  // A stored Measurement row, as a record's save leaves it before the link.
  std::unique_ptr<SaveMeasurement> StoredRecord() {
    auto record = std::make_unique<SaveMeasurement>();
    record->SetType(2);
    record->HoldCustomer(customer_);
    EXPECT_TRUE(record->Save(record->GetCustomer()));
    return record;
  }

  std::shared_ptr<Customer> customer_;
};

TEST_F(AutoTestLinkTest, LinksOnlyWhileAnAutoTestRunsAndTheSourceGivesAStep) {
  struct Case {
    const char* what;
    bool autoRun;
    bool installed;
    bool sourceAnswers;
    const char* storedIds;
  };
  const Case cases[] = {
      {"running, source gives a step", true, true, true, "7|3|12"},
      {"running, source has no step", true, true, false, "-1|-1|-1"},
      {"running, no source installed", true, false, false, "-1|-1|-1"},
      {"not running, source gives a step", false, true, true, "-1|-1|-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int asked = 0;
    if (c.installed) {
      store::SetAutoTestLinkSource([&asked, answers = c.sourceAnswers](store::AutoTestLink* link) {
        ++asked;
        link->testId = 7;
        link->instanceId = 3;
        link->stepId = 12;
        return answers;
      });
    } else {
      store::SetAutoTestLinkSource({});
    }
    AutoRunMode = c.autoRun;
    auto record = StoredRecord();
    store::LinkToRunningAutoTest(*record);
    AutoRunMode = false;

    EXPECT_EQ(One("SELECT AUTO_TEST_ID, AUTO_TEST_ID_INSTANCE, AUTO_STEP_ID FROM Measurement WHERE "
                  "Measurement_ID = " + std::to_string(record->GetId())),
              c.storedIds);
    EXPECT_EQ(asked, c.installed && c.autoRun ? 1 : 0) << "the source is asked only during a run";
  }
}

TEST_F(AutoTestLinkTest, ASourceMayReplaceItselfFromInsideTheCall) {
  // The auto-test library removes its source when the run it describes ends;
  // that must not deadlock a save that is asking it at the same moment.
  store::SetAutoTestLinkSource([](store::AutoTestLink* link) {
    store::SetAutoTestLinkSource({});
    link->testId = 1;
    link->instanceId = 2;
    link->stepId = 3;
    return true;
  });
  AutoRunMode = true;
  auto first = StoredRecord();
  store::LinkToRunningAutoTest(*first);
  auto second = StoredRecord();
  store::LinkToRunningAutoTest(*second);
  AutoRunMode = false;
  EXPECT_EQ(Rows("SELECT AUTO_TEST_ID, AUTO_STEP_ID FROM Measurement ORDER BY Measurement_ID"),
            (std::vector<std::string>{"1|3", "-1|-1"}));
}

}  // namespace

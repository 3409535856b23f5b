// A reading that shows the same digits as its limit passes in every range,
// also where the shown unit is not the measuring unit (mA of a current read in
// A, kVA of a power read in VA): the pages' own range tables and policies.
#include "tests/controls/limits_fixture.h"

namespace limits_test {
namespace {

// The two result-box hooks as the leakage page (socket mode) and the power
// page answer them while they are shown.
class PagePolicy : public ResultBoxPolicy {
 public:
  PagePolicy(bool rounds, bool looksUp) : rounds_(rounds), looksUp_(looksUp) {}
  bool RoundsToRange() override { return rounds_; }
  bool LooksUpRoundedValue() override { return looksUp_; }

 private:
  bool rounds_, looksUp_;
};

enum Table { kLeakSocket, kPowerApparent, kClampLow, kInsulation };

void AddRanges(ResultBox& box, Table table) {
  switch (table) {
    case kLeakSocket:  // measured in A, shown in mA up to 50 mA
      box.AddRange(0.00025f, 0.0200001f, 2, 5, 0.001f, u"%.2f");
      box.AddRange(0.0200001f, 0.0500001f, 2, 5, 0.001f, u"%.2f");
      box.AddRange(0.0500001f, 1.0000001f, 2, 3, 1.0f, u"%.2f");
      box.AddRange(1.0000001f, 10.0f, 1, 3, 1.0f, u"%.1f");
      box.SetPolicy(std::make_shared<PagePolicy>(true, false));
      break;
    case kPowerApparent:  // measured in VA, shown in kVA above 1010 VA
      box.AddRange(0.0f, 100.0f, 1, 9, 1.0f, u"%.1f");
      box.AddRange(100.0001f, 1010.0f, 0, 9, 1.0f, u"%.0f");
      box.AddRange(1010.0f, 5060.0f, 2, 10, 1000.0f, u"%.2f");
      box.SetPolicy(std::make_shared<PagePolicy>(false, true));
      break;
    case kClampLow:  // mA measured and shown
      box.AddRange(0.0f, 100.0f, 1, 5, 1.0f, u"%.1f");
      box.AddRange(101.0f, 1000.0f, 0, 5, 1.0f, u"%.0f");
      break;
    case kInsulation:  // MΩ measured and shown, judged as a minimum
      box.AddRange(0.0f, 10.0f, 2, 4, 1.0f, u"%.2f");
      box.AddRange(10.0001f, 100.0f, 1, 4, 1.0f, u"%.1f");
      box.AddRange(101.0f, 1000.0f, 0, 4, 1.0f, u"%.0f");
      break;
  }
}

class ResultBoxScaledLimitTest : public LimitsTest {};

TEST_F(ResultBoxScaledLimitTest, AReadingThatShowsItsLimitPassesAndOneDigitAboveFails) {
  const struct {
    const char* what;
    Table table;
    float limit;  // in the measuring unit, as the page's limit control hands it
    float value;  // as the board reports it
    const char* text;
    int outcome;
  } cases[] = {
      {"leakage at its 3.50 mA limit", kLeakSocket, 0.0035f, 0.0035f, "3.50", 1},
      {"leakage just above 3.50 mA", kLeakSocket, 0.0035f, 0.00351f, "3.51", 0},
      {"leakage just below 3.50 mA", kLeakSocket, 0.0035f, 0.00349f, "3.49", 1},
      {"leakage rounding to 3.50 mA", kLeakSocket, 0.0035f, 0.003504f, "3.50", 1},
      {"leakage at a 10 mA limit", kLeakSocket, 0.01f, 0.01f, "10.00", 1},
      {"leakage above a 10 mA limit", kLeakSocket, 0.01f, 0.01001f, "10.01", 0},
      {"leakage in A against a 1000 mA limit", kLeakSocket, 1.0f, 0.95f, "0.95", 1},
      {"leakage in A above a 1000 mA limit", kLeakSocket, 1.0f, 1.2f, "1.2", 0},
      {"apparent power at its 2.00 kVA limit", kPowerApparent, 2000.0f, 2000.0f, "2.00", 1},
      {"apparent power just above 2.00 kVA", kPowerApparent, 2000.0f, 2010.0f, "2.01", 0},
      {"apparent power just below 2.00 kVA", kPowerApparent, 2000.0f, 1990.0f, "1.99", 1},
      {"apparent power in VA at its limit", kPowerApparent, 500.0f, 500.0f, "500", 1},
      // The box once passed 1.01 kVA against 1005 VA, rounding the limit up
      // to the shown digits; its control shows that limit as 1.00 kVA.
      {"apparent power a digit above a 1005 VA limit", kPowerApparent, 1005.0f, 1014.0f, "1.01", 0},
      {"apparent power a digit under a 1015 VA limit", kPowerApparent, 1015.0f, 1014.0f, "1.01", 1},
      {"apparent power in VA above its limit", kPowerApparent, 500.0f, 501.0f, "501", 0},
      {"clamp current at its 10 mA limit", kClampLow, 10.0f, 10.0f, "10.0", 1},
      {"clamp current just above 10 mA", kClampLow, 10.0f, 10.1f, "10.1", 0},
      {"insulation at its 1.00 MOhm minimum", kInsulation, 1.0f, 1.0f, "1.00", 1},
      {"insulation just below 1.00 MOhm", kInsulation, 1.0f, 0.99f, "0.99", 0},
      {"insulation in the 100 MOhm range above 20 MOhm", kInsulation, 20.0f, 25.0f, "25.0", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<SetLimit> limit = Create<SetLimit>(SetLimit::kXamlId);
    limit->SetValue(c.limit);
    Ref<ResultBox> box = Create<ResultBox>(ResultBox::kXamlId);
    box->Configure(0.0f, 10000.0f, 2, 0, limit);
    AddRanges(*box, c.table);
    ResetMeasurementResult(*box);
    box->SetOutcomeFlag(7);  // neither verdict
    if (c.table == kInsulation) {
      box->SetValueMinLimit(c.value);
    } else {
      box->SetValue(c.value, false);
    }
    EXPECT_EQ(Narrow(box->TextElement()->Text()), c.text);
    EXPECT_EQ(box->GetOutcome(), c.outcome);
    EXPECT_EQ(box->GoodFrame()->IsVisible(), c.outcome == 1);
  }
}

}  // namespace
}  // namespace limits_test

/*
 * Checks the lead compensation state as a table of transitions: each step puts a fresh object into
 * a starting set of flags, applies one event and compares the event's answer and all four flags.
 * The starting state is built through the object's public operations, so their order in the helper
 * matters. Separate tests cover InRun and Reset, and a second table covers how a measured
 * resistance is classified against its range.
 */
#include "shell/lead_compensation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <ostream>

namespace {

// The four flags as one comparable value.
struct Flags {
  bool requested = false;
  bool prompt = false;
  bool resultPending = false;
  bool stoppedByKey = false;
  // Compares all the flags at once, so a step also fails when its event changes a flag it should
  // have left alone.
  bool operator==(const Flags&) const = default;
};

// Lets a failed comparison print the flags by name; GoogleTest finds it because it sits in the
// same namespace as the type.
std::ostream& operator<<(std::ostream& out, const Flags& f) {
  return out << "{requested " << f.requested << ", prompt " << f.prompt << ", resultPending " << f.resultPending
             << ", stoppedByKey " << f.stoppedByKey << "}";
}

Flags Read(const LeadCompensation& lead) {
  return {lead.Requested(), lead.PromptShown(), lead.ResultPending(), lead.StoppedByKey()};
}

// Brings a fresh object into `f` through its own operations only.
void Enter(LeadCompensation& lead, const Flags& f) {
  // StopByKey leaves its mark only while a run is requested, so a request comes first, and the
  // stop then withdraws it.
  if (f.stoppedByKey) {
    lead.Request();
    lead.StopByKey();
  }
  if (f.resultPending) lead.AwaitResult();
  // Comes after AwaitResult, which takes the offer down again. Offer also requests a run, so the
  // requested flag has to be settled last, by Request or EndRequest.
  if (f.prompt) lead.Offer();
  if (f.requested) {
    lead.Request();
  } else {
    lead.EndRequest();
  }
  // Proves the starting state before the event runs. A fatal assertion needs a function returning
  // void, and it leaves only this helper, so the caller wraps it in ASSERT_NO_FATAL_FAILURE.
  ASSERT_EQ(Read(lead), f) << "could not set up the starting state";
}

struct Step {
  std::string name;
  Flags before;
  std::function<bool(LeadCompensation&)> event;  // returns what the event answered
  Flags after;
  // Operations without an answer of their own are wrapped in lambdas returning false, which
  // matches this default.
  bool answer = false;
};

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
std::string StepName(const testing::TestParamInfo<Step>& info) { return info.param.name; }

class LeadCompensationStep : public testing::TestWithParam<Step> {};

TEST_P(LeadCompensationStep, MovesTheFlags) {
  const Step& s = GetParam();
  LeadCompensation lead;
  ASSERT_NO_FATAL_FAILURE(Enter(lead, s.before));
  EXPECT_EQ(s.event(lead), s.answer);
  EXPECT_EQ(Read(lead), s.after);
}

// The values follow the member order: requested, prompt, resultPending, stoppedByKey.
constexpr Flags kIdle{};
constexpr Flags kRequested{true, false, false, false};
constexpr Flags kOffered{true, true, false, false};
constexpr Flags kWaiting{false, false, true, false};
constexpr Flags kStopped{false, false, false, true};

// Read in sequence, the rows trace a full run: Offer gives requested and prompt, AwaitResult swaps
// the prompt for a pending result, and TakeResult clears that but leaves the run requested.
// EndRequest is what finally returns it to idle. A Take call answers true once and clears its
// flag; with nothing to take it answers false and changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Events, LeadCompensationStep,
    testing::Values(
        // The overlay's message requests a run; the page's code 18 also puts
        // its offer up.
        Step{"OverlayRequests", kIdle, [](LeadCompensation& l) { l.Request(); return false; }, kRequested},
        Step{"PageOffers", kIdle, [](LeadCompensation& l) { l.Offer(); return false; }, kOffered},
        // A board error or EXIT withdraws both; the result waiting stays.
        Step{"DropWithdrawsTheOffer", kOffered, [](LeadCompensation& l) { l.Drop(); return false; }, kIdle},
        Step{"DropLeavesAWaitingResult", Flags{true, true, true, false},
             [](LeadCompensation& l) { l.Drop(); return false; }, kWaiting},
        // Loading the page closes only the offer.
        Step{"ClosePromptKeepsTheRequest", kOffered, [](LeadCompensation& l) { l.ClosePrompt(); return false; },
             kRequested},
        // START while a compensation runs: remembered as its stop, no longer
        // requested; while an ordinary run goes, nothing is remembered.
        Step{"StartStopsACompensationRun", kRequested,
             [](LeadCompensation& l) { l.StopByKey(); return false; }, kStopped},
        Step{"StartStopsAnOrdinaryRun", kIdle, [](LeadCompensation& l) { l.StopByKey(); return false; },
             kIdle},
        Step{"KeyStopDone", kStopped, [](LeadCompensation& l) { l.KeyStopDone(); return false; }, kIdle},
        Step{"PageTakesTheKeyStop", kStopped, [](LeadCompensation& l) { return l.TakeStoppedByKey(); }, kIdle, true},
        Step{"NoKeyStopToTake", kRequested, [](LeadCompensation& l) { return l.TakeStoppedByKey(); }, kRequested, false},
        // The end of a compensation run: the value waits, the offer goes,
        // the run stays requested until its result is taken.
        Step{"RunEndsAndWaits", kOffered, [](LeadCompensation& l) { l.AwaitResult(); return false; },
             Flags{true, false, true, false}},
        Step{"ResultTaken", Flags{true, false, true, false}, [](LeadCompensation& l) { return l.TakeResult(); }, kRequested,
             true},
        Step{"NoResultToTake", kRequested, [](LeadCompensation& l) { return l.TakeResult(); }, kRequested, false},
        Step{"EndRequest", kRequested, [](LeadCompensation& l) { l.EndRequest(); return false; }, kIdle}),
    StepName);

TEST(LeadCompensation, InRunWhileRequestedOrStoppedByTheKey) {
  LeadCompensation lead;
  EXPECT_FALSE(lead.InRun());
  lead.Request();
  EXPECT_TRUE(lead.InRun());
  // The request is gone after this, so InRun has to look at the key stop as well, until
  // KeyStopDone clears it.
  lead.StopByKey();
  EXPECT_FALSE(lead.Requested());
  EXPECT_TRUE(lead.InRun()) << "a run START stopped still ends as a compensation run";
  lead.KeyStopDone();
  EXPECT_FALSE(lead.InRun());
}

TEST(LeadCompensation, ResetClearsFlagsAndValue) {
  LeadCompensation lead;
  lead.Offer();
  lead.AwaitResult();
  // Offer has already requested a run, so this stop is remembered and Reset has a pending result,
  // a key stop and a value to clear.
  lead.StopByKey();
  lead.SetValue(0.42f);
  lead.Reset();
  EXPECT_EQ(Read(lead), kIdle);
  EXPECT_EQ(lead.Value(), 0.0f);
}

struct Measured {
  float ohm;
  float maximum;
  // What Classify must answer for this reading in this range.
  LeadCompensation::Outcome outcome;
};

class LeadCompensationOutcome : public testing::TestWithParam<Measured> {};

TEST_P(LeadCompensationOutcome, ByValueAndRange) {
  const Measured& m = GetParam();
  EXPECT_EQ(LeadCompensation::Classify(m.ohm, m.maximum), m.outcome) << m.ohm << " ohm of " << m.maximum;
}

using O = LeadCompensation::Outcome;
// Up to and including 5 ohm the value is stored, and that limit stays the same in the 200 ohm
// range. Above it the reading is too high, exactly at the maximum it is AtMaximum, and beyond that
// out of range. NaN compares false with everything, so its row pins it to AtMaximum instead of
// leaving it to the order of the comparisons.
INSTANTIATE_TEST_SUITE_P(
    Values, LeadCompensationOutcome,
    testing::Values(Measured{0.0f, 20.0f, O::Stored}, Measured{0.123f, 20.0f, O::Stored},
                    Measured{5.0f, 20.0f, O::Stored}, Measured{5.01f, 20.0f, O::TooHigh},
                    Measured{19.99f, 20.0f, O::TooHigh}, Measured{20.0f, 20.0f, O::AtMaximum},
                    Measured{20.01f, 20.0f, O::OutOfRange}, Measured{5.0f, 200.0f, O::Stored},
                    Measured{150.0f, 200.0f, O::TooHigh}, Measured{200.0f, 200.0f, O::AtMaximum},
                    Measured{250.0f, 200.0f, O::OutOfRange},
                    Measured{std::numeric_limits<float>::quiet_NaN(), 20.0f, O::AtMaximum}),
    // "5p01OhmOf20": the reading and the range's maximum.
    [](const testing::TestParamInfo<Measured>& info) {
      const auto number = [](float v) {
        char text[32];
        // Six significant digits hide the float's rounding, so 5.01f prints as 5.01. The point
        // then becomes p, because a test name may not contain one.
        std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        std::string name(text);
        for (char& c : name) {
          if (c == '.') c = 'p';
        }
        return name;
      };
      return number(info.param.ohm) + "OhmOf" + number(info.param.maximum);
    });

}  // namespace

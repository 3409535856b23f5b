#include "shell/lead_compensation.h"

LeadCompensation::Outcome LeadCompensation::Classify(float ohm, float maximumOhm) {
  if (ohm > maximumOhm) return Outcome::OutOfRange;
  // Written so that a value that is no number falls here, as the maximum does.
  if (!(ohm < maximumOhm)) return Outcome::AtMaximum;
  if (ohm > kCeilingOhm) return Outcome::TooHigh;
  return Outcome::Stored;
}

void LeadCompensation::Reset() {
  requested_ = false;
  prompt_ = false;
  resultPending_ = false;
  stoppedByKey_ = false;
  value_ = 0.0f;
}

LeadCompensation& Compensation() {
  // Never destroyed: timer and listener threads may still read it at exit.
  static LeadCompensation* const lead = new LeadCompensation;
  return *lead;
}

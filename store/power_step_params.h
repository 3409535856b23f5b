// The power function's auto-test step parameters (TYPE 5), held by the store
// only until the power page includes them from its own folder.
#pragma once

struct PowerStepParams {
  static constexpr int kStepType = 5;  // the power page's id

  int mode = 0;            // "MODE"
  int timeSeconds = 0;     // "TIMER VALUE"
  int polarity = 0;        // "POLARITETA"
  float limit = 0.0f;      // "LIM"
  int limitPreset = 0;     // "SEL LIM BUTT"
  int timePreset = 0;      // "SEL TIMER BUTT"

  void WriteSlots(int stepId) const;
  void ReadSlots(int stepId);
};

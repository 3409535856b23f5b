// The stored parameters of an auto-test step, one struct per measurement
// function, by the meaning each value has in the step's row of AUTOStep.
// The function's page fills a struct from what it shows (its settings, limit
// and timer controls) and hands it to the step's writer; the reader hands a
// stored step back in the same struct. Which members a row holds depends on
// the mode and limit type the struct carries: the writer stores only the
// members of the current mode and limit type, and the reader assigns only
// those, leaving the others as the caller set them.
//
// Absent values read back as kAbsentStepInt / kAbsentStepFloat (a missing row
// or a NULL column).
#pragma once

#include <iterator>
#include <string>
#include <variant>

inline constexpr int kAbsentStepInt = -999;
inline constexpr float kAbsentStepFloat = -999.9f;

// RPE 2-wire (TYPE 1). `limit` and `limitPreset` are those of the limit type:
// the line-impedance (SET Z) control in type 0, the standard limit control in
// type 2. A timed SET Z step shares one stored place between the timer preset
// and the fuse type; the fuse type wins.
struct Rpe2WireStepParams {
  int testCurrent = kAbsentStepInt;  // "Wire Current": 0 = 200 mA, 1 = 25 A
  int mode = kAbsentStepInt;         // 0 manual, 1 timed
  int testTime = kAbsentStepInt;     // seconds (timed)
  int timerPreset = kAbsentStepInt;  // (timed)
  int limitType = kAbsentStepInt;    // 0 SET Z, 1 SET L, 2 standard
  float limit = kAbsentStepFloat;    // (limit types 0 and 2)
  int limitPreset = kAbsentStepInt;  // (limit types 0 and 2)
  int fuseType = kAbsentStepInt;     // 0 B ... 6 aM (SET Z)
  float ratedCurrent = kAbsentStepFloat;  // (SET Z)
  int ratedPreset = kAbsentStepInt;       // (SET Z)
  float section = kAbsentStepFloat;       // (SET Z, SET L)
  int sectionPreset = kAbsentStepInt;     // (SET Z, SET L)
  float length = kAbsentStepFloat;        // (SET L)
  int lengthPreset = kAbsentStepInt;      // (SET L)
  int material = kAbsentStepInt;          // 0 Cu, 1 Al (SET L)
};

// RPE 4-wire (TYPE 2). A SET Z step stores no limit preset: its fuse type
// comes back as the limit preset.
struct Rpe4WireStepParams {
  int mode = kAbsentStepInt;
  int testTime = kAbsentStepInt;
  int timerPreset = kAbsentStepInt;
  int limitType = kAbsentStepInt;  // 0 SET Z, 1 SET L, 2 standard
  float limit = kAbsentStepFloat;
  int limitPreset = kAbsentStepInt;
  int fuseType = kAbsentStepInt;
  float ratedCurrent = kAbsentStepFloat;
  int ratedPreset = kAbsentStepInt;
  float section = kAbsentStepFloat;
  int sectionPreset = kAbsentStepInt;
  float length = kAbsentStepFloat;
  int lengthPreset = kAbsentStepInt;
  int material = kAbsentStepInt;
};

// Insulation resistance (TYPE 3).
struct RisoStepParams {
  int mode = kAbsentStepInt;
  int testTime = kAbsentStepInt;
  int timerPreset = kAbsentStepInt;
  int testVoltage = kAbsentStepInt;  // 0 = 100 V, 1 = 250 V, 2 = 500 V, 3 = 1000 V
  float limit = kAbsentStepFloat;
  int limitPreset = kAbsentStepInt;
};

// HV flash (TYPE 4).
struct HvFlashStepParams {
  int mode = kAbsentStepInt;
  float testVoltage = kAbsentStepFloat;
  int testVoltagePreset = kAbsentStepInt;
  float tripLimit = kAbsentStepFloat;
  int tripLimitPreset = kAbsentStepInt;
  int currentShown = kAbsentStepInt;  // "I CHAR": apparent or real current
  int testTime = kAbsentStepInt;
  int timerPreset = kAbsentStepInt;
};

// Power (TYPE 5).
struct PowerStepParams {
  int mode = 0;            // "MODE"
  int timeSeconds = 0;     // "TIMER VALUE"
  int polarity = 0;        // "POLARITETA"
  float limit = 0.0f;      // "LIM"
  int limitPreset = 0;     // "SEL LIM BUTT"
  int timePreset = 0;      // "SEL TIMER BUTT"
};

// Clamp current (TYPE 6): the limit is that of the range.
struct ClampStepParams {
  int range = kAbsentStepInt;  // 0 low, 1 middle, 2 high
  float limit = kAbsentStepFloat;
  int limitPreset = kAbsentStepInt;
};

// Residual voltage (TYPE 7).
struct UresStepParams {
  int mode = kAbsentStepInt;
  int connection = kAbsentStepInt;
  int timeLimit = kAbsentStepInt;  // 0 = 1 s, 1 = 6 s
};

// RCD (TYPE 8).
struct RcdStepParams {
  int type = kAbsentStepInt;
  int nominalCurrent = kAbsentStepInt;  // "I del N": the selection
  int measurement = kAbsentStepInt;
  int polarity = kAbsentStepInt;
  float limit = kAbsentStepFloat;  // the delay limit
  int limitPreset = kAbsentStepInt;
};

// A loop step's parameters (TYPE 9), by their stored names. -1 stands for a
// parameter the step does not hold; the reader leaves such members as the
// caller set them.
struct LoopStepParams {
  int mode = -1;                  // "MODE"
  int limitType = -1;             // "LIMIT"
  float breakingCapacity = -1;    // "I B" (limit type 1)
  int breakingPreset = -1;        // "I B BUTT"
  int device = -1;                // "PROTECTION TYPE" (limit types 2-4)
  float nominalCurrent = -1;      // "I NOMINAL"
  int nominalPreset = -1;         // "I NOMINAL BUTT"
  int material = -1;              // "Conductor" (limit type 2)
  int insulation = -1;            // "Material"
  float section = -1;             // "section"
  int sectionPreset = -1;         // "sectionButtonInt"
  float conductorCount = -1;      // "NumberOfConductors"
  int conductorPreset = -1;       // "NumberOfConductorsButtonInt"
  float disconnectionTime = -1;   // "T set" (limit types 3 and 4)
};

// Earth resistance (TYPE 10).
struct RaStepParams {
  int nominalCurrent = 0;  // "I del N": index 0-6
  float limit = 0.0f;      // "LIMITA": the value of that index's limit control
  int limitPreset = 0;     // "LIMITA butt"
};

// Leakage current (TYPE 11). In mode 16 (socket) `selection` is the L POS
// selection and `limit` the limit control's own value (not the value it
// hands out while the leakage page is the function); in mode 15 (clamp)
// `selection` is the range and `limit` that range's limit.
struct LeakStepParams {
  int mode = kAbsentStepInt;  // "MODEs": 15 clamp, 16 socket
  int selection = kAbsentStepInt;
  float limit = kAbsentStepFloat;
  int limitPreset = kAbsentStepInt;
};

// Phase rotation (TYPE 12).
struct PhaseRotStepParams {
  int rotation = kAbsentStepInt;
};

// Visual inspection (TYPE 50): the part name, at most 31 characters.
struct VisualInspStepParams {
  std::u16string partName;
};

// Any step's parameters; the alternative held names the function.
using AutoStepParams =
    std::variant<Rpe2WireStepParams, Rpe4WireStepParams, RisoStepParams, HvFlashStepParams, PowerStepParams,
                 ClampStepParams, UresStepParams, RcdStepParams, LoopStepParams, RaStepParams, LeakStepParams,
                 PhaseRotStepParams, VisualInspStepParams>;

// The MeasurementType (step TYPE) whose parameters the alternative holds.
inline int AutoStepParamsType(const AutoStepParams& params) {
  static constexpr int kTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 50};
  static_assert(std::size(kTypes) == std::variant_size_v<AutoStepParams>);
  return kTypes[params.index()];
}

namespace store {

// The step rows' parameters in the results database. Writing runs the
// writer of the alternative held in one transaction, then makes the step the
// last edited one of its test; reading runs the reader of the alternative
// the caller passes in (its values are the caller's presets for what the
// stored row does not hold).
void WriteAutoStepParams(int stepId, int autoTestId, const AutoStepParams& params);
void ReadAutoStepParams(int stepId, AutoStepParams& params);

}  // namespace store

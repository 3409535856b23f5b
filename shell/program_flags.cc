/*
 * Defines the shared flags with their start values, all false or 0 except RecallScreenCount.
 * ResetProgramState repeats such values by hand, so a changed start value must be changed there
 * too.
 */
#include "shell/program_flags.h"

std::atomic<bool> MessageShown{false};
std::atomic<bool> SecondStartFlag{false};
std::atomic<bool> SoundWasOn{false};
std::atomic<bool> KeysIgnored{false};
std::atomic<bool> ResultSaved{false};
std::atomic<bool> SupplyOk{false};
std::atomic<bool> SupplyFault{false};
std::atomic<bool> StartPageShown{false};
std::atomic<int> SharedPortUse{0};
std::atomic<bool> ServiceMode{false};
std::atomic<bool> UsbCalibMode{false};
std::atomic<bool> PrintFeedPending{false};
std::atomic<bool> PrintWideSymbolPending{false};
std::atomic<int> RecallScreenCount{2};
std::atomic<bool> RecallPrintPageShown{false};

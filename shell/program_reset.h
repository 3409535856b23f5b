// The one reset of the program's state, for tests. It sits above every part
// of the shell it resets, so that no part of the shell has to include the
// others to be reset.
#pragma once

// Puts the program's state back as it is before start-up: the program-wide
// flags (program_flags.h), the lead compensation, the page switches'
// remembered function and their installed actions, the shown page id, the
// page switch's services (the shell's own installed again), the sound gates, the typed-key and barcode state, the USB
// disks and the shell's seams, then the store's flags
// (ResetStoreProgramState) and the run state (instrument::ResetRunState).
// For a test's set-up and tear-down; the program itself never needs it.
void ResetProgramState();

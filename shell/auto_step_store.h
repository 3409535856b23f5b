// The step store behind the step seam: a page's reads and writes of its
// AutoStep go to the step's row of AUTOStep in the results database.
//
// The auto-test library completes a hook set with its own members (the step
// list reload, the result brushes) and installs it with SetAutoStepHooks at
// start-up; this fills the two parameter members of that set.
//
// Threads: the hooks run on the caller's thread (the UI thread for every
// step operation), on the program's one connection.
#pragma once

#include "shell/auto_steps.h"

// readParams: the reader of the parameter set the caller holds; the step's row
// always answers, a missing row or NULL column with -999 / -999.9 for the
// values the reader reads whatever the row holds. writeParams: the writer of
// the set held, then the step becomes the last edited one of its
// test.
void ConnectAutoStepStore(AutoStepHooks& hooks);

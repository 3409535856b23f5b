// The program's loop adapter link: created at start-up and never deleted (its
// listener and timers may still run while the program winds down), with its
// receiver, its part in the arrival and removal of its port, and its view of
// the shell. The loop page adds its own hooks when it loads.
#pragma once

#include "instrument/loop_adapter_link.h"

// Creates the link (the first time), installs it as the program's link and
// wires it to the shell (every time, so a reset shell can be wired again).
instrument::LoopAdapterLink& StartLoopAdapterLink();

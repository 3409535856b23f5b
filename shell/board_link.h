// The measurement board's serial link ("COM1:"), program-wide.
//
// Threads: the link object exists from the first call on and is never
// deleted, so any thread may hold the reference; opening happens once on the
// program's first thread before the pages exist.
#pragma once

#include "instrument/serial_link.h"

instrument::SerialLink& BoardLink();
// Opens and sets up the board link (115 200 baud, 8N1, no handshaking, an
// event at each carriage return) and installs the board receiver with the
// shell's dispatch hooks.
void OpenBoardLink();

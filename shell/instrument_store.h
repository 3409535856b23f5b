// Hands the instrument's links their reads of the results store (the PC data
// link, the TCP console) and the hardware the program was started for.
#pragma once

#include "instrument/store_reads.h"

// The reads as the results database answers them.
instrument::StoreReads ResultsStoreReads();
// Installs them; the program calls it at start-up, before any link starts.
void InstallInstrumentStoreReads();

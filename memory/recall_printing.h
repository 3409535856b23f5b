// What the printer reads of a rendered measurement: the rows of a
// RecallDataContainer as printer row texts, up to the last row written
// (rows beyond the 18 shown ones from what the container kept), with
// whether each row is shown.
//
// Threads: the UI thread, as the rendering.
#pragma once

#include "memory/printout.h"
#include "memory/recall_containers.h"

printing::PrintedMeasurement ReadPrintedMeasurement(const RecallDataContainer& container, int type, int number);

#include "shell/shell_page.h"

void RegisterMeasurementRun(PageId id, MeasurementPage& page) {
  MeasurementPage* p = &page;
  instrument::RunRoutines routines;
  routines.start = [p] { return p->StartRun(); };
  routines.stop = [p] { return p->StopRun(); };
  routines.onBoardMessage = [p](instrument::BoardMessage& m) { p->OnRunMessage(m); };
  routines.onMeasurementEnded = [p] { p->OnRunEnded(); };
  instrument::RegisterRunRoutines(id, std::move(routines));
}

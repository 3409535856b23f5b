// The hardware configuration the running program serves: the Q57 board (the
// default) or the CEDDK board. The two are two builds of one code base; the
// configurations differ in GPIO pins and drivers, port names, where the
// program keeps its files, the sounds' volume and which disks it offers.
//
// The program's entry selects its configuration once, before any other part
// asks. Safe from any thread.
#pragma once

namespace platform {

void SetCeddkHardware(bool ceddk);
bool IsCeddkHardware();

}  // namespace platform

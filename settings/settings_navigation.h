// The switches to the settings pages from the main and setup menus. A page
// with a choice shows it before it is shown; the operator page fills its
// list once shown. (The setup menu's own switch is the shell's: lower
// layers return to it.)
//
// Threads: the UI thread (the menus' buttons) or the key-poll thread (the
// second START input's sound page); page switches are serialised by
// ShowPage.
#pragma once

void ShowTesterInfo();       // 37
void ShowSelectProbeMode();  // 39
void ShowSoundMenu();        // 43, after its state is shown
void ShowSelectOperator();   // 34, its list filled afterwards
void ShowSetDateTime();      // 35, with the clock's date and time
void ShowSelectLang();       // 36
void ShowNominalVoltage();   // 41
void ShowContactVoltage();   // 40

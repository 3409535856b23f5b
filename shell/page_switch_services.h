// The shell's services the page switch calls (pages.h, PageSwitchServices):
// the device scan (usb_disks.h), the measurement-page timer and the host
// window's redraw (window_timers.h). They sit above the page table, which
// receives them as installed calls.
#pragma once

// Installs them. Start-up calls it once, ResetProgramState again; safe to
// call again.
void InstallPageSwitchServices();

// The program-wide flags the shell reads or clears, in one place. Each says
// who writes it and who reads it; they are bytes of state shared by the UI
// thread, the key poll, the board listener and the save thread without
// locks, so each is an atomic and safe from any thread.
//
// A run's own flags (MeasurementRunning, StopRequested ...) are run
// control's (instrument::Run()); the auto-test modes, the barcode flag and
// the HV unlock are the store's (store/program_state.h); the sound gates are
// the sounds' (sounds.h); the shown page is the navigator's (pages.h); lead
// compensation is its own (lead_compensation.h). What a page's own state
// asks of the keys (keys held, START refused or answered, a release
// swallowed) is the page's, asked through its hooks (shell_page.h).
#pragma once

#include <atomic>

// ---- Overlays ----------------------------------------------------------------

// An overlay (WarningMessage, YesNoMeassageBox or OKMeassage) is up; most
// keys refuse. Set by whoever shows one (messages.h, the pages' boards
// codes); cleared by the overlays' OK, YES and NO, the auto-hide and
// HideWarning. Read by the key actions, the key poll and run control.
extern std::atomic<bool> MessageShown;

// ---- Keys -------------------------------------------------------------------------

// The START action came from the second START input. Set by that input,
// cleared by the first START input and by the page it started on; read by
// the key poll and that page.
extern std::atomic<bool> SecondStartFlag;
// The sound was already on when the second START input was pressed. Written
// by that input; read by the page that answers it.
extern std::atomic<bool> SoundWasOn;
// The key poll reacts to no key (start-up, before the pages exist). Written
// by start-up; read by the key poll.
extern std::atomic<bool> KeysIgnored;

// ---- Results and supply ----------------------------------------------------------

// The shown result has already been stored. Set by the save page's store
// action; cleared by the pages when a run starts; read by SAVE.
extern std::atomic<bool> ResultSaved;
// The board reported a valid supply / the supply fault. Set by the RCD,
// loop, earth-resistance and phase pages; read by START; cleared by the
// function menu and MENU when they stop such a function.
extern std::atomic<bool> SupplyOk;
extern std::atomic<bool> SupplyFault;

// ---- Start-up and ports -------------------------------------------------------------

// Set when the start page begins to be chosen; read by the start-up
// watchdog.
extern std::atomic<bool> StartPageShown;
// Who uses the shared serial port: 1 while the loop page (9) is shown, 0 when
// it is left; 2 the printer. Written by the navigator, the recall switches,
// RECALL and EXIT on the loop page; read on the CEDDK hardware.
extern std::atomic<int> SharedPortUse;

// ---- Disks ---------------------------------------------------------------------------

// The service mode is on (a disk with "service.a"); cleared when a disk is
// removed. Written by the USB disks' checks; read by the keys, the host
// window and the pages that offer more in it.
extern std::atomic<bool> ServiceMode;
// The calibration pass-through is on (a disk with "usbcalib.a"); never
// cleared while the program runs. Written by the USB disks' checks; read by
// the board's and the loop adapter's dispatch.
extern std::atomic<bool> UsbCalibMode;

// ---- Printing ----------------------------------------------------------------------

// A bit image (Δ, ½ or the ramp) has been printed: the data row being
// printed ends with the 32-dot paper feed, which clears the flag. Written
// and read by the printing only.
extern std::atomic<bool> PrintFeedPending;
// The ½ image (two character cells) has been printed: the blanks after a
// data row's label are one fewer. Cleared after those blanks and at the end
// of every data row. Written and read by the printing only.
extern std::atomic<bool> PrintWideSymbolPending;
// ---- Recall viewer --------------------------------------------------------------

// The stored-measurement viewer's number of data screens, results screen
// included: 2, or 3 when a data row of 10 or more was written. Written by
// every data container (also off screen, by the printing); read by the
// viewer's screen stepping. Starts at 2.
extern std::atomic<int> RecallScreenCount;
// The print screen was offered in the viewer's current cycle of screens.
// Cleared by every renderer; set and read by the viewer's screen stepping.
extern std::atomic<bool> RecallPrintPageShown;

// ResetProgramState puts these back (program_reset.h).

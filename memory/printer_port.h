// Sending a printout to the printer: the program-wide printer link
// (PrinterLink, shell/usb_disks.h) opened on the printer's port, the bytes of
// printout.h written to it, and the end of the printout closing it.
//
// The port: "LPT2:", then "LPT1:" when "LPT2:" does not open; "COM0:" on the
// CEDDK hardware. 115 200 baud, 8 data bits, no parity, one stop bit, no
// handshake. No receiver is set: what the printer might send is dropped. The
// port stays open from the first PrintMeasurement to PrintEnd.
//
// The link may go at any time: the host window drops it when the printer's
// device goes away. While the UI thread prints, that notice waits, so a write
// that fails because the line hung up (the port's code 31) counts as the
// removal here: the link is purged, closed and dropped (RemovePrinterLink),
// and the print loops, which test PrinterLink, stop. Other write results are
// ignored. Without a link every write, and PrintEnd, does nothing.
//
// Threads: the UI thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "memory/printout.h"

namespace printing {

inline constexpr int kNoPrinterTextId = 321;
inline constexpr int kStepsHeadingTextId = 354;

// The port names tried in order.
std::vector<std::string> PrinterPortNames(bool ceddkHardware);

// Writes to the printer link as it stands at each write (see above).
class PrinterLinkOutput : public PrinterOutput {
 public:
  void Write(std::string_view bytes) override;
};

// Opens the link's port when it is not open yet and sets the line up. When
// no port opens: text 321 as a warning, the link released, false. False
// without a link.
bool OpenPrinterPort();

// One measurement on the printer (the port opened first, see above); false
// when there is no printer. The steps are read only for an auto-test
// instance, whose heading is text 354.
bool PrintMeasurement(const PrintedMeasurement& m, const std::vector<PrintedMeasurement>& steps = {});

// The end of the printout, then the port closed. Nothing without a link.
void PrintEnd();

}  // namespace printing

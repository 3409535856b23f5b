/*
 * Opens the shared printer link on the first port that answers, streams a laid-out measurement
 * through it and closes it after the end mark. The link can vanish between two writes, so each
 * step fetches it again instead of keeping it.
 */
#include "memory/printer_port.h"

#include <memory>

#include "shell/messages.h"
#include "shell/usb_disks.h"
#include "platform/core/hardware.h"
#include "store/language.h"

namespace printing {
namespace {

constexpr std::uint32_t kLineHungUp = 31;
constexpr std::uint32_t kPrinterBaud = 115200;

}  // namespace

std::vector<std::string> PrinterPortNames(bool ceddkHardware) {
  if (ceddkHardware) return {"COM0:"};
  return {"LPT2:", "LPT1:"};
}

void PrinterLinkOutput::Write(std::string_view bytes) {
  // The local shared pointer keeps the link alive during the write, even if the program-wide one
  // is dropped meanwhile.
  std::shared_ptr<instrument::SerialLink> link = PrinterLink();
  if (!link) return;
  if (link->WriteBytes(bytes.data(), bytes.size()) == kLineHungUp) RemovePrinterLink();
}

bool OpenPrinterPort() {
  std::shared_ptr<instrument::SerialLink> link = PrinterLink();
  if (!link) return false;
  if (!link->IsOpen()) {
    for (const std::string& name : PrinterPortNames(platform::IsCeddkHardware())) {
      if (link->Open(name) == 0) break;
    }
  }
  // Tests the link itself, which covers both a port that was already open and a loop that ran out
  // of names.
  if (!link->IsOpen()) {
    ShowWarning(kNoPrinterTextId);
    SetPrinterLink(nullptr);
    return false;
  }
  link->SetLine(kPrinterBaud, 8, 0, 0);
  return true;
}

bool PrintMeasurement(const PrintedMeasurement& m, const std::vector<PrintedMeasurement>& steps) {
  if (!OpenPrinterPort()) return false;
  PrinterLinkOutput out;
  Printout printout(out);
  const std::u16string heading = m.type == kAutoTestInstanceType ? std::u16string(GetText(kStepsHeadingTextId)) : u"";
  printout.Measurement(m, heading, steps);
  return true;
}

void PrintEnd() {
  if (!PrinterLink()) return;
  PrinterLinkOutput out;
  Printout(out).End();
  // Fetched again because a write in End may have removed the link.
  if (std::shared_ptr<instrument::SerialLink> link = PrinterLink()) link->Close();
}

}  // namespace printing

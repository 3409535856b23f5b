// Program-wide state of the shell that several threads share, and the shell's
// side of the instrument's seams: what run control and the board dispatch
// ask of pages, overlays and timers.
//
// Every flag is atomic and safe from any thread.
#pragma once

#include <atomic>
#include <memory>

#include "instrument/board_dispatch.h"
#include "instrument/run_control.h"
#include "shell/program_flags.h"

// The shell's program-wide flags (SharedPortUse, KeysIgnored,
// StartPageShown ...) are in program_flags.h.

// Run control's view of the shell: page ids, auto-test modes and the
// measurement-page timer. Calls from any thread.
class ShellRunShell : public instrument::RunShell {
 public:
  int CurrentPageId() override;
  int CurrentFunction() override;
  bool AutoRunMode() override;
  bool AutoEditMode() override;
  void StartMeasurementPageTimer() override;
  void StopMeasurementPageTimer() override;
  void StepCurrentPageTimer() override;
  void SetIndicatorOn(int type) override;
  void SetIndicatorOff(int type) override;
  bool MessageShown() override;
  // On the WarningMessage page (52): OK button, text, header, shown, then
  // the auto-hide and MessageShown as asked.
  void ShowWarning(const instrument::Warning& warning) override;
  void PlayButtonSound() override;
  // The store of the LNMeas page (38), or null while it does not exist.
  instrument::LnMeasValues* LnMeas() override;
  // The tester information page's (37) `HardWare` text; empty without it.
  std::u16string HardwareVersion() override;
  // Both ask the mode of the current function's page (its MeasuringMode):
  // run control polls the current function and asks the mode of no other.
  // 0 without the page.
  int LeakMode() override;
  int ZlineMode() override;
  // Every page takes its part of the board's variant (OnBoardVariant).
  void SetBoardVariant(bool reduced, bool rcdTypeBUnavailable) override;
};

// The board dispatch's view: run control's own calls plus the shown page's
// result and intermediate handlers (its page row). Board listener thread.
class ShellDispatchHooks : public instrument::RunDispatchHooks {
 public:
  void HandResult(int page, instrument::BoardMessage message) override;
  void PassIntermediate(int page, instrument::BoardMessage& message) override;
  // A result that arrives while a run is on is a new result: the one saved
  // before it no longer stands in the way of a save.
  void ClearResultSaved() override;
  // The board's version report goes to the tester information page (37),
  // which completes its firmware text and stores it.
  void SetFirmwareMPart(int value) override;
  void SetFirmwareVPart(int value) override;
  // The USB calibration pass-through: board lines go to the loop adapter's
  // port as they are.
  bool UsbCalibMode() override;
  void ForwardToLoopAdapter(std::string_view text) override;
};

// The program's instances, installed into run control by start-up.
ShellRunShell& TheRunShell();
std::shared_ptr<ShellDispatchHooks> TheDispatchHooks();

/*
 * Builds the one loop adapter link and joins it to the shell both ways: hooks let the link call
 * the shell, and actions let the shell drive the link.
 */
#include "app/loop_adapter.h"

#include <memory>

#include "shell/board_link.h"
#include "shell/host_window.h"
#include "shell/program_flags.h"
#include "shell/usb_disks.h"
#include "platform/core/hardware.h"

namespace {

// Calibration text from the PC goes on to the board.
class CalibrationForwarding : public instrument::AdapterDispatchHooks {
 public:
  // The leading :: reaches the program's flag; without it the name would find this method.
  bool UsbCalibMode() override { return ::UsbCalibMode.load(); }
  void ForwardToBoard(std::string_view text) override { BoardLink().SendText(text); }
};

}  // namespace

instrument::LoopAdapterLink& StartLoopAdapterLink() {
  // The initializer runs on the first call only, so later calls keep the same link and receiver.
  static instrument::LoopAdapterLink* link = [] {
    auto* l = new instrument::LoopAdapterLink(platform::IsCeddkHardware());
    l->Port().SetReceiver(l->MakeReceiver(std::make_shared<CalibrationForwarding>()));
    return l;
  }();
  // The shell's members only: the loop page adds its own when it loads.
  link->UpdateHooks([](instrument::LoopAdapterHooks& hooks) {
    hooks.scanDevices = [] { ScanDevices(); };
    hooks.usbCalibMode = [] { return ::UsbCalibMode.load(); };
    hooks.clearSupplyOk = [] { SupplyOk = false; };
  });
  instrument::SetLoopAdapterLink(link);
  LoopAdapterActions actions;
  actions.setPresent = [](bool present) { instrument::LoopAdapterPresent = present; };
  // The link pointer is static, so these lambdas need no capture and stay valid after this
  // function returns.
  actions.openPassThrough = [] { link->OpenLoopAdapterPort(); };
  actions.beginMeasurement = [] { link->BeginMeasurement(); };
  actions.onPortRemoved = [] { link->OnPortRemoved(); };
  SetLoopAdapterActions(std::move(actions));
  return *link;
}

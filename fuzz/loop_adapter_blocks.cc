// The loop adapter's received bytes: reads of any size as the adapter link's
// listener hands them to the receiver the link makes, in the adapter's own
// mode (signals, pending bytes, voltage and measurement answers) or in the
// calibration pass-through. Input: a flags byte (1 calibration, 2 the result
// box holds a value, 4 another page shown, 8 adapter mode on, 16 a START
// armed a measurement), the loop mode, then reads (fuzz::Input::Read).
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "instrument/adapter_dispatch.h"
#include "instrument/loop_adapter_link.h"
#include "instrument/run_control.h"
#include "instrument/serial_link.h"

namespace {

class Calibration : public instrument::AdapterDispatchHooks {
 public:
  explicit Calibration(bool on) : on_(on) {}
  bool UsbCalibMode() override { return on_; }
  void ForwardToBoard(std::string_view text) override { forwarded_ += text.size(); }

 private:
  bool on_;
  std::size_t forwarded_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DeviceRoot();
  fuzz::UseVirtualClock();
  fuzz::Input in(data, size);
  const std::uint8_t flags = in.Byte();
  const int mode = in.Byte();  // 11-13 are the adapter's modes
  const bool calib = flags & 1;
  const bool boxHasValue = flags & 2;
  const bool loopPageShown = !(flags & 4);

  instrument::Run().MeasurementRunning = false;
  instrument::Run().StopRequested = false;
  {
    instrument::LoopAdapterLink link;
    instrument::LoopAdapterHooks hooks;
    hooks.loopPageShown = [loopPageShown] { return loopPageShown; };
    hooks.loopMode = [mode] { return mode; };
    hooks.handToPage = [](int) {};
    hooks.passToPage = [](int) {};
    hooks.showResult = [](float, float, float, float) {};
    hooks.resultBoxHasValue = [boxHasValue] { return boxHasValue; };
    hooks.scanDevices = [] {};
    hooks.usbCalibMode = [calib] { return calib; };
    hooks.clearSupplyOk = [] {};
    link.SetHooks(hooks);
    link.SetValueField([](float) {});
    link.SetAdapterMode(flags & 8);
    if (flags & 16) link.ArmMeasurement();

    auto receiver = link.MakeReceiver(std::make_shared<Calibration>(calib));
    while (!in.Empty()) {
      const std::string bytes = in.Read(instrument::kReceiveBlockSize);
      if (bytes.empty()) break;
      auto block = fuzz::Block(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                               instrument::kReceiveBlockSize, instrument::FillerByte);
      if (!receiver->OnBlock(link.Port(), block.data(), bytes.size())) break;
    }
    link.Shutdown();
  }
  instrument::Run().MeasurementRunning = false;
  instrument::Run().StopRequested = false;
  return 0;
}

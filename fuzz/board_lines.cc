// The measurement board's received bytes: blocks as the board link's
// listener hands them to its receiver, split into lines, parsed and
// dispatched. The hooks keep the run state the dispatch reads and writes, as
// the program's do. Input: a flags byte (1 calibration pass-through,
// 2 running, 4 polling started, 8 run ended, 16 end handled), the shown
// page, then the board's bytes.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "instrument/board_dispatch.h"
#include "instrument/board_protocol.h"
#include "instrument/serial_link.h"

namespace {

using instrument::BoardMessage;

// Touches what a page's handler reads of a message it is given.
void Consume(const BoardMessage& m) {
  volatile float v = m.GetFloatValue().value_or(0.0f);
  volatile std::size_t n = m.Parameter().size();
  volatile int t = instrument::TruncatedValue(m);
  (void)v;
  (void)n;
  (void)t;
}

class StateHooks : public instrument::BoardDispatchHooks {
 public:
  StateHooks(std::uint8_t flags, int page)
      : page_(page),
        calib_(flags & 1),
        running_(flags & 2),
        polling_(flags & 4),
        ended_(flags & 8),
        endHandled_(flags & 16) {}

  int ShownPage() override { return page_; }
  bool UsbCalibMode() override { return calib_; }
  bool MeasurementRunning() override { return running_; }
  bool PollingStarted() override { return polling_; }
  void SetPollingStarted() override { polling_ = true; }
  bool RunEnded() override { return ended_; }
  bool EndHandled() override { return endHandled_; }
  void SetEndHandled() override { endHandled_ = true; }
  void ShowBoardErrorAndStop() override { running_ = false; }
  void HandResult(int, BoardMessage message) override { Consume(message); }
  void PassIntermediate(int, BoardMessage& message) override { Consume(message); }
  void OnBoardACode(BoardMessage message) override { Consume(message); }
  void SetFirmwareMPart(int value) override {
    firmware_ = instrument::PatchFirmwareText(firmware_, value, instrument::kFirmwareMPartPosition);
  }
  void SetFirmwareVPart(int value) override {
    firmware_ = instrument::PatchFirmwareText(firmware_, value, instrument::kFirmwareVPartPosition);
  }
  void ForwardToLoopAdapter(std::string_view text) override { forwarded_ += text.size(); }

 private:
  int page_;
  bool calib_, running_, polling_, ended_, endHandled_;
  std::u16string firmware_ = u"B03.M01.V01";
  std::size_t forwarded_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::DeviceRoot();
  fuzz::UseVirtualClock();
  fuzz::Input in(data, size);
  const std::uint8_t flags = in.Byte();
  const int page = in.Byte();
  const std::string bytes = in.Rest();

  // One line on its own, as the parser's callers hand it (a zero byte ends
  // the text of the pointer form).
  BoardMessage single;
  if (single.Parse(std::string_view(bytes))) Consume(single);
  if (single.Parse(bytes.c_str())) Consume(single);

  // The blocks of a listener's reads: 400 bytes each, filler after the
  // received ones; a false answer ends the event.
  instrument::SerialLink link;  // never opened: answers go nowhere
  instrument::BoardReceiver receiver(std::make_shared<StateHooks>(flags, page));
  const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t at = 0; at < bytes.size(); at += instrument::kReceiveBlockSize) {
    const std::size_t n = std::min(instrument::kReceiveBlockSize, bytes.size() - at);
    auto block = fuzz::Block(raw + at, n, instrument::kReceiveBlockSize, instrument::FillerByte);
    if (!receiver.OnBlock(link, block.data(), n)) break;
  }
  return 0;
}

// What the loop adapter's link does with received bytes. In the USB
// calibration mode the adapter's port carries the PC's calibration text for
// the measurement board: each block goes on to the board link, without a
// leading CR or LF and without filler bytes, with "\n" appended. Outside it
// the blocks are the adapter's own frames, which the loop adapter link
// handles through the hooks. (The board's side of the pass-through is
// BoardDispatchHooks::ForwardToLoopAdapter.)
//
// Threads: the receiver and every hook run on the adapter link's listener
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "instrument/serial_link.h"

namespace instrument {

// The calls the adapter's receiver makes. The defaults do nothing and read as
// "no".
class AdapterDispatchHooks {
 public:
  virtual ~AdapterDispatchHooks() = default;
  virtual bool UsbCalibMode() { return false; }
  // Calibration mode: the text for BoardLink, to be written with SendText.
  virtual void ForwardToBoard(std::string_view text) { (void)text; }
  // Outside calibration: one block of the adapter's bytes; `block` holds
  // kReceiveBlockSize bytes, the n received ones and then FillerByte.
  virtual void OnAdapterBlock(const std::uint8_t* block, std::size_t n) {
    (void)block;
    (void)n;
  }
};

// The receiver of the loop adapter's link. Like BoardReceiver it shares the
// ownership of its hooks; null hooks act as the defaults.
class AdapterReceiver : public LinkReceiver {
 public:
  explicit AdapterReceiver(std::shared_ptr<AdapterDispatchHooks> hooks);

  // A calibration block ends the handling of the event: the rest of a longer
  // text waits in the port for the next event character.
  bool OnBlock(SerialLink& link, const std::uint8_t* block, std::size_t n) override;

 private:
  const std::shared_ptr<AdapterDispatchHooks> hooks_;
};

}  // namespace instrument

/*
 * Asks the hooks for the mode at every block, so a switch takes effect with the next block
 * received.
 */
#include "instrument/adapter_dispatch.h"

#include "instrument/board_dispatch.h"

namespace instrument {

// Substituting default hooks for null lets OnBlock call through hooks_ without a check.
AdapterReceiver::AdapterReceiver(std::shared_ptr<AdapterDispatchHooks> hooks)
    : hooks_(hooks ? std::move(hooks) : std::make_shared<AdapterDispatchHooks>()) {}

bool AdapterReceiver::OnBlock(SerialLink& /*link*/, const std::uint8_t* block, std::size_t n) {
  if (hooks_->UsbCalibMode()) {
    hooks_->ForwardToBoard(CalibAdapterToBoardText(std::string_view(reinterpret_cast<const char*>(block), n)));
    return false;
  }
  hooks_->OnAdapterBlock(block, n);
  return true;
}

}  // namespace instrument

// The PC data link's requests: reads of any size as the Bluetooth link's
// listener hands them to its receiver (module dialogue, echo, and the PC's
// framed requests), answered from a results database that holds customers
// and stored measurements. Input: the module's set-up step, then reads
// (fuzz::Input::Read).
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/sample_results.h"
#include "instrument/bluetooth_link.h"
#include "instrument/serial_link.h"
#include "shell/instrument_store.h"

namespace {

void StartDatabase() {
  static const bool started = [] {
    fuzz::OpenSampleResults();
    InstallInstrumentStoreReads();
    return true;
  }();
  (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  StartDatabase();
  fuzz::UseVirtualClock();
  fuzz::Input in(data, size);
  instrument::ModuleSetupStep = in.Byte() % 8;
  instrument::ModuleReady = 0;
  instrument::SerialLink link;  // never opened: the replies go nowhere
  instrument::BluetoothReceiver receiver;
  while (!in.Empty()) {
    const std::string bytes = in.Read(instrument::kReceiveBlockSize);
    if (bytes.empty()) break;
    auto block = fuzz::Block(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                             instrument::kReceiveBlockSize, instrument::FillerByte);
    receiver.OnBlock(link, block.data(), bytes.size());
  }
  return 0;
}

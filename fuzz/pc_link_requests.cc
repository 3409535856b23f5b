// The PC data link's requests: reads of any size as the Bluetooth link's
// listener hands them to its receiver (module dialogue, echo, and the PC's
// framed requests), answered from a results database that holds customers
// and stored measurements. Input: the module's set-up step, then reads
// (fuzz::Input::Read).
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "instrument/bluetooth_link.h"
#include "instrument/serial_link.h"
#include "shell/instrument_store.h"
#include "store/database.h"
#include "store/schema.h"

namespace {

void StartDatabase() {
  static const bool started = [] {
    fuzz::DeviceRoot();
    if (!OpenResultsDatabase() || !CreateOrUpgradeDatabase()) __builtin_trap();
    InstallInstrumentStoreReads();
    for (int c = 1; c <= 3; ++c) {
      ExecNarrowSql("INSERT INTO Customer (Customer_ID, Customer_name) VALUES (?, ?)",
                    {c, std::string("CUSTOMER ") + std::to_string(c)});
      for (int m = 1; m <= 3; ++m) {
        const std::string header(static_cast<std::size_t>(40 * m), static_cast<char>('A' + m));
        const std::string hex(static_cast<std::size_t>(120 * m * m), static_cast<char>(m));
        ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Customer_ID, SAFETY_HEADER, MEASUREMENT_HEX) "
                      "VALUES (?, ?, ?, ?)",
                      {c * 10 + m, c, SqlArg::Blob(header.data(), header.size()), SqlArg::Blob(hex.data(), hex.size())});
      }
    }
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

// What the instrument's links read from the results store: the PC data
// link's identity, customers and stored blobs and the TCP console's setting
// values.
//
// The store lies beside the instrument, not below it, so the links do not
// call it: the program hands these reads down at start-up (the shell's
// InstallInstrumentStoreReads). An unset read answers as an empty database
// would (no row, no ids, count 0).
//
// Threads: installed before the links start; read from any thread (each read
// takes a copy under a lock, then calls outside it).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace instrument {

struct StoreReads {
  // SettingValue in the device's 8-bit code page; nullopt when no row.
  std::function<std::optional<std::string>(int settingId)> pcSettingText;
  std::function<std::vector<int>()> customerIds;
  std::function<std::u16string(int customerId)> customerName;
  std::function<int(int customerId)> measurementCount;
  std::function<std::vector<int>(int customerId)> measurementCounters;
  // The blobs of the row with this counter; nullopt when no row.
  std::function<std::optional<std::string>(int counter)> safetyHeader;
  std::function<std::optional<std::string>(int counter)> measurementHex;
  // A setting's value as text for the console; empty without a row.
  std::function<std::string(int settingId)> settingValue;
};

void SetStoreReads(StoreReads reads);
StoreReads GetStoreReads();

}  // namespace instrument

// A results database for the targets whose requests read stored results:
// three customers, each with three measurements whose header and data blobs
// differ in size and content, so a reply can go past the end of any of them.
#pragma once

#include <cstddef>
#include <string>

#include "app/registration.h"
#include "fuzz/fuzz_support.h"
#include "store/database.h"
#include "store/schema.h"

namespace fuzz {

// Opens (creating it when new) the results database under the device root
// and fills it; traps when the database cannot be had, since every input
// would then test nothing.
inline void OpenSampleResults() {
  DeviceRoot();
  RegisterMeasurementFunctions();
  if (!OpenResultsDatabase() || !CreateOrUpgradeDatabase()) __builtin_trap();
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
}

}  // namespace fuzz

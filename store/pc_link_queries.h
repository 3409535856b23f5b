// The reads the PC data link answers its requests from: the tester's
// identity settings, the customers and their stored measurements.
//
// Every value that comes from the peer (a customer id, a counter) is bound as
// a parameter. A database error reads as an empty result (no row, no ids,
// count 0, no counters, no blob). Safe from any thread: each read is one
// statement on the program's serialized connection.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace store {

// SettingValue of the Settings row with this id in the device's 8-bit code
// page (unmappable characters become '?'); nullopt when there is no row.
std::optional<std::string> PcSettingText(int settingId);
// Every Customer_ID in the order the database returns them.
std::vector<int> PcCustomerIds();
// The Customer_name of a customer; empty when there is no such customer.
std::u16string PcCustomerName(int customerId);
// The number of Measurement rows of a customer.
int PcMeasurementCount(int customerId);
// The Measurement_Counter of every Measurement row of a customer, in the
// database's order.
std::vector<int> PcMeasurementCounters(int customerId);
// The SAFETY_HEADER or MEASUREMENT_HEX blob of the Measurement row with this
// counter; of several rows the last one returned. nullopt when no row.
std::optional<std::string> PcSafetyHeader(int counter);
std::optional<std::string> PcMeasurementHex(int counter);

}  // namespace store

/*
 * Gathers the store's PC-link queries and a settings reader into one table of callbacks and passes
 * that table to the instrument code through SetStoreReads.
 */
#include "shell/instrument_store.h"

#include "store/pc_link_queries.h"
#include "store/settings.h"

instrument::StoreReads ResultsStoreReads() {
  instrument::StoreReads reads;
  reads.pcSettingText = store::PcSettingText;
  reads.customerIds = store::PcCustomerIds;
  reads.customerName = store::PcCustomerName;
  reads.measurementCount = store::PcMeasurementCount;
  reads.measurementCounters = store::PcMeasurementCounters;
  reads.safetyHeader = store::PcSafetyHeader;
  reads.measurementHex = store::PcMeasurementHex;
  reads.settingValue = [](int settingId) {
    // The console's answer holds at most 255 characters of the value.
    char value[256] = {};
    ReadSettingText(settingId, value, sizeof value);
    // The string ends at the first zero byte, so a value is cut there and an untouched buffer
    // gives an empty string.
    return std::string(value);
  };
  return reads;
}

void InstallInstrumentStoreReads() { instrument::SetStoreReads(ResultsStoreReads()); }

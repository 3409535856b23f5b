// Handling time of one PC request (without the 50 ms pause before the reply)
// on databases of 1 000 and 10 000 stored measurements, against the wire time
// of the answer at 115 200 baud: the 0x06 and a 306-byte header frame take
// 307 bytes x 10 bit times, about 26.6 ms. Measurement_Counter and
// Customer_ID carry no index, so each request scans the Measurement table.
//
// Counters: wire_ms (the reply's time on the line) and ratio (handling time
// / wire time).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>

#include "app/registration.h"
#include "instrument/pc_link.h"
#include "shell/instrument_store.h"
#include "store/database.h"
#include "store/schema.h"

namespace {

constexpr double kWireBytesPerMs = 115200.0 / 10.0 / 1000.0;

// A device root with `count` measurements of customers 1 to 20, counters
// 1..count, 300-byte headers and 100-byte data.
void MakeDatabase(int count) {
  static int made = -1;
  if (made == count) return;
  const std::string root = "/tmp/kalvor-pc-bench-" + std::to_string(count);
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root + "/FlashDisk/Melkaris");
  std::filesystem::create_directories(root + "/dev");
  setenv("KALVOR_ROOT", root.c_str(), 1);
  OpenResultsDatabase();
  RegisterMeasurementFunctions();
  CreateOrUpgradeDatabase();
  InstallInstrumentStoreReads();
  const std::string header(300, '\x33'), data(100, '\x44');
  store::Transaction t;
  for (int c = 1; c <= 20; ++c) ExecNarrowSql("INSERT INTO Customer (Customer_ID, Customer_name) VALUES (?, 'c')", {c});
  for (int i = 1; i <= count; ++i) {
    ExecNarrowSql(
        "INSERT INTO Measurement (Measurement_Counter, Customer_ID, SAFETY_HEADER, MEASUREMENT_HEX) VALUES (?, ?, ?, ?)",
        {i, 1 + i % 20, SqlArg::Blob(header.data(), header.size()), SqlArg::Blob(data.data(), data.size())});
  }
  t.Commit();
  made = count;
}

void BM_Request(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto command = static_cast<std::uint8_t>(state.range(1));
  MakeDatabase(count);
  instrument::PcRequest request;
  request.payload[0] = command;
  request.payload[1] = static_cast<std::uint8_t>(command == instrument::kPcCounters ? 3 : (count / 2) & 0xFF);
  request.payload[2] = static_cast<std::uint8_t>(command == instrument::kPcCounters ? 0 : (count / 2) >> 8);
  request.length = 3;
  std::array<std::uint8_t, instrument::kPcBufferSize> frame{};
  std::size_t replyBytes = 0;
  for (auto _ : state) {
    instrument::PcReply reply;
    instrument::PcLinkCommand::Dispatch(request, &reply);
    replyBytes = reply.longFrame
                     ? instrument::PcLinkCommand::BuildLongFrame(reply.payload.data(), reply.payload.size(), frame.data())
                     : instrument::PcLinkCommand::BuildShortFrame(reply.payload.data(), reply.payload.size(), frame.data());
    benchmark::DoNotOptimize(frame.data());
  }
  const double wireMs = static_cast<double>(replyBytes + 1) / kWireBytesPerMs;
  state.counters["wire_ms"] = wireMs;
  state.counters["reply_bytes"] = static_cast<double>(replyBytes + 1);
}

}  // namespace

BENCHMARK(BM_Request)
    ->ArgsProduct({{1000, 10000}, {instrument::kPcCounters, instrument::kPcHeader, instrument::kPcData,
                                   instrument::kPcCustomerIds}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// Time per PC request through the remote-API host (socket, policy check,
// library call with its database open, reply) for 0xC5, 0xC6 and 0xC7 with
// 10, 1 000 and 10 000 stored measurements, and the time to read out 1 000
// measurements of one customer (0xC5, then 0xC6 and 0xC7 per counter),
// against the wire time those reply bytes would take at 115 200 baud
// (10 bit times a byte).
//
// Counters: wire_s (reply bytes on such a wire, per iteration) and ratio
// (time through the host / wire_s), both in real time: the host works in
// another thread and the library waits on the database.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/registry/registry.h"
#include "sim/remote/remote_api.h"
#include "sim/remote/remote_api_host.h"

namespace {

namespace fs = std::filesystem;
constexpr double kBitsPerByte = 10.0;
constexpr double kBaud = 115200.0;

std::string Framed(std::initializer_list<int> payload) {
  std::string out{'\x01', static_cast<char>(payload.size() + 4)};
  for (int b : payload) out.push_back(static_cast<char>(b));
  return out + std::string(2, '\0');
}

// A device root with `count` measurements of customer 1 and a host serving it.
class Device {
 public:
  explicit Device(int count) {
    char tmpl[] = "/tmp/kalvor-remote-bench-XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("KALVOR_ROOT", root_.c_str(), 1);
    fs::create_directories(root_ + "/FlashDisk/Melkaris");
    fs::create_directories(root_ + "/Windows");
    fs::create_directories(root_ + "/dev");
    fs::copy_file(fs::read_symlink("/proc/self/exe").parent_path() / "Lunetra.so", root_ + "/Windows/Lunetra.dll");
    platform::RegistryKey key;
    key.Create(u"Security\\Policies\\Policies");
    key.SetDword(u"00001001", 1);
    sqlite3* db = nullptr;
    sqlite3_open((root_ + "/FlashDisk/Melkaris/melkaris.db").c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE Customer (Customer_ID INTEGER PRIMARY KEY, Customer_name TEXT);"
                 "INSERT INTO Customer VALUES (1, 'ACME');"
                 "CREATE TABLE Measurement (Measurement_ID INTEGER PRIMARY KEY, Measurement_Counter INTEGER, "
                 "Measurement_Type INTEGER, Customer_ID INTEGER, SAFETY_HEADER BLOB, MEASUREMENT_HEX BLOB);"
                 "BEGIN",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Measurement VALUES (NULL, ?, 1, 1, ?, ?)", -1, &st, nullptr);
    const std::string header(300, 'h'), hex(100, 'x');
    for (int c = 1; c <= count; ++c) {
      sqlite3_bind_int(st, 1, c);
      sqlite3_bind_blob(st, 2, header.data(), 300, SQLITE_STATIC);
      sqlite3_bind_blob(st, 3, hex.data(), 100, SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    host_.Start();
  }
  ~Device() {
    host_.Stop();
    fs::remove_all(root_);
  }
  // The reply's size in bytes, or 0 when the request failed.
  std::size_t Call(const std::string& request) {
    const auto reply = sim::remote::Call(host_.SocketPath(), request);
    return reply && reply->status == sim::remote::Status::Served ? reply->bytes.size() : 0;
  }

 private:
  std::string root_;
  sim::remote::RemoteApiHost host_;
};

void Report(benchmark::State& state, double wireBytes) {
  const double wireS = wireBytes * kBitsPerByte / kBaud;
  state.counters["wire_s"] = wireS;
  state.counters["ratio"] = benchmark::Counter(wireS * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Request(benchmark::State& state, int command) {
  Device device(static_cast<int>(state.range(0)));
  const int counter = static_cast<int>(state.range(0)) / 2;
  const std::string request = command == 0xC5 ? Framed({0xC5, 1}) : Framed({command, counter & 0xFF, counter >> 8});
  std::size_t bytes = 0;
  for (auto _ : state) bytes = device.Call(request);
  if (bytes == 0) state.SkipWithError("the host gave no reply");
  Report(state, static_cast<double>(bytes));
}
BENCHMARK_CAPTURE(BM_Request, C5, 0xC5)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Request, C6, 0xC6)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Request, C7, 0xC7)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadOutOneCustomer(benchmark::State& state) {
  Device device(1000);
  double bytes = 0;
  for (auto _ : state) {
    bytes = static_cast<double>(device.Call(Framed({0xC5, 1})));
    for (int c = 1; c <= 1000; ++c) {
      bytes += static_cast<double>(device.Call(Framed({0xC6, c & 0xFF, c >> 8})));
      bytes += static_cast<double>(device.Call(Framed({0xC7, c & 0xFF, c >> 8})));
    }
  }
  Report(state, bytes);
}
BENCHMARK(BM_ReadOutOneCustomer)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// The TCP text console's commands: one receive as the console takes it (at
// most 1023 bytes, read up to the first zero byte), answered with the
// settings of a real results database.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "fuzz/sample_results.h"
#include "instrument/tcp_console.h"
#include "shell/instrument_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    fuzz::OpenSampleResults();
    ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (44, ?)", {std::string(300, 'x')});
    InstallInstrumentStoreReads();
    return true;
  }();
  (void)started;
  char buffer[1024] = {};
  std::memcpy(buffer, data, std::min<std::size_t>(size, 1023));
  const std::string answer = instrument::TcpConsole::Answer(std::string_view(buffer, std::strlen(buffer)));
  fuzz::Touch(answer.data(), answer.size());
  return 0;
}

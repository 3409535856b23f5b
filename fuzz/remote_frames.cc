// The remote-message library's requests: one PC request as the remote-API
// service hands it to the library's entry, answered from a results database
// with customers and stored measurements (laid anew after an insert request,
// which adds names). Requests that end or start programs are
// left out: they act on the machine's processes, not on the input's bytes.
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/sample_results.h"
#include "platform/core/heap.h"
#include "remote/lunetra.h"
#include "store/database.h"

namespace {

std::string DatabaseFile() { return fuzz::DeviceRoot() + "/FlashDisk/Melkaris/melkaris.db"; }

const std::string& Pristine() {
  static const std::string copy = [] {
    fuzz::OpenSampleResults();
    CloseResultsDatabase();
    const std::string path = fuzz::DeviceRoot() + "/pristine.db";
    std::filesystem::copy_file(DatabaseFile(), path, std::filesystem::copy_options::overwrite_existing);
    return path;
  }();
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && (data[0] == 'A' || data[0] == 'B' || data[0] == 'C')) return 0;
  // Only an insert (the customer insert request, or the framed command 0xCA)
  // changes the database; the next input gets it anew.
  static bool changed = true;
  if (changed) {
    std::filesystem::copy_file(Pristine(), DatabaseFile(), std::filesystem::copy_options::overwrite_existing);
  }
  changed = (size > 0 && data[0] == 0x02) || (size > 2 && data[0] == 0x01 && data[2] == 0xCA);
  std::uint32_t replySize = 0;
  std::uint8_t* reply = nullptr;
  elaboraMessaggio(static_cast<std::uint32_t>(size), data, &replySize, &reply, nullptr);
  if (reply) {
    fuzz::Touch(reply, replySize);
    platform::LocalFree(reply);
  }
  return 0;
}

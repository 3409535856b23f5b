// A stand-in for the remote-message library: exports the same entry and
// answers "MARKER" and the highest number of calls it ever saw inside it at
// once (so "MARKER1" says the host never called it twice at the same time).
// Built without the entry (REMOTE_TEST_NO_ENTRY) it is a library that lacks
// the export.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifndef REMOTE_TEST_NO_ENTRY
namespace {
std::atomic<int> inside{0};
std::atomic<int> most{0};
}  // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t elaboraMessaggio(std::uint32_t, const std::uint8_t*,
                                                                                 std::uint32_t* replySize,
                                                                                 std::uint8_t** reply, void*) {
  const int now = ++inside;
  int seen = most.load();
  while (now > seen && !most.compare_exchange_weak(seen, now)) {
  }
  // Widens the window in which a second, overlapping call would be seen.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto* block = static_cast<std::uint8_t*>(std::calloc(8, 1));
  std::memcpy(block, "MARKER", 6);
  block[6] = static_cast<std::uint8_t>('0' + most.load());
  *reply = block;
  *replySize = 7;
  --inside;
  return 0;
}
#else
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 1; }
#endif

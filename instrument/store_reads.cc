/*
 * Keeps the process-wide set of read callbacks behind one mutex; a copy already handed out is
 * unaffected by later sets.
 */
#include "instrument/store_reads.h"

#include <mutex>

namespace instrument {
namespace {

std::mutex g_mutex;
StoreReads g_reads;

}  // namespace

void SetStoreReads(StoreReads reads) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_reads = std::move(reads);
}

StoreReads GetStoreReads() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_reads;
}

}  // namespace instrument

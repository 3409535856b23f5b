/*
 * Holds one atomic flag, false until set, shared by the whole process.
 */
#include "platform/core/hardware.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> g_ceddk{false};

}  // namespace

void SetCeddkHardware(bool ceddk) { g_ceddk = ceddk; }
bool IsCeddkHardware() { return g_ceddk; }

}  // namespace platform

// The remote-message library's exports: what the remote-API service loads
// from "\Windows\Lunetra.dll" (a shared object under the device's name).
// Nothing else is exported (remote/exports.map).
#pragma once

#include <cstdint>

#define LUNETRA_EXPORT __attribute__((visibility("default")))

// Kept for the PC application's tools that link the library; it has no data
// and does nothing.
class LUNETRA_EXPORT CLunetra {
 public:
  CLunetra();
  CLunetra& operator=(const CLunetra&);
};

extern "C" {

// Never read or written by the library.
LUNETRA_EXPORT extern int nLunetra;

// Answers one PC request of `inputSize` bytes. When there is a reply,
// *reply receives a zero-filled block of the process's local heap
// (platform::LocalAllocZeroed) holding it and *replySize its length; the
// caller frees the block with platform::LocalFree. Otherwise *reply is null
// and *replySize 0. `stream` is not used. Returns 0. One call at a time.
LUNETRA_EXPORT std::uint32_t elaboraMessaggio(std::uint32_t inputSize, const std::uint8_t* input,
                                              std::uint32_t* replySize, std::uint8_t** reply, void* stream);

}  // extern "C"

// The loader's attach and detach hook on the device; nothing calls it here.
bool DllMain(void* module, std::uint32_t reason, void* reserved);

/*
 * Turns a system error code into fixed English text with a single switch, without asking the host
 * system.
 */
#include "platform/core/result.h"

namespace platform {

std::u16string ErrorMessageText(std::uint32_t code) {
  switch (code) {
    case ERROR_SUCCESS: return u"The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return u"The system cannot find the file specified.";
    case ERROR_ACCESS_DENIED: return u"Access is denied.";
    case ERROR_INVALID_HANDLE: return u"The handle is invalid.";
    case ERROR_GEN_FAILURE: return u"A device attached to the system is not functioning.";
    case ERROR_SHARING_VIOLATION: return u"The process cannot access the file because it is being used by another process.";
    case ERROR_INVALID_PARAMETER: return u"The parameter is incorrect.";
    case ERROR_BROKEN_PIPE: return u"The pipe has been ended.";
    // ERROR_ALREADY_INITIALIZED (1247) and ERROR_TIMEOUT (1460) have no case above, so they end
    // here like an unknown number.
    default: return u"Unknown error.";
  }
}

}  // namespace platform

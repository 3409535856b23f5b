// The shell conventions the device's programs meet each other by: named
// events and API sets.
//
// A named event lives under the root as dev/events/<name>, the name escaped
// into one file name ('%', '/' and '\' become "%25", "%2F" and "%5C":
// "SYSTEM/ShellAPIReady" is dev/events/SYSTEM%2FShellAPIReady), holding "1"
// when set and "0" when not, so every process of the root sees its state.
// The device's system creates the events a shell announces itself with
// (scripts/device does); OpenEvent never creates one.
//
// An API set is a table of handlers with their argument signatures. Its
// registration under an identifier is recorded as dev/apisets/<id>:
//   id=<id>
//   name=<name>
//   slots=<count>
//   signatures=<hex> <hex> ...   (one per slot, "0x%x")
// and, in the registering process, its slots can be called.
//
// Safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::win {

struct NamedEvent;
using HANDLE = NamedEvent*;
constexpr std::uint32_t EVENT_ALL_ACCESS = 0x1F0003;

std::string EventFileName(std::u16string_view name);
// Creates the event (not set) when missing; the handle either way.
HANDLE CreateNamedEvent(std::u16string_view name);
// The existing event, or null when there is none.
HANDLE OpenEvent(std::uint32_t access, bool inherit, std::u16string_view name);
// Setting or resetting null does nothing and answers false.
bool SetEvent(HANDLE event);
bool ResetEvent(HANDLE event);
// Whether the named event exists and is set (any process).
bool IsEventSet(std::u16string_view name);
bool CloseHandle(HANDLE event);

using ApiHandler = std::uint32_t (*)(const std::vector<std::uint32_t>& args);
struct ApiSet {
  std::string name;
  std::vector<ApiHandler> handlers;
  std::vector<std::uint32_t> signatures;
};
using HAPISET = ApiSet*;
HAPISET CreateAPISet(std::string_view name, int count, const ApiHandler* handlers, const std::uint32_t* signatures);
bool RegisterAPISet(HAPISET set, std::uint32_t id);
// Calls a slot of the set registered under `id` in this process; 0 when
// there is no such set or slot.
std::uint32_t CallApiSlot(std::uint32_t id, int slot, const std::vector<std::uint32_t>& args);
// Forgets this process's registered sets (tests).
void ResetApiSets();

}  // namespace platform::win

/*
 * Keeps named events and API set records as small files under the root's dev folder, where other
 * processes can see them. Writes go through WriteState, which replaces a file by renaming; an
 * event handle carries just the path and keeps no file open. API sets also live in a map of this
 * process, guarded by a mutex, because handler pointers mean nothing elsewhere: RegisterAPISet
 * fills the map and CallApiSlot looks handlers up in it.
 */
#include "platform/win/shell.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/core/root.h"
#include "platform/core/text.h"

namespace platform::win {

struct NamedEvent {
  std::string path;
};

namespace {

std::mutex mutex;
std::map<std::uint32_t, std::unique_ptr<ApiSet>>& Registered() {
  // Allocated once and not deleted, so the map stays usable while other statics are being
  // destroyed at exit.
  static auto* m = new std::map<std::uint32_t, std::unique_ptr<ApiSet>>;
  return *m;
}

std::string Folder(const char* name) {
  std::string dir = DevPath(name);
  ::mkdir(dir.c_str(), 0777);
  return dir;
}

bool WriteState(const std::string& path, const char* state) {
  const std::string tmp = path + ".tmp";
  {
    // The inner scope closes the stream, which flushes it, before the rename; renaming earlier
    // could expose a file still missing its text.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << state;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

std::string EventFileName(std::u16string_view name) {
  std::string out;
  for (char c : WideToUtf8(name)) {
    // The escape character is escaped too, which keeps names distinct: "a/b" becomes "a%2Fb",
    // while a literal "a%2Fb" becomes "a%252Fb".
    if (c == '%') out += "%25";
    else if (c == '/') out += "%2F";
    else if (c == '\\') out += "%5C";
    else out += c;
  }
  return out;
}

HANDLE CreateNamedEvent(std::u16string_view name) {
  const std::string path = Folder("events") + "/" + EventFileName(name);
  struct stat st;
  // An existing file is left as it is, so creating an event that is already set does not reset it.
  if (::stat(path.c_str(), &st) != 0 && !WriteState(path, "0")) return nullptr;
  return new NamedEvent{path};
}

HANDLE OpenEvent(std::uint32_t, bool, std::u16string_view name) {
  const std::string path = Folder("events") + "/" + EventFileName(name);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  return new NamedEvent{path};
}

bool SetEvent(HANDLE event) { return event && WriteState(event->path, "1"); }
bool ResetEvent(HANDLE event) { return event && WriteState(event->path, "0"); }

bool IsEventSet(std::u16string_view name) {
  std::ifstream in(DevPath("events") + "/" + EventFileName(name));
  std::string state;
  return in && (in >> state) && state == "1";
}

bool CloseHandle(HANDLE event) {
  delete event;
  return event != nullptr;
}

HAPISET CreateAPISet(std::string_view name, int count, const ApiHandler* handlers, const std::uint32_t* signatures) {
  auto* set = new ApiSet;
  set->name = std::string(name);
  set->handlers.assign(handlers, handlers + count);
  set->signatures.assign(signatures, signatures + count);
  return set;
}

bool RegisterAPISet(HAPISET set, std::uint32_t id) {
  if (!set) return false;
  std::string record = Format("id=%u\nname=%s\nslots=%zu\nsignatures=", id, set->name.c_str(), set->handlers.size());
  for (std::size_t i = 0; i < set->signatures.size(); ++i) record += Format(i ? " 0x%x" : "0x%x", set->signatures[i]);
  record += "\n";
  const bool written = WriteState(Folder("apisets") + "/" + std::to_string(id), record.c_str());
  std::lock_guard<std::mutex> lock(mutex);
  // Stores a copy, so the caller's set stays its own; registering the same id again replaces the
  // earlier copy.
  Registered()[id] = std::make_unique<ApiSet>(*set);
  return written;
}

std::uint32_t CallApiSlot(std::uint32_t id, int slot, const std::vector<std::uint32_t>& args) {
  ApiHandler h = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = Registered().find(id);
    if (it == Registered().end() || slot < 0 || slot >= int(it->second->handlers.size())) return 0;
    h = it->second->handlers[slot];
  }
  // Called after the lock is released, so a handler can itself register or call API sets without
  // deadlocking on the non-recursive mutex.
  return h ? h(args) : 0;
}

void ResetApiSets() {
  std::lock_guard<std::mutex> lock(mutex);
  Registered().clear();
}

}  // namespace platform::win

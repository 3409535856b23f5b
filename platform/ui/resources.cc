/*
 * Maps a type and id to bytes in one process-wide table under a mutex. Adding either copies the
 * bytes into a shared string or points at linked data; a look-up returns the view together with
 * the share that keeps a copy alive. String loading converts what that look-up finds from UTF-8.
 */
#include "platform/ui/resources.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/core/text.h"

namespace platform::ui {

namespace {

struct Entry {
  // Null for linked resources, whose bytes must stay valid for as long as they can be found.
  std::shared_ptr<const std::string> owned;  // bytes added at run time
  std::string_view bytes;
  std::string fileName;
};

struct Table {
  std::mutex mutex;
  std::map<std::pair<ResourceType, std::uint16_t>, Entry> entries;  // guarded by mutex
};

Table& Resources() {
  static Table* t = new Table;  // never destroyed: static registrations may run in any order
  return *t;
}

// Only its address matters: it serves as the module handle.
const char kModuleTag = 0;

}  // namespace

ModuleHandle ProgramModule() { return reinterpret_cast<ModuleHandle>(&kModuleTag); }

void AddResource(ResourceType type, std::uint16_t id, std::string_view bytes, std::string_view fileName) {
  auto owned = std::make_shared<const std::string>(bytes);
  Table& t = Resources();
  std::lock_guard<std::mutex> g(t.mutex);
  // The view points into the shared string, so it stays valid when the entry is replaced while a
  // caller still holds the share.
  t.entries[{type, id}] = Entry{owned, *owned, std::string(fileName)};
}

bool AddStaticResource(ResourceType type, std::uint16_t id, const char* begin, const char* end,
                       const char* fileName) {
  Table& t = Resources();
  std::lock_guard<std::mutex> g(t.mutex);
  t.entries[{type, id}] =
      Entry{nullptr, std::string_view(begin, static_cast<std::size_t>(end - begin)), fileName};
  return true;
}

void RemoveResource(ResourceType type, std::uint16_t id) {
  Table& t = Resources();
  std::lock_guard<std::mutex> g(t.mutex);
  t.entries.erase({type, id});
}

std::optional<ResourceData> FindResource(ModuleHandle module, ResourceType type, std::uint16_t id) {
  if (module != ProgramModule()) return std::nullopt;
  Table& t = Resources();
  std::lock_guard<std::mutex> g(t.mutex);
  auto it = t.entries.find({type, id});
  if (it == t.entries.end()) return std::nullopt;
  return ResourceData{it->second.bytes, it->second.fileName, it->second.owned};
}

int LoadString(ModuleHandle module, std::uint32_t id, char16_t* buffer, int size) {
  // Larger ids are refused because the cast below would wrap them: 0x10001 would find resource 1.
  if (!buffer || size <= 0 || id > 0xFFFF) return 0;
  auto r = FindResource(module, ResourceType::String, static_cast<std::uint16_t>(id));
  if (!r) {
    buffer[0] = 0;
    return 0;
  }
  std::u16string text = Utf8ToWide(r->bytes);
  WideCopy(buffer, static_cast<std::size_t>(size), text);
  // Excludes the terminator: ten units into a buffer of size 4 give 3.
  return static_cast<int>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1)));
}

}  // namespace platform::ui

// The program's resources: XAML files (type "SLWE_XAML"), images (PNG) and
// strings, compiled into the program by numeric id (cmake/Xaml.cmake) and
// registered at start-up, before main runs. Tests may add resources of their
// own at run time. Safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

// The program's module instance: the handle that resource look-ups name.
using ModuleHandle = std::uintptr_t;
ModuleHandle ProgramModule();

enum class ResourceType { Xaml, Image, String };

struct ResourceData {
  std::string_view bytes;  // valid while this record lives
  std::string fileName;    // the file it came from (for error messages)
  std::shared_ptr<const std::string> keep;  // holds bytes added at run time
};

// Adds a resource; one already present under the type and id is replaced.
// The bytes are copied.
void AddResource(ResourceType type, std::uint16_t id, std::string_view bytes,
                 std::string_view fileName);
// Registration of resources linked into the program; the bytes are not copied.
bool AddStaticResource(ResourceType type, std::uint16_t id, const char* begin,
                       const char* end, const char* fileName);
void RemoveResource(ResourceType type, std::uint16_t id);

std::optional<ResourceData> FindResource(ModuleHandle module, ResourceType type, std::uint16_t id);

// Copies string resource `id` into buffer (at most size-1 units, always
// terminated). Returns the number of units copied; 0 when the string is
// missing, the module is not the program's or the buffer is unusable.
int LoadString(ModuleHandle module, std::uint32_t id, char16_t* buffer, int size);

}  // namespace platform::ui

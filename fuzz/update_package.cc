// An update package as a folder tree: the input lays out files, folders and
// links (to other places inside the device root) under the two disks and the
// PC's hand-shake folder, with the markers the input chooses, and the Updater
// then runs in process as it runs after the main program has handed over.
// The programs it would start (both board flashers and the new main program)
// are taken away as the package is installed, so that no byte of the input
// ever runs: the target is the walk over the package, not the programs.
//
// Input: a flags byte (1 the first disk's marker, 2 the second disk's,
// 4 the PC's hand-shake files, 8 the CEDDK variant), then entries: a byte for
// the kind (file, folder, link) and the place, the path (a depth byte and
// per level a name byte: a name the Updater looks for, or a few bytes of the
// input), then a file's bytes (fuzz::Input::Read) or a link's target path.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/core/clock.h"
#include "platform/fs/files.h"
#include "platform/fs/path.h"
#include "platform/win/window.h"
#include "updater/updater.h"

namespace {

namespace fs = std::filesystem;

struct Exited {};

const char* const kNames[] = {
    "UPDATE",       "update",         "1",           "update.a",      "UPDATE.A",      "ENGLISH.db",
    "FRENCH.db",    "GERMAN.db",      "ITALIAN.db",  "SPANISH.db",    "duzevaz.a",     "variac.a",
    "Melkaris1Q57.a", "Melkaris1.a",  "lunetraQ57.a", "lunetra.a",    "divuridurQ57.a", "divuridur.a",
    "variacupQ57.a", "variacup.a",    "LauncherQ57.a", "Launcher.a",  "pcu.txt",       "wait.txt",
    "Melkaris1",    "Melkaris1.exe",  "Lang",        "Melkaris",      "FlashDisk",     "melkaris.db",
};
const char* const kPlaces[] = {"USB HD", "USB HD2", "FlashDisk/Melkaris/Update", "Hard Disk", "Hard Disk2",
                               "Mounted_Volume/update", "FlashDisk/Melkaris", "RAM Disk"};
// Everything a run may write, emptied before each input.
const char* const kScratch[] = {"USB HD", "USB HD2", "Hard Disk", "Hard Disk2", "FlashDisk", "Mounted_Volume",
                                "RAM Disk"};
// What the Updater would start; removed before it does.
const char* const kPrograms[] = {"FlashDisk/Melkaris/Dravik.exe", "FlashDisk/Melkaris/DravikVariac.exe",
                                 "FlashDisk/Melkaris/Melkaris1.exe", "RAM Disk/Dravik.exe",
                                 "RAM Disk/DravikVariac.exe", "RAM Disk/Melkaris1.exe",
                                 "Mounted_Volume/Melkaris1.exe"};

std::string Name(fuzz::Input& in) {
  const std::uint8_t b = in.Byte();
  if (b < 0x80) return kNames[b % (sizeof kNames / sizeof kNames[0])];
  std::string name;
  for (char c : in.Take(b % 12 + 1)) {
    // A disk's file names: no separators, no NUL.
    if (c != '/' && c != '\0') name += c;
  }
  if (name.empty() || name == "." || name == "..") name = "x";
  return name;
}

std::string Path(fuzz::Input& in) {
  std::string path = kPlaces[in.Byte() % (sizeof kPlaces / sizeof kPlaces[0])];
  const int depth = in.Byte() % 4 + 1;
  for (int i = 0; i < depth; ++i) path += "/" + Name(in);
  return path;
}

void TakeAwayPrograms(const std::string& root) {
  std::error_code ec;
  for (const char* p : kPrograms) fs::remove_all(root + "/" + p, ec);
}

}  // namespace

// Fontconfig keeps its font cache (filled when the splash's counter is
// drawn) for the life of the process; the leak check is not to count it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& root = fuzz::DeviceRoot();
  static const bool once = [&] {
    // The Updater's window draws into dev/draw.log.
    if (symlink("/dev/null", (root + "/dev/draw.log").c_str()) != 0) __builtin_trap();
    return true;
  }();
  (void)once;
  fuzz::UseVirtualClock();
  std::error_code ec;
  for (const char* p : kScratch) fs::remove_all(root + "/" + p, ec);
  fs::create_directories(root + "/FlashDisk/Melkaris/Lang", ec);
  fs::create_directories(root + "/Mounted_Volume", ec);
  fs::create_directories(root + "/RAM Disk", ec);

  fuzz::Input in(data, size);
  const std::uint8_t flags = in.Byte();
  const bool ceddk = flags & 8;
  const char* const disk1 = ceddk ? "Hard Disk" : "USB HD";
  const char* const disk2 = ceddk ? "Hard Disk2" : "USB HD2";
  const char* const handshake = ceddk ? "Mounted_Volume/update" : "FlashDisk/Melkaris/Update";
  if (flags & 1) fs::create_directories(root + "/" + disk1 + "/UPDATE", ec);
  if (flags & 2) fs::create_directories(root + "/" + disk2 + "/UPDATE", ec);
  if (flags & 4) fs::create_directories(root + "/" + handshake, ec);
  if (flags & 1) std::ofstream(root + "/" + disk1 + "/UPDATE/UPDATE.A") << "2.0";
  if (flags & 2) std::ofstream(root + "/" + disk2 + "/UPDATE/UPDATE.A") << "2.0";
  if (flags & 4) std::ofstream(root + "/" + handshake + "/pcu.txt") << "";
  for (int entries = 0; !in.Empty() && entries < 64; ++entries) {
    const std::uint8_t kind = in.Byte() % 3;
    const std::string path = root + "/" + Path(in);
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (kind == 0) {
      const std::string bytes = in.Read(255);
      std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    } else if (kind == 1) {
      fs::create_directories(path, ec);
    } else {
      const std::string target = root + "/" + Path(in);
      fs::create_symlink(target, path, ec);
    }
  }

  // A hand-shake file makes the Updater wait for the PC's second one, which
  // is the PC's to write: it is there, as it would be when the PC is done.
  // It goes where the Updater looks (names match in any case), in place of
  // whatever the input left under its name: a link that leads nowhere or a
  // folder would keep the Updater waiting for the PC for ever.
  const std::u16string handshakeFolder = ceddk ? u"\\Mounted_Volume\\update" : u"\\FlashDisk\\Melkaris\\Update";
  if (platform::FileExists(handshakeFolder + u"\\pcu.txt")) {
    if (const auto folder = platform::MapPath(handshakeFolder)) {
      std::vector<fs::path> taken;
      for (const auto& e : fs::directory_iterator(*folder, ec)) {
        std::string name = e.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "wait.txt") taken.push_back(e.path());
      }
      for (const fs::path& p : taken) fs::remove_all(p, ec);
      std::ofstream(*folder + "/wait.txt");
    }
  }
  platform::win::Reset();
  updater::ResetUpdaterState();
  updater::SetVariant(ceddk ? updater::Variant::Ceddk : updater::Variant::Q57);
  platform::win::SetResources(updater::UpdaterResources());
  updater::SetExitStep([](std::uint32_t) { throw Exited{}; });
  updater::SetTrace([&root](const std::string& line) {
    // The flashers run after the ten seconds; the main program is started
    // (or, on the CEDDK hardware, copied first) at the end.
    if (line == "sleep 10000" || line.rfind("start ", 0) == 0 || line.rfind("copy ", 0) == 0) {
      TakeAwayPrograms(root);
    }
  });
  try {
    updater::UpdaterWinMain(nullptr, nullptr, u"", platform::win::SW_SHOW);
  } catch (const Exited&) {
  }
  updater::SetTrace(nullptr);
  return 0;
}

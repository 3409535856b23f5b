// The harness side of a power cut: with the program dead, every file under
// the watched folder is put back to what its last sync kept (the shadow
// folder the preloaded shim fills, power_cut_shim.cc); a file created and
// never synced keeps its name but loses its content, as on a flash disk
// whose data never reached the medium.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace campaign {

namespace fs = std::filesystem;

// Installed programs are neither watched nor restored.
inline bool Watched(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext != ".exe" && ext != ".dll";
}

inline std::vector<fs::path> WatchedFiles(const fs::path& tree) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(tree, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec) && Watched(it->path())) files.push_back(fs::relative(it->path(), tree));
  }
  return files;
}

inline std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Everything on the disk now counts as kept: the starting point of a run.
inline void Baseline(const fs::path& tree, const fs::path& shadow) {
  std::error_code ec;
  fs::remove_all(shadow, ec);
  fs::create_directories(shadow);
  for (const fs::path& rel : WatchedFiles(tree)) {
    fs::create_directories((shadow / rel).parent_path());
    fs::copy_file(tree / rel, shadow / rel, fs::copy_options::overwrite_existing);
  }
}

// The power went: unsynced writes are dropped. Returns the files that
// changed.
inline std::vector<fs::path> Cut(const fs::path& tree, const fs::path& shadow) {
  std::vector<fs::path> changed;
  for (const fs::path& rel : WatchedFiles(tree)) {
    std::error_code ec;
    const fs::path kept = shadow / rel;
    if (fs::exists(kept, ec)) {
      if (Bytes(kept) != Bytes(tree / rel)) {
        fs::copy_file(kept, tree / rel, fs::copy_options::overwrite_existing);
        changed.push_back(rel);
      }
    } else if (fs::file_size(tree / rel, ec) != 0) {
      fs::resize_file(tree / rel, 0);
      changed.push_back(rel);
    }
  }
  return changed;
}

}  // namespace campaign

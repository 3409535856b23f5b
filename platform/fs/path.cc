#include "platform/fs/path.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/core/text.h"
#include "platform/fs/device_path.h"
#include "platform/fs/host_path.h"

namespace platform {

std::u16string DevicePath::Wide() const {
  return isWide_ ? std::u16string(wide_) : AnsiToWide(narrow_);
}

std::string DevicePath::Utf8() const {
  return isWide_ ? WideToUtf8(wide_) : WideToUtf8(AnsiToWide(narrow_));
}

// Folds ASCII letters and the Latin-1 capitals (U+00C0-U+00DE but U+00D7),
// which covers the names a device file system ever compared for us. Works on
// UTF-8 bytes so that entries whose names are not valid UTF-8 still compare.
std::string FoldNameCase(std::string_view utf8) {
  std::string out(utf8);
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      unsigned char d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
      ++i;
    }
  }
  return out;
}

namespace {

bool IsInside(const std::string& resolved, const std::string& realRoot) {
  if (resolved == realRoot) return true;
  if (realRoot == "/") return true;
  return resolved.size() > realRoot.size() &&
         resolved.compare(0, realRoot.size(), realRoot) == 0 &&
         resolved[realRoot.size()] == '/';
}

}  // namespace

bool NamesEqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && FoldNameCase(a) == FoldNameCase(b);
}

std::optional<std::string> RealPath(const std::string& hostPath) {
  char buf[PATH_MAX];
  if (!realpath(hostPath.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

bool HostPathInsideRoot(const std::string& hostPath) {
  auto realRoot = RealPath(DeviceRoot());
  auto resolved = RealPath(hostPath);
  return realRoot && resolved && IsInside(*resolved, *realRoot);
}

std::optional<std::string> MapPathUtf8(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') {
      std::string_view part = path.substr(start, i - start);
      start = i + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") return std::nullopt;
      parts.push_back(part);
    } else if (path[i] == '/' || path[i] == '\0') {
      // A slash is no separator on the device; here it would be one, and
      // "/etc/passwd" handed in as a device path must not reach the host.
      return std::nullopt;
    }
  }

  std::string host = DeviceRoot();
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  std::optional<std::string> realRoot;  // resolved on the first link met
  bool existing = true;                 // every component so far exists
  for (std::string_view part : parts) {
    std::string next = host + "/" + std::string(part);
    if (existing) {
      struct stat st;
      bool found = lstat(next.c_str(), &st) == 0;
      if (!found) {
        std::string folded = FoldNameCase(part);
        std::vector<std::string> matches;
        if (DIR* dir = opendir(host.c_str())) {
          while (dirent* e = readdir(dir)) {
            std::string_view name = e->d_name;
            if (name == "." || name == "..") continue;
            if (name.size() == part.size() && FoldNameCase(name) == folded) matches.emplace_back(name);
          }
          closedir(dir);
        }
        if (!matches.empty()) {
          // Two entries that differ only in case: take one that does not
          // depend on directory order.
          std::sort(matches.begin(), matches.end());
          next = host + "/" + matches.front();
          found = lstat(next.c_str(), &st) == 0;
        }
      }
      if (found && S_ISLNK(st.st_mode)) {
        if (!realRoot) realRoot = RealPath(DeviceRoot());
        auto target = RealPath(next);
        // A dangling link could still create a file wherever it points.
        if (!realRoot || !target || !IsInside(*target, *realRoot)) return std::nullopt;
      }
      existing = found;
    }
    host = std::move(next);
  }
  return host;
}

std::optional<std::string> MapPath(std::u16string_view devicePath) {
  return MapPathUtf8(WideToUtf8(devicePath));
}

std::optional<std::string> MapPath(std::string_view devicePath) {
  return MapPathUtf8(WideToUtf8(AnsiToWide(devicePath)));
}

}  // namespace platform

// Dirty and under-writeback pages of a file in the page cache, read with the
// cachestat system call: a flush that made a file durable leaves none of
// either. Kernels without the call answer nullopt; tests skip then.
#pragma once

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

namespace testing_support {

struct CachedPages {
  std::uint64_t dirty = 0;
  std::uint64_t writeback = 0;
};

inline std::optional<CachedPages> PagesNotOnDisk(const std::string& file) {
#ifndef SYS_cachestat
  constexpr long kCachestat = 451;  // the same number on every architecture
#else
  constexpr long kCachestat = SYS_cachestat;
#endif
  struct Range {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // to the end of the file
  } range;
  struct Stat {
    std::uint64_t cache, dirty, writeback, evicted, recentlyEvicted;
  } stat{};
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  long rc = syscall(kCachestat, fd, &range, &stat, 0);
  close(fd);
  if (rc != 0) return std::nullopt;
  return CachedPages{stat.dirty, stat.writeback};
}

}  // namespace testing_support

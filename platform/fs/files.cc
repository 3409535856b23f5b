/*
 * Carries out file and folder operations named by device paths on the host's file system, with
 * attribute bits and 100 ns file times on top of POSIX calls. A path is first mapped to a host
 * path, and a path that does not map makes the operation fail. Opens by file descriptor go through
 * one helper that turns away folders, FIFOs and sockets. CopyFile and WriteFile build a temporary
 * file beside the target and then give it the final name. MappedFolder and FileSearch each read a
 * folder once and afterwards answer from that listing, so later changes made by others do not show
 * in them.
 */
#include "platform/fs/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "platform/fs/host_path.h"
#include "platform/fs/path.h"

namespace platform {

namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kEpochDifference = 116444736000000000ull;

// One second is 10,000,000 intervals and one interval is 100 ns: 1 s and 250 ns after 1970 gives
// 116444736000000000 + 10000000 + 2. Times before 1970 become 0, since a negative count would wrap
// in the unsigned cast.
std::uint64_t ToFileTime(const struct timespec& ts) {
  if (ts.tv_sec < 0) return 0;
  return kEpochDifference + static_cast<std::uint64_t>(ts.tv_sec) * 10000000ull +
         static_cast<std::uint64_t>(ts.tv_nsec) / 100;
}

std::optional<std::string> Map(const DevicePath& path) { return MapPathUtf8(path.Utf8()); }

// write may take fewer bytes than offered, so the rest is offered again until nothing is left.
// After a failure, part of the data may already be in the file.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Opens a host path as a file (never a folder) with open(2) flags. A write
// never follows a link in the last component: a link on a USB disk named like
// a marker could otherwise truncate the results database. Files it creates
// are the owner's alone, whatever the umask (the device keeps the HV access
// code and the results).
// Opened without blocking and then set back to blocking: an open of a FIFO
// would otherwise wait for a writer, and a FIFO or socket is never a file.
int OpenAsFile(const std::string& host, int flags) {
  // Writing, creating and truncating all count as a write here; a plain read still follows a link.
  if ((flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC))) flags |= O_NOFOLLOW;
  int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  struct stat st;
  // The checks ask the open descriptor rather than the path, so they hold for the very object that
  // will be read or written, even if the name is changed meanwhile.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A created or renamed name lives in its folder, not in the file, so syncing the file alone does
// not make the name survive a power loss.
bool SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::string FolderOf(const std::string& host) {
  auto slash = host.rfind('/');
  // For "/a" the slash is at 0 and cutting there would leave an empty string, so the root is named
  // outright.
  return slash == 0 ? "/" : host.substr(0, slash);
}

// Case-folded glob over UTF-8 names: '*' any run, '?' one character.
bool GlobMatch(std::string_view pattern, std::string_view name) {
  // starP is the last '*' met and starN the place in the name where its run currently ends. On a
  // mismatch that run grows by one character and matching resumes behind the star. With "a*c" and
  // "abcc", the star first takes "b", the "c" after it matches too early, and so the star grows to
  // "bc" and the last "c" matches. Going back to the latest star is enough. The caller folds the
  // case of both texts beforehand.
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so "é" (two bytes) is passed by a
  // single '?' and a star never stops in the middle of a character.
  auto charLen = [](std::string_view s, std::size_t i) {
    std::size_t len = 1;
    while (i + len < s.size() && (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80) ++len;
    return len;
  };
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      n += charLen(name, n);
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      starN += charLen(name, starN);
      n = starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

std::uint32_t GetFileAttributes(const DevicePath& path) {
  auto host = Map(path);
  struct stat st;
  // stat follows links, so a link whose target is gone reads as missing.
  if (!host || stat(host->c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  std::uint32_t attrs = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  // Read-only means that nobody has a write bit: 0444 is, 0644 is not, because its owner may
  // write.
  if ((st.st_mode & 0222) == 0) attrs |= FILE_ATTRIBUTE_READONLY;
  return attrs;
}

bool FileExists(const DevicePath& path) {
  std::uint32_t attrs = GetFileAttributes(path);
  // The failure value is ruled out first, as its bits say nothing about a folder.
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsRegularFile(const DevicePath& path) {
  auto host = Map(path);
  struct stat st;
  // lstat looks at the name itself, so a link to a regular file does not count, unlike in
  // FileExists.
  return host && ::lstat(host->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsPlainFile(const DevicePath& path) {
  auto host = Map(path);
  if (!host) return false;
  std::string root = DeviceRoot();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (host->compare(0, root.size(), root) != 0) return false;
  // Every component below the root, the file's own last.
  struct stat st;
  // Each pass cuts the path at the next slash and tests that prefix without following links. With
  // root "/r" and path "/r/Disk/a.txt" the search starts at 3 and finds the slash at 7: "/r/Disk"
  // must be a real folder, then the whole path a regular file. A link anywhere on the way ends it
  // with false.
  for (std::size_t at = host->find('/', root.size() + 1);; at = host->find('/', at + 1)) {
    std::string prefix = at == std::string::npos ? *host : host->substr(0, at);
    if (::lstat(prefix.c_str(), &st) != 0) return false;
    if (at == std::string::npos) return S_ISREG(st.st_mode);
    if (!S_ISDIR(st.st_mode)) return false;
  }
}

bool MakeExecutable(const DevicePath& path) {
  auto host = Map(path);
  struct stat st;
  if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The other permission bits stay, so 0600 becomes 0711.
  return ::chmod(host->c_str(), st.st_mode | S_IXUSR | S_IXGRP | S_IXOTH) == 0;
}

bool DirectoryExists(const DevicePath& path) {
  std::uint32_t attrs = GetFileAttributes(path);
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDirectory(const DevicePath& path) {
  auto host = Map(path);
  if (!host) return false;
  if (mkdir(host->c_str(), 0700) == 0) return true;
  struct stat st;
  // A folder that is already there counts as success. errno is tested before stat, which could
  // overwrite it.
  return errno == EEXIST && stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const DevicePath& path) {
  auto host = Map(path);
  struct stat st;
  // lstat makes a link to a folder count as a link, so it can be deleted; its target is left
  // alone.
  if (!host || lstat(host->c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(host->c_str()) == 0;
}

bool RemoveDirectory(const DevicePath& path) {
  auto host = Map(path);
  // rmdir takes only an empty folder, so contents are never lost here.
  return host && rmdir(host->c_str()) == 0;
}

bool CopyFile(const DevicePath& src, const DevicePath& dst, bool overwrite) {
  auto from = Map(src);
  auto to = Map(dst);
  if (!from || !to) return false;
  int in = OpenAsFile(*from, O_RDONLY);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  struct stat dstSt;
  // An early refusal that saves the copying; without overwrite the link call below decides again,
  // as the target may appear in the meantime.
  if (stat(to->c_str(), &dstSt) == 0 && (S_ISDIR(dstSt.st_mode) || !overwrite)) {
    ::close(in);
    return false;
  }

  std::string folder = FolderOf(*to);
  // The temporary file has to be in the target's folder, because rename and link do not work
  // across file systems. "a.txt" is built as ".a.txt.copy-" and six characters that mkostemp fills
  // in, in place.
  std::string tmp = folder + "/." + to->substr(folder.size() + 1) + ".copy-XXXXXX";
  int out = mkostemp(tmp.data(), O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return false;
  }
  // mkostemp creates the file with mode 0600, so the source's permission bits are set by hand.
  bool ok = fchmod(out, st.st_mode & 0777) == 0;
  std::vector<char> buf(1 << 16);
  while (ok) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = WriteAll(out, buf.data(), static_cast<std::size_t>(n));
  }
  ::close(in);
  // The bytes reach the disk before the file gets its final name; otherwise a power loss could
  // leave that name on an incomplete file.
  ok = ok && fsync(out) == 0;
  // close stands first so that it runs even when an earlier step failed; it can also report a late
  // write error.
  ok = ::close(out) == 0 && ok;
  if (ok) {
    // Without overwrite, link() refuses an existing target atomically, so a
    // file created meanwhile by someone else is not replaced.
    if (overwrite) {
      ok = rename(tmp.c_str(), to->c_str()) == 0;
    } else {
      // After link the file has two names; the unlink below removes the temporary one.
      ok = link(tmp.c_str(), to->c_str()) == 0;
      // A file system without hard links: check, then rename.
      if (!ok && errno != EEXIST && lstat(to->c_str(), &dstSt) != 0)
        ok = rename(tmp.c_str(), to->c_str()) == 0;
    }
  }
  unlink(tmp.c_str());  // after rename it is already gone
  if (ok) SyncFolder(folder);
  return ok;
}

std::optional<std::uint64_t> GetLastWriteTime(const DevicePath& path) {
  auto host = Map(path);
  struct stat st;
  if (!host || stat(host->c_str(), &st) != 0) return std::nullopt;
  return ToFileTime(st.st_mtim);
}

std::optional<std::string> ReadFile(const DevicePath& path) {
  auto host = Map(path);
  if (!host) return std::nullopt;
  int fd = OpenAsFile(*host, O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::string data;
  struct stat st;
  // The size only saves reallocations. The loop reads to the end of the file, so one that grows or
  // reports size 0 is still read whole. An empty file gives an empty string, not nullopt.
  if (fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 14];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

namespace {

// Reads until the buffer is full or the file ends; the count read, or -1.
ssize_t ReadFull(int fd, char* buf, std::size_t size) {
  // A single read may return less than asked before the end of the file. SameContents needs full
  // blocks, or equal files read in different portions would seem to differ.
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, buf + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

bool SameContents(const DevicePath& a, const DevicePath& b) {
  auto hostA = Map(a);
  auto hostB = Map(b);
  if (!hostA || !hostB) return false;
  int fdA = OpenAsFile(*hostA, O_RDONLY);
  if (fdA < 0) return false;
  int fdB = OpenAsFile(*hostB, O_RDONLY);
  if (fdB < 0) {
    ::close(fdA);
    return false;
  }
  struct stat stA, stB;
  bool same = fstat(fdA, &stA) == 0 && fstat(fdB, &stB) == 0 && stA.st_size == stB.st_size;
  std::vector<char> bufA(1 << 16), bufB(1 << 16);
  while (same) {
    ssize_t nA = ReadFull(fdA, bufA.data(), bufA.size());
    ssize_t nB = ReadFull(fdB, bufB.data(), bufB.size());
    // The test for -1 comes before the cast, which would turn it into a huge length for memcmp.
    // Two files of 70000 bytes compare 65536, then 4464, then 0 bytes, and the empty block ends
    // the loop with the result still true.
    same = nA >= 0 && nA == nB && std::memcmp(bufA.data(), bufB.data(), static_cast<std::size_t>(nA)) == 0;
    if (nA <= 0) break;
  }
  ::close(fdA);
  ::close(fdB);
  return same;
}

bool WriteFile(const DevicePath& path, std::string_view bytes) {
  auto host = Map(path);
  if (!host) return false;
  struct stat st;
  const bool exists = ::lstat(host->c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return false;  // a link, a folder, a device
  // A new file renamed into place, never the old one truncated: a file a disk
  // carries may be a second name (a hard link) of one of the device's own
  // files, the results database among them, whose bytes must stay. A file
  // that was there keeps the access it had.
  const std::string folder = FolderOf(*host);
  std::string tmp = folder + "/." + host->substr(folder.size() + 1) + ".write-XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // A new file keeps the 0600 that mkostemp gave it. Nothing is synced here; FlushFile is the
  // separate step for that.
  bool ok = (!exists || fchmod(fd, st.st_mode & 0777) == 0) && WriteAll(fd, bytes.data(), bytes.size());
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(tmp.c_str(), host->c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

std::optional<MappedFolder> MappedFolder::Map(const DevicePath& folder) {
  // The qualifier is needed because the member function of the same name hides the free one.
  auto host = platform::Map(folder);
  if (!host) return std::nullopt;
  DIR* dir = opendir(host->c_str());
  if (!dir) return std::nullopt;
  MappedFolder mapped(std::move(*host));
  while (dirent* e = readdir(dir)) {
    std::string_view name = e->d_name;
    if (name != "." && name != "..") mapped.names_.emplace(name);
  }
  closedir(dir);
  // names_ holds the exact spellings, folded_ the spellings grouped under their case-folded form;
  // every change must keep the two in step.
  for (const std::string& name : mapped.names_) mapped.folded_[FoldNameCase(name)].insert(name);
  return mapped;
}

std::optional<std::string> MappedFolder::Resolve(std::u16string_view name) const {
  std::string utf8 = WideToUtf8(name);
  // The explicit length 3 makes the NUL part of the set; as a plain C string the set would end
  // before it. Without separators or dot names, the result stays directly inside the folder.
  if (utf8.empty() || utf8 == "." || utf8 == ".." ||
      utf8.find_first_of(std::string_view("\\/\0", 3)) != std::string::npos)
    return std::nullopt;
  if (names_.count(utf8)) return utf8;
  // Of two names differing only in case, the first in order, as MapPath takes.
  auto folded = folded_.find(FoldNameCase(utf8));
  // With "Log.txt" stored, "LOG.TXT" gives "Log.txt". An unknown name comes back as given, ready
  // to be created, so a result does not mean that the file exists. Taking begin() relies on no
  // group in folded_ being empty.
  return folded == folded_.end() ? utf8 : *folded->second.begin();
}

void MappedFolder::Remember(const std::string& stored) {
  if (names_.insert(stored).second) folded_[FoldNameCase(stored)].insert(stored);
}

bool MappedFolder::WriteFile(std::u16string_view name, std::string_view bytes) {
  auto stored = Resolve(name);
  if (!stored) return false;
  int fd = OpenAsFile(host_ + "/" + *stored, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return false;
  // Recorded before the bytes are written, because the open has already created the file even if
  // the write then fails.
  Remember(*stored);
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  return ::close(fd) == 0 && ok;
}

bool MappedFolder::DeleteFile(std::u16string_view name) {
  auto stored = Resolve(name);
  // Resolve also returns names it does not know, so presence is checked separately.
  if (!stored || !names_.count(*stored)) return false;
  // unlink refuses a folder and removes a link itself.
  if (unlink((host_ + "/" + *stored).c_str()) != 0) return false;
  names_.erase(*stored);
  auto folded = folded_.find(FoldNameCase(*stored));
  folded->second.erase(*stored);
  // An emptied group has to go, since Resolve takes the first element of any group it finds.
  if (folded->second.empty()) folded_.erase(folded);
  return true;
}

std::optional<std::string> MappedFolder::HostPath(std::u16string_view name) const {
  auto stored = Resolve(name);
  if (!stored || !names_.count(*stored)) return std::nullopt;
  return host_ + "/" + *stored;
}

bool AppendFile(const DevicePath& path, std::string_view bytes) {
  auto host = Map(path);
  if (!host) return false;
  // O_APPEND puts each write at the current end of the file, even when others append to it too.
  int fd = OpenAsFile(*host, O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  return ::close(fd) == 0 && ok;
}

FilePtr OpenFile(const DevicePath& path, const char* mode) {
  if (!mode || !*mode) return nullptr;
  bool plus = std::string_view(mode).find('+') != std::string_view::npos;
  int flags;
  switch (mode[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return nullptr;
  }
  auto host = Map(path);
  if (!host) return nullptr;
  int fd = OpenAsFile(*host, flags);
  if (fd < 0) return nullptr;
  // Only the first letter and a plus reach fdopen, so "rb+" becomes "r+"; without a plus the
  // second character already ends the string.
  char cleanMode[3] = {mode[0], plus ? '+' : '\0', '\0'};
  std::FILE* f = fdopen(fd, cleanMode);
  // On success the stream owns the descriptor; on failure it is still ours to close.
  if (!f) ::close(fd);
  return FilePtr(f);
}

std::string ReadWord(std::FILE* file) {
  std::string word;
  if (!file) return word;
  auto isBlank = [](int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  std::size_t scanned = 0;
  // Leading blanks count towards the limit as well, so a file of endless blanks cannot hold the
  // call. Past the limit it reports EOF without touching the file.
  auto next = [&] { return scanned++ < kMaxWordScan ? std::getc(file) : EOF; };
  int c;
  do {
    c = next();
  } while (c != EOF && isBlank(c));
  while (c != EOF && !isBlank(c) && word.size() < kMaxWord) {
    word.push_back(static_cast<char>(c));
    // At the length limit no further character is read, so the rest of a long word stays in the
    // file for the next call. Otherwise the blank that ends a word is consumed.
    if (word.size() < kMaxWord) c = next();
  }
  return word;
}

struct FileSearch::Impl {
  std::vector<FindEntry> entries;
  std::size_t next = 0;
};

FileSearch::FileSearch() : impl_(std::make_unique<Impl>()) {}
FileSearch::~FileSearch() = default;

std::unique_ptr<FileSearch> FileSearch::First(const DevicePath& pattern, FindEntry* first,
                                              bool foldersOnly) {
  std::string text = pattern.Utf8();
  auto slash = text.rfind('\\');
  // "\Disk\*.txt" splits into folder "\Disk" and pattern "*.txt"; wildcards are honoured only in
  // the last part.
  std::string folderPath = slash == std::string::npos ? std::string() : text.substr(0, slash);
  std::string namePattern = slash == std::string::npos ? text : text.substr(slash + 1);
  if (namePattern.empty()) return nullptr;
  auto folder = MapPathUtf8(folderPath);
  if (!folder) return nullptr;
  bool wildcard = namePattern.find_first_of("*?") != std::string::npos;
  // Taken literally, "*.*" would miss names without a dot.
  if (namePattern == "*.*") namePattern = "*";  // the device's "every entry"
  std::string folded = FoldNameCase(namePattern);

  DIR* dir = opendir(folder->c_str());
  if (!dir) return nullptr;
  std::unique_ptr<FileSearch> search(new FileSearch());
  std::vector<std::pair<std::string, FindEntry>> found;
  while (dirent* e = readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    bool match = wildcard ? GlobMatch(folded, FoldNameCase(name)) : NamesEqualNoCase(namePattern, name);
    if (!match) continue;
    struct stat st;
    std::string host = *folder + "/" + std::string(name);
    // An entry that vanished since readdir is skipped. lstat describes a link itself, so
    // foldersOnly leaves out links to folders.
    if (lstat(host.c_str(), &st) != 0) continue;
    if (foldersOnly && !S_ISDIR(st.st_mode)) continue;
    FindEntry entry;
    entry.name = Utf8ToWide(name);
    entry.isDirectory = S_ISDIR(st.st_mode);
    entry.lastWriteTime = ToFileTime(st.st_mtim);
    entry.size = static_cast<std::uint64_t>(st.st_size);
    found.emplace_back(std::string(name), std::move(entry));
  }
  closedir(dir);
  if (found.empty()) return nullptr;
  // An exact name that exists in two cases: the exact spelling first.
  std::sort(found.begin(), found.end(), [&](const auto& a, const auto& b) {
    // readdir promises no order, so sorting by name also makes the results repeatable.
    bool ea = a.first == namePattern, eb = b.first == namePattern;
    return ea != eb ? ea : a.first < b.first;
  });
  for (auto& f : found) search->impl_->entries.push_back(std::move(f.second));
  // A plain name yields one entry at most, even if the folder holds it in several cases.
  if (!wildcard) search->impl_->entries.resize(1);
  // The first entry is handed out here, so the caller's own Next goes on with the second. A null
  // pointer still moves on by one.
  if (!search->Next(first)) return nullptr;
  return search;
}

bool FileSearch::Next(FindEntry* entry) {
  if (impl_->next >= impl_->entries.size()) return false;
  if (entry) *entry = impl_->entries[impl_->next];
  ++impl_->next;
  return true;
}

void FlushFlashDisk() {
  int fd = ::open(DeviceRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The descriptor only selects the file system: everything pending on the one that holds the
  // device root is written, not just files below it.
  syncfs(fd);
  ::close(fd);
}

bool FlushFile(const DevicePath& path, bool folderToo) {
  auto host = Map(path);
  if (!host) return false;
  int fd = OpenAsFile(*host, O_RDONLY);
  if (fd < 0) return false;
  // The bytes and the size, not the times: reading the file back is what
  // must survive, and the times would cost a journal commit of their own.
  bool ok = fdatasync(fd) == 0;
  ::close(fd);
  // SyncFolder stands first so that the folder is synced even if the file's sync failed.
  if (folderToo) ok = SyncFolder(FolderOf(*host)) && ok;
  return ok;
}

bool ReplaceFile(const DevicePath& from, const DevicePath& to) {
  auto src = Map(from);
  auto dst = Map(to);
  if (!src || !dst) return false;
  struct stat st;
  if (stat(dst->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  // rename swaps the target in one step, so a reader sees the old file or the new one. Between two
  // file systems it fails, and both files stay as they were.
  if (rename(src->c_str(), dst->c_str()) != 0) return false;
  SyncFolder(FolderOf(*dst));
  // A move between folders changes both, so the source's folder is synced too, after the new name.
  if (FolderOf(*src) != FolderOf(*dst)) SyncFolder(FolderOf(*src));
  return true;
}

}  // namespace platform

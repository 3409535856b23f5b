// Files and folders of the device, named by device paths (see path.h).
//
// Every operation maps its path first; a path that MapPath refuses fails the
// operation like a missing file. Expected failures are results, never
// exceptions. All operations are safe from any thread; two threads working on
// the same file get what the host file system gives them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/fs/device_path.h"

namespace platform {

// Attribute bits as the device reports them.
constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr std::uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// The entry's attributes, or INVALID_FILE_ATTRIBUTES when it does not exist
// (or a link in its path does not resolve). A file has FILE_ATTRIBUTE_NORMAL,
// a folder FILE_ATTRIBUTE_DIRECTORY; READONLY when nobody may write it.
std::uint32_t GetFileAttributes(const DevicePath& path);
// True for an existing entry that opens as a file: a folder of that name
// counts as missing.
bool FileExists(const DevicePath& path);
bool DirectoryExists(const DevicePath& path);

// Creates one folder (the owner's alone); its parent must exist. An existing folder is success, an
// existing file of that name is failure.
bool CreateDirectory(const DevicePath& path);
// Deletes a file (a link is removed itself, never its target); fails on a
// folder.
bool DeleteFile(const DevicePath& path);
// Removes an empty folder.
bool RemoveDirectory(const DevicePath& path);

// Copies src to dst, keeping the source's permission bits. The bytes go to a
// temporary file in dst's folder which is then renamed over dst, so a program
// or library that has dst open or mapped keeps its old file intact. With
// overwrite false an existing dst makes the copy fail. Failure leaves dst as
// it was.
bool CopyFile(const DevicePath& src, const DevicePath& dst, bool overwrite);

// True for a regular file that is not a link (an entry a package may carry).
bool IsRegularFile(const DevicePath& path);
// True for a regular file reached without any link, neither the file itself
// nor a folder on its way below the device root: what a removable disk's
// marker or package file must be, since a disk can carry links to the
// device's own files.
bool IsPlainFile(const DevicePath& path);
// Lets everybody run the file (an installed program or library: a package
// medium need not carry permission bits).
bool MakeExecutable(const DevicePath& path);

// Last-write time as 100 ns counts since 1601-01-01 (UTC), or nullopt.
std::optional<std::uint64_t> GetLastWriteTime(const DevicePath& path);

// The whole file, or nullopt when it does not open as a file.
std::optional<std::string> ReadFile(const DevicePath& path);
// True when both open as files and hold the same bytes. Compares piece by
// piece: a program's start compares libraries of megabytes, and reading both
// whole would cost it far more than the comparison.
bool SameContents(const DevicePath& a, const DevicePath& b);
// Creates or replaces the file with exactly these bytes. Like AppendFile and
// OpenFile for writing, it never writes through a link in the last component
// (that fails), and a file it creates is the owner's alone (0600). The bytes
// go to a new file renamed over the old one (which keeps its permission
// bits), so a file that is also reached by another name (a hard link on a
// disk) is replaced under this name only and never changed.
bool WriteFile(const DevicePath& path, std::string_view bytes);
// Appends the bytes in one write, creating the file when missing.
bool AppendFile(const DevicePath& path, std::string_view bytes);

// A device folder mapped once, for work on many of its entries: an export
// writes, archives and deletes thousands of files in one folder, and mapping
// each whole path again looked every component up anew and searched the
// folder for a case match of every new name.
//
// The folder's names are read when it is mapped. An entry name is one
// component (no '\\' or '/', not "." or ".."; anything else is refused) and
// is matched as MapPath matches names, the exact spelling first, then without
// regard to case, against the names read then and those written through this
// object since. A link is never followed: it is not written through, not
// handed out as a file to read, and deleting it removes the link.
// One object belongs to one thread at a time.
class MappedFolder {
 public:
  // Nullopt when MapPath refuses the folder or it cannot be read.
  static std::optional<MappedFolder> Map(const DevicePath& folder);

  // As WriteFile: creates or replaces the entry with exactly these bytes.
  bool WriteFile(std::u16string_view name, std::string_view bytes);
  // As DeleteFile: deletes a file entry, never a folder.
  bool DeleteFile(std::u16string_view name);
  // The host path of an existing entry, for code that reads host files (the
  // zip writer); nullopt for an entry that does not exist or is refused.
  std::optional<std::string> HostPath(std::u16string_view name) const;

 private:
  explicit MappedFolder(std::string host) : host_(std::move(host)) {}
  // The stored name `name` matches (itself when nothing matches), or nullopt
  // for a name that is refused.
  std::optional<std::string> Resolve(std::u16string_view name) const;
  void Remember(const std::string& stored);

  std::string host_;
  std::set<std::string> names_;                 // as stored
  std::map<std::string, std::set<std::string>> folded_;  // case-folded -> the stored names
};

// stdio streams over device paths, for callers that read word by word or seek.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
// fopen's modes ("r", "rb", "w+", "a+", ...). A folder never opens, nor does
// a FIFO or a socket: the open never waits for a peer that may never come
// (a marker on a disk can be swapped for a FIFO after its type was checked).
FilePtr OpenFile(const DevicePath& path, const char* mode);
// The next whitespace-separated word; an empty word when none is left. A
// file is outside input: one call reads at most kMaxWordScan bytes (blanks
// included) and keeps at most kMaxWord characters of the word, so that a
// huge file never fills the memory or holds the caller.
inline constexpr std::size_t kMaxWord = 64;
inline constexpr std::size_t kMaxWordScan = 4096;
std::string ReadWord(std::FILE* file);

// One entry of a folder search.
struct FindEntry {
  std::u16string name;  // as stored, without the folder
  bool isDirectory = false;
  std::uint64_t lastWriteTime = 0;  // as GetLastWriteTime
  std::uint64_t size = 0;
};

// A folder search: "folder\*" (every entry), "folder\*.db" ('*' and '?'
// wildcards, case ignored) or an exact name ("folder\melkaris.db", matched
// like MapPath matches names). "." and ".." are never returned; links are
// reported as files, so a recursive delete never follows one. The entries are
// read when the search starts, sorted by name.
class FileSearch {
 public:
  // Starts the search and fills *first. Returns null when nothing matches or
  // the folder cannot be read. foldersOnly returns folders and nothing else.
  static std::unique_ptr<FileSearch> First(const DevicePath& pattern, FindEntry* first,
                                           bool foldersOnly = false);
  // The next entry; false when the search is exhausted.
  bool Next(FindEntry* entry);

  FileSearch(const FileSearch&) = delete;
  FileSearch& operator=(const FileSearch&) = delete;
  ~FileSearch();

 private:
  FileSearch();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Flushes the file system that holds the device root (syncfs). Every failure
// is ignored: callers only ask for durability, they cannot act on a failure.
// It waits for every other writer on that file system too; FlushFile is the
// cheap form when the written files are known.
void FlushFlashDisk();

// Makes a file's written bytes durable (fdatasync), and with `folderToo` its
// folder's entries as well (a file created, renamed or deleted beside it, as
// a database's journal is). False when the file does not open or a sync
// fails.
bool FlushFile(const DevicePath& path, bool folderToo);
// Renames `from` over `to` in one step (an existing `to` is replaced whole:
// a reader sees the old file or the new one, never a mix) and makes the
// rename durable. Both must be on one file system. False leaves `to` as it
// was.
bool ReplaceFile(const DevicePath& from, const DevicePath& to);

}  // namespace platform

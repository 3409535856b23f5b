/*
 * Exercises calls that take backslash device paths against a temporary host folder that stands for
 * the device's root. A test makes its TempRoot before the first platform call, lays out entries in
 * it, then checks the outcome mostly from the host side with root.Read, stat or Listing. The same
 * rules return throughout: names match in any case, a path that climbs out is refused, and a
 * failed call leaves its target as it was. Some tests keep a descriptor or a link to an old file
 * to tell replacing it from writing it in place.
 */
#include "platform/fs/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/page_cache.h"
#include "tests/support/temp_root.h"

namespace {

using testing_support::TempRoot;

// Collects host names as stored, with the dot entries dropped; the set makes comparisons
// independent of readdir order. A folder that cannot be opened gives the same empty set as an
// empty one.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
  }
  return names;
}

TEST(FileAttributes, AFolderIsNotAFile) {
  TempRoot root;
  root.Write("FlashDisk/Melkaris/melkaris.db", "db");
  root.MakeDir("FlashDisk/Melkaris/Update/pcu.txt");  // only a folder of that name
  struct Case {
    const char16_t* path;
    bool file;
    bool folder;
  } cases[] = {
      {u"\\FlashDisk\\Melkaris\\melkaris.db", true, false},
      {u"\\flashdisk\\melkaris\\MELKARIS.DB", true, false},
      {u"\\FlashDisk\\Melkaris\\Update\\pcu.txt", false, true},
      {u"\\FlashDisk\\Melkaris\\nothing.db", false, false},
      {u"\\FlashDisk\\..\\..\\etc\\passwd", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FileExists(c.path), c.file) << platform::DevicePath(c.path).Utf8();
    EXPECT_EQ(platform::DirectoryExists(c.path), c.folder) << platform::DevicePath(c.path).Utf8();
    std::uint32_t attrs = platform::GetFileAttributes(c.path);
    // A file and a folder both have attributes; the invalid value is expected just for the missing
    // name and the path that climbs out.
    EXPECT_EQ(attrs == platform::INVALID_FILE_ATTRIBUTES, !c.file && !c.folder);
  }
  // Opening as a file fails on the folder, as the update hand-shake expects.
  EXPECT_EQ(platform::OpenFile(u"\\FlashDisk\\Melkaris\\Update\\pcu.txt", "r"), nullptr);
  EXPECT_FALSE(platform::ReadFile("\\FlashDisk\\Melkaris\\Update\\pcu.txt"));
  // The folder is empty, so a DeleteFile that fell back to removing folders would succeed here.
  EXPECT_FALSE(platform::DeleteFile("\\FlashDisk\\Melkaris\\Update\\pcu.txt"));
}

TEST(SameContents, ComparesEveryByteOfBothFiles) {
  TempRoot root;
  // Makes 196625 bytes: three full pieces of 65536 and a rest of 17, so the comparison has to
  // carry on past the first piece and handle a short last one.
  const std::string big(3 * 65536 + 17, 'x');  // pieces of 64 KiB and a rest
  std::string lastDiffers = big;
  lastDiffers.back() = 'y';
  std::string firstPieceDiffers = big;
  firstPieceDiffers[65535] = 'y';
  // The prefix row cuts b to exactly one piece: all of b matches, and the difference shows only in
  // a having more to read.
  struct Case {
    const char* name;
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {"equal, several pieces", big, big, true},
      {"both empty", "", "", true},
      {"last byte differs", big, lastDiffers, false},
      {"differs at a piece's end", big, firstPieceDiffers, false},
      {"one a prefix of the other", big, big.substr(0, 65536), false},
      {"one empty", "", "a", false},
  };
  for (const auto& c : cases) {
    root.Write("Windows/a.dll", c.a);
    root.Write("FlashDisk/Melkaris/b.dll", c.b);
    EXPECT_EQ(platform::SameContents(u"\\Windows\\a.dll", u"\\FlashDisk\\Melkaris\\b.dll"), c.same) << c.name;
  }
  // What does not open as a file is never the same as anything.
  root.MakeDir("Windows/folder.dll");
  // The last row left a.dll empty, so this also shows that a missing file is not taken for an
  // empty one.
  EXPECT_FALSE(platform::SameContents(u"\\Windows\\a.dll", u"\\Windows\\missing.dll"));
  EXPECT_FALSE(platform::SameContents(u"\\Windows\\missing.dll", u"\\Windows\\missing.dll"));
  EXPECT_FALSE(platform::SameContents(u"\\Windows\\folder.dll", u"\\Windows\\folder.dll"));
}

TEST(Folders, CreateRemoveAndDelete) {
  TempRoot root;
  root.MakeDir("FlashDisk/Melkaris");
  EXPECT_TRUE(platform::CreateDirectory("\\FlashDisk\\Melkaris\\BackupDB"));
  EXPECT_TRUE(platform::CreateDirectory("\\FlashDisk\\Melkaris\\BackupDB")) << "existing folder is success";
  EXPECT_TRUE(platform::CreateDirectory("\\flashdisk\\melkaris\\backupdb")) << "and in any case";
  // A single entry shows that the lower-case call found BackupDB and made no second folder beside
  // it.
  EXPECT_EQ(Listing(root / "FlashDisk/Melkaris"), std::set<std::string>{"BackupDB"});
  EXPECT_FALSE(platform::CreateDirectory("\\FlashDisk\\Melkaris\\No\\Parent"));

  root.Write("FlashDisk/Melkaris/BackupDB/file", "x");
  EXPECT_FALSE(platform::CreateDirectory("\\FlashDisk\\Melkaris\\BackupDB\\file")) << "a file is in the way";
  EXPECT_FALSE(platform::RemoveDirectory("\\FlashDisk\\Melkaris\\BackupDB")) << "not empty";
  EXPECT_TRUE(platform::DeleteFile("\\FlashDisk\\Melkaris\\BackupDB\\FILE"));
  EXPECT_FALSE(platform::DeleteFile("\\FlashDisk\\Melkaris\\BackupDB\\FILE")) << "already gone";
  EXPECT_TRUE(platform::RemoveDirectory("\\FlashDisk\\Melkaris\\BackupDB"));
  EXPECT_TRUE(Listing(root / "FlashDisk/Melkaris").empty());
}

TEST(CopyFile, ReplacesTheTargetAtomicallyAndKeepsPermissionBits) {
  TempRoot root;
  root.Write("USB HD/UPDATE/updaterQ57.a", "new program");
  ASSERT_EQ(chmod((root / "USB HD/UPDATE/updaterQ57.a").c_str(), 0755), 0);
  root.Write("FlashDisk/Melkaris/UpdaterQ57.exe", "old program");
  // The two files get different modes, 0755 and 0600, so the later check can tell which one the
  // result took.
  ASSERT_EQ(chmod((root / "FlashDisk/Melkaris/UpdaterQ57.exe").c_str(), 0600), 0);

  // A running program or loaded library holds the old file open.
  int held = open((root / "FlashDisk/Melkaris/UpdaterQ57.exe").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);

  ASSERT_TRUE(platform::CopyFile(u"\\USB HD\\UPDATE\\updaterQ57.a", u"\\FlashDisk\\Melkaris\\UpdaterQ57.exe", true));

  EXPECT_EQ(root.Read("FlashDisk/Melkaris/UpdaterQ57.exe"), "new program");
  struct stat st;
  ASSERT_EQ(stat((root / "FlashDisk/Melkaris/UpdaterQ57.exe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u) << "the copied program must stay executable";
  char buf[64] = {};
  // The held descriptor still refers to the old file, so the old text here means the new content
  // came in as a separate file under the same name. Reading one byte less than the zeroed buffer
  // keeps a terminator for the string comparison.
  ASSERT_GT(pread(held, buf, sizeof buf - 1, 0), 0);
  EXPECT_STREQ(buf, "old program") << "the file in use was written over in place";
  close(held);
  EXPECT_EQ(Listing(root / "FlashDisk/Melkaris"), std::set<std::string>{"UpdaterQ57.exe"})
      << "the temporary file stayed behind";
}

TEST(CopyFile, FailuresLeaveTheTargetAlone) {
  TempRoot root;
  // The explicit length 9 counts the zero byte, 4 + 1 + 4; without it the string would end after
  // "with".
  root.Write("a/src.db", std::string("with\0zero", 9));
  root.Write("a/dst.db", "keep");
  root.MakeDir("a/folder");
  EXPECT_FALSE(platform::CopyFile("\\a\\src.db", "\\a\\dst.db", false)) << "no overwrite asked";
  EXPECT_FALSE(platform::CopyFile("\\a\\missing.db", "\\a\\dst.db", true));
  EXPECT_FALSE(platform::CopyFile("\\a\\folder", "\\a\\dst.db", true)) << "a folder is no source";
  EXPECT_FALSE(platform::CopyFile("\\a\\src.db", "\\a\\folder", true)) << "a folder is no target";
  EXPECT_FALSE(platform::CopyFile("\\a\\src.db", "\\a\\..\\..\\escaped", true));
  EXPECT_EQ(root.Read("a/dst.db"), "keep");
  // The exact list shows that none of the failed copies left a temporary file or made a new entry
  // in the folder.
  EXPECT_EQ(Listing(root / "a"), (std::set<std::string>{"dst.db", "folder", "src.db"}));
  // A new target in a folder matched by case, and zero bytes copied whole.
  EXPECT_TRUE(platform::CopyFile("\\A\\SRC.DB", "\\A\\new.db", false));
  EXPECT_EQ(root.Read("a/new.db"), std::string("with\0zero", 9));
}

TEST(FileSearch, NeverYieldsDotEntriesAndReportsFoldersAndTimes) {
  TempRoot root;
  root.Write("Data/F1/1.HED", "h");
  root.Write("Data/F1/1.DAT", "d");
  root.Write("Data/F1.zip", "z");
  root.MakeDir("Data/F2");
  // Leaves the access time alone and sets the modification time to 1700000000 s. The expected
  // value below is (1700000000 + 11644473600) * 10000000 = 133444736000000000, the second term
  // being the seconds from 1601 to 1970.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (root / "Data/F1.zip").c_str(), times, 0), 0);

  // First opens the search and also delivers the first match, hence the loop that stores before it
  // asks for the next. A null search means no match and gives an empty list.
  auto collect = [](const char16_t* pattern, bool foldersOnly) {
    std::vector<platform::FindEntry> all;
    platform::FindEntry e;
    auto search = platform::FileSearch::First(pattern, &e, foldersOnly);
    if (!search) return all;
    do all.push_back(e);
    while (search->Next(&e));
    return all;
  };

  auto all = collect(u"\\Data\\*", false);
  // The checks go by position, so they also fix the order F1, F1.zip, F2; a dot entry would raise
  // the count.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].name, u"F1");
  EXPECT_TRUE(all[0].isDirectory);
  EXPECT_EQ(all[1].name, u"F1.zip");
  EXPECT_FALSE(all[1].isDirectory);
  // 2023-11-14 22:13:20 UTC in 100 ns units since 1601.
  EXPECT_EQ(all[1].lastWriteTime, 133444736000000000ull);
  EXPECT_EQ(all[2].name, u"F2");

  auto folders = collect(u"\\data\\*", true);
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0].name, u"F1");
  EXPECT_EQ(folders[1].name, u"F2");

  // The lower-case suffix matches 1.HED, and the result keeps the stored capitals; 1.DAT is left
  // out.
  auto heads = collect(u"\\Data\\F1\\*.hed", false);
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].name, u"1.HED");

  // An exact name gives the stored spelling, which BackupExists compares.
  auto exact = collect(u"\\DATA\\f1.ZIP", false);
  ASSERT_EQ(exact.size(), 1u);
  EXPECT_EQ(exact[0].name, u"F1.zip");
  EXPECT_EQ(platform::GetLastWriteTime(u"\\Data\\F1.zip").value_or(0), 133444736000000000ull);

  EXPECT_TRUE(collect(u"\\Data\\F2\\*", false).empty()) << "an empty folder has no entries at all";
  EXPECT_TRUE(collect(u"\\Data\\None\\*", false).empty());
  EXPECT_TRUE(collect(u"\\Data\\missing.db", false).empty());
}

TEST(FileSearch, ReportsALinkAsAFileSoADeleteNeverFollowsIt) {
  TempRoot root;
  root.Write("keep/precious", "x");
  root.MakeDir("Data");
  // The link leads to a folder, so a search that looked through it would report a directory, and a
  // caller deleting a tree could go on into keep.
  ASSERT_EQ(symlink((root / "keep").c_str(), (root / "Data/link").c_str()), 0);
  platform::FindEntry e;
  auto search = platform::FileSearch::First(u"\\Data\\*", &e);
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(e.name, u"link");
  EXPECT_FALSE(e.isDirectory);
  EXPECT_TRUE(platform::DeleteFile(u"\\Data\\link"));
  EXPECT_EQ(root.Read("keep/precious"), "x");
}

TEST(FileStreams, ReadWriteAppendAndWords) {
  TempRoot root;
  root.MakeDir("USB HD/UPDATE");
  // Six bytes with a zero and 0xFF among them, so text handling that stops at a zero or alters
  // high bytes would show.
  const std::string bytes("YES\0\x01\xFF", 6);
  ASSERT_TRUE(platform::WriteFile(u"\\USB HD\\update\\update.a", bytes));
  EXPECT_EQ(platform::ReadFile(u"\\USB HD\\UPDATE\\UPDATE.A").value_or(""), bytes);
  ASSERT_TRUE(platform::WriteFile(u"\\USB HD\\UPDATE\\update.a", " 2.14\n\tDONE "));
  EXPECT_EQ(root.Read("USB HD/UPDATE/update.a"), " 2.14\n\tDONE ") << "replace shortens the file";
  EXPECT_TRUE(platform::AppendFile(u"log.txt", "one\r\n"));
  EXPECT_TRUE(platform::AppendFile(u"log.txt", "two\r\n"));
  EXPECT_EQ(root.Read("log.txt"), "one\r\ntwo\r\n");

  auto f = platform::OpenFile(u"\\USB HD\\UPDATE\\UPDATE.A", "r");
  ASSERT_NE(f, nullptr);
  // Leading blanks are skipped, with newline and tab counted among them, so the second call goes
  // from 2.14 over both to DONE.
  EXPECT_EQ(platform::ReadWord(f.get()), "2.14");
  EXPECT_EQ(platform::ReadWord(f.get()), "DONE");
  EXPECT_EQ(platform::ReadWord(f.get()), "") << "no word left";
  EXPECT_EQ(platform::ReadWord(f.get()), "");

  root.Write("empty.a", "");
  auto empty = platform::OpenFile("empty.a", "rb");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(platform::ReadWord(empty.get()), "");

  auto w = platform::OpenFile("vorel.txt", "w+");
  ASSERT_NE(w, nullptr);
  std::fputs("abc", w.get());
  // Closes the stream, which writes out its buffer; before that, abc may still be in memory and
  // not in the file.
  w.reset();
  EXPECT_EQ(root.Read("vorel.txt"), "abc");
  EXPECT_EQ(platform::OpenFile("missing.txt", "r"), nullptr);
  EXPECT_EQ(platform::OpenFile("..\\x", "w"), nullptr);
}

// A write through a disk entry that linked to the results database
// truncated the database and wrote the marker's bytes into it.
TEST(FileStreams, AWriteNeverFollowsALinkInTheLastComponent) {
  TempRoot root;
  root.Write("FlashDisk/Melkaris/melkaris.db", "database");
  root.MakeDir("USB HD/UPDATE");
  ASSERT_EQ(symlink((root / "FlashDisk/Melkaris/melkaris.db").c_str(), (root / "USB HD/UPDATE/update.a").c_str()), 0);
  // Each entry returns whether the call succeeded, so one loop covers whole-file writes and stream
  // modes. For w the open alone could empty the database, so nothing needs to be written.
  const struct {
    const char* name;
    std::function<bool()> write;
  } cases[] = {
      {"WriteFile", [] { return platform::WriteFile(u"\\USB HD\\UPDATE\\update.a", "YES"); }},
      {"WriteFile, the name in another case", [] { return platform::WriteFile(u"\\USB HD\\UPDATE\\UPDATE.A", "YES"); }},
      {"AppendFile", [] { return platform::AppendFile(u"\\USB HD\\UPDATE\\update.a", "YES"); }},
      {"OpenFile w", [] { return platform::OpenFile(u"\\USB HD\\UPDATE\\update.a", "w") != nullptr; }},
      {"OpenFile a", [] { return platform::OpenFile(u"\\USB HD\\UPDATE\\update.a", "a") != nullptr; }},
      {"OpenFile r+", [] { return platform::OpenFile(u"\\USB HD\\UPDATE\\update.a", "r+") != nullptr; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.write());
    EXPECT_EQ(root.Read("FlashDisk/Melkaris/melkaris.db"), "database");
  }
  EXPECT_EQ(platform::ReadFile(u"\\USB HD\\UPDATE\\update.a").value_or(""), "database") << "reads still follow it";
}

// A marker on a disk that was a hard link to the results database: writing
// it truncated the database and wrote the marker's bytes into it (the
// refusal of links stops symbolic links only).
TEST(FileStreams, WriteFileReplacesAHardLinkedFileUnderItsOwnNameOnly) {
  TempRoot root;
  root.Write("FlashDisk/Melkaris/melkaris.db", "database");
  root.MakeDir("USB HD/UPDATE");
  // Both names now stand for the same file, and nothing in the entry marks it as a link; the chmod
  // below therefore changes the mode seen through both.
  ASSERT_EQ(::link((root / "FlashDisk/Melkaris/melkaris.db").c_str(), (root / "USB HD/UPDATE/UPDATE.A").c_str()), 0);
  ASSERT_EQ(::chmod((root / "USB HD/UPDATE/UPDATE.A").c_str(), 0640), 0);
  ASSERT_TRUE(platform::WriteFile(u"\\USB HD\\update\\update.a", "YES"));
  EXPECT_EQ(root.Read("FlashDisk/Melkaris/melkaris.db"), "database");
  EXPECT_EQ(root.Read("USB HD/UPDATE/UPDATE.A"), "YES") << "the entry under the name it had";
  struct stat st;
  ASSERT_EQ(::stat((root / "USB HD/UPDATE/UPDATE.A").c_str(), &st), 0);
  // One link means UPDATE.A is now a file of its own and no longer shares its content with the
  // database.
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its access";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root / "USB HD/UPDATE"), {}), 1)
      << "no temporary file is left beside it";
}

TEST(IsPlainFile, NoLinkOnTheWayNorAtTheEnd) {
  TempRoot root;
  root.Write("FlashDisk/Melkaris/melkaris.db", "database");
  root.Write("FlashDisk/Melkaris/UPDATE.A", "2.0");
  root.Write("USB HD/UPDATE/UPDATE.A", "2.0");
  root.MakeDir("USB HD2");
  root.MakeDir("Hard Disk/update");
  ASSERT_EQ(symlink((root / "FlashDisk/Melkaris/melkaris.db").c_str(), (root / "Hard Disk/update/update.a").c_str()), 0);
  // Here the last component is an ordinary file and the folder above it is the link, so checking
  // the end of the path alone would not be enough.
  ASSERT_EQ(symlink((root / "FlashDisk/Melkaris").c_str(), (root / "USB HD2/UPDATE").c_str()), 0);
  EXPECT_TRUE(platform::IsPlainFile(u"\\USB HD\\update\\update.a"));
  EXPECT_FALSE(platform::IsPlainFile(u"\\Hard Disk\\update\\update.a")) << "the file is a link";
  EXPECT_FALSE(platform::IsPlainFile(u"\\USB HD2\\UPDATE\\UPDATE.A")) << "its folder is a link";
  // The same path does exist for FileExists, which follows the folder link; the refusal comes from
  // IsPlainFile alone.
  EXPECT_TRUE(platform::FileExists(u"\\USB HD2\\UPDATE\\UPDATE.A"));
  EXPECT_FALSE(platform::IsPlainFile(u"\\USB HD\\UPDATE")) << "a folder";
  EXPECT_FALSE(platform::IsPlainFile(u"\\USB HD\\UPDATE\\missing"));
}

// A write that failed part way left its temporary file beside the target,
// one more for every failed write, until the disk was full of them.
TEST(FileStreams, AFailedWriteLeavesNoTemporaryFileBesideItsTarget) {
  TempRoot root;
  ASSERT_TRUE(platform::WriteFile(u"target", "old"));
  // A file size limit fails the write after the temporary file was made.
  struct sigaction ignore {}, saved {};
  // By default SIGXFSZ ends the process; once it is ignored, the oversized write fails with EFBIG
  // instead and WriteFile can return.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &saved), 0);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit small = limit;
  // Just the soft limit drops to 16 bytes: 4096 bytes exceed it, and with the hard limit untouched
  // the old value can be set again without privileges.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked after the limit and the handler are restored, since both apply
  // to the whole process and would disturb later output.
  const bool written = platform::WriteFile(u"target", std::string(4096, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::sigaction(SIGXFSZ, &saved, nullptr);
  EXPECT_FALSE(written) << "the write past the size limit succeeded";
  EXPECT_EQ(Listing(root / "."), std::set<std::string>{"target"}) << "the failed write left a file behind";
  EXPECT_EQ(root.Read("target"), "old") << "the failed write changed its target";
}

// Under umask 000 the files and folders the platform made were readable
// (and the folders writable) by every local user.
TEST(FileStreams, WhatItCreatesIsTheOwnersAloneWhateverTheUmask) {
  TempRoot root;
  // The umask belongs to the process, and 0 takes no bits away, so tight modes must come from the
  // calls themselves. They are checked with EXPECT, which carries on after a failure, so the old
  // mask is still restored.
  const mode_t saved = ::umask(0);
  EXPECT_TRUE(platform::WriteFile(u"written", "x"));
  EXPECT_TRUE(platform::AppendFile(u"appended", "x"));
  EXPECT_NE(platform::OpenFile(u"opened", "w"), nullptr);
  EXPECT_TRUE(platform::CreateDirectory(u"folder"));
  ::umask(saved);
  for (const char* name : {"written", "appended", "opened", "folder"}) {
    struct stat st;
    ASSERT_EQ(::stat((root / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 077, 0u) << name << " is open to others: " << std::oct << (st.st_mode & 0777);
  }
}

TEST(FlushFile, LeavesNothingOfTheFileOutsideTheDisk) {
  TempRoot root;
  root.MakeDir("FlashDisk/Melkaris");
  const std::string host = root / "FlashDisk/Melkaris/melkaris.db";
  // Pages just written sit dirty in the page cache until the kernel writes
  // them back on its own; a few tries find them still dirty.
  std::optional<testing_support::CachedPages> before;
  // Rewrites 1 MiB per attempt and stops at the first look that finds dirty pages. Without such a
  // start, the zero counts below would prove nothing about FlushFile.
  for (int attempt = 0; attempt < 5; ++attempt) {
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    std::string block(1 << 20, static_cast<char>('a' + attempt));
    ASSERT_EQ(write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    close(fd);
    before = testing_support::PagesNotOnDisk(host);
    if (!before) GTEST_SKIP() << "this kernel does not tell a file's dirty pages";
    if (before->dirty > 0) break;
  }
  ASSERT_GT(before->dirty, 0u) << "the written pages never stayed dirty long enough to look";

  for (bool folderToo : {false, true}) {
    EXPECT_TRUE(platform::FlushFile(u"\\FlashDisk\\Melkaris\\melkaris.db", folderToo));
    auto after = testing_support::PagesNotOnDisk(host);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->dirty, 0u) << "folder too: " << folderToo;
    // Pages in writeback are on their way but not yet stored, so dirty alone at 0 would not show
    // that the flush had finished.
    EXPECT_EQ(after->writeback, 0u) << "folder too: " << folderToo;
  }
  EXPECT_FALSE(platform::FlushFile(u"\\FlashDisk\\Melkaris\\missing.db", true));
  EXPECT_FALSE(platform::FlushFile(u"\\FlashDisk\\Melkaris", false)) << "a folder is no file";
}

TEST(ReplaceFile, SwapsTheWholeFileInOneStepAndFailuresKeepTheTarget) {
  TempRoot root;
  root.Write("BackupDB/Last/melkaris.db", "old copy");
  root.Write("BackupDB/Last/melkaris.db.part", "new copy");
  int held = open((root / "BackupDB/Last/melkaris.db").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_TRUE(platform::ReplaceFile(u"\\BackupDB\\Last\\melkaris.db.part", u"\\BackupDB\\Last\\melkaris.db"));
  EXPECT_EQ(root.Read("BackupDB/Last/melkaris.db"), "new copy");
  // The .part name must be gone as well: the source is used up by a successful replace.
  EXPECT_EQ(Listing(root / "BackupDB/Last"), std::set<std::string>{"melkaris.db"});
  char buf[16] = {};
  ASSERT_GT(pread(held, buf, sizeof buf - 1, 0), 0);
  EXPECT_STREQ(buf, "old copy") << "a reader of the old file saw it change under it";
  close(held);

  root.MakeDir("BackupDB/Last/folder");
  root.Write("BackupDB/Last/next.part", "next");
  EXPECT_FALSE(platform::ReplaceFile(u"\\BackupDB\\Last\\missing.part", u"\\BackupDB\\Last\\melkaris.db"));
  EXPECT_FALSE(platform::ReplaceFile(u"\\BackupDB\\Last\\next.part", u"\\BackupDB\\Last\\folder"));
  EXPECT_FALSE(platform::ReplaceFile(u"\\BackupDB\\Last\\next.part", u"\\BackupDB\\..\\..\\escaped"));
  EXPECT_EQ(root.Read("BackupDB/Last/melkaris.db"), "new copy");
  // A failed replace leaves its source too, so the caller still has the new content.
  EXPECT_EQ(root.Read("BackupDB/Last/next.part"), "next");
}

}  // namespace

namespace {

TEST(MappedFolder, MatchesNamesAsMapPathDoesAndWritesNewOnes) {
  TempRoot root;
  root.Write("Data/F1/12.HED", "old");
  root.Write("Data/F1/Mixed.DAT", "old");
  auto folder = platform::MappedFolder::Map(u"\\data\\f1");
  ASSERT_TRUE(folder) << "the folder is matched without regard to case, as MapPath does";

  EXPECT_TRUE(folder->WriteFile(u"12.HED", "new"));
  EXPECT_TRUE(folder->WriteFile(u"MIXED.dat", "replaced"));  // the existing entry, not a second one
  EXPECT_TRUE(folder->WriteFile(u"13.HED", "made"));
  // 13.HED was not there when the folder was mapped, so names written since then must be matched
  // in any case as well.
  EXPECT_TRUE(folder->WriteFile(u"13.hed", "made again"));  // the entry written just before
  EXPECT_EQ(Listing(root / "Data/F1"), (std::set<std::string>{"12.HED", "13.HED", "Mixed.DAT"}));
  EXPECT_EQ(root.Read("Data/F1/12.HED"), "new");
  EXPECT_EQ(root.Read("Data/F1/Mixed.DAT"), "replaced");
  EXPECT_EQ(root.Read("Data/F1/13.HED"), "made again");
  EXPECT_EQ(folder->HostPath(u"mixed.dat"), root / "Data/F1/Mixed.DAT");
  // HostPath answers for existing entries, unlike MapPath, which gives a path for a missing file
  // too.
  EXPECT_FALSE(folder->HostPath(u"14.HED")) << "no such entry";

  EXPECT_TRUE(folder->DeleteFile(u"13.HED"));
  EXPECT_FALSE(folder->DeleteFile(u"13.HED"));
  EXPECT_FALSE(folder->HostPath(u"13.hed"));
  EXPECT_EQ(Listing(root / "Data/F1"), (std::set<std::string>{"12.HED", "Mixed.DAT"}));

  EXPECT_FALSE(platform::MappedFolder::Map(u"\\Data\\None"));
  EXPECT_FALSE(platform::MappedFolder::Map(u"\\Data\\..\\..\\etc"));
}

// An entry name is one component: nothing written through a mapped folder
// lands outside it, and a link in it is never written or read through.
TEST(MappedFolder, RefusesOtherComponentsAndNeverFollowsALink) {
  TempRoot root;
  root.Write("keep/precious", "x");
  root.MakeDir("Data/F1");
  ASSERT_EQ(symlink((root / "keep/precious").c_str(), (root / "Data/F1/12.HED").c_str()), 0);
  auto folder = platform::MappedFolder::Map(u"\\Data\\F1");
  ASSERT_TRUE(folder);
  // The empty name and the single dot stand for the folder itself, the double dot for its parent,
  // and the other three hold a separator of either kind.
  for (const char16_t* name : {u"", u".", u"..", u"..\\x", u"a/b", u"a\\b"})
    EXPECT_FALSE(folder->WriteFile(name, "y")) << platform::DevicePath(name).Utf8();
  EXPECT_FALSE(folder->WriteFile(u"12.HED", "overwritten"));
  EXPECT_EQ(root.Read("keep/precious"), "x");
  EXPECT_TRUE(folder->DeleteFile(u"12.hed"));
  EXPECT_EQ(root.Read("keep/precious"), "x");
  EXPECT_EQ(Listing(root / "Data/F1"), std::set<std::string>{});
  // An accepted name with the parent in it would show here as x beside F1.
  EXPECT_EQ(Listing(root / "Data"), std::set<std::string>{"F1"});
}

// A marker swapped for a FIFO after its type was checked held the UI thread
// in the open for as long as no writer came.
TEST(FileStreams, AFifoNeverOpensAndTheOpenNeverWaits) {
  TempRoot root;
  ASSERT_EQ(::mkdir((root / "USB HD").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((root / "USB HD/UPDATE").c_str(), 0700), 0);
  const std::string fifo = root / "USB HD/UPDATE/UPDATE.A";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Runs on another thread because opening a FIFO for reading normally waits for a writer, which
  // would hold up the test here.
  auto opened = std::async(std::launch::async, [] { return platform::OpenFile(u"\\USB HD\\UPDATE\\UPDATE.A", "r"); });
  if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let the waiting open go, so that the test can end.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // The writer stays open until the reader's open has returned. The wait is needed in any case:
    // a future from std::async blocks in its destructor until its task ends.
    opened.wait();
    if (writer >= 0) ::close(writer);
    FAIL() << "opening a FIFO waited for a writer";
  }
  EXPECT_EQ(opened.get(), nullptr);
  EXPECT_EQ(platform::ReadFile(u"\\USB HD\\UPDATE\\UPDATE.A"), std::nullopt);
}

// A huge marker with no blank in it was read whole into one word.
TEST(FileStreams, ReadWordReadsABoundedPartOfAHugeFile) {
  TempRoot root;
  root.Write("UPDATE.A", std::string(4 * 1024 * 1024, '7'));
  auto f = platform::OpenFile("UPDATE.A", "r");
  ASSERT_NE(f, nullptr);
  // Of the 4194304 sevens the word takes 64, the longest it gets; the rest is not returned.
  EXPECT_EQ(platform::ReadWord(f.get()), std::string(64, '7'));
  EXPECT_LE(std::ftell(f.get()), 4096L);

  root.Write("BLANKS.A", std::string(1024 * 1024, ' ') + "2.0");
  auto blanks = platform::OpenFile("BLANKS.A", "r");
  ASSERT_NE(blanks, nullptr);
  // 2.0 starts at offset 1048576, far past the 4096 bytes searched, so the result is the same
  // empty string as at the end of a file.
  EXPECT_EQ(platform::ReadWord(blanks.get()), "") << "a word past the first 4096 bytes";
  EXPECT_LE(std::ftell(blanks.get()), 4096L);
}

}  // namespace

#include "platform/zip/zip_writer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <map>
#include <string>

#include "tests/support/temp_root.h"

namespace {

using testing_support::TempRoot;

struct Entry {
  std::string bytes;
  int method = -1;
};

// Reads every entry back with minizip's reader; nullopt-like false when the
// archive does not open.
bool ReadBack(const std::string& path, std::map<std::string, Entry>* entries) {
  unzFile uz = unzOpen64(path.c_str());
  if (!uz) return false;
  for (int rc = unzGoToFirstFile(uz); rc == UNZ_OK; rc = unzGoToNextFile(uz)) {
    unz_file_info64 info;
    char name[512];
    if (unzGetCurrentFileInfo64(uz, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    Entry e;
    e.method = static_cast<int>(info.compression_method);
    if (unzOpenCurrentFile(uz) != UNZ_OK) break;
    char buf[4096];
    int n;
    while ((n = unzReadCurrentFile(uz, buf, sizeof buf)) > 0) e.bytes.append(buf, static_cast<std::size_t>(n));
    // Closing checks the CRC of what was read.
    if (n < 0 || unzCloseCurrentFile(uz) != UNZ_OK) e.bytes = "<corrupt>";
    (*entries)[name] = e;
  }
  unzClose(uz);
  return true;
}

TEST(ZipWriter, WrittenArchiveReadsBackWithTheSameNamesAndBytes) {
  TempRoot root;
  std::string header(300, '\0');
  for (int i = 0; i < 300; ++i) header[i] = static_cast<char>(i * 7);
  root.Write("Data/F1/12.HED", header);
  root.Write("Data/F1/12.DAT", std::string(100, '\xFF'));
  root.Write("Data/F1/empty", "");

  platform::ZipWriter zip;
  ASSERT_TRUE(zip.Create(root / "Data/F1.zip"));
  EXPECT_TRUE(zip.AddFile(u"12.HED", root / "Data/F1/12.HED"));
  EXPECT_TRUE(zip.AddFile(u"12.DAT", root / "Data/F1/12.DAT"));
  EXPECT_TRUE(zip.AddFile(u"empty", root / "Data/F1/empty"));
  EXPECT_TRUE(zip.AddFile(u"\u00E9t\u00E9.HED", root / "Data/F1/12.HED"));
  EXPECT_TRUE(zip.Close());

  std::map<std::string, Entry> entries;
  ASSERT_TRUE(ReadBack(root / "Data/F1.zip", &entries)) << "minizip could not open the written archive";
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries["12.HED"].bytes, header);
  EXPECT_EQ(entries["12.DAT"].bytes, std::string(100, '\xFF'));
  EXPECT_EQ(entries["empty"].bytes, "");
  EXPECT_EQ(entries["\xC3\xA9t\xC3\xA9.HED"].bytes, header);
  EXPECT_EQ(entries["12.HED"].method, Z_DEFLATED);
}

TEST(ZipWriter, EmptyArchiveIsValidAndFailuresAreResults) {
  TempRoot root;
  root.MakeDir("Data/Folder");
  root.Write("Data/one", "1");
  {
    platform::ZipWriter zip;
    ASSERT_TRUE(zip.Create(root / "Data/empty.zip"));
    EXPECT_TRUE(zip.Close());
  }
  // Just the end-of-directory record with no entries: what the zip format
  // calls an empty archive. (minizip's own reader declines to open one, so the
  // bytes are checked instead.)
  EXPECT_EQ(root.Read("Data/empty.zip"), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  std::map<std::string, Entry> entries;

  platform::ZipWriter zip;
  EXPECT_FALSE(zip.AddFile(u"one", root / "Data/one")) << "nothing is open yet";
  EXPECT_FALSE(zip.Create(root / "No/Such/Folder.zip"));
  ASSERT_TRUE(zip.Create(root / "Data/partial.zip"));
  EXPECT_FALSE(zip.AddFile(u"missing", root / "Data/missing"));
  EXPECT_FALSE(zip.AddFile(u"Folder", root / "Data/Folder"));
  EXPECT_FALSE(zip.AddFile(u"sub\\one", root / "Data/one")) << "names are bare";
  EXPECT_FALSE(zip.AddFile(u"../one", root / "Data/one")) << "names are bare";
  EXPECT_TRUE(zip.AddFile(u"one", root / "Data/one"));
  EXPECT_TRUE(zip.Close());
  EXPECT_FALSE(zip.Close()) << "closing twice";
  ASSERT_TRUE(ReadBack(root / "Data/partial.zip", &entries));
  ASSERT_EQ(entries.size(), 1u) << "failed additions left entries behind";
  EXPECT_EQ(entries["one"].bytes, "1");
}


// An export archives its own work folder: a link placed there must not put
// what it points at (anywhere on the machine) into an archive that leaves it.
TEST(ZipWriter, ALinkIsNotArchived) {
  TempRoot root;
  root.Write("secret", "private");
  root.MakeDir("F");
  ASSERT_EQ(symlink((root / "secret").c_str(), (root / "F/12.HED").c_str()), 0);
  root.Write("F/12.DAT", "data");
  platform::ZipWriter zip;
  ASSERT_TRUE(zip.Create(root / "F.zip"));
  EXPECT_FALSE(zip.AddFile(u"12.HED", root / "F/12.HED"));
  EXPECT_TRUE(zip.AddFile(u"12.DAT", root / "F/12.DAT"));
  EXPECT_TRUE(zip.Close());
  std::map<std::string, Entry> entries;
  ASSERT_TRUE(ReadBack(root / "F.zip", &entries));
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries["12.DAT"].bytes, "data");
}

// Archives reach users' PCs and are compared there with earlier exports:
// their bytes (sizes, CRCs, the text flag, the times) must not change when
// the way entries are compressed does. The figures are those of the archive
// written by the writer that let minizip compress every entry itself.
TEST(ZipWriter, ArchiveBytesStayTheSameForAFixedSetOfFiles) {
  TempRoot root;
  std::string binary(300, '\0');
  for (int i = 0; i < 300; ++i) binary[i] = static_cast<char>((i * 131 + 7) % 256);
  std::string text;
  for (int i = 0; i < 30; ++i) text += "hello world ";
  std::string longText;  // more than one deflate block
  for (int i = 1; i <= 40000; ++i) longText += std::to_string(i * 7919 % 100003) + "\n";
  const std::pair<const char16_t*, std::string> files[] = {
      {u"1.HED", binary}, {u"1.DAT", text}, {u"empty", ""}, {u"long.txt", longText}};

  setenv("TZ", "UTC0", 1);
  tzset();
  platform::ZipWriter zip;
  ASSERT_TRUE(zip.Create(root / "F.zip"));
  for (const auto& [name, bytes] : files) {
    std::string narrow(name, name + std::char_traits<char16_t>::length(name));
    root.Write("F/" + narrow, bytes);
    struct timespec times[2] = {{1767323045, 0}, {1767323045, 0}};  // 2026-01-02 03:04:05
    ASSERT_EQ(utimensat(AT_FDCWD, (root / ("F/" + narrow)).c_str(), times, 0), 0);
    EXPECT_TRUE(zip.AddFile(name, root / ("F/" + narrow)));
  }
  EXPECT_TRUE(zip.Close());
  unsetenv("TZ");
  tzset();

  std::ifstream in(root / "F.zip", std::ios::binary);
  std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(archive.size(), 103325u);
  EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(archive.data()), static_cast<uInt>(archive.size())),
            2796697895u);
}

}  // namespace

// Writes zip archives with Deflate and no password, over minizip.
//
// Paths are host paths (UTF-8): map device paths with MapPath first. An
// archive without any file is a valid, empty archive. Every failure is a
// false result; a failed AddFile leaves the archive valid without that entry.
//
// One ZipWriter belongs to one thread at a time.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class ZipWriter {
 public:
  ZipWriter() = default;
  ~ZipWriter();  // closes an open archive
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Creates the archive, replacing any file at that path. Closes an archive
  // this object still had open.
  bool Create(const std::string& hostPath);
  // Adds the whole file at hostSource under a bare name ("12.HED": no folder
  // part, so no '/' or '\'), compressed with Deflate, stamped with the
  // source's last-write time. A source that is a link, a folder or anything
  // but a regular file is not added.
  bool AddFile(std::u16string_view name, const std::string& hostSource);
  // Writes the archive's directory and closes it.
  bool Close();
  bool IsOpen() const { return zip_ != nullptr; }

 private:
  void* zip_ = nullptr;       // minizip's zipFile
  void* deflater_ = nullptr;  // zlib's z_stream, made by the first AddFile
  std::string compressed_;    // an entry's compressed bytes, kept for the next
};

}  // namespace platform

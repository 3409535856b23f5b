#include "platform/zip/zip_writer.h"

#include <minizip/zip.h>
#include <zlib.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <time.h>

#include <algorithm>
#include <optional>

#include "platform/core/text.h"

namespace platform {

namespace {

// The whole regular file, and its last-write time; nullopt for a folder, a
// link (an archive holds only files the writer was handed, never what a
// link put in their place points at) or a read that fails part-way.
std::optional<std::string> ReadWhole(const std::string& path, time_t* mtime) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<std::string> data;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    *mtime = st.st_mtime;
    data.emplace();
    data->reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 14];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) data.reset();
      if (n <= 0) break;
      data->append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return data;
}

}  // namespace

ZipWriter::~ZipWriter() { Close(); }

bool ZipWriter::Create(const std::string& hostPath) {
  Close();
  zip_ = zipOpen64(hostPath.c_str(), APPEND_STATUS_CREATE);
  return zip_ != nullptr;
}

bool ZipWriter::AddFile(std::u16string_view name, const std::string& hostSource) {
  if (!zip_ || name.empty() || name.find_first_of(u"/\\") != std::u16string_view::npos) return false;
  // Read first, so that a source that fails part-way adds no broken entry.
  time_t mtime = 0;
  auto data = ReadWhole(hostSource, &mtime);
  if (!data) return false;

  zip_fileinfo info{};
  struct tm local {};
  localtime_r(&mtime, &local);
  info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
  info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
  info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
  info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
  info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
  info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);

  std::string utf8 = WideToUtf8(name);
  bool ascii = true;
  for (unsigned char c : utf8) ascii = ascii && c < 0x80;
  // Bit 11 tells readers that a non-ASCII name is UTF-8.
  const uLong flagBase = ascii ? 0 : 0x800;

  // The entry is compressed here with the archive's one compressor and handed
  // to minizip raw: minizip would set up and tear down a compressor of about
  // 270 KB for every entry, and an export writes thousands of small ones.
  // The deflate parameters are minizip's own, and a reset compressor writes
  // what a new one would, so the archive's bytes are the same.
  if (!deflater_) {
    auto* stream = new z_stream{};
    if (deflateInit2(stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
      delete stream;
      return false;
    }
    deflater_ = stream;
  }
  auto* stream = static_cast<z_stream*>(deflater_);
  if (deflateReset(stream) != Z_OK) return false;
  compressed_.resize(deflateBound(stream, static_cast<uLong>(data->size())));
  stream->next_in = reinterpret_cast<Bytef*>(data->data());
  stream->next_out = reinterpret_cast<Bytef*>(compressed_.data());
  // Fed in pieces a uInt can count; the output has room for all of it.
  int rc = Z_OK;
  std::size_t left = data->size();
  while (rc == Z_OK) {
    uInt piece = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    stream->avail_in = piece;
    stream->avail_out = static_cast<uInt>(
        std::min<std::size_t>(compressed_.size() - stream->total_out, 1u << 30));
    left -= piece;
    rc = deflate(stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
    left += stream->avail_in;
  }
  if (rc != Z_STREAM_END) return false;
  const std::size_t packed = stream->total_out;
  const uLong crc = crc32_z(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data->data()),
                            data->size());

  // minizip marks an entry the compressor found to be text in its internal
  // attributes; handed raw bytes it cannot tell, so it is told.
  info.internal_fa = stream->data_type == Z_TEXT ? 1 : 0;

  if (zipOpenNewFileInZip4_64(zip_, utf8.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                              nullptr, 0, 0, flagBase, data->size() >= 0xFFFFFFFFull) != ZIP_OK)
    return false;
  bool ok = true;
  for (std::size_t pos = 0; ok && pos < packed;) {
    unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(packed - pos, 1u << 20));
    ok = zipWriteInFileInZip(zip_, compressed_.data() + pos, chunk) == ZIP_OK;
    pos += chunk;
  }
  return zipCloseFileInZipRaw64(zip_, data->size(), crc) == ZIP_OK && ok;
}

bool ZipWriter::Close() {
  if (deflater_) {
    deflateEnd(static_cast<z_stream*>(deflater_));
    delete static_cast<z_stream*>(deflater_);
    deflater_ = nullptr;
  }
  if (!zip_) return false;
  int rc = zipClose(zip_, nullptr);
  zip_ = nullptr;
  return rc == ZIP_OK;
}

}  // namespace platform

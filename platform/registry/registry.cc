/*
 * Keeps named values in one text file and answers queries and writes on them by parsing the whole
 * file each time. A key object holds no data, only its normalised path, the file's path and the
 * access it was opened with. Queries go through Load and Parse to FindValue, and need no lock
 * because a write swaps in a complete new file. Writes go through Modify, which loads, edits,
 * serialises and renames while holding the lock. Open or Create must succeed before a query or a
 * write is accepted.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/core/root.h"
#include "platform/core/text.h"

namespace platform {

namespace {

// isDword decides which of dword and text counts; Serialise writes that one and ignores the other.
struct Value {
  std::string name;
  bool isDword = true;
  std::uint32_t dword = 0;
  std::string text;  // UTF-8
};

// The name is the whole path, such as "Drivers\Builtin", not its last part: the hive is a flat
// list, and parents are found by comparing prefixes.
struct Key {
  std::string name;
  std::vector<Value> values;
};

using Hive = std::vector<Key>;

// Only A to Z change. Bytes of multi-byte UTF-8 characters stay as they are, so accented letters
// that differ in case are different names.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool SameName(std::string_view a, std::string_view b) { return a.size() == b.size() && Lower(a) == Lower(b); }

// "\Drivers\\Builtin\" -> "Drivers\Builtin".
std::string NormaliseKey(std::u16string_view subKey) {
  // A path made only of backslashes ends up empty, which Open and Create refuse.
  std::string in = WideToUtf8(subKey), out;
  for (char c : in) {
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out.push_back(c);
  }
  // The loop never lets two backslashes stand together, so there is at most one to remove here.
  if (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

std::string Escape(std::string_view s) {
  std::string out;
  // The bytes are read as unsigned: as negative chars, the UTF-8 bytes from 0x80 up would pass the
  // test for control characters below.
  for (unsigned char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          // Room for a backslash, the x, two digits and the terminating zero: byte 0x1B becomes
          // \x1B.
          char buf[5];
          std::snprintf(buf, sizeof buf, "\\x%02X", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted string starting at s[pos] == '"'; pos ends after the quote.
std::optional<std::string> Unquote(std::string_view s, std::size_t& pos) {
  if (pos >= s.size() || s[pos] != '"') return std::nullopt;
  std::string out;
  for (++pos; pos < s.size(); ++pos) {
    char c = s[pos];
    if (c == '"') {
      ++pos;
      return out;
    }
    // A backslash that ends the input has nothing to escape and is kept; the string then has no
    // closing quote, so the result is nullopt.
    if (c != '\\' || pos + 1 >= s.size()) {
      out.push_back(c);
      continue;
    }
    char e = s[++pos];
    switch (e) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'x':
        // Both digits must be there before either is used: \x41 gives 4 * 16 + 1 = 65, the letter
        // A.
        if (pos + 2 < s.size() && HexDigit(s[pos + 1]) >= 0 && HexDigit(s[pos + 2]) >= 0) {
          out.push_back(static_cast<char>(HexDigit(s[pos + 1]) * 16 + HexDigit(s[pos + 2])));
          pos += 2;
        }
        break;
      default: out.push_back(e);
    }
  }
  return std::nullopt;
}

// A line that does not parse is skipped, so one bad hand edit costs only
// that line.
Hive Parse(std::string_view text) {
  Hive hive;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Accepts lines ended by CR LF, as some editors save them; a CR left in place would hide the
    // closing bracket of a header.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      // The name is taken as it stands, without unescaping, to match Serialise, which writes key
      // names unescaped.
      hive.push_back(Key{std::string(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    // Skips blank lines, comments and values that come before the first key header, which would
    // have no key to belong to.
    if (hive.empty() || line.empty() || line.front() != '"') continue;
    std::size_t pos = 0;
    auto name = Unquote(line, pos);
    if (!name || pos >= line.size() || line[pos] != '=') continue;
    std::string_view rest = line.substr(pos + 1);
    Value v;
    v.name = *name;
    if (rest.substr(0, 6) == "dword:") {
      std::string digits(rest.substr(6));
      char* endp = nullptr;
      // The digits are hexadecimal without a prefix: "dword:0000001F" gives 31. Any character left
      // over after the number rejects the line.
      unsigned long n = std::strtoul(digits.c_str(), &endp, 16);
      if (digits.empty() || *endp) continue;
      v.dword = static_cast<std::uint32_t>(n);
    } else {
      std::size_t p = 0;
      auto str = Unquote(rest, p);
      if (!str) continue;
      v.isDword = false;
      v.text = *str;
    }
    hive.back().values.push_back(std::move(v));
  }
  return hive;
}

// Writes only what the hive holds, so comments and lines that Parse skipped are gone after the
// next successful write. The first line starts with a semicolon, which Parse passes over.
std::string Serialise(const Hive& hive) {
  std::string out = "; HKEY_LOCAL_MACHINE of the device\n";
  for (const auto& key : hive) {
    out += "\n[" + key.name + "]\n";
    for (const auto& v : key.values) {
      out += "\"" + Escape(v.name) + "\"=";
      if (v.isDword) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08X", static_cast<unsigned>(v.dword));
        out += buf;
      } else {
        out += "\"" + Escape(v.text) + "\"";
      }
      out += "\n";
    }
  }
  return out;
}

// Only a regular file is read, opened without waiting: a FIFO put in its
// place would hold every program's start-up until something wrote to it.
// Anything else reads as an empty registry.
Hive Load(const std::string& file) {
  std::string text;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      char buf[4096];
      ssize_t n;
      // The body also runs after an interrupted read, when n is -1, so the append needs its own
      // check.
      while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) text.append(buf, static_cast<std::size_t>(n));
      }
    }
    ::close(fd);
  }
  return Parse(text);
}

// Returns the first match. The pointer is into the vector, so adding a key to the hive can
// invalidate it.
Key* FindKey(Hive& hive, std::string_view name) {
  for (auto& k : hive)
    if (SameName(k.name, name)) return &k;
  return nullptr;
}

bool KeyExists(const Hive& hive, std::string_view name) {
  // The added backslash makes the prefix end at a whole path part: "Drivers\Built" is not found
  // through "Drivers\Builtin\USBFN", but "Drivers\Builtin" is.
  std::string lower = Lower(name) + "\\";
  for (const auto& k : hive) {
    if (SameName(k.name, name)) return true;
    std::string kl = Lower(k.name);
    if (kl.compare(0, lower.size(), lower) == 0) return true;  // a key below it
  }
  return false;
}

// Goes on past the first matching key, since an edited file may list a key twice. The earliest
// match wins, and Store writes to the first listing, so a stored value is the one found here. The
// result points into the hive and must not outlive it.
const Value* FindValue(const Hive& hive, std::string_view key, std::string_view name) {
  for (const auto& k : hive) {
    if (!SameName(k.name, key)) continue;
    for (const auto& v : k.values)
      if (SameName(v.name, name)) return &v;
  }
  return nullptr;
}

// Runs edit(hive) under the registry lock and stores the result atomically.
// edit returns an error code; anything but ERROR_SUCCESS stores nothing.
template <typename Edit>
std::uint32_t Modify(const std::string& file, Edit edit) {
  // The lock has a file of its own because the rename replaces the registry file: a lock on that
  // would stay with the old one, and the next writer could lock the new one at the same time.
  int lock = OpenDevFile(file + ".lock", O_RDWR | O_CREAT);
  if (lock < 0) return ERROR_GEN_FAILURE;
  while (flock(lock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(lock);
      return ERROR_GEN_FAILURE;
    }
  }
  // Loaded only once the lock is held; a copy read earlier could lack another writer's change and
  // then overwrite it.
  Hive hive = Load(file);
  std::uint32_t rc = edit(hive);
  if (rc == ERROR_SUCCESS) {
    std::string text = Serialise(hive);
    // The temporary file sits in the same folder, so the rename stays within one file system and
    // replaces the old file in one step.
    std::string tmp = file + ".XXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    bool ok = fd >= 0;
    if (ok) {
      // The registry holds the HV access code: the owner's alone.
      fchmod(fd, 0600);
      const char* p = text.data();
      std::size_t left = text.size();
      while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A write may take only part of the text, so the loop goes on with the rest. A result of 0
        // counts as failure, or the loop could run for ever.
        ok = n > 0;
        if (ok) {
          p += n;
          left -= static_cast<std::size_t>(n);
        }
      }
      // The data must reach the disk before the rename, or a power cut could leave the new name on
      // an incomplete file.
      ok = ok && fsync(fd) == 0;
      // close stands first so that it runs even when an earlier step failed.
      ok = ::close(fd) == 0 && ok;
      ok = ok && rename(tmp.c_str(), file.c_str()) == 0;
      if (!ok) unlink(tmp.c_str());
      // The rename itself lives in the folder: until the folder is synced a
      // power cut can bring the old file back after the write was reported.
      if (ok) {
        auto slash = file.rfind('/');
        // "/a/dev/registry" gives "/a/dev", "/registry" gives "/", and a bare name gives the
        // working folder.
        std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
        int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
          fsync(dir);
          ::close(dir);
        }
      }
    }
    if (!ok) rc = ERROR_GEN_FAILURE;
  }
  ::close(lock);  // releases the flock
  return rc;
}

}  // namespace

std::uint32_t RegistryKey::Open(std::u16string_view subKey, Access access) {
  Close();
  std::string key = NormaliseKey(subKey);
  std::string file = DevPath("registry");
  // The check uses a copy of the file that is then dropped, so the key may be gone by the time of
  // a later call, which looks it up again.
  if (key.empty() || !KeyExists(Load(file), key)) return ERROR_FILE_NOT_FOUND;
  open_ = true;
  access_ = access;
  key_ = std::move(key);
  file_ = std::move(file);
  return ERROR_SUCCESS;
}

std::uint32_t RegistryKey::Create(std::u16string_view subKey) {
  Close();
  std::string key = NormaliseKey(subKey);
  // A line break would split the key's header line in the file.
  if (key.empty() || key.find_first_of("\r\n") != std::string::npos) return ERROR_INVALID_PARAMETER;
  std::string file = DevPath("registry");
  std::uint32_t rc = Modify(file, [&](Hive& hive) {
    // Every key on the way down is listed, as the device creates them.
    for (std::size_t pos = 0;; ++pos) {
      // For "A\B\C" the parts are "A", "A\B" and, when no backslash is left, the whole key, which
      // ends the loop. Keys already listed keep their spelling and values.
      pos = key.find('\\', pos);
      std::string part = key.substr(0, pos);
      if (!FindKey(hive, part)) hive.push_back(Key{part, {}});
      if (pos == std::string::npos) break;
    }
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  open_ = true;
  access_ = Access::Write;
  key_ = std::move(key);
  file_ = std::move(file);
  return ERROR_SUCCESS;
}

void RegistryKey::Close() {
  open_ = false;
  key_.clear();
  file_.clear();
}

std::uint32_t RegistryKey::QueryDword(std::u16string_view name, std::uint32_t* value) const {
  if (!open_) return ERROR_INVALID_HANDLE;
  if (!value) return ERROR_INVALID_PARAMETER;
  // Read afresh on each call, so values written by other processes since the key was opened are
  // seen.
  Hive hive = Load(file_);
  const Value* v = FindValue(hive, key_, WideToUtf8(name));
  if (!v) return ERROR_FILE_NOT_FOUND;
  if (!v->isDword) return ERROR_UNSUPPORTED_TYPE;
  *value = v->dword;
  return ERROR_SUCCESS;
}

std::uint32_t RegistryKey::QueryString(std::u16string_view name, std::u16string* value) const {
  if (!open_) return ERROR_INVALID_HANDLE;
  if (!value) return ERROR_INVALID_PARAMETER;
  Hive hive = Load(file_);
  const Value* v = FindValue(hive, key_, WideToUtf8(name));
  if (!v) return ERROR_FILE_NOT_FOUND;
  // A number is not turned into text, nor text into a number by QueryDword; on any error *value is
  // left alone.
  if (v->isDword) return ERROR_UNSUPPORTED_TYPE;
  *value = Utf8ToWide(v->text);
  return ERROR_SUCCESS;
}

namespace {

// Adds the value or replaces the one of that name. The key is looked up again under the lock,
// because the file may have changed since it was opened.
std::uint32_t Store(const std::string& file, const std::string& keyName, Value value) {
  return Modify(file, [&](Hive& hive) -> std::uint32_t {
    Key* key = FindKey(hive, keyName);
    if (!key) {
      // Listed only through a key below it: list it now.
      if (!KeyExists(hive, keyName)) return ERROR_FILE_NOT_FOUND;
      hive.push_back(Key{keyName, {}});
      // Taken after the push_back, which may move the vector's elements.
      key = &hive.back();
    }
    for (auto& v : key->values) {
      if (SameName(v.name, value.name)) {
        value.name = v.name;  // keeps the spelling it was created with
        // Replaces the whole value, so a string can take the place of a number and the other way
        // round.
        v = std::move(value);
        return ERROR_SUCCESS;
      }
    }
    key->values.push_back(std::move(value));
    return ERROR_SUCCESS;
  });
}

}  // namespace

std::uint32_t RegistryKey::SetDword(std::u16string_view name, std::uint32_t value) {
  if (!open_) return ERROR_INVALID_HANDLE;
  if (access_ != Access::Write) return ERROR_ACCESS_DENIED;
  // A new Value is a number by default, so only the name and the number need setting.
  Value v;
  v.name = WideToUtf8(name);
  v.dword = value;
  return Store(file_, key_, std::move(v));
}

std::uint32_t RegistryKey::SetString(std::u16string_view name, std::u16string_view value) {
  if (!open_) return ERROR_INVALID_HANDLE;
  if (access_ != Access::Write) return ERROR_ACCESS_DENIED;
  Value v;
  v.name = WideToUtf8(name);
  v.isDword = false;
  v.text = WideToUtf8(value);
  return Store(file_, key_, std::move(v));
}

}  // namespace platform

// kalvor-reg: sets up and inspects the device registry of a device root.
//
//   kalvor-reg [--root DIR] create KEY
//   kalvor-reg [--root DIR] set-dword KEY NAME VALUE    (decimal or 0x hex)
//   kalvor-reg [--root DIR] set-string KEY NAME TEXT
//   kalvor-reg [--root DIR] get KEY NAME                (prints the value)
//
// The root is DIR, else $KALVOR_ROOT, else "device" under the working folder.
// set-* create the key when missing, as a device image is laid out. Texts on
// the command line are UTF-8. Exit status: 0 done, 1 missing key or value or
// a failed write, 2 bad usage.
#include <errno.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/registry/registry.h"

namespace {

int Usage() {
  std::fputs(
      "usage: kalvor-reg [--root DIR] create KEY\n"
      "       kalvor-reg [--root DIR] set-dword KEY NAME VALUE\n"
      "       kalvor-reg [--root DIR] set-string KEY NAME TEXT\n"
      "       kalvor-reg [--root DIR] get KEY NAME\n",
      stderr);
  return 2;
}

int Fail(const char* what, const std::string& key, std::uint32_t rc) {
  std::fprintf(stderr, "kalvor-reg: %s %s: error %u\n", what, key.c_str(), static_cast<unsigned>(rc));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "--root") {
    setenv("KALVOR_ROOT", args[1].c_str(), 1);
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() < 2) return Usage();
  const std::string& cmd = args[0];
  const std::string& keyText = args[1];
  std::u16string key = platform::Utf8ToWide(keyText);
  platform::RegistryKey reg;

  if (cmd == "create" && args.size() == 2) {
    std::uint32_t rc = reg.Create(key);
    return rc == platform::ERROR_SUCCESS ? 0 : Fail("cannot create", keyText, rc);
  }
  if (cmd == "set-dword" && args.size() == 4) {
    const char* text = args[3].c_str();
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 0);
    if (!*text || *end || errno || v > 0xFFFFFFFFull) return Usage();
    std::uint32_t rc = reg.Create(key);
    if (rc == platform::ERROR_SUCCESS)
      rc = reg.SetDword(platform::Utf8ToWide(args[2]), static_cast<std::uint32_t>(v));
    return rc == platform::ERROR_SUCCESS ? 0 : Fail("cannot write", keyText, rc);
  }
  if (cmd == "set-string" && args.size() == 4) {
    std::uint32_t rc = reg.Create(key);
    if (rc == platform::ERROR_SUCCESS)
      rc = reg.SetString(platform::Utf8ToWide(args[2]), platform::Utf8ToWide(args[3]));
    return rc == platform::ERROR_SUCCESS ? 0 : Fail("cannot write", keyText, rc);
  }
  if (cmd == "get" && args.size() == 3) {
    std::uint32_t rc = reg.Open(key, platform::RegistryKey::Access::Read);
    if (rc != platform::ERROR_SUCCESS) return Fail("no key", keyText, rc);
    std::u16string name = platform::Utf8ToWide(args[2]);
    std::uint32_t dword = 0;
    std::u16string text;
    if ((rc = reg.QueryDword(name, &dword)) == platform::ERROR_SUCCESS) {
      std::printf("%u\n", static_cast<unsigned>(dword));
      return 0;
    }
    if ((rc = reg.QueryString(name, &text)) == platform::ERROR_SUCCESS) {
      std::printf("%s\n", platform::WideToUtf8(text).c_str());
      return 0;
    }
    return Fail("no value in", keyText, rc);
  }
  return Usage();
}

/*
 * Loads the built shared library with dlopen and checks what its callers depend on: which symbols
 * it exports, and who owns the reply memory. The fixture opens the library before a test and
 * closes it afterwards, and the tests reach it through addresses from dlsym. The exported names
 * come from running nm on the same file. The reply test calls the entry directly because it needs
 * the block itself, and it must free that block.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <set>
#include <string>

#include "platform/core/heap.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/bin_dir.h"

namespace {

using Entry = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::uint32_t*, std::uint8_t**, void*);

std::string LibraryPath() { return testing_support::BinDir() + "/Lunetra.so"; }

// The library's defined dynamic symbols, as the loader sees them.
std::set<std::string> ExportedSymbols() {
  std::set<std::string> names;
  const std::string command = "nm -D --defined-only '" + LibraryPath() + "'";
  FILE* nm = popen(command.c_str(), "r");
  if (nm == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, nm)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // nm prints the name as the last word of a line, so everything up to the last blank is
    // dropped.
    const auto blank = text.rfind(' ');
    names.insert(blank == std::string::npos ? text : text.substr(blank + 1));
  }
  EXPECT_EQ(pclose(nm), 0) << command << " failed";
  return names;
}

class RemoteContractTest : public remote_test::RemoteTest {
 protected:
  void SetUp() override {
    RemoteTest::SetUp();
    // RTLD_NOW resolves every function reference here, so a missing one fails the load instead of
    // a later call.
    handle_ = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (handle_) dlclose(handle_);
    RemoteTest::TearDown();
  }
  void* handle_ = nullptr;
};

TEST_F(RemoteContractTest, ExportsTheEntryTheCounterAndTheClassOnly) {
  EXPECT_NE(dlsym(handle_, "elaboraMessaggio"), nullptr) << "the entry under its unmangled name";
  const auto* counter = static_cast<const int*>(dlsym(handle_, "nLunetra"));
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(*counter, 0);
  using Ctor = void (*)(void*);
  using Assign = void* (*)(void*, const void*);
  // Member functions are called here as plain functions, with the object's address as the first
  // argument.
  auto ctor = reinterpret_cast<Ctor>(dlsym(handle_, "_ZN8CLunetraC1Ev"));
  auto assign = reinterpret_cast<Assign>(dlsym(handle_, "_ZN8CLunetraaSERKS_"));
  ASSERT_NE(ctor, nullptr) << "CLunetra::CLunetra()";
  ASSERT_NE(assign, nullptr) << "CLunetra::operator=";
  // The two bytes are complements, so any copied bit would show.
  unsigned char a[1] = {0x5A}, b[1] = {0xA5};
  ctor(a);
  EXPECT_EQ(assign(a, b), a);
  EXPECT_EQ(a[0], 0x5A) << "the assignment copies nothing";

  EXPECT_EQ(ExportedSymbols(), (std::set<std::string>{"elaboraMessaggio", "nLunetra", "_ZN8CLunetraC1Ev",
                                                     "_ZN8CLunetraC2Ev", "_ZN8CLunetraaSERKS_"}));
}

TEST_F(RemoteContractTest, ReplyBlockIsZeroFilledFromTheProcessHeap) {
  auto entry = reinterpret_cast<Entry>(dlsym(handle_, "elaboraMessaggio"));
  ASSERT_NE(entry, nullptr);
  Exec("INSERT INTO Location (Location_name) VALUES ('HALL')");
  struct Row {
    std::string request;
    std::uint32_t size;
    std::size_t block;
  } rows[] = {
      {"A", 3, 4},
      {remote_test::Bytes({0x01, 0x06, 0xC9, 2, 0, 0}), 6 + 24 + 7, 6 + 24 + 8},  // long: one byte more
      {remote_test::Bytes({0x01, 0x05, 0xB3, 0, 0}), 8, 8},
  };
  for (const Row& r : rows) {
    std::uint32_t size = 0;
    std::uint8_t* block = nullptr;
    EXPECT_EQ(entry(static_cast<std::uint32_t>(r.request.size()),
                    reinterpret_cast<const std::uint8_t*>(r.request.data()), &size, &block, nullptr),
              0u);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, r.size);
    // A block of the C library's heap, the one the process frees with.
    ASSERT_GE(malloc_usable_size(block), r.block);
    // For the long frame size is 37 and r.block is 38, so byte 37 must be zero; the short frame
    // has no spare byte to check.
    for (std::size_t i = size; i < r.block; ++i) EXPECT_EQ(block[i], 0) << "block byte " << i;
    platform::LocalFree(block);
  }
  std::uint32_t size = 99;
  // Both outputs start with values that are not empty, so the checks show that the entry clears
  // them when it has no reply.
  std::uint8_t* block = reinterpret_cast<std::uint8_t*>(&size);
  entry(1, reinterpret_cast<const std::uint8_t*>("B"), &size, &block, nullptr);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(size, 0u);
}

}  // namespace

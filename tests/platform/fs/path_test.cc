#include "platform/fs/path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "tests/support/temp_root.h"

namespace {

using testing_support::TempRoot;

// Layout shared by the table: existing names in the case the device stored.
void MakeLayout(const TempRoot& root) {
  root.Write("FlashDisk/Melkaris/melkaris.db", "db");
  root.Write("USB HD/UPDATE/UPDATE.A", "DONE");
  root.Write("FlashDisk/Melkaris/Sounds/rsult OK.wav", "RIFF");
  root.MakeDir("FlashDisk/Melkaris/Update");
  root.Write("Windows/Lunetra.dll", "lib");
}

struct MapCase {
  const char* device;  // device path handed in
  const char* host;    // expected host path under the root; nullptr = refused
};

TEST(MapPath, MapsDevicePathsComponentByComponent) {
  TempRoot root;
  MakeLayout(root);
  const MapCase cases[] = {
      // Exact names.
      {"\\FlashDisk\\Melkaris\\melkaris.db", "FlashDisk/Melkaris/melkaris.db"},
      {"\\USB HD\\UPDATE\\UPDATE.A", "USB HD/UPDATE/UPDATE.A"},
      {"\\FlashDisk\\Melkaris\\Sounds\\rsult OK.wav", "FlashDisk/Melkaris/Sounds/rsult OK.wav"},
      // Any case finds the stored name, component by component.
      {"\\FLASHDISK\\melkaris\\MELKARIS.DB", "FlashDisk/Melkaris/melkaris.db"},
      {"\\usb hd\\update\\update.a", "USB HD/UPDATE/UPDATE.A"},
      {"\\windows\\LUNETRA.DLL", "Windows/Lunetra.dll"},
      // "update" reuses the existing "Update"; the missing file keeps its case.
      {"\\FlashDisk\\Melkaris\\update\\duzevaz.hex", "FlashDisk/Melkaris/Update/duzevaz.hex"},
      // New components keep the case they are created with.
      {"\\FlashDisk\\Melkaris\\BackupDB\\Last\\melkaris.db", "FlashDisk/Melkaris/BackupDB/Last/melkaris.db"},
      {"\\Mounted_Volume\\Sounds\\action OK.wav", "Mounted_Volume/Sounds/action OK.wav"},
      // No leading backslash: against the root, which is the device's only
      // working folder.
      {"debugout.bin", "debugout.bin"},
      {"vorel.txt", "vorel.txt"},
      {"FlashDisk\\Melkaris\\melkaris.db", "FlashDisk/Melkaris/melkaris.db"},
      // Doubled or trailing separators and "." change nothing.
      {"\\FlashDisk\\\\Melkaris\\.\\melkaris.db", "FlashDisk/Melkaris/melkaris.db"},
      {"\\FlashDisk\\Melkaris\\", "FlashDisk/Melkaris"},
      // Escapes are refused.
      {"..\\..\\x", nullptr},
      {"\\FlashDisk\\..\\..\\etc\\passwd", nullptr},
      {"\\FlashDisk\\Melkaris\\..\\melkaris.db", nullptr},
      {"/etc/passwd", nullptr},
      {"\\FlashDisk\\/etc/passwd", nullptr},
      {"\\FlashDisk/../../x", nullptr},
  };
  for (const auto& c : cases) {
    auto mapped = platform::MapPath(std::string_view(c.device));
    if (!c.host) {
      EXPECT_FALSE(mapped.has_value()) << c.device << " should be refused, got " << mapped.value_or("");
    } else {
      EXPECT_EQ(mapped.value_or("<refused>"), root / c.host) << c.device;
    }
  }
}

TEST(MapPath, WideAndNarrowFormsAgree) {
  TempRoot root;
  MakeLayout(root);
  EXPECT_EQ(platform::MapPath(u"\\flashdisk\\MELKARIS\\Melkaris.DB").value_or(""),
            root / "FlashDisk/Melkaris/melkaris.db");
  // A wide name outside ASCII survives the round trip and matches its
  // capital form, as the device's file system would.
  root.Write("FlashDisk/Melkaris/Data/\xC3\xA9tude/1.HED", "h");
  EXPECT_EQ(platform::MapPath(u"\\FlashDisk\\Melkaris\\Data\\\u00C9TUDE\\1.HED").value_or(""),
            root / "FlashDisk/Melkaris/Data/\xC3\xA9tude/1.HED");
  // The narrow form is the device's 8-bit text: 0xC9 is 'É'.
  EXPECT_EQ(platform::MapPath(std::string_view("\\FlashDisk\\Melkaris\\Data\\\xC9TUDE")).value_or(""),
            root / "FlashDisk/Melkaris/Data/\xC3\xA9tude");
}

TEST(MapPath, RefusesLinksThatLeaveTheRoot) {
  TempRoot root;
  TempRoot outside;  // a second folder standing for the rest of the host
  outside.Write("secret/file.txt", "x");
  // The outer TempRoot changed KALVOR_ROOT last; point it back at `root`.
  setenv("KALVOR_ROOT", root.path().c_str(), 1);
  root.MakeDir("FlashDisk");
  ASSERT_EQ(symlink((outside / "secret").c_str(), (root / "FlashDisk/Out").c_str()), 0);
  ASSERT_EQ(symlink("../../..", (root / "FlashDisk/Up").c_str()), 0);
  ASSERT_EQ(symlink((outside / "missing").c_str(), (root / "FlashDisk/Dangling").c_str()), 0);
  root.Write("FlashDisk/Melkaris/melkaris.db", "db");
  ASSERT_EQ(symlink("Melkaris", (root / "FlashDisk/Inside").c_str()), 0);

  EXPECT_FALSE(platform::MapPath("\\FlashDisk\\Out\\file.txt")) << "link to a folder outside";
  EXPECT_FALSE(platform::MapPath("\\FlashDisk\\out\\new.txt")) << "the same link found by case";
  EXPECT_FALSE(platform::MapPath("\\FlashDisk\\Up\\etc")) << "relative link climbing out";
  EXPECT_FALSE(platform::MapPath("\\FlashDisk\\Dangling")) << "dangling link could create outside";
  // A link that stays inside the root is an ordinary path.
  EXPECT_EQ(platform::MapPath("\\FlashDisk\\Inside\\melkaris.db").value_or(""),
            root / "FlashDisk/Inside/melkaris.db");
}

}  // namespace

// SEND TO USB onto a disk that was plugged in before the program started:
// a result measured and saved through the panel of the real Kalvor program
// (board simulator on COM1) is exported through the memory pages, and the
// archive on the disk is read back as a zip.
#include <minizip/unzip.h>

#include <map>
#include <optional>
#include <string>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

using Entries = std::map<std::string, std::string>;

// Every entry of a zip archive with its bytes; nullopt when it does not open
// or an entry does not read back whole.
std::optional<Entries> ReadArchive(const std::string& path) {
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) return std::nullopt;
  Entries entries;
  bool whole = true;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK && whole; rc = unzGoToNextFile(zip)) {
    unz_file_info64 info;
    char name[512];
    if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
      whole = false;
      break;
    }
    std::string bytes;
    char buffer[4096];
    int n;
    while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    whole = n == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
    entries[name] = bytes;
  }
  unzClose(zip);
  if (!whole) return std::nullopt;
  return entries;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

class UsbExportTest : public BoardPageTest {
 protected:
  // The first USB disk as the Q57 hardware mounts it, and its device entry,
  // as the console's `plug` makes them.
  void PlugDisk() {
    temp_.MakeDir("USB HD");
    temp_.Write("dev/DSK3", "");
  }
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }
  bool ScreenShows(const std::string& text) { return Joined(Panel("show")).find(text) != std::string::npos; }
};

TEST_F(UsbExportTest, AResultSavedIsExportedToADiskPluggedInBeforeTheStart) {
  // The start-up scan named a disk it found "Hard Disk", a folder the Q57
  // hardware never mounts, so SEND TO USB wrote nothing to a disk that was
  // there before the program started.
  ASSERT_NO_FATAL_FAILURE(PlugDisk());
  ASSERT_NO_FATAL_FAILURE(StartWithCustomer());
  ASSERT_NO_FATAL_FAILURE(WaitForSoundsAllowed());

  // A 4-wire result, measured and saved.
  ASSERT_NO_FATAL_FAILURE(ShowFunction("ButtonRpe4Wire", 2));
  ASSERT_NO_FATAL_FAILURE(PressStart(">01S110::248"));
  WaitShows("rezultat.textBlock", "\"0.123\"");
  ASSERT_TRUE(kalvor_.PressKeyUntil(
      "START", [&] { return Line("RPEMeasurement").find(" enabled ") != std::string::npos; }, 8000))
      << "the run never ended";
  ASSERT_NO_FATAL_FAILURE(SaveInto("RPE4WIREResults"));
  ASSERT_NO_FATAL_FAILURE(WaitBlob("100"));
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 2; }, 10000))
      << "the save never returned to the measurement page";
  const std::string folder = Query("SELECT FOLDER_NAME FROM Measurement");
  const std::string counter = Query("SELECT Measurement_Counter FROM Measurement");
  ASSERT_FALSE(folder.empty());

  // MENU, MEMORY, SEND TO USB, YES.
  ASSERT_TRUE(kalvor_.PressKeyUntil("MENU", [&] { return kalvor_.ShownPage() == 24; }, 8000))
      << "MENU never opened the settings menu";
  Do("click ButtoMemory");
  ASSERT_TRUE(testing_support::WaitFor([&] { return kalvor_.ShownPage() == 25; }, 8000))
      << "the memory menu never came";
  Do("click ButtonSendToUsb");
  ASSERT_TRUE(testing_support::WaitFor([&] { return !Line("MessageYes").empty(); }, 8000))
      << "SEND TO USB never asked; the screen:\n" << Joined(Panel("show"));
  Do("click MessageYes");
  ASSERT_TRUE(testing_support::WaitFor([&] { return ScreenShows("Exporting to USB disk..."); }, 8000))
      << "the export never began; the screen:\n" << Joined(Panel("show"));
  // The message goes once the export is over, the copy to the disk included.
  ASSERT_TRUE(testing_support::WaitFor([&] { return !ScreenShows("Exporting to USB disk..."); }, 20000))
      << "the export message never hid itself";
  EXPECT_FALSE(ScreenShows("Copy to the USB disk failed.")) << "the export says its copy failed";

  const std::optional<Entries> entries = ReadArchive(temp_ / ("USB HD/" + folder + ".zbs"));
  ASSERT_TRUE(entries) << "no readable archive " << folder << ".zbs on the disk";
  ASSERT_EQ(entries->size(), 2u);
  ASSERT_EQ(entries->count(counter + ".HED"), 1u) << "the result's header is not in the archive";
  ASSERT_EQ(entries->count(counter + ".DAT"), 1u) << "the result's values are not in the archive";
  EXPECT_EQ(Hex(entries->at(counter + ".HED")), Query("SELECT hex(SAFETY_HEADER) FROM Measurement"));
  EXPECT_EQ(Hex(entries->at(counter + ".DAT")), Query("SELECT hex(MEASUREMENT_HEX) FROM Measurement"));
}

}  // namespace
}  // namespace system_test

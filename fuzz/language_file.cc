// The language database as a file: the input's bytes are the language file
// the settings name, opened as the program opens it at start and on a
// language switch, then read as the pages read it (single texts, whole rows
// into every caller's buffer size, and a batch of many ids).
#include <cstdint>
#include <fstream>
#include <string>

#include "app/registration.h"
#include "fuzz/fuzz_support.h"
#include "store/database.h"
#include "store/language.h"
#include "store/schema.h"
#include "store/settings.h"

namespace {

const int kIds[] = {0, 1, 2, 7, 100, 367, 416, -1, 2147483647};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string file = [] {
    const std::string root = fuzz::DeviceRoot();
    RegisterMeasurementFunctions();
    if (!OpenResultsDatabase() || !CreateOrUpgradeDatabase()) __builtin_trap();
    SaveNarrowStringSetting(Setting::SettingNarrowText(44, "\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db"));
    return root + "/FlashDisk/Melkaris/Lang/ENGLISH.db";
  }();
  CloseLanguageDatabase();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  OpenLanguageDatabase();
  for (int id : kIds) {
    const char16_t* text = GetText(id);
    fuzz::Touch(text, std::char_traits<char16_t>::length(text) * 2);
  }
  char16_t lines[6][kGetTextSize] = {};
  for (std::size_t size : {std::size_t{1}, std::size_t{12}, kTextLineSize, kGetTextSize}) {
    LoadTextRow(7, lines[0], lines[1], lines[2], lines[3], lines[4], lines[5], size);
    for (auto& line : lines) fuzz::Touch(line, std::char_traits<char16_t>::length(line) * 2);
  }
  {
    LanguageReadBatch batch;
    for (int id = 0; id < 40; ++id) fuzz::Touch(GetText2(id), 2);
  }
  CloseLanguageDatabase();
  return 0;
}

// The language database's texts, read as the program reads them and then
// used as formats: the six texts of a row come from the input, are read back
// through the text buffers of every size a caller uses, and go through the
// formatting helpers that take a language text with one argument. Input: a
// flags byte (1 the texts are UTF-16), the number argument (4 bytes, low
// first), a caller's buffer size, texts 1 to 5 each as a count byte (255
// for NULL) and its bytes, then text 6.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/registration.h"
#include "fuzz/fuzz_support.h"
#include "measure/rcd/rcd_rules.h"
#include "store/database.h"
#include "store/language.h"
#include "store/save_measurement.h"
#include "store/schema.h"
#include "store/settings.h"

namespace {

constexpr int kTextId = 7;

// The fuzzer's own connection to the language file, which the program opens
// read-only.
sqlite3* LanguageFile() {
  static sqlite3* db = [] {
    const std::string root = fuzz::DeviceRoot();
    RegisterMeasurementFunctions();
    if (!OpenResultsDatabase() || !CreateOrUpgradeDatabase()) __builtin_trap();
    sqlite3* d = nullptr;
    if (sqlite3_open((root + "/FlashDisk/Melkaris/Lang/ENGLISH.db").c_str(), &d) != SQLITE_OK) __builtin_trap();
    const char* create =
        "PRAGMA encoding = \"UTF-16\"; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
        "CREATE TABLE TEXTS (ID INTEGER, TEXT1 TEXT, TEXT2 TEXT, TEXT3 TEXT, TEXT4 TEXT, TEXT5 TEXT, TEXT6 TEXT);";
    if (sqlite3_exec(d, create, nullptr, nullptr, nullptr) != SQLITE_OK) __builtin_trap();
    SaveNarrowStringSetting(Setting::SettingNarrowText(44, "\\FlashDisk\\Melkaris\\Lang\\ENGLISH.db"));
    OpenLanguageDatabase();
    return d;
  }();
  return db;
}

void WriteRow(sqlite3* db, bool wide, const std::vector<std::optional<std::string>>& texts) {
  sqlite3_exec(db, "DELETE FROM TEXTS", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO TEXTS VALUES(?, ?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
  sqlite3_bind_int(st, 1, kTextId);
  for (int i = 0; i < 6; ++i) {
    const std::optional<std::string>& text = texts[static_cast<std::size_t>(i)];
    if (!text) {
      sqlite3_bind_null(st, i + 2);
      continue;
    }
    const std::string& t = *text;
    if (wide) {
      sqlite3_bind_text16(st, i + 2, t.data(), static_cast<int>(t.size() & ~std::size_t{1}), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_text(st, i + 2, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
    }
  }
  sqlite3_step(st);
  sqlite3_finalize(st);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sqlite3* db = LanguageFile();
  fuzz::Input in(data, size);
  const bool wide = in.Byte() & 1;
  std::uint32_t word = 0;
  for (int i = 0; i < 4; ++i) word |= static_cast<std::uint32_t>(in.Byte()) << (8 * i);
  const int number = static_cast<int>(word);
  const std::size_t lineSize = in.Byte() % kGetTextSize + 1;
  std::vector<std::optional<std::string>> texts;
  for (int i = 0; i < 5; ++i) {
    const std::uint8_t n = in.Byte();
    if (n == 255) {
      texts.push_back(std::nullopt);
    } else {
      texts.push_back(in.Take(n));
    }
  }
  texts.push_back(in.Rest());
  WriteRow(db, wide, texts);

  const std::u16string text1 = GetText(kTextId);
  const std::u16string text2 = GetText2(kTextId);
  std::u16string lines[6];
  for (int i = 1; i <= 6; ++i) lines[i - 1] = SharedTextLine(i);
  LoadSharedTextLines(kTextId);
  std::vector<char16_t> out[6];
  // A caller's buffers hold a text (an empty or a kept one), as a NULL text
  // leaves them.
  for (auto& o : out) {
    o.assign(lineSize, u'x');
    o.back() = u'\0';
  }
  LoadTextRow(kTextId, out[0].data(), out[1].data(), out[2].data(), out[3].data(), out[4].data(),
              out[5].data(), lineSize);

  // Each text as the format of every helper, the next text as its argument.
  for (int i = 0; i < 6; ++i) {
    const std::u16string& format = i == 0 ? text1 : lines[i];
    const std::u16string& argument = lines[(i + 1) % 6];
    (void)FormatTextArgument(format, argument);
    (void)rcd::FormatWithNumber(format, number);
    (void)rcd::FormatWithString(format, argument);
  }
  return 0;
}

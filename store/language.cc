#include "store/language.h"

#include <sqlite3.h>

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/core/debug.h"
#include "platform/core/text.h"
#include "platform/fs/path.h"
#include "store/database.h"
#include "store/settings.h"

std::atomic<int> LanguageIndex{0};

namespace {

// Guards the language connection; held while a text row is read so that a
// language switch never closes the connection under a reader.
std::mutex g_langMutex;
sqlite3* g_lang = nullptr;  // guarded by g_langMutex

// Language files come in unchecked packages: every statement on one is
// bounded by a count of virtual-machine steps, so that no crafted table,
// index or expression can keep a read (and with it the UI thread) running.
// A text read by its id on the largest real table takes a few thousand
// steps; a count rather than a time keeps a slow machine from losing texts.
constexpr int kStepsPerTick = 1000;
constexpr long kTicksPerStatement = 250;  // a quarter of a million steps
long g_ticksLeft = 0;  // guarded by g_langMutex (the handler runs inside a locked read)

int SpendTick(void*) { return --g_ticksLeft < 0 ? 1 : 0; }

// Steps alone do not bound a read's cost: a table whose rows hold large
// values before ID, without an index on ID, costs a few steps a row but has
// every row's overflow pages read for each text (seconds a text). So the
// bytes a statement reads from the file are bounded too. A text found by its
// id through the integer key or an index reads a few pages; a small table
// read whole stays far below the bound.
constexpr long long kBytesPerStatement = 4LL << 20;
long long g_bytesLeft = 0;  // guarded by g_langMutex (every language statement runs under it)

// Each statement on a language connection starts with a full bound.
void BoundNextStatement() {
  g_ticksLeft = kTicksPerStatement;
  g_bytesLeft = kBytesPerStatement;
}

// The file layer of language connections: the system's own, with each read
// charged to the running statement's byte bound. A read past the bound fails
// as an unreadable file does, and the statement ends as one past its steps.
class CountedReadFiles {
 public:
  static const char* Name() {
    static CountedReadFiles layer;
    return layer.registered_ ? layer.vfs_.zName : nullptr;
  }

 private:
  struct File {
    sqlite3_file base;   // our methods
    sqlite3_file* real;  // the system layer's file, right behind this one
  };

  CountedReadFiles() {
    // The system's own layer by name: a layer registered as the default
    // later (or only for a while) is not the one language files are read
    // through.
    base_ = sqlite3_vfs_find("unix");
    if (!base_) base_ = sqlite3_vfs_find(nullptr);
    if (!base_) return;
    vfs_ = *base_;
    vfs_.zName = "kalvor-language";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &Open;
    registered_ = sqlite3_vfs_register(&vfs_, 0) == SQLITE_OK;
  }

  static File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
  static sqlite3_file* Real(sqlite3_file* f) { return Of(f)->real; }

  static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* self = static_cast<CountedReadFiles*>(vfs->pAppData);
    File* f = Of(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->base.pMethods = nullptr;
    const int rc = self->base_->xOpen(self->base_, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK || !f->real->pMethods) return rc;
    std::call_once(self->wrapped_, [&] { self->Wrap(*f->real->pMethods); });
    f->base.pMethods = &self->methods_;
    return SQLITE_OK;
  }

  void Wrap(const sqlite3_io_methods& real) {
    methods_ = real;
    // No memory map: its reads would bypass the count. Shared memory is
    // passed on so that a file in WAL mode still opens.
    methods_.iVersion = real.iVersion < 2 ? real.iVersion : 2;
    methods_.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
    methods_.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
      g_bytesLeft -= n;
      if (g_bytesLeft < 0) {
        g_ticksLeft = -1;
        return SQLITE_IOERR_READ;
      }
      return Real(f)->pMethods->xRead(Real(f), b, n, at);
    };
    methods_.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
      return Real(f)->pMethods->xWrite(Real(f), b, n, at);
    };
    methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 to) { return Real(f)->pMethods->xTruncate(Real(f), to); };
    methods_.xSync = [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); };
    methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      return Real(f)->pMethods->xFileSize(Real(f), size);
    };
    methods_.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
    methods_.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
    methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
      return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
    };
    methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
      return Real(f)->pMethods->xFileControl(Real(f), op, arg);
    };
    methods_.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
    methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
      return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
    };
    methods_.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
      return Real(f)->pMethods->xShmMap(Real(f), page, size, extend, out);
    };
    methods_.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
      return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
    };
    methods_.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
    methods_.xShmUnmap = [](sqlite3_file* f, int deleteFlag) { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); };
    methods_.xFetch = nullptr;
    methods_.xUnfetch = nullptr;
  }

  sqlite3_vfs* base_ = nullptr;
  sqlite3_vfs vfs_{};
  sqlite3_io_methods methods_{};
  std::once_flag wrapped_;
  bool registered_ = false;
};

// The rows read while a batch holds the file's read lock: the file cannot
// change under it, and a language's captions repeat from page to page (the
// pages' texts at start-up are about six hundred reads of under two hundred
// ids). Kept only for the connection the batch began on.
using CachedRow = std::array<std::optional<std::u16string>, 6>;  // NULL or no row: empty
sqlite3* g_batchConnection = nullptr;  // guarded by g_langMutex
std::map<int, CachedRow> g_batchRows;  // guarded by g_langMutex

// Ends the rows' keeping: the batch ended or the connection closed.
void ForgetBatchRows() {
  g_batchConnection = nullptr;
  g_batchRows.clear();
}

struct ThreadBuffers {
  std::array<std::array<char16_t, kTextLineSize>, 6> lines{};
  std::array<char16_t, kGetTextSize> text{};
  std::array<char16_t, kGetTextSize> text2{};
};

ThreadBuffers& Buffers() {
  thread_local ThreadBuffers buffers;
  return buffers;
}

struct Output {
  char16_t* data;
  std::size_t size;
};

void CopyInto(const Output& out, std::u16string_view text) {
  if (out.data && out.size > 0) platform::WideCopy(out.data, out.size, text);
}

// The few texts the program has of its own, for when no language file can
// be read (a results database that cannot be opened names none, and the
// factory file may be missing too): without them the warning that the
// store is unusable, and the refusal of every save, would show no words.
const char16_t* BuiltInText(int textId) {
  switch (textId) {
    case 328:
      return u"The database is damaged and there is no backup to restore it from.";
    case 450:
      return u"Result not saved: the memory is full or failing. Save again.";
    default:
      return nullptr;
  }
}

void ReadRow(int textId, const std::array<Output, 6>& outs) {
  for (auto& line : Buffers().lines) line[0] = u'\0';
  {
    std::lock_guard<std::mutex> lock(g_langMutex);
    const bool keep = g_batchConnection && g_batchConnection == g_lang;
    auto kept = keep ? g_batchRows.find(textId) : g_batchRows.end();
    CachedRow row;
    if (!g_lang) {
      if (const char16_t* builtIn = BuiltInText(textId)) row[0] = builtIn;
    } else if (kept != g_batchRows.end()) {
      row = kept->second;
    } else {
      char sql[200];
      platform::FormatBounded(sql, sizeof sql, "SELECT * FROM TEXTS WHERE ID = %d", textId);
      BoundNextStatement();
      bool interrupted = false;
      {
        Statement st(g_lang, std::string_view(sql));
        while (st.NextRowWithText()) {
          for (std::size_t i = 0; i < row.size(); ++i) {
            if (!st.IsNull(static_cast<int>(i) + 1)) row[i] = st.ColumnWide(static_cast<int>(i) + 1);
          }
        }
        interrupted = g_ticksLeft < 0;
      }
      if (interrupted) {
        // A file that needs more than the bound (steps or bytes) for one
        // text would stall every text after it too: it is dropped, as a file that cannot be
        // opened is.
        platform::DebugOutA("language file: a text read ran past its bound; the file is closed\n");
        row = CachedRow{};
        ForgetBatchRows();
        ForgetStatements(g_lang);
        sqlite3_close_v2(g_lang);
        g_lang = nullptr;
      } else if (keep) {
        g_batchRows[textId] = row;
      }
    }
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (row[i]) CopyInto(outs[i], *row[i]);
    }
  }
  for (const Output& out : outs) {
    if (!out.data || out.size == 0) continue;
    std::size_t n = platform::WideLength(out.data);
    if (n > 0 && out.data[n - 1] == u'\r') out.data[n - 1] = u'\0';
  }
}

const char16_t* GetTextInto(int textId, std::array<char16_t, kGetTextSize>& buffer) {
  ThreadBuffers& b = Buffers();
  buffer[0] = u'\0';
  ReadRow(textId, {Output{buffer.data(), buffer.size()}, Output{b.lines[1].data(), kTextLineSize},
                   Output{b.lines[2].data(), kTextLineSize}, Output{b.lines[3].data(), kTextLineSize},
                   Output{b.lines[4].data(), kTextLineSize},
                   Output{b.lines[5].data(), kTextLineSize}});
  return buffer.data();
}

}  // namespace

std::u16string LanguageFilePath(std::u16string_view fileName) {
  return StorageRoot() + u"Lang\\" + std::u16string(fileName);
}

void CloseLanguageDatabase() {
  std::lock_guard<std::mutex> lock(g_langMutex);
  ForgetBatchRows();
  ForgetStatements(g_lang);
  if (g_lang) sqlite3_close_v2(g_lang);
  g_lang = nullptr;
}

namespace {

// Whether TEXTS has only plain stored columns. A generated column is
// computed for every row a read looks at, and a read by id looks at every
// row of a table without an index on it: a costly expression there made
// each text take seconds. Hidden columns belong to virtual tables, which a
// language file has no business holding.
bool TextsHasOnlyStoredColumns(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  bool plain = false;
  BoundNextStatement();
  if (sqlite3_prepare_v2(db, "PRAGMA table_xinfo(TEXTS)", -1, &st, nullptr) == SQLITE_OK) {
    int rc = SQLITE_ROW;
    bool any = false, allPlain = true;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      any = true;
      // Column 6 of table_xinfo: 0 for an ordinary column, 1 hidden in a
      // virtual table, 2 and 3 generated (virtual, stored).
      allPlain = allPlain && sqlite3_column_int(st, 6) == 0;
    }
    plain = rc == SQLITE_DONE && any && allPlain;
  }
  sqlite3_finalize(st);
  return plain;
}

bool TextsIsATable(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  bool table = false;
  BoundNextStatement();
  if (sqlite3_prepare_v2(db, "SELECT type FROM sqlite_master WHERE name = 'TEXTS' COLLATE NOCASE", -1, &st,
                         nullptr) == SQLITE_OK) {
    bool onlyTables = true, any = false;
    while (sqlite3_step(st) == SQLITE_ROW) {
      const unsigned char* type = sqlite3_column_text(st, 0);
      any = true;
      onlyTables = onlyTables && type && std::string_view(reinterpret_cast<const char*>(type)) == "table";
    }
    table = any && onlyTables;
  }
  sqlite3_finalize(st);
  return table;
}

void OpenLanguageFile(const std::u16string& widePath) {
  static const std::pair<const char16_t*, int> kLanguages[] = {
      {u"ENGLISH.db", 0}, {u"ITALIAN.db", 1}, {u"GERMAN.db", 2},
      {u"FRENCH.db", 3},  {u"SPANISH.db", 4},
  };
  for (const auto& [file, index] : kLanguages) {
    if (widePath == LanguageFilePath(file)) LanguageIndex = index;
  }

  std::lock_guard<std::mutex> lock(g_langMutex);
  ForgetBatchRows();
  ForgetStatements(g_lang);
  if (g_lang) sqlite3_close_v2(g_lang);
  g_lang = nullptr;
  auto host = platform::MapPath(std::u16string_view(widePath));
  if (!host || widePath.empty()) return;
  // Opened read-only: the files come with the device, and a missing one must
  // not be created empty.
  sqlite3* db = nullptr;
  BoundNextStatement();  // the open reads the file's header
  if (sqlite3_open_v2(host->c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX,
                      CountedReadFiles::Name()) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return;
  }
  sqlite3_progress_handler(db, kStepsPerTick, &SpendTick, nullptr);
  // TEXTS must be a table: a view there (an endless recursive one) would
  // make every text read run for ever on the UI thread at start-up.
  if (!TextsIsATable(db) || !TextsHasOnlyStoredColumns(db)) {
    platform::DebugOutA("language file: TEXTS is not a plain table; the file is not used\n");
    sqlite3_close_v2(db);
    return;
  }
  BoundNextStatement();
  sqlite3_exec(db, "PRAGMA encoding = \"UTF-16\"; ", nullptr, nullptr, nullptr);
  KeepStatements(db);
  g_lang = db;
}

}  // namespace

void OpenLanguageDatabase() {
  char path[260] = "";
  ReadSettingText(44, path, sizeof path);
  OpenLanguageFile(platform::AnsiToWide(path));
}

void OpenDefaultLanguageDatabase() { OpenLanguageFile(LanguageFilePath(u"ITALIAN.db")); }

bool LanguageDatabaseOpen() {
  std::lock_guard<std::mutex> lock(g_langMutex);
  return g_lang != nullptr;
}

LanguageReadBatch::LanguageReadBatch() {
  std::lock_guard<std::mutex> lock(g_langMutex);
  if (!g_lang || !sqlite3_get_autocommit(g_lang)) return;
  BoundNextStatement();
  if (sqlite3_exec(g_lang, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {
    connection_ = g_lang;
    g_batchConnection = g_lang;
  }
}

LanguageReadBatch::~LanguageReadBatch() {
  std::lock_guard<std::mutex> lock(g_langMutex);
  // A switch closed the connection it began on; a new one at the same
  // address has no batch open.
  if (connection_ && connection_ == g_lang && !sqlite3_get_autocommit(g_lang)) {
    BoundNextStatement();
    sqlite3_exec(g_lang, "COMMIT", nullptr, nullptr, nullptr);
  }
  if (connection_ && connection_ == g_batchConnection) ForgetBatchRows();
}

void LoadTextRow(int textId, char16_t* out1, char16_t* out2, char16_t* out3, char16_t* out4,
                 char16_t* out5, char16_t* out6, std::size_t size) {
  ReadRow(textId, {Output{out1, size}, Output{out2, size}, Output{out3, size},
                   Output{out4, size}, Output{out5, size}, Output{out6, size}});
}

void LoadSharedTextLines(int textId) {
  ThreadBuffers& b = Buffers();
  ReadRow(textId, {Output{b.lines[0].data(), kTextLineSize}, Output{b.lines[1].data(), kTextLineSize},
                   Output{b.lines[2].data(), kTextLineSize}, Output{b.lines[3].data(), kTextLineSize},
                   Output{b.lines[4].data(), kTextLineSize},
                   Output{b.lines[5].data(), kTextLineSize}});
}

const char16_t* GetText(int textId) { return GetTextInto(textId, Buffers().text); }
const char16_t* GetText2(int textId) { return GetTextInto(textId, Buffers().text2); }

const char16_t* SharedTextLine(int line) {
  if (line < 1 || line > 6) return u"";
  return Buffers().lines[static_cast<std::size_t>(line - 1)].data();
}

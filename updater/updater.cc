#include "updater/updater.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/debug.h"
#include "platform/core/result.h"
#include "platform/core/text.h"
#include "platform/fs/files.h"
#include "platform/gpio/gpio.h"
#include "platform/proc/process.h"

extern const unsigned char kUpdaterSplashPng[];
extern const std::size_t kUpdaterSplashPngSize;

namespace updater {

using namespace platform::win;

namespace {

constexpr int kSteps = 5;
constexpr char16_t kFailedText[] = u"UPDATE FAILED";
constexpr int kFailedTextX = 105;  // below the counter, on the splash's band
constexpr int kFailedTextY = 194;
constexpr std::uint32_t kBoardReset[2] = {47, 176};  // Q57, CEDDK
constexpr std::uint32_t kBootSelectCeddk = 130;

struct Folders {
  std::u16string base;       // the main program's folder
  std::u16string handshake;  // pcu.txt and wait.txt
  std::u16string programs;   // where the main program and the flashers are installed
  std::u16string disk1, disk2;
  std::u16string source1, source2;
  std::u16string suffix;  // of the package names
  const char* word;       // written into the first disk's marker
};

const Folders kQ57{u"\\FlashDisk\\Melkaris\\", u"\\FlashDisk\\Melkaris\\Update\\", u"\\FlashDisk\\Melkaris\\",
                   u"\\USB HD\\", u"\\USB HD2\\", u"USB HD", u"USB HD2", u"Q57", "YES"};
const Folders kCeddk{u"\\Mounted_Volume\\", u"\\Mounted_Volume\\update\\", u"\\RAM Disk\\",
                     u"\\Hard Disk\\", u"\\Hard Disk2\\", u"Hard Disk", u"Hard Disk2", u"", "YESOLD"};

Variant variant = Variant::Q57;
ExitStep exitStep = [](std::uint32_t code) { platform::ExitProcess(code); };

// Program-wide state.
void* instance = nullptr;
HBITMAP splash = nullptr;
int stepCounter = 0;
bool updateFailed = false;
bool firstPaintDone = false;
bool windowMade = false;
std::uint32_t flasherTimeLimit = kFlasherTimeLimitMs;

std::function<void(const std::string&)> trace;
void Trace(const std::string& line) {
  if (trace) trace(line);
}
std::string U8(const std::u16string& s) { return platform::WideToUtf8(s); }

const Folders& F() { return variant == Variant::Ceddk ? kCeddk : kQ57; }

[[noreturn]] void EndProcess(std::uint32_t code) {
  Trace("exit " + std::to_string(code));
  exitStep(code);
  // An exit step that returns is a broken seam; the process still ends.
  platform::ExitProcess(code);
}

void Repaint() {
  HWND w = GetActiveWindow();
  InvalidateRect(w);
  UpdateWindow(w);
}

bool Exists(const std::u16string& path) { return platform::FileExists(path); }

bool IsProgramName(const std::u16string& name) {
  const std::u16string ending = name.substr(name.size() >= 4 ? name.size() - 4 : 0);
  return platform::WideCompareNoCase(ending, u".exe") == 0 || platform::WideCompareNoCase(ending, u".dll") == 0;
}

// Copies one file over the installed one; false (and a debug line) when the
// copy did not happen, so that the update is not marked done. A program or
// library goes in beside the installed one first and replaces it only when
// it is a whole program of this device: a package file cut short would
// otherwise take the place of a program that runs, and leave the device
// with none.
bool CopyInstalled(const std::u16string& from, const std::u16string& to) {
  Trace("copy " + U8(from) + " -> " + U8(to));
  const bool program = IsProgramName(to);
  const std::u16string target = program ? to + u".new" : to;
  if (!platform::CopyFile(from, target, true)) {
    platform::DebugOut(u"Updater: " + from + u" could not be copied to " + to + u"\r\n");
    return false;
  }
  if (!program) return true;
  platform::MakeExecutable(target);
  if (!platform::IsProgramFile(target)) {
    platform::DeleteFile(target);
    platform::DebugOut(u"Updater: " + from + u" is not a whole program for this device; " + to + u" is kept\r\n");
    return false;
  }
  if (!platform::ReplaceFile(target, to)) {
    platform::DeleteFile(target);
    platform::DebugOut(u"Updater: " + from + u" could not be copied to " + to + u"\r\n");
    return false;
  }
  return true;
}

// One package entry: only a regular file is installed; the installed file
// stays when the entry is missing or anything else, which is no failure (a
// package need not carry every file). False when a present file could not
// be installed.
bool Install(const std::u16string& from, const std::u16string& to) {
  if (!platform::IsPlainFile(from)) {
    if (platform::GetFileAttributes(from) != platform::INVALID_FILE_ATTRIBUTES) {
      platform::DebugOut(u"Updater: skipped package entry " + from + u" (not a regular file)\r\n");
    }
    Trace("skip " + U8(from));
    return true;
  }
  return CopyInstalled(from, to);
}

struct Entry {
  const char16_t* package;  // without the variant suffix where it has one
  bool suffixed;
  const char16_t* installed;
  bool program;  // installed beside the flashers (CEDDK: RAM Disk)
};

const Entry kLanguages[] = {
    {u"ENGLISH.db", false, u"Lang\\ENGLISH.db", false}, {u"FRENCH.db", false, u"Lang\\FRENCH.db", false},
    {u"GERMAN.db", false, u"Lang\\GERMAN.db", false},   {u"ITALIAN.db", false, u"Lang\\ITALIAN.db", false},
    {u"SPANISH.db", false, u"Lang\\SPANISH.db", false},
};
const Entry kDiskRest[] = {
    {u"duzevaz.a", false, u"update\\duzevaz.hex", false}, {u"variac.a", false, u"update\\variac.hex", false},
    {u"Melkaris1", true, u"Melkaris1.exe", true},         {u"lunetra", true, u"Lunetra.dll", false},
    {u"divuridur", true, u"Dravik.exe", true},            {u"variacup", true, u"DravikVariac.exe", true},
    {u"Launcher", true, u"Launcher.exe", false},
};

std::u16string PackageName(const Entry& e) {
  return e.suffixed ? std::u16string(e.package) + F().suffix + u".a" : std::u16string(e.package);
}

bool InstallEntry(const std::u16string& sourceFolder, const Entry& e) {
  return Install(sourceFolder + PackageName(e), (e.program ? F().programs : F().base) + e.installed);
}

// Runs one flasher to its end: true only when it started and ended with 0,
// the flasher's own success.
bool FlasherSucceeded(const std::u16string& program, bool* answer) {
  std::uint32_t code = 0;
  Trace("flasher " + U8(program));
  const std::uint32_t error =
      platform::StartProcessAndWait(program, u"c:\\duzevaz.hex com1 230400 12000", &code, flasherTimeLimit);
  if (error == platform::ERROR_TIMEOUT) {
    platform::DebugOut(platform::FormatW(u"Updater: %s did not end within %u ms and was stopped\r\n",
                                         program.c_str(), flasherTimeLimit));
    *answer = true;
    return false;
  }
  if (error != platform::ERROR_SUCCESS) {
    const std::u16string text = platform::ErrorMessageText(error);  // fetched and dropped
    (void)text;
    platform::DebugOut(platform::FormatW(u"Updater: %s could not be started, error %u\r\n", program.c_str(), error));
    *answer = false;
    return false;
  }
  if (code != 0) {
    platform::DebugOut(platform::FormatW(u"Updater: %s ended with code %u\r\n", program.c_str(), code));
  }
  *answer = code != 0;
  return code == 0;
}

void Sleep(std::uint32_t ms) {
  Trace("sleep " + std::to_string(ms));
  platform::Sleep(ms);
}

void Delete(const std::u16string& path) {
  Trace("delete " + U8(path));
  platform::DeleteFile(path);
}

// A marker as it was before the update marked it, to put back when the
// main program then does not start.
struct Marked {
  std::u16string path;
  std::optional<std::string> before;
};

// WriteFile replaces the marker by a new file: the disk's entry may be a
// second name of one of the device's own files, which must keep its bytes.
void Mark(const std::u16string& path, const char* word, std::vector<Marked>* marked) {
  Trace("mark " + U8(path) + " " + word);
  std::optional<std::string> before = platform::IsPlainFile(path) ? platform::ReadFile(path) : std::nullopt;
  if (platform::WriteFile(path, word)) marked->push_back({path, std::move(before)});
}

void Unmark(const std::vector<Marked>& marked) {
  for (const Marked& m : marked) {
    Trace("unmark " + U8(m.path));
    if (m.before) {
      platform::WriteFile(m.path, *m.before);
    } else {
      platform::DeleteFile(m.path);
    }
  }
}

}  // namespace

void SetVariant(Variant v) { variant = v; }
void SetTrace(std::function<void(const std::string&)> t) { trace = std::move(t); }
void SetFlasherTimeLimit(std::uint32_t ms) { flasherTimeLimit = ms; }
Variant GetVariant() { return variant; }
void SetExitStep(ExitStep step) { exitStep = std::move(step); }
int StepCounter() { return stepCounter; }
bool UpdaterWindowMade() { return windowMade; }
void MarkFirstPaintDone() { firstPaintDone = true; }

void ResetUpdaterState() {
  instance = nullptr;
  if (splash) DeleteBitmap(splash);
  splash = nullptr;
  stepCounter = 0;
  updateFailed = false;
  firstPaintDone = false;
  windowMade = false;
  flasherTimeLimit = kFlasherTimeLimitMs;
}

Resources UpdaterResources() {
  Resources r;
  r.program = "Updater";
  r.strings = {{1, u"Updater"}, {2, u"UPDATER"}};
  r.bitmaps[129] = {std::string(reinterpret_cast<const char*>(kUpdaterSplashPng), kUpdaterSplashPngSize), 24};
  r.icons = {101};
  r.accelerators[2] = {{true, u'A', 40002}, {true, u'Q', 1}};
  // Kept with the program though its window shows neither menu nor command
  // bar: the accelerators reach the same commands.
  r.menus[102] = {{u"&File", {{u"E&xit", 40001}}}, {u"&Help", {{u"&About", 40002}}}};
  r.dialogs[103] = {u"About Updater", 125, 55, u"MS Sans Serif", 8, 101, u"Updater Version 1.0"};
  return r;
}

bool InitUpdaterInstance(void* inst, int show) {
  instance = inst;
  return CreateMainWindow(UpdaterWndProc, show) != nullptr;
}

int UpdaterWinMain(void* inst, void*, const char16_t*, int show) {
  Sleep(100);
  if (Exists(F().handshake + u"pcu.txt")) {
    if (!Exists(F().handshake + u"wait.txt")) {
      do {
        Sleep(1000);
      } while (!Exists(F().handshake + u"wait.txt"));
      Sleep(100);
    }
  }
  if (!InitUpdaterInstance(inst, show)) return 0;
  return RunMainLoop(LoadAccelerators(2));
}

namespace {

void Paint(HWND w) {
  PaintStruct ps;
  HDC dc = BeginPaint(w, &ps);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP old = SelectBitmap(mem, splash);
  const BitmapInfo info = GetBitmapInfo(splash);
  BitBlt(dc, 0, -5, info.width, info.height, mem, 0, 0);
  SelectBitmap(mem, old);
  DeleteDC(mem);
  HFONT font = CreateFont(GetSystemFont(), 40);
  HFONT oldFont = SelectFont(dc, font);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(102, 153, 255));
  SetBkMode(dc, OPAQUE);
  const std::u16string text = platform::FormatW(u"%d/%d", stepCounter, kSteps);
  Rect r{205, 144, 205, 144};
  DrawText(dc, text, &r, DT_CALCRECT);
  DrawText(dc, text, &r, DT_CENTER);
  Trace("paint " + U8(text));
  // From the step that failed on, the screen says so: the counter still
  // reaches its end, and the main program still starts.
  if (updateFailed) {
    Rect f{kFailedTextX, kFailedTextY, kFailedTextX, kFailedTextY};
    DrawText(dc, kFailedText, &f, DT_CALCRECT);
    DrawText(dc, kFailedText, &f, DT_CENTER);
    Trace("paint " + U8(kFailedText));
  }
  SelectFont(dc, oldFont);
  DeleteFont(font);
  EndPaint(w, &ps);
}

void ChooseSourceAndUpdate() {
  const Folders& f = F();
  if (Exists(f.handshake + u"pcu.txt")) {
    if (variant == Variant::Ceddk) {
      Delete(f.handshake + u"pcu.txt");
      RunUpdate(f.source2);
    }
    Sleep(500);
    Delete(f.handshake + u"pcu.txt");
    RunUpdate(u"PC");
  }
  // A disk's marker that is a link (or lies behind one) is no marker: the
  // marking step would write through it into the device's own files.
  if (platform::IsPlainFile(f.disk1 + u"update\\update.a")) RunUpdate(f.source1);
  if (platform::IsPlainFile(f.disk2 + u"update\\update.a")) RunUpdate(f.source2);
  EndProcess(1);
}

}  // namespace

LRESULT UpdaterWndProc(HWND w, std::uint32_t msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      windowMade = true;
      splash = LoadBitmap(129);
      return 0;
    case WM_PAINT:
      Paint(w);
      if (!firstPaintDone) {
        firstPaintDone = true;
        ChooseSourceAndUpdate();
      }
      return 0;
    case WM_COMMAND:
      if ((wp & 0xFFFF) == 40001) {
        DestroyWindow(w);
        return 0;
      }
      if ((wp & 0xFFFF) == 40002) {
        DialogBox(103, w, UpdaterAboutProc);
        return 0;
      }
      return DefWindowProc(w, msg, wp, lp);
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProc(w, msg, wp, lp);
}

LRESULT UpdaterAboutProc(HWND d, std::uint32_t msg, WPARAM wp, LPARAM lp) {
  return CenteredInfoDialogProc(d, msg, wp, lp);
}

void RunUpdate(const std::u16string& source) {
  const Folders& f = F();
  const bool ceddk = variant == Variant::Ceddk;
  // Any step that failed keeps the package unmarked, so that the main
  // program offers it again rather than run an old build as the new one,
  // and the screen says so from that step on.
  bool ok = true;
  const auto note = [&](bool stepOk) {
    ok = ok && stepOk;
    updateFailed = !ok;
  };
  // The debug log is the device's one log: a good update says what it did
  // there as well as a failed one, so that its steps read in one place.
  platform::DebugOut(u"Updater: installing the update from " +
                     (source == u"PC" ? f.handshake : u"\\" + source + u"\\UPDATE\\1\\") + u"\r\n");
  if (!ceddk) {
    Sleep(1000);
    Sleep(1000);
  }
  if (source == u"PC") {
    note(InstallEntry(f.handshake, {u"Melkaris1", true, u"Melkaris1.exe", true}));
    for (const Entry& e : kLanguages) note(InstallEntry(f.handshake, e));
  } else {
    platform::CreateDirectory(f.base + u"update");
    if (ceddk) Sleep(1000);
    // The package lies on the disk whose marker was found.
    const std::u16string from = u"\\" + source + u"\\UPDATE\\1\\";
    for (const Entry& e : kLanguages) note(InstallEntry(from, e));
    for (const Entry& e : kDiskRest) note(InstallEntry(from, e));
  }
  stepCounter = 1;
  Sleep(10000);
  Repaint();
  bool answer = false;
  note(FlasherSucceeded(f.programs + u"Dravik.exe", &answer));
  stepCounter = 2;
  Sleep(2000);
  Repaint();
  note(FlasherSucceeded(f.programs + u"DravikVariac.exe", &answer));
  if (ceddk) note(CopyInstalled(f.programs + u"Melkaris1.exe", f.base + u"Melkaris1.exe"));
  stepCounter = 3;
  Sleep(2000);
  Repaint();
  stepCounter = 4;
  Sleep(2000);
  if (!ceddk) {
    Delete(f.handshake + u"pcu.txt");
    Sleep(200);
    Sleep(200);
  }
  Trace("empty " + U8(f.base) + "update");
  DeleteFolderTree(f.base + u"update");
  Repaint();
  stepCounter = 5;
  Sleep(2000);
  std::vector<Marked> marked;
  if (ok) {
    Mark(f.disk1 + u"update\\update.a", f.word, &marked);
    // A package found only on the second disk is marked there as well.
    if (source == f.source2) Mark(f.disk2 + u"update\\update.a", f.word, &marked);
  }
  if (ceddk) PulseBoardResetLine();
  const std::u16string mainProgram = f.base + u"Melkaris1.exe";
  Trace("start " + U8(mainProgram));
  const std::uint32_t started = platform::StartProcess(mainProgram, u"");
  if (started != platform::ERROR_SUCCESS) {
    // The device is left without its program: the package is not installed
    // whatever the steps before did.
    platform::DebugOut(platform::FormatW(u"Updater: %s could not be started, error %u\r\n", mainProgram.c_str(), started));
    Unmark(marked);
    note(false);
  }
  if (!ok) {
    Trace("unmarked");
    platform::DebugOut(u"Updater: the update failed; the package is not marked installed\r\n");
  } else {
    platform::DebugOut(u"Updater: the update is installed, both boards are flashed and the package is marked installed; " +
                       mainProgram + u" started\r\n");
  }
  if (ceddk) Sleep(1000);
  Repaint();
  EndProcess(1);
}

bool RunFlasherAndWait(const std::u16string& program) {
  bool answer = false;
  FlasherSucceeded(program, &answer);
  return answer;
}

bool DeleteFolderTree(const std::u16string& folder) {
  if (folder.size() >= 258) return false;
  std::u16string base = folder;
  if (!base.empty() && base.back() != u'\\') base += u'\\';
  platform::FindEntry e;
  auto search = platform::FileSearch::First(base + u"*", &e);
  if (!search) return true;
  std::vector<platform::FindEntry> entries{e};
  while (search->Next(&e)) entries.push_back(e);
  search.reset();
  for (const auto& entry : entries) {
    const std::u16string path = base + entry.name;
    if (entry.isDirectory) {
      DeleteFolderTree(path);
      platform::RemoveDirectory(path);
    } else {
      platform::DeleteFile(path);
    }
  }
  return true;
}

void PulseBoardResetLine() {
  if (variant != Variant::Ceddk) return;
  Trace("reset pulse");
  platform::GpioHandle h = platform::GpioOpen();
  platform::GpioSetDirection(h, kBootSelectCeddk, 0);
  platform::GpioSetDirection(h, kBoardReset[1], 0);
  platform::GpioDriveLow(h, kBootSelectCeddk);
  platform::GpioDriveHigh(h, kBoardReset[1]);
  Sleep(20);
  platform::GpioDriveLow(h, kBoardReset[1]);
  platform::GpioClose(h);
}

void BackupDatabaseToUsb() {
  platform::KillProcessByName(u"Melkaris1.exe");
  platform::CreateDirectory(u"\\USB HD\\database");
  Sleep(1000);
  platform::CopyFile(u"\\FlashDisk\\Melkaris\\MELKARIS.DB", u"\\USB HD\\AutoCopy\\FlashDisk\\Melkaris\\MELKARIS.DB",
                     false);
  platform::CopyFile(u"\\FlashDisk\\Melkaris\\MELKARIS.DB", u"\\USB HD\\database\\MELKARIS.DB", false);
}

void CopyProductionShortcut() {
  platform::CreateDirectory(u"\\USB HD\\AutoRun");
  platform::CopyFile(u"\\USB HD\\_AutoRun\\production_programming.lnk", u"\\USB HD\\AutoRun\\production_programming.lnk",
                     false);
}

}  // namespace updater

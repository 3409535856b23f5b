#include "store/export.h"

#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <utility>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/core/thread.h"
#include "platform/fs/files.h"
#include "platform/fs/path.h"
#include "platform/zip/zip_writer.h"
#include "store/database.h"
#include "store/language.h"
#include "store/levels.h"

namespace {

constexpr int kNothingStoredText = 277;
constexpr std::uint32_t kEndWaitMs = 3000;
// Device paths are built in buffers of 260 characters; DeleteTree refuses a
// folder that leaves no room for an entry name.
constexpr std::size_t kMaxPath = 259;
constexpr std::size_t kDeleteTreeLimit = 258;

const char16_t kExportQuery[] =
    u"SELECT a.Measurement_ID, a.Measurement_Counter, a.Measurement_Type, a.Operator_name, "
    u"a.DateTime, a.Customer_ID, a.last_save, a.last_recall, a.Comment, a.Marker_2_Text ,"
    u"a.Marker_3_Text, a.SAFETY_HEADER, a.MEASUREMENT_HEX, a.TIME_MEASURED, b.Customer_Name,"
    u"a.FOLDER_NAME FROM Measurement a, Customer b WHERE a.Customer_ID = b.Customer_ID AND "
    u"a.Measurement_Type != 49";

std::mutex g_shellMutex;
ExportShell g_shell;  // guarded by g_shellMutex

ExportShell Shell() {
  std::lock_guard<std::mutex> lock(g_shellMutex);
  return g_shell;
}

std::u16string WorkFolder() { return StorageRoot() + u"Data"; }

std::u16string UpperAscii(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

// FOLDER_NAME -> the folder's name on disk, unique without regard to case
// (the device's file systems ignore case).
class FolderNames {
 public:
  const std::u16string& Add(const std::u16string& folderName) {
    auto found = names_.find(folderName);
    if (found != names_.end()) return found->second;
    std::u16string base = SafeExportName(folderName);
    std::u16string name = base;
    for (int n = 2; used_.count(UpperAscii(name)); ++n)
      name = base + u"_" + platform::Utf8ToWide(std::to_string(n));
    used_.insert(UpperAscii(name));
    return names_.emplace(folderName, std::move(name)).first->second;
  }
  const std::u16string* Find(const std::u16string& folderName) const {
    auto found = names_.find(folderName);
    return found == names_.end() ? nullptr : &found->second;
  }

 private:
  std::map<std::u16string, std::u16string> names_;
  std::set<std::u16string> used_;
};

// One folder per distinct FOLDER_NAME, up to the first NULL.
FolderNames CreateFolders(const std::u16string& work) {
  FolderNames names;
  Statement st(ResultsDatabase(), std::u16string_view(u"SELECT DISTINCT FOLDER_NAME FROM Measurement"));
  while (st.NextRowWithText()) {
    const std::u16string& name = names.Add(st.ColumnWide(0));
    platform::CreateDirectory(work + u"\\" + name);
  }
  return names;
}

// The two blob files of every exported row. Each folder is mapped
// once: an export writes thousands of files.
void WriteBlobFiles(const std::u16string& work, const FolderNames& names) {
  std::map<std::u16string, std::optional<platform::MappedFolder>> folders;
  Statement st(ResultsDatabase(), std::u16string_view(kExportQuery));
  while (st.NextRowWithText()) {
    const std::u16string* folder = names.Find(st.ColumnWide(15));
    if (!folder) continue;  // its folder was never made: nothing to write into
    auto mapped = folders.find(*folder);
    if (mapped == folders.end())
      mapped = folders.emplace(*folder, platform::MappedFolder::Map(work + u"\\" + *folder)).first;
    if (!mapped->second) continue;
    std::u16string base = SafeExportName(st.ColumnWide(1));
    mapped->second->WriteFile(base + u".HED", st.ColumnBlob(11));
    mapped->second->WriteFile(base + u".DAT", st.ColumnBlob(12));
  }
}

// One archive per folder, copied to the disk when one is attached.
// False when a copy to the disk failed.
bool ZipFolders(const std::u16string& work, const std::string& usbFolder) {
  bool copied = true;
  platform::FindEntry dir;
  auto dirs = platform::FileSearch::First(work + u"\\*", &dir, true);
  if (!dirs) return copied;
  do {
    std::u16string folder = work + u"\\" + dir.name;
    std::u16string archive = folder + u".zip";
    auto hostArchive = platform::MapPath(archive);
    auto mapped = platform::MappedFolder::Map(folder);
    platform::ZipWriter zip;
    if (hostArchive && mapped && zip.Create(*hostArchive)) {
      platform::FindEntry file;
      auto files = platform::FileSearch::First(folder + u"\\*", &file);
      if (files) {
        do {
          if (file.isDirectory) continue;
          if (auto source = mapped->HostPath(file.name)) zip.AddFile(file.name, *source);
        } while (files->Next(&file));
      }
      zip.Close();
    }
    if (!usbFolder.empty() &&
        !platform::CopyFile(archive, u"\\" + platform::AnsiToWide(usbFolder) + u"\\" + dir.name + u".zbs", true)) {
      copied = false;
    }
  } while (dirs->Next(&dir));
  return copied;
}

}  // namespace

void SetExportShell(ExportShell shell) {
  std::lock_guard<std::mutex> lock(g_shellMutex);
  g_shell = std::move(shell);
}

namespace {

// C0 and C1 controls, and the bidirectional embeddings, overrides and
// isolates: the last would show a name other than the one written
// ("x\u202Etxt.exe" reads as "xexe.txt").
bool IsControlInName(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::u16string SafeExportName(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) {
    if (IsControlInName(c) || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) {
      c = u'_';
    }
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    bool dotRun = out[i] == u'.' && ((i > 0 && name[i - 1] == u'.') ||
                                     (i + 1 < out.size() && name[i + 1] == u'.'));
    if (dotRun) out[i] = u'_';
  }
  auto edge = [](char16_t c) { return c == u'.' || c == u' '; };
  if (!out.empty() && edge(out.front())) out.front() = u'_';
  if (!out.empty() && edge(out.back())) out.back() = u'_';
  if (out.empty()) out = u"_";
  return out;
}

void DeleteTree(std::u16string_view folder) {
  if (folder.size() >= kDeleteTreeLimit) return;
  std::u16string base(folder);
  platform::FindEntry entry;
  auto search = platform::FileSearch::First(base + u"\\*", &entry);
  if (!search) return;
  // Mapped once for its files: an export's folders hold thousands.
  auto mapped = platform::MappedFolder::Map(base);
  do {
    std::u16string path = base + u"\\" + entry.name;
    if (path.size() > kMaxPath) continue;
    if (entry.isDirectory) {
      DeleteTree(path);
      platform::RemoveDirectory(path);
    } else if (mapped) {
      mapped->DeleteFile(entry.name);
    }
  } while (search->Next(&entry));
}

int ExportToUsbThread() {
  ExportShell shell = Shell();
  if (CountStoredMeasurements() == 0) {
    if (shell.showNothingStored) shell.showNothingStored(GetText(kNothingStoredText));
    return 0;
  }
  std::u16string work = WorkFolder();
  platform::CreateDirectory(work);
  FolderNames names = CreateFolders(work);
  WriteBlobFiles(work, names);
  const bool copied = ZipFolders(work, shell.usbDiskFolder ? shell.usbDiskFolder() : std::string());
  DeleteTree(work);
  platform::Sleep(kEndWaitMs);
  if (!copied && shell.copyFailed) {
    shell.copyFailed();
  } else if (shell.finishExport) {
    shell.finishExport();
  }
  return 0;
}

bool StartExportToUsb() {
  return platform::StartThread([] { ExportToUsbThread(); });
}

// Export of stored measurements to a USB disk: real rows, real zip archives
// read back with minizip, a USB disk laid out under the device root.
#include "store/export.h"

#include <minizip/unzip.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "store/levels.h"
#include "tests/store/store_fixture.h"
#include "tests/support/bin_dir.h"
#include "tests/support/store_support.h"
#include "tests/support/spawn.h"

namespace {

namespace fs = std::filesystem;
using Entries = std::map<std::string, std::string>;

// Every entry of an archive with its bytes; nullopt when it does not open.
std::optional<Entries> ReadArchive(const std::string& path) {
  unzFile uz = unzOpen64(path.c_str());
  if (!uz) return std::nullopt;
  Entries entries;
  for (int rc = unzGoToFirstFile(uz); rc == UNZ_OK; rc = unzGoToNextFile(uz)) {
    unz_file_info64 info;
    char name[512];
    if (unzGetCurrentFileInfo64(uz, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(uz) != UNZ_OK)
      break;
    std::string bytes;
    char buf[4096];
    int n;
    while ((n = unzReadCurrentFile(uz, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<std::size_t>(n));
    if (n < 0 || unzCloseCurrentFile(uz) != UNZ_OK) bytes = "<corrupt>";
    entries[name] = bytes;
  }
  unzClose(uz);
  return entries;
}

// Blob bytes that tell rows apart and hold zero bytes.
std::string Header(int counter) {
  std::string h(300, '\0');
  for (int i = 0; i < 300; i += 7) h[i] = static_cast<char>(counter + i);
  return h;
}
std::string Hex(int counter) {
  std::string h(100, '\0');
  h[0] = 'M';
  h[99] = static_cast<char>(counter);
  return h;
}

class ExportTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    clock_.emplace();  // the 3000 ms wait at the end takes no real time
    StartDatabase();
    UseLanguageTexts({{277, "No results stored"}});
    ExecNarrowSql("INSERT INTO Customer VALUES(1,'ACME',1,0,'','','',1,0,1)");
    ExecNarrowSql("INSERT INTO Customer VALUES(2,'Beta',0,0,'','','',1,0,1)");
    ExportShell shell;
    shell.showNothingStored = [this](std::u16string_view t) {
      Note("nothing stored: " + platform::WideToUtf8(t));
    };
    shell.usbDiskFolder = [this] { return usbFolder_; };
    shell.finishExport = [this] { Note("finished"); };
    SetExportShell(shell);
  }
  void TearDown() override {
    SetExportShell({});
    clock_.reset();
    StoreTest::TearDown();
  }

  void Note(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(what);
  }

  void AddMeasurement(int counter, int customer, const std::string& folder, int type = 3) {
    std::string header = Header(counter), hex = Hex(counter);
    ExecNarrowSql("INSERT INTO Measurement (Measurement_Counter, Measurement_Type, Customer_ID, "
                  "FOLDER_NAME, SAFETY_HEADER, MEASUREMENT_HEX) VALUES (?, ?, ?, ?, ?, ?)",
                  {counter, type, customer, folder, SqlArg::Blob(header.data(), header.size()),
                   SqlArg::Blob(hex.data(), hex.size())});
  }

  // A USB disk as it is plugged in: its folder, then its dev entry.
  void PlugUsbDisk(const std::string& folder) {
    fs::create_directories(root_ + "/" + folder);
    fs::create_directories(root_ + "/dev");
    std::ofstream(root_ + "/dev/DSK3") << "";
    usbFolder_ = folder;
  }

  std::string WorkFolder() const { return root_ + "/FlashDisk/Melkaris/Data"; }

  // Every file under the root except the databases and dev/, relative.
  std::set<std::string> Files() const {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      std::string rel = fs::relative(e.path(), root_).string();
      if (e.is_directory() || rel.rfind("dev/", 0) == 0 || rel.find(".db") != std::string::npos)
        continue;
      out.insert(rel);
    }
    return out;
  }

  std::optional<platform::VirtualClock> clock_;
  std::string usbFolder_;
  std::mutex mutex_;
  std::vector<std::string> events_;  // guarded by mutex_
};

TEST_F(ExportTest, OneArchivePerFolderReachesTheDiskWithTheBlobsAsEntries) {
  for (int counter : {4, 5, 6}) AddMeasurement(counter, 1, "A");
  AddMeasurement(2, 2, "B");
  AddMeasurement(7, 1, "A", 49);  // an auto-test instance row
  // A row whose customer is gone.
  ExecNarrowSql("PRAGMA foreign_keys = OFF");
  AddMeasurement(8, 9, "A");
  ExecNarrowSql("PRAGMA foreign_keys = ON");
  PlugUsbDisk("USB HD");
  std::ofstream(root_ + "/USB HD/A.zbs") << "an older export";

  EXPECT_EQ(ExportToUsbThread(), 0);

  EXPECT_EQ(events_, std::vector<std::string>{"finished"});
  Entries a, b;
  for (int c : {4, 5, 6}) {
    a[std::to_string(c) + ".HED"] = Header(c);
    a[std::to_string(c) + ".DAT"] = Hex(c);
  }
  b["2.HED"] = Header(2);
  b["2.DAT"] = Hex(2);
  EXPECT_EQ(ReadArchive(root_ + "/USB HD/A.zbs"), a);
  EXPECT_EQ(ReadArchive(root_ + "/USB HD/B.zbs"), b);
  EXPECT_EQ(Files(), (std::set<std::string>{"USB HD/A.zbs", "USB HD/B.zbs"}));
  EXPECT_TRUE(fs::is_directory(WorkFolder()));
  EXPECT_TRUE(fs::is_empty(WorkFolder()));
}

TEST_F(ExportTest, WithoutADiskTheArchivesAreMadeAndRemovedAgain) {
  AddMeasurement(1, 1, "A");
  EXPECT_EQ(ExportToUsbThread(), 0);
  EXPECT_EQ(events_, std::vector<std::string>{"finished"});
  EXPECT_EQ(Files(), std::set<std::string>{});
  EXPECT_TRUE(fs::is_empty(WorkFolder()));
}

TEST_F(ExportTest, NothingStoredShowsText277AndWritesNothing) {
  AddMeasurement(-1, -1, "auto_0703240905_48217");  // a step of the built-in customer
  PlugUsbDisk("USB HD");
  EXPECT_EQ(ExportToUsbThread(), 0);
  EXPECT_EQ(events_, std::vector<std::string>{"nothing stored: No results stored"});
  EXPECT_FALSE(fs::exists(WorkFolder()));
  EXPECT_EQ(Files(), std::set<std::string>{});
}

// The operator may pull the disk as soon as the export says it is done: each
// archive must then be on the medium, not only in the host's write cache.
TEST_F(ExportTest, TheArchivesAreOnTheMediumWhenTheExportIsDone) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the shim is not preloaded under ThreadSanitizer";
#endif
  for (int counter : {4, 5}) AddMeasurement(counter, 1, "A");
  AddMeasurement(2, 2, "B");
  PlugUsbDisk("USB HD");
  const std::string tree = fs::canonical(root_ + "/USB HD").string(), kept = root_ + "-kept";
  fs::create_directories(kept);
  // The export in a process of its own with the power-cut shim preloaded: it
  // keeps, beside the USB disk, what each sync made safe.
  const std::string program = testing_support::BinDir() + "/store_export_child";
  testing_support::SpawnOptions options;
  options.env = {"LD_PRELOAD=" + testing_support::BinDir() + "/libkalvor_power_cut.so", "KALVOR_CUT_TREE=" + tree,
                 "KALVOR_CUT_SHADOW=" + kept,
                 "ASAN_OPTIONS=" + std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") +
                     ":verify_asan_link_order=0"};
  const pid_t child = testing_support::Spawn(program, {program}, options);
  ASSERT_GE(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the export's process failed: " << status;
  for (const char* name : {"A.zbs", "B.zbs"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(ReadArchive(tree + "/" + name).has_value());
    std::ifstream disk(tree + "/" + name, std::ios::binary), synced(kept + "/" + name, std::ios::binary);
    ASSERT_TRUE(synced.good()) << "never synced";
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(synced), {}),
              std::string(std::istreambuf_iterator<char>(disk), {}));
  }
  fs::remove_all(kept);
}

// A customer name is part of the folder name; it used to become a path, so a
// customer named "..\..\x" aimed the export's files outside the work folder.
TEST_F(ExportTest, CustomerNameNeverLeadsOutOfTheExportFolder) {
  ASSERT_TRUE(IsValidMemoryName(u"..\\..\\x"));
  ExecNarrowSql("INSERT INTO Customer VALUES(3,'..\\..\\x',0,0,'','','',1,0,1)");
  const std::string folder = "..\\..\\x_0703240905_48217";
  AddMeasurement(1, 3, folder);
  // Names that only differ in what the disk cannot hold stay apart.
  AddMeasurement(1, 1, "A:B");
  AddMeasurement(2, 2, "A*B");
  // So do names that only differ in case, which the disk does not keep
  // apart: "ACME" and "acme" saved in the same minute.
  ExecNarrowSql("INSERT INTO Customer VALUES(4,'acme',0,0,'','','',1,0,1)");
  AddMeasurement(3, 1, "ACME_0703240905_48217");
  AddMeasurement(3, 4, "acme_0703240905_48217");
  PlugUsbDisk("USB HD");

  ExportToUsbThread();

  EXPECT_EQ(Files(), (std::set<std::string>{"USB HD/______x_0703240905_48217.zbs",
                                            "USB HD/A_B.zbs", "USB HD/A_B_2.zbs",
                                            "USB HD/ACME_0703240905_48217.zbs",
                                            "USB HD/acme_0703240905_48217_2.zbs"}));
  for (const char* name : {"ACME_0703240905_48217.zbs", "acme_0703240905_48217_2.zbs"}) {
    EXPECT_EQ(ReadArchive(root_ + "/USB HD/" + name), (Entries{{"3.HED", Header(3)}, {"3.DAT", Hex(3)}})) << name;
  }
  EXPECT_EQ(ReadArchive(root_ + "/USB HD/______x_0703240905_48217.zbs"),
            (Entries{{"1.HED", Header(1)}, {"1.DAT", Hex(1)}}));
  EXPECT_EQ(ReadArchive(root_ + "/USB HD/A_B_2.zbs"),
            (Entries{{"2.HED", Header(2)}, {"2.DAT", Hex(2)}}));
  EXPECT_EQ(One("SELECT FOLDER_NAME FROM Measurement WHERE Customer_ID = 3"), folder);
  EXPECT_TRUE(fs::is_empty(WorkFolder()));
}

TEST(SafeExportName, KeepsOrdinaryNamesAndReplacesWhatTheDiskCannotHold) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"ACME_0703240905_48217", u"ACME_0703240905_48217"},
      {u"Plant v1.2 east", u"Plant v1.2 east"},
      {u"..\\..\\x", u"______x"},
      {u"a/b:c*d?e\"f<g>h|i", u"a_b_c_d_e_f_g_h_i"},
      {u"..", u"__"},
      {u".hidden.", u"_hidden_"},
      {u" padded ", u"_padded_"},
      {u"tab\there\x7F", u"tab_here_"},
      // C1 controls and the bidirectional controls, which would show a name
      // other than the one written.
      {u"a\u0080b\u0085c\u009F", u"a_b_c_"},
      {u"x\u202Ay\u202Bz\u202C\u202D\u202Eexe.txt", u"x_y_z___exe.txt"},
      {u"p\u2066q\u2067r\u2068s\u2069", u"p_q_r_s_"},
      {u"\u00A0caf\u00E9 \u2065\u206A", u"\u00A0caf\u00E9 \u2065\u206A"},
      {u"", u"_"},
      {u"-1", u"-1"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SafeExportName(in), out) << platform::WideToUtf8(in);
}

class DeleteTreeTest : public StoreTest {};

TEST_F(DeleteTreeTest, EmptiesTheFolderKeepsItAndNeverFollowsLinks) {
  const std::string top = root_ + "/Work";
  fs::create_directories(top + "/sub/deeper");
  std::ofstream(top + "/a.HED") << "a";
  std::ofstream(top + "/sub/b.DAT") << "b";
  std::ofstream(top + "/sub/deeper/c.zip") << "c";
  fs::create_directories(root_ + "/Keep");
  std::ofstream(root_ + "/Keep/precious") << "keep";
  fs::create_symlink(root_ + "/Keep", top + "/dirlink");
  fs::create_symlink(root_ + "/Keep/precious", top + "/filelink");

  DeleteTree(u"\\Work");

  EXPECT_TRUE(fs::is_directory(top));
  EXPECT_TRUE(fs::is_empty(top));
  std::ifstream kept(root_ + "/Keep/precious");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
}

TEST_F(DeleteTreeTest, RefusesAFolderPathOf258CharactersOrMore) {
  for (std::size_t length : {257u, 258u}) {
    std::u16string device = u"\\L\\" + std::u16string(length - 3, u'a');
    ASSERT_EQ(device.size(), length);
    std::string host = root_ + "/L/" + std::string(length - 3, 'a');
    fs::create_directories(host);
    std::ofstream(host + "/f") << "x";
    DeleteTree(device);
    EXPECT_EQ(fs::exists(host + "/f"), length >= 258) << length;
  }
}

}  // namespace

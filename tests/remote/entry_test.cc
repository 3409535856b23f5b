/*
 * Sends raw request bytes through the fixture's Call and compares the whole reply, where nullopt
 * means that none came. The cases cover short, cut and overlong requests, then a missing database,
 * a missing log folder and an oversized log. Beyond the reply, the tests look at what a call left
 * behind: customer rows, the exact log text, and files that must not appear. Three constant frames
 * serve as the expected empty answers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/remote/remote_fixture.h"

namespace {

using remote_test::Bytes;

// The 24-byte entries of a customer insert, UTF-16 high byte first.
std::string Names(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) {
    std::string entry;
    // The zero high byte goes first: X becomes 00 58.
    for (char c : n) entry += std::string(1, '\0') + c;
    // resize both pads and cuts, so an entry is 24 bytes, or 12 characters, whatever the name's
    // length: ONE is six bytes and 18 zeros.
    entry.resize(24, '\0');
    out += entry;
  }
  return out;
}

// The length byte is the payload size plus 4, and the checksum brings type, length, payload and
// line feed to a multiple of 256: 1 + 4 + 10 = 15, and 256 - 15 = 0xF1.
const std::string kEmptyShort = Bytes({0x06, 0x01, 0x04, 0xF1, 0x0A, 0x04});
const std::string kZeroShort = Bytes({0x06, 0x01, 0x05, 0x00, 0xF0, 0x0A, 0x04});  // the payload 00
// A long frame has a two-byte length, low byte first, of payload size plus 5: 2 + 5 + 10 = 17
// gives 0xEF.
const std::string kEmptyLong = Bytes({0x06, 0x02, 0x05, 0x00, 0xEF, 0x0A, 0x04});

class RemoteEntryTest : public remote_test::RemoteTest {};

TEST_F(RemoteEntryTest, ProcessAndIgnoredRequests) {
  EXPECT_EQ(Call("A"), "Q57");
  EXPECT_EQ(Call("AXYZ"), "Q57");
  for (const std::string& request : {std::string("B"), std::string("C"), Bytes({0x15}), Bytes({0x00}),
                                     Bytes({0xFF, 0x01}), Bytes({0x06, 0x01, 0x04, 0xF1, 0x0A, 0x04})}) {
    EXPECT_EQ(Call(request), std::nullopt) << testing::PrintToString(request);
  }
}

TEST_F(RemoteEntryTest, ExactLogLinesOfCalls) {
  Call(Bytes({0x01, 0x06, 0xB4, 0x07, 0x00, 0x00}));
  Call(Bytes({0x01, 0x05, 0x77, 0x00, 0x00}));
  Call("A");
  Call("B");
  // The whole file is compared, so the order of the calls matters, and B must add nothing but its
  // separator.
  EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/log.txt"),
            ".... .... ....\ncomm = 0xb4 \n moo = 0 \n"
            ".... .... ....\ncomm = 0x77 \n default: ERROR nothing asked! X\nmoo = -1 \nmoo=!1 && moo!=0\n"
            ".... .... ....\nA: end Melkaris1.exe, Kalvor.exe\n"
            ".... .... ....\n");
}

// Bad input gets a bounded answer and loses nothing.
TEST_F(RemoteEntryTest, FaultsTable) {
  // A short frame's length byte holds the payload size plus 4, so 251 bytes give 255 and are the
  // most that fit; 252 would need 256.
  const std::string blob251(251, 'q'), blob252(252, 'r'), blob255(255, 's'), blob3000(3000, 't');
  AddMeasurement(11, 1, 1, "", blob251);
  AddMeasurement(12, 1, 1, "", blob252);
  AddMeasurement(13, 1, 1, "", blob255);
  AddMeasurement(14, 1, 1, blob3000, blob3000);
  struct Row {
    const char* what;
    std::string request;
    std::optional<std::string> reply;
    std::vector<std::string> customers;
  };
  // An insert stores only the names that arrived whole, whatever count it announces. In the
  // half-name row, 40 of 48 bytes leave ONE and 16 bytes of TWO, and just ONE is stored. In the
  // framed insert L is 4 + 9 + 48 = 61, and two of the five announced names are stored.
  const Row rows[] = {
      {"size 0", "", std::nullopt, {}},
      {"framed, no length byte", Bytes({0x01}), std::nullopt, {}},
      {"framed, L of 4", Bytes({0x01, 0x04, 0x49, 0x00, 0x00}), std::nullopt, {}},
      {"framed, L of 2", Bytes({0x01, 0x02, 0x49}), std::nullopt, {}},
      {"framed, L past the input: the id byte that arrived", Bytes({0x01, 0x60, 0xC8, 0x02}),
       Bytes({0x06, 0x01, 0x06, 0x00, 0x00, 0xEF, 0x0A, 0x04}), {}},
      {"0x02 without its command byte", Bytes({0x02, 0x00, 0x00}), kEmptyShort, {}},
      {"0x02 without its list type", Bytes({0x02, 0x00, 0x00, 0x00, 0xCA}), kZeroShort, {}},
      {"0x02 with another command", Bytes({0x02, 0, 0, 0, 0xC9, 1, 0, 1, 0}) + Names({"X"}), kEmptyShort, {}},
      {"0x02 with more names announced than arrived", Bytes({0x02, 0, 0, 0, 0xCA, 1, 0, 3, 0}) + Names({"ONE"}),
       kZeroShort, {"ONE"}},
      {"0x02 with half a name", Bytes({0x02, 0, 0, 0, 0xCA, 1, 0, 2, 0}) + Names({"ONE", "TWO"}).substr(0, 40),
       kZeroShort, {"ONE"}},
      {"framed insert with more names announced than arrived",
       Bytes({0x01, 4 + 9 + 48, 0xCA, 1, 0, 0, 0, 0, 0, 5, 0}) + Names({"P", "Q"}) + Bytes({0, 0}), kZeroShort,
       {"P", "Q"}},
      {"unknown command byte", Bytes({0x01, 0x05, 0x99, 0x00, 0x00}), std::nullopt, {}},
      {"0xC7 blob of 251 bytes: short frame", Bytes({0x01, 0x07, 0xC7, 11, 0, 0, 0}),
       Bytes({0x06, 0x01, 0xFF}) + blob251 + Bytes({static_cast<int>((256 - (1 + 10 + 255 + 251 * 'q') % 256) % 256),
                                                      0x0A, 0x04}),
       {}},
      {"0xC6 blob longer than a long frame holds", Bytes({0x01, 0x07, 0xC6, 14, 0, 0, 0}), kEmptyLong, {}},
      {"0xC7 blob longer than a long frame holds", Bytes({0x01, 0x07, 0xC7, 14, 0, 0, 0}), kEmptyShort, {}},
  };
  for (const Row& r : rows) {
    // Each row starts with no customers; otherwise names stored by earlier rows would show up in
    // its list.
    Exec("DELETE FROM Customer");
    EXPECT_EQ(Call(r.request), r.reply) << r.what;
    EXPECT_EQ(Rows("SELECT Customer_name FROM Customer ORDER BY Customer_ID"), r.customers) << r.what;
  }
  // 252 to 255 bytes go in a long frame, whose one-byte length would not hold them.
  for (const auto& [counter, blob] : {std::pair{12, blob252}, std::pair{13, blob255}}) {
    const auto reply = Call(Bytes({0x01, 0x07, 0xC7, counter, 0, 0, 0}));
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->size(), blob.size() + 7);
    // 252 + 5 = 257 is sent as 01 01, and 255 + 5 = 260 as 04 01.
    const std::size_t length = blob.size() + 5;
    EXPECT_EQ(reply->substr(0, 4), Bytes({0x06, 0x02, static_cast<int>(length & 0xFF), static_cast<int>(length >> 8)}));
    EXPECT_EQ(reply->substr(4, blob.size()), blob);
  }
  EXPECT_NE(temp_.Read("FlashDisk/Melkaris/log.txt").find("blob of 3000 bytes does not fit a frame\n"),
            std::string::npos);
}

TEST_F(RemoteEntryTest, MissingDatabaseAnswersEmptyFormsAndStaysMissing) {
  // The connection is closed before its file is removed, and the pointer is cleared so that the
  // closed connection cannot be used through it.
  sqlite3_close(db_);
  db_ = nullptr;
  std::filesystem::remove(DbPath());
  // With no data the 0xC9 reply still carries its six-byte header, with a count of zero and 0x18
  // for the 24-byte entry size; 2 + 11 + 1 + 24 + 10 = 48 gives checksum 0xD0.
  struct Row {
    std::string request;
    std::optional<std::string> reply;
  } rows[] = {
      {Bytes({0x01, 0x05, 0xB3, 0, 0}), Bytes({0x06, 0x01, 0x06, 0x00, 0x00, 0xEF, 0x0A, 0x04})},
      {Bytes({0x01, 0x06, 0xC5, 1, 0, 0}), kEmptyLong},
      {Bytes({0x01, 0x07, 0xC6, 1, 0, 0, 0}), kEmptyLong},
      {Bytes({0x01, 0x07, 0xC7, 1, 0, 0, 0}), kEmptyShort},
      {Bytes({0x01, 0x06, 0xC8, 1, 0, 0}), Bytes({0x06, 0x01, 0x06, 0x00, 0x00, 0xEF, 0x0A, 0x04})},
      {Bytes({0x01, 0x06, 0xC9, 1, 0, 0}),
       Bytes({0x06, 0x02, 0x0B, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x18, 0xD0, 0x0A, 0x04})},
      {Bytes({0x02, 0, 0, 0, 0xCA, 1, 0, 1, 0}) + Names({"LOST"}), kZeroShort},
      {"A", "Q57"},
  };
  for (const Row& r : rows) EXPECT_EQ(Call(r.request), r.reply) << testing::PrintToString(r.request);
  const auto identity = Call(Bytes({0x01, 0x05, 0x49, 0, 0}));
  ASSERT_TRUE(identity.has_value());
  // Offset 3 skips the start, type and length bytes of a short frame; the expected text is 16 + 14
  // + 5 + 1 = 36 bytes.
  EXPECT_EQ(identity->substr(3, 36), "MELKRIS312345678" + std::string(14, '0') + "10624" + std::string(1, '\0'));
  // SQLite can create a missing file when it opens one, so the path is checked after all the
  // calls.
  struct stat st;
  EXPECT_NE(::stat(DbPath().c_str(), &st), 0) << "a call created the database file";
}

TEST_F(RemoteEntryTest, MissingLogFolderChangesNoAnswer) {
  sqlite3_close(db_);
  db_ = nullptr;
  std::filesystem::remove_all(root_ + "/FlashDisk");
  EXPECT_EQ(Call(Bytes({0x01, 0x06, 0xC5, 1, 0, 0})), kEmptyLong);
  EXPECT_EQ(Call("A"), "Q57");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/FlashDisk")) << "a call created the storage folder";
}

TEST_F(RemoteEntryTest, LogPastItsBoundIsRotatedOnce) {
  const std::string big(1024 * 1024 + 1, 'o');
  temp_.Write("FlashDisk/Melkaris/log.txt", big);
  // A log.old is already there, so the rotation has to replace it.
  temp_.Write("FlashDisk/Melkaris/log.old", "older");
  EXPECT_EQ(Call(Bytes({0x01, 0x06, 0xC8, 1, 0, 0})), Bytes({0x06, 0x01, 0x06, 0x00, 0x00, 0xEF, 0x0A, 0x04}));
  // The second call must add to the fresh log: another rotation would replace the big file in
  // log.old with the few lines of the first call.
  Call("B");
  EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/log.old"), big);
  EXPECT_EQ(temp_.Read("FlashDisk/Melkaris/log.txt"),
            ".... .... ....\ncomm = 0xc8 \n moo = 0 \n.... .... ....\n");
}

}  // namespace

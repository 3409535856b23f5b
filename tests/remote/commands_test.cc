/*
 * Checks the remote commands at byte level: a request whose first byte is the command goes
 * straight into DispatchCommand, and the frame kind and payload that come back are compared with
 * exact bytes. The tests fill the database through the fixture, then Dispatch opens its own
 * connection to the same file, so rows must be committed before it is called. Tests that loop over
 * a table of cases and change the data empty the SQL table first, since the cases share one
 * database. The last test needs no database and calls the byte and text helpers directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/core/clock.h"
#include "remote/commands.h"
#include "tests/remote/remote_fixture.h"

namespace {

using remote_test::Bytes;

// UTF-16 high byte first, as reply texts travel.
std::string Utf16BE(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c >> 8));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  return out;
}

// Cuts a longer text and fills a shorter one with spaces, so the result is always 2 * width bytes.
// With width 12, WORKSHOP-NORTH-2 becomes WORKSHOP-NOR.
std::string Padded(const std::u16string& text, std::size_t width) {
  std::u16string field = text.substr(0, width);
  field.resize(width, u' ');
  return Utf16BE(field);
}

class RemoteCommandTest : public remote_test::RemoteTest {
 protected:
  struct Answer {
    // 0 stands for a short frame and 1 for a long one.
    int frame;
    std::string payload;
  };
  Answer Dispatch(const std::string& request) {
    // The buffer is zeroed, so bytes a short request leaves out read as 0. The request must fit
    // kRequestPayloadSize.
    std::uint8_t req[lunetra::kRequestPayloadSize] = {};
    std::memcpy(req, request.data(), request.size());
    std::uint8_t out[lunetra::kReplyPayloadSize] = {};
    // Starts negative so that a command which never sets the length fails the check below.
    std::int32_t length = -7;
    lunetra::sql::Connection db;
    EXPECT_TRUE(db.Open(DbPath()));
    const int frame = lunetra::DispatchCommand(req, request.size(), out, &length, nullptr, db);
    EXPECT_GE(length, 0);
    // Nothing is written past the payload the length announces.
    for (std::size_t i = static_cast<std::size_t>(std::max(length, 0)); i < sizeof out; ++i) {
      if (out[i] != 0) {
        ADD_FAILURE() << "payload byte " << i << " written beyond the length " << length;
        break;
      }
    }
    // A negative length counts as 0 here; cast directly, it would become a huge size.
    return {frame, std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(std::max(length, 0)))};
  }
  // The text is pasted into the SQL, so it must not contain a single quote.
  void Setting(int id, const char* text) {
    Exec("INSERT INTO Settings VALUES (" + std::to_string(id) + ", '" + text + "')");
  }
  void Customer(int id, const std::string& name) {
    Exec("INSERT INTO Customer (Customer_ID, Customer_name) VALUES (" + std::to_string(id) + ", '" + name + "')");
  }
};

TEST_F(RemoteCommandTest, IdentityRecordDefaultsAndCuts) {
  // The serial is the setting's text and a terminating zero laid over the default 12345678, cut at
  // 8 bytes: ABC gives A, B, C, 0, 5, 6, 7, 8. Setting 70 wins over 72 when both exist. The
  // firmware from setting 71 follows the same rule over fourteen '0' characters, so an
  // 11-character version is followed by a zero byte and "00".
  struct Row {
    const char* s70;
    const char* s72;
    const char* s71;
    std::string serial;
    std::string firmware;
  } rows[] = {
      {nullptr, nullptr, nullptr, "12345678", "00000000000000"},
      {"ABC", nullptr, nullptr, Bytes({0x41, 0x42, 0x43, 0x00, 0x35, 0x36, 0x37, 0x38}), "00000000000000"},
      {"", nullptr, nullptr, std::string(1, '\0') + "2345678", "00000000000000"},
      {"SN123456", nullptr, nullptr, "SN123456", "00000000000000"},
      {"SN1234567890", nullptr, nullptr, "SN123456", "00000000000000"},
      {nullptr, "XY", nullptr, std::string("XY") + '\0' + "45678", "00000000000000"},
      {"SER", "XY", nullptr, std::string("SER") + '\0' + "5678", "00000000000000"},
      {"N\xC3\xA9" "1", nullptr, "B03.M01.V01", Bytes({0x4E, 0xE9, 0x31, 0x00, 0x35, 0x36, 0x37, 0x38}),
       std::string("B03.M01.V01") + '\0' + "00"},
      {nullptr, nullptr, "B03.M01.V01.D07.X9", "12345678", "B03.M01.V01.D0"},
  };
  for (const Row& r : rows) {
    Exec("DELETE FROM Settings");
    if (r.s70) Setting(70, r.s70);
    if (r.s72) Setting(72, r.s72);
    if (r.s71) Setting(71, r.s71);
    const Answer a = Dispatch(Bytes({0x49}));
    EXPECT_EQ(a.frame, 0);
    // The record has a fixed size of 8 + 8 + 14 + 5 + 1 = 36 bytes, whatever the settings hold.
    EXPECT_EQ(a.payload, "MELKRIS3" + r.serial + r.firmware + "10624" + std::string(1, '\0'))
        << "settings 70=" << (r.s70 ? r.s70 : "-") << " 72=" << (r.s72 ? r.s72 : "-");
  }
  Exec("DELETE FROM Settings");
  Setting(70, "SER-42");
  // Only the side effect matters here: answering the identity request also writes the serial
  // setting to vorel.txt, without padding or a final zero.
  Dispatch(Bytes({0x49}));
  EXPECT_EQ(temp_.Read("vorel.txt"), "SER-42");
}

TEST_F(RemoteCommandTest, DeviceClockAsSixBytes) {
  // The third field is the day of the week, which the reply leaves out. The year travels as two
  // digits, 2031 as 31.
  ASSERT_TRUE(platform::SetLocalTime({2031, 11, 0, 28, 23, 59, 30, 0}));
  const Answer a = Dispatch(Bytes({0x74}));
  EXPECT_EQ(a.frame, 0);
  ASSERT_EQ(a.payload.size(), 6u);
  EXPECT_EQ(a.payload.substr(0, 5), Bytes({31, 11, 28, 23, 59}));
  // The clock may move on between setting and reading it, so one second more is accepted.
  EXPECT_GE(a.payload[5], 30);
  EXPECT_LE(a.payload[5], 31);
}

TEST_F(RemoteCommandTest, CustomerIdsWithTheOneIdRuleAndTheCap) {
  // Each id takes one byte, and a list with fewer than two ids is filled up to two bytes with
  // zeros: 7 gives 07 00. Customer -1 is dropped before that rule applies, so -1 and 4 give 04 00.
  // Id 300 is 0x12C and travels as 0x2C.
  struct Row {
    std::vector<int> ids;
    std::string payload;
  } rows[] = {
      {{}, Bytes({0x00, 0x00})},
      {{7}, Bytes({0x07, 0x00})},
      {{1, 2, 3}, Bytes({0x01, 0x02, 0x03})},
      {{-1, 4}, Bytes({0x04, 0x00})},  // the built-in customer -1 is left out
      {{5, 300}, Bytes({0x05, 0x2C})},  // ids above 255 as their low 8 bits
  };
  for (const Row& r : rows) {
    Exec("DELETE FROM Customer");
    for (int id : r.ids) Customer(id, "C");
    const Answer a = Dispatch(Bytes({0xB3}));
    EXPECT_EQ(a.frame, 0);
    EXPECT_EQ(a.payload, r.payload) << testing::PrintToString(r.ids);
  }
  Exec("DELETE FROM Customer");
  for (int id = 1; id <= 260; ++id) Customer(id, "C");
  const Answer a = Dispatch(Bytes({0xB3}));
  ASSERT_EQ(a.payload.size(), 251u) << "a short frame carries at most 251 ids";
  EXPECT_EQ(static_cast<unsigned char>(a.payload[0]), 1);
  // The byte at index 250 is the 251st id, so the cap keeps the lowest ids and drops 252 to 260.
  EXPECT_EQ(static_cast<unsigned char>(a.payload[250]), 251);
}

TEST_F(RemoteCommandTest, CustomerNameInTwentyFiveCharacters) {
  Customer(3, "AB");
  Customer(4, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  Customer(5, "\xC5\xBD" "ar");  // Žar
  // After 01 00 comes the length 0x19 = 25 in characters, then 25 characters of two bytes each, 53
  // bytes in all. An unknown customer gets a name of 25 spaces, not an error.
  struct Row {
    int id;
    std::string payload;
  } rows[] = {
      {3, Bytes({0x01, 0x00, 0x19, 0x00, 0x41, 0x00, 0x42}) + Padded(u"", 23)},
      {4, Bytes({0x01, 0x00, 0x19}) + Utf16BE(u"ABCDEFGHIJKLMNOPQRSTUVWXY")},
      {5, Bytes({0x01, 0x00, 0x19}) + Padded(u"\u017Dar", 25)},
      {9, Bytes({0x01, 0x00, 0x19}) + Padded(u"", 25)},  // no such customer
  };
  for (const Row& r : rows) {
    const Answer a = Dispatch(Bytes({0xB4, r.id}));
    EXPECT_EQ(a.frame, 0);
    EXPECT_EQ(a.payload, r.payload) << "customer " << r.id;
  }
}

TEST_F(RemoteCommandTest, CountersFilteredOrderedAndCounted) {
  // The arguments start with the counter, the instance and the customer. 258 goes in first but
  // must come out last, as 02 01, because counters are sorted and sent low byte first.
  AddMeasurement(258, 1, 2, "h", "x");
  AddMeasurement(1, 1, 2, "h", "x");
  AddMeasurement(-1, 1, 2, "h", "x");   // no counter
  AddMeasurement(7, 49, 2, "h", "x");   // an auto-test instance row
  AddMeasurement(2, 3, 2, "h", "x");
  AddMeasurement(3, 1, 8, "h", "x");    // another customer
  Answer a = Dispatch(Bytes({0xC5, 2}));
  EXPECT_EQ(a.frame, 1);
  EXPECT_EQ(a.payload, Bytes({0x01, 0x00, 0x02, 0x00, 0x02, 0x01}));
  // The count obeys the same filters as the list: three of customer 2's five rows remain.
  a = Dispatch(Bytes({0xC8, 2}));
  EXPECT_EQ(a.frame, 0);
  EXPECT_EQ(a.payload, Bytes({0x03, 0x00}));
  // A customer without measurements.
  EXPECT_EQ(Dispatch(Bytes({0xC5, 9})).payload, "");
  EXPECT_EQ(Dispatch(Bytes({0xC8, 9})).payload, Bytes({0x00, 0x00}));
}

TEST_F(RemoteCommandTest, CountersCappedAtWhatALongFrameHolds) {
  Exec("BEGIN");
  // Inserted from high to low, so that ascending order in the reply must come from sorting. The
  // surrounding transaction spares a commit for each of the 1100 rows.
  for (int c = 1100; c >= 1; --c) AddMeasurement(c, 1, 4, "", "");
  Exec("COMMIT");
  const Answer a = Dispatch(Bytes({0xC5, 4}));
  // 2040 bytes hold 1020 counters of two bytes. The full count of 1100 is 0x044C, sent as 4C 04.
  ASSERT_EQ(a.payload.size(), 2040u);
  EXPECT_EQ(a.payload.substr(0, 4), Bytes({0x01, 0x00, 0x02, 0x00}));
  EXPECT_EQ(a.payload.substr(2038), Bytes({0xFC, 0x03}));  // 1020, the 1020th in ascending order
  EXPECT_EQ(Dispatch(Bytes({0xC8, 4})).payload, Bytes({0x4C, 0x04}));  // the count is not capped
}

TEST_F(RemoteCommandTest, BlobsLastRowWinsOverAllCustomers) {
  const std::string header1(300, 'a'), header2(300, 'b');
  const std::string hex1(100, '\x01'), hex2(100, '\x02');
  // The request names a counter but no customer, so both rows with counter 5 match and the one
  // added later wins. Its instance 49 does not exclude it here, unlike in the counter list.
  AddMeasurement(5, 1, 1, header1, hex1);
  AddMeasurement(5, 49, 2, header2, hex2);
  AddMeasurement(-2, 1, 1, "neg", "NEG");
  struct Row {
    std::string request;
    int frame;
    std::string payload;
  } rows[] = {
      {Bytes({0xC6, 0x05, 0x00}), 1, header2},
      {Bytes({0xC7, 0x05, 0x00}), 0, hex2},
      {Bytes({0xC6, 0x06, 0x00}), 1, ""},  // no such counter: empty long frame
      {Bytes({0xC7, 0x06, 0x00}), 0, ""},  // and empty short frame
      {Bytes({0xC6, 0xFE, 0xFF}), 1, "neg"},  // a signed 16-bit counter
      {Bytes({0xC7, 0xFE, 0xFF}), 0, "NEG"},
  };
  for (const Row& r : rows) {
    const Answer a = Dispatch(r.request);
    EXPECT_EQ(a.frame, r.frame) << testing::PrintToString(r.request);
    EXPECT_EQ(a.payload, r.payload) << testing::PrintToString(r.request);
  }
}

TEST_F(RemoteCommandTest, LevelNameLists) {
  Exec("INSERT INTO Location (Location_name) VALUES ('HALL'), ('WORKSHOP-NORTH-2')");
  Exec("INSERT INTO Department (Department_name) VALUES ('\xC4\x8C" "ES')");
  Customer(-1, "BUILTIN");
  Customer(1, "ACME");
  // The whole header is six bytes: these three, the number of names, a zero, and 0x18 = 24, the
  // bytes per name of twelve characters. Levels 1, 2 and 3 read customers, locations and
  // departments; levels 0 and 4 give a list of no names.
  const std::string header = Bytes({0x00, 0x01, 0x00});
  struct Row {
    int level;
    std::string payload;
  } rows[] = {
      {1, header + Bytes({0x01, 0x00, 0x18}) + Padded(u"ACME", 12)},
      {2, header + Bytes({0x02, 0x00, 0x18}) + Padded(u"HALL", 12) + Utf16BE(u"WORKSHOP-NOR")},
      {3, header + Bytes({0x01, 0x00, 0x18}) + Padded(u"\u010CES", 12)},
      {4, header + Bytes({0x00, 0x00, 0x18})},
      {0, header + Bytes({0x00, 0x00, 0x18})},
  };
  for (const Row& r : rows) {
    const Answer a = Dispatch(Bytes({0xC9, r.level}));
    EXPECT_EQ(a.frame, 1);
    EXPECT_EQ(a.payload, r.payload) << "level " << r.level;
  }
  Exec("BEGIN");
  for (int i = 0; i < 90; ++i) Exec("INSERT INTO Location (Location_name) VALUES ('L" + std::to_string(i) + "')");
  Exec("COMMIT");
  const Answer a = Dispatch(Bytes({0xC9, 2}));
  // 6 + 84 * 24 = 2022 bytes, so six of the 90 locations are left out.
  ASSERT_EQ(a.payload.size(), 6u + 84u * 24u) << "a long frame holds 84 names";
  EXPECT_EQ(static_cast<unsigned char>(a.payload[3]), 84) << "the count is the number of names sent";
}

// The framed insert: list type at byte 1, count at byte 7, names from byte 9.
std::string FramedInsert(int listType, int count, const std::vector<std::u16string>& names) {
  std::string payload = Bytes({0xCA, listType, 0, 0, 0, 0, 0, count, 0});
  for (const auto& n : names) {
    std::u16string entry = n;
    // Fills short names with zero characters, not spaces, and cuts long ones, so each entry takes
    // 24 bytes.
    entry.resize(12, u'\0');
    payload += Utf16BE(entry);
  }
  return payload;
}

TEST_F(RemoteCommandTest, InsertWithItsListTypeAndSignedCount) {
  // The count is a signed byte, so 0x80 means -128 and nothing is inserted. The expected rows also
  // fix the defaults of a new customer: last_save 1, last_recall 0, empty texts, last_counter 1,
  // bar 0 and autoTest_counter 1.
  struct Row {
    std::string request;
    std::vector<std::string> customers;
  } rows[] = {
      {FramedInsert(1, 2, {u"ACME", u"BETA"}), {"ACME|1|0||||1|0|1", "BETA|1|0||||1|0|1"}},
      {FramedInsert(2, 1, {u"HALL"}), {}},                 // not the customer list
      {FramedInsert(1, 0x80, {u"NEG"}), {}},               // count 128 reads as negative
      {FramedInsert(1, 1, {u"ABCDEFGHIJKL"}), {"ABCDEFGHIJKL|1|0||||1|0|1"}},  // twelve characters
      {FramedInsert(1, 1, {u""}), {"|1|0||||1|0|1"}},       // an empty name is still inserted
      {FramedInsert(1, 1, {u"\u017Dar"}), {"\xC5\xBD" "ar|1|0||||1|0|1"}},
      {FramedInsert(1, 1, {u"O'Neil; --"}), {"O'Neil; --|1|0||||1|0|1"}},  // bound, never pasted
  };
  for (const Row& r : rows) {
    Exec("DELETE FROM Customer");
    const Answer a = Dispatch(r.request);
    EXPECT_EQ(a.frame, 0);
    // The reply is the same whether or not anything was inserted, so only the table contents tell
    // the cases apart.
    EXPECT_EQ(a.payload, Bytes({0x00}));
    EXPECT_EQ(Rows("SELECT Customer_name, last_save, last_recall, Level_2_Text, Level_3_Text, Comment_Text, "
                   "last_counter, bar, autoTest_counter FROM Customer ORDER BY Customer_ID"),
              r.customers)
        << testing::PrintToString(r.request);
  }
}

TEST_F(RemoteCommandTest, InsertLeavesOtherCustomersLastSaveAlone) {
  Exec("INSERT INTO Customer (Customer_ID, Customer_name, last_save) VALUES (4, 'OLD', 1)");
  // The name is already taken, yet a second row is added with the next id, 5, and row 4 keeps its
  // values.
  Dispatch(FramedInsert(1, 1, {u"OLD"}));
  EXPECT_EQ(Rows("SELECT Customer_ID, Customer_name, last_save FROM Customer ORDER BY Customer_ID"),
            (std::vector<std::string>{"4|OLD|1", "5|OLD|1"}));
}

// The first customer inserted after the built-in row -1 kept id 0, which the
// id list answers as "no customers"; the main program numbers it 1.
TEST_F(RemoteCommandTest, TheFirstInsertedCustomerIsNumberedOneAndListed) {
  Exec("DELETE FROM Customer");
  // With -1 as the largest id, SQLite's own choice for the next row would be -1 + 1 = 0.
  Customer(-1, "BUILT-IN");
  Dispatch(FramedInsert(1, 2, {u"FIRST", u"SECOND"}));
  EXPECT_EQ(Rows("SELECT Customer_ID, Customer_name FROM Customer ORDER BY Customer_ID"),
            (std::vector<std::string>{"-1|BUILT-IN", "1|FIRST", "2|SECOND"}));
  EXPECT_EQ(Dispatch(Bytes({0xB3})).payload, Bytes({0x01, 0x02}));
  Dispatch(FramedInsert(1, 1, {u"THIRD"}));
  EXPECT_EQ(Rows("SELECT Customer_ID FROM Customer WHERE Customer_name = 'THIRD'"), std::vector<std::string>{"3"});
}

TEST(RemoteHelpers, UncalledHelpersByDirectCall) {
  std::uint8_t b[8] = {};
  lunetra::WriteSpacedHeader(b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), Bytes({0x01, 0x20, 0x02, 0x20}));
  // A filler other than zero shows where writing stops: two bytes are set and the third stays
  // 0xEE.
  std::memset(b, 0xEE, sizeof b);
  lunetra::WriteEmptyListHeader(b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 3), Bytes({0x01, 0x00, 0xEE}));

  struct HexRow {
    char c;
    int value;
  } hexRows[] = {{'0', 0}, {'1', 1}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 0}, {'f', 0}, {'G', 0}, {' ', 0}};
  for (const HexRow& r : hexRows) EXPECT_EQ(lunetra::HexCharValue(r.c), r.value) << r.c;
  std::uint8_t out[4] = {};
  // Two digits make one byte, so the odd fifth digit is dropped.
  EXPECT_EQ(lunetra::HexTextToBytes("1F9A0", out), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), Bytes({0x1F, 0x9A}));
  EXPECT_EQ(lunetra::HexTextToBytes("ff", out), 1u);
  EXPECT_EQ(out[0], 0x00) << "lower-case digits read as 0";

  std::memset(b, 0, sizeof b);
  // The second argument is a byte offset. The untouched zeros at both ends show that neither call
  // writes outside its four or two bytes.
  lunetra::PutUint32BigEndian(b, 1, 0x11223344);
  lunetra::PutUint16BigEndian(b, 5, 0xA1B2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 8), Bytes({0, 0x11, 0x22, 0x33, 0x44, 0xA1, 0xB2, 0}));

  // A dot at index 32 still counts and one at index 33 does not. The short text a.b gives 0
  // although it has a dot.
  struct DotRow {
    std::string text;
    int result;
  } dotRows[] = {{std::string(32, 'x') + ".y", 32}, {"a." + std::string(31, 'x'), 32}, {std::string(33, 'x') + ".", 0},
                 {"a.b", 0}, {std::string(40, 'x'), 0}};
  for (const DotRow& r : dotRows) EXPECT_EQ(lunetra::ScanAfterDot(r.text), r.result) << r.text;

  const std::uint8_t bits[] = {0x00, 0x20, 0x80, 0x60, 0x80, 0xA0, 0xE0, 0x00};
  for (int type = 0; type <= 7; ++type) EXPECT_EQ(lunetra::StatusTypeBits(type), bits[type]) << type;

  struct BitRow {
    int arg;
    std::uint8_t mode, type;
  } bitRows[] = {{0, 0x10, 0x00}, {1, 0x08, 0x01}, {2, 0x00, 0x02}, {3, 0x00, 0x04}, {4, 0x00, 0x00}};
  for (const BitRow& r : bitRows) {
    // Both bytes start with a bit already set, so a helper that assigned instead of adding its bit
    // would fail. Argument 4 adds nothing to either.
    std::uint8_t m = 0x40, t = 0x40;
    lunetra::AddModeBit(m, r.arg);
    lunetra::AddTypeBit(t, r.arg);
    EXPECT_EQ(m, 0x40 | r.mode) << "mode " << r.arg;
    EXPECT_EQ(t, 0x40 | r.type) << "type " << r.arg;
  }

  std::uint8_t text[6] = {1, 2, 3, 4, 5, 6};
  // Takes an offset and a length in bytes: from index 2, four bytes are swapped as the pairs 3,4
  // and 5,6. The next call then swaps only the first pair.
  lunetra::SwapNameByteOrder(text, 2, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 6), Bytes({1, 2, 4, 3, 6, 5}));
  lunetra::SwapTextByteOrder(text, 0, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 6), Bytes({2, 1, 4, 3, 6, 5}));
}

}  // namespace

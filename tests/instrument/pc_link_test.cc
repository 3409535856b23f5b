// The PC data link's rules: the two reply frames and their checksum, the
// request's unpacking with lengths from the peer, the identity record, the
// payloads of the commands with their caps, and the commands answered from
// a real results database.
#include "instrument/pc_link.h"
#include "shell/instrument_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"
#include "tests/support/store_support.h"
#include "tests/support/temp_root.h"

namespace instrument {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds one frame with the real builder and returns only the bytes that count as sent. The
// builders return a length that leaves out the 0x04 they store behind the closing 0x0A, so that
// byte is checked here and is missing from every expected frame below.
Bytes Frame(const Bytes& payload, bool longFrame) {
  std::array<std::uint8_t, kPcBufferSize> buffer;
  // No byte starts out as 0x04, so finding one behind the frame proves that the builder stored it.
  buffer.fill(0xEE);
  const std::size_t length = longFrame ? PcLinkCommand::BuildLongFrame(payload.data(), payload.size(), buffer.data())
                                       : PcLinkCommand::BuildShortFrame(payload.data(), payload.size(), buffer.data());
  EXPECT_EQ(buffer[length], 0x04) << "the frame keeps 0x04 after its 0x0A (not written)";
  return Bytes(buffer.begin(), buffer.begin() + static_cast<long>(length));
}

// L counts the whole frame: payload plus 4 in a short one, plus 5 in a long one with its second
// length byte. The checksum brings type, length, payload and the closing 0x0A to a multiple of
// 256. For 05 00 the sum is 1 + 6 + 5 + 0 + 10 = 22, and 256 - 22 = 234 = 0xEA.
TEST(PcLinkFrames, ShortAndLongFramesWithTheirChecksum) {
  struct Case {
    const char* what;
    Bytes payload;
    bool longFrame;
    Bytes expected;
  };
  const Case cases[] = {
      {"two payload bytes", {0x05, 0x00}, false, {0x01, 0x06, 0x05, 0x00, 0xEA, 0x0A}},
      {"an empty payload", {}, false, {0x01, 0x04, 0xF1, 0x0A}},
      // 1 + 10 + 5 + 0xF0 = 256: the checksum is written 0, never 256.
      {"a sum of 256", {0xF0}, false, {0x01, 0x05, 0xF0, 0x00, 0x0A}},
      {"an empty long frame", {}, true, {0x02, 0x05, 0x00, 0xEF, 0x0A}},
  };
  for (const Case& c : cases) EXPECT_EQ(Frame(c.payload, c.longFrame), c.expected) << c.what;
}

TEST(PcLinkFrames, LongFrameLengthBytesAndTheirChecksum) {
  // 200 counters: L = 405, low byte first.
  const Bytes counters(400, 0x00);
  // 400 payload bytes and 5 of framing make 405 = 0x195, sent as 95 01. The checksum stands just
  // before the closing byte, at index 403.
  const Bytes f = Frame(counters, true);
  ASSERT_EQ(f.size(), 405u);
  EXPECT_EQ(f[1], 0x95);
  EXPECT_EQ(f[2], 0x01);
  // S = 2 + 10 + 0x95 + 0x01 = 162: the high length byte counts.
  EXPECT_EQ(f[403], 256 - 162);
  EXPECT_EQ(f[404], 0x0A);
  // 251 zero bytes: L = 256 = 00 01; S = 2 + 10 + 0 + 1 = 13, checksum 243
  // (244 if the high byte were left out).
  const Bytes g = Frame(Bytes(251, 0), true);
  ASSERT_EQ(g.size(), 256u);
  EXPECT_EQ(g[1], 0x00);
  EXPECT_EQ(g[2], 0x01);
  EXPECT_EQ(g[254], 243);
  // The largest reply fits the buffer with its stored 0x04.
  EXPECT_EQ(Frame(Bytes(kPcMaxLongPayload, 0x11), true).size(), kPcBufferSize - 1);
}

TEST(PcLinkFrames, SwapTextByteOrderSwapsWholeUnitsInTheRange) {
  Bytes b = {1, 2, 3, 4, 5, 6, 7};
  // Units are counted from the start index, not from the front of the buffer: 2,3 and 4,5 change
  // places, while the 1 before the range and the 6 and 7 behind the last whole unit stay.
  PcLinkCommand::SwapTextByteOrder(b.data(), 1, 5);
  EXPECT_EQ(b, (Bytes{1, 3, 2, 5, 4, 6, 7}));
  Bytes odd = {1, 2, 3, 4, 5};
  PcLinkCommand::SwapTextByteOrder(odd.data(), 0, 5);
  EXPECT_EQ(odd, (Bytes{2, 1, 4, 3, 5})) << "a half unit at the end stays";
}

// For type 1 the payload taken is the smallest of L - 4, the bytes received after the first two,
// and 127; an L below 4 gives 0 instead of wrapping round. Only a wrong type byte makes the result
// false, so a request with an empty payload still counts as one. The sample checksums leave out
// the closing 0x0A, unlike those of the replies: 1 + 5 + 0x49 = 0x4F, and 256 - 0x4F = 0xB1.
TEST(PcLinkRequests, UnpackRequestTakesOnlyTheBytesOfThisRead) {
  struct Case {
    const char* what;
    Bytes received;
    bool request;
    Bytes payload;  // the bytes taken; the rest of the buffer reads 0
  };
  // 200 bytes in all, with the payload numbered from 1. L - 4 would allow 196 bytes and all of
  // them came, so only the cap of 127 can cut the payload, after the byte of value 127.
  Bytes long200 = {0x01, 200};
  for (int i = 0; i < 198; ++i) long200.push_back(static_cast<std::uint8_t>(i + 1));
  Bytes first127(long200.begin() + 2, long200.begin() + 129);
  const Case cases[] = {
      {"identity request", {0x01, 0x05, 0x49, 0xB1, 0x0A}, true, {0x49}},
      {"header request", {0x01, 0x07, 0xC6, 0x05, 0x00, 0x2D, 0x0A}, true, {0xC6, 0x05, 0x00}},
      {"type 2", {0x02, 0x05, 0x49, 0xB0, 0x0A}, false, {}},
      {"type 0", {0x00, 0x05, 0x49, 0xB2, 0x0A}, false, {}},
      {"module text", {'C', 'M', 'D'}, false, {}},
      {"L of 0", {0x01, 0x00, 0x49, 0x00, 0x0A}, true, {}},
      {"L of 4", {0x01, 0x04, 0x49, 0x00, 0x0A}, true, {}},
      {"L of 3", {0x01, 0x03, 0x49}, true, {}},
      {"only the type byte", {0x01}, true, {}},
      {"L beyond the bytes that came", {0x01, 0x0A, 0xC6, 0x05}, true, {0xC6, 0x05}},
      {"L of 200: at most 127", long200, true, first127},
  };
  for (const Case& c : cases) {
    PcRequest r;
    // Stale contents and a wrong length go in first, so the checks below pass only if
    // UnpackRequest sets the length itself and clears what lies behind the payload.
    r.payload.fill(0xAA);
    r.length = 99;
    EXPECT_EQ(PcLinkCommand::UnpackRequest(c.received.data(), c.received.size(), &r), c.request) << c.what;
    // After a refusal nothing is expected of the contents of r.
    if (!c.request) continue;
    EXPECT_EQ(r.length, c.payload.size()) << c.what;
    EXPECT_TRUE(std::equal(c.payload.begin(), c.payload.end(), r.payload.begin())) << c.what;
    EXPECT_TRUE(std::all_of(r.payload.begin() + static_cast<long>(c.payload.size()), r.payload.end(),
                            [](std::uint8_t b) { return b == 0; }))
        << c.what << ": bytes past the payload read 0";
  }
}

// A request whose checksum byte differed from the computed one was taken for
// no request, though a request's trailing bytes are not examined.
TEST(PcLinkRequests, WholeRequestLengthLeavesTheChecksumUnexamined) {
  // A request is whole when L bytes have come and the last of them is 0x0A; the length returned is
  // L, so bytes behind the frame are not counted (5 of the 6 in the third case). A cut request
  // gives 0 but may still grow into one. With a wrong closing byte or type both answers are
  // negative, since more bytes could not mend it.
  struct Case {
    const char* what;
    Bytes received;
    std::size_t whole;
    bool starts;  // could be the start of a request more bytes complete
  };
  const Case cases[] = {
      {"identity, checksum 00", {0x01, 0x05, 0x49, 0x00, 0x0A}, 5, false},
      {"identity, its checksum", {0x01, 0x05, 0x49, 0xB1, 0x0A}, 5, false},
      {"a frame and more bytes", {0x01, 0x05, 0xB3, 0x00, 0x0A, 0x01}, 5, false},
      {"a wrong closing byte", {0x01, 0x05, 0x49, 0x00, 0x0B}, 0, false},
      {"cut before its closing byte", {0x01, 0x05, 0x49, 0x00}, 0, true},
      {"only the type byte", {0x01}, 0, true},
      {"L of 3", {0x01, 0x03, 0x49}, 0, false},
      {"type 2", {0x02, 0x05, 0x49, 0xB0, 0x0A}, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PcLinkCommand::WholeRequestLength(c.received.data(), c.received.size()), c.whole) << c.what;
    EXPECT_EQ(PcLinkCommand::StartsRequest(c.received.data(), c.received.size()), c.starts) << c.what;
  }
}

// The explicit count keeps zero bytes in the string, which the field checks depend on. The range
// must lie inside the record, as nothing checks it here.
std::string Text(const IdentityRecord& r, std::size_t at, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(r.bytes.data() + at), n);
}

// Each text is laid over a default, 12345678 or fourteen zeros, together with its ending zero
// byte, and is cut at the field's width. ABC therefore leaves 5678 standing behind its zero byte,
// while a text that fills the field has no zero byte. An empty text replaces just the first
// character with a zero byte; a missing one leaves the whole default.
TEST(PcLinkRecords, IdentityRecordFields) {
  using std::string_literals::operator""s;
  struct Case {
    std::optional<std::string> tester, firmware;
    std::string testerField, firmwareField;
  };
  // The literals are split after \0 because an octal escape takes up to three digits: \0 followed
  // directly by 5678 would be read as \056 and then 78. The s suffix keeps the length past the
  // zero byte.
  const Case cases[] = {
      {"ABC", "B1.M07.V03NS", "ABC\0" "5678"s, "B1.M07.V03NS\0" "0"s},
      {"ABCDEFGH", "B12345678901234", "ABCDEFGH", "B1234567890123"},
      {"ABCDEFGHIJK", "B1234567890123", "ABCDEFGH", "B1234567890123"},
      {std::nullopt, std::nullopt, "12345678", "00000000000000"},
      {"", "", "\0" "2345678"s, "\0" "0000000000000"s},
  };
  for (const Case& c : cases) {
    const IdentityRecord r = IdentityRecord::Make(c.tester, c.firmware);
    const std::string label = c.tester.value_or("(none)");
    EXPECT_EQ(Text(r, 0, 8), "MELKRIS3") << label;
    EXPECT_EQ(Text(r, 8, 8), c.testerField) << label;
    EXPECT_EQ(Text(r, 16, 14), c.firmwareField) << label;
    EXPECT_EQ(Text(r, 30, 5), "10624") << label;
    EXPECT_EQ(r.bytes[35], 0) << label;
  }
}

// Expected name reply: three leading bytes, then a zero high byte and the character for each unit.
// That holds for ASCII only, so the wider character is checked by hand below.
Bytes NameBytes(const std::string& blanksPadded) {
  Bytes out = {1, 0, 12};
  for (char c : blanksPadded) {
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(c));
  }
  return out;
}

TEST(PcLinkRecords, CustomerNameIsTwelveBigEndianUnits) {
  struct Case {
    std::u16string name;
    std::string expected;
  };
  const Case cases[] = {
      {u"", "            "},
      {u"Ana", "Ana         "},
      {u"Twelve chars", "Twelve chars"},
      {u"Twenty characters!!", "Twenty chara"},
  };
  for (const Case& c : cases) {
    const Bytes p = CustomerNamePayload(c.name);
    // 3 leading bytes and 12 units of 2 bytes, however long the name is.
    EXPECT_EQ(p.size(), 27u);
    EXPECT_EQ(p, NameBytes(c.expected)) << c.expected;
  }
  // A character above 0xFF shows that the high byte really is carried over and not just written as
  // 0.
  const Bytes wide = CustomerNamePayload(u"\u010C");
  EXPECT_EQ(wide[3], 0x01);
  EXPECT_EQ(wide[4], 0x0C);
}

// The caps follow from the frames. 251 ids plus 4 give a length of 255, the most one length byte
// can hold; 1021 counters of 2 bytes are 2042 bytes, so a long frame of 2047.
TEST(PcLinkRecords, ListsAreCappedSoTheirLengthsHold) {
  EXPECT_EQ(CustomerIdsPayload({3}), (Bytes{3, 0})) << "one customer: its id and a 0 byte";
  EXPECT_EQ(CustomerIdsPayload({-1, 2, 300}), (Bytes{0xFF, 2, 300 & 0xFF})) << "the low 8 bits of each id";
  // The extra 0 byte belongs to a list of exactly one id; an empty list stays empty.
  EXPECT_TRUE(CustomerIdsPayload({}).empty());
  // One list at the cap and one just over it. The ids run from 0, so the last one kept is 250 in
  // both.
  for (int n : {251, 252}) {
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) ids.push_back(i);
    const Bytes p = CustomerIdsPayload(ids);
    EXPECT_EQ(p.size(), 251u) << n << " ids";
    EXPECT_EQ(p.back(), 250) << "the first 251 as the database returned them";
  }
  for (int n : {1021, 1022}) {
    std::vector<int> counters;
    // The offset of 300 gives the last counter kept, 1020 + 300 = 1320 = 0x0528, two different
    // bytes that are not 0, so a swapped byte order would show.
    for (int i = 0; i < n; ++i) counters.push_back(i + 300);
    const Bytes p = CountersPayload(counters);
    ASSERT_EQ(p.size(), 2042u) << n << " counters";
    EXPECT_EQ(p[2040] | (p[2041] << 8), 1320);
  }
  EXPECT_EQ(CountersPayload({1, 0x1234}), (Bytes{1, 0, 0x34, 0x12}));
  EXPECT_EQ(CountPayload(258), (Bytes{2, 1}));
}

TEST(PcLinkRecords, HeaderIsAlwaysThreeHundredBytes) {
  EXPECT_EQ(HeaderPayload(std::nullopt), Bytes(300, 0)) << "no row: zero-filled";
  const Bytes short120 = HeaderPayload(std::string(120, '\x07'));
  ASSERT_EQ(short120.size(), 300u);
  EXPECT_EQ(std::count(short120.begin(), short120.end(), 7), 120);
  EXPECT_EQ(std::count(short120.begin() + 120, short120.end(), 0), 180);
  std::string long400(400, '\x01');
  // Marks the last byte that fits, so the check on index 299 shows that the cut keeps the front of
  // the blob.
  long400[299] = 9;
  const Bytes cut = HeaderPayload(long400);
  ASSERT_EQ(cut.size(), 300u);
  EXPECT_EQ(cut[299], 9);
}

// The commands on a real results database.
class PcLinkDatabaseTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    temp_.MakeDir("dev");
    temp_.MakeDir("FlashDisk/Melkaris");
    // A fatal assertion inside a helper returns only from that helper; this wrapper ends SetUp as
    // well, before the store reads are installed on a database that did not start.
    ASSERT_NO_FATAL_FAILURE(testing_support::StartResultsDatabase());
    InstallInstrumentStoreReads();
  }
  void TearDown() override {
    CloseResultsDatabase();
    errors_.Verify();
  }

  static void AddCustomer(int id, const std::string& name) {
    ExecNarrowSql("INSERT INTO Customer (Customer_ID, Customer_name) VALUES (?, ?)", {id, name});
  }
  static void AddMeasurement(int customer, int counter, const std::string& header, const std::string& hex) {
    ExecNarrowSql(
        "INSERT INTO Measurement (Measurement_Counter, Customer_ID, SAFETY_HEADER, MEASUREMENT_HEX) VALUES (?, ?, ?, ?)",
        {counter, customer, SqlArg::Blob(header.data(), header.size()), SqlArg::Blob(hex.data(), hex.size())});
  }
  // Runs a command without any framing: the first payload byte is the command, the rest its
  // arguments. The payload must fit the request's array, since the copy is not bounded. Dispatch
  // reports the kind of frame twice, as its result and in the reply, and the two must agree.
  static PcReply Ask(Bytes payload) {
    PcRequest r;
    std::copy(payload.begin(), payload.end(), r.payload.begin());
    r.length = payload.size();
    PcReply reply;
    const bool longFrame = PcLinkCommand::Dispatch(r, &reply);
    EXPECT_EQ(longFrame, reply.longFrame);
    return reply;
  }
  std::string DebugLog() const { return ReadFile(root_ + "/dev/debug.log"); }

  testing_support::SqlErrorWatch errors_;
};

TEST_F(PcLinkDatabaseTest, IdentityFromTheSettingsWithTheFallbackTo72) {
  ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (70, ?)", {"SN4711"});
  // Settings 70 and 72 are both present at first, so the first reply shows that 70 wins; 72 is
  // used once the row of 70 is deleted.
  ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (72, ?)", {"OTHER"});
  ExecNarrowSql("INSERT OR REPLACE INTO Settings VALUES (71, ?)", {"B3.M01.V02NS"});
  PcReply r = Ask({kPcIdentity});
  ASSERT_TRUE(r.send);
  EXPECT_FALSE(r.longFrame);
  const auto own = IdentityRecord::Make("SN4711", "B3.M01.V02NS").bytes;
  EXPECT_EQ(r.payload, Bytes(own.begin(), own.end()));
  ExecNarrowSql("DELETE FROM Settings WHERE SettingID = 70");
  r = Ask({kPcIdentity});
  const auto fallback = IdentityRecord::Make("OTHER", "B3.M01.V02NS").bytes;
  EXPECT_EQ(r.payload, Bytes(fallback.begin(), fallback.end()));
  // One log entry for each of the two identity requests.
  EXPECT_EQ(testing_support::Count(DebugLog(), "VistornSerialNumberMessage"), 2u);
}

TEST_F(PcLinkDatabaseTest, CustomersNamesCountsAndCounters) {
  AddCustomer(3, "Ana");
  AddCustomer(7, "Bojan");
  AddMeasurement(3, 11, "h", "d");
  // Customer 7's measurement lies between the two of customer 3, so a count or counter list that
  // ignored the customer would show 12.
  AddMeasurement(7, 12, "h", "d");
  AddMeasurement(3, 13, "h", "d");

  const PcReply ids = Ask({kPcCustomerIds});
  Bytes expected;
  // The expected ids come from the table itself, because it already holds a built-in customer and
  // the reply follows the order in which the database returns the rows.
  for (const std::string& row : testing_support::Rows("SELECT Customer_ID FROM Customer;")) {
    expected.push_back(static_cast<std::uint8_t>(std::stoi(row) & 0xFF));
  }
  EXPECT_EQ(ids.payload, expected);
  EXPECT_NE(std::find(ids.payload.begin(), ids.payload.end(), 0xFF), ids.payload.end()) << "the built-in -1";

  EXPECT_EQ(Ask({kPcCustomerName, 3}).payload, NameBytes("Ana         "));
  EXPECT_EQ(Ask({kPcCustomerName, 99}).payload, NameBytes("            ")) << "no such customer";
  EXPECT_EQ(Ask({kPcCount, 3}).payload, (Bytes{2, 0}));
  EXPECT_EQ(Ask({kPcCount, 99}).payload, (Bytes{0, 0}));
  const PcReply counters = Ask({kPcCounters, 3});
  EXPECT_TRUE(counters.longFrame);
  EXPECT_EQ(counters.payload, (Bytes{11, 0, 13, 0}));
  EXPECT_FALSE(Ask({kPcCount, 3}).longFrame);

  const std::string log = DebugLog();
  for (const char* name : {"GetNumbersForLevel1\r", "GetLevel1Name\r", "GetLevelMeasurements\r",
                           "GetLevelMeasurementCounters\r"}) {
    // The last character of each name is cut off before the search, so the name alone is looked
    // for, anywhere in the log. No name here is contained in another, so one entry cannot stand in
    // for a different one.
    EXPECT_NE(log.find(std::string(name).substr(0, std::string(name).size() - 1)), std::string::npos) << name;
  }
}

TEST_F(PcLinkDatabaseTest, CounterReplyHoldsAtMost1021) {
  AddCustomer(5, "Many");
  {
    // One transaction spares a commit for each of the 1022 inserts, and the block ends it before
    // the request reads the rows.
    store::Transaction t;
    for (int i = 0; i < 1022; ++i) AddMeasurement(5, i, "", "");
    t.Commit();
  }
  const PcReply r = Ask({kPcCounters, 5});
  EXPECT_EQ(r.payload.size(), 2042u);
  // The counters run from 0, so the 1021st is 1020 and the row with 1021 is left out.
  EXPECT_EQ(r.payload[2040] | (r.payload[2041] << 8), 1020);
}

// Each blob is filled with its own byte value, so a reply shows which row it came from. The
// counter follows the command low byte first and is signed: FE FF is 0xFFFE, which is -2.
TEST_F(PcLinkDatabaseTest, BlobRepliesWithTheirLengthsAndFrames) {
  AddCustomer(4, "Blob");
  AddMeasurement(4, 5, std::string(300, '\x05'), std::string(100, '\x06'));
  AddMeasurement(4, 6, std::string(120, '\x07'), std::string(251, '\x08'));
  AddMeasurement(4, 7, "", std::string(252, '\x09'));
  // One byte more than the 2042 of a full counter list: this blob is not cut but answered with an
  // empty payload and logged.
  AddMeasurement(4, 8, "", std::string(2043, '\x0A'));
  AddMeasurement(4, -2, std::string(300, '\x01'), "first");
  AddMeasurement(4, -2, std::string(300, '\x02'), "last");

  EXPECT_EQ(Ask({kPcHeader, 5, 0}).payload, Bytes(300, 5));
  const PcReply partial = Ask({kPcHeader, 6, 0});
  EXPECT_TRUE(partial.longFrame);
  EXPECT_EQ(partial.payload.size(), 300u);
  EXPECT_EQ(std::count(partial.payload.begin(), partial.payload.end(), 7), 120);
  EXPECT_EQ(Ask({kPcHeader, 50, 0}).payload, Bytes(300, 0)) << "no row: 300 zero bytes";
  EXPECT_EQ(Ask({kPcHeader, 0xFE, 0xFF}).payload, Bytes(300, 2)) << "signed counter, last row of several";

  struct Case {
    std::uint8_t counter;
    std::size_t size;
    bool longFrame;
  };
  // 251 bytes still go in a short frame and 252 need a long one. The oversized blob and the
  // counter without a row both give an empty short reply.
  for (const Case& c : {Case{5, 100, false}, Case{6, 251, false}, Case{7, 252, true}, Case{8, 0, false},
                        Case{60, 0, false}}) {
    const PcReply r = Ask({kPcData, c.counter, 0});
    // Even an empty result is sent, so the peer gets an answer; only a request without a known
    // command gets none.
    EXPECT_TRUE(r.send);
    EXPECT_EQ(r.payload.size(), c.size) << "counter " << int(c.counter);
    EXPECT_EQ(r.longFrame, c.longFrame) << "counter " << int(c.counter);
  }
  EXPECT_NE(DebugLog().find("MEASUREMENT_HEX too long"), std::string::npos);
}

TEST_F(PcLinkDatabaseTest, UnknownOrMissingCommandIsNotAnswered) {
  // Two command bytes that are not known, one of them with an argument, and a payload with no
  // command at all. The log tells the two situations apart, hence the counts of 2 and 1.
  for (const Bytes& payload : {Bytes{0x77}, Bytes{0x4A, 1}, Bytes{}}) {
    const PcReply r = Ask(payload);
    EXPECT_FALSE(r.send);
    EXPECT_TRUE(r.payload.empty());
  }
  EXPECT_EQ(testing_support::Count(DebugLog(), "unknown command byte"), 2u);
  EXPECT_EQ(testing_support::Count(DebugLog(), "without a command byte"), 1u);
}

}  // namespace
}  // namespace instrument

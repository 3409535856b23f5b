#include "instrument/board_protocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace instrument {
namespace {

using namespace std::literals;

struct ParseCase {
  std::string_view line;
  bool valid;
  char letter;
  int code;
  bool aCode;
  bool dCode;
  const char16_t* parameter;
};

// Known lines of the board and what the parser must make of them.
const ParseCase kParseCases[] = {
    {">10R000:0.125:217\r\n"sv, true, 'R', 0, false, false, u"0.125"},
    {">10R000:0.125:999\r\n"sv, true, 'R', 0, false, false, u"0.125"},  // checksum not verified
    {">10R000:0.125:000"sv, true, 'R', 0, false, false, u"0.125"},
    {">12R000:0.125:217\r\n"sv, false, 0, 0, false, false, nullptr},  // address 12 refused
    {">10X000:0.125:217\r\n"sv, false, 0, 0, false, false, nullptr},  // unknown letter
    {">10P000:0.125:217\r\n"sv, false, 0, 0, false, false, nullptr},  // P is only sent, never received
    {">10RA05:1:000"sv, true, 'R', 5, true, false, u"1"},
    {">10RD01:7:000"sv, true, 'R', 1, false, true, u"7"},
    {">10R600::12"sv, false, 0, 0, false, false, nullptr},  // two characters after the last colon
    {">10R600:5"sv, false, 0, 0, false, false, nullptr},    // one colon only
    {">10K406:1:2:000"sv, true, 'K', 406, false, false, u"1:2"},
    {">10E099::250\r\n"sv, true, 'E', 99, false, false, u""},
    {">10N100::123"sv, true, 'N', 100, false, false, u""},
    {"10R000:1:217"sv, false, 0, 0, false, false, nullptr},  // no '>'
    {""sv, false, 0, 0, false, false, nullptr},
    {">"sv, false, 0, 0, false, false, nullptr},
    {">10R000:\r0.125:217"sv, false, 0, 0, false, false, nullptr},  // cut at the CR
    {">10Rx1:2.5:217"sv, true, 'R', 0, false, false, u"2.5"},         // code text without digits reads 0
    {">10R4:2.5:217"sv, true, 'R', 4, false, false, u"2.5"},          // first colon inside the code field
    {">10R000:5\0:000"sv, false, 0, 0, false, false, nullptr},        // a zero byte ends the text
    // A line cut by noise with the next line's start inside it: one start per line.
    {">10R000:0.\xFF>10R000:5.000:232\r\n"sv, false, 0, 0, false, false, nullptr},
    {">10R000:0.>10R000:5.000:232"sv, false, 0, 0, false, false, nullptr},
};

TEST(BoardMessage, ParsesTheProtocolExamples) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(std::string(c.line));
    BoardMessage m;
    EXPECT_EQ(m.Parse(c.line), c.valid);
    EXPECT_EQ(m.IsValid(), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(m.Letter(), c.letter);
    EXPECT_EQ(m.GetCode(), c.code);
    EXPECT_EQ(m.IsACode(), c.aCode);
    EXPECT_EQ(m.IsDCode(), c.dCode);
    EXPECT_EQ(m.Parameter(), std::u16string(c.parameter));
  }
}

TEST(BoardMessage, ParsesOnlyTheFirst99Characters) {
  // 96 parameter characters put the last colon at index 104, beyond the cut.
  std::string longLine = ">10R000:" + std::string(96, '1') + ":217";
  BoardMessage m;
  EXPECT_FALSE(m.Parse(longLine));
  // A line that fits keeps its whole parameter.
  std::string fitting = ">10R000:" + std::string(87, '1') + ":217";
  ASSERT_EQ(fitting.size(), 99u);
  EXPECT_TRUE(m.Parse(fitting));
  EXPECT_EQ(m.Parameter().size(), 87u);
}

TEST(BoardMessage, RefusedParseClearsAnEarlierValidity) {
  BoardMessage m;
  ASSERT_TRUE(m.Parse(">10RA05:1:000"));
  EXPECT_FALSE(m.Parse(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(m.IsValid());
  EXPECT_FALSE(m.IsACode());
}

TEST(BoardMessage, NewAndSyntheticRecordsAreEmpty) {
  BoardMessage m;
  EXPECT_EQ(m.Letter(), 0);
  EXPECT_FALSE(m.IsValid());
  EXPECT_EQ(m.GetCode(), 0);
  EXPECT_TRUE(m.Parameter().empty());
  m.SetCode(701);
  EXPECT_EQ(m.GetCode(), 701);
  EXPECT_FALSE(m.IsValid());
  EXPECT_FALSE(m.GetFloatValue().has_value());
}

// A parameter without a number was read as 0.0, a measured zero.
TEST(BoardMessage, ReadsTheParameterAsANumberAndNothingElseAsOne) {
  const struct {
    const char* line;
    std::optional<float> value;
  } cases[] = {
      {">10R000:12.34:000", 12.34f}, {">10R000:-0.5:000", -0.5f}, {">10R000:230:000", 230.0f},
      {">10R000:0:000", 0.0f},       {">10R000: 7.5 V:000", 7.5f}, {">10R000:.5:000", 0.5f},
      {">10R000::000", std::nullopt},    {">10R000:abc:000", std::nullopt}, {">10R000:nan:000", std::nullopt},
      {">10R000:   :000", std::nullopt}, {">10R000:-.:000", std::nullopt},  {">10R000:inf:000", std::nullopt},
      // Beyond the float range a value is no number either; the largest
      // floats are still readings.
      {">10R000:1e39:000", std::nullopt}, {">10R000:-1e39:000", std::nullopt},
      {">10R000:1234567890123456789012345678901234567890:000", std::nullopt},
      {">10R000:1e38:000", 1e38f},        {">10R000:-3.4e38:000", -3.4e38f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    BoardMessage m;
    ASSERT_TRUE(m.Parse(c.line));
    const std::optional<float> got = m.GetFloatValue();
    ASSERT_EQ(got.has_value(), c.value.has_value());
    if (got) {
      EXPECT_FLOAT_EQ(*got, *c.value);
    }
  }
}

TEST(BoardFrame, ChecksumsAndFramesMatchTheKnownFrames) {
  const struct {
    std::string head;
    int checksum;
    std::string frame;
  } cases[] = {
      {">01S600::", 252, ">01S600::252\r\n"},
      {">01S433::", 0, ">01S433::000\r\n"},  // a multiple of 256
      {">01R000::", 245, ">01R000::245\r\n"},
      {">01R700::", 252, ">01R700::252\r\n"},
      {">01S099::", 8, ">01S099::008\r\n"},
      {">01E099::", 250, ">01E099::250\r\n"},
      {">01SA00::", 7, std::string(kBoardSelectAFrame)},
      {">01FD00::", 253, std::string(kFirmwareMPartRequest)},
      {">01FD01::", 254, std::string(kFirmwareVPartRequest)},
      {">01S110::", 248, ">01S110::248\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    EXPECT_EQ(BoardChecksum(c.head), c.checksum);
    EXPECT_EQ(BuildBoardFrame(c.head), c.frame);
  }
  EXPECT_EQ(BoardChecksum(""), 0);
}

TEST(BoardFrame, FormatsRunTimeParameters) {
  EXPECT_EQ(BoardFrame(">01S700:%d:", 500), BuildBoardFrame(">01S700:500:"));
  EXPECT_EQ(BoardFrame(">01P%03d:%.1f:", 1, 25.0), BuildBoardFrame(">01P001:25.0:"));
}

TEST(BoardFrame, BuiltFramesParseBack) {
  BoardMessage m;
  ASSERT_TRUE(m.Parse(BuildBoardFrame(">10K406:1:2:")));
  EXPECT_EQ(m.GetCode(), 406);
  EXPECT_EQ(m.Parameter(), u"1:2");
}

}  // namespace
}  // namespace instrument

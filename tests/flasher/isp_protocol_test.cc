/*
 * Checks the text side of the ISP protocol without a serial port: cleaning up answers, reading
 * return codes, counting received lines, uuencoding data and patching the vector checksum. Most
 * tests run a table of literal inputs and expected results. The scan tests pass one IspLineScan
 * through successive calls, since it holds the count between reads.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "flasher/isp_protocol.h"

namespace flasher {
namespace {

TEST(IspAnswer, StripTurnsEveryRunOfLineEndsIntoOneLineFeed) {
  const std::pair<std::string, std::string> cases[] = {
      {"\r\nK\r\n0\r\n", "K\n0\n"},
      {"Synchronized\r\nOK\r\n", "Synchronized\nOK\n"},
      {"\n\r\n\rA\r\r\n\nB", "A\nB"},
      {"", ""},
      {"\r\n", ""},
      {"X\r", "X\n"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(StripIspAnswer(in), out) << in;
}

TEST(IspAnswer, ReturnCodeIsTheNumberAfterTheFirstLineFeed) {
  // A missing or non-numeric code reads as 255, so it cannot pass for success. Only the low eight
  // bits of a number are kept: 260 - 256 = 4.
  const std::pair<std::string, int> cases[] = {
      {"P 5 5\n9\n", 9}, {"U 23130\n0\n", 0}, {"W 1 2\n19\n", 19}, {"E 3 3\n", 255},
      {"E 3 3", 255},    {"E 3 3\nX\n", 255}, {"C 1 2 3\n260\n", 4},
  };
  for (const auto& [answer, rc] : cases) EXPECT_EQ(GetIspReturnCode(answer), rc) << answer;
}

TEST(IspAnswer, CommandIsAcceptedOnlyForItsEchoAndExactlyZero) {
  EXPECT_TRUE(IsIspCommandAccepted("E 3 3\r\n", "E 3 3\r\n0\r\n"));
  EXPECT_FALSE(IsIspCommandAccepted("E 3 3\r\n", "E 3 3\r\n9\r\n"));
  // A space after the zero is enough to refuse the command, so the code line is matched exactly
  // and not parsed as a number.
  EXPECT_FALSE(IsIspCommandAccepted("E 3 3\r\n", "E 3 3\r\n0 \r\n"));
  EXPECT_FALSE(IsIspCommandAccepted("E 3 3\r\n", "E 3 4\r\n0\r\n"));
  EXPECT_FALSE(IsIspCommandAccepted("E 3 3\r\n", "E 3 3\r\n"));
}

struct ScanCase {
  std::string bytes;
  int wanted;
  int lines;
  // Offset just past the latest line end once the wanted number of lines is reached, -1 before
  // that. In the first case the line ends close at 3, 6 and 9, so it is 9.
  long split;
  // Expected for the input holding byte 0x80, whose line is still counted.
  bool stop;
};

TEST(IspAnswer, LineCountingOfAReceive) {
  const ScanCase cases[] = {
      // The third line end still moves the split: "1" waits for the next answer.
      {"K\r\n0\r\n2\r\n1", 2, 3, 9, false},
      {"K\r\n0\r\n", 2, 2, 6, false},
      {"K\r\n0\r", 2, 1, -1, false},  // a final CR counts only once a byte follows
      {"K\r\n0\rX", 2, 2, 6, false},  // the byte after the CR stays with the line it ends
      {"A\nB\n", 1, 0, -1, false},    // LF without CR is an ordinary byte
      {"Synchro\x80nized\r\n", 1, 1, 15, true},
  };
  for (const ScanCase& c : cases) {
    IspLineScan scan;
    ScanIspBytes(scan, c.bytes.data(), 0, c.bytes.size(), c.wanted);
    EXPECT_EQ(scan.lines, c.lines) << c.bytes;
    EXPECT_EQ(scan.split, c.split) << c.bytes;
    EXPECT_EQ(scan.stop, c.stop) << c.bytes;
  }
}

// The two numbers after the data are the start and end offsets of the new bytes in the whole
// buffer, so the split is also an offset into that buffer. The CR at offset 4 is counted only when
// the byte at 5 arrives.
TEST(IspAnswer, LineCountingCarriesAcrossReads) {
  std::string bytes = "K\r\n0\r\n";
  IspLineScan scan;
  ScanIspBytes(scan, bytes.data(), 0, 4, 2);  // "K\r\n0"
  EXPECT_EQ(scan.lines, 1);
  ScanIspBytes(scan, bytes.data(), 4, 5, 2);  // "\r"
  EXPECT_EQ(scan.lines, 1);
  ScanIspBytes(scan, bytes.data(), 5, 6, 2);  // "\n"
  EXPECT_EQ(scan.lines, 2);
  EXPECT_EQ(scan.split, 6);
}

TEST(IspData, UuencodedLineOfKnownBytes) {
  std::uint8_t bytes[45] = {};
  bytes[0] = 'C';
  bytes[1] = 'a';
  bytes[2] = 't';
  // Starts above zero to show that the encoder adds to the caller's sum and does not reset it.
  std::uint32_t sum = 7;
  std::string line = UuencodeIspLine(bytes, &sum);
  // "Cat" is the classic example: 0x436174 gives 16, 54, 5, 52.
  EXPECT_EQ(line, "M0V%T" + std::string(56, '`') + "\r\n");
  EXPECT_EQ(sum, 7u + 'C' + 'a' + 't');
}

TEST(IspData, UuencodedLinesDecodeBackForEveryByteValue) {
  // Six blocks starting at 0, 45 and so on up to 225 cover all 256 values; the last one wraps past
  // 255 to 0.
  for (int start = 0; start < 256; start += 45) {
    std::uint8_t bytes[45];
    for (int i = 0; i < 45; ++i) bytes[i] = static_cast<std::uint8_t>(start + i);
    std::uint32_t sum = 0;
    std::string line = UuencodeIspLine(bytes, &sum);
    // One length character, 60 for the 45 bytes, then CR LF.
    ASSERT_EQ(line.size(), 63u);
    EXPECT_EQ(line[0], 'M');
    for (char c : line.substr(1, 60)) EXPECT_TRUE(c >= 33 && c <= 96) << int(c);
    std::vector<std::uint8_t> back;
    for (std::size_t g = 0; g < 15; ++g) {
      std::uint32_t v = 0;
      // The mask turns the backquote back into zero: 96 - 32 = 64, and 64 & 0x3F = 0.
      for (std::size_t k = 0; k < 4; ++k) v = (v << 6) | ((line[1 + g * 4 + k] - 32) & 0x3F);
      back.insert(back.end(), {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
    }
    EXPECT_EQ(back, std::vector<std::uint8_t>(bytes, bytes + 45));
    EXPECT_EQ(sum, std::accumulate(bytes, bytes + 45, 0u));
  }
}

TEST(IspData, VectorChecksumMakesTheEightWordsAddUpToZero) {
  for (int word : {5, 7}) {
    std::vector<std::uint8_t> image(64);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::vector<std::uint8_t> before = image;
    SetVectorChecksum(image, word);
    std::uint32_t sum = 0;
    for (int w = 0; w < 8; ++w) {
      // The top byte is widened first because shifting an int into its sign bit would make the
      // word negative. The sum is meant to wrap modulo 2^32.
      sum += image[w * 4] | image[w * 4 + 1] << 8 | image[w * 4 + 2] << 16 | std::uint32_t(image[w * 4 + 3]) << 24;
    }
    EXPECT_EQ(sum, 0u) << word;
    for (std::size_t i = 0; i < image.size(); ++i) {
      if (i / 4 != static_cast<std::size_t>(word)) {
        EXPECT_EQ(image[i], before[i]) << "byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace flasher

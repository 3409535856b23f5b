/*
 * Checks the request and reply byte formats by calling the frame functions directly, with no
 * database or device root. One half covers input: the kind chosen from the first byte, and the
 * payload size of a framed request. The other covers output: exact frames, the checksum rule at
 * several sizes, and the block a reply needs. Short and Long build their frames in guarded
 * buffers, so the tests that use them check for overruns as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/frames.h"
#include "tests/remote/remote_fixture.h"

namespace {

using lunetra::FrameKind;
using lunetra::RequestKind;
using remote_test::Bytes;

std::string Short(const std::string& payload) {
  // A short frame is the payload plus 6 bytes, so the buffer has one spare byte that must still
  // hold 0xEE. The guard also catches a returned length smaller than what was written, since
  // frame[n] would then be a byte of the frame.
  std::vector<std::uint8_t> frame(payload.size() + 7, 0xEE);
  const auto n = lunetra::BuildShortReply(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(),
                                          frame.data());
  EXPECT_EQ(frame[n], 0xEE) << "the short frame wrote past its length";
  return std::string(frame.begin(), frame.begin() + static_cast<long>(n));
}

std::string Long(const std::string& payload) {
  // A long frame is the payload plus 7 bytes, so room for the guard byte makes it 8.
  std::vector<std::uint8_t> frame(payload.size() + 8, 0xEE);
  const auto n = lunetra::BuildLongReply(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(),
                                         frame.data());
  EXPECT_EQ(frame[n], 0xEE) << "the long frame wrote past its length";
  return std::string(frame.begin(), frame.begin() + static_cast<long>(n));
}

TEST(RemoteRequestKind, EveryFirstByte) {
  // The counter is an int because an eight-bit one would wrap before reaching 256 and never end
  // the loop.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    RequestKind expected = RequestKind::None;  // 0x15 and any other byte
    if (b == 0x41) expected = RequestKind::EndMainProgram;
    if (b == 0x42) expected = RequestKind::StartMainProgram;
    if (b == 0x43) expected = RequestKind::StartUpdater;
    if (b == 0x01) expected = RequestKind::Command;
    if (b == 0x02) expected = RequestKind::Insert;
    EXPECT_EQ(lunetra::KindOf(&byte, 1), expected) << "first byte " << b;
  }
  const std::uint8_t a = 0x41;
  EXPECT_EQ(lunetra::KindOf(&a, 0), RequestKind::None) << "an input of size 0 is no request";
}

TEST(RemoteFramedRequest, PayloadIsWhatTheLengthByteAndTheInputBothHold) {
  // The payload starts after two bytes, and its size is the smaller of L - 4 and the input size
  // minus 2, or 0 when L is at most 4. For L = 0x40 and four bytes of input that is the smaller of
  // 60 and 2.
  struct Row {
    std::string input;
    std::size_t payload;
  } rows[] = {
      {Bytes({0x01}), 0},                                 // no length byte
      {Bytes({0x01, 0x04, 0x49, 0x00, 0x00}), 0},         // L = 4: no command byte
      {Bytes({0x01, 0x02, 0x49}), 0},                     // L below 4
      {Bytes({0x01, 0x05, 0x49, 0x00, 0x00}), 1},         // the command alone
      {Bytes({0x01, 0x06, 0xB4, 0x07, 0x00, 0x00}), 2},   // command and parameter
      {Bytes({0x01, 0x40, 0xB4, 0x07}), 2},               // L reaches past the input
      {Bytes({0x01, 0xFF}) + std::string(300, 'x'), 251}, // the longest payload
  };
  for (const Row& r : rows) {
    EXPECT_EQ(lunetra::FramedPayloadSize(reinterpret_cast<const std::uint8_t*>(r.input.data()), r.input.size()),
              r.payload)
        << testing::PrintToString(r.input);
  }
}

TEST(RemoteReplyFrame, KnownFramesAndChecksums) {
  EXPECT_EQ(Short(""), Bytes({0x06, 0x01, 0x04, 0xF1, 0x0A, 0x04}));
  EXPECT_EQ(Short(Bytes({0x03, 0x00})), Bytes({0x06, 0x01, 0x06, 0x03, 0x00, 0xEC, 0x0A, 0x04}));
  EXPECT_EQ(Long(""), Bytes({0x06, 0x02, 0x05, 0x00, 0xEF, 0x0A, 0x04}));
  // The long frame's high length byte is not summed: S = 2 + 10 + 0x31.
  const std::string zeros = Long(std::string(300, '\0'));
  ASSERT_EQ(zeros.size(), 307u);
  // The length 300 + 5 = 305 is 0x0131, sent low byte first.
  EXPECT_EQ(zeros.substr(0, 4), Bytes({0x06, 0x02, 0x31, 0x01}));
  // The sum 61 gives 0xC3; with the high length byte it would be 62 and give 0xC2.
  EXPECT_EQ(zeros.substr(304), Bytes({0xC3, 0x0A, 0x04}));
  // A sum that is a multiple of 256 gives checksum 0: 1 + 10 + 5 + 240.
  EXPECT_EQ(Short(Bytes({0xF0})), Bytes({0x06, 0x01, 0x05, 0xF0, 0x00, 0x0A, 0x04}));
}

TEST(RemoteReplyFrame, TypeLengthPayloadChecksumAndLineFeedAddUpTo256) {
  for (std::size_t n : {1u, 17u, 251u}) {
    std::string payload;
    for (std::size_t i = 0; i < n; ++i) payload.push_back(static_cast<char>(i * 37 + 11));
    const std::string s = Short(payload);
    unsigned sum = 0;
    // The start byte and the closing 0x04 stay outside the sum; the checksum is inside, which
    // makes the total a multiple of 256.
    for (std::size_t i = 1; i < s.size() - 1; ++i) sum += static_cast<unsigned char>(s[i]);
    EXPECT_EQ(sum % 256, 0u) << "short frame of " << n;
    const std::string l = Long(payload);
    sum = 0;
    for (std::size_t i = 1; i < l.size() - 1; ++i) {
      // Index 3 is the high length byte. It is 1 for 251 bytes, as 251 + 5 = 256, and 0 for the
      // smaller sizes, so only the largest shows that it is left out.
      if (i != 3) sum += static_cast<unsigned char>(l[i]);
    }
    EXPECT_EQ(sum % 256, 0u) << "long frame of " << n;
  }
}

TEST(RemoteReplyFrame, BlockSizeAgainstReplySize) {
  // A long reply needs a block one byte larger than itself; for a short reply the two sizes are
  // equal.
  struct Row {
    FrameKind kind;
    std::size_t n, reply, block;
  } rows[] = {
      {FrameKind::Short, 0, 6, 6},
      {FrameKind::Short, 36, 42, 42},
      {FrameKind::Long, 0, 7, 8},
      {FrameKind::Long, 300, 307, 308},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(lunetra::ReplySize(r.kind, r.n), r.reply);
    EXPECT_EQ(lunetra::ReplyBlockSize(r.kind, r.n), r.block);
  }
}

}  // namespace

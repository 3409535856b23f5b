// The PC peer's request frames, read by the instrument's own frame reader:
// the peer must send only frames the instrument takes for what was meant.
#include "sim/pc/pc_peer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include "instrument/pc_link.h"

namespace sim::pc {
namespace {

using instrument::PcLinkCommand;

// Payload bytes that differ from their neighbours, so a shifted or cut copy
// shows.
Bytes Counting(std::size_t n) {
  Bytes payload(n);
  for (std::size_t i = 0; i < n; ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return payload;
}

TEST(RequestFrameTest, EveryPayloadUpToTheLengthBytesLimitIsTheFrameTheInstrumentBuildsAndReadsWhole) {
  for (std::size_t n : {std::size_t{1}, std::size_t{3}, std::size_t{127}, std::size_t{250},
                        instrument::kPcMaxShortPayload}) {
    SCOPED_TRACE(n);
    const Bytes payload = Counting(n);
    const Bytes frame = RequestFrame(payload);
    ASSERT_EQ(frame.size(), n + 4);
    EXPECT_EQ(frame[1], n + 4);
    std::array<std::uint8_t, instrument::kPcBufferSize> built{};
    ASSERT_EQ(PcLinkCommand::BuildShortFrame(payload.data(), n, built.data()), frame.size());
    EXPECT_EQ(Bytes(built.begin(), built.begin() + frame.size()), frame);
    EXPECT_EQ(PcLinkCommand::WholeRequestLength(frame.data(), frame.size()), frame.size());
  }
}

// A payload of 252 bytes or more used to wrap the one length byte (256 -> 0)
// and frame a different, shorter request from the payload's first bytes.
TEST(RequestFrameTest, APayloadOverTheLengthBytesLimitIsRefusedNotWrapped) {
  for (std::size_t n : {instrument::kPcMaxShortPayload + 1, std::size_t{256}, std::size_t{300}}) {
    SCOPED_TRACE(n);
    EXPECT_THROW(RequestFrame(Counting(n)), std::length_error);
  }
}

}  // namespace
}  // namespace sim::pc

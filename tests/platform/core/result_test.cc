/*
 * Pins how result codes split: a set top bit is a failure.
 */
#include "platform/core/result.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ResultCodes, TopBitMeansFailure) {
  EXPECT_TRUE(Failed(E_FAIL));
  EXPECT_TRUE(Failed(E_INVALIDARG));
  EXPECT_TRUE(Failed(E_OUTOFMEMORY));
  EXPECT_TRUE(Failed(E_NOTIMPL));
  EXPECT_FALSE(Failed(S_OK));
  // 1 is nonzero yet counts as success.
  EXPECT_FALSE(Failed(1));
  EXPECT_EQ(static_cast<std::uint32_t>(E_FAIL), 0x80004005u);
}

}  // namespace
}  // namespace platform

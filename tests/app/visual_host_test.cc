// The program's visual host as the pages ask for it before the host exists:
// the two refusals and their codes.
#include <gtest/gtest.h>

#include "app/app.h"

namespace {

TEST(GetVisualHostTest, RefusesANullOutWithInvalidArgAndAMissingHostWithFail) {
  EXPECT_EQ(static_cast<std::uint32_t>(GetVisualHost(nullptr)), 0x80070057u);
  platform::ui::Ref<platform::ui::VisualHost> host;
  EXPECT_EQ(static_cast<std::uint32_t>(GetVisualHost(&host)), 0x80004005u) << "no App has made its host";
  EXPECT_FALSE(host);
}

}  // namespace

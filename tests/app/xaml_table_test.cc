// The build's XAML table (xaml/CMakeLists.txt) files each class's layout
// under a resource id; the class catalogue names the same ids on its own. A
// class whose id drifted in either table would load another class's layout,
// or none.
#include <gtest/gtest.h>

#include <string>

#include "app/registration.h"
#include "platform/core/text.h"
#include "platform/ui/resources.h"

namespace {

TEST(XamlTable, EveryCataloguedClassFindsItsOwnLayoutUnderItsResourceId) {
  for (const ControlInfo& info : ControlCatalogue()) {
    const std::string name = platform::WideToUtf8(info.name);
    const auto layout =
        platform::ui::FindResource(platform::ui::ProgramModule(), platform::ui::ResourceType::Xaml, info.xamlId);
    ASSERT_TRUE(layout.has_value()) << name << " has no layout under resource " << info.xamlId;
    EXPECT_EQ(layout->fileName, name + ".xaml") << "resource " << info.xamlId;
  }
}

}  // namespace

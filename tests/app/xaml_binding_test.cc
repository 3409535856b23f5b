// Every class the program registers binds its elements from its real XAML;
// a layout that lacks an element the class needs fails to load with an
// error that names the class, the kind and the element.
#include <string>

#include "platform/core/text.h"
#include "tests/shell/shell_fixture.h"

namespace shell_test {
namespace {

using platform::ui::ResourceType;

// Holds at most one edited layout at a time. A non-empty `savedBytes_` means the program's
// resource is still replaced and has to be put back from the saved id, bytes and file name.
class XamlBindingTest : public ShellTest {
 protected:
  void TearDown() override {
    // Needed when an assertion ends a test between the edit and its own restore; later tests would
    // otherwise load the edited layout.
    if (!savedBytes_.empty()) platform::ui::AddResource(ResourceType::Xaml, savedId_, savedBytes_, savedFile_);
    ShellTest::TearDown();
  }
  // The program's XAML of a class with every occurrence of `from` replaced.
  void EditXaml(std::uint16_t id, const std::string& from, const std::string& to) {
    auto original = platform::ui::FindResource(platform::ui::ProgramModule(), ResourceType::Xaml, id);
    ASSERT_TRUE(original) << "no XAML resource " << id;
    savedId_ = id;
    // The bytes are copied before AddResource files the edited text under the same id.
    savedBytes_ = std::string(original->bytes);
    savedFile_ = original->fileName;
    std::string text = savedBytes_;
    ASSERT_NE(text.find(from), std::string::npos) << from << " is not in XAML " << id;
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again without end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    platform::ui::AddResource(ResourceType::Xaml, id, text, savedFile_);
  }

  std::uint16_t savedId_ = 0;
  std::string savedBytes_, savedFile_;
};

TEST_F(XamlBindingTest, EveryCataloguedClassLoadsFromItsRealXaml) {
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  for (const ControlRegistration& row : ControlRegistrationTable()) {
    Ref<UserControl> control;
    const std::string name = platform::WideToUtf8(row.name);
    // An expectation and not an assertion, so one run reports every class that fails to load, with
    // its load error.
    EXPECT_EQ(CreateControl(row.name, &control), platform::S_OK)
        << name << " does not load from its XAML: " << platform::ui::LastLoadError();
    EXPECT_TRUE(control) << name;
  }
}

TEST_F(XamlBindingTest, AMissingElementIsALoadErrorNamingTheClassTheKindAndTheElement) {
  const struct {
    const char16_t* className;
    std::string from, to, error;
  } cases[] = {
      {u"Keyboard", "x:Name=\"KeyToggle\"", "x:Name=\"KeyToggleGone\"",
       "Keyboard: required Button \"KeyToggle\" is missing"},
      {u"SetLimit", "x:Name=\"StandardLimit3\"", "x:Name=\"StandardLimitX\"",
       "SetLimit: required RadioButton \"StandardLimit3\" is missing"},
  };
  ASSERT_EQ(RegisterUserControls(), platform::S_OK);
  for (const auto& c : cases) {
    const ControlInfo* info = FindControlInfo(c.className);
    ASSERT_NE(info, nullptr);
    // EditXaml's own assertions only return from EditXaml; this check ends the test as well,
    // before it loads an unedited layout.
    ASSERT_NO_FATAL_FAILURE(EditXaml(info->xamlId, c.from, c.to));
    Ref<UserControl> control;
    EXPECT_EQ(CreateControl(c.className, &control), platform::E_FAIL);
    EXPECT_FALSE(control);
    EXPECT_EQ(platform::ui::LastLoadError(), c.error);
    // Put back inside the loop, since the next EditXaml overwrites the saved copy.
    platform::ui::AddResource(ResourceType::Xaml, savedId_, savedBytes_, savedFile_);
    // Tells TearDown that nothing is left to restore.
    savedBytes_.clear();
  }
}

}  // namespace
}  // namespace shell_test

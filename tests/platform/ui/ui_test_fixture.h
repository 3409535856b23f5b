// The GoogleTest fixture of the UI runtime tests: a fresh device root, the
// runtime started with the test classes, and stopped afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/temp_root.h"

namespace uitest {

class UiTest : public testing_support::TempRootTest {
 protected:
  void SetUp() override {
    ClearLoadLog();
    ASSERT_EQ(StartRuntime(), platform::S_OK) << LastLoadError();
    ASSERT_EQ(GetApplication(&app_), platform::S_OK);
  }
  void TearDown() override {
    app_.reset();
    XamlRuntimeUninitialize();
  }
  Ref<Page> CreatePage() {
    Ref<UserControl> c;
    EXPECT_EQ(app_->CreateUserControl(kPageId, &c), platform::S_OK) << LastLoadError();
    return std::dynamic_pointer_cast<Page>(c);
  }
  // Loads XAML text added as resource `id` into a fresh control of class T.
  template <class T = TestControl>
  HResult LoadText(std::uint16_t id, const std::string& text, Ref<T>* out = nullptr) {
    AddResource(ResourceType::Xaml, id, text, "Case.xaml");
    auto c = std::make_shared<T>("Case", std::vector<std::u16string>{});
    HResult hr = c->Attach(std::make_shared<ControlBase>(u"Case"));
    if (platform::Failed(hr)) return hr;
    hr = app_->LoadXaml(XamlSource{2, ProgramModule(), u"SLWE_XAML", id}, *c);
    if (out) *out = c;
    return hr;
  }

  Ref<Application> app_;
};

// Wraps an element tree in XAML for a control.
inline std::string Control(const std::string& body) {
  return "<UserControl xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\"\n"
         "    xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\"\n"
         "    xmlns:local=\"clr-namespace:Melkaris\">\n" +
         body + "\n</UserControl>\n";
}

}  // namespace uitest

// The GoogleTest fixture of the UI runtime tests: a fresh device root, the
// runtime started with the test classes, and stopped afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/core/root.h"
#include "platform/core/text.h"
#include "tests/platform/ui/ui_test_support.h"

namespace uitest {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kalvor-ui-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    setenv("KALVOR_ROOT", root_.c_str(), 1);
    ClearLoadLog();
    ASSERT_EQ(StartRuntime(), platform::S_OK) << LastLoadError();
    ASSERT_EQ(GetApplication(&app_), platform::S_OK);
  }
  void TearDown() override {
    app_.reset();
    XamlRuntimeUninitialize();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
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

  std::string root_;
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

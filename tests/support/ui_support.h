// Start of the UI runtime for tests that load the program's real XAML or
// pages of their own.
// Called on the test's (UI) thread; undo with platform::ui::XamlRuntimeUninitialize
// after releasing the application.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"

namespace testing_support {

// Initialises the runtime and gives *app the application with the
// program's resource module. Wrap the call in ASSERT_NO_FATAL_FAILURE: it
// stops at the first step that fails.
inline void StartUiRuntime(platform::ui::Ref<platform::ui::Application>* app) {
  using namespace platform::ui;
  ASSERT_EQ(XamlRuntimeInitialize(), platform::S_OK);
  ASSERT_EQ(GetApplication(app), platform::S_OK);
  ASSERT_EQ((*app)->AddResourceModule(ProgramModule()), platform::S_OK);
}

// StartUiRuntime, then the program's resource dictionary (resource 100), as
// the program does before it creates its first control.
inline void StartProgramUi(platform::ui::Ref<platform::ui::Application>* app) {
  using namespace platform::ui;
  ASSERT_NO_FATAL_FAILURE(StartUiRuntime(app));
  ASSERT_EQ((*app)->LoadResourceDictionary(XamlSource{2, ProgramModule(), u"SLWE_XAML", 100}),
            platform::S_OK)
      << LastLoadError();
}

// A bare user control of a test's own, named `name`: the XAML elements of
// body inside one panel element (e.g. "Grid"), stored as resource
// resourceId under "<name>.xaml" (replacing an earlier one) and loaded.
inline platform::ui::Ref<platform::ui::UserControl> LoadPanelPage(
    platform::ui::Application& app, std::uint16_t resourceId, const std::string& name,
    const std::string& panel, const std::string& body) {
  using namespace platform::ui;
  const std::string xaml =
      "<UserControl xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\"\n"
      "    xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\">\n<" +
      panel + ">\n" + body + "\n</" + panel + ">\n</UserControl>\n";
  AddResource(ResourceType::Xaml, resourceId, xaml, name + ".xaml");
  auto page = std::make_shared<UserControl>();
  EXPECT_EQ(page->Attach(std::make_shared<ControlBase>(std::u16string(name.begin(), name.end()))),
            platform::S_OK);
  EXPECT_EQ(app.LoadXaml(XamlSource{2, ProgramModule(), u"SLWE_XAML", resourceId}, *page),
            platform::S_OK)
      << LastLoadError();
  return page;
}

}  // namespace testing_support

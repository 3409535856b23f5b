// Start of the UI runtime for tests that load the program's real XAML.
// Called on the test's (UI) thread; undo with platform::ui::XamlRuntimeUninitialize
// after releasing the application.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/ui.h"

namespace testing_support {

// Initialises the runtime, gives *app the application with the program's
// resource module and loads its resource dictionary (resource 100), as the
// program does before it creates its first control. Wrap the call in
// ASSERT_NO_FATAL_FAILURE: it stops at the first step that fails.
inline void StartProgramUi(platform::ui::Ref<platform::ui::Application>* app) {
  using namespace platform::ui;
  ASSERT_EQ(XamlRuntimeInitialize(), platform::S_OK);
  ASSERT_EQ(GetApplication(app), platform::S_OK);
  ASSERT_EQ((*app)->AddResourceModule(ProgramModule()), platform::S_OK);
  ASSERT_EQ((*app)->LoadResourceDictionary(XamlSource{2, ProgramModule(), u"SLWE_XAML", 100}),
            platform::S_OK)
      << LastLoadError();
}

}  // namespace testing_support

// Program pages a test watches: the page's own class, made from its own XAML
// under its catalogue name, with one member handed to the test (or followed
// by the test's step) while the test has set it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/registration.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"
#include "shell/auto_steps.h"

namespace testing_support {

template <class Page>
class LoadWatchedPage : public Page {
 public:
  void LoadAutoStep(std::shared_ptr<AutoStep> step, bool editable) override {
    if (onLoad) {
      onLoad(std::move(step), editable);
    } else {
      Page::LoadAutoStep(std::move(step), editable);
    }
  }
  std::function<void(std::shared_ptr<AutoStep> step, bool editable)> onLoad;
};

// The page, and then `onShowing`, each time a switch shows it.
template <class Page>
class ShowWatchedPage : public Page {
 public:
  void OnPageShowing() override {
    Page::OnPageShowing();
    if (onShowing) onShowing();
  }
  std::function<void()> onShowing;
};

// A control of class T made as the catalogue's class `className` is made
// (its XAML, its load step), without the runtime's registration of T.
template <class T>
platform::ui::Ref<T> CreateAs(std::u16string_view className) {
  const ControlInfo* info = FindControlInfo(className);
  EXPECT_TRUE(info) << "no class in the catalogue is named so";
  if (!info) return nullptr;
  platform::ui::Ref<platform::ui::UserControl> out;
  const platform::HResult hr = platform::ui::MakeCreate<T>(info->xamlId)(
      std::make_shared<platform::ui::ControlBase>(std::u16string(className)), &out);
  EXPECT_EQ(hr, platform::S_OK) << platform::ui::LastLoadError();
  return std::dynamic_pointer_cast<T>(out);
}

}  // namespace testing_support

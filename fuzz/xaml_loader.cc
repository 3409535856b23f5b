// The XAML loader: a user control's layout, or a resource dictionary (the
// first input byte chooses), loaded through the runtime the program starts,
// with the program's resource dictionary and registered user-control
// classes that the layouts may name.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/ui/internal.h"
#include "platform/ui/resources.h"
#include "tests/platform/ui/ui_test_support.h"

namespace {

constexpr std::uint16_t kInputId = 300;

platform::ui::Ref<platform::ui::Application> Runtime() {
  static platform::ui::Ref<platform::ui::Application> app = [] {
    if (platform::Failed(uitest::StartRuntime())) __builtin_trap();
    platform::ui::Ref<platform::ui::Application> a;
    if (platform::Failed(platform::ui::GetApplication(&a))) __builtin_trap();
    return a;
  }();
  return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::ui;
  fuzz::DeviceRoot();
  auto app = Runtime();
  if (size == 0) return 0;
  const bool dictionary = data[0] & 1;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  AddResource(ResourceType::Xaml, kInputId, text, "Fuzz.xaml");
  const XamlSource source{2, ProgramModule(), u"SLWE_XAML", kInputId};
  if (dictionary) {
    std::shared_ptr<const ResourceMap> map;
    LoadDictionary(source, &map);
  } else {
    auto control = std::make_shared<uitest::TestControl>("Fuzz", std::vector<std::u16string>{});
    if (platform::Succeeded(control->Attach(std::make_shared<ControlBase>(u"Fuzz")))) {
      app->LoadXaml(source, *control);
    }
  }
  RemoveResource(ResourceType::Xaml, kInputId);
  return 0;
}

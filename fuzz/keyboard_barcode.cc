// Keyboard and barcode text: key-down and key-up messages with their scan
// codes as an external keyboard or a barcode reader sends them to the host
// window, routed by the shown page (Q57 or CEDDK routing, English or German
// layout), typed into the real on-screen keyboard of pages that carry one,
// with barcodes framed by their start and end codes handed to the select
// pages' add operation. Input: the shown page, a flags byte (1 CEDDK,
// 2 German, 4 the add panel closed), then pairs of (0 key-down, else key-up;
// scan code).
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/qwerty.h"
#include "fuzz/fuzz_support.h"
#include "platform/ui/control_class.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"
#include "shell/keyboard_input.h"
#include "shell/pages.h"
#include "shell/shell_page.h"
#include "platform/core/hardware.h"
#include "store/language.h"

namespace {

using platform::ui::Ref;
using platform::ui::UserControl;

constexpr std::uint16_t kDictionaryXaml = 100;
constexpr std::uint16_t kQwertyXaml = 115;
constexpr std::uint16_t kPageXaml = 300;
constexpr platform::ui::ClassId kQwertyId{0x4B46, 1};
constexpr platform::ui::ClassId kPageId{0x4B46, 2};

// A page with every element the keyboard routing looks up by name, its name
// box bound to the real on-screen keyboard as the typing pages bind theirs.
constexpr char kPageXamlText[] = R"(<UserControl x:Class="Melkaris.KeyPage"
    xmlns="http://schemas.microsoft.com/winfx/2006/xaml/presentation"
    xmlns:x="http://schemas.microsoft.com/winfx/2006/xaml"
    xmlns:local="clr-namespace:Melkaris">
  <Grid x:Name="LayoutRoot">
    <Grid x:Name="AddNewCustomer">
      <TextBox x:Name="TNameTextBox" Width="200" Height="36"/>
      <TextBlock x:Name="OstanekTexta" Width="150" Height="36"/>
      <local:QWERTY x:Name="QWERTYKeyboard"/>
    </Grid>
    <Button x:Name="AddCustomer" Content="ADD"/>
    <Button x:Name="SpaceButton" Content="SPACE"/>
    <Button x:Name="Enter" Content="ENTER"/>
    <Button x:Name="AddOperator" Content="ADD"/>
  </Grid>
</UserControl>)";

// What the pages themselves do with the keys: a select page adds the name in
// its box and empties the entry; Enter takes the typed text; the page's
// keyboard takes typed keys.
class KeyPage : public ShellPage {
 public:
  int AddScannedName() override {
    const bool added = !keyboard->GetText().empty();
    keyboard->ClearTarget();
    return added ? 0 : 1;
  }
  void OnEnterKeyTyped() override { keyboard->WriteTarget(); }
  std::shared_ptr<TypedKeyTarget> ActiveKeyboard() override { return keyboard; }

  platform::HResult OnLoaded() {
    box = FindName<platform::ui::TextBox>(u"TNameTextBox");
    after = FindName<platform::ui::TextBlock>(u"OstanekTexta");
    keyboard = FindName<QWERTY>(u"QWERTYKeyboard");
    if (!box || !after || !keyboard) return platform::E_FAIL;
    keyboard->SetTarget(box, after);
    return platform::S_OK;
  }
  Ref<platform::ui::TextBox> box;
  Ref<platform::ui::TextBlock> after;
  Ref<QWERTY> keyboard;
};

// The pages the routing treats apart: the measurement pages' Enter (1), the
// HV password (4), the select pages (14-16), the typing pages (22, 28, 34,
// 50), the date and time page (35) and the AUTO menu (49).
constexpr int kPages[] = {1, 4, 14, 15, 16, 22, 28, 34, 35, 49, 50};

std::vector<Ref<KeyPage>> StartPages() {
  using namespace platform::ui;
  fuzz::DeviceRoot();
  Ref<Application> app;
  if (platform::Failed(XamlRuntimeInitialize()) || platform::Failed(GetApplication(&app)) ||
      platform::Failed(app->AddResourceModule(ProgramModule())) ||
      platform::Failed(app->LoadResourceDictionary(XamlSource{2, ProgramModule(), u"SLWE_XAML", kDictionaryXaml})) ||
      platform::Failed(app->RegisterUserControl(kQwertyId, u"QWERTY", kMelkarisNamespace, MakeCreate<QWERTY>(kQwertyXaml)))) {
    __builtin_trap();
  }
  AddResource(ResourceType::Xaml, kPageXaml, kPageXamlText, "KeyPage.xaml");
  if (platform::Failed(app->RegisterUserControl(kPageId, u"KeyPage", kMelkarisNamespace, MakeCreate<KeyPage>(kPageXaml)))) {
    __builtin_trap();
  }
  std::vector<Ref<KeyPage>> pages;
  for (int id : kPages) {
    Ref<UserControl> c;
    if (platform::Failed(app->CreateUserControl(kPageId, &c))) __builtin_trap();
    auto page = std::dynamic_pointer_cast<KeyPage>(c);
    SetPage(PageAtSlot(id), page);
    pages.push_back(page);
  }
  return pages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<Ref<KeyPage>> pages = StartPages();
  platform::VirtualClock& clock = fuzz::UseVirtualClock();
  fuzz::Input in(data, size);
  // Any byte: ids outside the page table must be as harmless as a page's.
  const PageId page = PageAtSlot(in.Byte());
  const std::uint8_t flags = in.Byte();
  platform::SetCeddkHardware(flags & 1);
  LanguageIndex = (flags & 2) ? 2 : 0;
  for (const auto& p : pages) {
    p->keyboard->ClearTarget();
    p->FindElement(u"AddNewCustomer")
        ->SetVisibility((flags & 4) ? platform::ui::Visibility::Collapsed : platform::ui::Visibility::Visible);
  }
  CurrentPageId = page;
  SetCurrentPage(page);
  ResetKeyboardInput();
  while (!in.Empty()) {
    const bool up = in.Byte() != 0;
    const int code = in.Byte();
    if (up) {
      OnKeyUp(code);
    } else {
      OnKeyDown(code);
    }
  }
  // Typed characters land after their delay.
  clock.RunUntilIdle(1000);
  ResetKeyboardInput();
  return 0;
}

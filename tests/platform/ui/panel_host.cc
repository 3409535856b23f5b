// A small host program for the panel test: shows the test Page, writes the
// scan codes its hook receives into the page's Value text, counts clicks of
// Enter in the button's caption, serves dev/panel and exits with the
// dialog loop's close code.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/text.h"
#include "tests/platform/ui/ui_test_support.h"

using namespace uitest;

namespace {

Ref<Page> gPage;
std::string gScans;
int gClicks = 0;

bool Hook(void*, WindowHandle, std::uint32_t msg, std::uintptr_t, std::intptr_t lParam, std::intptr_t*) {
  if (msg != WM_KEYDOWN) return false;
  gScans += " " + std::to_string((lParam >> 16) & 0xFF);
  gPage->FindName<TextBlock>(u"Value")->SetText(platform::Utf8ToWide("scan" + gScans));
  return true;
}

}  // namespace

int main() {
  if (platform::Failed(StartRuntime())) {
    std::fprintf(stderr, "runtime: %s\n", LastLoadError().c_str());
    return 2;
  }
  Ref<Application> app;
  GetApplication(&app);
  Ref<UserControl> main, page;
  if (platform::Failed(app->CreateUserControl(kMainId, &main)) ||
      platform::Failed(app->CreateUserControl(kPageId, &page))) {
    std::fprintf(stderr, "create: %s\n", LastLoadError().c_str());
    return 3;
  }
  gPage = std::static_pointer_cast<Page>(page);
  page->SetName(u"2");
  std::static_pointer_cast<MainPage>(main)->FindName<Grid>(u"HostGrid")->AddChild(page);
  // Seven rows where the list shows three: the panel test scrolls it.
  auto list = gPage->FindName<ListBox>(u"List");
  for (int i = 3; i < 7; ++i) {
    auto row = std::make_shared<ListBoxItem>();
    row->SetHeight(30);
    row->SetContent(platform::Utf8ToWide("row " + std::to_string(i)));
    list->AddItem(row);
  }
  auto enter = gPage->FindName<Button>(u"Enter");
  enter->Click().Add(Delegate::Make(&gClicks, [enter](Element*, const EventArgs&) {
    enter->SetText(platform::Utf8ToWide("clicked " + std::to_string(++gClicks)));
    return platform::S_OK;
  }));
  HostParameters params;
  params.style = WS_VISIBLE;
  params.exStyle = WS_EX_TOPMOST;
  params.title = u"Kalvor";
  params.hook = &Hook;
  params.allowMultipleThreads = true;
  Ref<VisualHost> host;
  if (platform::Failed(app->CreateHost(params, std::static_pointer_cast<UserControl>(main), &host))) return 4;
  // The panel test shortens the idle time-out instead of waiting seconds.
  if (const char* idle = std::getenv("PANEL_HOST_IDLE_MS")) SetPanelIdleTimeoutMs(std::atoi(idle));
  if (platform::Failed(StartPanel(host, PanelKeys::Q57(), [] {
        PanelScreen s;
        s.page = "2";
        s.roots.push_back(gPage);
        return s;
      }, PanelDisks{"USB HD", "USB HD2"}))) {
    return 5;
  }
  std::uint32_t code = 1;
  host->StartDialog(&code);
  host.reset();
  gPage.reset();
  XamlRuntimeUninitialize();
  return static_cast<int>(code);
}

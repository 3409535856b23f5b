/*
 * Supplies test controls that record their loading and check that their XAML scope has the named
 * elements they need. StartRuntime registers the control classes with the runtime, whose controls
 * then report through OnLoaded into one shared log. That log outlives any single control, so a
 * test calls ClearLoadLog to start from an empty one.
 */
#include "tests/platform/ui/ui_test_support.h"

namespace uitest {

namespace {
std::mutex gLogMutex;
std::vector<std::string> gLog;  // guarded by gLogMutex
}  // namespace

std::vector<std::string> LoadLog() {
  std::lock_guard<std::mutex> g(gLogMutex);
  return gLog;
}
void ClearLoadLog() {
  std::lock_guard<std::mutex> g(gLogMutex);
  gLog.clear();
}

// The name is logged before the check, so a control that fails to load still appears. The lock is
// released before the lookups.
HResult TestControl::OnLoaded() {
  {
    std::lock_guard<std::mutex> g(gLogMutex);
    gLog.push_back(cls_);
  }
  for (auto& name : required_) {
    if (!FindElement(name)) return platform::E_FAIL;
  }
  return platform::S_OK;
}

Delegate TestControl::ResolveHandler(std::u16string_view name) {
  if (name == u"OnPress") return Delegate::Bind(this, &TestControl::OnPress);
  return {};
}

HResult TestControl::OnPress(Element*, const EventArgs&) {
  ++presses;
  return platform::S_OK;
}

HResult StartRuntime() {
  HResult hr = XamlRuntimeInitialize();
  if (platform::Failed(hr)) return hr;
  Ref<Application> app;
  hr = GetApplication(&app);
  if (platform::Failed(hr)) return hr;
  hr = app->AddResourceModule(ProgramModule());
  if (platform::Succeeded(hr)) hr = app->LoadResourceDictionary(XamlSource{2, ProgramModule(), u"SLWE_XAML", kDictionaryXaml});
  if (platform::Succeeded(hr)) hr = app->RegisterUserControl(kLimitId, u"Limit", kMelkarisNamespace, MakeCreate<Limit>(kLimitXaml));
  if (platform::Succeeded(hr)) hr = app->RegisterUserControl(kPageId, u"Page", kMelkarisNamespace, MakeCreate<Page>(kPageXaml));
  if (platform::Succeeded(hr)) hr = app->RegisterUserControl(kMainId, u"MainPage", kMelkarisNamespace, MakeCreate<MainPage>(kMainXaml));
  return hr;
}

}  // namespace uitest

/*
 * Keeps the UI runtime's one process-wide state behind a single mutex: the application object, the
 * resource modules, the class registrations and the style dictionary. XamlRuntimeInitialize makes
 * the application object that GetApplication hands out, and the methods of that object write to
 * the shared state, not to members of their own. Lookups copy what they find and let go of the
 * mutex before a create operation runs, since such an operation may call GetApplication and take
 * it again. Uninitialise empties the state, so modules, classes and dictionary must be added anew
 * after the next initialise.
 */
#include "platform/ui/application.h"

#include <atomic>
#include <cstdlib>
#include <string_view>
#include <mutex>

#include "platform/core/debug.h"
#include "platform/core/text.h"
#include "platform/ui/host.h"
#include "platform/ui/internal.h"

namespace platform::ui {

namespace {

struct RuntimeState {
  // Not recursive: no function here may call another one that locks while it holds this.
  std::mutex mutex;
  bool initialized = false;  // guarded by mutex
  bool failNext = false;
  Ref<Application> app;
  std::vector<ModuleHandle> modules;
  std::vector<ClassEntry> classes;
  // Replaced as a whole and never edited, so a reader may go on using the copy it was given.
  std::shared_ptr<const ResourceMap> dictionary;
};

// Allocated once and never destroyed, so a thread still running at process exit finds a live
// mutex.
RuntimeState& State() {
  static RuntimeState* s = new RuntimeState;
  return *s;
}

// One text per thread: a load that fails on one thread does not overwrite the reason another is
// about to read.
thread_local std::string t_loadError;

}  // namespace

// An empty text clears the reason and logs nothing.
void SetLoadError(std::string text) {
  if (!text.empty()) DebugOutA("XAML load error: " + text + "\n");
  t_loadError = std::move(text);
}
std::string LastLoadError() { return t_loadError; }

HResult XamlRuntimeInitialize() {
  RuntimeState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  // Used up before the other tests, so exactly one call fails, even one that would have failed
  // anyway.
  if (s.failNext) {
    s.failNext = false;
    return E_FAIL;
  }
  // Lets a test see a whole program meet a runtime that will not start.
  if (const char* e = std::getenv("KALVOR_XAML_RUNTIME"); e && std::string_view(e) == "fail") {
    return E_FAIL;
  }
  if (s.initialized) return E_FAIL;
  s.initialized = true;
  // The constructor is private and open to this friend function; make_shared could not reach it.
  s.app = Ref<Application>(new Application);
  return S_OK;
}

void XamlRuntimeUninitialize() {
  RuntimeState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  s.initialized = false;
  s.app.reset();
  s.modules.clear();
  s.classes.clear();
  s.dictionary.reset();
}

void FailNextInitialize() {
  RuntimeState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  s.failNext = true;
}

HResult GetApplication(Ref<Application>* out) {
  if (!out) return E_INVALIDARG;
  RuntimeState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  if (!s.app) return E_FAIL;
  *out = s.app;
  return S_OK;
}

bool IsResourceModule(ModuleHandle module) {
  RuntimeState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  for (auto m : s.modules) {
    if (m == module) return true;
  }
  return false;
}

std::shared_ptr<const ResourceMap> AppDictionary() {
  RuntimeState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  return s.dictionary;
}

bool FindClass(std::u16string_view ns, std::u16string_view name, ClassEntry* out) {
  RuntimeState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  for (auto& c : s.classes) {
    if (c.ns == ns && c.name == name) {
      *out = c;
      return true;
    }
  }
  return false;
}

// Must be called without the runtime mutex. `out` is written only on success: an exception, a
// failure result or a success without an object leaves it as it was.
HResult CreateFromEntry(const ClassEntry& entry, Ref<UserControl>* out) {
  auto base = std::make_shared<ControlBase>(entry.name);
  Ref<UserControl> made;
  HResult hr;
  try {
    hr = entry.create(base, &made);
  } catch (...) {
    DebugOutA("create operation threw\n");
    hr = E_FAIL;
  }
  if (Failed(hr)) return hr;
  if (!made) return E_FAIL;
  *out = std::move(made);
  return hr;
}

HResult Application::AddResourceModule(ModuleHandle module) {
  if (module == 0) return E_INVALIDARG;
  RuntimeState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  for (auto m : s.modules) {
    if (m == module) return S_OK;
  }
  s.modules.push_back(module);
  return S_OK;
}

HResult Application::LoadResourceDictionary(const XamlSource& source) {
  std::shared_ptr<const ResourceMap> dict;
  // Loaded before the mutex is taken; a failed load returns here and the former dictionary stays
  // in use.
  HResult hr = LoadDictionary(source, &dict);
  if (Failed(hr)) return hr;
  RuntimeState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  s.dictionary = std::move(dict);
  return S_OK;
}

HResult Application::RegisterUserControl(const ClassId& id, std::u16string_view className,
                                         std::u16string_view xmlNamespace, CreateOperation create) {
  if (className.empty() || xmlNamespace.empty() || !create) return E_INVALIDARG;
  RuntimeState& s = State();
  std::lock_guard<std::mutex> g(s.mutex);
  for (auto& c : s.classes) {
    // Either clash is enough: a known id under a new name, or a known name in the same namespace
    // under a new id. The same name in another namespace is accepted.
    if (c.id == id || (c.ns == xmlNamespace && c.name == className)) return E_ALREADY_REGISTERED;
  }
  s.classes.push_back(ClassEntry{id, std::u16string(className), std::u16string(xmlNamespace), std::move(create)});
  return S_OK;
}

HResult Application::CreateUserControl(const ClassId& id, Ref<UserControl>* out) {
  if (!out) return E_INVALIDARG;
  ClassEntry entry;
  {
    RuntimeState& s = State();
    std::lock_guard<std::mutex> g(s.mutex);
    bool found = false;
    for (auto& c : s.classes) {
      if (c.id == id) {
        // A copy, because the vector may grow or be cleared by another thread once the mutex is
        // released.
        entry = c;
        found = true;
        break;
      }
    }
    if (!found) return E_FAIL;
  }
  return CreateFromEntry(entry, out);
}

HResult Application::CreateBrush(std::uint32_t argb, Ref<SolidColorBrush>* out) {
  if (!out) return E_INVALIDARG;
  *out = std::make_shared<SolidColorBrush>(argb);
  return S_OK;
}

HResult Application::LoadXaml(const XamlSource& source, UserControl& control) {
  return LoadXamlInto(source, control);
}

}  // namespace platform::ui

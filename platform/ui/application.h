// The UI runtime and its application object: start-up, the resource module,
// the resource dictionary, user-control classes (registration and creation),
// XAML loading into a user control, object creation and the visual host.
//
// A user-control class derives from UserControl and is registered with a
// create operation. The runtime calls the create operation with a fresh base
// object; the operation makes the class object, attaches the base to it
// (UserControl::Attach), loads the class's XAML into it
// (Application::LoadXaml), runs its init-after-load, and returns it. The
// loader creates every element of a registered class that a XAML file names
// through that class's create operation, so an embedded control is complete
// before its parent's load goes on; a failed embedded creation fails the
// parent's load.
//
// Threads: everything is safe from any thread. Initialise and uninitialise
// are meant for the program's first thread (the UI thread).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/result.h"
#include "platform/ui/element.h"
#include "platform/ui/resources.h"

namespace platform::ui {

// Result of a XAML file that cannot be loaded (unknown kind, property, enum
// text, handler or style key, duplicate x:Name, malformed XML).
constexpr HResult E_XAML_LOAD = static_cast<HResult>(0x8007000Du);
// Registration of a class id or class name that is registered already.
constexpr HResult E_ALREADY_REGISTERED = static_cast<HResult>(0x800700B7u);

inline constexpr std::u16string_view kMelkarisNamespace = u"clr-namespace:Melkaris";

struct ClassId {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  bool operator==(const ClassId&) const = default;
};

// The runtime's inner object of one user control, handed to the create
// operation. Opaque to the classes.
class ControlBase {
 public:
  explicit ControlBase(std::u16string className) : className_(std::move(className)) {}
  const std::u16string& ClassName() const { return className_; }

 private:
  const std::u16string className_;
};

class UserControl : public Element {
 public:
  UserControl() : Element(Kind::UserControl) {}

  // Attaches the runtime's base object: E_INVALIDARG for null, E_FAIL when
  // one is attached already.
  HResult Attach(const Ref<ControlBase>& base);
  bool IsAttached() const;
  // The registered class name ("" before Attach).
  std::u16string ClassName() const;

  // The element of that x:Name in this control's own name scope, when it is
  // of kind T (a registered class for embedded controls); else empty. Never
  // reaches into embedded controls.
  template <class T>
  Ref<T> FindName(std::u16string_view name) const {
    return std::dynamic_pointer_cast<T>(FindElement(name));
  }
  Ref<Element> FindElement(std::u16string_view name) const;
  // Names of this scope, for diagnostics.
  std::vector<std::u16string> ScopeNames() const;

  // The root element of the control's XAML.
  Ref<Element> Content() const;

  // Handlers that the control's XAML may name in event attributes
  // (Click="OnOk"). The loader asks for each; an empty delegate makes the
  // file fail to load. By default no handler names are known.
  virtual Delegate ResolveHandler(std::u16string_view name);

 private:
  friend struct Internal;
  friend class Application;
  Ref<ControlBase> base_;  // guarded by the runtime lock
  std::unordered_map<std::u16string, Ref<Element>> scope_;
  std::vector<std::weak_ptr<RadioButton>> radios_;
};

// Create operation of a class: receives the runtime's base object, returns
// the new control through `out` (one reference owned by the caller) or a
// failure result.
using CreateOperation = std::function<HResult(const Ref<ControlBase>& base, Ref<UserControl>* out)>;

// Where a XAML file comes from: kind 2 = a resource of a program module.
struct XamlSource {
  int kind = 2;
  ModuleHandle module = 0;
  std::u16string resourceType = u"SLWE_XAML";
  std::uint16_t id = 0;
};

class VisualHost;
struct HostParameters;

class Application {
 public:
  // The program module whose resources the loader reads. E_INVALIDARG for 0.
  HResult AddResourceModule(ModuleHandle module);

  // The application's shared styles (resource 100). Keys are looked up in a
  // page's own resources first, then here. Load errors as for LoadXaml.
  HResult LoadResourceDictionary(const XamlSource& source);

  // E_INVALIDARG for an empty name or namespace or no operation;
  // E_ALREADY_REGISTERED for an id or a (namespace, name) known already.
  HResult RegisterUserControl(const ClassId& id, std::u16string_view className,
                              std::u16string_view xmlNamespace, CreateOperation create);

  // Creates a registered class by id through its create operation. E_FAIL
  // for an unknown id; else the operation's result.
  HResult CreateUserControl(const ClassId& id, Ref<UserControl>* out);
  // Creates a plain object: text blocks, runs, list box items, brushes and
  // the other element kinds. E_INVALIDARG for a null out pointer.
  template <class T>
  HResult CreateObject(Ref<T>* out) {
    if (!out) return E_INVALIDARG;
    *out = std::make_shared<T>();
    return S_OK;
  }
  HResult CreateBrush(std::uint32_t argb, Ref<SolidColorBrush>* out);

  // Builds the XAML file's tree into `control` (attached, still empty):
  // elements, names in the control's scope, styles, embedded controls. On
  // failure the control is left empty and the reason is in LastLoadError.
  HResult LoadXaml(const XamlSource& source, UserControl& control);

  // Creates the visual host from the root control's tree. One host at a
  // time: E_FAIL while another exists.
  HResult CreateHost(const HostParameters& params, const Ref<UserControl>& root,
                     Ref<VisualHost>* out);
  // E_FAIL before a host exists (or after it was closed and released).
  HResult GetVisualHost(Ref<VisualHost>* out);

 private:
  friend HResult XamlRuntimeInitialize();
  friend void XamlRuntimeUninitialize();
  friend struct Internal;
  Application() = default;
};

// Initialises the runtime: 0, or E_FAIL when it cannot be (see
// FailNextInitialize; KALVOR_XAML_RUNTIME=fail in the environment makes every
// initialise fail). A second initialise without uninitialise is E_FAIL.
HResult XamlRuntimeInitialize();
// Ends the runtime: registrations, the dictionary and the application go.
void XamlRuntimeUninitialize();
// Test hook: the next XamlRuntimeInitialize fails.
void FailNextInitialize();
// The application object: E_INVALIDARG for null, E_FAIL before initialise.
HResult GetApplication(Ref<Application>* out);

// The reason of the last failed load on this thread, naming the file, the
// element and the property ("" after a good load).
std::string LastLoadError();

}  // namespace platform::ui

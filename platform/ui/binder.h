// Binding a control's named elements once, each by name and kind.
//
// A page or control binds the elements of its XAML in its init-after-load:
// required ones into Bound<T> members, optional ones into plain references.
// A required element that is missing, or present as another kind, is a load
// error: the binder's result is 0x80004005 and its text names the class, the
// kind and the element, for example
//   "Rpe2WireUI: required Button \"AUTOComplete\" is missing"
//   "SetLimit: required Button \"LimitIncrement\" is a TextBlock"
// The text goes to the debug output and becomes the runtime's last load
// error, so an embedding page's failure carries it on. Every element is
// looked up whatever failed before it, so one run names every fault.
//
// Because the create operation drops a control whose init-after-load fails
// (control_class.h), a Bound<T> of a live control always holds its element:
// code after a successful bind uses it without a null test.
//
// Threads: a binder is used by one thread, the one that runs the control's
// init-after-load; the bound references are then safe from any thread as
// elements are.
#pragma once

#include <string>
#include <typeinfo>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/result.h"
#include "platform/ui/application.h"

namespace platform::ui {

// The readable name of a C++ class without its namespaces ("Button",
// "SetLimit"), for load errors.
std::string TypeName(const std::type_info& type);

// A required element: set once by a Binder, never null afterwards in a live
// control. It converts to Ref<U> for any base U, so it passes wherever a
// reference of the element or of its bases is expected.
template <class T>
class Bound {
 public:
  Bound() = default;

  T* operator->() const { return ref_.get(); }
  T& operator*() const { return *ref_; }
  T* get() const { return ref_.get(); }
  const Ref<T>& ref() const { return ref_; }
  template <class U, class = std::enable_if_t<std::is_convertible_v<T*, U*>>>
  operator Ref<U>() const {
    return ref_;
  }
  friend bool operator==(const Bound& a, const Bound& b) { return a.ref_ == b.ref_; }

 private:
  friend class Binder;
  Ref<T> ref_;
};

// Looks up the elements of one control's name scope and collects what is
// missing. Result() reports.
class Binder {
 public:
  // `owner` names the class in errors; empty takes the C++ class of scope.
  explicit Binder(const UserControl& scope, std::string owner = {});

  // A required element of kind T.
  template <class T>
  Binder& Required(Bound<T>& slot, std::u16string_view name) {
    slot.ref_ = Find<T>(name, true);
    return *this;
  }
  // The same, into a plain reference (array members, references shared
  // with other code).
  template <class T>
  Binder& Required(Ref<T>& slot, std::u16string_view name) {
    slot = Find<T>(name, true);
    return *this;
  }
  // An optional element: empty when the layout has none. One present as
  // another kind is still an error, since the layout then says something
  // the class does not understand.
  template <class T>
  Binder& Optional(Ref<T>& slot, std::u16string_view name) {
    slot = Find<T>(name, false);
    return *this;
  }
  // Records a fault of the owner's own (a layout rule the lookups cannot
  // express); it joins the load error.
  void Fail(const std::string& why);

  bool Ok() const { return faults_.empty(); }
  // The faults, "; "-separated, each with the owner's name; empty when none.
  std::string Error() const;
  // 0, or 0x80004005 after writing Error() to the debug output and making it
  // the last load error. Call once, at the end of the binding.
  HResult Result() const;

 private:
  template <class T>
  Ref<T> Find(std::u16string_view name, bool required) {
    Ref<Element> e = scope_.FindElement(name);
    Ref<T> typed = std::dynamic_pointer_cast<T>(e);
    if (!typed && (e || required)) Miss(name, typeid(T), e.get(), required);
    return typed;
  }
  void Miss(std::u16string_view name, const std::type_info& kind, const Element* found, bool required);

  const UserControl& scope_;
  std::string owner_;
  std::vector<std::string> faults_;
};

}  // namespace platform::ui

/*
 * Turns failed element lookups into one readable load error. Miss and Fail each append a text to
 * the fault list, Error joins the list, and Result passes the joined text to SetLoadError.
 */
#include "platform/ui/binder.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "platform/core/text.h"
#include "platform/ui/internal.h"

namespace platform::ui {

std::string TypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns malloc memory, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  // The raw type name stands in when demangling fails.
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Errors speak of the class, not of the namespace it lives in.
  const std::size_t colon = name.rfind("::");
  // "platform::ui::Button" gives "Button".
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

// UserControl is polymorphic, so typeid yields the derived class, not UserControl.
Binder::Binder(const UserControl& scope, std::string owner)
    : scope_(scope), owner_(owner.empty() ? TypeName(typeid(scope)) : std::move(owner)) {}

void Binder::Miss(std::u16string_view name, const std::type_info& kind, const Element* found, bool required) {
  std::string text = owner_ + ": " + (required ? "required " : "optional ") + TypeName(kind) + " \"" +
                     WideToUtf8(name) + "\"";
  text += found ? " is a " + TypeName(typeid(*found)) : " is missing";
  faults_.push_back(std::move(text));
}

void Binder::Fail(const std::string& why) { faults_.push_back(owner_ + ": " + why); }

std::string Binder::Error() const {
  std::string all;
  for (const std::string& f : faults_) {
    if (!all.empty()) all += "; ";
    all += f;
  }
  return all;
}

HResult Binder::Result() const {
  // Success leaves the last load error untouched.
  if (faults_.empty()) return S_OK;
  SetLoadError(Error());
  return E_FAIL;
}

}  // namespace platform::ui

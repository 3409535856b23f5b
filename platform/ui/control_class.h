// The create operation every user-control class shares: make the class
// object, attach the runtime's base object, load the class's XAML resource
// into it and run its init-after-load. A failing step drops the new control
// and returns its result, so a class whose XAML lacks a required element is
// never handed out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>

#include "platform/ui/ui.h"

namespace platform::ui {

// T derives from UserControl and has `HResult OnLoaded()`.
template <class T>
CreateOperation MakeCreate(std::uint16_t xamlId,
                           std::function<Ref<T>()> make = [] { return Ref<T>(new (std::nothrow) T()); }) {
  return [xamlId, make](const Ref<ControlBase>& base, Ref<UserControl>* out) -> HResult {
    Ref<Application> app;
    HResult hr = GetApplication(&app);
    if (Failed(hr)) return hr;
    Ref<T> c = make();
    if (!c) return E_OUTOFMEMORY;
    hr = c->Attach(base);
    if (Failed(hr)) return hr;
    hr = app->LoadXaml(XamlSource{2, ProgramModule(), u"SLWE_XAML", xamlId}, *c);
    if (Failed(hr)) return hr;
    hr = c->OnLoaded();
    if (Failed(hr)) return hr;
    *out = c;
    return S_OK;
  };
}

}  // namespace platform::ui

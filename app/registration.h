// The program's user-control classes: their class ids, names and XAML
// resources, the registration table that makes them known to the UI runtime,
// and creation by class id.
//
// Every class is registered under its exact class name in
// "clr-namespace:Melkaris" with the create operation of
// platform/ui/control_class.h. The registration table holds one row per class
// built into the program, in the program's fixed registration order (the
// order of kControlCatalogue). A class joins the program with one row in
// registration.cc:
//
//   ControlRow<BootScreen>(u"BootScreen"),
//
// Its resource id and page id come from the catalogue by name. What a page
// does for the shell is its class's virtual members (shell/shell_page.h),
// which the page table reaches once start-up has placed the page.
//
// Threads: RegisterUserControls runs once on the UI thread before any control
// is created; the look-ups are constant data, safe from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "shell/pages.h"
#include "platform/ui/control_class.h"
#include "platform/ui/ui.h"


// One class of the program as the program knows it, built or not.
struct ControlInfo {
  std::u16string_view name;
  std::uint16_t xamlId;  // "SLWE_XAML" resource
  PageId pageId;  // kNoPage: embedded or host content only
};

// All 75 classes in registration order.
std::span<const ControlInfo> ControlCatalogue();
// The catalogue entry of a class name, or null.
const ControlInfo* FindControlInfo(std::u16string_view className);

// The class id of a class: fixed per XAML resource id, so ids never change
// between builds and no two classes share one.
constexpr platform::ui::ClassId ClassIdFor(std::uint16_t xamlId) {
  return platform::ui::ClassId{0x4D656C6B61726973ull /* "Melkaris" */, xamlId};
}
// The class id by name; {0, 0} for a name outside the catalogue.
platform::ui::ClassId ClassIdOf(std::u16string_view className);

// One row of the registration table.
struct ControlRegistration {
  std::u16string_view name;
  platform::ui::CreateOperation (*makeCreate)(std::uint16_t xamlId);
};

template <class T>
constexpr ControlRegistration ControlRow(std::u16string_view name) {
  return {name, [](std::uint16_t xamlId) -> platform::ui::CreateOperation {
            return platform::ui::MakeCreate<T>(xamlId);
          }};
}

// The classes built into this program, in registration order.
std::span<const ControlRegistration> ControlRegistrationTable();

// Registers one row's class with the runtime application.
platform::HResult Register(const ControlRegistration& row);

// Registers every measurement function built into the program with the
// shared machinery (shell/measurement_functions.h), one line per function,
// in the order of their step buttons. RegisterUserControls does it first.
void RegisterMeasurementFunctions();

// Registers the table from first to last; stops at the first negative result,
// writing "RegisterUserControls failed." to the debug output, and returns it.
// 0 when every class is registered.
platform::HResult RegisterUserControls();
// The same walk over another table (tests).
platform::HResult RegisterUserControls(std::span<const ControlRegistration> table);

// Whether a class of that name is built into this program.
bool IsClassBuilt(std::u16string_view className);

// Creates a registered class by its class id and returns its control (one
// reference owned by the caller). The runtime's result on failure.
platform::HResult CreateControl(std::u16string_view className, platform::ui::Ref<platform::ui::UserControl>* out);

// Whether a function page brings its own step operations, through which the
// AUTO pages and the Enter key reach it: a page that left one to the
// interface's do-nothing default would silently drop its steps.
#pragma once

#include <type_traits>

#include "shell/shell_page.h"

namespace testing_support {

// Naming a member through Page gives a pointer to a member of Page (or of a
// class between), not of the interface, exactly when Page overrides it.
template <auto PageMember, auto InterfaceMember>
inline constexpr bool kOverrides = !std::is_same_v<decltype(PageMember), decltype(InterfaceMember)>;

template <class Page>
constexpr bool BringsStepOperations() {
  return kOverrides<&Page::CompleteAutoStep, &MeasurementPage::CompleteAutoStep> &&
         kOverrides<&Page::BeginAutoStepCreation, &MeasurementPage::BeginAutoStepCreation> &&
         kOverrides<&Page::LoadAutoStep, &MeasurementPage::LoadAutoStep> &&
         kOverrides<&Page::BuildAutoResultTexts, &MeasurementPage::BuildAutoResultTexts> &&
         kOverrides<&Page::CurrentStepParams, &MeasurementPage::CurrentStepParams>;
}

}  // namespace testing_support

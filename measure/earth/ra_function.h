// The earth resistance function as the shared machinery knows it: its page,
// captions, result table and auto-test step button, and its record.
#pragma once

#include "shell/page_ids.h"

// The function's page: its slot in the page table, its Measurement_Type in
// the stored results and the type of its auto-test steps.
inline constexpr PageId kRaPage{10};

namespace earth {

// Registers the function and its record with the shared machinery; once at
// start-up, on the UI thread (app/registration.cc).
void RegisterRaFunction();

}  // namespace earth

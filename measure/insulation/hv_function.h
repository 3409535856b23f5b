// The HV flash (dielectric strength) function as the shared machinery knows it: its page,
// captions, result table and auto-test step button, and its record.
#pragma once

namespace insulation {

// Registers the function and its record with the shared machinery; once at
// start-up, on the UI thread (app/registration.cc).
void RegisterHvFunction();

}  // namespace insulation

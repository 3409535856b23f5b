// The earth resistance function as the shared machinery knows it: its page,
// captions, result table and auto-test step button, and its record.
#pragma once

namespace earth {

// Registers the function and its record with the shared machinery; once at
// start-up, on the UI thread (app/registration.cc).
void RegisterRaFunction();

}  // namespace earth

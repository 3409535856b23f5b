// Work handed to the UI thread from a timer or a worker thread.
#pragma once

#include <functional>

// Runs `step` on the UI thread (posted to the visual host); on the calling
// thread when no host runs, as in start-up and in tests without a screen.
void OnUiThread(std::function<void()> step);

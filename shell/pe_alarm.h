// The PE alarm (PE disconnected): started by a page when the board reports
// it; the program installs the alarm it runs.
//
// Safe from any thread.
#pragma once

#include <functional>

// The program's alarm; empty: StartPeAlarm does nothing.
void SetPeAlarm(std::function<void()> alarm);
// Starts the installed alarm on a thread of its own.
void StartPeAlarm();

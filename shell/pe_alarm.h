// The protective-earth alarm (PE disconnected), raised at start-up and by
// the pages when the board reports it (the power page's event 801, the
// leakage page's code). Safe from any thread.
#pragma once

#include <functional>

// A thread routine (result 0): the warning "PE DISCONNECTED!\nTURN OFF NOW!"
// without OK button, speaker on, looped HV warning sound; sounds are no
// longer allowed and MessageShown is set.
int PeAlarmThread(void* unused);

// The alarm StartPeAlarm runs (the program installs PeAlarmThread; tests
// their own); empty: StartPeAlarm does nothing.
void SetPeAlarm(std::function<void()> alarm);
// Starts the installed alarm on a thread of its own.
void StartPeAlarm();

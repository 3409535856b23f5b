// The protective-earth alarm, raised at start-up and by the power page's
// board event 801.
#pragma once

// A thread routine (result 0): the warning "PE DISCONNECTED!\nTURN OFF NOW!"
// without OK button, speaker on, looped HV warning sound; sounds are no
// longer allowed and MessageShown is set.
int PeAlarmThread(void* unused);

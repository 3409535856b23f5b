// Feedback sounds: short wave files played asynchronously, behind two gates.
// Nothing plays until SoundsAllowed is set (start-up keeps it clear until the
// first page has been up for 2.5 s), and two sounds are at least 200 ms apart
// (SoundReady, re-opened by a one-shot timer). The looped HV warning has
// priority over the click and refusal sounds: while it plays they stay
// silent, so a touch never cuts the warning off; the verdict, error and save
// sounds still play and end it.
//
// Every play operation writes its debug line first, also when the gates keep
// it silent. Whether anything is heard is the speaker output's business
// (HardKeys); these operations play regardless of the sound setting.
//
// Threads: every operation is safe from any thread (UI, key poll, board
// listener, timer threads) and never blocks. The gates are atomics without a
// lock: two sounds asked for at the same moment may both pass, and the later
// one then cuts the earlier one off.
#pragma once

#include <atomic>
#include <string>

// Sounds may play (set 2.5 s after the first page, cleared by start-up).
extern std::atomic<bool> SoundsAllowed;
// The 200 ms gap after the last sound has passed.
extern std::atomic<bool> SoundReady;
// The looped HV warning sound is playing.
extern std::atomic<bool> HvWarningPlaying;

void PlayButtonSound();      // accepted touch, key or list choice
void PlayDisabledSound();    // refusal: the key or button does nothing now
void PlayGoodResultSound();
void PlayBadResultSound();
void PlayErrorSound();       // a warning or error message
void PlaySaveSound();        // a result was stored

// The 200 ms gap: when sounds are allowed, arms a one-shot timer that calls
// OnSoundGapTimer and clears SoundReady.
void ArmSoundGapTimer();
// Sets SoundReady (the gap timer's callback; start-up also arms it once).
void OnSoundGapTimer();

// The looped HV warning: sets HvWarningPlaying and starts the loop; a second
// start restarts it. Stop ends whatever sound is playing and clears the flag.
// Neither consults the start-up gate.
void StartHvWarningSound();
void StopHvWarningSound();

// The device path of each sound file on the running hardware: the Sounds
// folder of the flash disk (Q57) or of the mounted volume (CEDDK), as the
// hardware configuration (platform::IsCeddkHardware) says.
enum class SoundFile { Button, Disabled, GoodResult, BadResult, Save, HvWarning };
std::u16string SoundFilePath(SoundFile file);

/*
 * Plays the feedback sounds through one path, PlayGated, which traces, checks the gates, starts
 * the file and closes the gap. Closing clears SoundReady and arms a one-shot timer, whose callback
 * sets it again. The looped HV warning goes round this path and shares only HvWarningPlaying with
 * it, the flag that silences sounds played with Gate::UnlessHvWarning.
 */
#include "shell/sounds.h"

#include <string_view>

#include "platform/core/debug.h"
#include "platform/core/hardware.h"
#include "platform/sound/sound.h"
#include "platform/timers/timers.h"

std::atomic<bool> SoundsAllowed{false};
// Starts closed, and PlayGated cannot open it: the first sound needs an earlier ArmSoundGapTimer
// or OnSoundGapTimer call.
std::atomic<bool> SoundReady{false};
std::atomic<bool> HvWarningPlaying{false};

namespace {

constexpr std::uint32_t kSoundGapMs = 200;
constexpr std::uint32_t kSoundGapResolutionMs = 10;

// The device plays every feedback sound from its file, without waiting.
constexpr std::uint32_t kPlayFlags = platform::SND_FILENAME | platform::SND_ASYNC;

enum class Gate { Always, UnlessHvWarning };

// Steps shared by every play operation: the debug line (the CEDDK build
// traces only the click and the refusal), the gates, the play, the gap.
void PlayGated(SoundFile file, std::string_view debugLine, Gate gate) {
  if (!platform::IsCeddkHardware() || gate == Gate::UnlessHvWarning) platform::DebugOutA(debugLine);
  if (gate == Gate::UnlessHvWarning && HvWarningPlaying.load()) return;
  if (!SoundsAllowed.load() || !SoundReady.load()) return;
  platform::PlayAsync(SoundFilePath(file), kPlayFlags);
  // The play returns at once, so the 200 ms count from the start of the sound, not from its end.
  ArmSoundGapTimer();
}

}  // namespace

std::u16string SoundFilePath(SoundFile file) {
  std::u16string path =
      platform::IsCeddkHardware() ? u"\\Mounted_Volume\\Sounds\\" : u"\\FlashDisk\\Melkaris\\Sounds\\";
  switch (file) {
    case SoundFile::Button: return path + u"buttonenabled.wav";
    case SoundFile::Disabled: return path + u"enabledbeep.wav";
    case SoundFile::GoodResult: return path + u"rsult OK.wav";
    case SoundFile::BadResult: return path + u"result BAD.wav";
    case SoundFile::Save: return path + (platform::IsCeddkHardware() ? u"action OK.wav" : u"rsult OK.wav");
    case SoundFile::HvWarning: return path + u"HV warning.wav";
  }
  // Reached only by a value outside the enum; the result is then the bare folder.
  return path;
}

void PlayButtonSound() { PlayGated(SoundFile::Button, "BeepEnabled_\r", Gate::UnlessHvWarning); }
void PlayDisabledSound() { PlayGated(SoundFile::Disabled, "BeepDisabled_\r", Gate::UnlessHvWarning); }
void PlayGoodResultSound() { PlayGated(SoundFile::GoodResult, "BeepGoodResult_\r", Gate::Always); }
void PlayBadResultSound() { PlayGated(SoundFile::BadResult, "BeepBadResult_\r", Gate::Always); }
void PlaySaveSound() { PlayGated(SoundFile::Save, "BeepSave_\r", Gate::Always); }

// PlayBadResultSound traces and checks the gates again, so an error that plays on non-CEDDK
// hardware writes both debug lines, while one stopped by a gate writes only PlayError_.
void PlayErrorSound() {
  if (!platform::IsCeddkHardware()) platform::DebugOutA("PlayError_\r");
  if (!SoundsAllowed.load() || !SoundReady.load()) return;
  PlayBadResultSound();
  ArmSoundGapTimer();
}

void ArmSoundGapTimer() {
  if (!SoundsAllowed.load()) return;
  // Cleared before arming, so that the timer's set can never come first.
  SoundReady.store(false);
  platform::TimeSetEvent(kSoundGapMs, kSoundGapResolutionMs, [](platform::TimerId) { OnSoundGapTimer(); },
                         platform::TimerKind::OneShot);
}

void OnSoundGapTimer() { SoundReady.store(true); }

void StartHvWarningSound() {
  // Set before the loop starts, so a click that checks the flag from here on cannot cut into the
  // warning.
  HvWarningPlaying.store(true);
  platform::DebugOutA("HVBEEPStart_\r");
  platform::PlayAsync(SoundFilePath(SoundFile::HvWarning), kPlayFlags | platform::SND_LOOP);
}

void StopHvWarningSound() {
  platform::DebugOutA("HVBEEPStop_\r");
  platform::StopSound();
  // Cleared after the stop; the other way round, a click could start in between and be ended by
  // StopSound.
  HvWarningPlaying.store(false);
}

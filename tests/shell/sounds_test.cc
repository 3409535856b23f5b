/*
 * Checks the shell's sound functions through two logs, one of the play calls that reach the
 * platform and one of the debug lines. A call is heard only if sounds have been allowed, the 200
 * ms gap after the last sound is over (SoundReady) and, for clicks, no HV warning is looping; the
 * warning itself needs no permission. AllowSounds therefore comes first wherever a test expects
 * ordinary sounds, and the virtual clock is advanced between them. On the first kind of hardware
 * the debug line is written even when the sound is suppressed, while the CEDDK kind uses another
 * folder and traces fewer calls.
 */
#include "shell/sounds.h"

#include <functional>

#include "platform/core/hardware.h"
#include "platform/sound/sound.h"
#include "tests/shell/overlays_fixture.h"

namespace overlays_test {
namespace {

// The clock lives as long as the test, so the gap passes when a test calls Advance and no real
// time is spent waiting.
class SoundsTest : public OverlayTest {
 protected:
  platform::VirtualClock clock_;
};

// file is the bare name, which each test joins to the folder it expects; debugLine includes its
// newline because it is compared with the raw log.
struct SoundCase {
  const char* name;
  std::function<void()> play;
  std::string debugLine;
  std::string file;
};

// Good result and save share one file here, so only their debug lines tell them apart. The error
// sound is left out because the lines it writes depend on whether sounds are allowed.
const std::vector<SoundCase>& SoundCases() {
  static const std::vector<SoundCase> cases = {
      {"button", PlayButtonSound, "BeepEnabled_\n", "buttonenabled.wav"},
      {"disabled", PlayDisabledSound, "BeepDisabled_\n", "enabledbeep.wav"},
      {"good", PlayGoodResultSound, "BeepGoodResult_\n", "rsult OK.wav"},
      {"bad", PlayBadResultSound, "BeepBadResult_\n", "result BAD.wav"},
      {"save", PlaySaveSound, "BeepSave_\n", "rsult OK.wav"},
  };
  return cases;
}

TEST_F(SoundsTest, EachSoundPlaysItsFileAsynchronouslyAndWritesItsDebugLine) {
  AllowSounds();
  for (const auto& c : SoundCases()) {
    SCOPED_TRACE(c.name);
    // The log grows over all cases, so only the part past the old length belongs to this one.
    const std::string debugBefore = DebugLog();
    c.play();
    ASSERT_FALSE(Plays().empty());
    EXPECT_EQ(Plays().back(), "play 0x00020001 \\FlashDisk\\Melkaris\\Sounds\\" + c.file);
    EXPECT_EQ(DebugLog().substr(debugBefore.size()), c.debugLine);
    EXPECT_FALSE(SoundReady) << "a sound must close the gap";
    // Besides ending this gap, the step lets the next case be heard; otherwise Plays().back()
    // would still be the file before.
    clock_.Advance(200);
    EXPECT_TRUE(SoundReady) << "the 200 ms gap never ended";
  }
}

TEST_F(SoundsTest, NothingPlaysBeforeSoundsAreAllowedButEveryDebugLineIsWritten) {
  // Set by hand so that the last check means something: it must still be true after six silent
  // calls.
  SoundReady = true;
  std::string expected;
  for (const auto& c : SoundCases()) {
    c.play();
    expected += c.debugLine;
  }
  // While sounds are not allowed the error sound writes its own line only. The bad-result line
  // follows it once they are.
  PlayErrorSound();
  expected += "PlayError_\n";
  EXPECT_TRUE(Plays().empty());
  EXPECT_EQ(DebugLog(), expected);
  EXPECT_TRUE(SoundReady) << "a silent sound must not arm the gap";
}

TEST_F(SoundsTest, ASecondSoundWithinTheGapIsSilentAndOneAfterItIsHeard) {
  AllowSounds();
  PlayButtonSound();
  clock_.Advance(100);
  PlayButtonSound();
  EXPECT_EQ(Plays().size(), 1u) << "a click 100 ms after the first must be silent";
  // The clicks fall at 0, 100 and 250 ms. The silent one at 100 must not start a new gap, which
  // would last until 300 and swallow the third. All three still write their debug line.
  clock_.Advance(150);
  PlayButtonSound();
  EXPECT_EQ(Plays().size(), 2u) << "a click 250 ms after the first must be heard";
  EXPECT_EQ(Count(DebugLog(), "BeepEnabled_\n"), 3u);
}

TEST_F(SoundsTest, ErrorSoundPlaysTheBadResultFileWithBothDebugLines) {
  AllowSounds();
  PlayErrorSound();
  ASSERT_EQ(Plays().size(), 1u);
  EXPECT_EQ(Plays()[0], "play 0x00020001 \\FlashDisk\\Melkaris\\Sounds\\result BAD.wav");
  EXPECT_EQ(DebugLog(), "PlayError_\nBeepBadResult_\n");
  clock_.Advance(200);
  EXPECT_TRUE(SoundReady);
}

TEST_F(SoundsTest, HvWarningLoopsSilencesClicksAndEndsWithAVerdictSound) {
  // The warning ignores the start-up gate.
  StartHvWarningSound();
  EXPECT_TRUE(HvWarningPlaying);
  ASSERT_EQ(Plays().size(), 1u);
  // The flags are SND_FILENAME and SND_ASYNC with SND_LOOP (8) added, hence 9 at the end where the
  // other sounds have 1.
  EXPECT_EQ(Plays()[0], "play 0x00020009 \\FlashDisk\\Melkaris\\Sounds\\HV warning.wav");

  // Allowed before the clicks, so that their silence can only come from the running warning and
  // not from the start-up gate.
  AllowSounds();
  PlayButtonSound();
  PlayDisabledSound();
  EXPECT_EQ(Plays().size(), 1u) << "a click must not cut the warning off";
  EXPECT_TRUE(SoundReady);

  // Needs no clock step before it, because the suppressed clicks left the gap open. Unlike a
  // click, a verdict is played over the warning.
  PlayBadResultSound();
  ASSERT_EQ(Plays().size(), 2u);
  EXPECT_EQ(Plays()[1], "play 0x00020001 \\FlashDisk\\Melkaris\\Sounds\\result BAD.wav");
  EXPECT_EQ(DebugLog(), "HVBEEPStart_\nBeepEnabled_\nBeepDisabled_\nBeepBadResult_\n");
}

TEST_F(SoundsTest, ASecondStartRestartsTheLoopAndOneStopEndsItAndFreesTheClicks) {
  StartHvWarningSound();
  StartHvWarningSound();
  // Starts are not counted: two of them play twice, yet a single stop clears the flag and leaves
  // nothing sounding.
  StopHvWarningSound();
  EXPECT_FALSE(HvWarningPlaying);
  EXPECT_EQ(SoundLog().back(), "stop");
  EXPECT_EQ(Plays().size(), 2u);
  EXPECT_FALSE(platform::SoundingNow().has_value());

  AllowSounds();
  PlayButtonSound();
  EXPECT_EQ(Plays().back(), "play 0x00020001 \\FlashDisk\\Melkaris\\Sounds\\buttonenabled.wav");
  EXPECT_EQ(DebugLog(), "HVBEEPStart_\nHVBEEPStart_\nHVBEEPStop_\nBeepEnabled_\n");
}

TEST_F(SoundsTest, TheShippedFilesAreRealWaveFiles) {
  // The device layout copies xaml/sounds into its Sounds folder.
  const std::string source = KALVOR_SOURCE_DIR;
  // Save is missing from this list because it shares its file with GoodResult on this hardware.
  // Each file is copied to the place SoundFilePath names, so a wrong path and a file that is not
  // playable both fail here.
  for (SoundFile f : {SoundFile::Button, SoundFile::Disabled, SoundFile::GoodResult, SoundFile::BadResult,
                      SoundFile::HvWarning}) {
    const std::u16string path = SoundFilePath(f);
    const std::string name = Utf8(path.substr(path.rfind(u'\\') + 1));
    temp_.Write("FlashDisk/Melkaris/Sounds/" + name,
                ReadFile(std::string(source) + "/xaml/sounds/" + name));
    EXPECT_TRUE(platform::PlayAsync(path, platform::SND_FILENAME | platform::SND_ASYNC)) << name;
  }
  // With the CEDDK hardware set, Save resolves to a file of its own on the mounted volume, which
  // is why it is checked separately.
  platform::SetCeddkHardware(true);
  temp_.Write("Mounted_Volume/Sounds/action OK.wav", ReadFile(source + "/xaml/sounds/action OK.wav"));
  EXPECT_TRUE(platform::PlayAsync(SoundFilePath(SoundFile::Save), platform::SND_FILENAME));
}

TEST_F(SoundsTest, TheCeddkHardwarePlaysFromItsVolumeAndTracesOnlyClicksAndRefusals) {
  platform::SetCeddkHardware(true);
  AllowSounds();
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {PlayButtonSound, "buttonenabled.wav"}, {PlayDisabledSound, "enabledbeep.wav"},
      {PlayGoodResultSound, "rsult OK.wav"},  {PlayBadResultSound, "result BAD.wav"},
      {PlaySaveSound, "action OK.wav"},       {PlayErrorSound, "result BAD.wav"},
  };
  for (const auto& [play, file] : cases) {
    play();
    EXPECT_EQ(Plays().back(), "play 0x00020001 \\Mounted_Volume\\Sounds\\" + file);
    clock_.Advance(200);
  }
  // Six sounds were played, but only the button and disabled ones left a line. Even the error
  // sound, which writes two on the other hardware, writes none here.
  EXPECT_EQ(DebugLog(), "BeepEnabled_\nBeepDisabled_\n");
}

}  // namespace
}  // namespace overlays_test

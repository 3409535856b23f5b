/*
 * Tests sound playback and its log against a temporary root directory. The first test builds wave
 * files in memory, stores them under the root and moves a virtual clock, so the length in each
 * file's header decides when a one-shot sound ends. The second makes play, stop and volume calls,
 * then reads the log back from the same root and matches it line by line in call order.
 */
#include "platform/sound/sound.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "tests/support/temp_root.h"

namespace {

using testing_support::TempRoot;

// Appends the low bytes of v, least significant first, as RIFF fields need: 8000 (0x1F40) over 4
// bytes gives 40 1F 00 00. Keep bytes at 4 or less, since a shift by 32 is undefined.
void Le(std::string& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A mono 8 kHz 8-bit wave file of the given length.
std::string Wave(std::uint32_t ms) {
  // One byte per sample at 8000 samples a second is 8 bytes per ms, so 500 ms gives 4000.
  std::uint32_t data = 8 * ms;
  std::string b = "RIFF";
  // Counts what follows this field: 4 for WAVE, 24 for the format chunk, 8 for the data header,
  // then the samples.
  Le(b, 36 + data, 4);
  b += "WAVEfmt ";
  Le(b, 16, 4);
  Le(b, 1, 2);     // PCM
  Le(b, 1, 2);     // channels
  Le(b, 8000, 4);  // sample rate
  Le(b, 8000, 4);  // byte rate
  Le(b, 1, 2);     // block align
  Le(b, 8, 2);     // bits
  b += "data";
  Le(b, data, 4);
  // Unsigned 8-bit samples rest at 0x80, so this is silence.
  b.append(data, '\x80');
  return b;
}

std::vector<std::string> LogLines(const TempRoot& root) {
  std::vector<std::string> lines;
  std::istringstream in(root.Read("dev/sound.log"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Sound, ANewPlayCutsTheOneSoundingAndALoopLastsUntilStopped) {
  TempRoot root;
  root.Write("FlashDisk/Melkaris/Sounds/rsult OK.wav", Wave(500));
  root.Write("FlashDisk/Melkaris/Sounds/HV warning.wav", Wave(300));
  platform::VirtualClock clock;

  const char16_t* good = u"\\FlashDisk\\Melkaris\\Sounds\\rsult OK.wav";
  const char16_t* hv = u"\\FlashDisk\\Melkaris\\Sounds\\HV warning.wav";
  EXPECT_TRUE(platform::PlayAsync(good, platform::SND_ASYNC | platform::SND_FILENAME));
  EXPECT_EQ(platform::SoundingNow().value_or(u""), good);
  // One ms short of the 500 ms length, so the next step pins the exact end.
  clock.Advance(499);
  EXPECT_EQ(platform::SoundingNow().value_or(u""), good);
  clock.Advance(1);
  EXPECT_FALSE(platform::SoundingNow()) << "a one-shot sound outlasted its length";

  EXPECT_TRUE(platform::PlayAsync(hv, platform::SND_ASYNC | platform::SND_LOOP));
  clock.Advance(10000);
  EXPECT_EQ(platform::SoundingNow().value_or(u""), hv) << "the looped sound ended by itself";
  EXPECT_TRUE(platform::PlayAsync(good, platform::SND_ASYNC));
  EXPECT_EQ(platform::SoundingNow().value_or(u""), good) << "the new play did not cut the loop";
  EXPECT_TRUE(platform::PlayAsync(hv, platform::SND_ASYNC | platform::SND_LOOP));
  platform::StopSound();
  EXPECT_FALSE(platform::SoundingNow());

  // A missing file plays nothing, reports nothing and still cuts.
  EXPECT_TRUE(platform::PlayAsync(hv, platform::SND_ASYNC | platform::SND_LOOP));
  EXPECT_FALSE(platform::PlayAsync(u"\\FlashDisk\\Melkaris\\Sounds\\missing.wav", platform::SND_ASYNC));
  EXPECT_FALSE(platform::SoundingNow());
  root.Write("not-a-wave.wav", "plain text");
  EXPECT_FALSE(platform::PlayAsync("not-a-wave.wav", platform::SND_ASYNC));
}

TEST(Sound, EveryCallIsLoggedWithTimePathAndFlags) {
  TempRoot root;
  // No wave file exists under this root, so these lines must appear even for plays without a file.
  platform::PlayAsync(u"\\FlashDisk\\Melkaris\\Sounds\\rsult OK.wav", platform::SND_ASYNC | platform::SND_FILENAME);
  platform::PlayAsync("\\FlashDisk\\Melkaris\\Sounds\\HV warning.wav", platform::SND_ASYNC | platform::SND_LOOP);
  platform::StopSound();
  platform::SetWaveVolume(0x0000EEEE);
  EXPECT_EQ(platform::GetWaveVolume(), 0x0000EEEEu);
  platform::SetWaveVolume(0xF850F850);
  EXPECT_EQ(platform::GetWaveVolume(), 0xF850F850u);

  auto lines = LogLines(root);
  // Must stop the test on a mismatch: the loop below indexes patterns by line number.
  ASSERT_EQ(lines.size(), 5u);
  const std::regex patterns[] = {
      std::regex(R"(\d+ play 0x00020001 \\FlashDisk\\Melkaris\\Sounds\\rsult OK\.wav)"),
      std::regex(R"(\d+ play 0x00000009 \\FlashDisk\\Melkaris\\Sounds\\HV warning\.wav)"),
      std::regex(R"(\d+ stop)"),
      std::regex(R"(\d+ volume 0x0000EEEE)"),
      std::regex(R"(\d+ volume 0xF850F850)"),
  };
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], patterns[i])) << lines[i];
}

}  // namespace

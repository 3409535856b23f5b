/*
 * Runs ParseFlasherOptions on made-up command lines and inspects the FlasherJob it fills. Parse
 * builds the argument array and hands back both the return code and the job. The last three words
 * are positional (port, baud rate, crystal), and the words before them are options or image names,
 * which is why the test lines end in three such words.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flasher/flasher.h"

namespace flasher {
namespace {

struct Parsed {
  int rc;
  std::unique_ptr<FlasherJob> job;
};

// The job keeps the address of the build, so a caller must pass one that outlives the result. The
// build is set before parsing because image words resolve to its imagePath.
Parsed Parse(std::vector<std::string> words, const FlasherBuild& build = kDravikQ57) {
  // Stands in the program name's place, so the parser sees one more argument than there are words.
  std::vector<const char*> argv{"Dravik.exe"};
  // The pointers borrow from words, which must not change until parsing is done.
  for (const auto& w : words) argv.push_back(w.c_str());
  auto job = std::make_unique<FlasherJob>();
  job->build = &build;
  int rc = ParseFlasherOptions(*job, static_cast<int>(argv.size()), argv.data());
  return {rc, std::move(job)};
}

TEST(FlasherOptions, UpdaterLineProgramsTheBuiltInImage) {
  for (const FlasherBuild* build : {&kDravikQ57, &kDravikVariacQ57, &kDravikCeddk, &kDravikVariacCeddk}) {
    auto p = Parse({"c:\\duzevaz.hex", "com1", "230400", "12000"}, *build);
    ASSERT_EQ(p.rc, 0);
    // The file name typed on the line is not what gets programmed: the list holds the build's own
    // path.
    EXPECT_EQ(p.job->images, std::vector<std::string>{build->imagePath}) << build->programName;
    EXPECT_STREQ(p.job->crystal, "12000");
    EXPECT_EQ(p.job->portWord, "com1");
    EXPECT_EQ(p.job->baudWord, "230400");
    EXPECT_EQ(p.job->syncTries, 10);
    EXPECT_EQ(p.job->program, 1);
  }
}

TEST(FlasherOptions, FewerThanFourWordsEndWithCodeOne) {
  EXPECT_EQ(Parse({}).rc, 1);
  // Port, baud rate and crystal alone are one word short; any word in front of them makes the line
  // valid.
  EXPECT_EQ(Parse({"com1", "230400", "12000"}).rc, 1);
  EXPECT_EQ(Parse({"x.hex", "com1", "230400", "12000"}).rc, 0);
}

TEST(FlasherOptions, OptionTable) {
  struct Case {
    const char* word;
    std::function<bool(const FlasherJob&)> holds;
  };
  // Matching ignores case. A number may follow directly, as in -DEBUG7; without one, -debug means
  // level 4. The -controlswap row also checks that the shorter -control is not matched as its
  // prefix. An unknown word is ignored and does not become an image.
  const Case cases[] = {
      {"-wipe", [](const FlasherJob& j) { return j.wipe == 1; }},
      {"-WIPE", [](const FlasherJob& j) { return j.wipe == 1; }},
      {"-detectonly", [](const FlasherJob& j) { return j.detectOnly == 1 && j.program == 0; }},
      {"-debug", [](const FlasherJob& j) { return j.debugLevel == 4; }},
      {"-DEBUG7", [](const FlasherJob& j) { return j.debugLevel == 7; }},
      {"-debug12", [](const FlasherJob& j) { return j.debugLevel == 12; }},
      {"-TRY3", [](const FlasherJob& j) { return j.syncTries == 3; }},
      {"-try0", [](const FlasherJob& j) { return j.syncTries == 10; }},
      {"-try", [](const FlasherJob& j) { return j.syncTries == 10; }},
      {"-boothold", [](const FlasherJob& j) { return j.bootHold == 1; }},
      {"-donotstart", [](const FlasherJob& j) { return j.doNotStart == 1; }},
      {"-control", [](const FlasherJob& j) { return j.controlLines == 1; }},
      {"-controlswap", [](const FlasherJob& j) { return j.controlSwap == 1 && j.controlLines == 0; }},
      {"-controlinv", [](const FlasherJob& j) { return j.controlInvert == 1; }},
      {"-logfile", [](const FlasherJob& j) { return j.logFile == 1; }},
      {"-halfduplex", [](const FlasherJob& j) { return j.halfDuplex == 1; }},
      {"-adarm", [](const FlasherJob& j) { return j.targetKind == 1; }},
      {"-verify", [](const FlasherJob& j) { return j.verify == 1; }},
      {"-nonsense", [](const FlasherJob& j) { return j.images.empty() && j.syncTries == 10; }},
  };
  for (const Case& c : cases) {
    auto p = Parse({c.word, "com1", "230400", "12000"});
    ASSERT_EQ(p.rc, 0) << c.word;
    EXPECT_TRUE(c.holds(*p.job)) << c.word;
  }
}

TEST(FlasherOptions, LaterWordsOverrideEarlierOnes) {
  // -PHILIPSARM sets the target kind back to 0 after -ADARM made it 1.
  auto p = Parse({"-ADARM", "-PHILIPSARM", "-try2", "-try5", "a.hex", "com1", "1", "12000"});
  EXPECT_EQ(p.job->targetKind, 0);
  EXPECT_EQ(p.job->syncTries, 5);
}

TEST(FlasherOptions, BinSkipsImageWordsUntilHex) {
  // two.hex is dropped the first time, after -bin, and taken the second time, after -hex. With
  // one.hex and three.hex that makes three images, and repeats are not merged.
  auto p = Parse({"one.hex", "-bin", "two.hex", "-hex", "three.hex", "two.hex", "com1", "1", "12000"});
  // Every image word names the build's image, whatever it says.
  EXPECT_EQ(p.job->images.size(), 3u);
  for (const auto& path : p.job->images) EXPECT_EQ(path, kDravikQ57.imagePath);
}

TEST(FlasherOptions, OptionsAmongTheLastThreeWordsAreNotOptions) {
  auto p = Parse({"a.hex", "-wipe", "-detectonly", "-try3"});
  ASSERT_EQ(p.rc, 0);
  EXPECT_EQ(p.job->wipe, 0);
  EXPECT_EQ(p.job->detectOnly, 0);
  EXPECT_EQ(p.job->syncTries, 10);
  EXPECT_EQ(p.job->portWord, "-wipe");
  // The word -try3 lands in the crystal's place and has no leading digit, so the crystal is empty.
  EXPECT_STREQ(p.job->crystal, "");
}

TEST(FlasherOptions, CrystalTakesUpToFiveLeadingDigits) {
  // Reading stops at the first non-digit or after five digits, so 12.5 gives 12 and 123456 loses
  // its 6. No digits give an empty string, not an error.
  const std::pair<const char*, const char*> cases[] = {
      {"12000", "12000"}, {"12.5", "12"}, {"123456", "12345"}, {"x1", ""}, {"0", "0"}};
  for (auto [word, crystal] : cases) {
    auto p = Parse({"a.hex", "com1", "1", word});
    EXPECT_STREQ(p.job->crystal, crystal) << word;
  }
}

TEST(FlasherOptions, TryBelowOneComplainsOnStandardError) {
  // Capture has to start before Parse, which writes the message.
  testing::internal::CaptureStderr();
  auto p = Parse({"-try0", "a.hex", "com1", "1", "12000"});
  std::string err = testing::internal::GetCapturedStderr();
  // The message quotes the whole word as typed, and the default of 10 tries stays.
  EXPECT_EQ(err, "invalid argument for -try: \"-try0\"\n");
  EXPECT_EQ(p.job->syncTries, 10);
}

}  // namespace
}  // namespace flasher

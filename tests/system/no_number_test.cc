// A board value with no number in it, or one beyond the range of the numbers
// the program reads ("1e39", a forty-digit number), is no reading, on every
// page that reads one: nothing is shown for it, nothing is judged, no verdict sound is asked
// for and SAVE finds nothing to store. Driven through the panel of the real
// Kalvor program with the board simulator on COM1, which sends the page's
// result field without a number.
#include <ostream>
#include <string>
#include <vector>

#include "tests/system/board_page_test.h"

namespace system_test {
namespace {

constexpr const char* kEarthNoNumber = R"(
on >01S502:*
  delay 50
  reply >10K509:6.0:
  delay 100
  reply >10R500:230.0:
  delay 20
  reply >10R502:abc:
  delay 20
  reply >10R506:50.0:
  delay 300
  reply >10R503:0.4:
)";
constexpr const char* kLoopNoNumber = R"(
on >01S500::251
  delay 300
  reply >10R501:abc:
  reply >10R503:442:
  reply >10R504:0.50:
  reply >10R505:0.14:
  reply >10R506:50.0:
)";
constexpr const char* kRcdSingleNoNumber = R"(
on >01S21*
  delay 200
  reply >10R203:abc:
  delay 20
  reply >10R209:49.0:
)";
// Half IΔn: the board reports no trip (R204) with its value.
constexpr const char* kRcdHalfNoTripNoNumber = R"(
on >01S20*
  delay 200
  reply >10R204:abc:
  delay 20
  reply >10R209:49.0:
)";
// Every step of the AUTO sequence reads a value with no number.
constexpr const char* kRcdAutoNoNumber = R"(
on >01S20*
  delay 200
  reply >10R205:abc:
on >01S21*
  delay 200
  reply >10R203:abc:
  delay 300
  reply >10K201::
  delay 300
  reply >10K200::
on >01S23*
  delay 200
  reply >10R203:abc:
  delay 300
  reply >10K201::
  delay 300
  reply >10K200::
)";
constexpr const char* kInsulationNoNumber = R"(
on >01R400::249
  reply >10R400:1025:
  reply >10R402:abc:
  reply >10R403:1020:
)";
constexpr const char* kLeakageNoNumber = R"(
on >01S803::001
  state LEAK
  delay 100
  reply >10R803:229:
  reply >10R805:abc:
on >01R800::253 when LEAK
  reply >10R803:229:
  reply >10R805:abc:
)";
constexpr const char* kClampNoNumber = R"(
on >01S900::255
  delay 100
  reply >10R900:abc:
on >01R900::254
  reply >10R900:abc:
)";

struct NoNumberCase {
  const char* name;
  int page;
  std::vector<std::string> settings;
  const char* rules;
  // What the page shows when START may begin a run ("" for nothing to wait for).
  const char* readyText;
  const char* startFrame;
  // The run asks a question first, answered yes.
  bool answerYes;
  // START pressed again ends the run with this frame; "" when the run ends by itself.
  const char* stopFrame;
  // The board's line the program has received once the number-less value
  // was handled: the value's line comes before it on the same link.
  const char* laterLine;
  // The group of the page's verdict icons.
  const char* icons;
  // A frame the page sends only when it takes the value as a reading ("" for
  // none); the run still going when SAVE is pressed refuses it without a word.
  const char* nextFrame = "";
  // What the board sends in place of each "abc" of `rules`.
  const char* value = "abc";
};

// The rules with the row's value in place of every "abc".
std::string RulesWithValue(const NoNumberCase& c) {
  std::string rules = c.rules;
  for (std::size_t at = rules.find("abc"); at != std::string::npos; at = rules.find("abc", at + 1)) {
    rules.replace(at, 3, c.value);
  }
  return rules;
}

// A forty-digit number, far beyond the largest float.
constexpr const char* kFortyDigits = "1234567890123456789012345678901234567890";

void PrintTo(const NoNumberCase& c, std::ostream* os) { *os << c.name; }

class NoNumberPageTest : public BoardPageTest, public testing::WithParamInterface<NoNumberCase> {};

// A board value without a number was read as 0 on the pages other than the
// RPE 2-wire page: shown as a value, judged and savable.
TEST_P(NoNumberPageTest, ShowsJudgesAndSavesNothing) {
  const NoNumberCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartOnPage(c.page, RulesWithValue(c), c.settings));
  if (*c.readyText) WaitShows("ReadyText", c.readyText);
  const std::string resultBefore = Line("rezultat.textBlock");
  if (c.answerYes) {
    EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return !Line("MessageYes").empty(); }, 4000))
        << "START never asked its question";
    Do("click MessageYes");
    WaitReceived(c.startFrame);
  } else {
    ASSERT_NO_FATAL_FAILURE(PressStart(c.startFrame));
  }
  std::string laterLine = c.laterLine;
  if (const std::size_t at = laterLine.find("abc"); at != std::string::npos) laterLine.replace(at, 3, c.value);
  ASSERT_TRUE(testing_support::WaitFor([&] { return CountDebugAfterSent(c.startFrame, laterLine) > 0; }, 30000))
      << "the program never received " << c.laterLine;
  if (*c.stopFrame) {
    const int stops = CountReceived(c.stopFrame);
    EXPECT_TRUE(kalvor_.PressKeyUntil("START", [&] { return CountReceived(c.stopFrame) > stops; }, 8000))
        << "START never ended the run with " << c.stopFrame;
  }
  // SAVE is handled after the lines before it: its refusal is the page's
  // state once the value was read and the run ended.
  if (*c.nextFrame) {
    const std::size_t refusals = CountDebug(kRefusalSoundAsked);
    EXPECT_TRUE(kalvor_.PressKeyUntil("SAVE", [&] { return CountDebug(kRefusalSoundAsked) > refusals; }, 4000))
        << "SAVE was never refused";
    EXPECT_EQ(kalvor_.ShownPage(), c.page) << "SAVE left the page";
    EXPECT_EQ(CountReceived(c.nextFrame), 0) << "the value was taken as a reading: the page sent " << c.nextFrame;
  } else {
    ASSERT_NO_FATAL_FAILURE(SaveRefused(c.page, "No stored measurements"));
  }
  EXPECT_EQ(Line("rezultat.textBlock"), resultBefore) << "a value was shown";
  for (const char* icon : {"OK", "OKS", "NOTOK"}) {
    EXPECT_TRUE(Line(std::string(c.icons) + "." + icon).empty()) << "the verdict " << icon << " was shown";
  }
  EXPECT_EQ(CountDebugAfterSent(c.startFrame, kGoodSoundAsked), 0u) << "the good-result sound was asked for";
  // The refusal's message box asks for the bad-result sound as its error
  // sound; a verdict's comes without the error's line before it.
  EXPECT_EQ(CountDebugAfterSent(c.startFrame, kBadSoundAsked),
            CountDebugAfterSent(c.startFrame, std::string("PlayError_\n") + kBadSoundAsked))
      << "the bad-result sound was asked for";
  EXPECT_EQ(Query("SELECT COUNT(*) FROM Measurement"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Pages, NoNumberPageTest,
    testing::Values(
        NoNumberCase{"EarthResistance", 10, {}, kEarthNoNumber, "\"READY\"", ">01S502:30:096", false, "",
                     ">10R503:0.4:", "statusicon"},
        // L-N: a loop value without a number ends the run.
        NoNumberCase{"Loop", 9, {}, kLoopNoNumber, "\"READY\"", ">01S500::251", false, "", ">10R506:50.0:",
                     "statusicon"},
        NoNumberCase{"RcdSingle", 8, {}, kRcdSingleNoNumber, "\"READY\"", ">01S210:30:092", false, "", ">10R209:49.0:",
                     "statusicon"},
        // The AUTO mode (5), type A general: a step without a reading is not
        // done, and the sequence waits on it.
        NoNumberCase{"RcdAuto", 8,
                     {"UPDATE Settings SET SettingValue = '5' WHERE SettingID = 10",
                      "UPDATE Settings SET SettingValue = '1' WHERE SettingID = 9"},
                     kRcdAutoNoNumber, "\"READY\"", ">01S201:30:092", false, "", ">10R205:abc:", "statusicon",
                     ">01P253::253"},
        // A manual run at 500 V, ended with START.
        NoNumberCase{"Insulation", 3, {}, kInsulationNoNumber, "", ">01S420::252", false, ">01E400::236",
                     ">10R403:1020:", "resulticon"},
        NoNumberCase{"LeakageSocket", 11, {"UPDATE Settings SET SettingValue = '16' WHERE SettingID = 77"}, kLeakageNoNumber, "", ">01S803::001", true, ">01E800::240",
                     ">10R805:abc:", "statusicon"},
        NoNumberCase{"Clamp", 6, {}, kClampNoNumber, "", ">01S900::255", false, ">01E999::003", ">10R900:abc:",
                     "statusicon"},
        // The same pages with a value beyond the float range, each of its
        // spellings on some page.
        NoNumberCase{"EarthResistanceBeyondRange", 10, {}, kEarthNoNumber, "\"READY\"", ">01S502:30:096", false, "",
                     ">10R503:0.4:", "statusicon", "", "1e39"},
        NoNumberCase{"LoopBeyondRange", 9, {}, kLoopNoNumber, "\"READY\"", ">01S500::251", false, "", ">10R506:50.0:",
                     "statusicon", "", "-1e39"},
        NoNumberCase{"RcdSingleBeyondRange", 8, {}, kRcdSingleNoNumber, "\"READY\"", ">01S210:30:092", false, "",
                     ">10R209:49.0:", "statusicon", "", kFortyDigits},
        NoNumberCase{"RcdHalfNoTripBeyondRange", 8, {"UPDATE Settings SET SettingValue = '2' WHERE SettingID = 10"},
                     kRcdHalfNoTripNoNumber, "\"READY\"", ">01S200:30:091", false, "", ">10R209:49.0:", "statusicon",
                     "", kFortyDigits},
        NoNumberCase{"RcdAutoBeyondRange", 8,
                     {"UPDATE Settings SET SettingValue = '5' WHERE SettingID = 10",
                      "UPDATE Settings SET SettingValue = '1' WHERE SettingID = 9"},
                     kRcdAutoNoNumber, "\"READY\"", ">01S201:30:092", false, "", ">10R205:abc:", "statusicon",
                     ">01P253::253", "1e39"},
        NoNumberCase{"InsulationBeyondRange", 3, {}, kInsulationNoNumber, "", ">01S420::252", false, ">01E400::236",
                     ">10R403:1020:", "resulticon", "", "1e39"},
        NoNumberCase{"LeakageSocketBeyondRange", 11, {"UPDATE Settings SET SettingValue = '16' WHERE SettingID = 77"},
                     kLeakageNoNumber, "", ">01S803::001", true, ">01E800::240", ">10R805:abc:", "statusicon", "",
                     "-1e39"},
        NoNumberCase{"ClampBeyondRange", 6, {}, kClampNoNumber, "", ">01S900::255", false, ">01E999::003",
                     ">10R900:abc:", "statusicon", "", kFortyDigits}),
    [](const testing::TestParamInfo<NoNumberCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace system_test

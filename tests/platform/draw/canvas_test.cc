// The drawing layer on its own: the shapes land where they are asked to and
// nowhere else, texts leave ink inside their box in the way their style
// says, images fill their box, and a PNG written is read back unchanged.
#include "platform/draw/canvas.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/support/temp_root.h"

namespace platform::draw {
namespace {

constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

// Pixels of the box that differ from `background`.
int Ink(Canvas& c, const Box& b, std::uint32_t background) {
  int n = 0;
  for (int y = int(b.y); y < int(b.y + b.height); ++y) {
    for (int x = int(b.x); x < int(b.x + b.width); ++x) n += c.Pixel(x, y) != background;
  }
  return n;
}

// The leftmost and rightmost inked columns of the canvas (-1 when none).
std::pair<int, int> InkColumns(Canvas& c, std::uint32_t background) {
  int lo = -1, hi = -1;
  for (int x = 0; x < c.Width(); ++x) {
    for (int y = 0; y < c.Height(); ++y) {
      if (c.Pixel(x, y) != background) {
        if (lo < 0) lo = x;
        hi = x;
        break;
      }
    }
  }
  return {lo, hi};
}

TEST(Canvas, StartsBlackAndFillsExactlyTheRectangle) {
  Canvas c(40, 30);
  EXPECT_EQ(c.Pixel(0, 0), kBlack);
  c.FillRect({10, 5, 20, 10}, Colour::Argb(0xFFFF0000));
  EXPECT_EQ(c.Pixel(10, 5), kRed);
  EXPECT_EQ(c.Pixel(29, 14), kRed);
  EXPECT_EQ(c.Pixel(9, 5), kBlack);
  EXPECT_EQ(c.Pixel(30, 14), kBlack);
  EXPECT_EQ(c.Pixel(10, 15), kBlack);
  EXPECT_EQ(Ink(c, {0, 0, 40, 30}, kBlack), 200);
}

TEST(Canvas, StrokeStaysInsideItsBoxAndLeavesTheMiddle) {
  Canvas c(40, 40);
  c.StrokeRect({10, 10, 20, 20}, Colour::Argb(0xFFFFFFFF), 2);
  EXPECT_EQ(c.Pixel(10, 10), kWhite);
  EXPECT_EQ(c.Pixel(11, 20), kWhite);
  EXPECT_EQ(c.Pixel(29, 29), kWhite);
  EXPECT_EQ(c.Pixel(20, 20), kBlack);
  EXPECT_EQ(c.Pixel(9, 20), kBlack);
  EXPECT_EQ(c.Pixel(30, 20), kBlack);
}

TEST(Canvas, RoundedCornersLeaveTheCornerPixel) {
  Canvas c(40, 40);
  c.FillRect({0, 0, 40, 40}, Colour::Argb(0xFF0000FF), 10);
  EXPECT_EQ(c.Pixel(0, 0), kBlack);
  EXPECT_EQ(c.Pixel(39, 39), kBlack);
  EXPECT_EQ(c.Pixel(20, 0), kBlue);
  EXPECT_EQ(c.Pixel(20, 20), kBlue);
}

TEST(Canvas, EllipseFillsItsMiddleNotItsCorners) {
  Canvas c(60, 40);
  c.FillEllipse({0, 0, 60, 40}, Colour::Argb(0xFFFFFFFF));
  EXPECT_EQ(c.Pixel(30, 20), kWhite);
  EXPECT_EQ(c.Pixel(2, 20), kWhite);
  EXPECT_EQ(c.Pixel(1, 1), kBlack);
  EXPECT_EQ(c.Pixel(58, 38), kBlack);
  c.Clear(Colour::Argb(0xFF000000));
  c.StrokeEllipse({0, 0, 60, 40}, Colour::Argb(0xFFFFFFFF), 2);
  EXPECT_EQ(c.Pixel(30, 20), kBlack) << "a stroked ellipse is hollow";
  EXPECT_EQ(c.Pixel(30, 0), kWhite);
}

TEST(Canvas, LineAndPolygon) {
  Canvas c(40, 40);
  c.Line(0, 20.5, 40, 20.5, Colour::Argb(0xFFFF0000), 1);
  EXPECT_EQ(c.Pixel(5, 20), kRed);
  EXPECT_EQ(c.Pixel(35, 20), kRed);
  EXPECT_EQ(c.Pixel(5, 22), kBlack);
  c.FillPolygon({{0, 0}, {40, 0}, {0, 40}}, Colour::Argb(0xFF0000FF));
  EXPECT_EQ(c.Pixel(5, 5), kBlue);
  EXPECT_EQ(c.Pixel(35, 35), kBlack);
}

TEST(Canvas, ClipAndOpacity) {
  Canvas c(40, 40);
  c.PushClip({0, 0, 20, 40});
  c.FillRect({0, 0, 40, 40}, Colour::Argb(0xFFFFFFFF));
  c.PopClip();
  EXPECT_EQ(c.Pixel(10, 10), kWhite);
  EXPECT_EQ(c.Pixel(30, 10), kBlack) << "drawn outside the clip";
  c.PushOpacity(0.5);
  c.FillRect({20, 0, 20, 40}, Colour::Argb(0xFFFFFFFF));
  c.PopOpacity();
  const std::uint32_t half = c.Pixel(30, 10);
  EXPECT_NEAR(double(half & 0xFF), 128, 2) << std::hex << half;
}

TextStyle White(double size) {
  TextStyle s;
  s.size = size;
  s.colour = Colour::Argb(0xFFFFFFFF);
  return s;
}

TEST(Canvas, TextLeavesInkInsideItsBoxOnly) {
  Canvas c(200, 60);
  c.Text({20, 10, 120, 30}, "PE-2WIRE", White(20));
  EXPECT_GT(Ink(c, {20, 10, 120, 30}, kBlack), 50);
  EXPECT_EQ(Ink(c, {0, 0, 200, 10}, kBlack), 0);
  EXPECT_EQ(Ink(c, {0, 0, 20, 60}, kBlack), 0);
  EXPECT_EQ(Ink(c, {0, 40, 200, 20}, kBlack), 0);
}

TEST(Canvas, TextStyles) {
  struct Case {
    const char* what;
    std::function<void(TextStyle&)> change;
    std::function<void(Canvas&, const TextSize&, const std::pair<int, int>&)> check;
  };
  const std::string text = "LEADS NOT COMPENSATED";
  Canvas probe(1, 1);
  const TextSize plain = probe.MeasureText(text, White(14));
  const Case cases[] = {
      {"bold is wider", [](TextStyle& s) { s.bold = true; },
       [&](Canvas&, const TextSize& m, const std::pair<int, int>&) { EXPECT_GT(m.width, plain.width); }},
      {"right alignment inks the right end", [](TextStyle& s) { s.align = Align::Right; },
       [&](Canvas& c, const TextSize&, const std::pair<int, int>& cols) {
         EXPECT_GE(cols.second, c.Width() - 4);
         EXPECT_GT(cols.first, 100);
       }},
      {"centred ink is balanced", [](TextStyle& s) { s.align = Align::Center; },
       [&](Canvas& c, const TextSize&, const std::pair<int, int>& cols) {
         EXPECT_NEAR(cols.first, c.Width() - 1 - cols.second, 4);
       }},
      {"an ellipsis keeps within the box", [](TextStyle& s) { s.ellipsis = true; },
       [&](Canvas&, const TextSize&, const std::pair<int, int>& cols) { EXPECT_LT(cols.second, 100); }},
      {"wrapping takes more lines", [](TextStyle& s) { s.wrap = true; },
       [&](Canvas& c, const TextSize&, const std::pair<int, int>&) {
         EXPECT_GT(Ink(c, {0, plain.height, 100, plain.height}, kBlack), 20) << "no second line";
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TextStyle s = White(14);
    k.change(s);
    const bool narrow = s.ellipsis || s.wrap;
    Canvas c(narrow ? 100 : 400, 60);
    c.Text({0, 0, double(c.Width()), 60}, text, s);
    k.check(c, probe.MeasureText(text, s), InkColumns(c, kBlack));
  }
}

TEST(Canvas, PartsOfATextKeepTheirOwnSize) {
  // "R" large and "PE-4WIRE" small, as a step's description is drawn: the
  // small part is narrower and lower than the same text all large.
  const std::string text = "RPE-4WIRE";
  TextStyle large = White(36);
  TextStyle mixed = large;
  mixed.sizes = {{0, 36}, {1, 18}};
  Canvas probe(1, 1);
  const TextSize all = probe.MeasureText(text, large), parts = probe.MeasureText(text, mixed);
  EXPECT_LT(parts.width, all.width * 0.7);
  EXPECT_NEAR(parts.height, all.height, 2) << "the line is as high as its largest part";
  // An offset past the end is the end: nothing is lost or read beyond it.
  mixed.sizes = {{0, 36}, {40, 18}};
  EXPECT_NEAR(probe.MeasureText(text, mixed).width, all.width, 1);
}

// A shrinking line wider or taller than its box is drawn whole inside it at
// a smaller size, its large and small parts alike; one that fits keeps its
// size, and one too long even at the smallest share is cut at that share.
TEST(Canvas, AShrinkingLineIsDrawnSmallerToFitItsBox) {
  TextStyle s = White(33);
  s.sizes = {{0, 33}, {16, 22}};
  s.shrink = true;
  const struct {
    const char* what;
    std::string text;
    Box box;
    double size;  // 0: smaller than 33, larger than the smallest share
  } cases[] = {
      {"a line that fits", "001 - RCD", {0, 0, 287, 40}, 33},
      {"a line wider than its box", "001 - EARTH RESISTANCE RA", {0, 0, 287, 40}, 0},
      {"a line taller than its box", "001 - RCD", {0, 0, 287, 24}, 0},
      {"a line too long even at the smallest share", "001 - EARTH RESISTANCE RA EARTH RESISTANCE RA",
       {0, 0, 287, 40}, 33 * kSmallestFit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas(300, 44);
    const TextFit fit = canvas.Text(c.box, c.text, s);
    if (c.size > 0) {
      EXPECT_DOUBLE_EQ(fit.size, c.size);
      continue;
    }
    EXPECT_LT(fit.size, 33);
    EXPECT_GT(fit.size, 33 * kSmallestFit);
    EXPECT_LE(fit.ink.x + fit.ink.width, c.box.x + c.box.width);
    EXPECT_LE(fit.ink.y + fit.ink.height, c.box.y + c.box.height);
    EXPECT_GE(fit.ink.y, c.box.y);
  }
}

// A wrapped preset label broke "100.0 MΩ" between the number and its unit,
// two lines of which the second read as a label of its own. A number keeps
// its unit on its line (drawn smaller where the pair is too wide), while a
// sentence's words after a number still wrap.
TEST(Canvas, AWrappedNumberKeepsItsUnitOnItsLine) {
  const struct {
    const char* what;
    std::string text;
    int lines;
  } cases[] = {
      {"a value and its unit", "100.0 M\u03A9", 1},
      {"a value and a unit of letters", "100 mm2", 1},
      {"words after a number", "3 PHASES ROTATION", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TextStyle s = White(18);
    s.wrap = true;
    s.ellipsis = true;
    Canvas probe(1, 1);
    const double line = probe.MeasureText("0", s).height;
    Canvas canvas(120, 60);
    const TextFit fit = canvas.Text({0, 0, 60, 60}, c.text, s);
    EXPECT_NEAR(fit.height, c.lines * line, line / 2) << "drawn at " << fit.size << " px";
    EXPECT_FALSE(fit.ellipsized);
  }
}

TEST(Canvas, PngRoundTripAndPictures) {
  testing_support::TempRoot root;
  Canvas c(30, 20);
  c.FillRect({0, 0, 15, 20}, Colour::Argb(0xFFFF0000));
  c.FillRect({15, 0, 15, 20}, Colour::Argb(0xFF0000FF));
  const std::string path = root.path() + "/two.png";
  std::string why;
  ASSERT_TRUE(c.WritePng(path, &why)) << why;
  auto back = Canvas::ReadPng(path);
  ASSERT_TRUE(back) << "the PNG written could not be read";
  ASSERT_EQ(back->Width(), 30);
  ASSERT_EQ(back->Height(), 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) ASSERT_EQ(back->Pixel(x, y), c.Pixel(x, y)) << x << "," << y;
  }

  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  auto picture = Picture::FromPng(bytes);
  ASSERT_TRUE(picture);
  Canvas big(60, 60);
  big.Image({0, 0, 60, 60}, *picture, Stretch::Fill);
  EXPECT_EQ(big.Pixel(5, 55), kRed);
  EXPECT_EQ(big.Pixel(55, 5), kBlue);
  Canvas uniform(60, 60);
  uniform.Image({0, 0, 60, 60}, *picture, Stretch::Uniform);
  EXPECT_EQ(uniform.Pixel(30, 2), kBlack) << "a uniform picture keeps its proportions";
  EXPECT_EQ(uniform.Pixel(5, 30), kRed);

  EXPECT_FALSE(Picture::FromPng("not a png"));
  EXPECT_FALSE(Canvas::ReadPng(root.path() + "/missing.png"));
  EXPECT_FALSE(c.WritePng(root.path() + "/no/such/folder/x.png", &why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace platform::draw

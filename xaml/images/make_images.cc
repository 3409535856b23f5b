// kalvor-images: draws the program's own icons for the image ids the pages
// name, as PNG files <id>.png in the folder given. The files are kept under
// xaml/images/ and compiled into the program; run this again after changing
// a drawing here:  build/bin/kalvor-images xaml/images
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/draw/canvas.h"

namespace {

using platform::draw::Box;
using platform::draw::Canvas;
using platform::draw::Colour;

const Colour kBlue = Colour::Argb(0xFF1E3C78);
const Colour kLightBlue = Colour::Argb(0xFF3C64B4);
const Colour kWhite = Colour::Argb(0xFFFFFFFF);
const Colour kGrey = Colour::Argb(0xFF969696);
const Colour kRed = Colour::Argb(0xFFD02020);
const Colour kGreen = Colour::Argb(0xFF20A040);
const Colour kYellow = Colour::Argb(0xFFF0C020);
const Colour kBlack = Colour::Argb(0xFF000000);

void Glyph(Canvas& c, const Box& b, const char* text, double size, Colour colour, bool bold = true) {
  platform::draw::TextStyle s;
  s.size = size;
  s.bold = bold;
  s.colour = colour;
  s.align = platform::draw::Align::Center;
  s.valign = platform::draw::VAlign::Center;
  c.Text(b, text, s);
}

void Triangle(Canvas& c, double w, double h, Colour fill, const char* sign, Colour ink) {
  c.FillPolygon({{w / 2, 2}, {w - 2, h - 2}, {2, h - 2}}, kBlack);
  c.FillPolygon({{w / 2, 6}, {w - 6, h - 5}, {6, h - 5}}, fill);
  Glyph(c, {0, h * 0.3, w, h * 0.65}, sign, h * 0.45, ink);
}

void Disc(Canvas& c, double size, Colour fill, const char* sign, const char* mark) {
  c.FillEllipse({2, 2, size - 4, size - 4}, fill);
  c.StrokeEllipse({2, 2, size - 4, size - 4}, kWhite, 2);
  if (!*mark) {
    Glyph(c, {0, 0, size, size}, sign, size * 0.55, kWhite);
    return;
  }
  // The sign moves up and the mark stands under it, both inside the ring: a
  // mark in the corner lay across the ring, half on the page around it.
  Glyph(c, {0, size * 0.06, size, size * 0.6}, sign, size * 0.42, kWhite);
  Glyph(c, {size * 0.3, size * 0.6, size * 0.4, size * 0.28}, mark, size * 0.24, kWhite);
}

void Probe(Canvas& c, int rings, const char* volts) {
  // The handle, the guard rings and the insulated shaft to the red tip.
  c.FillRect({20, 48, 90, 30}, kGrey, 6);
  c.FillRect({110, 54, 120, 18}, kYellow, 4);
  for (int i = 0; i < rings; ++i) c.FillRect({116 + i * 16.0, 46, 8, 34}, kRed, 2);
  c.FillPolygon({{230, 54}, {280, 63}, {230, 72}}, kRed);
  c.Line(20, 63, 4, 63, kGrey, 6);
  Glyph(c, {0, 96, 300, 44}, volts, 26, kWhite);
}

struct Icon {
  int id, width, height;
  std::function<void(Canvas&)> draw;
};

const std::vector<Icon>& Icons() {
  static const std::vector<Icon> icons = {
      // A tab of the tab row: checked (lit, framed) and unchecked.
      {192, 96, 52, [](Canvas& c) {
         c.Clear(kLightBlue);
         c.StrokeRect({0, 0, 96, 52}, kWhite, 3);
       }},
      {193, 96, 52, [](Canvas& c) {
         c.Clear(kBlue);
         c.StrokeRect({0, 0, 96, 52}, kGrey, 1);
       }},
      // Danger: high voltage.
      {228, 56, 56, [](Canvas& c) {
         Triangle(c, 56, 56, kYellow, "\u26A1", kRed);
       }},
      // The frame behind a result value: dark enough that a failed value's
      // pure red reads on it at 4.5:1.
      {294, 223, 75, [](Canvas& c) {
         c.FillRect({1, 1, 221, 73}, Colour::Argb(0xFF101418), 8);
         c.StrokeRect({0, 0, 223, 75}, kGrey, 2, 8);
       }},
      // Verdicts: failed and passed, with an S for the stored limit's.
      {299, 56, 56, [](Canvas& c) { Disc(c, 56, kRed, "\u2717", "S"); }},
      {300, 56, 56, [](Canvas& c) { Disc(c, 56, kRed, "\u2717", ""); }},
      {301, 56, 56, [](Canvas& c) { Disc(c, 56, kGreen, "\u2713", "S"); }},
      {302, 56, 56, [](Canvas& c) { Disc(c, 56, kGreen, "\u2713", ""); }},
      // Please wait: a clock.
      {312, 56, 56, [](Canvas& c) {
         c.FillEllipse({4, 4, 48, 48}, kWhite);
         c.StrokeEllipse({4, 4, 48, 48}, kBlue, 4);
         c.Line(28, 28, 28, 12, kBlue, 4);
         c.Line(28, 28, 40, 34, kBlue, 4);
       }},
      // Warning signs.
      {313, 60, 54, [](Canvas& c) { Triangle(c, 60, 54, kYellow, "!", kBlack); }},
      {314, 56, 56, [](Canvas& c) { Triangle(c, 56, 56, kYellow, "!", kBlack); }},
      // The high-voltage probe to connect for the test voltage: one, two or
      // three guard rings, and the voltages it is for.
      {315, 300, 150, [](Canvas& c) { Probe(c, 1, "250 \u2013 800 V"); }},
      {316, 300, 150, [](Canvas& c) { Probe(c, 2, "810 \u2013 2500 V"); }},
      {317, 300, 150, [](Canvas& c) { Probe(c, 3, "2510 \u2013 5100 V"); }},
  };
  return icons;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kalvor-images FOLDER\n");
    return 2;
  }
  for (const Icon& icon : Icons()) {
    // Transparent, so that an icon shows the page's colour around its shape.
    Canvas canvas(icon.width, icon.height, true);
    icon.draw(canvas);
    const std::string path = std::string(argv[1]) + "/" + std::to_string(icon.id) + ".png";
    std::string why;
    if (!canvas.WritePng(path, &why)) {
      std::fprintf(stderr, "kalvor-images: %s\n", why.c_str());
      return 1;
    }
  }
  return 0;
}

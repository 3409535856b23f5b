// The drawing layer: a canvas of pixels with the shapes, texts and images a
// screen is made of, read and written as PNG. It knows nothing of elements:
// the UI runtime draws its visual tree through it, and so can any program
// that draws its own window (window.h shows a canvas on the display).
//
// Cairo draws, Pango lays text out in the fonts fontconfig finds (DejaVu
// Sans Condensed, from Debian's fonts-dejavu-extra, by default: the pages'
// boxes were laid out for the device's narrow face, and the plain face cuts
// or breaks captions such as "INSULATION" inside their buttons). A canvas
// belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::draw {

struct Colour {
  double r = 0, g = 0, b = 0, a = 1;
  // 0xAARRGGBB, as XAML writes a colour.
  static Colour Argb(std::uint32_t argb) {
    return {((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
            ((argb >> 24) & 0xFF) / 255.0};
  }
};

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
};

enum class Align { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct TextStyle {
  std::string family = "DejaVu Sans Condensed";
  double size = 14.666;  // pixels
  bool bold = false;
  bool italic = false;
  Colour colour{1, 1, 1, 1};
  Align align = Align::Left;
  VAlign valign = VAlign::Top;
  // Break lines at spaces and slashes to fit the width, never inside a word:
  // a word wider than the box is drawn smaller (down to kSmallestShrink of
  // the size), and cut if even that is too wide.
  bool wrap = false;
  // End a line that does not fit with "…"; with `wrap`, the last line that
  // fits the box's height.
  bool ellipsis = false;
  // Without `wrap`: a line wider or taller than the box is drawn smaller,
  // every part of it alike (down to kSmallestFit of the size), and cut if
  // even that does not fit.
  bool shrink = false;
  // Parts of the text drawn at a size of their own: each entry starts at a
  // byte offset of the text and lasts until the next entry (or the end).
  struct SizeFrom {
    std::size_t offset = 0;
    double size = 0;  // pixels
  };
  std::vector<SizeFrom> sizes;
};

struct TextSize {
  double width = 0, height = 0;
};

// How a text was laid out in its box: the size of its lines (before the
// box clips them), the size it was drawn at, and whether it ends in "…" or
// had to break inside a word.
struct TextFit {
  double width = 0, height = 0;
  double size = 0;
  bool ellipsized = false;
  bool brokenWord = false;
  Box ink;  // where the drawn glyphs reach, unclipped
  // Where the first line's letters stand (y), and how many lines there are:
  // texts set side by side on one line share that baseline.
  double baseline = 0;
  int lines = 0;
};

// The smallest share of its size a word is shrunk to before it is cut.
inline constexpr double kSmallestShrink = 0.7;
// The smallest share of its size a shrinking line is drawn at.
inline constexpr double kSmallestFit = 0.5;

// How an image fills its box.
enum class Stretch { None, Fill, Uniform, UniformToFill };

// A decoded image (PNG).
class Picture {
 public:
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  // Empty when the bytes are no PNG.
  static std::unique_ptr<Picture> FromPng(std::string_view bytes);
  static std::unique_ptr<Picture> FromPngFile(const std::string& path);
  int Width() const;
  int Height() const;

 private:
  friend class Canvas;
  explicit Picture(void* surface) : surface_(surface) {}
  void* surface_;  // cairo_surface_t
};

class Canvas {
 public:
  // A width x height RGB canvas, black; a transparent one (an icon's) keeps
  // an alpha channel and starts clear.
  Canvas(int width, int height, bool transparent = false);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }

  void Clear(Colour c);
  void FillRect(const Box& b, Colour c, double radius = 0);
  // A frame of `thickness` drawn inside the box.
  void StrokeRect(const Box& b, Colour c, double thickness, double radius = 0);
  void FillEllipse(const Box& b, Colour c);
  void StrokeEllipse(const Box& b, Colour c, double thickness);
  void Line(double x1, double y1, double x2, double y2, Colour c, double thickness);
  // A closed polygon through the points, filled.
  void FillPolygon(const std::vector<std::pair<double, double>>& points, Colour c);
  // The text laid out in the box (wrapped to its width when asked), clipped
  // to it. UTF-8.
  TextFit Text(const Box& b, std::string_view text, const TextStyle& style);
  // How Text would lay the text out in the box, without drawing it.
  TextFit FitText(const Box& b, std::string_view text, const TextStyle& style);
  // The size the text takes; maxWidth < 0: unbounded.
  TextSize MeasureText(std::string_view text, const TextStyle& style, double maxWidth = -1);
  void Image(const Box& b, const Picture& picture, Stretch stretch);

  // What follows is clipped to the box, until the matching PopClip.
  void PushClip(const Box& b);
  void PopClip();
  // What follows is painted with this opacity (0..1) at the matching
  // PopOpacity.
  void PushOpacity(double opacity);
  void PopOpacity();

  // 0xRRGGBB of one pixel (0 outside).
  std::uint32_t Pixel(int x, int y);
  // The pixels, rows of Stride() bytes, 4 bytes a pixel (B, G, R, unused on
  // little-endian machines).
  const unsigned char* Data();
  int Stride() const;

  bool WritePng(const std::string& path, std::string* why = nullptr);
  // A canvas with the PNG's pixels; empty when the file is no PNG.
  static std::unique_ptr<Canvas> ReadPng(const std::string& path);

 private:
  void* surface_;  // cairo_surface_t
  void* cr_;       // cairo_t
  int width_, height_;
  std::vector<double> opacities_;
};

}  // namespace platform::draw

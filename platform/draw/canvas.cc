/*
 * Draws shapes, pictures and text onto an in-memory cairo image, and reads and writes images as
 * PNG. Shape calls build a path, set a colour and then fill or stroke, which also empties the
 * path. Text goes through one placement routine that settles line breaks, size and position, so
 * asking for a fit and drawing it agree. Clips and opacity groups nest on the cairo context's
 * state stack and must be undone in reverse order. Pixel access flushes pending drawing first.
 */
#include "platform/draw/canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace platform::draw {

namespace {

cairo_t* Cr(void* p) { return static_cast<cairo_t*>(p); }
cairo_surface_t* Surface(void* p) { return static_cast<cairo_surface_t*>(p); }

void SetColour(cairo_t* cr, Colour c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// A radius over half the shorter side is cut to that half: a 10 by 40 box with radius 8 gets 5. A
// radius of zero or less gives a plain rectangle.
void RoundedPath(cairo_t* cr, const Box& b, double radius) {
  radius = std::min({radius, b.width / 2, b.height / 2});
  if (radius <= 0) {
    cairo_rectangle(cr, b.x, b.y, b.width, b.height);
    return;
  }
  const double x = b.x, y = b.y, w = b.width, h = b.height, r = radius;
  // Starts apart from any current point, which the first arc would otherwise join with a line. The
  // later arcs rely on that same joining for the straight edges.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Traces a unit circle under a moved and scaled matrix, then restores the matrix while the path
// stays, so a caller's stroke is not stretched with it. An empty box adds no path, as scaling by
// zero would put the context into an error state.
void EllipsePath(cairo_t* cr, const Box& b) {
  if (b.width <= 0 || b.height <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, b.x + b.width / 2, b.y + b.height / 2);
  cairo_scale(cr, b.width / 2, b.height / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

// Reads PNG bytes from memory.
struct PngReader {
  std::string_view bytes;
  std::size_t at = 0;
  static cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    // The position never passes the size, so the subtraction cannot wrap. A request for more than
    // is left fails whole: with 10 bytes left, asking for 12 copies nothing.
    if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes.data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
  }
};

// Cairo reports a failed creation through an error surface, not null. This releases such a surface
// and returns null, so callers test one pointer; a good surface passes through with its ownership.
cairo_surface_t* CheckedSurface(cairo_surface_t* s) {
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// Lays the text out for a box `width` wide and `height` high (width < 0:
// unbounded, one line per paragraph).
PangoLayout* MakeLayout(cairo_t* cr, std::string_view text, const TextStyle& style, double width,
                        double height = -1) {
  // The caller owns the returned layout and releases it with g_object_unref. The parts in
  // style.sizes must come in rising order of byte offset, since each ends where the next begins.
  // With a negative width, wrap and ellipsis have no effect.
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, style.family.c_str());
  // Absolute sizes are in device units, not points; PANGO_SCALE is 1024, so a size of 12 is passed
  // as 12288.
  pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
  pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(font, style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // The length is passed because a string_view need not end in a zero.
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  // A line broken inside a word gets no hyphen the text does not have.
  pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
  for (std::size_t i = 0; i < style.sizes.size(); ++i) {
    PangoAttribute* a = pango_attr_size_new_absolute(static_cast<int>(style.sizes[i].size * PANGO_SCALE));
    a->start_index = static_cast<guint>(std::min(style.sizes[i].offset, text.size()));
    // Parts at 0 and 5 cover bytes 0 to 5 and 5 to the end. An offset past the text is clamped to
    // its length, which leaves that part nothing to cover.
    a->end_index = i + 1 < style.sizes.size() ? static_cast<guint>(std::min(style.sizes[i + 1].offset, text.size()))
                                              : PANGO_ATTR_INDEX_TO_TEXT_END;
    // The list takes over the attribute, so it is not freed here.
    pango_attr_list_insert(attrs, a);
  }
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  if (width >= 0) {
    if (style.wrap) {
      pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
      // Ellipsized wrapped text keeps the lines the box's height holds.
      if (style.ellipsis && height > 0) pango_layout_set_height(layout, static_cast<int>(height * PANGO_SCALE));
    } else {
      // One line per paragraph: what does not fit is cut or ends in "…".
      pango_layout_set_width(layout, style.ellipsis ? static_cast<int>(width * PANGO_SCALE) : -1);
    }
    pango_layout_set_ellipsize(layout, style.ellipsis ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
  }
  PangoAlignment a = style.align == Align::Center  ? PANGO_ALIGN_CENTER
                     : style.align == Align::Right ? PANGO_ALIGN_RIGHT
                                                   : PANGO_ALIGN_LEFT;
  pango_layout_set_alignment(layout, a);
  return layout;
}

// Whether a line of the layout starts inside a word: after anything but a
// space, a slash, a hyphen the text has, or a line end.
bool BreaksInsideWord(PangoLayout* layout, std::string_view text) {
  bool broken = false;
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    const auto start = static_cast<std::size_t>(line->start_index);
    // The first line has no byte before it. For "ab cd", a line starting at 3 sees the space and
    // passes, while one starting at 1 sees the "a" and counts as broken.
    if (start > 0 && start <= text.size()) {
      const char before = text[start - 1];
      if (before != ' ' && before != '/' && before != '-' && before != '\n' && before != '\t') broken = true;
    }
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return broken;
}

// Keeps the parts in proportion: going from 20 to 15 gives a factor of 0.75, so a part of 12
// becomes 9. The given style's size must not be zero.
TextStyle Scaled(const TextStyle& style, double size) {
  TextStyle s = style;
  const double k = size / style.size;
  s.size = size;
  for (auto& part : s.sizes) part.size *= k;
  return s;
}

// The text with spaces turned into line ends wherever the next word would
// not fit the width: the lines of a wrap that never breaks a word, which
// leaves a word too wide for the box cut by it.
std::string WrapAtSpaces(cairo_t* cr, std::string_view text, const TextStyle& style, double width) {
  // Each space is tried in turn by measuring the line up to the end of the word after it. With
  // room for five equal characters, "aa bb cc" keeps its first space, as "aa bb" fits, and breaks
  // at the second.
  std::string out(text);
  std::size_t lineStart = 0;
  for (std::size_t at = out.find(' '); at != std::string::npos; at = out.find(' ', at + 1)) {
    std::size_t wordEnd = out.find_first_of(" \n", at + 1);
    if (wordEnd == std::string::npos) wordEnd = out.size();
    // Measured without a width, so neither wrapping nor an ellipsis can hide the excess.
    PangoLayout* l = MakeLayout(cr, std::string_view(out).substr(lineStart, wordEnd - lineStart), Scaled(style, style.size), -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(l, &w, &h);
    g_object_unref(l);
    // A space that itself begins the line is left alone, since a break there would only make an
    // empty line.
    if (w > width && at > lineStart) {
      // One byte replaces one byte, so the length and the later positions do not move.
      out[at] = '\n';
      lineStart = at + 1;
    }
    const std::size_t newline = out.find('\n', at + 1);
    if (newline != std::string::npos && newline < wordEnd) lineStart = newline + 1;
  }
  return out;
}

// A text laid out in its box, as Text draws it.
struct Placed {
  // Owned by whoever receives the struct, which has no destructor to release it.
  PangoLayout* layout = nullptr;
  std::string text;  // the text the layout holds
  double x = 0, y = 0;
  TextFit fit;
};

// The text with each hyphen inside a word made one a line does not break
// at ("2-WIRE" stays whole; "RPE 2-" over "WIRE" reads as a broken word),
// and the space between a number and its unit one too ("100.0 MΩ" is one
// quantity: "100.0" over "MΩ" reads as two), and the style's size offsets
// moved with the longer characters.
std::string KeepHyphenatedWords(std::string_view text, TextStyle& style) {
  std::string out;
  out.reserve(text.size());
  // The cast keeps bytes above 0x7F from reaching isalnum as negative values, which it does not
  // accept.
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  auto grow = [&](std::size_t at, std::size_t by) {
    for (auto& part : style.sizes) {
      if (part.offset > at) part.offset += by;
    }
  };
  // A unit is a short word after the number ("A", "kΩ", "mm2"), not the
  // next word of a sentence.
  constexpr std::size_t kLongestUnit = 4;  // bytes
  auto unitAfter = [&](std::size_t at) {
    const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
    // In "100.0 MΩ" the unit takes 3 bytes and is joined to its number. In "5 wires" the word
    // takes 5, and in "10 20" it starts with a digit, so both may still break.
    return end > at && end - at <= kLongestUnit && !digit(text[at]);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '-' && i > 0 && i + 1 < text.size() && word(text[i - 1]) && word(text[i + 1])) {
      out += "\u2011";
      grow(i, 2);
    } else if (text[i] == ' ' && i > 0 && digit(text[i - 1]) && unitAfter(i + 1)) {
      out += "\u00A0";
      grow(i, 1);
    } else {
      out += text[i];
    }
  }
  return out;
}

// Wrapped text shrinks until its widest word fits and, failing that, is broken by WrapAtSpaces;
// unwrapped text shrinks as a whole if the style asks for it. The box must have positive sides,
// which Text and FitText check first. The caller must release the layout.
Placed Place(cairo_t* cr, const Box& b, std::string_view original, const TextStyle& given) {
  Placed p;
  TextStyle style = given;
  // A text that fits its width on one line is drawn as it stands: the
  // characters that keep words whole are needed only where lines break, and
  // the line keeps the width the layout measured for it.
  bool oneLine = false;
  if (style.wrap) {
    TextStyle plain = style;
    plain.wrap = false;
    plain.ellipsis = false;
    PangoLayout* l = MakeLayout(cr, original, plain, -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(l, &w, &h);
    g_object_unref(l);
    // Measured sizes are whole pixels while the box may not be, so half a pixel is forgiven: 100
    // fits a width of 99.6, 101 does not.
    oneLine = w <= b.width + 0.5 && original.find('\n') == std::string_view::npos;
  }
  const std::string kept =
      style.wrap && !oneLine ? KeepHyphenatedWords(original, style) : std::string(original);
  const std::string_view text = kept;
  p.text = kept;
  // Copied only now, because KeepHyphenatedWords may have changed the style's offsets.
  TextStyle s = style;
  if (style.wrap) {
    // A word wider than the box is drawn smaller, a pixel at a time, before
    // any line is given up to "…".
    const double smallest = style.size * kSmallestShrink;
    auto tooWide = [&](PangoLayout* l) {
      int w = 0, h = 0;
      pango_layout_get_pixel_size(l, &w, &h);
      return w > b.width + 0.5 || BreaksInsideWord(l, text);
    };
    auto whole = [&](const TextStyle& at) {
      TextStyle probe = at;
      // An ellipsis would make the layout fit by dropping text, and a word too wide would go
      // unseen.
      probe.ellipsis = false;
      return MakeLayout(cr, text, probe, b.width, b.height);
    };
    PangoLayout* probe = whole(s);
    while (tooWide(probe) && s.size > smallest) {
      g_object_unref(probe);
      // Scaled from the starting style each time, so the factors do not pile up. With a floor of
      // 9.5, a size of 12 goes to 11, 10 and then 9.5, where the loop ends.
      s = Scaled(style, std::max(smallest, s.size - 1));
      probe = whole(s);
    }
    const bool wordTooWide = tooWide(probe);
    g_object_unref(probe);
    if (wordTooWide) {
      // Shrinking to the floor did not help, so the breaks are put in at spaces and Pango's
      // wrapping is turned off. With an ellipsis each line is cut at the box's width; without one
      // the layout is unbounded and the clip in Text cuts the long word.
      s.wrap = false;
      p.text = WrapAtSpaces(cr, text, s, b.width);
      p.layout = MakeLayout(cr, p.text, s, s.ellipsis ? b.width : -1, b.height);
    } else {
      p.layout = MakeLayout(cr, text, s, b.width, b.height);
    }
  } else {
    p.layout = MakeLayout(cr, text, s, b.width, b.height);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(p.layout, &w, &h);
    // Both measured sizes are divisors below, so they must be above zero.
    if (style.shrink && (w > b.width + 0.5 || h > b.height + 0.5) && w > 0 && h > 0) {
      // A text of 200 by 20 in a box of 100 by 30 gives 0.5 from its width, so a size of 24
      // becomes 12, unless kSmallestFit sets a higher floor.
      const double k = std::max(kSmallestFit, std::min({1.0, b.width / w, b.height / h}));
      g_object_unref(p.layout);
      s = Scaled(style, style.size * k);
      p.layout = MakeLayout(cr, text, s, b.width, b.height);
      // Pango rounds each part's size: a pixel less until the line fits.
      for (pango_layout_get_pixel_size(p.layout, &w, &h);
           (w > b.width + 0.5 || h > b.height + 0.5) && s.size > style.size * kSmallestFit;
           pango_layout_get_pixel_size(p.layout, &w, &h)) {
        g_object_unref(p.layout);
        s = Scaled(style, std::max(style.size * kSmallestFit, s.size - 1));
        p.layout = MakeLayout(cr, text, s, b.width, b.height);
      }
    }
  }
  int w = 0, h = 0;
  pango_layout_get_pixel_size(p.layout, &w, &h);
  p.y = b.y;
  // Text taller than the box gets a negative offset: centred text runs over equally at top and
  // bottom, bottom-aligned text at the top only.
  if (style.valign == VAlign::Center) p.y += (b.height - h) / 2;
  if (style.valign == VAlign::Bottom) p.y += b.height - h;
  p.x = b.x;
  // Where a width is set, Pango has already aligned the lines inside it, and a shift here would
  // align them twice.
  if (pango_layout_get_width(p.layout) < 0) {
    // Unbounded layout: the alignment is done here.
    if (style.align == Align::Center) p.x += (b.width - w) / 2;
    if (style.align == Align::Right) p.x += b.width - w;
  }
  p.fit.width = w;
  p.fit.height = h;
  p.fit.size = s.size;
  p.fit.ellipsized = pango_layout_is_ellipsized(p.layout);
  p.fit.brokenWord = s.wrap && BreaksInsideWord(p.layout, p.text);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(p.layout, &ink, &logical);
  // The extents count from the layout's origin, so its position is added to give canvas
  // coordinates.
  p.fit.ink = {p.x + ink.x, p.y + ink.y, double(ink.width), double(ink.height)};
  // This is the first line's baseline, converted from Pango units: 15360 is 15 pixels.
  p.fit.baseline = p.y + double(pango_layout_get_baseline(p.layout)) / PANGO_SCALE;
  p.fit.lines = pango_layout_get_line_count(p.layout);
  return p;
}

}  // namespace

// ---- Picture

Picture::~Picture() { cairo_surface_destroy(Surface(surface_)); }

std::unique_ptr<Picture> Picture::FromPng(std::string_view bytes) {
  PngReader reader{bytes};
  // The reader can live on the stack, as the PNG is read completely within this call.
  cairo_surface_t* s = CheckedSurface(cairo_image_surface_create_from_png_stream(&PngReader::Read, &reader));
  if (!s) return nullptr;
  return std::unique_ptr<Picture>(new Picture(s));
}

std::unique_ptr<Picture> Picture::FromPngFile(const std::string& path) {
  cairo_surface_t* s = CheckedSurface(cairo_image_surface_create_from_png(path.c_str()));
  if (!s) return nullptr;
  return std::unique_ptr<Picture>(new Picture(s));
}

int Picture::Width() const { return cairo_image_surface_get_width(Surface(surface_)); }
int Picture::Height() const { return cairo_image_surface_get_height(Surface(surface_)); }

// ---- Canvas

Canvas::Canvas(int width, int height, bool transparent)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  // The sides are at least 1 by now, so a zero or negative size still gives a usable surface.
  surface_ = cairo_image_surface_create(transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width_, height_);
  cr_ = cairo_create(Surface(surface_));
  Clear({0, 0, 0, transparent ? 0.0 : 1.0});
}

Canvas::~Canvas() {
  cairo_destroy(Cr(cr_));
  cairo_surface_destroy(Surface(surface_));
}

void Canvas::Clear(Colour c) {
  cairo_t* cr = Cr(cr_);
  cairo_save(cr);
  // SOURCE replaces the pixels, alpha included; under the default operator a transparent colour
  // would leave the old ones showing. A clip in force still limits the area.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetColour(cr, c);
  cairo_paint(cr);
  cairo_restore(cr);
}

void Canvas::FillRect(const Box& b, Colour c, double radius) {
  if (b.width <= 0 || b.height <= 0 || c.a <= 0) return;
  cairo_t* cr = Cr(cr_);
  RoundedPath(cr, b, radius);
  SetColour(cr, c);
  cairo_fill(cr);
}

void Canvas::StrokeRect(const Box& b, Colour c, double thickness, double radius) {
  if (b.width <= 0 || b.height <= 0 || thickness <= 0 || c.a <= 0) return;
  cairo_t* cr = Cr(cr_);
  // A frame of 2 on a box 10 wide has its path from 1 to 9, and half the pen on each side covers 0
  // to 10. At half a side the opposite edges meet and fill the box, so a thicker frame gains
  // nothing.
  const double t = std::min({thickness, b.width / 2, b.height / 2});
  // The path runs through the middle of the frame so that it stays inside.
  RoundedPath(cr, {b.x + t / 2, b.y + t / 2, b.width - t, b.height - t}, std::max(0.0, radius - t / 2));
  SetColour(cr, c);
  cairo_set_line_width(cr, t);
  cairo_stroke(cr);
}

void Canvas::FillEllipse(const Box& b, Colour c) {
  cairo_t* cr = Cr(cr_);
  EllipsePath(cr, b);
  SetColour(cr, c);
  cairo_fill(cr);
}

void Canvas::StrokeEllipse(const Box& b, Colour c, double thickness) {
  if (thickness <= 0) return;
  cairo_t* cr = Cr(cr_);
  // Inset by half the pen, as in StrokeRect. A pen as thick as a side or thicker leaves no
  // ellipse, and EllipsePath adds nothing.
  EllipsePath(cr, {b.x + thickness / 2, b.y + thickness / 2, b.width - thickness, b.height - thickness});
  SetColour(cr, c);
  cairo_set_line_width(cr, thickness);
  cairo_stroke(cr);
}

void Canvas::Line(double x1, double y1, double x2, double y2, Colour c, double thickness) {
  if (thickness <= 0) return;
  cairo_t* cr = Cr(cr_);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  SetColour(cr, c);
  cairo_set_line_width(cr, thickness);
  cairo_stroke(cr);
}

void Canvas::FillPolygon(const std::vector<std::pair<double, double>>& points, Colour c) {
  // Fewer than three points enclose no area.
  if (points.size() < 3) return;
  cairo_t* cr = Cr(cr_);
  cairo_move_to(cr, points[0].first, points[0].second);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].first, points[i].second);
  cairo_close_path(cr);
  SetColour(cr, c);
  cairo_fill(cr);
}

TextFit Canvas::Text(const Box& b, std::string_view text, const TextStyle& style) {
  if (text.empty() || b.width <= 0 || b.height <= 0) return {};
  cairo_t* cr = Cr(cr_);
  Placed p = Place(cr, b, text, style);
  cairo_save(cr);
  // The clip cuts whatever Place could not make fit. Restoring the state lifts it again and leaves
  // a caller's PushClip in force.
  cairo_rectangle(cr, b.x, b.y, b.width, b.height);
  cairo_clip(cr);
  SetColour(cr, style.colour);
  cairo_move_to(cr, p.x, p.y);
  pango_cairo_show_layout(cr, p.layout);
  cairo_restore(cr);
  g_object_unref(p.layout);
  return p.fit;
}

// Runs the same placement as Text and drops the layout undrawn, so the result is what Text would
// return for these arguments.
TextFit Canvas::FitText(const Box& b, std::string_view text, const TextStyle& style) {
  if (text.empty() || b.width <= 0 || b.height <= 0) return {};
  Placed p = Place(Cr(cr_), b, text, style);
  g_object_unref(p.layout);
  return p.fit;
}

TextSize Canvas::MeasureText(std::string_view text, const TextStyle& style, double maxWidth) {
  TextStyle s = style;
  // Without a limit there is no width to wrap or cut at.
  if (maxWidth < 0) s.wrap = s.ellipsis = false;
  // Wrapped as Text wraps it.
  const std::string kept = s.wrap ? KeepHyphenatedWords(text, s) : std::string(text);
  // Takes s rather than style, because its offsets may have been moved. The size is the style's
  // own, with none of the shrinking Place does.
  PangoLayout* layout = MakeLayout(Cr(cr_), kept, s, maxWidth);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  return {static_cast<double>(w), static_cast<double>(h)};
}

void Canvas::Image(const Box& b, const Picture& picture, Stretch stretch) {
  const double pw = picture.Width(), ph = picture.Height();
  if (pw <= 0 || ph <= 0 || b.width <= 0 || b.height <= 0) return;
  double sx = 1, sy = 1;
  // For a 100 by 50 picture in a 200 by 200 box, Fill scales by 2 and 4, Uniform by 2 to give 200
  // by 100, and UniformToFill by 4 to give 400 by 200.
  switch (stretch) {
    case Stretch::None: break;
    case Stretch::Fill:
      sx = b.width / pw;
      sy = b.height / ph;
      break;
    case Stretch::Uniform: sx = sy = std::min(b.width / pw, b.height / ph); break;
    case Stretch::UniformToFill: sx = sy = std::max(b.width / pw, b.height / ph); break;
  }
  cairo_t* cr = Cr(cr_);
  cairo_save(cr);
  cairo_rectangle(cr, b.x, b.y, b.width, b.height);
  cairo_clip(cr);
  // Centres the scaled picture, and comes before the scaling so that the offset is in canvas
  // units. A picture larger than the box gets a negative offset and loses its edges to the clip.
  cairo_translate(cr, b.x + (b.width - pw * sx) / 2, b.y + (b.height - ph * sy) / 2);
  cairo_scale(cr, sx, sy);
  cairo_set_source_surface(cr, Surface(picture.surface_), 0, 0);
  // The filter belongs to the source pattern, so it is set after the source.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

// Clips nest by intersection, so an inner box cannot widen an outer one. A negative side counts as
// zero and hides all drawing until PopClip.
void Canvas::PushClip(const Box& b) {
  cairo_t* cr = Cr(cr_);
  cairo_save(cr);
  cairo_rectangle(cr, b.x, b.y, std::max(0.0, b.width), std::max(0.0, b.height));
  cairo_clip(cr);
}

// Needs a matching PushClip, with any later PushOpacity already popped, because cairo_restore
// undoes the most recent saved state.
void Canvas::PopClip() { cairo_restore(Cr(cr_)); }

void Canvas::PushOpacity(double opacity) {
  opacities_.push_back(std::clamp(opacity, 0.0, 1.0));
  // Drawing now goes to a separate group that is blended as one picture: two overlapping opaque
  // boxes at 0.5 do not show through each other, as they would if each were drawn half
  // transparent.
  cairo_push_group(Cr(cr_));
}

void Canvas::PopOpacity() {
  // A call with no open group is ignored, since there is neither a group to pop nor an opacity to
  // use.
  if (opacities_.empty()) return;
  cairo_t* cr = Cr(cr_);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, opacities_.back());
  opacities_.pop_back();
}

// Gives 0xRRGGBB, or 0 outside the canvas, the same as black. On a transparent canvas the colour
// is premultiplied, so pure red at half alpha reads as about 0x800000.
std::uint32_t Canvas::Pixel(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  cairo_surface_flush(Surface(surface_));
  const unsigned char* row = cairo_image_surface_get_data(Surface(surface_)) + y * Stride();
  std::uint32_t v;
  std::memcpy(&v, row + x * 4, 4);
  return v & 0xFFFFFF;
}

// The memory belongs to the surface and goes with the canvas; step between rows by Stride(). Call
// this again after drawing, as the flush is what brings pending drawing into the bytes.
const unsigned char* Canvas::Data() {
  cairo_surface_flush(Surface(surface_));
  return cairo_image_surface_get_data(Surface(surface_));
}

int Canvas::Stride() const { return cairo_image_surface_get_stride(Surface(surface_)); }

bool Canvas::WritePng(const std::string& path, std::string* why) {
  cairo_surface_flush(Surface(surface_));
  cairo_status_t st = cairo_surface_write_to_png(Surface(surface_), path.c_str());
  if (st != CAIRO_STATUS_SUCCESS) {
    // The reason is optional: why may be null, and it is left untouched on success.
    if (why) *why = std::string("cannot write ") + path + ": " + cairo_status_to_string(st);
    return false;
  }
  return true;
}

std::unique_ptr<Canvas> Canvas::ReadPng(const std::string& path) {
  auto picture = Picture::FromPngFile(path);
  if (!picture) return nullptr;
  auto canvas = std::make_unique<Canvas>(picture->Width(), picture->Height());
  // The box has the picture's own size, so with Stretch::None the offset is zero and each pixel
  // keeps its place.
  canvas->Image({0, 0, double(picture->Width()), double(picture->Height())}, *picture, Stretch::None);
  return canvas;
}

}  // namespace platform::draw

#include "platform/draw/canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::draw {

namespace {

cairo_t* Cr(void* p) { return static_cast<cairo_t*>(p); }
cairo_surface_t* Surface(void* p) { return static_cast<cairo_surface_t*>(p); }

void SetColour(cairo_t* cr, Colour c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void RoundedPath(cairo_t* cr, const Box& b, double radius) {
  radius = std::min({radius, b.width / 2, b.height / 2});
  if (radius <= 0) {
    cairo_rectangle(cr, b.x, b.y, b.width, b.height);
    return;
  }
  const double x = b.x, y = b.y, w = b.width, h = b.height, r = radius;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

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
    if (r->bytes.size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes.data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
  }
};

cairo_surface_t* CheckedSurface(cairo_surface_t* s) {
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

PangoLayout* MakeLayout(cairo_t* cr, std::string_view text, const TextStyle& style, double width) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, style.family.c_str());
  pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
  pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(font, style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  if (!style.sizes.empty()) {
    PangoAttrList* attrs = pango_attr_list_new();
    for (std::size_t i = 0; i < style.sizes.size(); ++i) {
      PangoAttribute* a = pango_attr_size_new_absolute(static_cast<int>(style.sizes[i].size * PANGO_SCALE));
      a->start_index = static_cast<guint>(std::min(style.sizes[i].offset, text.size()));
      a->end_index = i + 1 < style.sizes.size() ? static_cast<guint>(std::min(style.sizes[i + 1].offset, text.size()))
                                                : PANGO_ATTR_INDEX_TO_TEXT_END;
      pango_attr_list_insert(attrs, a);
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  if (width >= 0) {
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (!style.wrap) {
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

}  // namespace

// ---- Picture

Picture::~Picture() { cairo_surface_destroy(Surface(surface_)); }

std::unique_ptr<Picture> Picture::FromPng(std::string_view bytes) {
  PngReader reader{bytes};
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

Canvas::Canvas(int width, int height) : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
  cr_ = cairo_create(Surface(surface_));
  Clear({0, 0, 0, 1});
}

Canvas::~Canvas() {
  cairo_destroy(Cr(cr_));
  cairo_surface_destroy(Surface(surface_));
}

void Canvas::Clear(Colour c) {
  cairo_t* cr = Cr(cr_);
  cairo_save(cr);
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
  if (points.size() < 3) return;
  cairo_t* cr = Cr(cr_);
  cairo_move_to(cr, points[0].first, points[0].second);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].first, points[i].second);
  cairo_close_path(cr);
  SetColour(cr, c);
  cairo_fill(cr);
}

void Canvas::Text(const Box& b, std::string_view text, const TextStyle& style) {
  if (text.empty() || b.width <= 0 || b.height <= 0) return;
  cairo_t* cr = Cr(cr_);
  PangoLayout* layout = MakeLayout(cr, text, style, b.width);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  double y = b.y;
  if (style.valign == VAlign::Center) y += (b.height - h) / 2;
  if (style.valign == VAlign::Bottom) y += b.height - h;
  double x = b.x;
  if (!style.wrap && !style.ellipsis) {
    // Unbounded layout: the alignment is done here.
    if (style.align == Align::Center) x += (b.width - w) / 2;
    if (style.align == Align::Right) x += b.width - w;
  }
  cairo_save(cr);
  cairo_rectangle(cr, b.x, b.y, b.width, b.height);
  cairo_clip(cr);
  SetColour(cr, style.colour);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

TextSize Canvas::MeasureText(std::string_view text, const TextStyle& style, double maxWidth) {
  TextStyle s = style;
  if (maxWidth < 0) s.wrap = s.ellipsis = false;
  PangoLayout* layout = MakeLayout(Cr(cr_), text, s, maxWidth);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  return {static_cast<double>(w), static_cast<double>(h)};
}

void Canvas::Image(const Box& b, const Picture& picture, Stretch stretch) {
  const double pw = picture.Width(), ph = picture.Height();
  if (pw <= 0 || ph <= 0 || b.width <= 0 || b.height <= 0) return;
  double sx = 1, sy = 1;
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
  cairo_translate(cr, b.x + (b.width - pw * sx) / 2, b.y + (b.height - ph * sy) / 2);
  cairo_scale(cr, sx, sy);
  cairo_set_source_surface(cr, Surface(picture.surface_), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

void Canvas::PushClip(const Box& b) {
  cairo_t* cr = Cr(cr_);
  cairo_save(cr);
  cairo_rectangle(cr, b.x, b.y, std::max(0.0, b.width), std::max(0.0, b.height));
  cairo_clip(cr);
}

void Canvas::PopClip() { cairo_restore(Cr(cr_)); }

void Canvas::PushOpacity(double opacity) {
  opacities_.push_back(std::clamp(opacity, 0.0, 1.0));
  cairo_push_group(Cr(cr_));
}

void Canvas::PopOpacity() {
  if (opacities_.empty()) return;
  cairo_t* cr = Cr(cr_);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, opacities_.back());
  opacities_.pop_back();
}

std::uint32_t Canvas::Pixel(int x, int y) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  cairo_surface_flush(Surface(surface_));
  const unsigned char* row = cairo_image_surface_get_data(Surface(surface_)) + y * Stride();
  std::uint32_t v;
  std::memcpy(&v, row + x * 4, 4);
  return v & 0xFFFFFF;
}

const unsigned char* Canvas::Data() {
  cairo_surface_flush(Surface(surface_));
  return cairo_image_surface_get_data(Surface(surface_));
}

int Canvas::Stride() const { return cairo_image_surface_get_stride(Surface(surface_)); }

bool Canvas::WritePng(const std::string& path, std::string* why) {
  cairo_surface_flush(Surface(surface_));
  cairo_status_t st = cairo_surface_write_to_png(Surface(surface_), path.c_str());
  if (st != CAIRO_STATUS_SUCCESS) {
    if (why) *why = std::string("cannot write ") + path + ": " + cairo_status_to_string(st);
    return false;
  }
  return true;
}

std::unique_ptr<Canvas> Canvas::ReadPng(const std::string& path) {
  auto picture = Picture::FromPngFile(path);
  if (!picture) return nullptr;
  auto canvas = std::make_unique<Canvas>(picture->Width(), picture->Height());
  canvas->Image({0, 0, double(picture->Width()), double(picture->Height())}, *picture, Stretch::None);
  return canvas;
}

}  // namespace platform::draw

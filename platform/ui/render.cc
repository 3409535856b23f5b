#include "platform/ui/render.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/core/text.h"
#include "platform/ui/host_state.h"
#include "platform/ui/internal.h"
#include "platform/ui/resources.h"

namespace platform::ui {

namespace {

using draw::Box;
using draw::Canvas;
using draw::Colour;

// What text inherits from the controls around it (a user control's or a
// list's Foreground, FontSize, FontWeight).
struct Inherited {
  std::uint32_t foreground = 0xFF000000u;
  double fontSize = 14.666;
  bool bold = false;
};

// Looks of a pressed, checked and unchecked button.
constexpr double kPressedDarken = 0.4;
// A checked button's fill moves away from its text colour (darker under
// light text, lighter under dark text), so its label reads at least as well
// as on its unchecked neighbours.
constexpr double kCheckedShift = 0.35;
constexpr double kDisabledOpacity = 0.45;
// A disabled control's texts fade less than its fill and frame: the dimmed
// fill shows that it takes no touch, and what it says (a locked step's
// parameters) stays as readable as any other text.
constexpr double kDisabledTextOpacity = 0.8;
constexpr std::uint32_t kButtonBackground = 0xFFDDDDDDu;
constexpr std::uint32_t kUncheckedFrame = 0xFF969696u;
constexpr std::uint32_t kSelectedRow = 0xFF3C64B4u;
constexpr std::uint32_t kScrollTrack = 0xFF323232u;
constexpr std::uint32_t kScrollThumb = 0xFFB4B4B4u;
constexpr std::uint32_t kSelection = 0xFF3399FFu;
constexpr std::uint32_t kProgressBackground = 0xFF404040u;
constexpr std::uint32_t kProgressForeground = 0xFF00C040u;
constexpr std::uint32_t kTextBoxBackground = 0xFFFFFFFFu;
constexpr std::uint32_t kPlaceholder = 0xFFFF00FFu;

Box ToBox(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

Colour Mix(Colour c, Colour with, double amount) {
  return {c.r + (with.r - c.r) * amount, c.g + (with.g - c.g) * amount, c.b + (with.b - c.b) * amount, c.a};
}

// How light a colour looks (relative luminance of sRGB), and how far apart
// two colours read (1:1 to 21:1).
double Luminance(const Colour& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
double Contrast(const Colour& a, const Colour& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
Colour Rgb(std::uint32_t rgb) { return Colour::Argb(0xFF000000u | rgb); }

// The frame of a checked button stands out from the page around it: in the
// button's text colour where that reads on the page (white on the black
// pages), else in black or white, whichever reads better there (a white
// frame on a white view would not be seen at all).
constexpr double kFrameContrast = 3.0;
Colour CheckedFrame(const Colour& text, const Colour& page) {
  if (Contrast(text, page) >= kFrameContrast) return text;
  const Colour black{0, 0, 0, 1}, white{1, 1, 1, 1};
  return Contrast(black, page) >= Contrast(white, page) ? black : white;
}

// A brush look's colour; `found` tells whether the element has it.
bool LookBrush(Element& e, const char* name, std::uint32_t* argb) {
  auto& brushes = Internal::LookBrushes(e);
  auto it = brushes.find(name);
  if (it == brushes.end() || !it->second) return false;
  *argb = it->second->Color();
  return true;
}

std::uint32_t LookBrushOr(Element& e, const char* name, std::uint32_t fallback) {
  std::uint32_t c;
  return LookBrush(e, name, &c) ? c : fallback;
}

std::string LookText(Element& e, const char* name, const char* fallback) {
  auto& looks = Internal::Looks(e);
  auto it = looks.find(name);
  return it == looks.end() ? fallback : it->second;
}

draw::Align AlignOf(const std::string& a) {
  if (a == "Center") return draw::Align::Center;
  if (a == "Right") return draw::Align::Right;
  return draw::Align::Left;
}

Inherited InheritFrom(Element& e, Inherited in) {
  switch (e.GetKind()) {
    case Kind::UserControl:
    case Kind::ListBox:
    case Kind::ListBoxItem:
      in.foreground = LookBrushOr(e, "Foreground", in.foreground);
      in.fontSize = LookNumber(e, "FontSize", in.fontSize);
      if (Internal::Looks(e).count("FontWeight")) in.bold = IsBold(e);
      break;
    default: break;
  }
  return in;
}

// ---- images by resource id

struct CachedPicture {
  const char* bytes = nullptr;
  std::unique_ptr<draw::Picture> picture;
};

const draw::Picture* PictureFor(int id) {
  static std::map<int, CachedPicture> cache;  // guarded by the runtime lock
  auto data = FindResource(ProgramModule(), ResourceType::Image, static_cast<std::uint16_t>(id));
  if (!data) return nullptr;
  CachedPicture& c = cache[id];
  if (c.bytes != data->bytes.data()) {
    c.bytes = data->bytes.data();
    c.picture = draw::Picture::FromPng(data->bytes);
  }
  return c.picture.get();
}

// An image without a file: a frame with the id in it, never an error.
void Placeholder(Canvas& canvas, const Box& b, int id) {
  const Colour c = Colour::Argb(kPlaceholder);
  canvas.StrokeRect(b, c, 2);
  canvas.Line(b.x, b.y, b.x + b.width, b.y + b.height, c, 1);
  draw::TextStyle style = TextStyleFor(std::clamp(b.height / 3, 8.0, 14.0), true);
  style.colour = c;
  style.align = draw::Align::Center;
  style.valign = draw::VAlign::Center;
  canvas.Text(b, std::to_string(id), style);
}

draw::Stretch StretchOf(const std::string& s) {
  if (s == "None") return draw::Stretch::None;
  if (s == "Fill") return draw::Stretch::Fill;
  if (s == "UniformToFill") return draw::Stretch::UniformToFill;
  return draw::Stretch::Uniform;
}

// ---- the elements

class Painter {
 public:
  Painter(Canvas& canvas, std::vector<DrawnItem>* drawn, DrawTexts texts)
      : canvas_(canvas), drawn_(drawn), texts_(texts == DrawTexts::Yes) {}
  void Element(ui::Element& e, const Inherited& in);

 private:
  void Own(ui::Element& e, const Inherited& in);
  void Panel(ui::Element& e);
  void Border(ui::Element& e);
  void Shape(ui::Rectangle& r);
  void Text(ui::TextBlock& t, const Inherited& in);
  // The share of their size the shrinking lines of the set of `t` are drawn
  // at (1: all fit), found once a drawing.
  double SetScale(ui::TextBlock& t, const draw::TextStyle& style, const Inherited& in);
  // A line that would be cut by its box or by its ancestors' clip ends in
  // "…" on a whole letter instead: `box` narrows to what is seen of it.
  void EndCutLineOnAWholeLetter(draw::Box& box, const std::string& line, draw::TextStyle& style);
  void Box(ui::TextBox& t, const Inherited& in);
  void Button(ui::ButtonBase& b, const Inherited& in);
  void Picture(ui::Image& i);
  void Progress(ui::ProgressBar& p);
  void Item(ui::ListBoxItem& item, const Inherited& in);
  // A list's scroll bar, over its rows' right edge, when the list shows one.
  void ScrollBar(ui::ListBox& list);
  // Draws a text of the element and notes how it fit.
  void Text(ui::Element& e, const draw::Box& b, const std::string& text, const draw::TextStyle& style);
  draw::Box Shown(const draw::Box& b) const;
  void Note(DrawnItem::What what, ui::Element& e, const draw::Box& b);
  // The texts of a disabled element, drawn over it once it is drawn faded.
  void DrawDisabledTexts();

  Canvas& canvas_;
  std::vector<DrawnItem>* drawn_;
  bool texts_;
  std::vector<draw::Box> clips_;  // the boxes the ancestors clip to, innermost last
  // SetScale's finds, by panel, size and weight.
  std::map<std::tuple<const ui::Element*, long, bool>, double> setScales_;
  // Inside a disabled element: its texts wait for DrawDisabledTexts, with
  // the clip they were drawn in.
  int disabledDepth_ = 0;
  struct DisabledText {
    draw::Box box;
    std::string text;
    draw::TextStyle style;
    std::optional<draw::Box> clip;
  };
  std::vector<DisabledText> disabledTexts_;
};

// An element a user touches to do something, when shown and enabled.
bool TakesTouchesWhenShown(ui::Element& e) {
  switch (e.GetKind()) {
    case Kind::Button:
    case Kind::RadioButton:
    case Kind::TextBox:
    case Kind::ListBoxItem: break;
    default: return false;
  }
  for (const ui::Element* at = &e; at; at = at->Parent().get()) {
    if (!Internal::Enabled(*at)) return false;
  }
  return Internal::HitTest(e);
}

draw::Box Intersect(const draw::Box& a, const draw::Box& b) {
  const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const double x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

void Painter::Text(ui::Element& e, const draw::Box& b, const std::string& text, const draw::TextStyle& style) {
  const bool waits = texts_ && disabledDepth_ > 0;
  const draw::TextFit fit = texts_ && !waits ? canvas_.Text(b, text, style) : canvas_.FitText(b, text, style);
  if (waits) {
    disabledTexts_.push_back(
        {b, text, style, clips_.empty() ? std::nullopt : std::optional<draw::Box>(clips_.back())});
  }
  if (!drawn_ || text.empty()) return;
  DrawnItem d;
  d.element = &e;
  d.text = text;
  d.box = b;
  d.shown = Shown(b);
  d.fit = fit;
  d.bold = style.bold;
  d.size = style.size;
  // A text block asks for its "…"; an entry box's line ends in one where it
  // runs past the box.
  d.ellipsis = (e.GetKind() == Kind::TextBlock || e.GetKind() == Kind::TextBox) && style.ellipsis;
  drawn_->push_back(std::move(d));
}

draw::Box Painter::Shown(const draw::Box& b) const { return clips_.empty() ? b : Intersect(b, clips_.back()); }

void Painter::DrawDisabledTexts() {
  for (DisabledText& t : disabledTexts_) {
    t.style.colour.a *= kDisabledTextOpacity;
    if (t.clip) canvas_.PushClip(*t.clip);
    canvas_.Text(t.box, t.text, t.style);
    if (t.clip) canvas_.PopClip();
  }
  disabledTexts_.clear();
}

void Painter::Note(DrawnItem::What what, ui::Element& e, const draw::Box& b) {
  if (!drawn_) return;
  DrawnItem d;
  d.what = what;
  d.element = &e;
  d.box = b;
  d.shown = Shown(b);
  drawn_->push_back(std::move(d));
}

void Painter::Element(ui::Element& e, const Inherited& parent) {
  if (Internal::Vis(e) != Visibility::Visible) return;
  const Rect& r = Internal::Bounds(e);
  double opacity = std::clamp(LookNumber(e, "Opacity", 1.0), 0.0, 1.0);
  const bool disabled = !Internal::Enabled(e) && e.GetKind() != Kind::UserControl;
  if (disabled) opacity *= kDisabledOpacity;
  if (opacity <= 0) return;
  const bool faded = opacity < 1;
  // A disabled button of an opaque fill dims toward black, as on the black
  // page: what lies under it (a light panel) does not show through its fade.
  if (disabled && (e.GetKind() == Kind::Button || e.GetKind() == Kind::RadioButton) &&
      (LookBrushOr(e, "Background", kButtonBackground) >> 24) == 0xFF) {
    canvas_.FillRect(ToBox(r), Colour{0, 0, 0, 1});
  }
  if (faded) canvas_.PushOpacity(opacity);
  if (disabled) ++disabledDepth_;
  const Inherited in = InheritFrom(e, parent);
  if (TakesTouchesWhenShown(e)) Note(DrawnItem::What::Touchable, e, ToBox(r));
  Own(e, in);
  const bool clip = ClipsChildren(e);
  if (clip) {
    canvas_.PushClip(ToBox(r));
    clips_.push_back(clips_.empty() ? ToBox(r) : Intersect(ToBox(r), clips_.back()));
  }
  for (auto& c : DrawOrder(e)) {
    // A row scrolled out of its list's view draws nothing there: its text
    // is not laid out at all, so a long list draws as fast as a short one.
    if (c->GetKind() == Kind::ListBoxItem && !clips_.empty()) {
      const draw::Box seen = Intersect(ToBox(Internal::Bounds(*c)), clips_.back());
      if (seen.width <= 0 || seen.height <= 0) continue;
    }
    Element(*c, in);
  }
  if (e.GetKind() == Kind::ListBox) ScrollBar(static_cast<ui::ListBox&>(e));
  if (clip) {
    canvas_.PopClip();
    clips_.pop_back();
  }
  if (faded) canvas_.PopOpacity();
  if (disabled && --disabledDepth_ == 0) DrawDisabledTexts();
}

void Painter::Own(ui::Element& e, const Inherited& in) {
  switch (e.GetKind()) {
    case Kind::Grid:
    case Kind::StackPanel:
    case Kind::Canvas:
    case Kind::ScrollViewer:
    case Kind::UserControl:
    case Kind::ListBox: Panel(e); break;
    case Kind::Border: Border(e); break;
    case Kind::Rectangle: Shape(static_cast<ui::Rectangle&>(e)); break;
    case Kind::TextBlock: Text(static_cast<ui::TextBlock&>(e), in); break;
    case Kind::TextBox: Box(static_cast<ui::TextBox&>(e), in); break;
    case Kind::Button:
    case Kind::RadioButton: Button(static_cast<ui::ButtonBase&>(e), in); break;
    case Kind::Image: Picture(static_cast<ui::Image&>(e)); break;
    case Kind::ProgressBar: Progress(static_cast<ui::ProgressBar&>(e)); break;
    case Kind::ListBoxItem: Item(static_cast<ui::ListBoxItem&>(e), in); break;
    default: break;
  }
}

void Painter::Panel(ui::Element& e) {
  std::uint32_t bg;
  if (LookBrush(e, "Background", &bg)) {
    canvas_.FillRect(ToBox(Internal::Bounds(e)), Colour::Argb(bg));
    if ((bg >> 24) == 0xFF) Note(DrawnItem::What::Cover, e, ToBox(Internal::Bounds(e)));
  }
  Thickness t = LookThickness(e, "BorderThickness");
  std::uint32_t frame;
  if (t.left > 0 && LookBrush(e, "BorderBrush", &frame)) {
    canvas_.StrokeRect(ToBox(Internal::Bounds(e)), Colour::Argb(frame), t.left);
  }
}

void Painter::Border(ui::Element& e) {
  const draw::Box b = ToBox(Internal::Bounds(e));
  const double radius = LookThickness(e, "CornerRadius").left;
  std::uint32_t bg, frame;
  if (LookBrush(e, "Background", &bg)) {
    canvas_.FillRect(b, Colour::Argb(bg), radius);
    if ((bg >> 24) == 0xFF && radius <= 0) Note(DrawnItem::What::Cover, e, b);
  }
  Thickness t = LookThickness(e, "BorderThickness");
  if (t.left > 0 && LookBrush(e, "BorderBrush", &frame)) canvas_.StrokeRect(b, Colour::Argb(frame), t.left, radius);
}

void Painter::Shape(ui::Rectangle& r) {
  const draw::Box b = ToBox(Internal::Bounds(r));
  const double radius = LookNumber(r, "RadiusX", 0);
  if (auto fill = r.Fill()) canvas_.FillRect(b, Colour::Argb(fill->Color()), radius);
  std::uint32_t stroke;
  if (LookBrush(r, "Stroke", &stroke)) {
    canvas_.StrokeRect(b, Colour::Argb(stroke), LookNumber(r, "StrokeThickness", 1), radius);
  }
}

// The style a text block's line is drawn in, before any shrinking, were it
// to hold these runs.
draw::TextStyle RunsStyle(ui::TextBlock& t, const Inherited& in, const std::vector<Ref<ui::Run>>& runs) {
  draw::TextStyle style = TextStyleFor(t.FontSize(), Internal::Looks(t).count("FontWeight") ? IsBold(t) : in.bold);
  auto fg = t.Foreground();
  // The first run's own colour and size stand for the block's when it gives
  // them; later runs of another size (a step's "R" large, its "PE-4WIRE"
  // smaller) keep their own size.
  if (!runs.empty()) {
    if (const auto& run = runs.front()) {
      if (auto rf = run->Foreground()) fg = rf;
      if (!std::isnan(run->FontSize())) style.size = run->FontSize();
    }
  }
  if (runs.size() > 1) {
    std::size_t offset = 0;
    for (const auto& run : runs) {
      if (!run) continue;
      const double size = std::isnan(run->FontSize()) ? style.size : run->FontSize();
      style.sizes.push_back({offset, size});
      offset += WideToUtf8(run->Text()).size();
    }
  }
  style.colour = Colour::Argb(fg ? fg->Color() : in.foreground);
  style.align = AlignOf(LookText(t, "TextAlignment", "Left"));
  style.wrap = LookText(t, "TextWrapping", "NoWrap") != "NoWrap";
  style.ellipsis = LookText(t, "TextTrimming", "None") != "None";
  // A line put together from runs of their own sizes (a function's name in
  // large and small pieces, a result and its unit, a step's parameters)
  // holds data of any length: it is drawn smaller as a whole, its pieces
  // keeping their proportions, rather than cut at its box.
  style.shrink = !style.wrap && !style.ellipsis && style.sizes.size() > 1;
  return style;
}

std::vector<Ref<ui::Run>> RunsOf(ui::TextBlock& t) {
  std::vector<Ref<ui::Run>> runs;
  for (std::size_t i = 0; i < t.InlineCount(); ++i) runs.push_back(t.InlineAt(i));
  return runs;
}

draw::TextStyle BlockStyle(ui::TextBlock& t, const Inherited& in) { return RunsStyle(t, in, RunsOf(t)); }

// The button or list row whose label the text block is, or null.
ui::Element* LabelledUnit(ui::Element& t) {
  ui::Element* unit = t.Parent().get();
  if (!unit) return nullptr;
  const Kind k = unit->GetKind();
  return k == Kind::Button || k == Kind::RadioButton || k == Kind::ListBoxItem ? unit : nullptr;
}

void Painter::Text(ui::TextBlock& t, const Inherited& in) {
  const std::u16string text = t.Text();
  if (text.empty()) return;
  draw::TextStyle style = BlockStyle(t, in);
  const double setSize = style.size;
  if (style.shrink) {
    // The labels of one set (the rows of a list, the buttons of a menu)
    // shrink together: each is drawn at the size the widest of them needs,
    // not each at its own.
    if (const double k = SetScale(t, style, in); k < 1) {
      style.size *= k;
      for (auto& part : style.sizes) part.size *= k;
      // The box was laid out for the full size: the smaller line keeps to
      // its middle, as a row or button centres its label.
      style.valign = draw::VAlign::Center;
      if (ui::Element* unit = LabelledUnit(t); unit && unit->GetKind() != Kind::ListBoxItem &&
                                                LookText(*unit, "HorizontalContentAlignment", "Center") == "Center") {
        style.align = draw::Align::Center;
      }
    }
  }
  draw::Box box = ToBox(Internal::Bounds(t));
  const std::string line = WideToUtf8(text);
  // Whether the page asks for "…" (TextTrimming): a label cut where the page
  // does not ask for it is still a fault of its layout to the screen check.
  const bool asked = style.ellipsis;
  if (!style.wrap && !style.ellipsis) EndCutLineOnAWholeLetter(box, line, style);
  Text(t, box, line, style);
  if (drawn_ && !drawn_->empty() && drawn_->back().element == &t) {
    drawn_->back().size = setSize;
    drawn_->back().ellipsis = asked;
  }
}

// A set's shrink share, kept between drawings (guarded by the runtime lock,
// which DrawTree holds): measuring every row of a long list on each drawing
// cost more than drawing the rows in view. The share is found again only
// when what it was measured from changed: the members' texts, sizes and
// boxes, read into `from`.
struct KeptSetScale {
  std::string from;
  std::uint64_t layoutChanges = 0;  // the layout count `from` was read at
  double scale = 1;
};
std::map<std::tuple<const ui::Element*, long, bool>, KeptSetScale>& KeptSetScales() {
  static auto* kept = new std::map<std::tuple<const ui::Element*, long, bool>, KeptSetScale>();
  return *kept;
}
constexpr std::size_t kKeptSetScales = 256;
// The most a pair of letters is kerned, as a share of the size: what a line
// shaped in parts may be wider than the same line shaped whole, per part.
constexpr double kKernMarginPerPart = 0.15;

void Painter::EndCutLineOnAWholeLetter(draw::Box& box, const std::string& line, draw::TextStyle& style) {
  // The room the line is seen in: its box, less what the ancestors clip
  // away at its sides (a name longer than its list row).
  const draw::Box seen = Shown(box);
  if (seen.width <= 0 || seen.height <= 0) return;
  const double left = std::max(box.x, seen.x), right = std::min(box.x + box.width, seen.x + seen.width);
  const draw::TextFit fit = canvas_.FitText(box, line, style);
  if (fit.ink.x >= left - 0.5 && fit.ink.x + fit.ink.width <= right + 0.5) return;
  // A line drawn smaller keeps the size it shrank to.
  if (style.shrink && style.size > 0) {
    const double k = fit.size / style.size;
    style.size = fit.size;
    for (auto& part : style.sizes) part.size *= k;
    style.shrink = false;
  }
  style.ellipsis = true;
  box = {left, box.y, std::max(0.0, right - left), box.height};
}

// The lines of a set whose size is found from their height alone share it:
// a line of printable ASCII is drawn in the face's own font, whose line
// height is that of its largest part whatever the letters, and a line that
// is surely narrower than its box at its full size is narrower still at any
// smaller one. Such lines with the same box height, weight and sizes of
// parts shrink to the same size, so one of them is fitted for all. Whether
// a line is surely narrower comes from the measure the layout took of its
// text when it was laid out (the whole text at its first part's size): a
// line whose later parts are no larger is no wider than that but for the
// kerning lost where its parts meet (each part is shaped on its own), which
// a margin for each part covers. Other lines are fitted one by one.
struct HeightClass {
  double boxHeight = 0;
  double size = 0;  // the line's, which its parts' sizes are shares of
  bool bold = false;
  std::vector<double> sizes;  // of the parts that hold letters, ascending
  bool operator<(const HeightClass& o) const {
    return std::tie(boxHeight, size, bold, sizes) < std::tie(o.boxHeight, o.size, o.bold, o.sizes);
  }
};

bool ClassOf(const std::string& text, const draw::Box& box, const draw::TextStyle& style, HeightClass* out) {
  if (style.wrap || style.ellipsis || style.size <= 0 || text.empty()) return false;
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  std::vector<double> sizes;
  if (style.sizes.empty()) sizes.push_back(style.size);
  for (std::size_t i = 0; i < style.sizes.size(); ++i) {
    const std::size_t from = std::min(style.sizes[i].offset, text.size());
    const std::size_t to = i + 1 < style.sizes.size() ? std::min(style.sizes[i + 1].offset, text.size()) : text.size();
    if (style.sizes[i].size > style.size) return false;
    if (to > from) sizes.push_back(style.sizes[i].size);
  }
  double width = 0, height = 0;
  MeasuredLine(Utf8ToWide(text), style.size, style.bold, &width, &height);
  const double margin = kKernMarginPerPart * style.size * static_cast<double>(std::max<std::size_t>(1, sizes.size()));
  if (width <= 0 || width + margin > box.width) return false;
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  *out = {box.height, style.size, style.bold, std::move(sizes)};
  return true;
}

double Painter::SetScale(ui::TextBlock& t, const draw::TextStyle& style, const Inherited& in) {
  ui::Element* unit = LabelledUnit(t);
  const Ref<ui::Element> panel = unit ? unit->Parent() : nullptr;
  if (!panel) return 1;
  const auto key = std::make_tuple(panel.get(), std::lround(style.size * 10), style.bold);
  if (auto found = setScales_.find(key); found != setScales_.end()) return found->second;
  // Texts, sizes and boxes change only with the layout count: while it
  // stands, the kept share holds without reading the members again.
  auto& kept = KeptSetScales();
  const std::uint64_t layoutChanges = LayoutChanges();
  if (auto found = kept.find(key); found != kept.end() && found->second.layoutChanges == layoutChanges) {
    setScales_[key] = found->second.scale;
    return found->second.scale;
  }
  // Every shown unit of the panel counts, in view or scrolled out of it, so
  // that a list keeps its size as it scrolls.
  struct Member {
    ui::TextBlock* block;
    draw::TextStyle style;
    std::string text;
  };
  std::vector<Member> members;
  std::string from;
  for (std::size_t i = 0; i < panel->VisualChildCount(); ++i) {
    const Ref<ui::Element> other = panel->VisualChild(i);
    if (!other || other->GetKind() != unit->GetKind() || Internal::Vis(*other) != Visibility::Visible) continue;
    for (std::size_t j = 0; j < other->VisualChildCount(); ++j) {
      auto block = std::dynamic_pointer_cast<ui::TextBlock>(other->VisualChild(j));
      if (!block || Internal::Vis(*block) != Visibility::Visible || block->Text().empty()) continue;
      draw::TextStyle s = BlockStyle(*block, in);
      if (!s.shrink || std::lround(s.size * 10) != std::get<1>(key) || s.bold != style.bold) continue;
      std::string text = WideToUtf8(block->Text());
      const Rect& b = Internal::Bounds(*block);
      // What the fit depends on, as bytes: the text, the box, the sizes.
      auto add = [&from](const auto& v) { from.append(reinterpret_cast<const char*>(&v), sizeof v); };
      add(text.size());
      from += text;
      for (double v : {b.width, b.height, s.size}) add(v);
      add(s.sizes.size());
      for (const auto& part : s.sizes) {
        add(part.offset);
        add(part.size);
      }
      members.push_back({block.get(), std::move(s), std::move(text)});
    }
  }
  if (auto found = kept.find(key); found != kept.end() && found->second.from == from) {
    found->second.layoutChanges = layoutChanges;
    setScales_[key] = found->second.scale;
    return found->second.scale;
  }
  double k = 1;
  std::map<HeightClass, double> classShares;
  for (const Member& m : members) {
    if (m.style.size <= 0) continue;
    const draw::Box box = ToBox(Internal::Bounds(*m.block));
    HeightClass c;
    const bool inClass = ClassOf(m.text, box, m.style, &c);
    if (inClass) {
      if (auto found = classShares.find(c); found != classShares.end()) {
        k = std::min(k, found->second);
        continue;
      }
    }
    const double share = canvas_.FitText(box, m.text, m.style).size / m.style.size;
    if (inClass) classShares[c] = share;
    k = std::min(k, share);
  }
  if (kept.size() >= kKeptSetScales) kept.clear();
  kept[key] = {std::move(from), layoutChanges, k};
  setScales_[key] = k;
  return k;
}

void Painter::Box(ui::TextBox& t, const Inherited& in) {
  const Rect& r = Internal::Bounds(t);
  canvas_.FillRect(ToBox(r), Colour::Argb(LookBrushOr(t, "Background", kTextBoxBackground)));
  Thickness bt = LookThickness(t, "BorderThickness");
  std::uint32_t frame;
  if (bt.left > 0 && LookBrush(t, "BorderBrush", &frame)) canvas_.StrokeRect(ToBox(r), Colour::Argb(frame), bt.left);
  Thickness inset = ContentInset(t);
  const draw::Box inner{r.x + inset.left + 2, r.y + inset.top, std::max(0.0, r.width - inset.left - inset.right - 4),
                        std::max(0.0, r.height - inset.top - inset.bottom)};
  draw::TextStyle style = TextStyleFor(t.FontSize(), Internal::Looks(t).count("FontWeight") ? IsBold(t) : in.bold);
  auto fg = t.Foreground();
  style.colour = Colour::Argb(fg ? fg->Color() : in.foreground);
  style.valign = draw::VAlign::Center;
  const std::string text = WideToUtf8(t.Text());
  const std::u16string wide = t.Text();
  const int start = t.SelectionStart(), length = t.SelectionLength();
  const double lineH = canvas_.MeasureText(" ", style).height;
  const double top = inner.y + (inner.height - lineH) / 2;
  // A text longer than the box scrolls by whole letters: it shows from the
  // first letter that leaves the caret, and the letter just typed before
  // it, in view. What runs past the right edge ends in "…".
  const double caretRoom = 2;
  auto widthOf = [&](int from, int to) {
    return to <= from ? 0.0 : canvas_.MeasureText(WideToUtf8(wide.substr(from, to - from)), style).width;
  };
  int first = 0;
  const int caret = std::clamp(start, 0, static_cast<int>(wide.size()));
  while (first < caret && widthOf(first, caret) + caretRoom > inner.width) ++first;
  auto xAt = [&](int index) { return inner.x + widthOf(first, index); };
  canvas_.PushClip(inner);
  if (length > 0) {
    const double x0 = xAt(start), x1 = xAt(start + length);
    canvas_.FillRect({x0, top, x1 - x0, lineH}, Colour::Argb(kSelection));
  }
  style.ellipsis = true;
  // The box's inside clips the line: a reader sees only that part of it.
  clips_.push_back(clips_.empty() ? inner : Intersect(inner, clips_.back()));
  Text(t, inner, first == 0 ? text : WideToUtf8(wide.substr(static_cast<std::size_t>(first))), style);
  clips_.pop_back();
  if (texts_ && FocusedElement().get() == &t) {
    const double x = xAt(start);
    canvas_.Line(x + 0.5, top, x + 0.5, top + lineH, style.colour, 1.5);
  }
  canvas_.PopClip();
}

void Painter::Button(ui::ButtonBase& b, const Inherited& in) {
  const draw::Box box = ToBox(Internal::Bounds(b));
  Colour bg = Colour::Argb(LookBrushOr(b, "Background", kButtonBackground));
  auto fgBrush = b.Foreground();
  const Colour fg = Colour::Argb(fgBrush ? fgBrush->Color() : in.foreground);
  const bool radio = b.GetKind() == Kind::RadioButton;
  const bool checked = radio && static_cast<ui::RadioButton&>(b).IsChecked();
  if (checked) {
    auto light = [](const Colour& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; };
    bg = Mix(bg, light(fg) > light(bg) ? Colour{0, 0, 0, 1} : Colour{1, 1, 1, 1}, kCheckedShift);
  }
  if (Internal::Pressed(b)) bg = Mix(bg, {0, 0, 0, 1}, kPressedDarken);
  // The page around the button, read before the button covers it.
  const Colour page = checked ? Rgb(canvas_.Pixel(static_cast<int>(std::lround(box.x)), static_cast<int>(std::lround(box.y))))
                              : Colour{};
  canvas_.FillRect(box, bg);
  if (bg.a >= 1) Note(DrawnItem::What::Cover, b, box);
  Thickness t = LookThickness(b, "BorderThickness");
  std::uint32_t frame;
  if (checked) {
    // A checked button wears a frame, thick enough to tell it from its
    // unchecked neighbours at a glance.
    canvas_.StrokeRect(box, CheckedFrame(fg, page), 3);
  } else if (t.left > 0 && LookBrush(b, "BorderBrush", &frame)) {
    canvas_.StrokeRect(box, Colour::Argb(frame), t.left);
  } else if (radio) {
    canvas_.StrokeRect(box, Colour::Argb(kUncheckedFrame), 1);
  }
  const bool ownContent = !Internal::Children(b).empty();  // the content element draws itself
  Thickness inset = ContentInset(b);
  const draw::Box inner{box.x + inset.left + kLabelAir, box.y + inset.top,
                        std::max(0.0, box.width - inset.left - inset.right - 2 * kLabelAir),
                        std::max(0.0, box.height - inset.top - inset.bottom)};
  draw::TextStyle style = TextStyleFor(b.FontSize(), Internal::Looks(b).count("FontWeight") ? IsBold(b) : in.bold);
  style.colour = fg;
  style.align = AlignOf(LookText(b, "HorizontalContentAlignment", "Center"));
  style.valign = draw::VAlign::Center;
  // A label wraps at its spaces onto the lines the button holds; only what
  // still does not fit ends in "…".
  style.wrap = true;
  style.ellipsis = true;
  const std::u16string caption = b.Text();
  const std::string value = WideToUtf8(b.Content());
  if (caption.empty()) {
    if (!ownContent) Text(b, inner, value, style);
    return;
  }
  if (value.empty() && !ownContent) {
    // A caption with nothing under it is the button's label.
    Text(b, inner, WideToUtf8(caption), style);
    return;
  }
  // The caption's band at the top, the value (or the content element, laid
  // out there) in the rest.
  draw::TextStyle small = style;
  small.size = style.size * kCaptionScale;
  small.wrap = false;
  const double top = CaptionBand(b, inner.width, inner.height);
  const draw::Box upper{inner.x, inner.y, inner.width, top};
  const draw::Box lower{inner.x, inner.y + top, inner.width, inner.height - top};
  Text(b, upper, WideToUtf8(caption), small);
  if (!ownContent) Text(b, lower, value, style);
}

void Painter::Picture(ui::Image& i) {
  const draw::Box b = ToBox(Internal::Bounds(i));
  const int id = i.SourceId();
  if (id == 0) return;
  const draw::Picture* p = PictureFor(id);
  if (p) {
    canvas_.Image(b, *p, StretchOf(LookText(i, "Stretch", "Uniform")));
  } else {
    Placeholder(canvas_, b, id);
  }
  if (drawn_) {
    DrawnItem d;
    d.what = DrawnItem::What::Picture;
    d.element = &i;
    d.box = b;
    d.shown = Shown(b);
    d.imageId = id;
    d.pictureFound = p != nullptr;
    drawn_->push_back(std::move(d));
  }
}

void Painter::Progress(ui::ProgressBar& p) {
  const draw::Box b = ToBox(Internal::Bounds(p));
  canvas_.FillRect(b, Colour::Argb(LookBrushOr(p, "Background", kProgressBackground)));
  const double span = p.Maximum() - p.Minimum();
  const double part = span > 0 ? std::clamp((p.Value() - p.Minimum()) / span, 0.0, 1.0) : 0;
  canvas_.FillRect({b.x, b.y, b.width * part, b.height}, Colour::Argb(LookBrushOr(p, "Foreground", kProgressForeground)));
  std::uint32_t frame;
  if (LookBrush(p, "BorderBrush", &frame)) canvas_.StrokeRect(b, Colour::Argb(frame), 1);
}

void Painter::Item(ui::ListBoxItem& item, const Inherited& in) {
  const Rect& r = Internal::Bounds(item);
  std::uint32_t bg;
  if (item.IsSelected()) {
    canvas_.FillRect(ToBox(r), Colour::Argb(kSelectedRow));
  } else if (LookBrush(item, "Background", &bg)) {
    canvas_.FillRect(ToBox(r), Colour::Argb(bg));
  }
  if (!Internal::Children(item).empty()) return;
  Thickness pad = LookThickness(item, "Padding");
  draw::TextStyle style = TextStyleFor(in.fontSize, in.bold);
  style.colour = Colour::Argb(in.foreground);
  style.valign = draw::VAlign::Center;
  style.ellipsis = true;
  Text(item,
       {r.x + pad.left, r.y + pad.top, std::max(0.0, r.width - pad.left - pad.right),
        std::max(0.0, r.height - pad.top - pad.bottom)},
       WideToUtf8(item.ContentText()), style);
}

void Painter::ScrollBar(ui::ListBox& list) {
  const ListScroll scroll = ListScrollOf(list);
  if (!scroll.bar) return;
  canvas_.FillRect(ToBox(scroll.track), Colour::Argb(kScrollTrack));
  Note(DrawnItem::What::Cover, list, ToBox(scroll.track));
  // The thumb keeps a pixel of track on each side, so it reads as lying in it.
  const Rect& t = scroll.thumb;
  canvas_.FillRect({t.x + 2, t.y + 1, std::max(0.0, t.width - 4), std::max(0.0, t.height - 2)},
                   Colour::Argb(kScrollThumb), 3);
}

}  // namespace

void DrawTree(const Ref<Element>& root, draw::Canvas& canvas, std::vector<DrawnItem>* drawn, DrawTexts texts) {
  canvas.Clear({0, 0, 0, 1});
  if (!root) return;
  UiGuard g(UiLock());
  LayoutTree(*root, Rect{0, 0, static_cast<double>(canvas.Width()), static_cast<double>(canvas.Height())});
  Painter(canvas, drawn, texts).Element(*root, Inherited{});
  if (!drawn) return;
  for (DrawnItem& d : *drawn) {
    if (d.what != DrawnItem::What::Touchable || d.shown.width <= 0 || d.shown.height <= 0) continue;
    Ref<Element> hit = HitTest(root, d.shown.x + d.shown.width / 2, d.shown.y + d.shown.height / 2);
    for (const Element* at = hit.get(); at; at = at->Parent().get()) {
      if (at == d.element) d.reached = true;
    }
  }
}

void DrawScreen(VisualHost& host, draw::Canvas& canvas) { DrawTree(host.RootElement(), canvas); }

HResult SnapScreen(VisualHost& host, const std::string& path, std::string* why) {
  const HostParameters& p = host.Parameters();
  draw::Canvas canvas(p.width > 0 ? p.width : kScreenWidth, p.height > 0 ? p.height : kScreenHeight);
  DrawScreen(host, canvas);
  return canvas.WritePng(path, why) ? S_OK : E_FAIL;
}

std::uint64_t ScreenChangeCount() { return ScreenChanges(); }

double ShrinkShare(const Ref<TextBlock>& block, const std::vector<Ref<Run>>& runs) {
  if (!block) return 1;
  UiGuard g(UiLock());
  const draw::TextStyle style = RunsStyle(*block, Inherited{}, runs);
  const double width = block->Width(), height = block->Height();
  if (!style.shrink || !(style.size > 0) || !(width > 0) || !(height > 0)) return 1;
  std::string text;
  for (const auto& run : runs) {
    if (run) text += WideToUtf8(run->Text());
  }
  if (text.empty()) return 1;
  // Text layout keeps its fonts per thread: one measuring canvas each.
  thread_local draw::Canvas canvas(1, 1);
  return std::min(1.0, canvas.FitText({0, 0, width, height}, text, style).size / style.size);
}

}  // namespace platform::ui

// The layout: gives every element its screen rectangle. The renderer draws
// in these rectangles and the hit test looks in them, so what a touch
// reaches is what is seen at that point. Texts are measured in the font they
// are drawn in.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "platform/core/text.h"
#include "platform/draw/canvas.h"
#include "platform/ui/internal.h"
#include "platform/ui/parsers.h"
#include "platform/ui/render.h"

namespace platform::ui {

namespace {

struct Size {
  double w = 0, h = 0;
};

Rect Inset(const Rect& r, const Thickness& t) {
  return {r.x + t.left, r.y + t.top, std::max(0.0, r.width - t.left - t.right),
          std::max(0.0, r.height - t.top - t.bottom)};
}

// The slot of a button's content: the content's own size, placed by the
// button's content alignment (centred unless the XAML says otherwise).
Rect ContentSlot(Element& button, Element& content, const Rect& inner);

double FontOf(const Element& e) {
  switch (e.GetKind()) {
    case Kind::TextBlock: {
      // Measured in the size it is drawn in: its first run's, when the run gives one.
      const auto& t = static_cast<const TextBlock&>(e);
      if (t.InlineCount() > 0) {
        if (auto run = t.InlineAt(0); run && !std::isnan(run->FontSize())) return run->FontSize();
      }
      return t.FontSize();
    }
    case Kind::TextBox: return static_cast<const TextBox&>(e).FontSize();
    case Kind::Button:
    case Kind::RadioButton: return static_cast<const ButtonBase&>(e).FontSize();
    default: return 14.666;
  }
}

// The size of a text in the font it is drawn in: one line, or wrapped to
// `wrapWidth` when that is not negative. Measured sizes are kept (guarded by
// the runtime lock): a page's texts repeat between layouts.
Size MeasureLine(const std::u16string& text, double fontSize, bool bold, double wrapWidth = -1) {
  static draw::Canvas* scratch = new draw::Canvas(1, 1);
  static std::map<std::tuple<std::u16string, double, bool, double>, Size> cache;
  auto key = std::make_tuple(text, fontSize, bold, wrapWidth);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  if (cache.size() > 4096) cache.clear();
  draw::TextStyle style = TextStyleFor(fontSize, bold);
  style.wrap = wrapWidth >= 0;
  // An empty text still takes a line's height.
  draw::TextSize m = scratch->MeasureText(text.empty() ? " " : WideToUtf8(text), style, wrapWidth);
  Size out{text.empty() ? 0.0 : m.width, m.height};
  cache[key] = out;
  return out;
}

Size TextSizeOf(Element& e) {
  return MeasureLine(DisplayText(e), FontOf(e), IsBold(e));
}

bool Wraps(Element& e) {
  if (e.GetKind() != Kind::TextBlock) return false;
  auto& looks = Internal::Looks(e);
  auto it = looks.find("TextWrapping");
  return it != looks.end() && it->second != "NoWrap";
}

// A wrapping text block's size when it has `width` to fill.
Size WrappedSize(Element& e, double width) {
  return MeasureLine(DisplayText(e), FontOf(e), IsBold(e), std::max(1.0, width));
}

Size Desired(Element& e);

Size WithMargin(Element& e) {
  Size s = Desired(e);
  const Thickness& m = Internal::Margin(e);
  return {std::max(0.0, s.w + m.left + m.right), std::max(0.0, s.h + m.top + m.bottom)};
}

Size Desired(Element& e) {
  if (Internal::Vis(e) != Visibility::Visible) return {};
  // A size set in both directions is the size whatever the content: a list
  // row's content is not measured for it.
  if (!std::isnan(Internal::W(e)) && !std::isnan(Internal::H(e))) {
    return {std::max(Internal::W(e), Internal::MinWidth(e)), std::max(Internal::H(e), Internal::MinHeight(e))};
  }
  Size content;
  auto& ch = Internal::Children(e);
  switch (e.GetKind()) {
    case Kind::TextBlock: content = TextSizeOf(e); break;
    case Kind::TextBox: {
      content = TextSizeOf(e);
      Thickness in = ContentInset(e);
      content.w += 8 + in.left + in.right;
      content.h += in.top + in.bottom;
      break;
    }
    case Kind::Button:
    case Kind::RadioButton: {
      content = ch.empty() ? TextSizeOf(e) : WithMargin(*ch.front());
      std::u16string caption = static_cast<ButtonBase&>(e).Text();
      if (!caption.empty()) {
        Size c = MeasureLine(caption, FontOf(e) * kCaptionScale, false);
        content = {std::max(content.w, c.w), content.h + c.h};
      }
      Thickness in = ContentInset(e);
      content.w += 16 + in.left + in.right;
      content.h += 8 + in.top + in.bottom;
      break;
    }
    case Kind::StackPanel: {
      bool vertical = Internal::StackOrientation(static_cast<StackPanel&>(e)) == Orientation::Vertical;
      for (auto& c : ch) {
        Size s = WithMargin(*c);
        if (vertical) {
          content.w = std::max(content.w, s.w);
          content.h += s.h;
        } else {
          content.h = std::max(content.h, s.h);
          content.w += s.w;
        }
      }
      break;
    }
    case Kind::ListBox:
      for (auto& c : ch) {
        Size s = WithMargin(*c);
        content.w = std::max(content.w, s.w);
        content.h += s.h;
      }
      break;
    case Kind::Canvas:
    case Kind::Image:
    case Kind::Rectangle:
    case Kind::ProgressBar: break;
    default: {
      for (auto& c : ch) {
        Size s = WithMargin(*c);
        content.w = std::max(content.w, s.w);
        content.h = std::max(content.h, s.h);
      }
      Thickness in = ContentInset(e);
      content.w += in.left + in.right;
      content.h += in.top + in.bottom;
      break;
    }
  }
  double w = Internal::W(e), h = Internal::H(e);
  Size out{std::isnan(w) ? content.w : w, std::isnan(h) ? content.h : h};
  out.w = std::max(out.w, Internal::MinWidth(e));
  out.h = std::max(out.h, Internal::MinHeight(e));
  return out;
}

void Arrange(Element& e, const Rect& slot);

// ---- list boxes: rows in a scroll viewer that scrolls by whole rows

std::string BarVisibility(Element& list) {
  auto& looks = Internal::Looks(list);
  auto it = looks.find("ScrollViewer.VerticalScrollBarVisibility");
  return it == looks.end() ? std::string("Auto") : it->second;
}

// A row's height with its margins; a row of a set height is not measured.
double HeightWithMargin(Element& row) {
  const double h = Internal::H(row);
  if (std::isnan(h) || Internal::Vis(row) != Visibility::Visible) return WithMargin(row).h;
  const Thickness& m = Internal::Margin(row);
  return std::max(0.0, std::max(h, Internal::MinHeight(row)) + m.top + m.bottom);
}

double RowHeight(const std::vector<Ref<Element>>& rows, int i) {
  return HeightWithMargin(*rows[static_cast<std::size_t>(i)]);
}

// Whether rows `from` to `to` fit whole in `height`.
bool RowsFit(const std::vector<Ref<Element>>& rows, int from, int to, double height) {
  double sum = 0;
  for (int i = from; i <= to; ++i) sum += RowHeight(rows, i);
  return sum <= height + 0.5;
}

// The topmost row of a list scrolled to its end: the last row at the bottom
// with the rows above it that fit, never one row over empty space.
int LastFirst(const std::vector<Ref<Element>>& rows, double height) {
  const int n = static_cast<int>(rows.size());
  int first = std::max(0, n - 1);
  double sum = n > 0 ? RowHeight(rows, first) : 0;
  while (first > 0 && sum + RowHeight(rows, first - 1) <= height + 0.5) sum += RowHeight(rows, --first);
  return first;
}

int RowsShownFrom(const std::vector<Ref<Element>>& rows, int first, double height) {
  const int n = static_cast<int>(rows.size());
  int last = first;
  double sum = 0;
  while (last < n && sum + RowHeight(rows, last) <= height + 0.5) sum += RowHeight(rows, last++);
  return std::max(last - first, first < n ? 1 : 0);
}

bool BarShown(ListBox& list, const std::vector<Ref<Element>>& rows, double height) {
  const std::string visibility = BarVisibility(list);
  if (visibility == "Visible") return true;
  if (visibility != "Auto") return false;
  // Only as many rows as fill the list are measured: a long list costs no
  // more than a short one here.
  double total = 0;
  for (auto& r : rows) {
    total += HeightWithMargin(*r);
    if (total > height + 0.5) return true;
  }
  return false;
}

// Whether two boxes share some area (a point a touch could land on).
bool Overlaps(const Rect& a, const Rect& b) {
  return std::min(a.x + a.width, b.x + b.width) > std::max(a.x, b.x) &&
         std::min(a.y + a.height, b.y + b.height) > std::max(a.y, b.y);
}

void ArrangeList(ListBox& list, const Rect& b) {
  auto& ch = Internal::Children(list);
  const int n = static_cast<int>(ch.size());
  const Rect view = Inset(b, ContentInset(list));
  // The bar takes its width from the rows, as a XAML scroll viewer's does.
  const double rowWidth = std::max(0.0, view.width - (BarShown(list, ch, view.height) ? kScrollBarWidth : 0));
  int& first = Internal::FirstVisible(list);
  int& target = Internal::ScrollTarget(list);
  first = BarVisibility(list) == "Disabled" ? 0 : std::clamp(first, 0, std::max(0, n - 1));
  if (target >= 0 && target < n) {
    if (target < first) {
      first = target;
    } else if (!RowsFit(ch, first, target, view.height)) {
      // Below the shown rows: it comes to the bottom.
      int top = target;
      double sum = RowHeight(ch, target);
      while (top > first && sum + RowHeight(ch, top - 1) <= view.height + 0.5) sum += RowHeight(ch, --top);
      first = top;
    }
  }
  target = -1;
  first = std::min(first, LastFirst(ch, view.height));
  // Rows scrolled off above, and those that do not fit whole below the
  // shown ones, are laid out outside the list, where its clip hides them;
  // squeezed into what is left they would be drawn over their neighbours.
  double above = view.y;
  for (int i = first - 1; i >= 0; --i) {
    const double h = RowHeight(ch, i);
    above -= h;
    Arrange(*ch[static_cast<std::size_t>(i)], {view.x, above, rowWidth, h});
  }
  double at = view.y;
  bool full = false;
  for (int i = first; i < n; ++i) {
    const double h = RowHeight(ch, i);
    if (!full && at + h > view.y + view.height + 0.5 && i > first) full = true;
    if (full) at = std::max(at, view.y + view.height);
    Arrange(*ch[static_cast<std::size_t>(i)], {view.x, at, rowWidth, h});
    at += h;
  }
  // The rows some of which the list's box shows: drawing and touching look
  // at these alone, so a long list costs them no more than a short one.
  std::size_t from = ch.size(), to = 0;
  for (std::size_t i = 0; i < ch.size(); ++i) {
    if (!Overlaps(Internal::Bounds(*ch[i]), b)) continue;
    from = std::min(from, i);
    to = i + 1;
  }
  Internal::SeenFrom(list) = std::min(from, to);
  Internal::SeenTo(list) = to;
  Internal::SeenOf(list) = ch.size();
}

void ArrangeGrid(Grid& g, const Rect& r) {
  auto rows = Internal::Rows(g);
  auto cols = Internal::Columns(g);
  if (rows.empty()) rows.push_back({});
  if (cols.empty()) cols.push_back({});
  auto& ch = Internal::Children(g);
  auto sizes = [&](const std::vector<GridLength>& defs, double total, bool vertical) {
    std::vector<double> out(defs.size(), 0);
    double fixed = 0, stars = 0;
    for (std::size_t i = 0; i < defs.size(); ++i) {
      if (defs[i].unit == GridLength::Unit::Pixel) {
        out[i] = defs[i].value;
      } else if (defs[i].unit == GridLength::Unit::Auto) {
        for (auto& c : ch) {
          int idx = vertical ? Internal::Row(*c) : Internal::Column(*c);
          int span = vertical ? Internal::RowSpan(*c) : Internal::ColumnSpan(*c);
          if (static_cast<std::size_t>(std::min<int>(idx, static_cast<int>(defs.size()) - 1)) == i && span == 1) {
            Size s = WithMargin(*c);
            out[i] = std::max(out[i], vertical ? s.h : s.w);
          }
        }
      } else {
        stars += defs[i].value;
        continue;
      }
      fixed += out[i];
    }
    double rest = std::max(0.0, total - fixed);
    for (std::size_t i = 0; i < defs.size(); ++i) {
      if (defs[i].unit == GridLength::Unit::Star) out[i] = stars > 0 ? rest * defs[i].value / stars : 0;
    }
    return out;
  };
  std::vector<double> rh = sizes(rows, r.height, true);
  std::vector<double> cw = sizes(cols, r.width, false);
  for (auto& c : ch) {
    int row = std::clamp(Internal::Row(*c), 0, static_cast<int>(rh.size()) - 1);
    int col = std::clamp(Internal::Column(*c), 0, static_cast<int>(cw.size()) - 1);
    int rowEnd = std::min(static_cast<int>(rh.size()), row + Internal::RowSpan(*c));
    int colEnd = std::min(static_cast<int>(cw.size()), col + Internal::ColumnSpan(*c));
    Rect cell{r.x, r.y, 0, 0};
    for (int i = 0; i < row; ++i) cell.y += rh[static_cast<std::size_t>(i)];
    for (int i = 0; i < col; ++i) cell.x += cw[static_cast<std::size_t>(i)];
    for (int i = row; i < rowEnd; ++i) cell.height += rh[static_cast<std::size_t>(i)];
    for (int i = col; i < colEnd; ++i) cell.width += cw[static_cast<std::size_t>(i)];
    Arrange(*c, cell);
  }
}

void Arrange(Element& e, const Rect& slot) {
  Rect& b = Internal::Bounds(e);
  if (Internal::Vis(e) != Visibility::Visible) {
    b = {slot.x, slot.y, 0, 0};
    return;
  }
  const Thickness& m = Internal::Margin(e);
  Rect inner{slot.x + m.left, slot.y + m.top, std::max(0.0, slot.width - m.left - m.right),
             std::max(0.0, slot.height - m.top - m.bottom)};
  double w = Internal::W(e), h = Internal::H(e);
  HorizontalAlignment ha = Internal::HA(e);
  VerticalAlignment va = Internal::VA(e);
  // The element's own size, measured only where its box takes it: a list
  // stretched over its room is not measured over all its rows.
  Size d;
  if ((std::isnan(w) && ha != HorizontalAlignment::Stretch) || (std::isnan(h) && va != VerticalAlignment::Stretch)) {
    d = Desired(e);
    if (Wraps(e)) {
      // A wrapping text takes the lines its width leaves it.
      const double width = std::isnan(w) ? inner.width : w;
      if (d.w > width) d = WrappedSize(e, width);
    }
  }
  double bw = !std::isnan(w) ? w : (ha == HorizontalAlignment::Stretch ? inner.width : std::min(d.w, inner.width));
  double bh = !std::isnan(h) ? h : (va == VerticalAlignment::Stretch ? inner.height : std::min(d.h, inner.height));
  double x = inner.x, y = inner.y;
  if (ha == HorizontalAlignment::Center || (ha == HorizontalAlignment::Stretch && !std::isnan(w))) {
    x += (inner.width - bw) / 2;
  } else if (ha == HorizontalAlignment::Right) {
    x += inner.width - bw;
  }
  if (va == VerticalAlignment::Center || (va == VerticalAlignment::Stretch && !std::isnan(h))) {
    y += (inner.height - bh) / 2;
  } else if (va == VerticalAlignment::Bottom) {
    y += inner.height - bh;
  }
  b = {x, y, bw, bh};
  auto& ch = Internal::Children(e);
  switch (e.GetKind()) {
    case Kind::Grid: ArrangeGrid(static_cast<Grid&>(e), b); break;
    case Kind::StackPanel: {
      bool vertical = Internal::StackOrientation(static_cast<StackPanel&>(e)) == Orientation::Vertical;
      double at = vertical ? b.y : b.x;
      for (auto& c : ch) {
        Size s = WithMargin(*c);
        if (vertical) {
          Arrange(*c, {b.x, at, b.width, s.h});
          at += s.h;
        } else {
          Arrange(*c, {at, b.y, s.w, b.height});
          at += s.w;
        }
      }
      break;
    }
    case Kind::Canvas:
      for (auto& c : ch) {
        Size s = WithMargin(*c);
        Arrange(*c, {b.x + Internal::CanvasLeft(*c), b.y + Internal::CanvasTop(*c), s.w, s.h});
      }
      break;
    case Kind::ListBox: ArrangeList(static_cast<ListBox&>(e), b); break;
    case Kind::Button:
    case Kind::RadioButton: {
      // The content keeps the air from the frame that the button's own
      // label keeps (render.cc: two pixels a side), so a label that fills
      // the button does not touch its frame.
      Rect inner = Inset(b, ContentInset(e));
      inner = {inner.x + kLabelAir, inner.y, std::max(0.0, inner.width - 2 * kLabelAir), inner.height};
      const double top = CaptionBand(e, inner.width, inner.height);
      inner = {inner.x, inner.y + top, inner.width, inner.height - top};
      for (auto& c : ch) Arrange(*c, ContentSlot(e, *c, inner));
      break;
    }
    case Kind::ListBoxItem: {
      // A row's text block (a name put in as a row) sits in the middle of
      // the row's height, as the row's own text does, rather than at its
      // top edge.
      const Rect inner = Inset(b, ContentInset(e));
      for (auto& c : ch) {
        Rect slot = inner;
        if (c->GetKind() == Kind::TextBlock && Internal::VA(*c) == VerticalAlignment::Stretch &&
            std::isnan(Internal::H(*c))) {
          Size s = WithMargin(*c);
          if (Wraps(*c)) {
            const Thickness& m = Internal::Margin(*c);
            const double room = std::max(0.0, inner.width - m.left - m.right);
            if (s.w - m.left - m.right > room) s.h = WrappedSize(*c, room).h + m.top + m.bottom;
          }
          slot.height = std::min(s.h, inner.height);
          slot.y += (inner.height - slot.height) / 2;
        }
        Arrange(*c, slot);
      }
      break;
    }
    default: {
      const Rect inner = Inset(b, ContentInset(e));
      for (auto& c : ch) Arrange(*c, inner);
      break;
    }
  }
}

bool TakesTouches(const Element& e) {
  switch (e.GetKind()) {
    case Kind::Grid:
    case Kind::StackPanel:
    case Kind::Canvas:
    case Kind::Border:
    case Kind::ScrollViewer:
    case Kind::UserControl: {
      // A panel without a background is transparent to touches.
      auto& looks = Internal::Looks(const_cast<Element&>(e));
      return looks.count("Background") != 0;
    }
    default: return true;
  }
}

Ref<Element> Hit(const Ref<Element>& e, double x, double y) {
  if (Internal::Vis(*e) != Visibility::Visible || !Internal::HitTest(*e)) return nullptr;
  // Children are drawn clipped to their parent (a canvas excepted): a point
  // outside the parent shows none of them.
  if (ClipsChildren(*e) && !Internal::Bounds(*e).Contains(x, y)) return nullptr;
  auto order = DrawOrder(*e);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (auto h = Hit(*it, x, y)) return h;
  }
  if (TakesTouches(*e) && Internal::Bounds(*e).Contains(x, y)) return e;
  return nullptr;
}

Rect ContentSlot(Element& button, Element& content, const Rect& inner) {
  auto& looks = Internal::Looks(button);
  auto look = [&](const char* name) {
    auto it = looks.find(name);
    return it == looks.end() ? std::string("Center") : it->second;
  };
  Size s = WithMargin(content);
  if (Wraps(content)) {
    const Thickness& m = Internal::Margin(content);
    const double room = std::max(0.0, inner.width - m.left - m.right);
    if (s.w - m.left - m.right > room) {
      Size wrapped = WrappedSize(content, room);
      s = {wrapped.w + m.left + m.right, wrapped.h + m.top + m.bottom};
    }
  }
  Rect slot = inner;
  const std::string ha = look("HorizontalContentAlignment");
  if (ha != "Stretch") {
    slot.width = std::min(s.w, inner.width);
    if (ha == "Center") slot.x += (inner.width - slot.width) / 2;
    if (ha == "Right") slot.x += inner.width - slot.width;
  }
  const std::string va = look("VerticalContentAlignment");
  if (va != "Stretch") {
    slot.height = std::min(s.h, inner.height);
    if (va == "Center") slot.y += (inner.height - slot.height) / 2;
    if (va == "Bottom") slot.y += inner.height - slot.height;
  }
  return slot;
}

}  // namespace

void MeasuredLine(const std::u16string& text, double fontSize, bool bold, double* width, double* height) {
  const Size s = MeasureLine(text, fontSize, bold);
  *width = s.w;
  *height = s.h;
}

double CaptionHeight(Element& button) {
  if (button.GetKind() != Kind::Button && button.GetKind() != Kind::RadioButton) return 0;
  const std::u16string caption = static_cast<ButtonBase&>(button).Text();
  return caption.empty() ? 0 : MeasureLine(caption, FontOf(button) * kCaptionScale, false).h;
}

double CaptionBand(Element& button, double width, double height) {
  const double caption = CaptionHeight(button);
  if (caption <= 0) return 0;
  // What the content under the caption needs: the content element's height
  // (wrapped as its slot wraps it), or the value's lines at the width.
  double needed = 0;
  auto& ch = Internal::Children(button);
  if (!ch.empty()) {
    const Thickness& m = Internal::Margin(*ch.front());
    needed = WithMargin(*ch.front()).h;
    if (Wraps(*ch.front())) {
      const double room = std::max(0.0, width - m.left - m.right);
      if (Desired(*ch.front()).w > room) needed = WrappedSize(*ch.front(), room).h + m.top + m.bottom;
    }
  } else {
    const std::u16string value = static_cast<ButtonBase&>(button).Content();
    if (!value.empty()) needed = MeasureLine(value, FontOf(button), IsBold(button), std::max(1.0, width)).h;
  }
  // The upper half, as over a one-line value; less, down to the caption's
  // own line, when the content's lines need the room.
  return std::min(height / 2, std::max(caption, height - needed));
}

Thickness LookThickness(Element& e, const char* name) {
  auto& looks = Internal::Looks(e);
  auto it = looks.find(name);
  Thickness t;
  if (it == looks.end()) return t;
  // The few thickness texts a program's XAML holds are parsed once each
  // (guarded by the runtime lock): every row of a list asks for its padding
  // on each layout.
  static auto* parsed = new std::map<std::string, Thickness, std::less<>>();
  if (auto found = parsed->find(it->second); found != parsed->end()) return found->second;
  xaml::ParseThickness(it->second, &t);
  if (parsed->size() < 1024) parsed->emplace(it->second, t);
  return t;
}

double LookNumber(Element& e, const char* name, double fallback) {
  auto& looks = Internal::Looks(e);
  auto it = looks.find(name);
  double v;
  if (it == looks.end() || !xaml::ParseDouble(it->second, &v)) return fallback;
  return v;
}

bool IsBold(Element& e) {
  auto& looks = Internal::Looks(e);
  auto it = looks.find("FontWeight");
  if (it == looks.end()) return false;
  const std::string& w = it->second;
  return w == "SemiBold" || w == "Bold" || w == "ExtraBold" || w == "Black";
}

draw::TextStyle TextStyleFor(double fontSize, bool bold) {
  draw::TextStyle style;
  style.size = fontSize;
  style.bold = bold;
  return style;
}

Thickness ContentInset(Element& e) {
  switch (e.GetKind()) {
    case Kind::Border:
    case Kind::Button:
    case Kind::RadioButton:
    case Kind::TextBox:
    case Kind::ListBox:
    case Kind::ScrollViewer: {
      Thickness b = LookThickness(e, "BorderThickness"), p = LookThickness(e, "Padding");
      return {b.left + p.left, b.top + p.top, b.right + p.right, b.bottom + p.bottom};
    }
    case Kind::ListBoxItem: return LookThickness(e, "Padding");
    default: return {};
  }
}

bool ClipsChildren(const Element& e) { return e.GetKind() != Kind::Canvas; }

std::vector<Ref<Element>> DrawOrder(Element& e) {
  const auto& ch = Internal::Children(e);
  std::vector<Ref<Element>> order;
  if (e.GetKind() == Kind::ListBox && Internal::SeenOf(static_cast<ListBox&>(e)) == ch.size()) {
    auto& list = static_cast<ListBox&>(e);
    const auto at = [&ch](std::size_t i) { return ch.begin() + static_cast<std::ptrdiff_t>(std::min(i, ch.size())); };
    order.assign(at(Internal::SeenFrom(list)), at(Internal::SeenTo(list)));
  } else {
    // Not laid out since its rows changed (or no list): every child.
    order = ch;
  }
  // Each child's index is read once; children already in order (nearly
  // always) are not sorted.
  std::vector<double> z(order.size());
  bool inOrder = true;
  for (std::size_t i = 0; i < order.size(); ++i) {
    z[i] = LookNumber(*order[i], "Canvas.ZIndex", 0);
    if (i > 0 && z[i] < z[i - 1]) inOrder = false;
  }
  if (inOrder) return order;
  std::vector<std::size_t> index(order.size());
  for (std::size_t i = 0; i < index.size(); ++i) index[i] = i;
  std::stable_sort(index.begin(), index.end(), [&z](std::size_t a, std::size_t b) { return z[a] < z[b]; });
  std::vector<Ref<Element>> sorted;
  sorted.reserve(order.size());
  for (std::size_t i : index) sorted.push_back(std::move(order[i]));
  return sorted;
}

namespace {
// The tree laid out last, and the count of layout changes it was laid out
// at (guarded by the runtime lock): a touch and the drawings after it lay
// the same tree out again, which with a long list costs more than the
// drawing. Every change that can move an element counts one; a layout of
// another tree (a part of this one) makes the next one whole.
struct LaidOut {
  const Element* root = nullptr;
  Rect screen;
  std::uint64_t changes = 0;
};
LaidOut gLaidOut;

// Whether the last layout placed `e` where it is now and nothing moved
// since: `e` and its ancestors up to the tree laid out are shown.
bool LaidOutAsItStands(Element& e) {
  if (LayoutChanges() != gLaidOut.changes) return false;
  for (Element* at = &e; at; at = Internal::Parent(*at).lock().get()) {
    if (Internal::Vis(*at) != Visibility::Visible) return false;
    if (at == gLaidOut.root) return true;
  }
  return false;
}
}  // namespace

void LayoutTree(Element& root, const Rect& screen) {
  const Rect& last = gLaidOut.screen;
  if (gLaidOut.root == &root && LayoutChanges() == gLaidOut.changes && last.x == screen.x && last.y == screen.y &&
      last.width == screen.width && last.height == screen.height) {
    return;
  }
  Arrange(root, screen);
  // The boxes may have moved: what was read from them is read again.
  NoteLayoutChange();
  gLaidOut = {&root, screen, LayoutChanges()};
}

void PrepareTexts(const Ref<Element>& root) {
  if (!root) return;
  std::map<std::pair<double, bool>, std::set<char16_t>> uses;
  {
    UiGuard g(UiLock());
    std::vector<Element*> pending{root.get()};
    while (!pending.empty()) {
      Element* e = pending.back();
      pending.pop_back();
      std::u16string text = DisplayText(*e);
      if (!text.empty()) uses[{FontOf(*e), IsBold(*e)}].insert(text.begin(), text.end());
      for (auto& c : Internal::Children(*e)) pending.push_back(c.get());
    }
  }
  draw::Canvas scratch(1, 1);
  for (auto& [font, characters] : uses) {
    scratch.MeasureText(WideToUtf8(std::u16string(characters.begin(), characters.end())),
                        TextStyleFor(font.first, font.second));
  }
}

ListScroll ListScrollOf(ListBox& list) {
  ListScroll out;
  auto& ch = Internal::Children(list);
  const int n = static_cast<int>(ch.size());
  out.viewport = Inset(Internal::Bounds(list), ContentInset(list));
  const double h = out.viewport.height;
  out.bar = Internal::Vis(list) == Visibility::Visible && BarShown(list, ch, h);
  out.first = std::clamp(Internal::FirstVisible(list), 0, std::max(0, n - 1));
  out.maxFirst = BarVisibility(list) == "Disabled" ? 0 : LastFirst(ch, h);
  out.shown = RowsShownFrom(ch, out.first, h);
  out.scrolls = out.maxFirst > 0;
  if (out.bar) {
    out.track = {out.viewport.x + out.viewport.width - kScrollBarWidth, out.viewport.y, kScrollBarWidth, h};
    // The thumb stands for the rows shown, out of all of them, and lies
    // where they lie.
    const double thumb = n > 0 ? std::clamp(h * out.shown / n, std::min(h, kScrollBarWidth), h) : h;
    const double travel = h - thumb;
    const double y = out.maxFirst > 0 ? travel * out.first / out.maxFirst : 0;
    out.thumb = {out.track.x, out.track.y + y, kScrollBarWidth, thumb};
  }
  return out;
}

bool ScrollListTo(ListBox& list, int first) {
  const ListScroll now = ListScrollOf(list);
  first = std::clamp(first, 0, now.maxFirst);
  if (first == now.first) return false;
  Internal::FirstVisible(list) = first;
  NoteScreenChange();
  if (LaidOutAsItStands(list)) {
    // Scrolling moves the list's rows within its box and sizes nothing: the
    // rows alone are placed again, and what was measured from the sizes
    // (the rows' shrink share) holds.
    ArrangeList(list, Internal::Bounds(list));
    return true;
  }
  // Scrolling moves the rows: the kept layout is stale.
  NoteLayoutChange();
  LayoutCurrentHost();
  return true;
}

Ref<ListBox> ListHiding(const Ref<Element>& e) {
  if (!e) return nullptr;
  LayoutCurrentHost();
  const Rect r = Internal::Bounds(*e);
  const double x = r.x + r.width / 2, y = r.y + r.height / 2;
  for (Ref<Element> at = Internal::Parent(*e).lock(); at; at = Internal::Parent(*at).lock()) {
    if (at->GetKind() != Kind::ListBox) continue;
    auto list = std::static_pointer_cast<ListBox>(at);
    if (!ListScrollOf(*list).viewport.Contains(x, y)) return list;
  }
  return nullptr;
}

Ref<Element> HitTest(const Ref<Element>& root, double x, double y) {
  if (!root) return nullptr;
  return Hit(root, x, y);
}

}  // namespace platform::ui

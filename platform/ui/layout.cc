// A minimal layout: enough to give every element a screen rectangle for hit
// testing, taps and the position of a panel click. Sizes of text are
// estimates; nothing is drawn.
#include <algorithm>
#include <cmath>

#include "platform/ui/internal.h"

namespace platform::ui {

namespace {

struct Size {
  double w = 0, h = 0;
};

double FontOf(const Element& e) {
  switch (e.GetKind()) {
    case Kind::TextBlock: return static_cast<const TextBlock&>(e).FontSize();
    case Kind::TextBox: return static_cast<const TextBox&>(e).FontSize();
    case Kind::Button:
    case Kind::RadioButton: return static_cast<const ButtonBase&>(e).FontSize();
    default: return 14.666;
  }
}

Size Desired(Element& e);

Size WithMargin(Element& e) {
  Size s = Desired(e);
  const Thickness& m = Internal::Margin(e);
  return {std::max(0.0, s.w + m.left + m.right), std::max(0.0, s.h + m.top + m.bottom)};
}

Size Desired(Element& e) {
  if (Internal::Vis(e) != Visibility::Visible) return {};
  Size content;
  auto& ch = Internal::Children(e);
  switch (e.GetKind()) {
    case Kind::TextBlock:
    case Kind::TextBox: {
      double f = FontOf(e);
      double len = static_cast<double>(DisplayText(e).size());
      content = {len * f * 0.55 + (e.GetKind() == Kind::TextBox ? 8 : 0), f * 1.33};
      break;
    }
    case Kind::Button:
    case Kind::RadioButton: {
      if (!ch.empty()) {
        content = WithMargin(*ch.front());
      } else {
        double f = FontOf(e);
        content = {static_cast<double>(DisplayText(e).size()) * f * 0.55, f * 1.33};
      }
      content.w += 16;
      content.h += 8;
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
    default:
      for (auto& c : ch) {
        Size s = WithMargin(*c);
        content.w = std::max(content.w, s.w);
        content.h = std::max(content.h, s.h);
      }
      break;
  }
  double w = Internal::W(e), h = Internal::H(e);
  Size out{std::isnan(w) ? content.w : w, std::isnan(h) ? content.h : h};
  out.w = std::max(out.w, Internal::MinWidth(e));
  out.h = std::max(out.h, Internal::MinHeight(e));
  return out;
}

void Arrange(Element& e, const Rect& slot);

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
  Size d = Desired(e);
  double w = Internal::W(e), h = Internal::H(e);
  HorizontalAlignment ha = Internal::HA(e);
  VerticalAlignment va = Internal::VA(e);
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
    case Kind::ListBox: {
      int first = static_cast<ListBox&>(e).FirstVisibleIndex();
      double at = b.y;
      for (std::size_t i = 0; i < ch.size(); ++i) {
        if (static_cast<int>(i) < first) {
          Arrange(*ch[i], {b.x, b.y, 0, 0});
          continue;
        }
        Size s = WithMargin(*ch[i]);
        double hgt = std::max(0.0, std::min(s.h, b.y + b.height - at));
        Arrange(*ch[i], {b.x, at, b.width, hgt});
        at += s.h;
      }
      break;
    }
    default:
      for (auto& c : ch) Arrange(*c, b);
      break;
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
  auto& ch = Internal::Children(*e);
  for (auto it = ch.rbegin(); it != ch.rend(); ++it) {
    if (auto h = Hit(*it, x, y)) return h;
  }
  if (TakesTouches(*e) && Internal::Bounds(*e).Contains(x, y)) return e;
  return nullptr;
}

}  // namespace

void LayoutTree(Element& root, const Rect& screen) { Arrange(root, screen); }

Ref<Element> HitTest(const Ref<Element>& root, double x, double y) {
  if (!root) return nullptr;
  return Hit(root, x, y);
}

}  // namespace platform::ui

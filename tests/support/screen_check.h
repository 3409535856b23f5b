// The screen checker: what a user would call a broken screen, read from the
// geometry of a drawn screen (platform/ui/render.h), never from its pixels:
// a text cut by its box (or ending in "…" where the page does not ask for
// it), a text drawn over another text or a picture, a word broken inside, an
// image id without a picture, and an element that takes touches covered by
// another.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/draw/canvas.h"
#include "platform/ui/render.h"

namespace testing_support {

using platform::draw::Box;
using platform::ui::DrawnItem;

inline Box Meet(const Box& a, const Box& b) {
  const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const double x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}
inline bool Inside(const Box& inner, const Box& outer, double slack = 0) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
         inner.x + inner.width <= outer.x + outer.width + slack &&
         inner.y + inner.height <= outer.y + outer.height + slack;
}
// More than a pixel's sliver in both directions.
inline bool Overlap(const Box& a, const Box& b) {
  const Box m = Meet(a, b);
  return m.width > 1 && m.height > 1;
}

inline std::string Describe(const Box& b) {
  auto n = [](double v) { return std::to_string(static_cast<int>(std::lround(v))); };
  return n(b.width) + "x" + n(b.height) + " at " + n(b.x) + "," + n(b.y);
}

// A name for the element in a message: its x:Name, or its text.
inline std::string NameOf(const DrawnItem& d) {
  std::string name = d.element ? platform::WideToUtf8(d.element->Name()) : std::string();
  if (name.empty()) name = "(unnamed)";
  if (!d.text.empty()) name += " \"" + d.text + "\"";
  return name;
}

// Whether `e` is `outer` or inside it.
inline bool Within(const platform::ui::Element* e, const platform::ui::Element* outer) {
  for (auto at = e ? e->Parent() : nullptr; e; e = at.get(), at = e ? e->Parent() : nullptr) {
    if (e == outer) return true;
  }
  return false;
}

// Where a text's glyphs are seen: inside its box and its ancestors' clip.
inline Box SeenInk(const DrawnItem& d) { return Meet(Meet(d.fit.ink, d.box), d.shown); }

// Whether an opaque fill drawn after the item hides it whole.
inline bool Hidden(const std::vector<DrawnItem>& drawn, std::size_t i) {
  const Box seen = drawn[i].what == DrawnItem::What::Text ? SeenInk(drawn[i]) : drawn[i].shown;
  if (seen.width <= 0 || seen.height <= 0) return true;
  for (std::size_t j = i + 1; j < drawn.size(); ++j) {
    if (drawn[j].what == DrawnItem::What::Cover && drawn[j].element != drawn[i].element &&
        Inside(seen, drawn[j].shown)) {
      return true;
    }
  }
  return false;
}

// The defects of a drawn screen, one line each.
inline std::vector<std::string> ScreenDefects(const std::vector<DrawnItem>& drawn) {
  std::vector<std::string> out;
  using What = DrawnItem::What;
  std::vector<bool> hidden(drawn.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) hidden[i] = Hidden(drawn, i);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const DrawnItem& d = drawn[i];
    if (d.what == What::Picture && !d.pictureFound) {
      out.push_back("image " + std::to_string(d.imageId) + " of " + NameOf(d) + " has no picture");
    }
    if (d.what == What::Touchable && d.shown.width > 0 && d.shown.height > 0 && !d.reached) {
      out.push_back(NameOf(d) + " takes touches but is covered by another element");
    }
    if (d.what == What::Touchable && !hidden[i]) {
      // Two elements that take touches in one place: one is drawn over the
      // other (a list row over the row above), and a touch picks one.
      for (std::size_t j = i + 1; j < drawn.size(); ++j) {
        const DrawnItem& o = drawn[j];
        if (o.what != What::Touchable || hidden[j] || !Overlap(d.shown, o.shown)) continue;
        if (Within(o.element, d.element) || Within(d.element, o.element)) continue;
        out.push_back(NameOf(d) + " and " + NameOf(o) + " take touches in the same place");
      }
    }
    if (d.what != What::Text || hidden[i]) continue;
    if (d.fit.brokenWord) out.push_back(NameOf(d) + " is broken inside a word");
    if (d.fit.ellipsized && !d.ellipsis) out.push_back(NameOf(d) + " is cut to \"…\"");
    const Box room = Meet(d.box, d.shown);
    if (!Inside(d.fit.ink, room, 1)) {
      out.push_back(NameOf(d) + " is cut: drawn wider or taller than its box (drawn " + Describe(d.fit.ink) +
                    " in " + Describe(room) + ")");
    }
    const Box ink = SeenInk(d);
    for (std::size_t j = 0; j < drawn.size(); ++j) {
      const DrawnItem& o = drawn[j];
      if (j == i || hidden[j] || o.element == d.element) continue;
      if (o.what == What::Text && j > i && Overlap(ink, SeenInk(o))) {
        out.push_back(NameOf(d) + " and " + NameOf(o) + " are drawn over each other");
      }
      // A text on a picture that holds it whole (a value in its frame) is
      // meant; a picture reaching into a text is not.
      if (o.what == What::Picture && Overlap(ink, o.shown) && !Inside(ink, o.shown)) {
        out.push_back(NameOf(d) + " and picture " + std::to_string(o.imageId) + " (" + NameOf(o) +
                      ") are drawn over each other");
      }
    }
  }
  return out;
}

}  // namespace testing_support

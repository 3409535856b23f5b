// The screen checker: what a user would call a broken screen, read from the
// geometry of a drawn screen (platform/ui/render.h): a text cut by its box
// (or ending in "…" where the page does not ask for it), a text drawn over
// another text or a picture, a word broken inside, an image id without a
// picture, and an element that takes touches covered by another; and, read
// from its pixels, a text too faint against what is drawn behind it.
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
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

// ---- Texts read together: one row, and a button's own texts ----
//
// Text blocks laid out side by side in one row (a row's label, its ":" and
// its value: boxes of one top and height in one panel) are read as one
// line: each stands on the same baseline, or the smaller hangs above the
// others. And what a button shows is the button's own: a text laid over a
// button from outside it is not lit or framed with it, and sits where the
// button's own caption or value would stand (a tab showing its caption as
// its label with a value laid under it by another element).
inline std::vector<std::string> TextLineDefects(const std::vector<DrawnItem>& drawn,
                                                const std::vector<bool>& hidden) {
  std::vector<std::string> out;
  using What = DrawnItem::What;
  auto readable = [&](std::size_t i) {
    const DrawnItem& d = drawn[i];
    if (d.what != What::Text || hidden[i] || d.fit.lines != 1 || !d.element) return false;
    if (d.element->GetKind() != platform::ui::Kind::TextBlock) return false;
    return d.text.find_first_not_of(' ') != std::string::npos;
  };
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (!readable(i)) continue;
    const DrawnItem& a = drawn[i];
    const Box ia = SeenInk(a);
    for (std::size_t j = i + 1; j < drawn.size(); ++j) {
      if (!readable(j)) continue;
      const DrawnItem& b = drawn[j];
      // Siblings in one row only: texts of separate parts of a page are
      // placed each on its own.
      if (a.element->Parent() != b.element->Parent()) continue;
      if (std::abs(a.box.y - b.box.y) > 0.5 || std::abs(a.box.height - b.box.height) > 0.5) continue;
      const Box ib = SeenInk(b);
      if (Meet(ia, ib).width > 0) continue;  // not side by side
      const double gap = ia.x < ib.x ? ib.x - (ia.x + ia.width) : ia.x - (ib.x + ib.width);
      const double size = std::max(a.fit.size, b.fit.size);
      if (gap > 2 * size) continue;  // too far apart to be read as one line
      // Pango places each size's baseline on a whole pixel of its own.
      if (std::abs(a.fit.baseline - b.fit.baseline) <= 2) continue;
      out.push_back(NameOf(a) + " and " + NameOf(b) + " stand side by side on different baselines (" +
                    std::to_string(static_cast<int>(std::lround(a.fit.baseline))) + " and " +
                    std::to_string(static_cast<int>(std::lround(b.fit.baseline))) + ")");
    }
  }
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const DrawnItem& button = drawn[i];
    if (button.what != What::Touchable || hidden[i] || !button.element) continue;
    for (std::size_t j = i + 1; j < drawn.size(); ++j) {
      const DrawnItem& t = drawn[j];
      if (t.what != What::Text || hidden[j] || t.text.empty() || Within(t.element, button.element)) continue;
      const Box ink = SeenInk(t);
      if (ink.width <= 0 || !Inside(ink, button.shown, 1)) continue;
      out.push_back(NameOf(t) + " is laid over button " + NameOf(button) + " from outside it");
    }
  }
  return out;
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
  for (std::string& d : TextLineDefects(drawn, hidden)) out.push_back(std::move(d));
  return out;
}

// ---- Texts a page keeps in view ----------------------------------------------

// Why the text of the element named `name` is not in view, or nothing when it
// is: it must be drawn, and no opaque element drawn after it may lie over any
// part of it. (A text hidden whole is otherwise taken as hidden on purpose, as
// a view under the panel that replaces it; a text a page keeps in view, as its
// title, is never meant to be covered.)
inline std::string NotInView(const std::vector<DrawnItem>& drawn, const std::string& name) {
  bool found = false;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const DrawnItem& d = drawn[i];
    if (d.what != DrawnItem::What::Text || !d.element || platform::WideToUtf8(d.element->Name()) != name) continue;
    found = true;
    const Box ink = SeenInk(d);
    if (ink.width <= 0 || ink.height <= 0) return NameOf(d) + " is clipped away";
    for (std::size_t j = i + 1; j < drawn.size(); ++j) {
      const DrawnItem& o = drawn[j];
      if (o.what == DrawnItem::What::Cover && o.element != d.element && Overlap(ink, o.shown)) {
        return NameOf(d) + " is covered by " + NameOf(o) + " drawn after it";
      }
    }
  }
  return found ? std::string() : name + " is not drawn";
}

// ---- One set, one size; labels clear of their frame --------------------------

// The button or list row a text belongs to (the text's own element or its
// nearest such ancestor), or null for a free text.
inline const platform::ui::Element* LabelledUnit(const DrawnItem& d) {
  using platform::ui::Kind;
  for (const platform::ui::Element* e = d.element; e; e = e->Parent().get()) {
    const Kind k = e->GetKind();
    if (k == Kind::Button || k == Kind::RadioButton || k == Kind::ListBoxItem) return e;
  }
  return nullptr;
}

// Labels of one set (the buttons of a menu, the rows of a list, the preset
// buttons of a selector: units side by side in one panel, set at one size and
// weight) drawn at different sizes: a label that had to shrink to fit stands
// out beside its neighbours. The set needs a size at which all of them fit.
// A label a page asks to end in "…" is cut, never shrunk, and is not judged.
inline std::vector<std::string> UnevenSetDefects(const std::vector<DrawnItem>& drawn) {
  struct Set {
    const platform::ui::Element* panel;
    long size;
    bool bold;
    bool operator<(const Set& o) const {
      return std::tie(panel, size, bold) < std::tie(o.panel, o.size, o.bold);
    }
  };
  std::map<Set, std::vector<std::size_t>> sets;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const DrawnItem& d = drawn[i];
    if (d.what != DrawnItem::What::Text || d.size <= 0 || Hidden(drawn, i)) continue;
    const platform::ui::Element* unit = LabelledUnit(d);
    if (!unit || !unit->Parent()) continue;
    sets[{unit->Parent().get(), std::lround(d.size * 10), d.bold}].push_back(i);
  }
  std::vector<std::string> out;
  for (const auto& [set, members] : sets) {
    double largest = 0;
    for (std::size_t i : members) largest = std::max(largest, drawn[i].fit.size);
    for (std::size_t i : members) {
      const DrawnItem& d = drawn[i];
      if (d.fit.size >= largest - 0.5) continue;
      out.push_back(NameOf(d) + " is drawn at " + std::to_string(std::lround(d.fit.size)) + " px beside its set at " +
                    std::to_string(std::lround(largest)) + " px");
    }
  }
  return out;
}

// The room a button's label keeps from the button's edge: the frame (up to
// 1.5 px of a checked button's inside it) and a pixel of air.
inline constexpr double kLabelClearance = 3;

// Labels that reach into their button's frame: the button of a drawn label is
// the opaque fill noted for it.
inline std::vector<std::string> FrameDefects(const std::vector<DrawnItem>& drawn) {
  using platform::ui::Kind;
  std::vector<std::string> out;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const DrawnItem& d = drawn[i];
    if (d.what != DrawnItem::What::Text || Hidden(drawn, i)) continue;
    const platform::ui::Element* unit = LabelledUnit(d);
    if (!unit || unit->GetKind() == Kind::ListBoxItem) continue;
    for (std::size_t j = 0; j < i; ++j) {
      const DrawnItem& b = drawn[j];
      if (b.what != DrawnItem::What::Cover || b.element != unit) continue;
      const Box room{b.box.x + kLabelClearance, b.box.y + kLabelClearance,
                     std::max(0.0, b.box.width - 2 * kLabelClearance), std::max(0.0, b.box.height - 2 * kLabelClearance)};
      const Box ink = Meet(d.fit.ink, d.box);
      if (ink.width > 0 && ink.height > 0 && !Inside(ink, room)) {
        out.push_back(NameOf(d) + " touches the frame of its button (drawn " + Describe(ink) + " in " +
                      Describe(b.box) + ")");
      }
      break;
    }
  }
  return out;
}

// How far a row's text may sit from the middle of its row.
inline constexpr double kRowCentreSlack = 3;

// Texts of list rows that sit off the middle of their row's height (at its
// top edge, with the rest of the row empty below): the row of a drawn text is
// the place noted for it as taking touches.
inline std::vector<std::string> RowDefects(const std::vector<DrawnItem>& drawn) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const DrawnItem& d = drawn[i];
    if (d.what != DrawnItem::What::Text || Hidden(drawn, i)) continue;
    const platform::ui::Element* unit = LabelledUnit(d);
    if (!unit || unit->GetKind() != platform::ui::Kind::ListBoxItem) continue;
    for (const DrawnItem& row : drawn) {
      if (row.what != DrawnItem::What::Touchable || row.element != unit) continue;
      const double off = (d.fit.ink.y + d.fit.ink.height / 2) - (row.box.y + row.box.height / 2);
      if (std::abs(off) > kRowCentreSlack) {
        out.push_back(NameOf(d) + " sits " + std::to_string(std::lround(std::abs(off))) + " px " +
                      (off < 0 ? "above" : "below") + " the middle of its row (" + Describe(row.box) + ")");
      }
      break;
    }
  }
  return out;
}

// ---- A value beside its unit --------------------------------------------------

// The widest air between a value and its unit beside it: about two spaces
// of the value's size, as "0.09  Ω" beside a result frame reads.
inline constexpr double kUnitGap = 20;
// The narrowest air between a value and its unit: about a space of the
// unit's size ("1000" with "V" 3 px on reads as the one word "1000V").
inline constexpr double kUnitMinGap = 5;
// The longest text taken for a unit ("A", "mA", "kΩ", "mm2"), in bytes.
inline constexpr std::size_t kLongestUnit = 3;
// How far to the right of a value a text is still beside it.
inline constexpr double kBeside = 80;

// Whether a drawn text reads as a unit: short, one word, starting with a
// letter, and no caption (which ends in ":").
inline bool IsUnit(const std::string& text) {
  if (text.empty() || text.size() > kLongestUnit || text.find(' ') != std::string::npos) return false;
  const unsigned char c = static_cast<unsigned char>(text[0]);
  return !std::isdigit(c) && std::ispunct(c) == 0 && text.back() != ':';
}

// Values drawn far from the unit beside them on their line ("150" in one
// box, "mA" 50 px on in the next) or so close that the two read as one word
// ("1000" with "V" 2 px on): a free text ending in a number, and the next
// text to its right on its line, when that is a unit. (Labels of buttons
// stand in their own frames and are not judged.)
inline std::vector<std::string> UnitGapDefects(const std::vector<DrawnItem>& drawn) {
  std::vector<std::string> out;
  auto free = [&](std::size_t i) {
    const DrawnItem& d = drawn[i];
    return d.what == DrawnItem::What::Text && !d.text.empty() && !LabelledUnit(d) && !Hidden(drawn, i);
  };
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (!free(i) || !std::isdigit(static_cast<unsigned char>(drawn[i].text.back()))) continue;
    const Box vi = SeenInk(drawn[i]);
    std::size_t next = drawn.size();
    double nearest = 0;
    for (std::size_t j = 0; j < drawn.size(); ++j) {
      if (j == i || !free(j)) continue;
      const Box ui = SeenInk(drawn[j]);
      const double gap = ui.x - (vi.x + vi.width);
      const double rows = std::min(vi.y + vi.height, ui.y + ui.height) - std::max(vi.y, ui.y);
      if (gap < 0 || gap > kBeside || rows < 0.5 * std::min(vi.height, ui.height)) continue;
      if (next == drawn.size() || gap < nearest) {
        next = j;
        nearest = gap;
      }
    }
    // A unit is drawn no larger than its value.
    if (next == drawn.size() || !IsUnit(drawn[next].text) || drawn[next].fit.size > drawn[i].fit.size + 0.5 ||
        (nearest <= kUnitGap && nearest >= kUnitMinGap)) {
      continue;
    }
    out.push_back(NameOf(drawn[i]) + " stands " + std::to_string(std::lround(nearest)) + " px from its unit " +
                  NameOf(drawn[next]) + (nearest < kUnitMinGap ? ", too close to read apart" : ""));
  }
  return out;
}

// ---- Texts read apart ----------------------------------------------------------

// The least air between a label ending in ":" and the value to its right
// (">1200" 1 px after "U:" reads as "U>1200").
inline constexpr double kLabelValueGap = kUnitMinGap;
// The least air between two texts on one line that separate parts of a page
// place each on its own (a mode label and a control's date): wider than the
// word spaces inside either ("AUTO RUN" 6 px before "18.12.2026" reads as one
// line of three words).
inline constexpr double kPartsApart = 12;

// Free texts on one line that stand too close to the next text to their
// right to be read apart from it: a label and its value, and texts of
// separate parts. (A value and its unit are judged by UnitGapDefects.)
inline std::vector<std::string> ApartDefects(const std::vector<DrawnItem>& drawn) {
  std::vector<std::string> out;
  auto free = [&](std::size_t i) {
    const DrawnItem& d = drawn[i];
    return d.what == DrawnItem::What::Text && d.element && d.text.find_first_not_of(' ') != std::string::npos &&
           !LabelledUnit(d) && !Hidden(drawn, i);
  };
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    if (!free(i)) continue;
    const Box left = SeenInk(drawn[i]);
    if (left.width <= 0) continue;
    std::size_t next = drawn.size();
    double nearest = 0;
    for (std::size_t j = 0; j < drawn.size(); ++j) {
      if (j == i || !free(j)) continue;
      const Box right = SeenInk(drawn[j]);
      if (right.width <= 0 || right.x + right.width <= left.x + left.width) continue;
      if (right.x < left.x) continue;  // not to the right of it
      const double rows = std::min(left.y + left.height, right.y + right.height) - std::max(left.y, right.y);
      if (rows < 0.5 * std::min(left.height, right.height)) continue;
      const double gap = right.x - (left.x + left.width);
      if (next == drawn.size() || gap < nearest) {
        next = j;
        nearest = gap;
      }
    }
    if (next == drawn.size()) continue;
    const DrawnItem& a = drawn[i];
    const DrawnItem& b = drawn[next];
    const std::string label = a.text.substr(0, a.text.find_last_not_of(' ') + 1);
    if (!label.empty() && label.back() == ':') {
      if (nearest < kLabelValueGap) {
        out.push_back(NameOf(a) + " runs into its value " + NameOf(b) + " (" + std::to_string(std::lround(nearest)) +
                      " px apart)");
      }
      continue;
    }
    // Texts over each other are judged as such; texts of one panel are
    // placed together, as a row's label, colon and value.
    if (nearest < 0 || a.element->Parent() == b.element->Parent()) continue;
    if (std::isdigit(static_cast<unsigned char>(a.text.back())) && IsUnit(b.text)) continue;
    if (nearest < kPartsApart) {
      out.push_back(NameOf(a) + " and " + NameOf(b) + " read as one line (" + std::to_string(std::lround(nearest)) +
                    " px apart)");
    }
  }
  return out;
}

// ---- Contrast, measured on the drawn pixels ----

// The relative luminance of a 0xRRGGBB colour (sRGB, as the accessibility
// guidelines define it).
inline double Luminance(std::uint32_t rgb) {
  auto channel = [](std::uint32_t v) {
    const double c = v / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
}
inline double ContrastRatio(std::uint32_t a, std::uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The least contrast a text needs: large text (bold from 18 px) reads at 3:1,
// every other at 4.5:1.
inline double ContrastNeeded(const DrawnItem& d) { return d.bold && d.fit.size >= 18 ? 3.0 : 4.5; }

// A drawn text's colours: the pixel of its glyphs that stands out most from
// the screen drawn without texts (a glyph's full stroke, free of smoothing),
// and the colour that lies under most of its glyph pixels there.
struct TextColours {
  std::uint32_t text = 0, background = 0;
  bool seen = false;  // any glyph pixel at all
};
inline TextColours MeasureTextColours(const DrawnItem& d, platform::draw::Canvas& full,
                                      platform::draw::Canvas& bare) {
  TextColours out;
  const Box seen = SeenInk(d);
  const int x0 = std::max(0, static_cast<int>(std::floor(seen.x)));
  const int y0 = std::max(0, static_cast<int>(std::floor(seen.y)));
  const int x1 = std::min(full.Width(), static_cast<int>(std::ceil(seen.x + seen.width)));
  const int y1 = std::min(full.Height(), static_cast<int>(std::ceil(seen.y + seen.height)));
  const unsigned char* fp = full.Data();
  const unsigned char* bp = bare.Data();
  const int fs = full.Stride(), bs = bare.Stride();
  auto at = [](const unsigned char* p, int stride, int x, int y) {
    const unsigned char* q = p + y * stride + x * 4;
    return static_cast<std::uint32_t>(q[0]) | static_cast<std::uint32_t>(q[1]) << 8 |
           static_cast<std::uint32_t>(q[2]) << 16;
  };
  auto distance = [](std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return sum;
  };
  std::map<std::uint32_t, int> under;
  int most = -1;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::uint32_t f = at(fp, fs, x, y), b = at(bp, bs, x, y);
      if (f == b) continue;
      ++under[b];
      const int dist = distance(f, b);
      if (dist > most) {
        most = dist;
        out.text = f;
      }
    }
  }
  int count = 0;
  for (const auto& [colour, n] : under) {
    if (n > count) {
      count = n;
      out.background = colour;
    }
  }
  out.seen = count > 0;
  return out;
}

inline std::string Hex(std::uint32_t rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
  return buf;
}

// The texts of a drawn screen too faint to read against what is drawn behind
// them: `full` is the screen as drawn, `bare` the same screen drawn without
// its texts (platform::ui::DrawTexts::No). A disabled control is drawn
// faded to show that it takes no touch, but its texts are judged as any
// other: the parameters a step's page shows locked are read before START.
inline std::vector<std::string> ContrastDefects(const std::vector<DrawnItem>& drawn, platform::draw::Canvas& full,
                                               platform::draw::Canvas& bare) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const DrawnItem& d = drawn[i];
    if (d.what != DrawnItem::What::Text || Hidden(drawn, i)) continue;
    const TextColours c = MeasureTextColours(d, full, bare);
    if (!c.seen) continue;
    const double ratio = ContrastRatio(c.text, c.background);
    if (ratio >= ContrastNeeded(d)) continue;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f:1", ratio);
    out.push_back(NameOf(d) + " is too faint: " + Hex(c.text) + " on " + Hex(c.background) + " is " + buf +
                  ", under " + (ContrastNeeded(d) < 4 ? "3:1" : "4.5:1"));
  }
  return out;
}

}  // namespace testing_support

// Drawing the host window's screen: its visual tree (the page and the
// overlays above it) laid out and drawn into a canvas of the screen's size.
// Reading the tree takes the runtime lock; no page code runs. Programs draw
// on the UI thread: the panel's `snap` and the window do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/result.h"
#include "platform/draw/canvas.h"
#include "platform/ui/element.h"
#include "platform/ui/host.h"

namespace platform::ui {

// One thing of a drawn screen, in drawing order: a text or a picture with
// where it went and how it fit, an opaque fill that hides what was drawn
// before it, or an element that takes touches.
struct DrawnItem {
  enum class What { Text, Picture, Cover, Touchable } what = What::Text;
  const Element* element = nullptr;  // valid while the tree lives
  std::string text;                  // a text's (empty for the others)
  draw::Box box;                     // the box it was laid out in
  draw::Box shown;                   // the part of the box its ancestors do not clip away
  draw::TextFit fit;                 // a text's
  bool bold = false;                 // a text's weight
  double size = 0;                   // a text's size as its element sets it (pixels), before any fitting
  bool ellipsis = false;             // the page lets the text end in "…" (TextTrimming; an entry box always)
  int imageId = 0;                   // a picture's resource id
  bool pictureFound = false;         // whether the program has a picture for it
  bool reached = false;              // Touchable: a touch at the centre of its shown box lands on it
};

// Whether DrawTree draws the texts (and a text box's caret) or only what
// lies under them: the screen without its texts is what a reader sees each
// text against.
enum class DrawTexts { Yes, No };

// Lays out the tree of `root` on the canvas and draws it; with `drawn`,
// notes every text and picture drawn, in drawing order (the screen's
// geometry as a test reads it).
void DrawTree(const Ref<Element>& root, draw::Canvas& canvas, std::vector<DrawnItem>* drawn = nullptr,
              DrawTexts texts = DrawTexts::Yes);
// The host's whole screen.
void DrawScreen(VisualHost& host, draw::Canvas& canvas);
// Writes the host's screen to a PNG file (480 x 272, RGB).
HResult SnapScreen(VisualHost& host, const std::string& path, std::string* why);

// Lays out, on this thread, every face size and weight the texts of the
// tree of `root` use, with every character drawn in it: fontconfig matches
// each size once and the glyphs are loaded now instead of when the thread
// lays out the first page that shows them. Text layout keeps its fonts per
// thread, so the thread that draws the pages calls it.
void PrepareTexts(const Ref<Element>& root);

// The share of its size a text block whose line shrinks to fit its box (a
// line of runs of their own sizes) would be drawn at, held these runs in
// its own width and height: 1 when they fit. A page that shows rows of one
// list in turn sizes them all alike by the least share of its rows.
double ShrinkShare(const Ref<TextBlock>& block, const std::vector<Ref<Run>>& runs);

// Counts every change of the elements that can alter the picture; a screen
// drawn at one count looks the same until the count moves. Any thread.
std::uint64_t ScreenChangeCount();

}  // namespace platform::ui

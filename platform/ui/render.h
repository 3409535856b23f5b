// Drawing the host window's screen: its visual tree (the page and the
// overlays above it) laid out and drawn into a canvas of the screen's size.
// Reading the tree takes the runtime lock; no page code runs. Programs draw
// on the UI thread: the panel's `snap` and the window do.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/result.h"
#include "platform/draw/canvas.h"
#include "platform/ui/element.h"
#include "platform/ui/host.h"

namespace platform::ui {

// Lays out the tree of `root` on the canvas and draws it.
void DrawTree(const Ref<Element>& root, draw::Canvas& canvas);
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

// Counts every change of the elements that can alter the picture; a screen
// drawn at one count looks the same until the count moves. Any thread.
std::uint64_t ScreenChangeCount();

}  // namespace platform::ui

// A window on the display that shows a canvas and reports the mouse and the
// keyboard (SDL2). Every call of one window must come from the thread that
// opened it.
#pragma once

#include <memory>
#include <string>

#include "platform/draw/canvas.h"

namespace platform::draw {

// True when a display can be reached: DISPLAY or WAYLAND_DISPLAY is set.
bool DisplayAvailable();

struct WindowEvent {
  enum class Type { None, Press, Release, Move, KeyDown, KeyUp, Close };
  Type type = Type::None;
  int x = 0, y = 0;  // Press, Release, Move (with the left button down): the point in canvas pixels
  std::string key;   // KeyDown, KeyUp: the key's name ("F1", "Escape", "Return", "A", ...)
};

class Window {
 public:
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens a window of width x height pixels; empty with the reason in `why`.
  static std::unique_ptr<Window> Open(const std::string& title, int width, int height, std::string* why);

  // Shows the canvas (scaled to the window when their sizes differ).
  void Show(Canvas& canvas);
  // Waits up to timeoutMs for one input event; false when none came.
  bool Next(WindowEvent* event, int timeoutMs);

 private:
  Window() = default;
  void* window_ = nullptr;    // SDL_Window
  void* renderer_ = nullptr;  // SDL_Renderer
  void* texture_ = nullptr;   // SDL_Texture
  int width_ = 0, height_ = 0;
};

}  // namespace platform::draw

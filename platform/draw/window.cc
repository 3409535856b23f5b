#include "platform/draw/window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <mutex>

namespace platform::draw {

namespace {

SDL_Window* Win(void* p) { return static_cast<SDL_Window*>(p); }
SDL_Renderer* Ren(void* p) { return static_cast<SDL_Renderer*>(p); }
SDL_Texture* Tex(void* p) { return static_cast<SDL_Texture*>(p); }

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

bool DisplayAvailable() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

Window::~Window() {
  if (texture_) SDL_DestroyTexture(Tex(texture_));
  if (renderer_) SDL_DestroyRenderer(Ren(renderer_));
  if (window_) SDL_DestroyWindow(Win(window_));
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<Window> Window::Open(const std::string& title, int width, int height, std::string* why) {
  auto fail = [&](const std::string& what) -> std::unique_ptr<Window> {
    if (why) *why = what + ": " + SDL_GetError();
    return nullptr;
  };
  // No sound device, no screen saver inhibition: only a picture and input.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no video");
  std::unique_ptr<Window> w(new Window);
  w->width_ = width;
  w->height_ = height;
  w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
  if (!w->window_) return fail("cannot open a window");
  w->renderer_ = SDL_CreateRenderer(Win(w->window_), -1, SDL_RENDERER_SOFTWARE);
  if (!w->renderer_) return fail("cannot draw in the window");
  w->texture_ = SDL_CreateTexture(Ren(w->renderer_), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width,
                                  height);
  if (!w->texture_) return fail("cannot make the window's picture");
  return w;
}

void Window::Show(Canvas& canvas) {
  const unsigned char* data = canvas.Data();
  if (canvas.Width() == width_ && canvas.Height() == height_) {
    SDL_UpdateTexture(Tex(texture_), nullptr, data, canvas.Stride());
  }
  SDL_RenderClear(Ren(renderer_));
  SDL_RenderCopy(Ren(renderer_), Tex(texture_), nullptr, nullptr);
  SDL_RenderPresent(Ren(renderer_));
}

bool Window::Next(WindowEvent* event, int timeoutMs) {
  SDL_Event e;
  while (SDL_WaitEventTimeout(&e, timeoutMs)) {
    *event = {};
    switch (e.type) {
      case SDL_QUIT: event->type = WindowEvent::Type::Close; return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        event->type = e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Type::Press : WindowEvent::Type::Release;
        event->x = e.button.x;
        event->y = e.button.y;
        return true;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.key.repeat) break;
        event->type = e.type == SDL_KEYDOWN ? WindowEvent::Type::KeyDown : WindowEvent::Type::KeyUp;
        event->key = SDL_GetKeyName(e.key.keysym.sym);
        return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          SDL_RenderClear(Ren(renderer_));
          SDL_RenderCopy(Ren(renderer_), Tex(texture_), nullptr, nullptr);
          SDL_RenderPresent(Ren(renderer_));
        }
        break;
      default: break;
    }
    timeoutMs = 0;
  }
  return false;
}

}  // namespace platform::draw

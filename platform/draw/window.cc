#include "platform/draw/window.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <type_traits>

namespace platform::draw {

namespace {

SDL_Window* Win(void* p) { return static_cast<SDL_Window*>(p); }
SDL_Renderer* Ren(void* p) { return static_cast<SDL_Renderer*>(p); }
SDL_Texture* Tex(void* p) { return static_cast<SDL_Texture*>(p); }

// SDL and the display, sound and input libraries it pulls in (about forty)
// are loaded only when a window is opened: a program without a window would
// otherwise map and relocate all of them at every start.
#define KALVOR_SDL_ENTRIES(X)                                                                     \
  X(SetHint) X(InitSubSystem) X(QuitSubSystem) X(GetError) X(CreateWindow) X(DestroyWindow) X(CreateRenderer) \
  X(DestroyRenderer) X(CreateTexture) X(DestroyTexture) X(UpdateTexture) X(RenderClear) X(RenderCopy)        \
  X(RenderPresent) X(WaitEventTimeout) X(GetKeyName)

struct Sdl {
#define KALVOR_SDL_FIELD(name) decltype(&SDL_##name) name;
  KALVOR_SDL_ENTRIES(KALVOR_SDL_FIELD)
#undef KALVOR_SDL_FIELD
};

// The loaded library's entries, or null with the reason in `why`.
const Sdl* LoadSdl(std::string* why) {
  static std::once_flag once;
  static Sdl sdl;
  static bool loaded = false;
  static std::string failure;
  std::call_once(once, [] {
    // SDL's video start asks the D-Bus library for the desktop's session bus
    // (for input methods this window has no use for). With no bus address
    // set and a display at hand, that library forks this process to have
    // dbus-launch start a bus; the child of a fork taken while other threads
    // hold a lock (the sanitizers' allocator, say) can stop for good before
    // its exec, and the opening then waits on it for ever. An address that
    // names no transport fails at once. The first setenv leaves the array
    // other threads may be reading in place.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* e = dlerror();
      failure = std::string("no SDL library: ") + (e ? e : "not found");
      return;
    }
    bool all = true;
    auto get = [&](auto& entry, const char* name) {
      entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(lib, name));
      if (!entry) {
        if (all) failure = std::string("the SDL library lacks ") + name;
        all = false;
      }
    };
#define KALVOR_SDL_GET(name) get(sdl.name, "SDL_" #name);
    KALVOR_SDL_ENTRIES(KALVOR_SDL_GET)
#undef KALVOR_SDL_GET
    loaded = all;
  });
  if (!loaded) {
    if (why) *why = failure;
    return nullptr;
  }
  return &sdl;
}

// Only a window that opened calls in; LoadSdl succeeded before it did.
const Sdl& S() { return *LoadSdl(nullptr); }

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

bool DisplayAvailable() { return Set("DISPLAY") || Set("WAYLAND_DISPLAY"); }

Window::~Window() {
  if (texture_) S().DestroyTexture(Tex(texture_));
  if (renderer_) S().DestroyRenderer(Ren(renderer_));
  if (window_) S().DestroyWindow(Win(window_));
  S().QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<Window> Window::Open(const std::string& title, int width, int height, std::string* why) {
  const Sdl* sdl = LoadSdl(why);
  if (!sdl) return nullptr;
  auto fail = [&](const std::string& what) -> std::unique_ptr<Window> {
    if (why) *why = what + ": " + sdl->GetError();
    return nullptr;
  };
  // No sound device, no screen saver inhibition: only a picture and input.
  sdl->SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The picture goes to the window's own framebuffer. Left to itself, SDL
  // first opens a hidden OpenGL window and context to judge the driver: on a
  // display without a graphics card that loads Mesa's software rasteriser
  // with a thread per core, and the program's start-up waits seconds on it.
  sdl->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (sdl->InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no video");
  std::unique_ptr<Window> w(new Window);
  w->width_ = width;
  w->height_ = height;
  w->window_ = sdl->CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, 0);
  if (!w->window_) return fail("cannot open a window");
  w->renderer_ = sdl->CreateRenderer(Win(w->window_), -1, SDL_RENDERER_SOFTWARE);
  if (!w->renderer_) return fail("cannot draw in the window");
  w->texture_ = sdl->CreateTexture(Ren(w->renderer_), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width,
                                  height);
  if (!w->texture_) return fail("cannot make the window's picture");
  return w;
}

void Window::Show(Canvas& canvas) {
  const unsigned char* data = canvas.Data();
  if (canvas.Width() == width_ && canvas.Height() == height_) {
    S().UpdateTexture(Tex(texture_), nullptr, data, canvas.Stride());
  }
  S().RenderClear(Ren(renderer_));
  S().RenderCopy(Ren(renderer_), Tex(texture_), nullptr, nullptr);
  S().RenderPresent(Ren(renderer_));
}

bool Window::Next(WindowEvent* event, int timeoutMs) {
  SDL_Event e;
  while (S().WaitEventTimeout(&e, timeoutMs)) {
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
      case SDL_MOUSEMOTION:
        if (!(e.motion.state & SDL_BUTTON_LMASK)) break;
        event->type = WindowEvent::Type::Move;
        event->x = e.motion.x;
        event->y = e.motion.y;
        return true;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.key.repeat) break;
        event->type = e.type == SDL_KEYDOWN ? WindowEvent::Type::KeyDown : WindowEvent::Type::KeyUp;
        event->key = S().GetKeyName(e.key.keysym.sym);
        return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          S().RenderClear(Ren(renderer_));
          S().RenderCopy(Ren(renderer_), Tex(texture_), nullptr, nullptr);
          S().RenderPresent(Ren(renderer_));
        }
        break;
      default: break;
    }
    timeoutMs = 0;
  }
  return false;
}

}  // namespace platform::draw

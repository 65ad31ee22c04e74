/*
 * Opens an SDL window with an OpenGL ES 3 context, then measures it and presents what is drawn.
 * Set-up has a fixed order: `Video` checks for a display and starts SDL, then the constructor sets
 * the context attributes, makes the window and the context, and last probes whether a picture
 * survives a present. A missing display, window or context is thrown as an `Error`.
 */
#include "engine/host/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/core/errors.h"
#include "engine/render/viewport.h"

namespace zembrel {
namespace {

constexpr float kShareOfDisplayHeight = 0.88f;
constexpr int kSmallestHeight = 320;

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Presents two frames in shades too close to tell apart, and reads what remains to draw on.
bool KeepsPictureAfterPresent(SDL_Window* window) {
  constexpr Rgba8 kFirst{15, 8, 38, 255};
  constexpr Rgba8 kSecond{15, 8, 39, 255};
  for (const Rgba8 shade : {kFirst, kSecond}) {
    glClearColor(shade.r / 255.0f, shade.g / 255.0f, shade.b / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
  }
  Rgba8 left{};
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &left);
  // Where buffers are swapped, the first shade, blue 38, may be back by now; reading 39 shows that
  // the present left the last picture in place.
  return left == kSecond;
}

int WidthFor(int height) { return static_cast<int>(std::lround(height * kScreenWidth / kScreenHeight)); }

int StartingHeight() {
  SDL_Rect usable{};
  // If SDL cannot tell, the height stays 0 and the minimum is used. A usable height of 1000 gives
  // 880; 300 would give 264, so 320 is taken.
  SDL_GetDisplayUsableBounds(0, &usable);
  return std::max(kSmallestHeight, static_cast<int>(usable.h * kShareOfDisplayHeight));
}

}  // namespace

Window::Video::Video() {
  // SDL_VIDEODRIVER is enough alone, since SDL lets the environment override the driver hint
  // below.
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY") && !IsSet("SDL_VIDEODRIVER")) {
    throw Error("there is no display to open a window on. Start the game from a desktop, or use zembrel-drive");
  }
  // Left to itself SDL would fall back on a driver that shows nothing. Wayland comes first: it is sharp when scaled.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, IsSet("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Long compositions then arrive as SDL_TEXTEDITING_EXT, whose text the receiver must free.
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    throw Error(fmt::format("cannot open the display: {}", SDL_GetError()));
  }
}

Window::Video::~Video() { SDL_Quit(); }

Window::Window() {
  // SDL uses these attributes when it creates the window and the context, so they must be set
  // first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  for (const SDL_GLattr channel : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE}) {
    SDL_GL_SetAttribute(channel, 8);
  }
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  const int height = StartingHeight();
  window.reset(SDL_CreateWindow("Zembrel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WidthFor(height), height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI),
               SDL_DestroyWindow);
  if (window) {
    context.reset(SDL_GL_CreateContext(window.get()), SDL_GL_DeleteContext);
  }
  if (!context) {
    throw Error(fmt::format("cannot open a window with OpenGL ES 3: {}", SDL_GetError()));
  }
  SDL_SetWindowMinimumSize(window.get(), WidthFor(kSmallestHeight), kSmallestHeight);
  // The frame pacer sets the rate; waiting for the display as well would tie the game to its refresh.
  SDL_GL_SetSwapInterval(0);
  // SDL may start with text input on; `UpdateTextInput` starts it when a field wants text.
  SDL_StopTextInput();
  keepsPicture = KeepsPictureAfterPresent(window.get());
}

// Members go in reverse order: the context, then the window, then `video`, whose SDL_Quit must
// come last.
Window::~Window() = default;

void Window::SetIcon(const Bitmap& icon) {
  // The surface borrows the bitmap's pixels, in rows of width * 4 bytes without padding, so they
  // must outlive it. Freeing the surface leaves them alone.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Rgba8*>(icon.pixels.data()), icon.width,
                                                            icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
  SDL_SetWindowIcon(window.get(), surface);
  SDL_FreeSurface(surface);
}

glm::ivec2 Window::SizeInPixels() const {
  glm::ivec2 size;
  SDL_GL_GetDrawableSize(window.get(), &size.x, &size.y);
  return size;
}

glm::ivec2 Window::SizeInPoints() const {
  glm::ivec2 size;
  SDL_GetWindowSize(window.get(), &size.x, &size.y);
  return size;
}

void Window::Present() { SDL_GL_SwapWindow(window.get()); }

}  // namespace zembrel

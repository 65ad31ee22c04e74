#pragma once

#include <memory>

#include "engine/assets/bitmap.h"
#include "engine/core/math.h"

struct SDL_Window;

namespace zembrel {

// The game's resizable portrait window, with a current OpenGL ES 3 context.
class Window {
 public:
  // Throws an `Error` for the player to read when there is no display or it cannot draw.
  Window();
  ~Window();

  void SetIcon(const Bitmap& icon);
  // On a dense display there are several pixels to the point. Pointer events come in points.
  glm::ivec2 SizeInPixels() const;
  glm::ivec2 SizeInPoints() const;
  void Present();
  // Whether the picture drawn before a `Present` is still there after it, as with a software renderer: then a frame
  // need only draw what changed.
  bool KeepsPicture() const { return keepsPicture; }

 private:
  struct Video {
    Video();
    ~Video();
  };

  Video video;
  std::shared_ptr<SDL_Window> window;
  std::shared_ptr<void> context;
  bool keepsPicture = false;
};

}  // namespace zembrel

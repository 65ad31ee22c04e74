#pragma once

namespace zembrel {

// An OpenGL ES 3 context that needs no window and no display, current for as long as it lives. Draw with
// Renderer::Capture. For screenshots in tools and tests.
class OffscreenContext {
 public:
  // Throws when the machine has no EGL driver that can do this.
  OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;
  ~OffscreenContext();

 private:
  void* display = nullptr;
  void* context = nullptr;
};

}  // namespace zembrel

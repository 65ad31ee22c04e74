#pragma once

#include <epoxy/gl.h>

#include "engine/render/offscreen_context.h"
#include "engine/render/renderer.h"

namespace zembrel {

// Draws frames as a window of the usual size would, and shows them to nobody.
class OffscreenWindow {
 public:
  // The buffers go with the context.
  OffscreenWindow() {
    GLuint colors = 0;
    glGenRenderbuffers(1, &colors);
    glBindRenderbuffer(GL_RENDERBUFFER, colors);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    GLuint depths = 0;
    glGenRenderbuffers(1, &depths);
    glBindRenderbuffer(GL_RENDERBUFFER, depths);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colors);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depths);
  }

  // Returns when the picture is complete.
  void Draw(const DrawList& list) {
    renderer.Draw(list, kWidth, kHeight);
    glFinish();
  }

  size_t TextureBytes() const { return renderer.TextureBytes(); }
  size_t MeshTrianglesSent() const { return renderer.MeshTrianglesSent(); }

 private:
  static constexpr int kWidth = 540;
  static constexpr int kHeight = 960;

  OffscreenContext context;
  Renderer renderer;
};

}  // namespace zembrel

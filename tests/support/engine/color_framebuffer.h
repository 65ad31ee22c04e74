#pragma once

#include <epoxy/gl.h>

namespace zembrel::test {

// A framebuffer of colours alone, bound when it is made, for drawing off screen. The context must be current from
// construction to destruction.
class ColorFramebuffer {
 public:
  ColorFramebuffer(int width, int height) {
    glGenRenderbuffers(1, &colors);
    glBindRenderbuffer(GL_RENDERBUFFER, colors);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colors);
  }
  ColorFramebuffer(const ColorFramebuffer&) = delete;
  ColorFramebuffer& operator=(const ColorFramebuffer&) = delete;
  ~ColorFramebuffer() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colors);
  }

  void Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, framebuffer); }

 private:
  GLuint colors = 0;
  GLuint framebuffer = 0;
};

}  // namespace zembrel::test

/*
 * Makes an OpenGL ES 3 context on Mesa's surfaceless EGL platform, current from constructor to
 * destructor.
 */
#include "engine/render/offscreen_context.h"

#include <epoxy/egl.h>

#include "engine/core/errors.h"

namespace zembrel {

// The display is never terminated: that unloads the driver, whose one-time allocations would then look like leaks.
OffscreenContext::OffscreenContext() {
  constexpr EGLint kVersion[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  if (epoxy_has_egl() && epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr);
  }
  if (display && eglInitialize(display, nullptr, nullptr) && eglBindAPI(EGL_OPENGL_ES_API)) {
    context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, kVersion);
  }
  // A failed step above leaves the context null, so this one test reports them all.
  if (!context || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    throw Error("cannot draw without a window: install Mesa's EGL driver (libegl-mesa0)");
  }
}

OffscreenContext::~OffscreenContext() {
  // Unbinding comes first because EGL puts off destroying a context for as long as it is current.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, context);
}

}  // namespace zembrel

// The yardstick of a whole frame, with nothing of the engine: lit spheres that share the triangles of a frame between
// them, placed and turned as a pile of toys, seen by a perspective camera from above, lit at their corners by the
// same formula as the game's meshes, depth tested and with their back faces culled, one draw each; then squares of
// equal size, textured and blended premultiplied, in one draw without depth, covering as many pixels as the frame's
// quads. 540 by 960 pixels off screen, as the benchmarks' window; or in a real window of the game's size, presented 60
// times a second, as the game plays in one.

#include "bare.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <time.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/euler_angles.hpp>

namespace zembrel::bare {
namespace {

// Builds a scene from a frame's counts and measures the drawing of it in two ways: the time of
// each frame off screen, or the processor's share while a window is presented at a steady pace.
// Both entry points make a GL context current before they construct a `Scene`, which uploads all
// its geometry at once and leaves its framebuffer bound. After that a frame just turns the toys,
// sets their matrices and issues the draws. Drawing ends by waiting for the driver, so the figures
// include the work it had queued.
constexpr int kWidth = 540;
constexpr int kHeight = 960;
// These frames are drawn but not measured, so that work the driver puts off until first use stays
// out of the figures.
constexpr int kWarmUpFrames = 30;
constexpr int kQuadTextureSide = 256;

// As the game's meshes lay out their corners.
struct Corner {
  // The fields pack into 36 bytes without gaps (12 + 12 + 8 + 4). `MakeMeshes` passes that size as
  // the stride and takes the offsets from this struct, so the two change together.
  std::array<float, 3> position;
  std::array<float, 3> normal;
  std::array<float, 2> uv;
  std::array<uint8_t, 4> color;
};

constexpr const char* kMeshVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 3) in vec4 color;
uniform mat4 model;
uniform mat4 viewProjection;
uniform mat3 normalMatrix;
uniform vec3 lightDirection;
uniform vec3 eye;
out vec4 vColor;
void main() {
  vec4 world = model * vec4(position, 1.0);
  vec3 n = normalize(normalMatrix * normal);
  float facing = dot(n, lightDirection);
  vec3 toEye = normalize(eye - world.xyz);
  float shine = facing > 0.0 ? pow(max(dot(n, normalize(lightDirection + toEye)), 0.0), 28.0) : 0.0;
  float diffuse = clamp(facing * 0.8 + 0.2, 0.0, 1.0);
  vColor = vec4(color.rgb * (vec3(0.35) + vec3(0.8) * diffuse) + vec3(0.8) * shine * 0.45, color.a);
  gl_Position = viewProjection * world;
})";

// The clamp is needed because the lit colour can exceed 1; it comes before the multiplication by
// alpha, so that the result is properly premultiplied.
constexpr const char* kMeshFragment = R"(#version 300 es
precision highp float;
in vec4 vColor;
out vec4 result;
void main() {
  vec4 c = clamp(vColor, 0.0, 1.0);
  result = vec4(c.rgb * c.a, c.a);
})";

constexpr const char* kQuadVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
out vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = vec4(position, 0.0, 1.0);
})";

// The texture holds plain colours, so they are multiplied by alpha here, as the blending in `Draw`
// expects.
constexpr const char* kQuadFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
uniform sampler2D picture;
out vec4 result;
void main() {
  vec4 c = texture(picture, vUv);
  result = vec4(c.rgb * c.a, c.a);
})";

// Needs a current context. A failure throws with the driver's log, cut to what fits the buffer;
// the array starts zeroed, so the text is terminated.
GLuint Compile(GLenum stage, const char* source) {
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (!compiled) {
    std::array<char, 1024> log{};
    glGetShaderInfoLog(shader, log.size(), nullptr, log.data());
    throw std::runtime_error(std::string("the bare scene's shader does not compile: ") + log.data());
  }
  return shader;
}

GLuint Link(const char* vertex, const char* fragment) {
  const GLuint program = glCreateProgram();
  glAttachShader(program, Compile(GL_VERTEX_SHADER, vertex));
  glAttachShader(program, Compile(GL_FRAGMENT_SHADER, fragment));
  glLinkProgram(program);
  return program;
}

// Stacks and slices of the sphere whose 2 * slices * (stacks - 1) triangles come nearest to `triangles`, among those
// of a round shape (no more than twice as many slices as stacks, nor fewer than half): slivers would cost the driver
// more for each triangle than the game's meshes do.
std::pair<int, int> SphereShape(int triangles) {
  const int wanted = std::max(triangles, 8);
  // This is what remains when no candidate passes: a target of 8 would need 2 slices at 3 stacks,
  // under the least of 3, so the sphere is 3 by 3 with 12 triangles.
  std::pair<int, int> best{3, 3};
  int bestMiss = 1 << 30;
  for (int stacks = 3; stacks <= 96; ++stacks) {
    // For 1000 triangles, 21 stacks give 500 / 20 = 25 slices, which hits the target exactly.
    const int slices = static_cast<int>(std::lround(wanted / (2.0 * (stacks - 1))));
    if (slices < 3 || slices > 2 * stacks || 2 * slices < stacks) continue;
    // The second term prefers slices one above stacks when the counts are equally near. For 1000,
    // both 21 by 25 and 26 by 20 are exact, but they miss by 3 and by 7, so the first wins.
    const int miss = std::abs(2 * slices * (stacks - 1) - wanted) + std::abs(slices - stacks - 1);
    if (miss < bestMiss) std::tie(bestMiss, best) = std::tuple(miss, std::pair(stacks, slices));
  }
  return best;
}

// A context of GLES 3 without a surface, as the game's off-screen window has.
class OwnContext {
 public:
  // Throws if any step fails. As the context has no surface, there is no default framebuffer to
  // draw into, which is why `GlPileFrames` asks the scene for its own.
  OwnContext() {
    constexpr std::array<EGLint, 3> kVersion{EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr);
    if (!display || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_ES_API)) {
      throw std::runtime_error("the bare scene finds no surfaceless EGL display");
    }
    context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, kVersion.data());
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
      throw std::runtime_error("the bare scene cannot make a GLES 3 context");
    }
  }
  OwnContext(const OwnContext&) = delete;
  OwnContext& operator=(const OwnContext&) = delete;
  ~OwnContext() {
    // The context is released first, since EGL puts off destroying one that is still current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
  }

 private:
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

// Draws into the framebuffer that is bound when it is made: its own off screen when `width` and `height` are left at
// the benchmarks' window, or a real window's.
class Scene {
 public:
  Scene(const GlCounts& counts, int width, int height, bool ownFramebuffer)
      : counts(counts), width(width), height(height) {
    // The framebuffer comes first and stays bound; nothing later binds another. The meshes'
    // program is made even without meshes, because `Draw` uses it regardless.
    if (ownFramebuffer) MakeFramebuffer();
    MakeMeshes();
    if (counts.quads > 0) MakeQuads();
  }

  void Frame() {
    Draw();
    glFinish();
  }

  void Draw() {
    glViewport(0, 0, width, height);
    glClearColor(0.9f, 0.85f, 0.8f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The state is set anew in each frame because the quads' pass at the end turns depth testing
    // and culling off.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glUseProgram(meshProgram);
    // With a flush every 10000 triangles and toys of 4000, the flush comes after the third, at
    // 12000, and the count starts again from 0; the surplus is not carried over.
    int unflushed = 0;
    for (size_t i = 0; i < toys.size(); ++i) {
      Toy& toy = toys[i];
      // Each frame adds 0.3 degrees about x and 0, 0.5 or 1 degree about y, depending on the toy's
      // index, so most matrices differ from the frame before. The angles add up over the scene's
      // life, warm-up included.
      toy.angles += glm::radians(glm::vec3(0.3f, 0.5f * static_cast<float>(i % 3), 0));
      const glm::mat4 turn = glm::eulerAngleYXZ(toy.angles.y, toy.angles.x, toy.angles.z);
      const glm::mat4 placed = glm::translate(glm::mat4(1), toy.place) * turn;
      // The turn has no scale, so its upper 3 by 3 part turns normals correctly without an inverse
      // transpose.
      const glm::mat3 normals(turn);
      glUniformMatrix4fv(model, 1, GL_FALSE, glm::value_ptr(placed));
      glUniformMatrix3fv(normalMatrix, 1, GL_FALSE, glm::value_ptr(normals));
      glBindVertexArray(meshArrays[i]);
      glDrawElements(GL_TRIANGLES, meshIndices, GL_UNSIGNED_INT, nullptr);
      unflushed += meshIndices / 3;
      if (counts.flushEvery > 0 && unflushed >= counts.flushEvery) {
        glFlush();
        unflushed = 0;
      }
    }
    if (counts.quads > 0) {
      // Without depth testing the quads lie over all the meshes and blend in the order of their
      // indices.
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_CULL_FACE);
      glEnable(GL_BLEND);
      // The shader's colours are already multiplied by alpha, hence a source factor of one.
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glUseProgram(quadProgram);
      glBindTexture(GL_TEXTURE_2D, quadTexture);
      glBindVertexArray(quadArray);
      glDrawElements(GL_TRIANGLES, counts.quads * 6, GL_UNSIGNED_INT, nullptr);
      glDisable(GL_BLEND);
    }
    // Waits until the drawing is done. Without it a caller's clock would measure little more than
    // the queueing of commands.
    glFinish();
  }

 private:
  struct Toy {
    glm::vec3 place;
    glm::vec3 angles;
  };

  // Nothing samples the picture afterwards, so renderbuffers are enough. The depth has 24 bits, as
  // the window's path requests.
  void MakeFramebuffer() {
    std::array<GLuint, 2> storage{};
    glGenRenderbuffers(2, storage.data());
    glBindRenderbuffer(GL_RENDERBUFFER, storage[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, storage[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, storage[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, storage[1]);
  }

  void MakeMeshes() {
    meshProgram = Link(kMeshVertex, kMeshFragment);
    glUseProgram(meshProgram);
    model = glGetUniformLocation(meshProgram, "model");
    normalMatrix = glGetUniformLocation(meshProgram, "normalMatrix");
    // Without meshes the division below has no divisor. The list of toys stays empty, so `Draw`
    // never needs the uniforms set further down.
    if (counts.meshes == 0) return;

    const auto [stacks, slices] = SphereShape(static_cast<int>(counts.triangles / counts.meshes));
    std::vector<Corner> corners;
    // Both loops include their upper end: the last column repeats the first position to close the
    // seam. A sphere of 21 by 25 has 22 * 26 = 572 corners.
    for (int i = 0; i <= stacks; ++i) {
      for (int j = 0; j <= slices; ++j) {
        const float theta = glm::pi<float>() * static_cast<float>(i) / static_cast<float>(stacks);
        const float phi = glm::two_pi<float>() * static_cast<float>(j) / static_cast<float>(slices);
        const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
        // The sphere's radius is 0.5 and it is centred on its origin, so the unit direction serves
        // as the normal too.
        corners.push_back({{0.5f * n.x, 0.5f * n.y, 0.5f * n.z}, {n.x, n.y, n.z}, {0, 0}, {255, 200, 60, 255}});
      }
    }
    std::vector<uint32_t> indices;
    for (int i = 0; i < stacks; ++i) {
      for (int j = 0; j < slices; ++j) {
        // `a` is a corner on this ring, and `b` the one under it on the next ring, a full row of
        // slices + 1 further on.
        const auto a = static_cast<uint32_t>(i * (slices + 1) + j);
        const auto b = a + static_cast<uint32_t>(slices) + 1;
        // At each pole a whole ring falls into one point, so the triangle with two corners there
        // is left out. For 21 by 25 that makes 19 * 50 + 2 * 25 = 1000. The order of corners is
        // counterclockwise seen from outside, which the culling relies on.
        if (i != 0) indices.insert(indices.end(), {a, a + 1, b});
        if (i != stacks - 1) indices.insert(indices.end(), {a + 1, b + 1, b});
      }
    }
    meshIndices = static_cast<int>(indices.size());
    // Each toy has a mesh of its own.
    meshArrays.resize(static_cast<size_t>(counts.meshes));
    glGenVertexArrays(counts.meshes, meshArrays.data());
    for (const GLuint array : meshArrays) {
      std::array<GLuint, 2> buffers{};
      glGenBuffers(2, buffers.data());
      // The array must be bound before the buffers: it records the index buffer's binding and,
      // through the attribute calls, which buffer the corners come from.
      glBindVertexArray(array);
      glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(Corner)), corners.data(),
                   GL_STATIC_DRAW);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                   GL_STATIC_DRAW);
      const auto attribute = [](GLuint at, int size, GLenum type, bool normalized, size_t offset) {
        glEnableVertexAttribArray(at);
        glVertexAttribPointer(at, size, type, normalized ? GL_TRUE : GL_FALSE, sizeof(Corner),
                              reinterpret_cast<const void*>(offset));
      };
      attribute(0, 3, GL_FLOAT, false, offsetof(Corner, position));
      attribute(1, 3, GL_FLOAT, false, offsetof(Corner, normal));
      attribute(2, 2, GL_FLOAT, false, offsetof(Corner, uv));
      // Normalized, so a byte of 255 reaches the shader as 1.
      attribute(3, 4, GL_UNSIGNED_BYTE, true, offsetof(Corner, color));
    }

    // A fixed seed gives the same places and starting angles in every run with the same number of
    // meshes.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int i = 0; i < counts.meshes; ++i) {
      const glm::vec3 place(-3.2f + 6.4f * unit(random), 0.4f + 2.1f * unit(random), -4.6f + 9.2f * unit(random));
      toys.push_back({place, glm::vec3(unit(random), unit(random), unit(random)) * glm::two_pi<float>()});
    }

    const glm::vec3 eye(0, 18, -4.8f);
    const float pitch = glm::radians(74.0f);
    // Tilted 74 degrees down, the view meets height 1.45, the middle of the toys' range, at about
    // z = -0.05, near the centre of the pile. `up` is the same tilt turned by a right angle.
    const glm::vec3 forward(0, -std::sin(pitch), std::cos(pitch));
    const glm::vec3 up(0, std::cos(pitch), std::sin(pitch));
    const glm::mat4 view = glm::lookAt(eye, eye + forward, up);
    const glm::mat4 projection =
        glm::perspective(glm::radians(44.0f), static_cast<float>(width) / static_cast<float>(height), 1.0f, 60.0f);
    const glm::mat4 viewProjection = projection * view;
    // These go to the program in use, bound at the top of this method. They stay with it, so
    // `Draw` sets just the matrices of each toy.
    glUniformMatrix4fv(glGetUniformLocation(meshProgram, "viewProjection"), 1, GL_FALSE,
                       glm::value_ptr(viewProjection));
    glUniform3f(glGetUniformLocation(meshProgram, "lightDirection"), 0.45f, 0.8f, 0.4f);
    glUniform3fv(glGetUniformLocation(meshProgram, "eye"), 1, glm::value_ptr(eye));
  }

  void MakeQuads() {
    quadProgram = Link(kQuadVertex, kQuadFragment);
    std::vector<uint8_t> texels;
    constexpr int kMiddle = kQuadTextureSide / 2;
    // The radius is 120 texels around a middle of 128, so the disc stays clear of the edges.
    constexpr int kRadius = kQuadTextureSide * 15 / 32;
    for (int y = 0; y < kQuadTextureSide; ++y) {
      for (int x = 0; x < kQuadTextureSide; ++x) {
        // Outside the disc alpha is 0, so those pixels show no change, yet they are still shaded
        // and blended like the rest.
        const bool inside = (x - kMiddle) * (x - kMiddle) + (y - kMiddle) * (y - kMiddle) < kRadius * kRadius;
        texels.insert(texels.end(),
                      {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 128, inside ? uint8_t{255} : uint8_t{0}});
      }
    }
    glGenTextures(1, &quadTexture);
    glBindTexture(GL_TEXTURE_2D, quadTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kQuadTextureSide, kQuadTextureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    // The default filter expects mipmaps; with just one level uploaded, the texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    // Equal squares share the pixels: 1000000 over 4 quads gives a side of 500. The constructor
    // calls this method only when there are quads, so the divisor is above 0.
    const float side = std::sqrt(static_cast<float>(counts.quadPixels) / static_cast<float>(counts.quads));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<float> corners;
    std::vector<uint32_t> indices;
    for (int q = 0; q < counts.quads; ++q) {
      const auto w = static_cast<float>(width);
      const auto h = static_cast<float>(height);
      // A side of 500 in a width of 540 leaves 0 to 40 for the left edge. A square wider than the
      // target starts at 0 rather than at a negative place.
      const float x = unit(random) * std::max(w - side, 0.0f);
      const float y = unit(random) * std::max(h - side, 0.0f);
      // From pixels to clip space, where 0 becomes -1 and the full width 1: pixel 135 of 540 lands
      // at -0.5.
      const float left = x / w * 2 - 1;
      const float bottom = y / h * 2 - 1;
      const float right = (x + side) / w * 2 - 1;
      const float top = (y + side) / h * 2 - 1;
      corners.insert(corners.end(), {left, bottom, 0, 0, right, bottom, 1, 0, right, top, 1, 1, left, top, 0, 1});
      // Each square has four corners of its own: the third begins at corner 8 and is drawn as 8,
      // 9, 10 and 8, 10, 11.
      const auto first = static_cast<uint32_t>(q * 4);
      indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    std::array<GLuint, 2> buffers{};
    glGenVertexArrays(1, &quadArray);
    glBindVertexArray(quadArray);
    glGenBuffers(2, buffers.data());
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(float)), corners.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Each corner is four floats, position then texture place, so the second attribute begins two
    // floats in.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
  }

  GlCounts counts;
  int width;
  int height;
  GLuint meshProgram = 0;
  GLuint quadProgram = 0;
  GLint model = -1;
  GLint normalMatrix = -1;
  std::vector<GLuint> meshArrays;
  int meshIndices = 0;
  GLuint quadArray = 0;
  GLuint quadTexture = 0;
  std::vector<Toy> toys;
};

// Includes threads that the graphics driver runs inside this process, not just the one that draws.
double ProcessorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

std::vector<double> GlPileFrames(const GlCounts& counts, int frames) {
  // The context must exist before the scene and outlive it. The scene deletes none of its GL
  // objects; they go with the context.
  const OwnContext context;
  Scene scene(counts, kWidth, kHeight, true);
  for (int frame = 0; frame < kWarmUpFrames; ++frame) scene.Frame();
  std::vector<double> times;
  for (int frame = 0; frame < frames; ++frame) {
    const auto start = std::chrono::steady_clock::now();
    scene.Frame();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return times;
}

double GlWindowProcessorShare(const GlCounts& counts, int width, int height, double seconds) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(std::string("no display: ") + SDL_GetError());
  // SDL reads these attributes when it makes the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("zembrel-bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_OPENGL);
  // If the window fails, the context stays null too, and the one check below reports either
  // failure.
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) throw std::runtime_error(std::string("cannot open a window with GLES 3: ") + SDL_GetError());
  // Swaps do not wait for the display; the sleeps below set the pace.
  SDL_GL_SetSwapInterval(0);
  double share = 0;
  {
    int pixelsWide = width;
    int pixelsHigh = height;
    // On a dense display the drawable can have more pixels than the window's nominal size, and the
    // scene must fill all of them.
    SDL_GL_GetDrawableSize(window, &pixelsWide, &pixelsHigh);
    Scene scene(counts, pixelsWide, pixelsHigh, false);
    using Clock = std::chrono::steady_clock;
    constexpr auto kFrame = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
    const auto frame = [&] {
      SDL_Event event;
      // The events are discarded, but the queue has to be drained for the window system to see the
      // window as responsive.
      while (SDL_PollEvent(&event)) {
      }
      scene.Draw();
      SDL_GL_SwapWindow(window);
    };
    auto next = Clock::now();
    // Deadlines advance by a fixed step rather than from the end of the last frame, so small
    // delays do not add up. After a late frame the sleep returns at once until the pace is caught
    // up.
    for (int i = 0; i < kWarmUpFrames; ++i, next += kFrame) {
      std::this_thread::sleep_until(next);
      frame();
    }
    const auto start = Clock::now();
    const double busyBefore = ProcessorSeconds();
    // The schedule starts afresh with the measurement, so delays left from warming up do not crowd
    // the first measured frames.
    next = start;
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
      std::this_thread::sleep_until(next);
      next += kFrame;
      frame();
    }
    // Divides by the time that really passed, since the last frame may run beyond `seconds`. 2 s
    // of processor time over 10 s gives 0.2, and several busy threads can bring it above 1.
    share = (ProcessorSeconds() - busyBefore) / std::chrono::duration<double>(Clock::now() - start).count();
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return share;
}

}  // namespace zembrel::bare

#include "engine/render/shaders.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <numeric>
#include "engine/core/errors.h"

#include "engine/assets/texture.h"
#include "engine/render/text/glyph_atlas.h"
#include "engine/render/viewport.h"

namespace zembrel {
namespace {

constexpr const char* kVertexSource = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
layout(location = 3) in vec4 style;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vStyle;
// A pass with a matrix holds world points; one without holds screen points with their depth.
uniform bool hasMatrix;
uniform mat4 worldToClip;

void main() {
  vUv = uv;
  vColor = color;
  vStyle = vec4(style.xy, style.zw / STEPS_PER_TEXEL);
  gl_Position = hasMatrix ? worldToClip * vec4(position, 1.0)
                         : vec4(position.xy / SCREEN_SIZE * 2.0 - 1.0, position.z, 1.0);
})";

constexpr const char* kFragmentSource = R"(
in vec2 vUv;
in vec4 vColor;
flat in vec4 vStyle;  // slot, shading, grow, blur
out vec4 result;
uniform sampler2D textures[SLOTS];

// Leaning towards the larger mipmap keeps shrunk art crisp.
const float kMipBias = -0.4;

float Coverage(float field, vec2 dx, vec2 dy) {
  float texelsPerPixel = sqrt(0.5 * (dot(dx, dx) + dot(dy, dy))) * FIELD_PAGE_SIZE;
  float inside = (field * 2.0 - 1.0) * FIELD_REACH + vStyle.z;
  return clamp(inside / min(texelsPerPixel + vStyle.w, FIELD_REACH) + 0.5, 0.0, 1.0);
}

void main() {
#if SHADING == 0
  result = vColor;
#elif SHADING == 1
  result = vColor * texture(textures[0], vUv, kMipBias);
#elif SHADING == 2
  result = vColor * Coverage(textureLod(textures[0], vUv, 0.0).r, dFdx(vUv), dFdy(vUv));
#else
  vec2 dx = dFdx(vUv);
  vec2 dy = dFdy(vUv);
  vec4 texel;
  // Samplers can be indexed by constants only.
  #define SLOT(n) case n: texel = textureGrad(textures[n], vUv, dx * exp2(kMipBias), dy * exp2(kMipBias)); break;
  switch (int(vStyle.x)) { SLOT(0) SLOT(1) SLOT(2) SLOT(3) SLOT(4) SLOT(5) SLOT(6) SLOT(7) }
  result = vColor * (vStyle.y < 0.5 ? vec4(1.0) : vStyle.y < 1.5 ? texel : vec4(Coverage(texel.r, dx, dy)));
#endif
})";
static_assert(DrawList::kTexturesPerBatch == 8, "the fragment shader lists the slots");

std::string Preamble(std::optional<Shading> only) {
  return fmt::format(
      "#version 300 es\nprecision highp float;\n#define SHADING {}\n#define SLOTS {}\n#define STEPS_PER_TEXEL {:.1f}\n"
      "#define SCREEN_SIZE vec2({:.1f}, {:.1f})\n#define FIELD_REACH {}.0\n#define FIELD_PAGE_SIZE {}.0\n",
      only ? static_cast<int>(*only) : 3, only ? 1 : DrawList::kTexturesPerBatch, DrawList::kStepsPerTexel,
      kScreenWidth, kScreenHeight, kDistanceFieldReach, GlyphAtlas::kFieldPageSize);
}

void Attach(GLuint program, GLenum stage, const std::string& source) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  glAttachShader(program, shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  char log[1024] = "";
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  glDeleteShader(shader);
  if (!compiled) throw Error(fmt::format("the graphics driver cannot compile a shader: {}", log));
}

}  // namespace

unsigned LinkProgram(const std::string& vertexSource, const std::string& fragmentSource) {
  const GLuint program = glCreateProgram();
  Attach(program, GL_VERTEX_SHADER, vertexSource);
  Attach(program, GL_FRAGMENT_SHADER, fragmentSource);
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) throw Error("the graphics driver cannot link the shaders; OpenGL ES 3 is needed");
  return program;
}

unsigned LinkDrawProgram(std::optional<Shading> only) {
  const GLuint program = LinkProgram(Preamble(only) + kVertexSource, Preamble(only) + kFragmentSource);
  GLint units[DrawList::kTexturesPerBatch];
  std::iota(std::begin(units), std::end(units), 0);
  glUseProgram(program);
  glUniform1iv(glGetUniformLocation(program, "textures"), only ? 1 : DrawList::kTexturesPerBatch, units);
  return program;
}

}  // namespace zembrel

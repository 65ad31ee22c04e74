/*
 * Builds the GLSL programs that turn a draw list's vertices into pixels. One vertex source and one
 * fragment source serve every kind of drawing: `Preamble` puts defines in front of them, and the
 * preprocessor keeps only the branch of the chosen shading. The link functions for drawing differ
 * just in the number and flags they hand to `LinkWithSlots`, which links the text and ties each
 * sampler to its texture unit. All of it needs a current context.
 */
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

// Screen points run from 0 to `screenSize` and are mapped to -1 to 1, so a point at half the width
// lands at 0; their depth goes through unchanged as the clip depth. Grow and blur arrive as steps
// and are divided back into texels here.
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
uniform vec2 screenSize;

void main() {
  vUv = uv;
  vColor = color;
  vStyle = vec4(style.xy, style.zw / STEPS_PER_TEXEL);
  gl_Position = hasMatrix ? worldToClip * vec4(position, 1.0)
                         : vec4(position.xy / screenSize * 2.0 - 1.0, position.z, 1.0);
})";

// In `Coverage` a field value of 0.5 is the edge: with no grow it gives 0.5, and without blur the
// ramp is one pixel wide, up to the field's reach. Texels per pixel come from the page size, so
// field pages must have that size. The last branch takes its derivatives before the switch, since
// they are undefined inside branches that differ between pixels; scaling them by exp2(-0.4), about
// 0.76, acts as the bias does elsewhere. The outline's 16 steps of 0.3926991 make one full turn.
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

#if SHADING == 4
uniform vec3 tone;        // hue in turns, saturation and value factors
uniform vec4 edgeColor;   // premultiplied
uniform float edgeWidth;  // in texels
uniform vec4 pictureUv;   // the corners of the picture in its texture

vec3 ToHsv(vec3 c) {
  vec4 k = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
  vec4 p = mix(vec4(c.bg, k.wz), vec4(c.gb, k.xy), step(c.b, c.g));
  vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
  float d = q.x - min(q.w, q.y);
  return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}

vec3 ToRgb(vec3 c) {
  vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
  return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

// Nothing lies outside the picture, whatever its neighbours on the page hold.
float AlphaAt(vec2 uv) {
  bool inside = all(greaterThanEqual(uv, pictureUv.xy)) && all(lessThanEqual(uv, pictureUv.zw));
  return inside ? textureLod(textures[0], uv, 0.0).a : 0.0;
}
#endif

void main() {
#if SHADING == 0
  result = vColor;
#elif SHADING == 1
  // A sampler without mipmaps samples its one level whatever the bias, and opaque white corners change no texel.
#if MIPMAPPED
  vec4 texel = texture(textures[0], vUv, kMipBias);
#else
  vec4 texel = texture(textures[0], vUv);
#endif
#if TINTED
  result = vColor * texel;
#else
  result = texel;
#endif
#elif SHADING == 2
  result = vColor * Coverage(textureLod(textures[0], vUv, 0.0).r, dFdx(vUv), dFdy(vUv));
#elif SHADING == 4
  bool pictured = vStyle.y > 0.5;
  vec4 texel = pictured ? texture(textures[0], vUv, kMipBias) : vec4(1.0);
  vec3 hsv = ToHsv(texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0));
  vec3 rgb = ToRgb(vec3(fract(hsv.x + tone.x), clamp(hsv.y * tone.y, 0.0, 1.0), hsv.z * tone.z));
  result = vColor * vec4(clamp(rgb, 0.0, 1.0) * texel.a, texel.a);
  if (pictured && edgeWidth > 0.0) {
    // The most opaque texel within the width, on two rings, lights the outline beneath the picture.
    vec2 reach = edgeWidth / vec2(textureSize(textures[0], 0));
    float around = 0.0;
    for (int i = 0; i < 16; ++i) {
      vec2 toward = vec2(cos(float(i) * 0.3926991), sin(float(i) * 0.3926991)) * reach;
      around = max(around, max(AlphaAt(vUv + toward), AlphaAt(vUv + toward * 0.5)));
    }
    result += edgeColor * vColor.a * around * (1.0 - texel.a);
  }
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
// The sampler array grows with the constant but the switch is written by hand: a ninth slot would
// match no case and leave `texel` unset.
static_assert(DrawList::kTexturesPerBatch == 8, "the fragment shader lists the slots");

// Shading 0 to 2 draws that one shading from slot 0, 3 every shading from every slot, 4 pictures with an effect.
constexpr int kEveryShading = 3;
// Both numbers must stay clear of the values of `Shading`, which are passed as `SHADING` too.
constexpr int kEffectShading = 4;

// Must come before the source, as `#version` has to open the text. Numbers are written with a
// decimal point because GLSL ES does not turn integers into floats by itself.
std::string Preamble(int shading, PictureCall call) {
  return fmt::format(
      "#version 300 es\nprecision highp float;\n#define SHADING {}\n#define SLOTS {}\n#define STEPS_PER_TEXEL {:.1f}\n"
      "#define FIELD_REACH {}.0\n#define FIELD_PAGE_SIZE {}.0\n#define MIPMAPPED {:d}\n#define TINTED {:d}\n",
      shading, shading == kEveryShading ? DrawList::kTexturesPerBatch : 1, DrawList::kStepsPerTexel,
      kDistanceFieldReach, GlyphAtlas::kFieldPageSize, call.mipmapped, call.tinted);
}

unsigned LinkWithSlots(int shading, PictureCall call = {}) {
  const GLuint program =
      LinkProgram(Preamble(shading, call) + kVertexSource, Preamble(shading, call) + kFragmentSource);
  // The same choice as `SLOTS` in the preamble; the two must change together.
  const int slots = shading == kEveryShading ? DrawList::kTexturesPerBatch : 1;
  GLint units[DrawList::kTexturesPerBatch];
  std::iota(std::begin(units), std::end(units), 0);
  // `glUniform1iv` writes to the program in use, so this comes first. The program stays in use
  // afterwards.
  glUseProgram(program);
  glUniform1iv(glGetUniformLocation(program, "textures"), slots, units);
  return program;
}

void Attach(GLuint program, GLenum stage, const std::string& source) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  glAttachShader(program, shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  // Empty from the start, so the message stays valid when the driver writes nothing.
  char log[1024] = "";
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  // Only marks the shader: it lives on while attached and goes with its program.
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
  // Stages that each compile can still fail together, for instance when an input's type differs
  // from the output that feeds it.
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) throw Error("the graphics driver cannot link the shaders; OpenGL ES 3 is needed");
  return program;
}

// The enumerator's value becomes `SHADING`, so the enum's order and the shader's branches must
// agree.
unsigned LinkDrawProgram(std::optional<Shading> only) {
  return LinkWithSlots(only ? static_cast<int>(*only) : kEveryShading);
}

unsigned LinkPictureProgram(PictureCall call) { return LinkWithSlots(static_cast<int>(Shading::Picture), call); }

// Uniforms start at zero, and a zero `tone` turns every picture black; one that changes nothing is
// (0, 1, 1).
unsigned LinkEffectProgram() { return LinkWithSlots(kEffectShading); }

}  // namespace zembrel

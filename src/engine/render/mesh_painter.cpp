#include "engine/render/mesh_painter.h"

#include <epoxy/gl.h>
#include <fmt/format.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <limits>

#include "engine/render/shaders.h"

namespace zembrel {
namespace {

enum MeshAttribute : unsigned { kMeshPosition, kMeshNormal, kMeshUv, kMeshColor };

// What a draw's program is made for. A software renderer runs both sides of a branch on a uniform, so each variant is
// a program of its own.
using MeshVariant = unsigned;
constexpr MeshVariant kFill = 1;
constexpr MeshVariant kOutline = 2;
constexpr MeshVariant kLit = 4;
constexpr MeshVariant kAdditive = 8;

MeshVariant VariantOf(const MeshDraw& draw, bool outline) {
  MeshVariant variant = draw.fillAmount < 1 ? kFill : 0;
  if (outline) return variant | kOutline;
  if (draw.surface == Surface::Lit) variant |= kLit;
  if (draw.surface == Surface::Additive) variant |= kAdditive;
  return variant;
}

// Lighting is worked out at the corners: a software renderer pays for every instruction per pixel, and rounded
// shapes have corners enough to look smooth.
constexpr const char* kVertexSource = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 3) in vec4 color;
uniform mat4 model;
uniform mat4 viewProjection;
uniform mat3 normalMatrix;
uniform vec4 tint;
uniform vec3 ambient;
uniform vec3 lightDirection;  // towards the light
uniform vec3 lightColor;
uniform vec3 eye;
uniform float outline;  // pixels of the outline's shell
uniform vec2 pixelSize;  // of the viewport, in clip units
out vec4 vColor;
out float vHeight;

void main() {
  vec4 world = model * vec4(position, 1.0);
  vec4 clip = viewProjection * world;
  vec3 n = normalize(normalMatrix * normal);
  vHeight = position.y;
#if OUTLINE
  vec2 away = (viewProjection * vec4(n, 0.0)).xy;
  float reach = length(away);
  if (reach > 1e-6) clip.xy += away / reach * outline * pixelSize * clip.w;
  vColor = tint;
#else
  vec4 base = color * tint;
#if LIT
  float facing = dot(n, lightDirection);
  vec3 toEye = normalize(eye - world.xyz);
  float shine = facing > 0.0 ? pow(max(dot(n, normalize(lightDirection + toEye)), 0.0), 28.0) : 0.0;
  // Light that wraps a little past the edge keeps the far side from going flat, as on soft plastic.
  float diffuse = clamp(facing * 0.8 + 0.2, 0.0, 1.0);
  base.rgb = base.rgb * (ambient + lightColor * diffuse) + lightColor * shine * 0.45;
#endif
  vColor = base;
#endif
  gl_Position = clip;
})";

constexpr const char* kFragmentSource = R"(
in vec4 vColor;
in float vHeight;
uniform float fillTop;
out vec4 result;

void main() {
#if FILL
  if (vHeight > fillTop) discard;
#endif
  vec4 c = clamp(vColor, 0.0, 1.0);
  result = vec4(c.rgb * c.a, ADDITIVE ? 0.0 : c.a);
})";

std::string Preamble(MeshVariant variant) {
  const auto has = [&](MeshVariant bit) { return (variant & bit) != 0 ? 1 : 0; };
  return fmt::format(
      "#version 300 es\nprecision highp float;\n#define FILL {}\n#define OUTLINE {}\n#define LIT {}\n"
      "#define ADDITIVE {}\n",
      has(kFill), has(kOutline), has(kLit), has(kAdditive) ? "true" : "false");
}

void DescribeAttribute(MeshAttribute location, int count, GLenum type, bool normalized, size_t offset) {
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, count, type, normalized, sizeof(LitVertex), reinterpret_cast<const void*>(offset));
}

Vec3 Premultiplied(Color color, float intensity) { return Vec3(color.r, color.g, color.b) * intensity; }

// Meshes not drawn for this many frames give their buffers back, even while they live.
constexpr uint64_t kIdleFramesKept = 120;

// About a tenth of a pile of toys.
constexpr size_t kTrianglesPerShare = 8000;
// Or a quarter of the screen, by the boxes around the draws: a software renderer sets up and bins a triangle at a cost
// that grows with the tiles that it covers, so a frame of a few large meshes (a tower's floors) would otherwise be
// prepared whole before any of it is coloured.
constexpr float kScreensPerShare = 0.25f;
// But no fewer triangles than these: each share wakes the driver's threads and meets them again at its end, which a
// floor or two of large triangles does not repay.
constexpr size_t kLeastTrianglesPerShare = 2000;

// The share of the viewport that a box in clip units covers; the whole of it for a box not known.
float ScreensCovered(const std::optional<Rect>& box) {
  if (!box) return 1;
  const Rect shown = box->Intersection(Rect::FromCorners({-1, -1}, {1, 1}));
  return shown.IsEmpty() ? 0 : shown.Width() * shown.Height() / 4;
}

// The ways that the games draw meshes: the driver makes code of its own for each program, blend and culling, and for
// each face culled. Outlined draws are drawn filled as well.
struct PlayedWay {
  Surface surface;
  bool twoSided;
  float outlineWidth;
};
constexpr std::array kPlayedWays{
    PlayedWay{Surface::Lit, false, 0},         // the floors, the pieces, the toys
    PlayedWay{Surface::Lit, false, 1},         // the pile's toys, outlined
    PlayedWay{Surface::Transparent, true, 0},  // the ball's trail
};

// Enough triangles for facing sets, which the games' meshes have, so that it is sent as theirs are.
std::shared_ptr<TriangleMesh> ReadyingBall() {
  constexpr int kRings = 6;
  constexpr int kSegments = 8;
  auto ball = std::make_shared<TriangleMesh>();
  for (int ring = 0; ring <= kRings; ++ring) {
    const float polar = glm::pi<float>() * static_cast<float>(ring) / kRings;
    for (int segment = 0; segment <= kSegments; ++segment) {
      const float around = glm::two_pi<float>() * static_cast<float>(segment) / kSegments;
      const Vec3 at(std::sin(polar) * std::cos(around), std::cos(polar), std::sin(polar) * std::sin(around));
      ball->vertices.push_back({.position = at * 0.5f, .normal = at});
    }
  }
  for (uint32_t ring = 0; ring < kRings; ++ring) {
    for (uint32_t segment = 0; segment < kSegments; ++segment) {
      const uint32_t top = ring * (kSegments + 1) + segment;
      const uint32_t below = top + kSegments + 1;
      ball->indices.insert(ball->indices.end(), {top, top + 1, below, top + 1, below + 1, below});
    }
  }
  ball->Changed();
  return ball;
}

}  // namespace

MeshPainter::MeshPainter() = default;

MeshPainter::~MeshPainter() {
  for (auto& [key, entry] : buffers) Release(entry);
  for (const Program& program : programs) {
    if (program.name != 0) glDeleteProgram(program.name);
  }
}

MeshPainter::Program MeshPainter::Link(unsigned variant) {
  Program program;
  program.name = LinkProgram(Preamble(variant) + kVertexSource, Preamble(variant) + kFragmentSource);
  const auto at = [&](const char* uniform) { return glGetUniformLocation(program.name, uniform); };
  program.model = at("model");
  program.viewProjection = at("viewProjection");
  program.normalMatrix = at("normalMatrix");
  program.color = at("tint");
  program.ambient = at("ambient");
  program.lightDirection = at("lightDirection");
  program.lightColor = at("lightColor");
  program.eye = at("eye");
  program.outline = at("outline");
  program.pixelSize = at("pixelSize");
  program.fillTop = at("fillTop");
  return program;
}

const MeshPainter::Program& MeshPainter::Use(unsigned variant) {
  Program& program = programs.at(variant);
  if (program.name == 0) program = Link(variant);
  glUseProgram(program.name);
  if (program.frame == frame) return program;
  program.frame = frame;
  glUniformMatrix4fv(program.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform3fv(program.ambient, 1, glm::value_ptr(frameLight.ambient));
  glUniform3fv(program.lightDirection, 1, glm::value_ptr(frameLight.direction));
  glUniform3fv(program.lightColor, 1, glm::value_ptr(frameLight.color));
  glUniform3fv(program.eye, 1, glm::value_ptr(frameLight.eye));
  glUniform2fv(program.pixelSize, 1, glm::value_ptr(pixelSize));
  return program;
}

void MeshPainter::Release(Buffers& entry) {
  glDeleteBuffers(1, &entry.vertexBuffer);
  glDeleteBuffers(1, &entry.indexBuffer);
  glDeleteVertexArrays(1, &entry.vertexArray);
  entry = {};
}

const MeshPainter::Buffers& MeshPainter::Prepare(const std::shared_ptr<const TriangleMesh>& mesh) {
  Buffers& entry = buffers[mesh.get()];
  // Another mesh may have been made where a dead one was.
  if (entry.vertexArray && entry.mesh.lock() != mesh) Release(entry);
  const bool fresh = !entry.vertexArray;
  if (fresh) {
    entry.mesh = mesh;
    glGenVertexArrays(1, &entry.vertexArray);
    glGenBuffers(1, &entry.vertexBuffer);
    glGenBuffers(1, &entry.indexBuffer);
    glBindVertexArray(entry.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, entry.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.indexBuffer);
    DescribeAttribute(kMeshPosition, 3, GL_FLOAT, false, offsetof(LitVertex, position));
    DescribeAttribute(kMeshNormal, 3, GL_FLOAT, false, offsetof(LitVertex, normal));
    DescribeAttribute(kMeshUv, 2, GL_FLOAT, false, offsetof(LitVertex, uv));
    DescribeAttribute(kMeshColor, 4, GL_UNSIGNED_BYTE, true, offsetof(LitVertex, color));
    entry.version = mesh->Version() + 1;
  }
  glBindVertexArray(entry.vertexArray);
  if (entry.version != mesh->Version()) {
    entry.version = mesh->Version();
    entry.indexCount = static_cast<int>(mesh->indices.size());
    glBindBuffer(GL_ARRAY_BUFFER, entry.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->vertices.size() * sizeof(LitVertex)),
                 mesh->vertices.data(), GL_DYNAMIC_DRAW);
    // A mesh that has changed once is likely to change again (particles, say), and is sent whole from then on rather
    // than paying for its sets each time.
    entry.facing = fresh ? std::make_unique<FacingSets>(*mesh) : nullptr;
    if (entry.facing && entry.facing->IsEmpty()) entry.facing.reset();
    const auto whole = static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t));
    const auto sets = static_cast<GLsizeiptr>(entry.facing ? entry.facing->Indices().size() * sizeof(uint16_t) : 0);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, whole + sets, sets ? nullptr : mesh->indices.data(), GL_DYNAMIC_DRAW);
    if (sets) {
      glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, whole, mesh->indices.data());
      glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, whole, sets, entry.facing->Indices().data());
      entry.facing->DropIndices();
    }
  }
  entry.frame = frame;
  return entry;
}

void MeshPainter::Draw(const MeshDrawList& list, Vec2Int viewportPixels, const std::optional<Rect>& reach) {
  ++frame;
  viewProjection = list.worldToClip;
  pixelSize = 2.0f / Vec2(glm::max(viewportPixels, Vec2Int(1)));
  const Lighting& light = list.lighting;
  frameLight = {.ambient = Premultiplied(light.ambient, light.ambientIntensity),
                .direction = -glm::normalize(light.direction),
                .color = Premultiplied(light.color, light.intensity),
                .eye = list.eye};

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  // The world is left-handed, as a camera sees it: x right, y up, z forwards.
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  // A software renderer colours nothing before a flush, and then does it on other threads: handing the opaque
  // meshes over in shares lets those threads colour one share while this one prepares the next.
  size_t unshared = 0;
  // A draw left out is still in the list: its buffers are kept as if it had been drawn.
  const auto shown = [&](const MeshDraw& draw) {
    if (!reach || MayReach(draw, *reach)) return true;
    if (const auto kept = buffers.find(draw.mesh.get()); kept != buffers.end()) kept->second.frame = frame;
    return false;
  };
  float unsharedScreens = 0;
  for (const MeshDraw& draw : list.opaque) {
    if (!shown(draw)) continue;
    unshared += DrawOne(draw, false);
    // The shell's inside faces, pushed out, show only beyond the shape's own edge.
    if (draw.outlineWidth > 0) unshared += DrawOne(draw, true);
    unsharedScreens += ScreensCovered(ClipBox(draw));
    if (unshared >= kTrianglesPerShare ||
        (unsharedScreens >= kScreensPerShare && unshared >= kLeastTrianglesPerShare)) {
      glFlush();
      unshared = 0;
      unsharedScreens = 0;
    }
  }

  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (const MeshDraw& draw : list.transparent) {
    if (shown(draw)) DrawOne(draw, false);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);

  for (auto entry = buffers.begin(); entry != buffers.end();) {
    if (entry->second.mesh.expired() || frame - entry->second.frame > kIdleFramesKept) {
      Release(entry->second);
      entry = buffers.erase(entry);
    } else {
      ++entry;
    }
  }
}

void MeshPainter::Ready() {
  const std::shared_ptr<const TriangleMesh> ball = ReadyingBall();
  MeshDrawList list;
  list.lighting.intensity = 1;
  for (const PlayedWay& way : kPlayedWays) {
    list.Add({.mesh = ball, .surface = way.surface, .twoSided = way.twoSided, .outlineWidth = way.outlineWidth});
  }
  const size_t sentBefore = trianglesSent;
  Draw(list, {1, 1});
  trianglesSent = sentBefore;
  Release(buffers.at(ball.get()));
  buffers.erase(ball.get());
}

std::optional<Rect> MeshPainter::ClipBox(const MeshDraw& draw) const {
  // Bounds are those of the mesh as it is sent; a mesh that never said it changed may hold anything.
  const Box3& bounds = draw.mesh->Bounds();
  if (bounds.IsEmpty()) return std::nullopt;
  const Mat4 toClip = viewProjection * draw.transform;
  Vec2 low(std::numeric_limits<float>::max());
  Vec2 high(std::numeric_limits<float>::lowest());
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 at{corner & 1 ? bounds.max.x : bounds.min.x, corner & 2 ? bounds.max.y : bounds.min.y,
                  corner & 4 ? bounds.max.z : bounds.min.z};
    const Vec4 clip = toClip * Vec4(at, 1);
    if (!(clip.w > 1e-6f)) return std::nullopt;
    low = glm::min(low, Vec2(clip) / clip.w);
    high = glm::max(high, Vec2(clip) / clip.w);
  }
  return Rect::FromCorners(low, high);
}

bool MeshPainter::MayReach(const MeshDraw& draw, const Rect& reach) const {
  const std::optional<Rect> box = ClipBox(draw);
  if (!box) return true;
  // A pixel more for rounding, and the outline's shell pushed out beyond the shape.
  const Vec2 margin = pixelSize * (1 + std::max(draw.outlineWidth, 0.0f));
  const Vec2 low = box->min - margin;
  const Vec2 high = box->Max() + margin;
  const Vec2 reachHigh = reach.Max();
  return low.x < reachHigh.x && reach.min.x < high.x && low.y < reachHigh.y && reach.min.y < high.y;
}

size_t MeshPainter::DrawOne(const MeshDraw& draw, bool outline) {
  const Buffers& entry = Prepare(draw.mesh);
  const Program& program = Use(VariantOf(draw, outline));
  glUniformMatrix4fv(program.model, 1, GL_FALSE, glm::value_ptr(draw.transform));
  const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(draw.transform)));
  glUniformMatrix3fv(program.normalMatrix, 1, GL_FALSE, glm::value_ptr(normals));
  const Color color = outline ? draw.outlineColor : draw.color * draw.tint;
  glUniform4f(program.color, color.r, color.g, color.b, color.a);
  if (outline) glUniform1f(program.outline, draw.outlineWidth);
  if (draw.fillAmount < 1) {
    const Box3& bounds = draw.mesh->Bounds();
    glUniform1f(program.fillTop, bounds.min.y + bounds.Size().y * std::max(draw.fillAmount, 0.0f));
  }
  if (outline) {
    glCullFace(GL_FRONT);
  } else if (draw.twoSided) {
    glDisable(GL_CULL_FACE);
  }
  const FacingSets::Range* facing =
      entry.facing && !outline && !draw.twoSided ? entry.facing->For(EyeOf(viewProjection * draw.transform)) : nullptr;
  if (facing) {
    const size_t at = static_cast<size_t>(entry.indexCount) * sizeof(uint32_t) + facing->first * sizeof(uint16_t);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(facing->count), GL_UNSIGNED_SHORT,
                   reinterpret_cast<const void*>(at));
  } else {
    glDrawElements(GL_TRIANGLES, entry.indexCount, GL_UNSIGNED_INT, nullptr);
  }
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  const size_t sent = (facing ? facing->count : static_cast<size_t>(entry.indexCount)) / 3;
  trianglesSent += sent;
  return sent;
}

}  // namespace zembrel

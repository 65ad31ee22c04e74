#include "engine/render/renderer.h"

#include <epoxy/gl.h>
#include <malloc.h>

#include "engine/assets/texture.h"
#include "engine/core/finally.h"
#include "engine/core/memory.h"
#include "engine/render/shaders.h"
#include "engine/render/viewport.h"

namespace zembrel {
namespace {

using Vertex = DrawList::Vertex;

constexpr Color kLetterboxColor = Color::FromRgb(0x0f0826);
constexpr std::array<uint32_t, 6> kQuadIndices{0, 1, 2, 0, 2, 3};

// A card has memory of its own. A software renderer uses the game's, and pays for every texel that it samples.
constexpr TextureCache::Options kCardTextures{.budgetBytes = 128 << 20, .blendMipmaps = true};
constexpr TextureCache::Options kSoftwareTextures{.budgetBytes = 16 << 20, .blendMipmaps = false};

// A software renderer holds some 30 KB for each change of texture until it has drawn it, and a list of players has
// many hundreds. A game has fewer than this, and never waits.
constexpr int kMostWaitingRuns = 256;

// A software renderer shades the corners of every quad of a draw call, also of those that the scissor then cuts away
// whole. Where only a few quads of a run reach a changed area, those are drawn alone; a call costs about as much as
// this many quads, so a shorter gap between them is drawn through.
constexpr int kMostQuadsSkippedInCall = 32;

// A software renderer takes many megabytes of the game's memory for each frame and gives them back at its end. Handed
// back to the system each time, they return as hundreds of thousands of page faults a second, which cost a pile of
// toys more than its drawing; kept, they are taken again at once.
constexpr int kSoftwareHeapKept = 64 << 20;

// The sides of the picture that the renderer readies its programs in, drawing no pixel of it.
constexpr int kReadyingSide = 4;

bool IsSoftwareRenderer() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string_view renderer = name ? name : "";
  return renderer.starts_with("llvmpipe") || renderer.starts_with("softpipe");
}

void DescribeAttribute(VertexAttribute location, int count, GLenum type, bool normalized, size_t offset) {
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, count, type, normalized, sizeof(Vertex), reinterpret_cast<const void*>(offset));
}

void ClearTo(Color color, GLbitfield alsoClear = 0) {
  glClearColor(color.r, color.g, color.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | alsoClear);
}

// Makes the framebuffer and its colour and depth storage unless they exist, gives the storage that size, and leaves the
// framebuffer bound.
void SizePicture(unsigned& framebuffer, std::array<unsigned, 2>& storage, int width, int height) {
  if (framebuffer == 0) {
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, storage.data());
  }
  glBindRenderbuffer(GL_RENDERBUFFER, storage[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, storage[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, storage[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, storage[1]);
}

Renderer::Program ProgramOf(unsigned id) {
  return {id, glGetUniformLocation(id, "hasMatrix"), glGetUniformLocation(id, "worldToClip"),
          glGetUniformLocation(id, "screenSize")};
}

Renderer::Program ProgramFor(std::optional<Shading> shading) { return ProgramOf(LinkDrawProgram(shading)); }

constexpr Rgba8 kOpaqueWhite{255, 255, 255, 255};

// Whether some corner of the quads is not opaque white.
bool Tinted(std::span<const DrawList::Vertex> corners) {
  return std::ranges::any_of(corners, [](const DrawList::Vertex& corner) { return corner.color != kOpaqueWhite; });
}

// The pixels that the scissor lets through for a clip, counted from the screen's lower left corner.
PixelBox ScissorOf(const Rect& clip, Vec2 pixelsPerUnit) {
  const Vec2Int low(glm::round(clip.min * pixelsPerUnit));
  return {low, glm::max(Vec2Int(glm::round(clip.Max() * pixelsPerUnit)), low)};
}

void ScissorTo(const PixelBox& box, PixelRect area) {
  glScissor(area.x + box.low.x, area.y + box.low.y, box.high.x - box.low.x, box.high.y - box.low.y);
}

// `area` is the screen's place in the framebuffer, counted from the bottom. Within `changed`, when there is one.
void Scissor(Rect clip, PixelRect area, Vec2 screen, const Rect* changed = nullptr) {
  if (changed) clip = clip.Intersection(*changed);
  ScissorTo(ScissorOf(clip, Vec2(area.width, area.height) / screen), area);
}

// Depths in normalized device coordinates are compared with this margin, for the rounding of the depth buffer.
constexpr float kDepthMargin = 1e-4f;

// The nearest and farthest depths of some corners, in normalized device coordinates.
struct DepthSpan {
  float nearest = 1;
  float farthest = -1;

  // False when the corner lies at or behind the eye, where its depth tells nothing.
  bool Add(Vec4 clip) {
    if (clip.w <= 0) return false;
    nearest = std::min(nearest, clip.z / clip.w);
    farthest = std::max(farthest, clip.z / clip.w);
    return true;
  }
};

// Of the corners of the boxes around the draws; none when a corner lies at or behind the eye.
std::optional<DepthSpan> DepthsOf(std::span<const MeshDraw> draws, const Mat4& worldToClip, DepthSpan span = {}) {
  for (const MeshDraw& draw : draws) {
    const Box3& box = draw.mesh->Bounds();
    if (box.IsEmpty()) continue;
    const Mat4 toClip = worldToClip * draw.transform;
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 at((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                    (corner & 4) ? box.max.z : box.min.z);
      if (!span.Add(toClip * Vec4(at, 1))) return std::nullopt;
    }
  }
  return span;
}

// Of the corners of the batches' quads; none when a corner lies at or behind the eye.
std::optional<DepthSpan> DepthsOf(const DrawList& list, std::span<const DrawList::Batch> batches,
                                  const Mat4& worldToClip) {
  DepthSpan span;
  for (const DrawList::Batch& batch : batches) {
    for (const DrawList::Run& run : list.Runs().subspan(batch.firstRun, batch.runCount)) {
      for (const DrawList::Vertex& corner : list.Vertices().subspan(run.firstQuad * 4, run.quadCount * 4)) {
        if (!span.Add(worldToClip * Vec4(corner.position, 1))) return std::nullopt;
      }
    }
  }
  return span;
}

// A pass's first meshes, when they are opaque and lie wholly in front of every quad drawn before them in the pass.
// Drawn ahead of those quads, which test the depth that they leave, the meshes hide the quads' pixels that they cover
// before those are shaded, and the picture stays the same: an opaque mesh replaces what lies behind it.
const DrawList::Meshes* MeshesAhead(const DrawList& list, int passIndex) {
  const DrawList::Pass& pass = list.Passes()[passIndex];
  if (!pass.depthTest || !pass.worldToClip) return nullptr;
  const auto first = std::ranges::find(list.MeshLists(), passIndex, &DrawList::Meshes::pass);
  if (first == list.MeshLists().end() || first->beforeBatch == pass.firstBatch) return nullptr;
  const MeshDrawList& meshes = *first->list;
  if (!meshes.transparent.empty() || meshes.worldToClip != *pass.worldToClip) return nullptr;
  const auto behind = list.Batches().subspan(pass.firstBatch, first->beforeBatch - pass.firstBatch);
  if (std::ranges::any_of(behind, [](const DrawList::Batch& batch) { return !batch.effect.IsNone(); })) return nullptr;
  const std::optional<DepthSpan> meshDepths = DepthsOf(meshes.opaque, meshes.worldToClip);
  const std::optional<DepthSpan> quadDepths = meshDepths ? DepthsOf(list, behind, *pass.worldToClip) : std::nullopt;
  return quadDepths && quadDepths->nearest > meshDepths->farthest + kDepthMargin ? &*first : nullptr;
}

// Where every pixel of a run steps over fewer texels of its page's copy than this, along the screen's x and y, the
// shaders' bias keeps its sampling in the largest level: a sampler without mipmaps draws the same, and a software
// renderer then works out no level for each pixel. The nearest level changes at 1.87 texels.
constexpr float kLargestLevelBelowTexelsPerPixel = 1.75f;

// How a quad's pixels step over its page's copy.
struct QuadSampling {
  float mostTexelsPerPixel = 0;  // along the screen's x or y
  float pixels = 0;              // that the quad covers
};

// Of a quad that is a parallelogram on the screen as in the page, whose steps are the same all over; none where it is
// not (under perspective, say).
std::optional<QuadSampling> SamplingOf(const DrawList& list, int quad, const DrawList::Pass& pass, Vec2 screen,
                                       Vec2 pixelsPerUnit, Vec2 texels) {
  const auto corners = list.Vertices().subspan(static_cast<size_t>(quad) * 4, 4);
  std::array<Vec2, 4> pixels{};
  std::array<Vec2, 4> steps{};
  const float firstW = pass.worldToClip ? (*pass.worldToClip * Vec4(corners[0].position, 1)).w : 1;
  for (int i = 0; i < 4; ++i) {
    Vec2 point(corners[i].position);
    if (pass.worldToClip) {
      const Vec4 clip = *pass.worldToClip * Vec4(corners[i].position, 1);
      if (clip.w <= 0 || std::abs(clip.w - firstW) > 1e-5f * firstW) return std::nullopt;
      point = (Vec2(clip) / clip.w * 0.5f + 0.5f) * screen;
    }
    pixels[i] = point * pixelsPerUnit;
    steps[i] = corners[i].uv * texels;
  }
  const auto parallel = [](const std::array<Vec2, 4>& at) {
    const Vec2 missed = glm::abs(at[0] + at[2] - at[1] - at[3]);
    const float reach = glm::length(at[2] - at[0]);
    return glm::all(glm::lessThanEqual(missed, Vec2(1e-3f * reach + 1e-3f)));
  };
  if (!parallel(pixels) || !parallel(steps)) return std::nullopt;
  const glm::mat2 onScreen(pixels[1] - pixels[0], pixels[3] - pixels[0]);
  const float area = std::abs(glm::determinant(onScreen));
  // A quad with no area draws no pixel.
  if (area < 1e-6f) return QuadSampling{};
  const glm::mat2 perPixel = glm::mat2(steps[1] - steps[0], steps[3] - steps[0]) * glm::inverse(onScreen);
  return QuadSampling{std::max(glm::length(perPixel[0]), glm::length(perPixel[1])), area};
}

// The most texels that a pixel of the run steps over, where every quad of it is such a parallelogram.
std::optional<float> MostTexelsPerPixel(const DrawList& list, const DrawList::Run& run, const DrawList::Pass& pass,
                                        Vec2 screen, Vec2 pixelsPerUnit, Vec2 texels) {
  float most = 0;
  for (int quad = run.firstQuad; quad < run.firstQuad + run.quadCount; ++quad) {
    const std::optional<QuadSampling> sampling = SamplingOf(list, quad, pass, screen, pixelsPerUnit, texels);
    if (!sampling) return std::nullopt;
    most = std::max(most, sampling->mostTexelsPerPixel);
  }
  return most;
}

// Of a page's quads drawn in one call, where some show only the largest level and others do not, a stretch of the
// former covering at least this many pixels is drawn apart, without mipmaps: a call costs less than working out a
// level for each of them.
constexpr float kLeastPixelsDrawnApart = 4096;

// A quad in a pass with no depth test is drawn around the later opaque quads over it where they hide at least this many
// of its pixels for each call that it then takes: a call costs about as much as this many pixels.
constexpr int64_t kLeastPixelsHiddenForACall = 4096;

// A quad is drawn around its covers in at most this many parts.
constexpr size_t kMostPiecesOfAQuad = 8;

// Quads of two runs closer than this, in screen units, may share a pixel.
constexpr float kApartMargin = 0.5f;

// Runs whose bounds meet are compared quad by quad, up to this many pairs of quads a frame; beyond, they are taken to
// meet.
constexpr int kMostQuadPairsCompared = 4096;

// A quad's pixel is coloured when its middle lies within the quad; the driver rounds the corners to a fraction of a
// pixel far finer than this.
constexpr float kSurelyInside = 1.0f / 16;

// Of a quad whose corners lie on the screen at the corners of an upright rectangle, the two triangles cover that
// rectangle whole: the pixels whose middles it surely holds. None for any other quad.
std::optional<PixelBox> SurelyCovered(const DrawList& list, int quad, const DrawList::Pass& pass, Vec2 screen,
                                      Vec2 pixelsPerUnit) {
  std::array<Vec2, 4> at{};
  for (int i = 0; i < 4; ++i) {
    const Vec3 position = list.Vertices()[static_cast<size_t>(quad) * 4 + i].position;
    Vec2 point(position);
    if (pass.worldToClip) {
      const Vec4 clip = *pass.worldToClip * Vec4(position, 1);
      // A corner beyond the near or the far plane is cut away by the driver.
      if (!(clip.w > 1e-6f) || !(std::abs(clip.z) < clip.w)) return std::nullopt;
      point = (Vec2(clip) / clip.w * 0.5f + 0.5f) * screen;
    }
    at[i] = point * pixelsPerUnit;
  }
  // Triangles 0 1 2 and 0 2 3 share the diagonal from 0 to 2, so they cover the rectangle only where 0 and 2 lie at
  // two of its opposite corners and 1 and 3 at the other two: a quad folded onto its diagonal covers nothing.
  const Vec2 low = glm::min(glm::min(at[0], at[1]), glm::min(at[2], at[3]));
  const Vec2 high = glm::max(glm::max(at[0], at[1]), glm::max(at[2], at[3]));
  if (glm::any(glm::lessThan(high - low, Vec2(1)))) return std::nullopt;
  std::array<int, 4> corner{};  // bit 0: at the right, bit 1: at the top
  for (int i = 0; i < 4; ++i) {
    const auto near = [](float x, float y) { return std::abs(x - y) < 1e-3f; };
    if (!(near(at[i].x, low.x) || near(at[i].x, high.x)) || !(near(at[i].y, low.y) || near(at[i].y, high.y))) {
      return std::nullopt;
    }
    corner[i] = (near(at[i].x, high.x) ? 1 : 0) | (near(at[i].y, high.y) ? 2 : 0);
  }
  if ((corner[0] ^ corner[2]) != 3 || (corner[1] ^ corner[3]) != 3 || corner[1] == corner[0] ||
      corner[1] == corner[2]) {
    return std::nullopt;
  }
  const PixelBox box{Vec2Int(glm::ceil(low + kSurelyInside - 0.5f)),
                     Vec2Int(glm::floor(high - kSurelyInside - 0.5f)) + 1};
  if (glm::any(glm::lessThanEqual(box.high, box.low))) return std::nullopt;
  return box;
}

// What is left of `from` outside `cut`, in at most four boxes added to `into`.
void AddOutside(const PixelBox& from, const PixelBox& cut, std::vector<PixelBox>& into) {
  const PixelBox met = from.Intersection(cut);
  if (met.IsEmpty()) {
    into.push_back(from);
    return;
  }
  if (from.low.y < met.low.y) into.push_back({from.low, {from.high.x, met.low.y}});
  if (met.high.y < from.high.y) into.push_back({{from.low.x, met.high.y}, from.high});
  if (from.low.x < met.low.x) into.push_back({{from.low.x, met.low.y}, {met.low.x, met.high.y}});
  if (met.high.x < from.high.x) into.push_back({{met.high.x, met.low.y}, {from.high.x, met.high.y}});
}

bool MayMeet(const Rect& a, const Rect& b) {
  return a.min.x < b.Max().x + kApartMargin && b.min.x < a.Max().x + kApartMargin &&
         a.min.y < b.Max().y + kApartMargin && b.min.y < a.Max().y + kApartMargin;
}

void DrawQuads(int first, int count) {
  glDrawElements(GL_TRIANGLES, count * static_cast<int>(kQuadIndices.size()), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(first * sizeof kQuadIndices));
}

}  // namespace

Renderer::Renderer(Strategy strategy, Readying readying)
    : simpleShaders(strategy == Strategy::Detect ? IsSoftwareRenderer() : strategy == Strategy::SimpleShaders),
      textures(simpleShaders ? kSoftwareTextures : kCardTextures) {
  if (simpleShaders) mallopt(M_TRIM_THRESHOLD, kSoftwareHeapKept);
  if (simpleShaders) {
    for (const Shading shading : {Shading::Plain, Shading::DistanceField}) programs[shading] = ProgramFor(shading);
    for (const bool mipmapped : {false, true}) {
      for (const bool tinted : {false, true}) {
        const PictureCall call{.mipmapped = mipmapped, .tinted = tinted};
        pictureCalls[call] = ProgramOf(LinkPictureProgram(call));
      }
    }
  } else {
    programs[std::nullopt] = ProgramFor(std::nullopt);
  }
  glReleaseShaderCompiler();
  if (simpleShaders) {
    glGenSamplers(1, &largestLevelSampler);
    glSamplerParameteri(largestLevelSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(largestLevelSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(largestLevelSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(largestLevelSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  glGenVertexArrays(1, &vertexArray);
  glGenBuffers(1, &vertexBuffer);
  glGenBuffers(1, &indexBuffer);
  glBindVertexArray(vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
  DescribeAttribute(kPositionAttribute, 3, GL_FLOAT, false, offsetof(Vertex, position));
  DescribeAttribute(kUvAttribute, 2, GL_FLOAT, false, offsetof(Vertex, uv));
  DescribeAttribute(kColorAttribute, 4, GL_UNSIGNED_BYTE, true, offsetof(Vertex, color));
  DescribeAttribute(kStyleAttribute, 4, GL_UNSIGNED_BYTE, false, offsetof(Vertex, slot));
  if (readying == Readying::AtMaking) Ready();
}

void Renderer::Ready() {
  if (std::exchange(readied, true)) return;
  if (simpleShaders) ReadyDrawing();
  // Making the programs runs much code once, a software renderer's compiler most of all, and its pages stay resident.
  LetGoOfCodePages();
}

Renderer::~Renderer() {
  for (auto [framebuffer, storage] :
       {std::pair(keptFramebuffer, keptStorage), std::pair(captureFramebuffer, captureStorage)}) {
    if (framebuffer == 0) continue;
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(2, storage.data());
  }
  for (const auto& [only, program] : programs) glDeleteProgram(program.id);
  for (const auto& [call, program] : pictureCalls) glDeleteProgram(program.id);
  if (effectProgram.id != 0) glDeleteProgram(effectProgram.id);
  if (largestLevelSampler != 0) glDeleteSamplers(1, &largestLevelSampler);
  glDeleteBuffers(1, &vertexBuffer);
  glDeleteBuffers(1, &indexBuffer);
  glDeleteVertexArrays(1, &vertexArray);
}

void Renderer::Draw(const DrawList& list, int width, int height) { DrawInto(list, width, height, std::nullopt); }

void Renderer::DrawChanged(const DrawList& list, int width, int height, std::span<const Rect> changed, bool inPlace) {
  if (inPlace) {
    const bool resized = std::exchange(inPlaceSize, Vec2Int(width, height)) != Vec2Int(width, height);
    DrawInto(list, width, height, resized ? std::nullopt : std::optional(changed));
    return;
  }
  GLint shown = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &shown);
  const bool resized = keptSize != Vec2Int(width, height);
  if (resized) {
    SizePicture(keptFramebuffer, keptStorage, width, height);
    keptSize = {width, height};
  }
  glBindFramebuffer(GL_FRAMEBUFFER, keptFramebuffer);
  DrawInto(list, width, height, resized ? std::nullopt : std::optional(changed));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, keptFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shown);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, shown);
}

void Renderer::DrawInto(const DrawList& list, int width, int height, std::optional<std::span<const Rect>> changed) {
  screen = list.Screen();
  PixelRect area = Viewport(width, height, screen).Area();
  pixelsPerUnit = Vec2(area.width, area.height) / screen;
  textures.Prepare(list, area.height / screen.y);
  UploadVertices(list);
  grouped = simpleShaders && !changed;
  groupsDrawn = 0;
  if (grouped) GroupRuns(list);

  area.y = height - area.y - area.height;
  drawArea = area;
  if (!changed && (area.width < width || area.height < height)) ClearTo(kLetterboxColor);
  glViewport(area.x, area.y, area.width, area.height);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  if (!changed) {
    DrawPasses(list, area, nullptr);
    if (grouped && framesDrawn == 0 && !list.Vertices().empty()) ReadyQuadCalls();
  } else {
    // Grown by two pixels for what smooth edges spill. What lies a pixel beyond may reach in, as pixels are rounded.
    const Vec2 pixel = screen / Vec2(area.width, area.height);
    for (const Rect& each : *changed) {
      const Rect grown{each.min - 2.0f * pixel, each.size + 4.0f * pixel};
      reach = Rect{each.min - 3.0f * pixel, each.size + 6.0f * pixel};
      DrawPasses(list, area, &grown);
    }
  }
  pass = nullptr;
  SampleLargestLevelOnly(false);
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  ++framesDrawn;
}

void Renderer::DrawPasses(const DrawList& list, PixelRect area, const Rect* changed) {
  for (const DrawList::Pass& each : list.Passes()) {
    const int passIndex = static_cast<int>(&each - list.Passes().data());
    const bool hasMeshes =
        std::ranges::any_of(list.MeshLists(), [&](const DrawList::Meshes& meshes) { return meshes.pass == passIndex; });
    BeginPass(each, area, changed, hasMeshes);
    // What the depth buffer holds, while it is known: cleared, and then the meshes drawn so far.
    std::optional<DepthSpan> depths;
    if (each.depthTest && each.worldToClip && (each.clearDepth || hasMeshes)) depths.emplace();
    const auto drawMeshes = [&](const DrawList::Meshes& entry) {
      DrawMeshList(entry, area, changed);
      if (!depths) return;
      depths = DepthsOf(entry.list->opaque, entry.list->worldToClip, *depths);
      if (depths) depths = DepthsOf(entry.list->transparent, entry.list->worldToClip, *depths);
    };
    const DrawList::Meshes* ahead = MeshesAhead(list, passIndex);
    if (ahead) drawMeshes(*ahead);
    const auto batches = list.BatchesOf(each);
    for (const DrawList::Batch& batch : batches) {
      const int batchIndex = static_cast<int>(&batch - list.Batches().data());
      for (const DrawList::Meshes& entry : list.MeshLists()) {
        if (entry.pass == passIndex && entry.beforeBatch == batchIndex && &entry != ahead) drawMeshes(entry);
      }
      if (changed && !batch.clip.Overlaps(reach)) continue;
      // The batches joined to an earlier one are drawn with it.
      const int joined = grouped ? batchesJoined[batchIndex] : 1;
      if (joined == 0) continue;
      Scissor(batch.clip, area, screen, changed);
      // Quads write no depth, so one that lies nearer than every mesh drawn so far passes the test wherever it is
      // made, and is drawn without it.
      const std::optional<DepthSpan> quadDepths =
          depths ? DepthsOf(list, list.Batches().subspan(batchIndex, joined), *each.worldToClip) : std::nullopt;
      const bool untested = quadDepths && quadDepths->farthest < depths->nearest - kDepthMargin;
      if (untested) glDisable(GL_DEPTH_TEST);
      DrawBatch(list, batch, changed);
      if (untested) glEnable(GL_DEPTH_TEST);
    }
    DrawMeshes(list, passIndex, each.firstBatch + static_cast<int>(batches.size()), area, changed, ahead);
  }
}

void Renderer::DrawMeshes(const DrawList& list, int passIndex, int beforeBatch, PixelRect area, const Rect* changed,
                          const DrawList::Meshes* drawn) {
  for (const DrawList::Meshes& entry : list.MeshLists()) {
    if (entry.pass == passIndex && entry.beforeBatch == beforeBatch && &entry != drawn) {
      DrawMeshList(entry, area, changed);
    }
  }
}

void Renderer::DrawMeshList(const DrawList::Meshes& entry, PixelRect area, const Rect* changed) {
  if (!meshes) meshes.emplace();
  Scissor(pass->area, area, screen, changed);
  // Only the meshes that may reach what is drawn again, in the clip units of the whole screen.
  const std::optional<Rect> within =
      changed ? std::optional(Rect{reach.min / screen * 2.0f - 1.0f, reach.size / screen * 2.0f}) : std::nullopt;
  meshes->Draw(*entry.list, {area.width, area.height}, within);
  glBindVertexArray(vertexArray);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  if (pass->depthTest) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
}

void Renderer::BeginPass(const DrawList::Pass& next, PixelRect area, const Rect* changed, bool hasMeshes) {
  pass = &next;
  Scissor(next.area, area, screen, changed);
  const GLbitfield depth = next.clearDepth || hasMeshes ? GL_DEPTH_BUFFER_BIT : 0;
  // A clear of the depth buffer obeys its write mask.
  glDepthMask(GL_TRUE);
  if (depth != 0) glClearDepthf(1);
  if (next.clearColor) {
    ClearTo(next.background, depth);
  } else if (depth != 0) {
    glClear(depth);
  }
  // Quads test the depth that meshes leave but write none: those of one canvas lie in one plane, where their order
  // is the canvas's, and the depth buffer would let a quad hide the letters drawn over it.
  glDepthMask(GL_FALSE);
  if (next.depthTest) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  for (auto& [only, program] : programs) Use(program);
  for (auto& [call, program] : pictureCalls) Use(program);
  if (effectProgram.id != 0) Use(effectProgram);
}

void Renderer::Use(Program& program) {
  const Program::Given wanted{pass->worldToClip, screen};
  if (program.given == wanted) return;
  program.given = wanted;
  glUseProgram(program.id);
  glUniform1i(program.hasMatrix, pass->worldToClip ? 1 : 0);
  glUniform2f(program.screenSize, screen.x, screen.y);
  if (pass->worldToClip) glUniformMatrix4fv(program.worldToClip, 1, GL_FALSE, &(*pass->worldToClip)[0][0]);
}

Bitmap Renderer::Capture(const DrawList& list, int width, int height) {
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  // The same picture serves every capture of one size. A software renderer's idle work lists hold on to the picture
  // that they last drew into, so a picture made and deleted for each capture would stay in memory until those lists
  // are used again.
  if (captureSize != Vec2Int(width, height)) {
    SizePicture(captureFramebuffer, captureStorage, width, height);
    captureSize = {width, height};
  }
  glBindFramebuffer(GL_FRAMEBUFFER, captureFramebuffer);
  // Nothing of the last capture shows where the frame draws nothing.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClearDepthf(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  Draw(list, width, height);
  Bitmap picture(width, height);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, previous);

  // GL reads the bottom row first.
  for (int y = 0; y < height / 2; ++y) {
    std::swap_ranges(&picture.At(0, y), &picture.At(0, y) + width, &picture.At(0, height - 1 - y));
  }
  for (Rgba8& pixel : picture.pixels) pixel.a = 255;
  return picture;
}

void Renderer::UploadVertices(const DrawList& list) {
  glBindVertexArray(vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, list.Vertices().size_bytes(), list.Vertices().data(), GL_STREAM_DRAW);
  if (list.QuadCount() <= indexedQuads) return;

  indexedQuads = list.QuadCount() * 2;
  std::vector<uint32_t> indices;
  for (int quad = 0; quad < indexedQuads; ++quad) {
    for (const uint32_t corner : kQuadIndices) indices.push_back(quad * 4 + corner);
  }
  // The quads in order, and after them as much room for the groups' order.
  const auto bytes = static_cast<GLsizeiptr>(std::span(indices).size_bytes());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, 2 * bytes, nullptr, GL_DYNAMIC_DRAW);
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, indices.data());
}

void Renderer::GroupRuns(const DrawList& list) {
  groups.clear();
  groupsOfBatch.assign(list.Batches().size(), {0, 0});
  batchesJoined.assign(list.Batches().size(), 1);
  groupIndices.clear();
  pieces.clear();
  quadPairsLeft = kMostQuadPairsCompared;
  // The groups point into it, so it never grows past its room.
  shownRuns.clear();
  shownRuns.reserve(list.Runs().size());
  struct Forming {
    const Texture* texture;
    std::vector<const DrawList::Run*> runs;
    std::vector<Rect> bounds;  // of each run
  };
  std::vector<Forming> forming;
  for (const DrawList::Pass& each : list.Passes()) {
    pass = &each;
    FindCovers(list);
    const auto batches = list.BatchesOf(each);
    for (size_t head = 0, end = 0; head < batches.size(); head = end) {
      end = head + 1;
      if (!batches[head].effect.IsNone()) continue;
      while (end < batches.size() && CanJoin(list, batches[head], batches[end])) ++end;
      forming.clear();
      for (const DrawList::Batch& batch : batches.subspan(head, end - head)) {
        for (const DrawList::Run& whole : list.Runs().subspan(batch.firstRun, batch.runCount)) {
          const std::optional<DrawList::Run> shown = ShownPart(list, whole, batch.clip);
          if (!shown) continue;
          const DrawList::Run& run = shownRuns.emplace_back(*shown);
          const Rect bounds = list.RunBounds(run, each);
          // The run may join the latest group of its texture if no run of the groups after it may overlap it.
          auto joined = forming.rend();
          for (auto later = forming.rbegin(); later != forming.rend(); ++later) {
            if (later->texture == run.texture) {
              joined = later;
              break;
            }
            bool met = false;
            for (size_t i = 0; i < later->runs.size() && !met; ++i) {
              met = RunsMayMeet(list, *later->runs[i], later->bounds[i], run, bounds);
            }
            if (met) break;
          }
          if (joined == forming.rend()) {
            forming.push_back({run.texture, {}, {}});
            joined = forming.rbegin();
          }
          joined->runs.push_back(&run);
          joined->bounds.push_back(bounds);
        }
      }
      const int headIndex = static_cast<int>(&batches[head] - list.Batches().data());
      batchesJoined[headIndex] = static_cast<int>(end - head);
      for (int follower = headIndex + 1; follower < headIndex + static_cast<int>(end - head); ++follower) {
        batchesJoined[follower] = 0;
      }
      const int firstGroup = static_cast<int>(groups.size());
      for (const Forming& next : forming) AddGroup(list, next.texture, next.runs, batches[head].clip);
      groupsOfBatch[headIndex] = {firstGroup, static_cast<int>(groups.size()) - firstGroup};
    }
  }
  pass = nullptr;
  glBindVertexArray(vertexArray);
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(indexedQuads * kQuadIndices.size() * sizeof(uint32_t)),
                  static_cast<GLsizeiptr>(std::span(groupIndices).size_bytes()), groupIndices.data());
}

std::optional<DrawList::Run> Renderer::ShownPart(const DrawList& list, const DrawList::Run& run,
                                                 const Rect& clip) const {
  // The scissor rounds the clip to whole pixels, and a triangle's edge covers the pixels whose middle it holds: a
  // quad whose bounds keep a pixel away from the clip colours none of it.
  const Vec2 pixel = 1.0f / pixelsPerUnit;
  const Rect reached{clip.min - pixel, clip.size + 2.0f * pixel};
  const auto shows = [&](int quad) {
    const std::optional<Rect> bounds = list.ShownBounds(quad, *pass);
    return !bounds || bounds->Overlaps(reached);
  };
  int first = run.firstQuad;
  int end = run.firstQuad + run.quadCount;
  while (first < end && !shows(first)) ++first;
  while (end > first && !shows(end - 1)) --end;
  if (first == end) return std::nullopt;
  return DrawList::Run{run.texture, first, end - first};
}

void Renderer::FindCovers(const DrawList& list) {
  covers.clear();
  // Quads test the depth that meshes leave, so in a pass with a depth test a later quad may not colour its pixels.
  if (pass->depthTest) return;
  for (const DrawList::Batch& batch : list.BatchesOf(*pass)) {
    if (!batch.effect.IsNone()) continue;
    const PixelBox clip = ScissorOf(batch.clip, pixelsPerUnit);
    for (const DrawList::Run& run : list.Runs().subspan(batch.firstRun, batch.runCount)) {
      const bool picture = run.texture && ShadingOf(run.texture) == Shading::Picture;
      if (run.texture && !picture) continue;
      const Vec2 texels = picture ? Vec2(textures.CopySize(*run.texture)) : Vec2(0);
      for (int quad = run.firstQuad; quad < run.firstQuad + run.quadCount; ++quad) {
        const std::optional<PixelBox> covered = SurelyCovered(list, quad, *pass, screen, pixelsPerUnit);
        if (!covered || covered->Intersection(clip).Area() < kLeastPixelsHiddenForACall) continue;
        const std::optional<QuadSampling> sampling = SamplingOf(list, quad, *pass, screen, pixelsPerUnit, texels);
        const bool largest = sampling && sampling->mostTexelsPerPixel < kLargestLevelBelowTexelsPerPixel;
        if (HidesBeneath(list, quad, run.texture, largest)) covers.push_back({quad, covered->Intersection(clip)});
      }
    }
  }
}

bool Renderer::CutAroundCovers(const DrawList& list, int quad, const Rect& clip) {
  const auto later = std::ranges::upper_bound(covers, quad, {}, &Cover::quad);
  if (later == covers.end()) return false;
  const std::optional<Rect> bounds = list.ShownBounds(quad, *pass);
  if (!bounds) return false;
  const PixelBox whole = PixelBox{Vec2Int(glm::floor(bounds->min * pixelsPerUnit)) - 1,
                                  Vec2Int(glm::ceil(bounds->Max() * pixelsPerUnit)) + 1}
                             .Intersection(ScissorOf(clip, pixelsPerUnit));
  if (whole.IsEmpty()) return false;
  cutting.assign(1, whole);
  std::vector<PixelBox> left;
  for (auto cover = later; cover != covers.end(); ++cover) {
    left.clear();
    for (const PixelBox& piece : cutting) AddOutside(piece, cover->pixels, left);
    if (left.size() > kMostPiecesOfAQuad) return false;
    std::swap(left, cutting);
  }
  int64_t shown = 0;
  for (const PixelBox& piece : cutting) shown += piece.Area();
  const int64_t calls = std::max<int64_t>(static_cast<int64_t>(cutting.size()) - 1, 1);
  if (whole.Area() - shown < kLeastPixelsHiddenForACall * calls) return false;
  pieces.insert(pieces.end(), cutting.begin(), cutting.end());
  return true;
}

bool Renderer::HidesBeneath(const DrawList& list, int quad, const Texture* texture, bool largestLevel) const {
  const auto corners = list.Vertices().subspan(static_cast<size_t>(quad) * 4, 4);
  if (!std::ranges::all_of(corners, [](const DrawList::Vertex& corner) { return corner.color.a == 255; })) {
    return false;
  }
  if (!texture) return true;
  if (ShadingOf(texture) != Shading::Picture || !largestLevel) return false;
  Vec2 low = corners[0].uv;
  Vec2 high = corners[0].uv;
  for (const DrawList::Vertex& corner : corners) {
    low = glm::min(low, corner.uv);
    high = glm::max(high, corner.uv);
  }
  return textures.SamplesOpaque(*texture, Rect::FromCorners(low, high));
}

bool Renderer::CanJoin(const DrawList& list, const DrawList::Batch& head, const DrawList::Batch& next) const {
  if (!next.effect.IsNone() || next.clip != head.clip) return false;
  const int nextIndex = static_cast<int>(&next - list.Batches().data());
  const int passIndex = static_cast<int>(pass - list.Passes().data());
  return std::ranges::none_of(list.MeshLists(), [&](const DrawList::Meshes& meshes) {
    return meshes.pass == passIndex && meshes.beforeBatch == nextIndex;
  });
}

bool Renderer::RunsMayMeet(const DrawList& list, const DrawList::Run& a, const Rect& aBounds, const DrawList::Run& b,
                           const Rect& bBounds) {
  if (!MayMeet(aBounds, bBounds)) return false;
  // Under a matrix the bounds are the pass's whole area; one quad's bounds are its run's.
  if (pass->worldToClip || (a.quadCount == 1 && b.quadCount == 1)) return true;
  for (int quadA = a.firstQuad; quadA < a.firstQuad + a.quadCount; ++quadA) {
    const Rect boundsA = list.QuadBounds(quadA);
    if (!MayMeet(boundsA, bBounds)) continue;
    for (int quadB = b.firstQuad; quadB < b.firstQuad + b.quadCount; ++quadB) {
      if (--quadPairsLeft < 0 || MayMeet(boundsA, list.QuadBounds(quadB))) return true;
    }
  }
  return false;
}

void Renderer::AddGroup(const DrawList& list, const Texture* texture, std::span<const DrawList::Run* const> runs,
                        const Rect& clip) {
  // Which quads show only their copy's largest level, and the pixels of each.
  quadsOfGroup.clear();
  const bool picture = texture && ShadingOf(texture) == Shading::Picture;
  const Vec2 texels = picture ? Vec2(textures.CopySize(*texture)) : Vec2(0);
  for (const DrawList::Run* run : runs) {
    for (int quad = run->firstQuad; quad < run->firstQuad + run->quadCount; ++quad) {
      const std::optional<QuadSampling> sampling =
          picture ? SamplingOf(list, quad, *pass, screen, pixelsPerUnit, texels) : QuadSampling{};
      const bool largest = sampling && sampling->mostTexelsPerPixel < kLargestLevelBelowTexelsPerPixel;
      quadsOfGroup.push_back({quad, largest, sampling ? sampling->pixels : 0});
    }
  }
  // A stretch of such quads between others is drawn with them, unless it covers enough pixels to be drawn apart.
  const bool mixed = std::ranges::any_of(quadsOfGroup, [](const QuadOfGroup& each) { return !each.largestLevel; });
  for (auto start = quadsOfGroup.begin(); mixed && start != quadsOfGroup.end();) {
    const auto end = std::find_if(start, quadsOfGroup.end(),
                                  [&](const QuadOfGroup& each) { return each.largestLevel != start->largestLevel; });
    if (start->largestLevel) {
      float pixels = 0;
      for (auto each = start; each != end; ++each) pixels += each->pixels;
      if (pixels < kLeastPixelsDrawnApart) {
        for (auto each = start; each != end; ++each) each->largestLevel = false;
      }
    }
    start = end;
  }
  for (QuadOfGroup& each : quadsOfGroup) {
    const int firstPiece = static_cast<int>(pieces.size());
    each.cut = CutAroundCovers(list, each.quad, clip);
    each.firstPiece = firstPiece;
    each.pieceCount = static_cast<int>(pieces.size()) - firstPiece;
  }
  // Consecutive quads that are sampled alike share a call, in their order; a quad drawn around its covers takes its
  // own. A quad that is opaque at every corner and samples only opaque texels is opaque all over, and replaces what it
  // covers: the blend (of premultiplied colours) would take none of what lies beneath, and reads it all the same.
  // Pictures count only where they keep to the largest level, whose texels are the ones tested.
  for (size_t first = 0; first < quadsOfGroup.size();) {
    const bool largest = quadsOfGroup[first].largestLevel;
    Group group{texture, static_cast<int>(groupIndices.size()), 0, largest, /*opaque=*/true, false};
    if (quadsOfGroup[first].cut) {
      group.cut = true;
      group.firstPiece = quadsOfGroup[first].firstPiece;
      group.pieceCount = quadsOfGroup[first].pieceCount;
    }
    float pixels = 0;
    size_t next = first;
    for (; next < quadsOfGroup.size() && quadsOfGroup[next].largestLevel == largest &&
           (next == first || (!group.cut && !quadsOfGroup[next].cut));
         ++next) {
      const int quad = quadsOfGroup[next].quad;
      for (const uint32_t corner : kQuadIndices) groupIndices.push_back(quad * 4 + corner);
      group.tinted = group.tinted || Tinted(list.Vertices().subspan(static_cast<size_t>(quad) * 4, 4));
      group.opaque = group.opaque && HidesBeneath(list, quad, texture, quadsOfGroup[next].largestLevel);
      pixels += quadsOfGroup[next].pixels;
    }
    group.indexCount = static_cast<int>(groupIndices.size()) - group.firstIndex;
    // Turning blending off and on costs the driver more than the few pixels of a small call of pictures spared.
    if (texture && pixels < kLeastPixelsDrawnApart) group.opaque = false;
    groups.push_back(group);
    first = next;
  }
}

void Renderer::DrawBatch(const DrawList& list, const DrawList::Batch& batch, const Rect* changed) {
  if (!batch.effect.IsNone()) {
    DrawWithEffect(list, batch);
    return;
  }
  const auto runs = list.Runs().subspan(batch.firstRun, batch.runCount);
  if (grouped) {
    const auto [first, count] = groupsOfBatch[&batch - list.Batches().data()];
    // Opaque calls in a row switch blending off once.
    bool blending = true;
    for (const Group& group : std::span(groups).subspan(first, count)) {
      glUseProgram(CallProgram(group.texture, group.largestLevel, group.tinted).id);
      if (group.texture) {
        textures.Bind(*group.texture, 0);
        SampleLargestLevelOnly(ShadingOf(group.texture) == Shading::Picture && group.largestLevel);
      }
      const size_t at = (static_cast<size_t>(indexedQuads) * kQuadIndices.size() + group.firstIndex) * sizeof(uint32_t);
      if (group.opaque == blending) {
        blending = !group.opaque;
        if (blending) {
          glEnable(GL_BLEND);
        } else {
          glDisable(GL_BLEND);
        }
      }
      if (group.cut) {
        for (const PixelBox& piece : std::span(pieces).subspan(group.firstPiece, group.pieceCount)) {
          ScissorTo(piece, drawArea);
          glDrawElements(GL_TRIANGLES, group.indexCount, GL_UNSIGNED_INT, reinterpret_cast<const void*>(at));
        }
        Scissor(batch.clip, drawArea, screen);
      } else {
        glDrawElements(GL_TRIANGLES, group.indexCount, GL_UNSIGNED_INT, reinterpret_cast<const void*>(at));
      }
      if (++groupsDrawn % kMostWaitingRuns == 0) glFinish();
    }
    if (!blending) glEnable(GL_BLEND);
    return;
  }
  if (simpleShaders) {
    for (const DrawList::Run& run : runs) {
      if (changed) {
        FindReaching(list, run);
        if (reaching.empty()) continue;
      } else {
        reaching.assign(1, {run.firstQuad, run.quadCount});
      }
      const bool largest = ShadingOf(run.texture) == Shading::Picture && KeepsToLargestLevel(list, run);
      const bool tinted = Tinted(list.Vertices().subspan(static_cast<size_t>(run.firstQuad) * 4, run.quadCount * 4));
      glUseProgram(CallProgram(run.texture, largest, tinted).id);
      if (run.texture) {
        textures.Bind(*run.texture, 0);
        SampleLargestLevelOnly(largest);
      }
      for (const auto& [first, count] : reaching) DrawQuads(first, count);
      if ((&run - list.Runs().data() + 1) % kMostWaitingRuns == 0) glFinish();
    }
    return;
  }
  glUseProgram(programs.at(std::nullopt).id);
  int unit = 0;
  for (const auto& texture : batch.textures) textures.Bind(*texture, unit++);
  DrawQuads(runs.front().firstQuad, runs.back().firstQuad + runs.back().quadCount - runs.front().firstQuad);
}

bool Renderer::KeepsToLargestLevel(const DrawList& list, const DrawList::Run& run) const {
  const std::optional<float> most =
      MostTexelsPerPixel(list, run, *pass, screen, pixelsPerUnit, Vec2(textures.CopySize(*run.texture)));
  return most && *most < kLargestLevelBelowTexelsPerPixel;
}

void Renderer::ReadyDrawing() {
  GLint shown = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &shown);
  unsigned framebuffer = 0;
  std::array<unsigned, 2> storage{};
  SizePicture(framebuffer, storage, kReadyingSide, kReadyingSide);
  // A program that fails to link throws; the frames after it still draw into the caller's framebuffer.
  const Finally restore([&] {
    glBindVertexArray(vertexArray);
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(shown));
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(static_cast<GLsizei>(storage.size()), storage.data());
  });
  glViewport(0, 0, kReadyingSide, kReadyingSide);
  // One quad, sent as a frame's quads are.
  constexpr std::array<Vertex, 4> kCorners{};
  glBindVertexArray(vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, 2 * sizeof kQuadIndices, nullptr, GL_DYNAMIC_DRAW);
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof kQuadIndices, kQuadIndices.data());
  indexedQuads = 1;
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  ReadyQuadCalls();
  if (!meshes) meshes.emplace();
  meshes->Ready();
}

void Renderer::ReadyQuadCalls() {
  // The driver's code also depends on whether a page's sides are powers of two and on the depth test, so each program
  // of pictures is drawn with a page of each kind, made as the cache makes them, with and without the test. A program
  // that first met one of these later in play brought the compiler back into memory then, as high as any moment of the
  // hour. The letters' pages are all of one kind, a power of two of one level; their program drawn first under or
  // without the depth test held up that frame by a compile.
  constexpr std::array<int, 2> kSides{4, 6};
  std::array<GLuint, kSides.size()> pages{};
  glActiveTexture(GL_TEXTURE0);
  for (size_t each = 0; each < pages.size(); ++each) {
    pages[each] = textures.MakePage(TextureKind::Picture, Vec2Int(kSides[each]), 3);
  }
  const GLuint field = textures.MakePage(TextureKind::DistanceField, Vec2Int(kSides[0]), 1);
  glScissor(0, 0, 0, 0);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LEQUAL);
  for (const bool depthTest : {false, true}) {
    if (depthTest) {
      glEnable(GL_DEPTH_TEST);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    for (const GLuint page : pages) {
      glBindTexture(GL_TEXTURE_2D, page);
      for (const auto& [call, program] : pictureCalls) {
        glUseProgram(program.id);
        SampleLargestLevelOnly(!call.mipmapped);
        DrawQuads(0, 1);
        // Opaque pictures are drawn so, where they keep to the largest level.
        if (call.mipmapped) continue;
        glDisable(GL_BLEND);
        DrawQuads(0, 1);
        glEnable(GL_BLEND);
      }
    }
    SampleLargestLevelOnly(false);
    glUseProgram(programs.at(Shading::DistanceField).id);
    glBindTexture(GL_TEXTURE_2D, field);
    DrawQuads(0, 1);
    // Colours, blended and opaque.
    glUseProgram(programs.at(Shading::Plain).id);
    DrawQuads(0, 1);
    glDisable(GL_BLEND);
    DrawQuads(0, 1);
    glEnable(GL_BLEND);
  }
  glDeleteTextures(pages.size(), pages.data());
  glDeleteTextures(1, &field);
}

const Renderer::Program& Renderer::CallProgram(const Texture* texture, bool largestLevel, bool tinted) const {
  const Shading shading = ShadingOf(texture);
  if (shading != Shading::Picture) return programs.at(shading);
  return pictureCalls.at({.mipmapped = !largestLevel, .tinted = tinted});
}

void Renderer::SampleLargestLevelOnly(bool only) {
  if (only == largestLevelOnly) return;
  glBindSampler(0, only ? largestLevelSampler : 0);
  largestLevelOnly = only;
}

void Renderer::FindReaching(const DrawList& list, const DrawList::Run& run) {
  reaching.clear();
  int skipped = 0;
  for (int quad = run.firstQuad; quad < run.firstQuad + run.quadCount; ++quad) {
    const std::optional<Rect> bounds = list.ShownBounds(quad, *pass);
    if (bounds && !bounds->Overlaps(reach)) {
      ++skipped;
      continue;
    }
    if (!reaching.empty() && skipped <= kMostQuadsSkippedInCall) {
      reaching.back().second = quad + 1 - reaching.back().first;
    } else {
      reaching.push_back({quad, 1});
    }
    skipped = 0;
  }
}

void Renderer::DrawWithEffect(const DrawList& list, const DrawList::Batch& batch) {
  if (effectProgram.id == 0) {
    const unsigned id = LinkEffectProgram();
    effectProgram = {{id, glGetUniformLocation(id, "hasMatrix"), glGetUniformLocation(id, "worldToClip"),
                      glGetUniformLocation(id, "screenSize")},
                     glGetUniformLocation(id, "tone"),
                     glGetUniformLocation(id, "edgeColor"),
                     glGetUniformLocation(id, "edgeWidth"),
                     glGetUniformLocation(id, "pictureUv")};
    Use(effectProgram);
  }
  SampleLargestLevelOnly(false);
  const ImageEffect& effect = batch.effect;
  const Color edge = effect.outlineColor;
  glUseProgram(effectProgram.id);
  glUniform3f(effectProgram.tone, effect.hue / 360, effect.saturation, effect.value);
  glUniform4f(effectProgram.edgeColor, edge.r * edge.a, edge.g * edge.a, edge.b * edge.a, edge.a);
  glUniform1f(effectProgram.edgeWidth, effect.outlineWidth);
  const Vec2 high = batch.pictureUv.Max();
  glUniform4f(effectProgram.pictureUv, batch.pictureUv.min.x, batch.pictureUv.min.y, high.x, high.y);
  for (const DrawList::Run& run : list.Runs().subspan(batch.firstRun, batch.runCount)) {
    if (run.texture) textures.Bind(*run.texture, 0);
    DrawQuads(run.firstQuad, run.quadCount);
  }
}

}  // namespace zembrel

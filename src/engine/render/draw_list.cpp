#include "engine/render/draw_list.h"

#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <unordered_map>

#include "engine/assets/texture.h"
#include "engine/render/viewport.h"

namespace zembrel {
namespace {

uint8_t Times(unsigned a, unsigned b) { return static_cast<uint8_t>((a * b + 255) >> 8); }

Rgba8 Shade(Rgba8 color, Rgba8 tint, Blend blend) {
  const uint8_t alpha = Times(color.a, tint.a);
  return {Times(Times(color.r, tint.r), alpha), Times(Times(color.g, tint.g), alpha),
          Times(Times(color.b, tint.b), alpha), blend == Blend::Additive ? uint8_t{0} : alpha};
}

uint8_t ToSteps(float texels) {
  return static_cast<uint8_t>(std::clamp(texels * DrawList::kStepsPerTexel, 0.0f, 255.0f));
}

}  // namespace

Shading ShadingOf(const Texture* texture) {
  if (!texture) return Shading::Plain;
  return texture->Kind() == TextureKind::Picture ? Shading::Picture : Shading::DistanceField;
}

void DrawList::Clear(const Pass& first) {
  runs.clear();
  batches.clear();
  meshes.clear();
  batchEnded = false;
  passes.clear();
  quadCount = 0;
  ++serial;
  BeginPass(first);
}

void DrawList::BeginPass(const Pass& pass) {
  passes.push_back(pass);
  passes.back().firstBatch = static_cast<int>(batches.size());
  clip = pass.area;
}

std::span<const DrawList::Batch> DrawList::BatchesOf(const Pass& pass) const {
  const size_t index = &pass - passes.data();
  const int end = index + 1 < passes.size() ? passes[index + 1].firstBatch : static_cast<int>(batches.size());
  return std::span(batches).subspan(pass.firstBatch, end - pass.firstBatch);
}

void DrawList::Add(std::span<const Quad> quads, const Affine& toScreen, Color tint, Blend blend, DepthPlane depth) {
  const Affine map = toScreen;
  if (depth == DepthPlane(0)) {
    AddQuads(quads, tint, blend, [&](Vec2 corner) { return Vec3(map(corner), 0); });
    return;
  }
  AddQuads(quads, tint, blend,
           [&](Vec2 corner) { return Vec3(map(corner), depth.x * corner.x + depth.y * corner.y + depth.z); });
}

void DrawList::Add(std::span<const Quad> quads, const Mat4& toWorld, Color tint, Blend blend) {
  AddQuads(quads, tint, blend, [&](Vec2 corner) { return Vec3(toWorld * Vec4(corner, 0, 1)); });
}

template <class Place>
void DrawList::AddQuads(std::span<const Quad> quads, Color tint, Blend blend, const Place& place) {
  if (quads.empty()) return;
  const size_t needed = (quadCount + quads.size()) * 4;
  if (vertices.size() < needed) {
    vertices.resize(needed * 2);
    keys.resize(needed / 2);
  }
  const bool withEffect = !effect.IsNone();
  if (withEffect) {
    Vec2 low = quads.front().corners[0].uv;
    Vec2 high = low;
    for (const Quad& quad : quads) {
      for (const MeshVertex& corner : quad.corners) {
        low = glm::min(low, corner.uv);
        high = glm::max(high, corner.uv);
      }
    }
    effectUv = Rect::FromCorners(low, high);
  }
  if (batches.size() == static_cast<size_t>(passes.back().firstBatch) || batches.back().clip != clip || batchEnded ||
      withEffect || !batches.back().effect.IsNone()) {
    StartRun(quads.front().texture, withEffect);
  }

  const Rgba8 fullTint = ToRgba8(tint);
  const Rgba8 alphaTint{255, 255, 255, fullTint.a};
  Vertex* out = &vertices[quadCount * 4];
  for (const Quad& quad : quads) {
    if (quad.texture != runs.back().texture) StartRun(quad.texture);
    const Rgba8 quadTint = quad.keepsHue ? alphaTint : fullTint;
    const Rgba8 first = quad.corners[0].color;
    Vertex vertex{{}, {}, Shade(first, quadTint, blend), slot, shading, ToSteps(quad.grow), ToSteps(quad.blur)};
    for (const MeshVertex& corner : quad.corners) {
      *out = vertex;
      out->position = place(corner.position);
      out->uv = corner.uv;
      if (corner.color != first) out->color = Shade(corner.color, quadTint, blend);
      ++out;
    }
    keys[quadCount] = {thing, thingQuads++};
    ++runs.back().quadCount;
    ++quadCount;
  }
}

void DrawList::AddMeshes(std::shared_ptr<const MeshDrawList> list) {
  if (!list || list->IsEmpty()) return;
  meshes.push_back({static_cast<int>(passes.size()) - 1, static_cast<int>(batches.size()), std::move(list)});
  batchEnded = true;
}

void DrawList::StartRun(const Texture* texture, bool newBatch) {
  const auto slotIn = [&](const Batch& batch) {
    const auto found = std::ranges::find(batch.textures, texture, [](const auto& held) { return held.get(); });
    return static_cast<size_t>(found - batch.textures.begin());
  };
  const bool passBegins = batches.size() == static_cast<size_t>(passes.back().firstBatch);
  if (newBatch || passBegins || batches.back().clip != clip || batchEnded || batches.back().effect != effect ||
      (texture && slotIn(batches.back()) == kTexturesPerBatch)) {
    batches.push_back({clip, {}, static_cast<int>(runs.size()), 0, effect, effectUv});
    batchEnded = false;
  }
  Batch& batch = batches.back();
  slot = texture ? static_cast<uint8_t>(slotIn(batch)) : 0;
  if (texture && slot == batch.textures.size()) batch.textures.push_back(texture->shared_from_this());
  shading = ShadingOf(texture);
  runs.push_back({texture, quadCount, 0});
  ++batch.runCount;
}

}  // namespace zembrel

namespace zembrel {
namespace {

// What each quad of a list is drawn with.
struct QuadLook {
  const Texture* texture;
  Rect clip;
  bool onScreen;
  ImageEffect effect;
  const DrawList::Pass* pass;
};

std::vector<QuadLook> LooksOf(const DrawList& list) {
  std::vector<QuadLook> looks(list.QuadCount());
  for (const DrawList::Pass& pass : list.Passes()) {
    for (const DrawList::Batch& batch : list.BatchesOf(pass)) {
      for (const DrawList::Run& run : list.Runs().subspan(batch.firstRun, batch.runCount)) {
        for (int quad = run.firstQuad; quad < run.firstQuad + run.quadCount; ++quad) {
          looks[quad] = {run.texture, batch.clip, !pass.worldToClip, batch.effect, &pass};
        }
      }
    }
  }
  return looks;
}

bool SamePasses(const DrawList& before, const DrawList& after) {
  const auto same = [](const DrawList::Pass& a, const DrawList::Pass& b) {
    return a.area == b.area && a.clearColor == b.clearColor && a.clearDepth == b.clearDepth &&
           ToRgba8(a.background) == ToRgba8(b.background) && a.depthTest == b.depthTest &&
           a.worldToClip == b.worldToClip;
  };
  return before.Screen() == after.Screen() && std::ranges::equal(before.Passes(), after.Passes(), same);
}

// Where the corners of the box around a mesh draw lie on the screen, or none if one of them lies behind the eye or the
// box is not known.
std::optional<std::array<Vec2, 8>> ShownCorners(const MeshDraw& draw, const Mat4& worldToClip, Vec2 screen) {
  // A draw that was not added to its list through `MeshDrawList::Add` may be anywhere.
  const Box3& bounds = draw.meshBounds;
  if (bounds.IsEmpty()) return std::nullopt;
  const Mat4 toClip = worldToClip * draw.transform;
  std::array<Vec2, 8> corners{};
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 at{corner & 1 ? bounds.max.x : bounds.min.x, corner & 2 ? bounds.max.y : bounds.min.y,
                  corner & 4 ? bounds.max.z : bounds.min.z};
    const Vec4 clip = toClip * Vec4(at, 1);
    if (!(clip.w > 1e-6f)) return std::nullopt;
    corners[corner] = (Vec2(clip) / clip.w * 0.5f + 0.5f) * screen;
  }
  return corners;
}

// The box on the screen around a mesh draw's corners, or none if one of them lies behind the eye or the box is not
// known (an outline whose width in canvas units is not).
std::optional<Rect> ShownBox(const MeshDraw& draw, const Mat4& worldToClip, Vec2 screen, float pixel) {
  if (draw.outlineWidth > 0 && pixel <= 0) return std::nullopt;
  const std::optional<std::array<Vec2, 8>> corners = ShownCorners(draw, worldToClip, screen);
  if (!corners) return std::nullopt;
  Vec2 low(std::numeric_limits<float>::max());
  Vec2 high(std::numeric_limits<float>::lowest());
  for (const Vec2& corner : *corners) {
    low = glm::min(low, corner);
    high = glm::max(high, corner);
  }
  const float outline = draw.outlineWidth > 0 ? draw.outlineWidth * pixel : 0;
  return Rect::FromCorners(low - outline, high + outline);
}

// The same draw but for its place, which moved each corner of its box less than `tolerance` on the screen.
bool NearlySameDraw(const MeshDraw& before, const MeshDraw& after, const Mat4& worldToClip, Vec2 screen,
                    float tolerance) {
  MeshDraw placed = after;
  placed.transform = before.transform;
  if (!(placed == before)) return false;
  const auto was = ShownCorners(before, worldToClip, screen);
  const auto is = was ? ShownCorners(after, worldToClip, screen) : std::nullopt;
  if (!is) return false;
  for (size_t corner = 0; corner < was->size(); ++corner) {
    const Vec2 moved = glm::abs((*was)[corner] - (*is)[corner]);
    if (moved.x >= tolerance || moved.y >= tolerance) return false;
  }
  return true;
}

// Adds the boxes of the mesh draws that differ, and those that moved unseen to `changes.keptMeshes`; false if the
// screen must be drawn whole. The lists must stand where they stood among the quads, and see as they saw; a draw is
// compared with the one at its place in the same list, so that one that came, went, changed its shape or its place in
// the order is drawn again where it was and where it is.
bool AddChangedMeshes(const DrawList& before, const DrawList& after, float tolerance, float pixel,
                      ScreenChanges& changes) {
  const auto beforeLists = before.MeshLists();
  const auto afterLists = after.MeshLists();
  if (beforeLists.size() != afterLists.size()) return false;
  const Vec2 screen = after.Screen();
  for (size_t index = 0; index < afterLists.size(); ++index) {
    const DrawList::Meshes& was = beforeLists[index];
    const DrawList::Meshes& is = afterLists[index];
    if (was.pass != is.pass || was.beforeBatch != is.beforeBatch) return false;
    if (was.list == is.list) continue;
    if (was.list->worldToClip != is.list->worldToClip || was.list->eye != is.list->eye ||
        !(was.list->lighting == is.list->lighting)) {
      return false;
    }
    const Mat4& worldToClip = is.list->worldToClip;
    const auto compare = [&](const std::vector<MeshDraw>& then, const std::vector<MeshDraw>& now, bool transparent) {
      for (size_t draw = 0; draw < std::max(then.size(), now.size()); ++draw) {
        const MeshDraw* a = draw < then.size() ? &then[draw] : nullptr;
        const MeshDraw* b = draw < now.size() ? &now[draw] : nullptr;
        // One mesh of one version is the same shape: a mesh changed in place was drawn within its bounds of then.
        if (a && b && *a == *b) continue;
        if (a && b && tolerance > 0 && NearlySameDraw(*a, *b, worldToClip, screen, tolerance)) {
          changes.keptMeshes.push_back({static_cast<int>(index), transparent, static_cast<int>(draw)});
          continue;
        }
        for (const MeshDraw* each : {a, b}) {
          if (!each) continue;
          const std::optional<Rect> box = ShownBox(*each, worldToClip, screen, pixel);
          if (!box) return false;
          const Rect shown = box->Intersection({{0, 0}, screen});
          if (!shown.IsEmpty()) changes.areas.push_back(shown);
        }
      }
      return true;
    };
    if (!compare(was.list->opaque, is.list->opaque, false) ||
        !compare(was.list->transparent, is.list->transparent, true)) {
      return false;
    }
  }
  return true;
}

}  // namespace

Rect DrawList::RunBounds(const Run& run, const Pass& pass) const {
  if (pass.worldToClip || run.quadCount == 0) return pass.area;
  const auto corners = Vertices().subspan(run.firstQuad * 4, run.quadCount * 4);
  Vec2 low(corners.front().position);
  Vec2 high = low;
  for (const Vertex& corner : corners) {
    low = glm::min(low, Vec2(corner.position));
    high = glm::max(high, Vec2(corner.position));
  }
  return Rect::FromCorners(low, high);
}

std::optional<Rect> DrawList::ShownBounds(int quad, const Pass& pass) const {
  if (!pass.worldToClip) return QuadBounds(quad);
  const std::optional<std::array<Vec2, 4>> corners = ShownCorners(quad, pass);
  if (!corners) return std::nullopt;
  Vec2 low = corners->front();
  Vec2 high = low;
  for (const Vec2& corner : *corners) {
    low = glm::min(low, corner);
    high = glm::max(high, corner);
  }
  return Rect::FromCorners(low, high);
}

std::optional<std::array<Vec2, 4>> DrawList::ShownCorners(int quad, const Pass& pass) const {
  const auto corners = Vertices().subspan(static_cast<size_t>(quad) * 4, 4);
  std::array<Vec2, 4> shown{};
  for (size_t i = 0; i < shown.size(); ++i) {
    if (!pass.worldToClip) {
      shown[i] = Vec2(corners[i].position);
      continue;
    }
    const Vec4 clip = *pass.worldToClip * Vec4(corners[i].position, 1);
    if (!(clip.w > 1e-6f)) return std::nullopt;
    shown[i] = (Vec2(clip) / clip.w * 0.5f + 0.5f) * screen;
  }
  return shown;
}

Rect DrawList::QuadBounds(int quad) const {
  const Vertex* corners = &vertices[static_cast<size_t>(quad) * 4];
  Vec2 low(corners[0].position);
  Vec2 high = low;
  for (int corner = 1; corner < 4; ++corner) {
    low = glm::min(low, Vec2(corners[corner].position));
    high = glm::max(high, Vec2(corners[corner].position));
  }
  return Rect::FromCorners(low, high);
}

namespace {

// The same quad, cut the same way. A clip that moves without cutting it leaves it as it was.
bool SameQuad(const DrawList& before, const std::vector<QuadLook>& beforeLooks, int beforeQuad, const DrawList& after,
              const std::vector<QuadLook>& afterLooks, int afterQuad) {
  const QuadLook& a = beforeLooks[beforeQuad];
  const QuadLook& b = afterLooks[afterQuad];
  if (a.texture != b.texture || a.onScreen != b.onScreen || a.effect != b.effect ||
      std::memcmp(&before.Vertices()[beforeQuad * 4], &after.Vertices()[afterQuad * 4], 4 * sizeof(DrawList::Vertex)) !=
          0) {
    return false;
  }
  if (a.clip == b.clip) return true;
  const Rect bounds = after.QuadBounds(afterQuad);
  return a.onScreen && bounds.Intersection(a.clip) == bounds.Intersection(b.clip);
}

// Grows `area` by one quad as drawn; false if where it shows is not known.
bool AddQuad(const DrawList& list, const std::vector<QuadLook>& looks, int quad, std::optional<Rect>& area) {
  const QuadLook& look = looks[quad];
  const std::optional<Rect> bounds = list.ShownBounds(quad, *look.pass);
  if (!bounds) return false;
  const Rect shown = bounds->Intersection(look.clip);
  if (shown.IsEmpty()) return true;
  area = area ? Rect::FromCorners(glm::min(area->min, shown.min), glm::max(area->Max(), shown.Max())) : shown;
  return true;
}

// Where a picture shows, cell by cell of this many texels square.
constexpr int kCoverageCell = kShownSquare;
// A cell counts as shown when a cell this near shows: a pixel samples texels around its own, and on a picture drawn
// smaller, those of a coarser copy, which average wider squares.
constexpr int kCoverageReachCells = 2;
// A region whose parts together fill more than this share of it, or that has more parts, is drawn again whole.
constexpr float kMostCoveredShare = 0.7f;
constexpr size_t kMostParts = 8;

// The cells of a picture that hold a texel that is not clear.
struct PictureCells {
  std::weak_ptr<const Texture> texture;
  int columns = 0;
  int rows = 0;
  std::vector<bool> shown;
  bool Shown(int column, int row) const {
    return column >= 0 && row >= 0 && column < columns && row < rows && shown[row * columns + column];
  }
};

PictureCells CellsOf(const Texture& texture) {
  PictureCells cells{texture.weak_from_this(), (texture.Width() + kCoverageCell - 1) / kCoverageCell,
                     (texture.Height() + kCoverageCell - 1) / kCoverageCell};
  try {
    cells.shown = texture.ShownSquares();
  } catch (const std::exception&) {
    // The renderer reports a file that it cannot read. Here it may show anywhere.
    cells.shown.assign(static_cast<size_t>(cells.columns) * cells.rows, true);
  }
  return cells;
}

// The boxes, in texels, around the parts of a region of a picture that may show when it is drawn; the region whole
// when that is about as small. Worked out once for each region, as pictures read from files do not change.
class PictureParts {
 public:
  const std::vector<PixelRect>& Of(const Texture& texture, PixelRect region) {
    const std::lock_guard lock(mutex);
    auto known = pictures.find(&texture);
    if (known == pictures.end() || known->second.texture.expired()) {
      // Pictures that have gone are forgotten with their parts, also when another takes the place of one.
      std::erase_if(pictures, [](const auto& entry) { return entry.second.texture.expired(); });
      std::erase_if(parts, [&](const auto& entry) { return !pictures.contains(entry.first.first); });
      known = pictures.emplace(&texture, CellsOf(texture)).first;
    }
    const PictureCells& cells = known->second;
    const auto key = std::pair(&texture, std::array{region.x, region.y, region.width, region.height});
    const auto [found, added] = parts.try_emplace(key);
    if (added) found->second = Find(cells, region);
    return found->second;
  }

 private:
  static std::vector<PixelRect> Find(const PictureCells& cells, PixelRect region) {
    const int left = region.x / kCoverageCell;
    const int bottom = region.y / kCoverageCell;
    const int columns = (region.x + region.width + kCoverageCell - 1) / kCoverageCell - left;
    const int rows = (region.y + region.height + kCoverageCell - 1) / kCoverageCell - bottom;
    // Grown by the cells that sampling reaches, also from beyond the region.
    std::vector<uint8_t> shown(static_cast<size_t>(columns) * rows, 0);
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        for (int dy = -kCoverageReachCells; dy <= kCoverageReachCells && !shown[row * columns + column]; ++dy) {
          for (int dx = -kCoverageReachCells; dx <= kCoverageReachCells; ++dx) {
            if (cells.Shown(left + column + dx, bottom + row + dy)) {
              shown[row * columns + column] = 1;
              break;
            }
          }
        }
      }
    }
    // Each part is the box around cells that touch.
    std::vector<PixelRect> found;
    long coveredTexels = 0;
    std::vector<int> waiting;
    for (int start = 0; start < columns * rows; ++start) {
      if (shown[start] != 1) continue;
      int low[2] = {start % columns, start / columns};
      int high[2] = {low[0], low[1]};
      shown[start] = 2;
      waiting.assign(1, start);
      while (!waiting.empty()) {
        const int cell = waiting.back();
        waiting.pop_back();
        const int column = cell % columns;
        const int row = cell / columns;
        low[0] = std::min(low[0], column), low[1] = std::min(low[1], row);
        high[0] = std::max(high[0], column), high[1] = std::max(high[1], row);
        for (const auto [dx, dy] : {std::pair(-1, 0), {1, 0}, {0, -1}, {0, 1}}) {
          const int x = column + dx;
          const int y = row + dy;
          if (x < 0 || y < 0 || x >= columns || y >= rows || shown[y * columns + x] != 1) continue;
          shown[y * columns + x] = 2;
          waiting.push_back(y * columns + x);
        }
      }
      const int x0 = std::max(region.x, (left + low[0]) * kCoverageCell);
      const int y0 = std::max(region.y, (bottom + low[1]) * kCoverageCell);
      const int x1 = std::min(region.x + region.width, (left + high[0] + 1) * kCoverageCell);
      const int y1 = std::min(region.y + region.height, (bottom + high[1] + 1) * kCoverageCell);
      found.push_back({x0, y0, x1 - x0, y1 - y0});
      coveredTexels += static_cast<long>(x1 - x0) * (y1 - y0);
    }
    if (found.size() > kMostParts ||
        static_cast<float>(coveredTexels) > kMostCoveredShare * static_cast<float>(region.width) * region.height) {
      return {region};
    }
    return found;
  }

  std::mutex mutex;
  std::unordered_map<const Texture*, PictureCells> pictures;
  std::map<std::pair<const Texture*, std::array<int, 4>>, std::vector<PixelRect>> parts;
};

// Where a picture's quad may show on the screen, part by part: one box each, or none when it is clear. Empty if the
// quad is not an upright picture read from a file, drawn as it is.
std::vector<Rect> ShownParts(const DrawList& list, const QuadLook& look, int quad) {
  if (!look.texture || look.texture->Kind() != TextureKind::Picture || look.texture->File().empty() ||
      !look.texture->Writes().empty() || !look.effect.IsNone()) {
    return {};
  }
  const auto corners = list.Vertices().subspan(static_cast<size_t>(quad) * 4, 4);
  if (corners[0].grow != 0 || corners[0].blur != 0) return {};
  // x and y follow u and v alone, each by a scale and an offset.
  const Vec2 uvSpan = corners[2].uv - corners[0].uv;
  if (std::abs(uvSpan.x) < 1e-6f || std::abs(uvSpan.y) < 1e-6f) return {};
  const Vec2 scale = (Vec2(corners[2].position) - Vec2(corners[0].position)) / uvSpan;
  const Vec2 offset = Vec2(corners[0].position) - scale * corners[0].uv;
  constexpr float kSlack = 1e-3f;
  Vec2 uvLow = corners[0].uv;
  Vec2 uvHigh = uvLow;
  for (const DrawList::Vertex& corner : corners) {
    if (glm::any(glm::greaterThan(glm::abs(scale * corner.uv + offset - Vec2(corner.position)), Vec2(kSlack)))) {
      return {};
    }
    uvLow = glm::min(uvLow, corner.uv);
    uvHigh = glm::max(uvHigh, corner.uv);
  }
  // Beyond the picture, its edge texels are drawn out.
  if (glm::any(glm::lessThan(uvLow, Vec2(0))) || glm::any(glm::greaterThan(uvHigh, Vec2(1)))) return {};
  const Vec2 texels(look.texture->Width(), look.texture->Height());
  const Vec2Int low = glm::max(Vec2Int(glm::floor(uvLow * texels)), Vec2Int(0));
  const Vec2Int high = glm::min(Vec2Int(glm::ceil(uvHigh * texels)), Vec2Int(texels));
  if (glm::any(glm::lessThanEqual(high, low))) return {};
  static PictureParts parts;
  const Rect bounds = list.QuadBounds(quad).Intersection(look.clip);
  std::vector<Rect> shown;
  for (const PixelRect& part : parts.Of(*look.texture, {low.x, low.y, high.x - low.x, high.y - low.y})) {
    const Vec2 a = scale * (Vec2(part.x, part.y) / texels) + offset;
    const Vec2 b = scale * (Vec2(part.x + part.width, part.y + part.height) / texels) + offset;
    const Rect box = Rect::FromCorners(glm::min(a, b), glm::max(a, b)).Intersection(bounds);
    if (!box.IsEmpty()) shown.push_back(box);
  }
  // A part that is cut away whole still leaves the quad shown; one empty box says so.
  if (shown.empty()) shown.push_back(Rect{bounds.min, Vec2(0)});
  return shown;
}

// How far apart two areas may lie and still be drawn as one.
constexpr float kMergeSlack = 1.0f;
constexpr size_t kMostAreas = 16;

float AreaOf(const Rect& rect) { return rect.size.x * rect.size.y; }
Rect Union(const Rect& a, const Rect& b) {
  return Rect::FromCorners(glm::min(a.min, b.min), glm::max(a.Max(), b.Max()));
}

// Fewer, larger areas, where that draws little more.
void Merge(std::vector<Rect>& areas) {
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < areas.size() && !merged; ++i) {
      for (size_t j = i + 1; j < areas.size() && !merged; ++j) {
        const Rect both = Union(areas[i], areas[j]);
        if (areas[i].Overlaps(areas[j]) || AreaOf(both) <= kMergeSlack * (AreaOf(areas[i]) + AreaOf(areas[j]))) {
          areas[i] = both;
          areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
        }
      }
    }
  }
  while (areas.size() > kMostAreas) {
    std::pair<size_t, size_t> best{0, 1};
    float leastGrowth = std::numeric_limits<float>::max();
    for (size_t i = 0; i < areas.size(); ++i) {
      for (size_t j = i + 1; j < areas.size(); ++j) {
        const float growth = AreaOf(Union(areas[i], areas[j])) - AreaOf(areas[i]) - AreaOf(areas[j]);
        if (growth < leastGrowth) leastGrowth = growth, best = {i, j};
      }
    }
    areas[best.first] = Union(areas[best.first], areas[best.second]);
    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(best.second));
  }
}

// Differs only by moving each corner less than `tolerance` on the screen.
bool NearlySameQuad(const DrawList& before, int beforeQuad, const DrawList& after, int afterQuad, float tolerance) {
  for (int corner = 0; corner < 4; ++corner) {
    const DrawList::Vertex& a = before.Vertices()[beforeQuad * 4 + corner];
    const DrawList::Vertex& b = after.Vertices()[afterQuad * 4 + corner];
    const Vec3 moved = glm::abs(a.position - b.position);
    if (moved.x > tolerance || moved.y > tolerance || moved.z != 0) return false;
    constexpr size_t kRest = offsetof(DrawList::Vertex, uv);
    if (std::memcmp(reinterpret_cast<const char*>(&a) + kRest, reinterpret_cast<const char*>(&b) + kRest,
                    sizeof(DrawList::Vertex) - kRest) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

ScreenChanges CompareFrames(const DrawList& before, const DrawList& after, float tolerance, float pixel) {
  const Rect whole{{0, 0}, after.Screen()};
  const ScreenChanges everything{{whole}, {}};
  if (!SamePasses(before, after)) return everything;
  ScreenChanges changes;
  // Meshes stand between batches, so among quads that came or went, they might come to stand among others.
  const bool meshes = !before.MeshLists().empty() || !after.MeshLists().empty();
  if (meshes &&
      (!std::ranges::equal(before.Keys(), after.Keys()) || before.Batches().size() != after.Batches().size() ||
       !AddChangedMeshes(before, after, tolerance, pixel, changes))) {
    return everything;
  }
  const std::vector<QuadLook> beforeLooks = LooksOf(before);
  const std::vector<QuadLook> afterLooks = LooksOf(after);
  const auto add = [&](const DrawList& list, const std::vector<QuadLook>& looks, int quad) {
    if (looks[quad].onScreen) {
      const std::vector<Rect> parts = ShownParts(list, looks[quad], quad);
      for (const Rect& part : parts) {
        if (!part.IsEmpty()) changes.areas.push_back(part);
      }
      if (!parts.empty()) return true;
    }
    std::optional<Rect> shown;
    if (!AddQuad(list, looks, quad, shown)) return false;
    if (shown) changes.areas.push_back(*shown);
    return true;
  };
  // False if the screen must be drawn whole.
  const auto compare = [&](int was, int is) {
    if (SameQuad(before, beforeLooks, was, after, afterLooks, is)) return true;
    if (tolerance > 0 && beforeLooks[was].onScreen && afterLooks[is].onScreen &&
        beforeLooks[was].texture == afterLooks[is].texture && beforeLooks[was].clip == afterLooks[is].clip &&
        NearlySameQuad(before, was, after, is, tolerance)) {
      changes.kept.push_back({is, was});
      return true;
    }
    return add(before, beforeLooks, was) && add(after, afterLooks, is);
  };

  const auto beforeKeys = before.Keys();
  const auto afterKeys = after.Keys();
  if (std::ranges::equal(beforeKeys, afterKeys)) {
    for (int quad = 0; quad < after.QuadCount(); ++quad) {
      if (!compare(quad, quad)) return everything;
    }
  } else {
    // Quads came or went. Those in both must keep their order, or what overlaps them may be drawn the other way round.
    struct Hash {
      size_t operator()(const DrawList::QuadKey& key) const {
        return std::hash<uint64_t>()(key.thing * 31 + key.index);
      }
    };
    std::unordered_map<DrawList::QuadKey, int, Hash> beforeIndex;
    beforeIndex.reserve(beforeKeys.size());
    for (int quad = 0; quad < before.QuadCount(); ++quad) {
      if (!beforeIndex.emplace(beforeKeys[quad], quad).second) return everything;
    }
    std::vector<bool> kept(before.QuadCount(), false);
    int lastKept = -1;
    for (int quad = 0; quad < after.QuadCount(); ++quad) {
      const auto found = beforeIndex.find(afterKeys[quad]);
      if (found == beforeIndex.end()) {
        if (!add(after, afterLooks, quad)) return everything;
        continue;
      }
      const int was = found->second;
      if (was < lastKept || kept[was]) return everything;
      lastKept = was;
      kept[was] = true;
      if (!compare(was, quad)) return everything;
    }
    for (int quad = 0; quad < before.QuadCount(); ++quad) {
      if (!kept[quad] && !add(before, beforeLooks, quad)) return everything;
    }
  }

  Merge(changes.areas);
  return changes;
}

std::optional<Rect> ChangedArea(const DrawList& before, const DrawList& after) {
  const std::vector<Rect> areas = CompareFrames(before, after, 0).areas;
  if (areas.empty()) return std::nullopt;
  return std::accumulate(areas.begin() + 1, areas.end(), areas.front(), Union);
}

void DrawList::KeepQuad(int quad, const DrawList& shown, int shownQuad) {
  std::copy_n(&shown.vertices[shownQuad * 4], 4, &vertices[quad * 4]);
}

void DrawList::KeepMeshes(std::span<const MeshDrawPlace> kept, const DrawList& shown) {
  // Lists are shared with whoever made them: those with a draw kept are copied first, once each.
  std::vector<std::shared_ptr<MeshDrawList>> copies(meshes.size());
  for (const MeshDrawPlace& each : kept) {
    std::shared_ptr<MeshDrawList>& copy = copies[each.list];
    if (!copy) {
      copy = std::make_shared<MeshDrawList>(*meshes[each.list].list);
      meshes[each.list].list = copy;
    }
    const MeshDrawList& was = *shown.meshes[each.list].list;
    (each.transparent ? copy->transparent : copy->opaque)[each.draw] =
        (each.transparent ? was.transparent : was.opaque)[each.draw];
  }
}

}  // namespace zembrel
